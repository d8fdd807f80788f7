/*
 * Runs byte strings through the escape and unescape functions of two styles, one built around
 * double quotes and one around single quotes, and compares the results with tables of expected
 * text. The apply helper takes the function under test as a pointer, so both directions and both
 * styles share one path through a String. The last test chains escape and unescape over the 256
 * byte values to show that the pairs are inverse.
 */
#include "framework/core/c_string_escape.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <string>

namespace c_string_escape_test {

namespace {

    // The transform edits the String in place and must return true even when nothing changes, as
    // for "plain" or the empty text. EXPECT_TRUE is used because an ASSERT cannot appear in a
    // function that returns a value.
    std::string apply(bool (*transform)(String&, uint32_t), const std::string& input, uint32_t flags)
    {
        String text;
        // Explicit lengths on the way in and out keep embedded zero bytes, which a C string
        // conversion would cut at.
        text.assign_bytes(input.data(), static_cast<int32_t>(input.size()));
        EXPECT_TRUE(transform(text, flags));
        return std::string(text.data(), static_cast<size_t>(text.length()));
    }

    struct Row {
        std::string input;
        uint32_t flags;
        std::string expected;
    };

    TEST(CStringEscape, DoubleQuoteStyle)
    {
        // A zero byte turns into a backslash and two hex digits even with no flags, while line
        // breaks pass through unless C_ESCAPE_LINE_BREAKS is given.
        const Row rows[] = {
            { "plain", 0, "plain" },
            { "a\"b", 0, "\"a\\\"b\"" }, // a double quote forces the enclosing quotes
            { "a,b", 0, "\"a,b\"" }, // so does a comma
            { " lead", 0, "\" lead\"" },
            { "trail\t", 0, "\"trail\t\"" },
            { "back\\slash", 0, "back\\\\slash" },
            { std::string("z\0z", 3), 0, "z\\00z" },
            { "a\nb", 0, "a\nb" },
            { "a\r\nb", C_ESCAPE_LINE_BREAKS, "a\\0D\\0Ab" },
            { "word", C_ESCAPE_ENCLOSE, "\"word\"" },
            { "", 0, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.input);
            EXPECT_EQ(apply(c_string_escape, row.input, row.flags), row.expected);
        }
    }

    TEST(CStringEscape, DoubleQuoteUnescape)
    {
        // Two hex digits make one byte, so \41 gives A. A lone digit as in \4 is no code, and this
        // style then drops just the backslash.
        const Row rows[] = {
            { "\"a\\\"b\"", C_ESCAPE_STRIP_QUOTES, "a\"b" },
            { "\"quoted\"", 0, "\"quoted\"" },
            { "\\41\\42", 0, "AB" },
            { "\\x", 0, "x" },
            { "\\\\", 0, "\\" },
            { "end\\", 0, "end" },
            { "\\4", 0, "4" },
            { "\\00", 0, std::string("\0", 1) },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.input);
            EXPECT_EQ(apply(c_string_unescape, row.input, row.flags), row.expected);
        }
    }

    TEST(CStringEscape, SingleQuoteStyle)
    {
        const Row rows[] = {
            { "it's", 0, "it\\'s" },
            { "say \"x\"", 0, "say \\\"x\\\"" },
            { "a,b ", 0, "a,b " }, // no automatic quotes in this style
            { "back\\slash", 0, "back\\\\slash" },
            { "a\nb", C_ESCAPE_LINE_BREAKS, "a\\0Ab" },
            { "word", C_ESCAPE_ENCLOSE, "'word'" },
            { std::string("\0", 1), 0, "\\00" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.input);
            EXPECT_EQ(apply(c_string_escape_single, row.input, row.flags), row.expected);
        }
    }

    TEST(CStringEscape, SingleQuoteUnescapeLosesNoCharacters)
    {
        const Row rows[] = {
            { "it\\'s", 0, "it's" },
            { "\\\"\\\\", 0, "\"\\" },
            { "\\0A", 0, "\n" },
            { "a\\xyzb", 0, "a\\xyzb" }, // no escape of ours: nothing is dropped
            { "tail\\q", 0, "tail\\q" },
            { "end\\", 0, "end\\" },
            { "C:\\dir\\n\\'", 0, "C:\\dir\\n'" },
            { "'quoted'", C_ESCAPE_STRIP_QUOTES, "quoted" },
            { "'quoted'", 0, "'quoted'" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.input);
            EXPECT_EQ(apply(c_string_unescape_single, row.input, row.flags), row.expected);
        }
    }

    TEST(CStringEscape, EveryByteRoundTripsInBothStyles)
    {
        std::string all;
        for (int c = 0; c < 256; ++c)
            all.push_back(static_cast<char>(c));
        const std::string double_escaped = apply(c_string_escape, all, C_ESCAPE_LINE_BREAKS);
        // The input holds a double quote and a comma, so escaping encloses the text in quotes that
        // must be stripped again. The single quote style below adds none by itself and needs no
        // flag.
        EXPECT_EQ(apply(c_string_unescape, double_escaped, C_ESCAPE_STRIP_QUOTES), all);
        const std::string single_escaped = apply(c_string_escape_single, all, C_ESCAPE_LINE_BREAKS);
        EXPECT_EQ(apply(c_string_unescape_single, single_escaped, 0), all);
    }

} // namespace

} // namespace c_string_escape_test
