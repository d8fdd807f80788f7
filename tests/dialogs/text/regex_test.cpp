// Regular expressions in both widths: compile errors and their report, group offsets (unset groups read
// -1), find, substitution with output much longer than the subject, bad offsets, and the limits that
// end a runaway pattern with an error.

#include "framework/dialogs/text/regex.h"

#include <gtest/gtest.h>
#include <string>

namespace regex_test {

namespace {

    // Copies by length and not up to a terminator, so an embedded zero would be kept.
    std::u16string wide_of(const String& s)
    {
        return std::u16string(s.data_wide(), size_t(s.length_wide()));
    }

    // Gives one character for each UTF-16 unit, with a question mark for everything from 128 up.
    // Offsets in the result therefore match offsets in the source, but only ASCII text can be
    // compared exactly.
    std::string utf8_of(const std::u16string& s)
    {
        std::string out;
        for (char16_t c : s)
            out.push_back(c < 128 ? char(c) : '?');
        return out;
    }

    // A false result with code 0 means that there was no pattern to compile, while a false result
    // with another code is a real compile error. A null pattern counts as an empty one.
    TEST(RegexTest, EmptyPatternIsNoCompileAndCodeZero)
    {
        Regex regex;
        EXPECT_FALSE(regex.compile("", 0));
        EXPECT_EQ(regex.error_code(), 0);
        EXPECT_EQ(regex.error_offset(), 0);
        EXPECT_FALSE(regex.compile_wide(u"", 0));
        EXPECT_FALSE(regex.compile(nullptr, 0));
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(utf8_of(wide_of(regex.error_text())).rfind("Code 0: ", 0), 0u);
    }

    TEST(RegexTest, CompileErrorMarksThePlaceInBothWidths)
    {
        for (int wide = 0; wide < 2; ++wide) {
            Regex regex;
            const bool ok = wide ? regex.compile_wide(u"(a", 0) : regex.compile("(a", 0);
            ASSERT_FALSE(ok);
            EXPECT_NE(regex.error_code(), 0);
            // The open parenthesis is found missing its partner only at the end of the pattern, so
            // the offset is 2, the pattern's length, in characters or UTF-16 units alike.
            EXPECT_EQ(regex.error_offset(), 2);
            const std::string text = utf8_of(wide_of(regex.error_text()));
            EXPECT_EQ(text.rfind("Code " + std::to_string(regex.error_code()) + ": ", 0), 0u) << text;
            // The message, a blank line, then the pattern with the marker after its last character.
            const size_t blank = text.find("\r\n\r\n");
            ASSERT_NE(blank, std::string::npos) << text;
            // Skips the four characters of the two line breaks to reach the marked pattern.
            EXPECT_EQ(text.substr(blank + 4), "(a <HERE> ");
            // The prefix with a three-digit code is 10 characters long, so a blank line further on
            // than that proves that a message stands between them.
            EXPECT_GT(blank, std::string("Code 114: ").size());
            // Nothing is compiled, so every run answers "no match" without PCRE2.
            RegexMatch match;
            EXPECT_EQ(regex.match(match, "a", 1, 0, 0), 0);
            int32_t position = 0;
            EXPECT_FALSE(regex.find_wide(u"a", 1, position, nullptr, 0));
        }
    }

    TEST(RegexTest, PatternKeptInBothWidths)
    {
        Regex regex;
        ASSERT_TRUE(regex.compile_wide(u"\u4e2da+", 0));
        // The Chinese character has no narrow form and becomes one question mark in the narrow
        // copy. Compiling again on the same object replaces both copies and the width, as the
        // lines below show.
        EXPECT_EQ(std::string(regex.pattern().data(), size_t(regex.pattern().length())), "?a+");
        EXPECT_TRUE(regex.is_wide());
        ASSERT_TRUE(regex.compile("b+", 0));
        EXPECT_EQ(wide_of(regex.pattern_wide()), u"b+");
        EXPECT_FALSE(regex.is_wide());
    }

