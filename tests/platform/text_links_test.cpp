/*
 * Checks how web and mail links are recognised in running text, for byte strings and for wide
 * ones. The tests ask whether a link starts at an index, where the link around an index begins and
 * ends, and what a scan from a moving position finds. The expected numbers are indices into the
 * sample strings, so editing a sample means recounting them.
 */
#include "framework/platform/text_links.h"

#include <gtest/gtest.h>
#include <string>

namespace text_links_test {

TEST(TextLinks, TerminatorsAndPrefixes)
{
    EXPECT_TRUE(url_char_is_terminator(' '));
    EXPECT_TRUE(url_char_is_terminator('<'));
    EXPECT_TRUE(url_char_is_terminator(0xA0));
    EXPECT_FALSE(url_char_is_terminator('/'));
    // Cut down to a byte, 0x100 would turn into 0; it has to be judged by its full value.
    EXPECT_FALSE(url_char_is_terminator(0x100));
    EXPECT_FALSE(url_char_is_terminator(-1));
    const String text("see WWW.example.com and /www.x.org, HTTPS://a.b ftp://f mailto:x file:///c");
    EXPECT_TRUE(text_url_starts_at(text, 4, URL_FIND_WWW));
    EXPECT_FALSE(text_url_starts_at(text, 4, 0));
    EXPECT_FALSE(text_url_starts_at(text, 25, URL_FIND_WWW));
    EXPECT_TRUE(text_url_starts_at(text, 36, 0));
    EXPECT_TRUE(text_url_starts_at(text, 48, 0));
    EXPECT_FALSE(text_url_starts_at(text, 48, URL_FIND_NO_FTP));
    EXPECT_TRUE(text_url_starts_at(text, 56, URL_FIND_MAILTO));
    EXPECT_TRUE(text_url_starts_at(text, 65, URL_FIND_FILE));
    EXPECT_FALSE(text_url_starts_at(text, -1, 0));
    EXPECT_TRUE(text_url_starts_at(String("a@example.com>"), 0, URL_FIND_BARE_EMAIL));
}

TEST(TextLinks, NextFindReadsTheLinkToItsEnd)
{
    const String text("Go to http://a.example/x?y=1&amp;z=2&gt; or (https://b.example/).");
    int32_t position = 0;
    String link;
    // With references decoded, &gt; stands for '>' and ends the link, while &amp; stands for '&'
    // and stays inside it. The link is returned as written, with &amp; still undecoded.
    ASSERT_TRUE(text_url_next_find(text, position, &link, URL_FIND_DECODE_REFERENCES));
    EXPECT_EQ(position, 6);
    EXPECT_EQ(std::string(link.data(), size_t(link.length())), "http://a.example/x?y=1&amp;z=2");
    // The search leaves position at the link's first character, so the caller must step over the
    // link (6 + 30 = 36) or it would find the same one again.
    position += link.length();
    ASSERT_TRUE(text_url_next_find(text, position, &link, 0));
    EXPECT_EQ(std::string(link.data(), size_t(link.length())), "https://b.example/");
    position += link.length();
    EXPECT_FALSE(text_url_next_find(text, position, &link, 0));
}

TEST(TextLinks, WideTextFindsStartsAndEnds)
{
    const String text(u"see WWW.example.com/x\u4e2d and /www.y ok");
    EXPECT_TRUE(text_url_starts_at_wide(text, 4, URL_FIND_WWW));
    EXPECT_FALSE(text_url_starts_at_wide(text, 4, 0));
    EXPECT_FALSE(text_url_starts_at_wide(text, 28, URL_FIND_WWW)); // right after '/'
    EXPECT_FALSE(text_url_starts_at_wide(text, 99, URL_FIND_WWW));
    // A character above 255 does not end a link; the blank after it does.
    EXPECT_EQ(text_url_end_find(text, 4), 22);
    EXPECT_EQ(text_url_start_find(text, 10), 4);
    const struct {
        const char16_t* text;
        int32_t position, start, end;
    } rows[] = {
        { u"abc", 0, 0, 3 }, // no terminator: the length; position 0 gives 0
        { u"(http://a)", 5, 1, 9 }, // the parentheses end it on both sides
        { u"a b", 3, 2, 3 },
        { u"", 0, 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        const String t(row.text);
        EXPECT_EQ(text_url_start_find(t, row.position), row.start);
        EXPECT_EQ(text_url_end_find(t, row.position), row.end);
    }
}

} // namespace text_links_test
