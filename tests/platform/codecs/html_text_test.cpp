/*
 * Checks the HTML helpers: the tag parser and the walk that cuts a page into text and tags, the
 * charset search, the quoting and style helpers, the conversion of plain text to HTML, and the
 * replacing of unsafe file names by a digest. The walk hands out tags without their angle
 * brackets, and the parser takes them in that form. The conversion, quoting and file name helpers
 * change the string they are given, so a test that needs the input later keeps a copy.
 */
#include "framework/platform/codecs/html_text.h"
#include "framework/platform/message_digest.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace html_text_test {

namespace {

    std::string html_of(const std::string& text, uint32_t flags, const char* style = nullptr)
    {
        String s = make(text);
        // Switches off the html and body wrappers, so the expected texts hold only the converted
        // text and a pre or div where the flags or a style ask for one.
        text_to_html(s, flags | TEXT_HTML_NO_BODY | TEXT_HTML_NO_HTML, style);
        return text_of(s);
    }

    std::string value_of(HtmlTag& tag, const char* name)
    {
        const String* value = tag.attribute_get(name);
        // An attribute without a value gives an empty string, so a missing one needs a text of its
        // own to be told apart.
        return value ? text_of(*value) : "<none>";
    }

} // namespace

TEST(HtmlTag, ParsesNameAttributesAndSelfClosing)
{
    HtmlTag tag;
    tag.parse(make("img src=a.png /"));
    EXPECT_EQ(text_of(tag.name), "img");
    EXPECT_EQ(value_of(tag, "SRC"), "a.png");
    EXPECT_TRUE(tag.self_closing);

    // Names come out in lower case, a doubled quote inside a quoted value stands for one, and the
    // last of two href attributes wins. The slash in x/y is part of the value and does not close
    // the tag.
    tag.parse(make("A HREF=x/y Title='it''s' alt = \"q\" checked href=\"last\""));
    EXPECT_EQ(text_of(tag.name), "a");
    EXPECT_FALSE(tag.self_closing);
    EXPECT_EQ(value_of(tag, "href"), "last");
    EXPECT_EQ(value_of(tag, "title"), "it's");
    EXPECT_EQ(value_of(tag, "alt"), "q");
    EXPECT_EQ(value_of(tag, "checked"), "");
    EXPECT_EQ(value_of(tag, "missing"), "<none>");

    tag.parse(make("br/"));
    EXPECT_EQ(text_of(tag.name), "br");
    EXPECT_TRUE(tag.self_closing);

    // A comment becomes the name as a whole, so the <b> inside it is not taken for a tag or an
    // attribute.
    tag.parse(make("!-- a <b> comment --"));
    EXPECT_EQ(text_of(tag.name), "!-- a <b> comment --");
    EXPECT_EQ(tag.attributes.count(), 0);
}

TEST(HtmlTag, TextNextWalksTagsAndComments)
{
    const String text = make("a<b x=1>c<!-- <i> -->d");
    // The position carries the walk from call to call, so it must start at 0 and be left alone in
    // between.
    int32_t position = 0;
    String before;
    String tag_text;
    int32_t tag_position = 0;
    ASSERT_TRUE(html_tag_text_next(text, position, before, tag_text, tag_position));
    EXPECT_EQ(text_of(before), "a");
    EXPECT_EQ(text_of(tag_text), "b x=1");
    EXPECT_EQ(tag_position, 1);
    ASSERT_TRUE(html_tag_text_next(text, position, before, tag_text, tag_position));
    EXPECT_EQ(text_of(before), "c");
    EXPECT_EQ(text_of(tag_text), "!-- <i> --");
    ASSERT_TRUE(html_tag_text_next(text, position, before, tag_text, tag_position));
    EXPECT_EQ(text_of(before), "d");
    // Text after the last tag still counts as a step, marked by -1 for the missing tag; only the
    // call after it returns false.
    EXPECT_EQ(tag_position, -1);
    EXPECT_FALSE(html_tag_text_next(text, position, before, tag_text, tag_position));
    HtmlTag tag;
    position = 0;
    ASSERT_TRUE(html_tag_next(text, position, before, tag));
    EXPECT_EQ(tag.position, 1);
    EXPECT_EQ(value_of(tag, "x"), "1");
}

TEST(HtmlMetaCharset, FindsTheDeclarationInTheHead)
{
    EXPECT_EQ(
        text_of(html_meta_charset_find(make("<html><head><meta http-equiv=Content-Type "
                                            "content=\"text/html; charset='utf-8'\"></head><body>x</body>"))),
        "utf-8");
    EXPECT_EQ(text_of(html_meta_charset_find(
                  make("<meta http-equiv=\"content-type\" content=\"text/html;charset=ISO-8859-1\">"))),
        "ISO-8859-1");
    // A declaration in the body does not count. The result is empty, just as for a text without
    // tags.
    EXPECT_EQ(text_of(html_meta_charset_find(make("<head></head><body><meta http-equiv=content-type "
                                                  "content=\"text/html; charset=utf-8\">"))),
        "");
    EXPECT_EQ(text_of(html_meta_charset_find(make("no tags at all"))), "");
}

TEST(HtmlText, QuotingAndStyleDeclarations)
{
    String value = make("plain");
    html_attribute_value_quote(value);
    EXPECT_EQ(text_of(value), "\"plain\"");
    // A value that holds double quotes is put in single ones, and its own quotes stay as they are.
    value = make("say \"x\"");
    html_attribute_value_quote(value);
    EXPECT_EQ(text_of(value), "'say \"x\"'");
    // Blanks and line breaks at the end go before the semicolon is added. An empty declaration
    // changes nothing, and an empty style gets no leading semicolon.
    String style = make("color: red \r\n");
    css_declaration_append(style, "margin: 0");
    EXPECT_EQ(text_of(style), "color: red; margin: 0");
    css_declaration_append(style, "");
    EXPECT_EQ(text_of(style), "color: red; margin: 0");
    String empty;
    css_declaration_append(empty, "x: 1");
    EXPECT_EQ(text_of(empty), "x: 1");
}

