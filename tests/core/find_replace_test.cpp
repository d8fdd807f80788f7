/*
 * Checks replacement by search, by range, by character and by whole line or prefix, comparing
 * return values and resulting texts. A table of rows runs through the narrow and the wide search
 * functions with the same expected outcome, so a difference between the widths shows up as a
 * failed row. Tests built on FindReplaceJob add what a row cannot express: a callback that accepts
 * or declines an occurrence, the preview it sees and the position reported afterwards. The
 * remaining tests make small edits in sequence on one string, so a later expectation depends on
 * the edits before it.
 */
#include "framework/core/find_replace.h"
#include "framework/core/string.h"
#include "framework/core/text_search.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace find_replace_test {

namespace {

    // Gives one unit per byte. Going through uint8_t keeps bytes from 80 up at 0080 to 00FF where
    // char is signed.
    std::u16string widen(const std::string& text)
    {
        std::u16string w;
        for (const char c : text)
            w.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
        return w;
    }

    // Unit for byte the same text as the narrow string, which lets one expected text serve both
    // widths.
    String make_wide(const std::string& text)
    {
        const std::u16string w = widen(text);
        String s;
        s.assign_wide(w.data(), static_cast<int32_t>(w.size()));
        return s;
    }

    // One call and its outcome. Row two, for example, looks for "ab" in "abcab" with a skip of 1:
    // the occurrence at 0 stays, the one at 3 becomes "xyz", and the text ends as "abcxyz".
    struct ReplaceRow {
        const char* text;
        // An empty text finds nothing and gives 0. Under FIND_SET this is a list of characters,
        // each a hit of its own: ",;" hits "a,b;c" twice. Under FIND_WILDCARD a star at either end
        // stops at the line break, so "key: *" leaves "\nnext" alone.
        const char* find;
        // A template once FIND_QUESTION_ANY or FIND_WILDCARD is set: its marks are filled with
        // what the pattern's marks matched. "a?c" on "abc" turns "<?>" into "<b>". A surplus ?
        // stays as it is, so "?_?" gives "b_?", while a surplus * repeats the last match, so "*-*"
        // gives "bb-bb" for "abbc". In set mode it is written unchanged.
        const char* replacement;
        // With 0 the search runs forwards, minds case and also matches inside words.
        FindFlags flags;
        // Index where the search begins: from 2 in "abcab" only the second "ab" is found. Backward
        // rows pass 0x7fffffff to begin at the end of the text; from 0 going backwards "ab ab"
        // yields nothing.
        int32_t start;
        // Most replacements to make; 0 changes nothing and 0x7fffffff sets no practical bound.
        // Going backwards the limit is used up from the end, so 1 turns "ab ab" into "ab x".
        int32_t limit;
        // Occurrences to pass over first, counted in search direction: 1 going backwards in "ab ab
        // ab" spares the last one and gives "XY XY ab".
        int32_t skip;
        const char* expected;
        // Normally a count, and its meaning depends on the mode. A plain search includes the
        // skipped occurrences, so "abcab" with skip 1 gives 2 after one change; a wildcard search
        // leaves them out and gives 1. With FIND_REPLACE_FIRST_ONLY it is the position of the
        // replaced occurrence, or -1 if there was none, so 0 there means a hit at the start.
        int32_t result;
    };

