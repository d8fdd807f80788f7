/*
 * Runs the HTML, XML, SQL and URL text codecs over small tables of inputs and compares the exact
 * text that comes out. The codecs under test mostly change a String in place, so a loop builds a
 * fresh one for each row, calls the codec and compares the result as bytes through text_of or as
 * UTF-16 through units. Narrow and wide entry points are tested apart, since they treat some
 * characters differently. Python gives an independent answer in two places: its entity table must
 * equal ours, and its XML parser must read our escaped text back unchanged.
 */
#include "framework/platform/codecs/html_entity_table.h"
#include "framework/platform/codecs/markup_escape.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "tests/platform/codecs/python_check.h"
#include "tests/support/text_fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace markup_escape_test {

namespace {

    // The length is passed explicitly, so zero units inside the text survive the copy. It counts
    // UTF-16 units, so a character above U+FFFF counts as two.
    std::u16string units(const String& s)
    {
        return std::u16string(s.data_wide(), size_t(s.length_wide()));
    }

    // The text goes over as a pointer and a count of units, so ill-formed input such as the lone
    // 0xD800 in the wide escape test can be built as well.
    String wide(const std::u16string& text)
    {
        String s;
        s.assign_wide(text.data(), int32_t(text.size()));
        return s;
    }

} // namespace

// Each entry is looked up by name and then by code point. Two names for one code point would fail
// here, because the lookup by code can give back only one of them.
TEST(HtmlEntities, TableHoldsThe252NamesBothWays)
{
    int32_t named_below_256 = 0;
    for (const HtmlEntity& entity : HTML_ENTITIES) {
        uint32_t code = 0;
        ASSERT_TRUE(html_entity_code_get(entity.name, &code)) << entity.name;
        EXPECT_EQ(code, entity.code_point) << entity.name;
        ASSERT_NE(html_entity_name_get(entity.code_point), nullptr);
        EXPECT_STREQ(html_entity_name_get(entity.code_point), entity.name);
        named_below_256 += entity.code_point < 256;
    }
    EXPECT_EQ(named_below_256, 100); // Latin-1's 96 and quot, amp, lt, gt
    // The variable starts at 0, so the "?" seen after the failed lookup was written by the call
    // itself.
    uint32_t code = 0;
    EXPECT_FALSE(html_entity_code_get("apos", &code));
    EXPECT_EQ(code, uint32_t('?'));
    // Names are matched by case: "Amp" is not found although "amp" is in the table.
    EXPECT_FALSE(html_entity_code_get("Amp", &code));
    EXPECT_EQ(html_entity_name_get(0x41), nullptr);
    // Python's table of HTML 4.01 names is the same one.
    EXPECT_EQ(python_run("import html.entities,sys\n"
                         "for n,c in sorted(html.entities.name2codepoint.items()): print(n, c)\n",
                  ""),
        [] {
            std::string all;
            std::vector<std::string> lines;
            for (const HtmlEntity& entity : HTML_ENTITIES)
                lines.push_back(std::string(entity.name) + " " + std::to_string(entity.code_point) + "\n");
            // Python sorts by name, while these lines are sorted whole. The orders agree because
            // the blank after the name sorts below letters and digits: "sub 8834" comes before
            // "sube 8838" in both.
            std::sort(lines.begin(), lines.end());
            for (const std::string& line : lines)
                all += line;
            return all;
        }());
}