    TEST(RegexTest, GroupsAndUnsetGroups)
    {
        Regex regex;
        ASSERT_TRUE(regex.compile("(x)?(a)(b)?", 0));
        RegexMatch match;
        // The length is left to the terminator. In zza only the a can match, at offset 2, so the
        // optional groups on both sides of it take no part.
        ASSERT_GT(regex.match(match, "zza", REGEX_TO_ZERO, 0, 0), 0);
        EXPECT_EQ(match.group_start(0), 2);
        EXPECT_EQ(match.group_length(0), 1);
        EXPECT_EQ(match.group_start(1), -1); // took no part
        EXPECT_EQ(match.group_length(1), -1);
        EXPECT_EQ(match.group_start(2), 2);
        EXPECT_EQ(match.group_start(3), -1);
        EXPECT_EQ(match.group_start(9), -1); // beyond the pattern's groups
        EXPECT_EQ(match.group_start(-1), -1);
        // A failed match leaves the record empty.
        EXPECT_EQ(regex.match(match, "zzz", 3, 0, 0), -1);
        // The record still held the earlier match, so this shows that a failure clears it.
        EXPECT_EQ(match.group_start(0), -1);
    }

    TEST(RegexTest, FindAndBadOffsets)
    {
        Regex regex;
        ASSERT_TRUE(regex.compile_wide(u"an", 0x8 /* caseless */));
        // Without regard to case, bANana holds the pattern at 1 and 3. Starting at 2 skips the
        // first and finds the second.
        int32_t position = 2;
        int32_t length = 0;
        ASSERT_TRUE(regex.find_wide(u"bANana", 6, position, &length, 0));
        EXPECT_EQ(position, 3);
        EXPECT_EQ(length, 2);
        position = 5;
        EXPECT_FALSE(regex.find_wide(u"bANana", 6, position, &length, 0));
        // A search without a hit leaves the caller's position unchanged.
        EXPECT_EQ(position, 5);
        RegexMatch match;
        // Offset 7 lies beyond the two units of the subject: the match reports an error and the
        // find answers false.
        EXPECT_LT(regex.match_wide(match, u"ab", 2, 7, 0), 0);
        position = 7;
        EXPECT_FALSE(regex.find_wide(u"ab", 2, position, nullptr, 0));
    }

    TEST(RegexTest, SubstituteGrowsFarBeyondTheSubject)
    {
        Regex regex;
        ASSERT_TRUE(regex.compile("x", 0));
        const std::string subject(200, 'x');
        const std::string replacement(1000, 'y');
        String output;
        const int count = regex.substitute(nullptr, subject.c_str(), int32_t(subject.size()),
            replacement.c_str(), REGEX_TO_ZERO, output, 0, 0x100 /* PCRE2_SUBSTITUTE_GLOBAL */);
        // Each of the 200 characters is replaced by 1000, so the output must grow to 200 * 1000 =
        // 200000 characters.
        EXPECT_EQ(count, 200);
        ASSERT_EQ(output.length(), 200000);
        EXPECT_EQ(std::string(output.data(), 3), "yyy");

        Regex wide;
        ASSERT_TRUE(wide.compile_wide(u"(\\w+) (\\w+)", 0));
        RegexMatch match;
        // Without the global option only the first match is replaced, and the text after it, here
        // the exclamation mark, is carried over.
        EXPECT_EQ(
            wide.substitute_wide(&match, u"cat dog!", REGEX_TO_ZERO, u"$2 $1", REGEX_TO_ZERO, output, 0, 0),
            1);
        EXPECT_EQ(wide_of(output), u"dog cat!");
        // The record describes the subject and not the output: dog starts at 4 in cat dog!.
        EXPECT_EQ(match.group_start(2), 4);
    }

    TEST(RegexTest, RunawayPatternEndsWithAnError)
    {
        Regex regex;
        ASSERT_TRUE(regex.compile("(a+)+$", 0));
        // The nested repeats can divide 40 letters in 2 to the power of 39 ways, and the final b
        // makes every one of them fail at the end of the text. Only a limit stops such a search
        // early.
        const std::string subject = std::string(40, 'a') + "b";
        RegexMatch match;
        const int rc = regex.match(match, subject.c_str(), int32_t(subject.size()), 0, 0);
        EXPECT_LT(rc, -1); // a limit error, not "no match"
        Regex wide;
        ASSERT_TRUE(wide.compile_wide(u"(\\w+\\s?)+$", 0));
        const std::u16string xs = std::u16string(40, u'a') + u"!";
        EXPECT_LT(wide.match_wide(match, xs.c_str(), int32_t(xs.size()), 0, 0), -1);
    }

} // namespace

} // namespace regex_test
