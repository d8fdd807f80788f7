/*
 * Checks the scanning calls of MemoryStream by what they return, what text they hand back and
 * where they leave the position. Pattern tests are tables of rows run through check_patterns,
 * which gives every row a fresh stream; the other tests call the stream directly, often several
 * times in a row, so there each expectation depends on the position left by the calls before it.
 * Failure matters as much as success here: many rows and checks pin that a failed call leaves the
 * position where it was.
 */
#include "framework/core/memory_stream.h"
#include "tests/support/text_fixtures.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace text_scanner_test {

namespace {

    // Writing leaves the reading position at 0, so the returned stream can be scanned at once. The
    // length comes from the std::string, which lets inputs contain zero bytes.
    MemoryStream stream_of(const std::string& bytes)
    {
        MemoryStream stream;
        EXPECT_TRUE(stream.write(bytes.data(), static_cast<int32_t>(bytes.size())));
        return stream;
    }

    // One call of read_pattern with its full outcome. A failed row expects an empty String and
    // position 0, not the text matched up to the failure.
    struct PatternRow {
        const char* pattern;
        std::string input;
        bool matches;
        std::string taken; // the String after the call
        int32_t position; // the position after the call
    };

    void check_patterns(const PatternRow* rows, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const PatternRow& row = rows[i];
            SCOPED_TRACE(std::string(row.pattern) + " on " + row.input);
            MemoryStream stream = stream_of(row.input);
            // The old content must vanish whether the pattern matches or not, so the String starts
            // with text that no row expects.
            String taken("junk");
            EXPECT_EQ(stream.read_pattern(taken, row.pattern), row.matches);
            EXPECT_EQ(text_of(taken), row.taken);
            EXPECT_EQ(stream.tell(), row.position);
        }
    }

    // The point is required in the first pattern, so "12" fails although its digits match, while
    // ".5" passes because "#*" accepts no digits. In both patterns the sign is optional but cannot
    // stand alone.
    TEST(TextScanner, ValuePatternsOfTheNamedValueText)
    {
        const char* real = "o('+'|'-')#*'.'#+";
        const char* integer = "o('+'|'-')#+";
        const PatternRow rows[] = {
            { real, "-12.5;", true, "-12.5", 5 },
            { real, ".5", true, ".5", 2 },
            { real, "12", false, "", 0 },
            { real, "12;", false, "", 0 },
            { integer, "+7", true, "+7", 2 },
            { integer, "42x", true, "42", 2 },
            { integer, "-", false, "", 0 },
            { integer, "+x", false, "", 0 },
        };
        check_patterns(rows, std::size(rows));
    }

    // The rows fix what each class accepts and how elements combine. A negated literal takes as
    // many characters as the literal has: "!'ab'" on "ax" takes both. "?" refuses a zero byte,
    // even when negated, while "e" accepts it. "_" before another element may match no blanks at
    // all.
    TEST(TextScanner, ClassesAndRepetition)
    {
        const PatternRow rows[] = {
            { "a+", "abc1", true, "abc", 3 },
            { "a*#", "1x", true, "1", 1 },
            { "a+", "1", false, "", 0 },
            { "l+u", "abC", true, "abC", 3 },
            { "s+", "a_1-", true, "a_1", 3 },
            { "$*?", " \tx", true, " \tx", 3 },
            { "?", std::string("\0", 1), false, "", 0 },
            { "!?", std::string("\0", 1), false, "", 0 },
            { "e", "\xE9", true, "\xE9", 1 },
            { "e", std::string("\0", 1), true, std::string("\0", 1), 1 },
            { "c65c66", "ABC", true, "AB", 2 },
            { "'it''s'", "it's", true, "it's", 4 },
            { "'abc'", "abd", false, "", 0 },
            { "_'x'", "  \r\nx", true, "  \r\nx", 5 },
            { "_'x'", "x", true, "x", 1 },
            { "#|a", "b", true, "b", 1 },
            { "('a'|'b')+'c'", "abbac", true, "abbac", 5 },
            { "(|'a')'b'", "b", true, "b", 1 },
            { "!#+", "ab1", true, "ab", 2 },
            { "!'ab'", "ax", true, "ax", 2 },
        };
        check_patterns(rows, std::size(rows));
    }

    // A number stops before the first character that cannot continue it, so "1.2.3" gives "1.2"
    // and position 3. Commas between digits are taken by "N" but end the number for "n".
    TEST(TextScanner, Numbers)
    {
        const PatternRow rows[] = {
            { "n", "-12.5x", true, "-12.5", 5 },
            { "n", ".5", true, ".5", 2 },
            { "n", "1.2.3", true, "1.2", 3 },
            { "n", "-x", false, "", 0 },
            { "n", "7", true, "7", 1 },
            { "N", "1,234.5 ", true, "1,234.5", 7 },
            { "n", "1,234", true, "1", 1 },
        };
        check_patterns(rows, std::size(rows));
    }

    // The outer delimiters stay in the taken text and a doubled one inside becomes single. The
    // first row therefore reads six characters but hands back five.
    TEST(TextScanner, DelimitedElement)
    {
        const PatternRow rows[] = {
            { "d\"", "\"a\"\"b\"tail", true, "\"a\"b\"", 6 },
            { "d\"", "\"open", false, "", 0 },
            { "d`", "'x''y'", true, "'x'y'", 6 },
            { "d|", "|a|", true, "|a|", 3 },
        };
        check_patterns(rows, std::size(rows));
    }

    // A look-ahead tests without taking: ":a?" on "a5" checks for a letter at 0, and then "?"
    // takes that same letter. With "&" both sides must accept the same character.
    TEST(TextScanner, LookAheadAndConjunction)
    {
        const PatternRow rows[] = {
            { ":#", "5", true, "", 0 },
            { ":#", "x", false, "", 0 },
            { ":a#", "a5", false, "", 0 },
            { ":a?", "a5", true, "a", 1 },
            { "a&u", "Bc", true, "B", 1 },
            { "a&u", "bc", false, "", 0 },
            { "a&!u", "bc", true, "b", 1 },
            { "o'x'#", "5", true, "5", 1 },
            { "o'x'#", "x5", true, "x5", 2 },
        };
        check_patterns(rows, std::size(rows));
    }

    // Optional and starred elements succeed on nothing, while "+" and plain classes need a
    // character. The repeated negations and the nested "(#*)*" would run on for ever if the end of
    // the data or an empty round did not stop them.
    TEST(TextScanner, EndOfData)
    {
        const PatternRow rows[] = {
            { "#*", "", true, "", 0 },
            { "#+", "", false, "", 0 },
            { "o#", "", true, "", 0 },
            { "?", "", false, "", 0 },
            { "o?", "", true, "", 0 },
            { "_", "", false, "", 0 },
            // A negated literal or code under a repetition stops at the end of the data.
            { "!'x'*", "ab", true, "ab", 2 },
            { "!c0+", "ab", true, "ab", 2 },
            { "(!'x')*", "abc", true, "abc", 3 },
            { "(#*)*", "12", true, "12", 2 },
            { "(|'a')*'b'", "aab", false, "", 0 }, // an empty round ends the repetition
            { "c", "", true, "", 0 },
        };
        check_patterns(rows, std::size(rows));
    }

    // A null pattern is an ordinary failure that empties the String, unlike the malformed patterns
    // of the next test, which end the process.
    TEST(TextScanner, NullPatternFails)
    {
        MemoryStream stream = stream_of("abc");
        String taken("x");
        EXPECT_FALSE(stream.read_pattern(taken, nullptr));
        EXPECT_EQ(taken.length(), 0);
    }

    TEST(TextScannerDeathTest, BrokenPatternsEndTheProgram)
    {
        // In order: a group left open, a literal left open, an unknown class letter, and a
        // delimited element without its delimiter.
        const char* broken[] = { "(a", "'abc", "z", "d" };
        for (const char* pattern : broken) {
            SCOPED_TRACE(pattern);
            // The statement runs in a child process, so the exit does not stop the loop. The
            // expression accepts any line number, so edits to the scanner source do not break the
            // test.
            EXPECT_EXIT(
                {
                    MemoryStream stream = stream_of("abc");
                    String taken;
                    (void)stream.read_pattern(taken, pattern);
                },
                testing::ExitedWithCode(1), "Internal Fatal Error\r?\nModule: cv_core\r?\nLine: [0-9]+");
        }
    }

    // The calls walk one stream from start to end, so inserting or reordering a step shifts all
    // that follow. "\r\n" and "\n\r" each count as one line break, which puts the position at 6
    // after two matches. read_digit returns the character, '7', and 0 when there is no digit.
    TEST(TextScanner, CharacterOperations)
    {
        MemoryStream stream = stream_of("ab\r\n\n\rx  7-12 id_3 na-me");
        EXPECT_FALSE(stream.match_char('b'));
        EXPECT_TRUE(stream.match_char('a'));
        EXPECT_TRUE(stream.match_cstr("b"));
        EXPECT_FALSE(stream.match_cstr("zz"));
        EXPECT_TRUE(stream.match_line_break());
        EXPECT_TRUE(stream.match_line_break());
        EXPECT_EQ(stream.tell(), 6);
        EXPECT_FALSE(stream.match_line_break());
        EXPECT_TRUE(stream.match_char('x'));
        EXPECT_TRUE(stream.skip_blanks());
        EXPECT_EQ(stream.read_digit(), '7');
        EXPECT_EQ(stream.read_digit(), 0);
        int32_t value = 0;
        EXPECT_TRUE(stream.read_int(value, true));
        EXPECT_EQ(value, -12);
        EXPECT_TRUE(stream.skip_blanks());
        String name;
        EXPECT_TRUE(stream.read_identifier(name));
        EXPECT_EQ(text_of(name), "id_3");
        EXPECT_TRUE(stream.skip_blanks());
        EXPECT_TRUE(stream.read_name(name));
        EXPECT_EQ(text_of(name), "na-me");
        EXPECT_TRUE(stream.at_end());
        EXPECT_FALSE(stream.skip_blanks());
        EXPECT_FALSE(stream.read_identifier(name));
        // A failed read at the end leaves the String as the last successful read filled it.
        EXPECT_EQ(text_of(name), "na-me");
    }

    TEST(TextScanner, MatchBytesWithACompareFunction)
    {
        MemoryStream stream = stream_of("HeLLo");
        // Like memcmp, the compare function returns 0 for equal bytes.
        const auto nocase = [](const void* a, const void* b, int32_t n) {
            return strncasecmp(
                static_cast<const char*>(a), static_cast<const char*>(b), static_cast<size_t>(n));
        };
        EXPECT_TRUE(stream.match_bytes("hel", 3, nocase));
        // Only "Lo" is left after the first match, so three bytes cannot match, and the position
        // stays at 3 for the last call.
        EXPECT_FALSE(stream.match_bytes("lox", 3, nocase));
        EXPECT_FALSE(stream.match_bytes(nullptr, 1, nocase));
        EXPECT_FALSE(stream.match_bytes("l", 0, nocase));
        EXPECT_TRUE(stream.match_bytes("LO", 2, nocase));
    }

    // The minus sign is read before the missing digit is noticed, so the call has to step back to
    // 0. Success appends to the String, hence "keep-5", and the failures in between must add
    // nothing.
    TEST(TextScanner, NumberTextRestoresOnFailure)
    {
        MemoryStream stream = stream_of("-x");
        String text("keep");
        EXPECT_FALSE(stream.read_number_text(text, true));
        EXPECT_EQ(stream.tell(), 0);
        EXPECT_EQ(text_of(text), "keep");
        MemoryStream unsigned_only = stream_of("-5");
        EXPECT_FALSE(unsigned_only.read_number_text(text, false));
        MemoryStream good = stream_of("-5;");
        EXPECT_TRUE(good.read_number_text(text, true));
        EXPECT_EQ(text_of(text), "keep-5");
    }

    TEST(TextScanner, Delimited)
    {
        const std::string quoted = "\"a\"\"b\"";
        MemoryStream stream = stream_of(quoted);
        String text;
        EXPECT_TRUE(stream.read_delimited(
            '"', '"', text, MemoryStream::DELIMITED_DOUBLED_CLOSE | MemoryStream::DELIMITED_STRIP));
        EXPECT_EQ(text_of(text), "a\"b");
        EXPECT_EQ(stream.tell(), 6);

        MemoryStream kept = stream_of("[x]y");
        EXPECT_TRUE(kept.read_delimited('[', ']', text, 0));
        // With no flags the brackets are kept, and the text replaces what the previous read left
        // in the String.
        EXPECT_EQ(text_of(kept.buffer()).substr(0, 3), text_of(text));

        MemoryStream plain = stream_of(quoted);
        EXPECT_TRUE(plain.read_quoted('"', text, 0));
        // Without the doubled-close flag the second quote ends the text, even though another quote
        // follows it.
        EXPECT_EQ(text_of(text), "\"a\"");

        MemoryStream open = stream_of("\"ab");
        EXPECT_FALSE(open.read_quoted('"', text, 0x60000));
        // This failure does not go back to the start: the opening quote stays consumed. The next
        // call therefore meets 'a' instead of a quote and fails too.
        EXPECT_EQ(open.tell(), 1);
        EXPECT_EQ(text.length(), 0);
        EXPECT_FALSE(open.read_quoted('"', text, 0));
    }

    // The flags decide separately what is collected and where the stream stops. For "x" in "abxcd"
    // the match covers position 2, so the stream ends at 3, or at 2 when asked to stop at the
    // match start.
    TEST(TextScanner, Find)
    {
        struct Row {
            uint32_t flags;
            std::string collected;
            int32_t position;
        } rows[] = {
            { MemoryStream::FIND_INCLUDE_MATCH, "abx", 3 },
            { 0, "ab", 3 },
            { MemoryStream::FIND_TO_MATCH_START, "ab", 2 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.flags);
            MemoryStream stream = stream_of("abxcd");
            String collected;
            EXPECT_TRUE(stream.find("x", &collected, row.flags));
            EXPECT_EQ(text_of(collected), row.collected);
            EXPECT_EQ(stream.tell(), row.position);
        }
        // In set mode any one character of the pattern is a match, so the comma at 5 is enough and
        // the position becomes 6. The failed search for "zz" must leave it there.
        MemoryStream set = stream_of("hello, world");
        String collected;
        EXPECT_TRUE(set.find(",;", &collected, MemoryStream::FIND_SET_MODE));
        EXPECT_EQ(text_of(collected), "hello");
        EXPECT_EQ(set.tell(), 6);
        EXPECT_FALSE(set.find("zz", &collected, 0));
        EXPECT_EQ(set.tell(), 6);
        EXPECT_TRUE(set.find("WORLD", nullptr, 0x1));
        EXPECT_TRUE(set.at_end());
        EXPECT_FALSE(set.find("d", nullptr, 0));
    }

} // namespace

} // namespace text_scanner_test