    // Every row runs through find_replace on narrow text and find_replace_wide on the same UTF-16 text.
    const ReplaceRow replace_rows[] = {
        // longer, shorter and equal replacements
        { "abcab", "ab", "xyz", 0, 0, 0x7fffffff, 0, "xyzcxyz", 2 },
        { "abcab", "ab", "xyz", 0, 0, 0x7fffffff, 1, "abcxyz", 2 },
        { "abcab", "ab", "xyz", 0, 0, 1, 0, "xyzcab", 1 },
        { "abcab", "ab", "x", 0, 0, 0x7fffffff, 0, "xcx", 2 },
        { "abcab", "ab", "", 0, 0, 0x7fffffff, 0, "c", 2 },
        { "abab", "ab", "", 0, 0, 0x7fffffff, 0, "", 2 },
        { "abcab", "ab", "XY", 0, 0, 0x7fffffff, 0, "XYcXY", 2 },
        { "abcab", "ab", "XY", 0, 2, 0x7fffffff, 0, "abcXY", 1 },
        { "aaa", "a", "aa", 0, 0, 0x7fffffff, 0, "aaaaaa", 3 }, // never loops
        { "abc", "x", "y", 0, 0, 0x7fffffff, 0, "abc", 0 },
        { "abc", "", "y", 0, 0, 0x7fffffff, 0, "abc", 0 },
        { "abc", "a", "y", 0, 0, 0, 0, "abc", 0 },
        // first only
        { "abcb", "b", "B", FIND_REPLACE_FIRST_ONLY, 0, 0x7fffffff, 0, "aBcb", 1 },
        { "abcb", "b", "BB", FIND_REPLACE_FIRST_ONLY, 0, 0x7fffffff, 0, "aBBcb", 1 },
        { "abcb", "x", "B", FIND_REPLACE_FIRST_ONLY, 0, 0x7fffffff, 0, "abcb", -1 },
        // case
        { "Ab aB ab", "ab", "x", 0, 0, 0x7fffffff, 0, "Ab aB x", 1 },
        { "Ab aB ab", "ab", "x", FIND_NOCASE, 0, 0x7fffffff, 0, "x x x", 3 },
        // whole word, with case
        { "cat concat cats cat", "cat", "dog", FIND_WHOLE_WORD, 0, 0x7fffffff, 0, "dog concat cats dog", 2 },
        { "Cat concat CAT", "cat", "dog", FIND_WHOLE_WORD | FIND_NOCASE, 0, 0x7fffffff, 0, "dog concat dog",
            2 },
        // backwards
        { "ab ab", "ab", "x", FIND_BACKWARD, 0x7fffffff, 1, 0, "ab x", 1 },
        { "ab ab", "ab", "x", FIND_BACKWARD, 0, 1, 0, "ab ab", 0 },
        { "ab ab ab", "ab", "xyz", FIND_BACKWARD, 0x7fffffff, 2, 0, "ab xyz xyz", 2 },
        { "ab ab ab", "ab", "XY", FIND_BACKWARD | FIND_NOCASE, 0x7fffffff, 0x7fffffff, 1, "XY XY ab", 3 },
        // '?' and template filling
        { "abc adc", "a?c", "<?>", FIND_QUESTION_ANY, 0, 0x7fffffff, 0, "<b> <d>", 2 },
        { "abc adc", "a?c", "?_?", FIND_QUESTION_ANY, 0, 0x7fffffff, 0, "b_? d_?", 2 },
        { "ABC", "a?c", "x?z", FIND_QUESTION_ANY | FIND_NOCASE, 0, 0x7fffffff, 0, "xBz", 1 },
        // set mode: each character of the set is one occurrence
        { "a,b;c", ",;", "<>", FIND_SET, 0, 0x7fffffff, 0, "a<>b<>c", 2 },
        { "a,b;c", ";,", "", FIND_SET | FIND_BACKWARD, 0x7fffffff, 1, 0, "a,bc", 1 },
        { "a,b;c", ",;", "-", FIND_SET | FIND_QUESTION_ANY, 0, 0x7fffffff, 0, "a-b-c", 2 },
        { "a,b;c", "?,;", "", FIND_SET | FIND_WILDCARD, 0, 0x7fffffff, 0, "a,b;c", 0 },
        // quoted parts are left alone
        { "a \"a\" a", "a", "b", FIND_SKIP_QUOTED, 0, 0x7fffffff, 0, "b \"a\" b", 2 },
        // wildcards
        { "abbc xc ac", "a*c", "[*]", FIND_WILDCARD, 0, 0x7fffffff, 0, "[bb] xc []", 2 },
        { "abbc xc ac", "a*c", "*-*", FIND_WILDCARD, 0, 0x7fffffff, 0, "bb-bb xc -", 2 },
        { "abbc xc ac", "a*c", "X", FIND_WILDCARD, 0, 0x7fffffff, 1, "abbc xc X", 1 },
        { "abbc xc ac", "a*c", "X", FIND_WILDCARD, 0, 1, 0, "X xc ac", 1 },
        { "abbc xc ac", "a*c", "X", FIND_WILDCARD | FIND_REPLACE_FIRST_ONLY, 0, 0x7fffffff, 0, "X xc ac", 0 },
        { "abbc", "a*c", "", FIND_WILDCARD, 0, 0x7fffffff, 0, "", 1 },
        { "abbc", "a*c", "x", FIND_WILDCARD | FIND_BACKWARD, 0, 0x7fffffff, 0, "abbc", 0 },
        { "abbc", "a*c", "x", FIND_WILDCARD | FIND_BACKWARD | FIND_REPLACE_FIRST_ONLY, 0, 0x7fffffff, 0,
            "abbc", -1 },
        { "a1b a2b", "a?b", "<?>", FIND_WILDCARD | FIND_QUESTION_ANY, 0, 0x7fffffff, 0, "<1> <2>", 2 },
        { "x=1;y=22;", "=*;", "(*)", FIND_WILDCARD, 0, 0x7fffffff, 0, "x(1)y(22)", 2 },
        // a star at either end of the pattern matches as a wildcard does
        { "key: value\nnext", "key: *", "[*]", FIND_WILDCARD, 0, 0x7fffffff, 0, "[value]\nnext", 1 },
        { "one two\nthree", "*two", "<*>", FIND_WILDCARD, 0, 0x7fffffff, 0, "<one >\nthree", 1 },
        { "aXb\naYb", "a*", "-", FIND_WILDCARD, 0, 0x7fffffff, 0, "-\n-", 2 },
    };