// The texts begin after the "&". A number may have "#", "x" or neither in front, and the ";" is
// optional. 0x110000 is one past the last Unicode code point, and the long decimal must be
// refused, not wrapped to 32 bits.
TEST(HtmlEntities, ParseReadsNumbersAndNames)
{
    const struct {
        std::string text;
        bool ok;
        uint32_t code;
        // Index of the first character not consumed, checked for accepted rows only. For "#65;" it
        // is 3, the ";" itself, so the caller has to step over the semicolon.
        int32_t end;
    } rows[] = {
        { "#65;", true, 65, 3 },
        { "#x41;", true, 0x41, 4 },
        { "#X41", true, 0x41, 4 },
        { "x41", true, 0x41, 3 },
        { "65", true, 65, 2 },
        { "eacute;", true, 233, 6 },
        { "thetasym;", true, 977, 8 },
        { "nosuch;", false, 0, 0 },
        { ";", false, 0, 0 },
        { "#x110000;", false, 0, 0 },
        { "#99999999999999;", false, 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        int32_t position = 0;
        uint32_t code = 0;
        EXPECT_EQ(html_entity_parse(make(row.text), position, code), row.ok);
        if (row.ok) {
            EXPECT_EQ(code, row.code);
            EXPECT_EQ(position, row.end);
        }
        int32_t wide_position = 0;
        EXPECT_EQ(html_entity_parse_wide(make_wide(row.text), wide_position, code), row.ok);
        // Both parsers must leave the position at the same place, for rejected text too.
        EXPECT_EQ(wide_position, position);
    }
}

// Text that is no readable reference stays as typed, a bare "&" included. Decoding is a single
// pass: "&amp;amp;" gives "&amp;" and not "&". 128512 is 0x1F600, which becomes a surrogate pair.
TEST(HtmlEntities, DecodeToWideReplacesReadableReferencesOnly)
{
    const struct {
        std::string input;
        std::u16string expected;
    } rows[] = {
        { "&#x41;&#65&#65;", u"AAA" },
        { "a &unknown; b & c &", u"a &unknown; b & c &" },
        { "&lt;p&gt;&amp;amp;", u"<p>&amp;" },
        { "&#128512;", u"\U0001F600" },
        { "caf\xe9 &euro;", u"caf\u00e9 \u20ac" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(units(html_entities_decode_to_wide(row.input.data(), int32_t(row.input.size()), 1252)),
            row.expected);
        String s = make_wide(row.input);
        html_entities_decode_wide_in_place(s, 1200);
        // The byte 0xE9 gets its meaning from code page 1252 on the narrow path, so that row is
        // compared there only. The other rows are plain ASCII and must give the same result on
        // both paths.
        if (row.input.find('\xe9') == std::string::npos) {
            EXPECT_EQ(units(s), row.expected);
        }
    }
}

// A number has to fit the target text: 300 has no single byte and becomes "?", 233 turns into two
// bytes under 65001, and 8364 is byte 0x80 in 1252. Names beyond the five, such as "&eacute;", are
// left alone.
TEST(HtmlEntities, NarrowDecodeTakesNumbersAndFiveNames)
{
    const struct {
        std::string input;
        int code_page;
        std::string expected;
    } rows[] = {
        { "&#300;", -1, "?" },
        { "&#233;&#xE9", -1, "\xe9\xe9" },
        { "&#233;", 65001, "\xc3\xa9" },
        { "&#8364;", 1252, "\x80" },
        { "&quot;&amp;&lt;&gt;&apos;", -1, "\"&<>'" },
        { "&eacute;&amp &#;&#x;", -1, "&eacute;&amp &#;&#x;" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        String s = make(row.input);
        // True is expected for the last row too, whose text does not change, so the result does
        // not tell whether anything was replaced.
        EXPECT_TRUE(html_entities_decode(s, row.code_page));
        EXPECT_EQ(text_of(s), row.expected);
    }
}

// Bytes are read through code page 1252 first: 0x80 is U+20AC, which lies above 255 and so gets a
// number. With HTML_LINE_BREAKS a CR LF, a lone LF and an LF CR each count as one break and come
// out as "<br>" and CR LF.
TEST(HtmlEscape, NarrowNamesBytesBelow256AndNumbersTheRest)
{
    const struct {
        std::string input;
        uint32_t flags;
        std::string expected;
    } rows[] = {
        { "\xe9", 0, "&eacute;" },
        { "\x01", 0, "&#1;" },
        { "\x80", 0, "&#8364;" },
        { "<a href=\"x\">&</a>", 0, "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;" },
        { "\"", HTML_KEEP_QUOTES, "\"" },
        { "a\r\nb\nc\n\rd", HTML_LINE_BREAKS, "a<br>\r\nb<br>\r\nc<br>\r\nd" },
        { "End.  Next", HTML_KEEP_DOUBLE_BLANK, "End.&nbsp; Next" },
        { "\t\x7f", 0, "\t\x7f" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        String s = make(row.input);
        html_escape_in_place(s, row.flags, 1252);
        EXPECT_EQ(text_of(s), row.expected);
    }
}

// U+20AC is written as a number although the entity table has a name for it. A surrogate pair is
// joined into one number, while a lone 0xD800 is written by itself as 55296. Unlike the narrow
// call, this one leaves the control character 1 as it is.
TEST(HtmlEscape, WideUsesNamesOnlyBelow256)
{
    const struct {
        std::u16string input;
        uint32_t flags;
        std::string expected;
    } rows[] = {
        { u"\u20ac", 0, "&#8364;" },
        { u"\U0001F600", 0, "&#128512;" },
        { u"\u00e9\u0001<", 0, "&eacute;\x01&lt;" },
        { u"\"q\"", HTML_KEEP_QUOTES, "\"q\"" },
        { u"a\r\nb", HTML_LINE_BREAKS, "a<br>\r\nb" },
        { u"\xd800x", 0, "&#55296;x" },
    };
    for (const auto& row : rows) {
        String s = wide(row.input);
        html_escape_wide_in_place(s, row.flags);
        EXPECT_EQ(text_of(s), row.expected);
    }
}

// With XML_ESCAPE_CONTROLS the tab, LF, CR and byte 0xE9 come through unchanged; without it tab
// becomes "&#9;" and 0xE9 "&#233;". The code page decides the number of a high byte: 0x80 is 128
// without one and 8364 under 1252.
TEST(XmlEscape, EscapesEntitiesAndControlsByMode)
{
    const struct {
        // One input is split after "\x07" because a hex escape takes in each hex digit that
        // follows, and "b" is one.
        std::string input;
        bool controls;
        int code_page;
        std::string expected;
    } rows[] = {
        { "<a & 'b' \"c\">", true, 0, "&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;" },
        { "\x01\t\n\r\x1f\xe9", true, 0, "\t\n\r\xe9" }, // no form in XML 1.0: left out
        { "a\x07"
          "b\x1b",
            false, 1252, "ab" },
        { "\t\xe9\x80", false, -1, "&#9;&#233;&#128;" }, { "\xe9\x80", false, 1252, "&#233;&#8364;" },
        { "caf\xc3\xa9", false, 65001, "caf\xc3\xa9" }, // UTF-8 stays whole
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        String s = make(row.input);
        // Rows with controls set go through xml_escape as well, so their code page of 0 is not
        // used.
        if (row.code_page == -1 || row.controls)
            EXPECT_TRUE(xml_escape(s, row.controls ? XML_ESCAPE_CONTROLS : 0));
        else
            EXPECT_TRUE(xml_escape_cp(s, row.code_page));
        EXPECT_EQ(text_of(s), row.expected);
    }
}

TEST(XmlEscape, PythonsParserReadsWhatWeEscape)
{
    // Every byte XML 1.0 allows in text: tab, LF and 32..255 (read back as Latin-1 code points).
    std::string text = "\t\n";
    // The counter is an int because a byte type cannot reach 256, and the loop would not end.
    for (int c = 32; c < 256; ++c)
        text.push_back(char(c));
    String s = make(text);
    // Without flags high bytes become character references. The wrapped document names no
    // encoding, so Python reads it as UTF-8, where a raw 0xE9 followed by ASCII would be an error.
    ASSERT_TRUE(xml_escape(s, 0));
    const std::string back
        = python_run("import sys, xml.dom.minidom\n"
                     "d = xml.dom.minidom.parseString(b'<r>' + open(sys.argv[1],'rb').read() + b'</r>')\n"
                     "sys.stdout.buffer.write(d.documentElement.firstChild.data.encode('latin-1'))\n",
            text_of(s));
    EXPECT_EQ(back, text);
}

TEST(Quoting, SqlQuotesAndAmpersands)
{
    String s = make("it's ''x''");
    sql_quotes_double(s);
    EXPECT_EQ(text_of(s), "it''s ''''x''''");
    // Quotes are taken back pair by pair: a run of four becomes two, not one, which restores the
    // doubled quotes of the original.
    sql_quotes_undouble(s);
    EXPECT_EQ(text_of(s), "it's ''x''");
    String w = wide(u"R&B & Soul");
    ampersands_double_wide(w);
    EXPECT_EQ(units(w), u"R&&B && Soul");
}

// Each row goes there and back through the same call, with TEXT_ESCAPE_DECODE choosing the way
// back. Kind 13 wraps its text in double quotes, so only its decode also passes
// C_ESCAPE_STRIP_QUOTES.
TEST(TextEscapeByKind, DispatchesTheFiveKinds)
{
    const struct {
        int kind;
        std::string plain, escaped;
    } rows[] = {
        { 6, "a b/c", "a%20b%2Fc" },
        { 8, "it's", "it\\'s" },
        { 9, "it's", "it''s" },
        { 12, "<&>", "&lt;&amp;&gt;" },
        { 13, "a,b", "\"a,b\"" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        String s = make(row.plain);
        EXPECT_TRUE(text_escape_by_kind(row.kind, s, 0));
        EXPECT_EQ(text_of(s), row.escaped);
        EXPECT_TRUE(text_escape_by_kind(
            row.kind, s, TEXT_ESCAPE_DECODE | (row.kind == 13 ? C_ESCAPE_STRIP_QUOTES : 0)));
        EXPECT_EQ(text_of(s), row.plain);
    }
    // A number outside the five kinds, whether between them, past them or negative, must return
    // false and leave the text alone.
    for (int kind : { 0, 7, 14, -1 }) {
        String s = make("x y");
        EXPECT_FALSE(text_escape_by_kind(kind, s, 0));
        EXPECT_EQ(text_of(s), "x y");
    }
}

// Blanks, no-break spaces and line breaks at the ends go, and a line break inside is closed up.
// "&amp;" is decoded, "%41" and "%3C" become plain characters, and "+" and blanks become "%20".
TEST(UrlTextNormalize, CleansAPastedLink)
{
    const struct {
        std::u16string input;
        std::string expected;
    } rows[] = {
        { u"  http://a.b/x?q=1&amp;r=%C3%A9\r\n", "http://a.b/x?q=1&r=%C3%A9" },
        { u"\u00a0http://a.b/\u00e9 x%41\u00a0", "http://a.b/%C3%A9%20xA" },
        { u"http://a.b/\r\nmore", "http://a.b/more" },
        { u"http://a.b/%3Cx%3E+y", "http://a.b/<x>%20y" },
    };
    for (const auto& row : rows) {
        String s = wide(row.input);
        // Code page 1252 is passed, yet U+00E9 comes out as the two UTF-8 bytes "%C3%A9".
        url_text_normalize(s, 1252);
        EXPECT_EQ(text_of(s), row.expected);
    }
}

} // namespace markup_escape_test