TEST(TextToHtml, KeepsBlanksAndLinksUrlsAndAddresses)
{
    // Of two blanks inside a line the first becomes &nbsp; and the second stays, so the line can
    // still wrap there; at the start of a line both are replaced. A full stop after a link is left
    // out of it, but stays in when the URL has a query. A mail address within a URL gets no link
    // of its own.
    const struct {
        std::string text;
        uint32_t flags;
        std::string expected;
    } rows[] = {
        { "a  b", 0, "a&nbsp; b" },
        { "  x\r\n y", 0, "&nbsp;&nbsp;x<br>\r\n&nbsp;y" },
        { "See http://example.com/page.", 0,
            "See <a href=\"http://example.com/page\">http://example.com/page</a>." },
        { "Ask http://e.com/?q=1.", 0, "Ask <a href=\"http://e.com/?q=1.\">http://e.com/?q=1.</a>" },
        { "Mail me@example.com now", 0, "Mail <a href=\"mailto:me@example.com\">me@example.com</a> now" },
        { "http://u@example.com/x", 0, "<a href=\"http://u@example.com/x\">http://u@example.com/x</a>" },
        { "go http://x.org", TEXT_HTML_NEW_WINDOW,
            "go <a href=\"http://x.org\" target=\"_blank\">http://x.org</a>" },
        { "http://x.org me@example.com", TEXT_HTML_NO_URL_LINKS | TEXT_HTML_NO_EMAIL_LINKS,
            "http://x.org me@example.com" },
        { "<b> & \"q\"", 0, "&lt;b&gt; &amp; &quot;q&quot;" },
        { "<b>", TEXT_HTML_ESCAPED, "<b>" },
        { "End.  Next", 0, "End.&nbsp; Next" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(html_of(row.text, row.flags), row.expected);
    }
}

TEST(TextToHtml, WrapsByFlags)
{
    String s = make("x");
    text_to_html(s, 0, nullptr);
    EXPECT_EQ(text_of(s), "<html>\r\n<body>\r\nx\r\n</body>\r\n</html>");
    EXPECT_EQ(html_of("a\nb", TEXT_HTML_PRE, "color: red"), "<pre style='color: red'>\r\na\nb\r\n</pre>");
    EXPECT_EQ(html_of("x", TEXT_HTML_DIV), "<div>\r\nx\r\n</div>");
    EXPECT_EQ(html_of("x", TEXT_HTML_PRE_WRAP), "<pre style='white-space: pre-wrap'>\r\nx\r\n</pre>");
    String body = make("x");
    text_to_html(body, TEXT_HTML_PRE | TEXT_HTML_NO_HTML, nullptr);
    EXPECT_EQ(text_of(body), "<body style=\"margin: 0\">\r\n<pre>\r\nx\r\n</pre>\r\n</body>");
    String mono = make("x");
    text_to_html(mono, TEXT_HTML_MONOSPACED | TEXT_HTML_BODY_STYLE | TEXT_HTML_NO_HTML, "color: red");
    EXPECT_EQ(text_of(mono),
        "<body style=\"color: red; margin: .2em .4em\">\r\n<div style=\"font-family: Consolas, "
        "'Lucida Console', 'Courier New', Courier, monospace; color: red\">\r\nx\r\n</div>\r\n</body>");
    String wide;
    // UTF-16 input comes back as narrow text, with characters beyond ASCII written as named or
    // numeric references. The quotes stay plain here, unlike in the narrow rows above.
    wide.assign_wide(u"\u00e9 \"q\"\n\u20ac", 7);
    text_to_html(wide, TEXT_HTML_WIDE | TEXT_HTML_NO_BODY | TEXT_HTML_NO_HTML, nullptr);
    EXPECT_EQ(text_of(wide), "&eacute; \"q\"<br>\r\n&#8364;");
}

TEST(TextToHtml, StopsAfterAHundredLinksWhenAsked)
{
    std::string text;
    // Makes 20 links more than the limit, so that a conversion without one would be noticed.
    for (int i = 0; i < 120; ++i)
        text += "http://e.com/" + std::to_string(i) + " ";
    const std::string limited = html_of(text, TEXT_HTML_LINK_LIMIT);
    size_t links = 0;
    // Stepping on by one keeps the search from finding the same link again.
    for (size_t p = 0; (p = limited.find("<a href", p)) != std::string::npos; ++p)
        ++links;
    EXPECT_EQ(links, 100u);
}

TEST(FileNameMakeSafe, ReplacesUnsafeNamesByTheirDigest)
{
    String safe(u"report.pdf");
    file_name_make_safe_wide(safe);
    EXPECT_EQ(std::u16string(safe.data_wide(), size_t(safe.length_wide())), u"report.pdf");
    String name(u"my report.pdf");
    // The digest is taken over the whole old name, extension included, and the call below
    // overwrites that name.
    const String original = name;
    // Holds 32 hex digits and the closing zero.
    char hex[33];
    md5_hex_digest(original.data(), original.length(), hex);
    file_name_make_safe_wide(name);
    const std::string expected = std::string(hex) + ".pdf";
    EXPECT_EQ(narrowed(name), expected);
    String bare(u"a?b");
    file_name_make_safe_wide(bare);
    // Without an extension to keep, the new name is the 32 digits alone.
    EXPECT_EQ(bare.length_wide(), 32);
}

} // namespace html_text_test