    TEST(FindReplace, RowsAgreeInBothWidths)
    {
        for (const ReplaceRow& row : replace_rows) {
            // Names the row in a failure message, since all rows share the same expectations.
            SCOPED_TRACE(std::string(row.text) + " / " + row.find + " -> " + row.replacement + " flags "
                + std::to_string(row.flags));
            String s = make(row.text);
            EXPECT_EQ(s.find_replace(row.find, row.replacement, row.flags, row.start, row.limit, row.skip),
                row.result);
            EXPECT_EQ(text_of(s), row.expected);

            // Starts again from the row's text because the narrow call has edited its string in
            // place.
            String w = make_wide(row.text);
            const std::u16string find = widen(row.find);
            const std::u16string replacement = widen(row.replacement);
            EXPECT_EQ(w.find_replace_wide(
                          find.c_str(), replacement.c_str(), row.flags, row.start, row.limit, row.skip),
                row.result);
            EXPECT_EQ(narrowed(w), row.expected);
        }
    }

    // Returning true leaves the occurrence as it is. reserved_user serves as the call counter and
    // has to start at 0, so each run needs a fresh job.
    bool decline_first(String&, FindReplaceJob& job, int32_t, int32_t)
    {
        // Declines only the first occurrence it is asked about.
        return job.reserved_user++ == 0;
    }

    TEST(FindReplace, CallbackDeclinesAnOccurrence)
    {
        // One replacement keeps the length and the other grows the text; the callback has to work
        // the same for both.
        for (const char* replacement : { "B", "BB" }) {
            SCOPED_TRACE(replacement);
            String s = make("abcb");
            FindReplaceJob job;
            job.flags = FIND_REPLACE_FIRST_ONLY;
            job.callback = &decline_first;
            job.find = "b";
            job.replacement = replacement;
            // The b at 1 is declined and the search goes on to the one at 3. First only therefore
            // means the first accepted occurrence, and its position is returned.
            EXPECT_EQ(s.find_replace_job(job), 3);
            EXPECT_EQ(text_of(s), std::string("abc") + replacement);
        }
    }

    // Global because the callback is a plain function; the test clears it before use.
    std::string g_previews;

    // Records position, length and preview, then returns false to accept, so the previews can be
    // compared with the text that is finally written.
    bool collect_previews(String&, FindReplaceJob& job, int32_t position, int32_t length)
    {
        g_previews
            += std::to_string(position) + ":" + std::to_string(length) + ":" + text_of(job.preview) + ";";
        return false;
    }

    TEST(FindReplace, CallbackSeesExactlyWhatIsWritten)
    {
        g_previews.clear();
        String s = make("abbc xc ac");
        FindReplaceJob job;
        job.flags = FIND_WILDCARD;
        job.callback = &collect_previews;
        job.find = "a*c";
        job.replacement = "*+*+*";
        EXPECT_EQ(s.find_replace_job(job), 2);
        // Replacement stars beyond the pattern's repeat the last matched text, in the preview too.
        EXPECT_EQ(g_previews, "0:4:bb+bb+bb;8:2:++;");
        EXPECT_EQ(text_of(s), "bb+bb+bb xc ++");
        // The callback saw the second match at 8, its place in the original text. The first
        // replacement grew from 4 to 8 characters, so in the final text the second stands at 12,
        // and that is what the job reports.
        EXPECT_EQ(job.last_position, 12);
    }

    TEST(FindReplace, DeclineAllCountsNothing)
    {
        String s = make("abab");
        FindReplaceJob job;
        // Declines each occurrence without a callback; declined ones are not counted in the
        // result.
        job.decline_all = true;
        job.find = "ab";
        job.replacement = "x";
        EXPECT_EQ(s.find_replace_job(job), 0);
        EXPECT_EQ(text_of(s), "abab");
    }

    TEST(FindReplace, LastPositionIndexesTheFinalText)
    {
        String s = make("ab ab ab");
        FindReplaceJob job;
        job.find = "ab";
        job.replacement = "xyz";
        EXPECT_EQ(s.find_replace_job(job), 3);
        // The third "ab" stood at 6, and two earlier replacements added one character each, hence
        // 8.
        EXPECT_EQ(job.last_position, 8);
        String t = make("ab ab ab");
        // The same job is reused, so find and replacement carry over. start has to move to the far
        // end for a backward search, and last_position is set to -1 so that the 0 below must have
        // been written by this call.
        job.flags = FIND_BACKWARD;
        job.start = 0x7fffffff;
        job.last_position = -1;
        EXPECT_EQ(t.find_replace_job(job), 3);
        EXPECT_EQ(job.last_position, 0); // the last one replaced going backwards is the first in the text
    }

    TEST(FindReplace, ReturnEndFlagIsIgnored)
    {
        String s = make("xabx");
        FindReplaceJob job;
        // The match covers 1 to 3 in "xabx". The result has to be its start, 1, not its end, and
        // the call clears the flag in the caller's job.
        job.flags = FIND_RETURN_END | FIND_REPLACE_FIRST_ONLY;
        job.find = "ab";
        job.replacement = "Q";
        EXPECT_EQ(s.find_replace_job(job), 1);
        EXPECT_EQ(job.flags & FIND_RETURN_END, 0u);
    }

    TEST(FindReplace, WrappersTakeLengthsStringsAndChars)
    {
        String s = make("a.b.c");
        EXPECT_EQ(s.find_replace_by_char(".", '/'), 2);
        EXPECT_EQ(text_of(s), "a/b/c");
        // The length 2 limits the search to "/b"; the X behind it must not be read as part of the
        // pattern.
        EXPECT_EQ(s.find_replace_bytes("/bX", 2, "-", 1), 1);
        EXPECT_EQ(text_of(s), "a-/c");
        EXPECT_EQ(s.find_replace_string("-", make("==")), 1);
        EXPECT_EQ(text_of(s), "a==/c");
        // The second call works on "xeex", left by the first, and replaces both ends to give
        // "YeeY".
        String w(u"x\u00e9x");
        EXPECT_EQ(w.find_replace_wide_units(u"\u00e9", 1, u"ee", 2), 1);
        EXPECT_EQ(w.find_replace_wide_string(u"x", String(u"Y")), 2);
        EXPECT_EQ(narrowed(w), "YeeY");
    }

    TEST(RangeReplace, PrimitivesAndBadRanges)
    {
        String s = make("abcdef");
        // Arguments are start, count and new text: the two characters from 1, "bc", give way to
        // "XYZ".
        EXPECT_TRUE(s.replace(1, 2, make("XYZ")));
        EXPECT_EQ(text_of(s), "aXYZdef");
        // The string is its own source here, so its text must survive being replaced. The
        // oversized count reaches only to the end of the text.
        EXPECT_TRUE(s.replace(0, 0x7fffffff, s));
        EXPECT_EQ(text_of(s), "aXYZdef");
        // A start before or beyond the text is refused with false, and the string keeps its
        // content.
        EXPECT_FALSE(s.replace(-1, 1, make("q")));
        EXPECT_FALSE(s.replace(100, 1, make("q")));
        EXPECT_EQ(text_of(s), "aXYZdef");
        // Puts two dashes in place of the three characters "XYZ"; the count removed and the count
        // written are independent.
        EXPECT_TRUE(s.replace_fill(1, 3, '-', 2));
        EXPECT_EQ(text_of(s), "a--def");
        // Three copies of "<>" replace the leading "a". A negative number of copies is refused
        // below.
        EXPECT_TRUE(s.replace_repeat(0, 1, "<>", 3));
        EXPECT_EQ(text_of(s), "<><><>--def");
        EXPECT_FALSE(s.replace_repeat(0, 1, "<>", -1));

        String w(u"abc");
        EXPECT_TRUE(w.replace_wide_units(1, 1, u"XY", 2));
        EXPECT_EQ(narrowed(w), "aXYc");
        EXPECT_EQ(w.replace_wcstr(0, 0x7fffffff, u"hello"), 5);
        EXPECT_EQ(narrowed(w), "hello");
        // The J turns "hello" into "Jello", and the next call swaps the o at 4 for two y's. Each
        // step relies on the text the one before left.
        EXPECT_TRUE(w.replace_wide_unit(0, 1, u'J'));
        EXPECT_TRUE(w.replace_fill_wide(4, 1, u'y', 2));
        EXPECT_EQ(narrowed(w), "Jellyy");
        EXPECT_TRUE(w.replace_wide(0, 2, String(u"B")));
        EXPECT_EQ(narrowed(w), "Bllyy");
        // The text has five units by now, so a start of 9 is out of range even with nothing to
        // remove.
        EXPECT_FALSE(w.replace_wide_units(9, 0, u"x", 1));
    }

    TEST(CharReplace, CharactersAndTexts)
    {
        String s = make("AbA a");
        // The last argument asks for case to be respected. With false, a also matches both A's,
        // giving 3; with true, X does not match the x's just written.
        EXPECT_EQ(s.replace_char('a', 'x', false), 3);
        EXPECT_EQ(text_of(s), "xbx x");
        EXPECT_EQ(s.replace_char('X', 'y', true), 0);

        String q = make("say \"hi\" \"there\"");
        // Each new text contains a quote itself, yet the count stays 4: inserted text is not
        // searched again.
        EXPECT_EQ(q.replace_char_by_text('"', "\\\"", 0), 4);
        EXPECT_EQ(text_of(q), "say \\\"hi\\\" \\\"there\\\"");

        String it = make("it's");
        EXPECT_EQ(it.double_char('\''), 1);
        EXPECT_EQ(text_of(it), "it''s");

        String w(u"\u00e9t\u00c9");
        EXPECT_EQ(w.replace_wide_char(u'\u00e9', u'e', false), 2);
        EXPECT_EQ(narrowed(w), "ete");
        EXPECT_EQ(w.replace_wide_char_by_text(u't', u"tt", 0), 1);
        EXPECT_EQ(narrowed(w), "ette");

        String amp(u"a&amp;b&AMP;");
        // Five units shrink to one at each hit, and FIND_NOCASE lets "&AMP;" count as well.
        EXPECT_EQ(amp.replace_text_by_unit(u"&amp;", u'&', FIND_NOCASE), 2);
        EXPECT_EQ(narrowed(amp), "a&b&");
    }

    TEST(WholeTextReplace, FirstPrefixAndLines)
    {
        String s = make("one two one");
        // Returns whether anything was replaced, and leaves the second "one" untouched.
        EXPECT_TRUE(s.replace_first("one", "1"));
        EXPECT_EQ(text_of(s), "1 two one");
        EXPECT_FALSE(s.replace_first("three", "3"));
        String w(u"one two one");
        EXPECT_TRUE(w.replace_first_wide(u"one", u"1"));
        EXPECT_EQ(narrowed(w), "1 two one");
        String p(u"Hello world");
        // The prefix comparison minds case unless the fourth argument is given as 1, so "hello" is
        // refused first and accepted on the next call.
        EXPECT_FALSE(p.replace_prefix_wide(u"hello", u"Bye"));
        EXPECT_TRUE(p.replace_prefix_wide(u"hello", u"Bye", 1));
        EXPECT_EQ(narrowed(p), "Bye world");
        String lines(u"a\r\nB\nab\r\nb");
        // A line has to equal the search text as a whole, so "ab" stays. With 0 case counts and
        // only the last line changes; the call with 1 then takes "B". Both kinds of line break are
        // kept as they were.
        EXPECT_EQ(lines.replace_lines_wide(u"b", u"X", 0), 1);
        EXPECT_EQ(narrowed(lines), "a\r\nB\nab\r\nX");
        EXPECT_EQ(lines.replace_lines_wide(u"b", u"Y", 1), 1);
        EXPECT_EQ(narrowed(lines), "a\r\nY\nab\r\nX");
    }

    TEST(FindReplace, ReplaceAllMakesOneLengthChange)
    {
        // A long text with many hits: the result must hold exactly the expected bytes.
        std::string text;
        // Each of the 2,000 hits adds one character, taking the text from 18,000 to 20,000 bytes,
        // so a slip in the moved pieces would show in the comparison.
        for (int i = 0; i < 2000; ++i)
            text += "word hit ";
        String s = make(text);
        EXPECT_EQ(s.find_replace("hit", "HIT!"), 2000);
        std::string expected;
        for (int i = 0; i < 2000; ++i)
            expected += "word HIT! ";
        EXPECT_EQ(text_of(s), expected);
        // The search text includes the trailing space, so each group of ten bytes shrinks to the
        // five of "word ".
        EXPECT_EQ(s.find_replace("HIT! ", ""), 2000);
        std::string words;
        for (int i = 0; i < 2000; ++i)
            words += "word ";
        EXPECT_EQ(text_of(s), words);
    }

} // namespace

} // namespace find_replace_test
