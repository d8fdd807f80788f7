#include "framework/containers/flat_vector.h"
#include "framework/core/char_class.h"
#include "framework/core/string.h"
#include "framework/core/text_search.h"
#include "tests/support/text_fixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace string_edit_test {

namespace {

    // One edit: what it does to the text and what it returns, on narrow text and (where the operation has
    // a twin) on the same text as UTF-16.
    struct EditRow {
        const char* name;
        std::string text;
        std::function<int64_t(String&)> edit;
        std::function<int64_t(String&)> edit_wide;
        std::string expected;
        int64_t result;
    };

    void run(const std::vector<EditRow>& rows)
    {
        for (const EditRow& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " on \"" + row.text + "\"");
            if (row.edit) {
                String s = make(row.text);
                EXPECT_EQ(row.edit(s), row.result);
                EXPECT_EQ(text_of(s), row.expected);
            }
            if (row.edit_wide) {
                String w = make_wide(row.text);
                EXPECT_EQ(row.edit_wide(w), row.result);
                EXPECT_EQ(narrowed(w), row.expected);
            }
        }
    }

    TEST(StringEdit, CuttingTheTextOff)
    {
        run({
            { "truncate_at", "ab,cd,e", [](String& s) { return s.truncate_at(','); },
                [](String& s) { return s.truncate_at_wide(u','); }, "ab", 1 },
            { "truncate_at absent", "abc", [](String& s) { return s.truncate_at(','); },
                [](String& s) { return s.truncate_at_wide(u','); }, "abc", 0 },
            { "truncate_at_any", "ab;c,d", [](String& s) { return s.truncate_at_any(",;"); },
                [](String& s) { return s.truncate_at_any_wide(u",;"); }, "ab", 1 },
            { "truncate_at_blank", "ab\tc d", [](String& s) { return s.truncate_at_blank(); }, nullptr, "ab",
                1 },
            { "truncate_at_text", "aXbxc", [](String& s) { return s.truncate_at_text("xc", 0); }, nullptr,
                "aXb", 1 },
            { "truncate_at_text nocase", "aXbxc",
                [](String& s) { return s.truncate_at_text("x", FIND_NOCASE); }, nullptr, "a", 1 },
            { "truncate_at_last", "a.b.c", [](String& s) { return s.truncate_at_last('.'); }, nullptr, "a.b",
                1 },
            { "truncate_after_last", "a.b.c", [](String& s) { return s.truncate_after_last('.'); }, nullptr,
                "a.b.", 1 },
            { "keep_first_line", "ab\r\ncd", [](String& s) { return s.keep_first_line(); }, nullptr, "ab\r\n",
                1 },
            { "keep_first_line none", "abcd", [](String& s) { return s.keep_first_line(); }, nullptr, "abcd",
                0 },
        });
    }

    TEST(StringEdit, RemovingFromTheEnds)
    {
        run({
            { "remove_end", "abc", [](String& s) { return s.remove_end(10); },
                [](String& s) { return s.remove_end_wide(10) / 2; }, "", 3 },
            { "remove_start", "abc", [](String& s) { return s.remove_start(2); },
                [](String& s) { return s.remove_start_wide(2) / 2; }, "c", 2 },
            { "remove_start 0", "abc", [](String& s) { return s.remove_start(0); },
                [](String& s) { return s.remove_start_wide(-1); }, "abc", 0 },
            { "drop_first", "xab", [](String& s) { return s.drop_first('x'); },
                [](String& s) { return s.drop_first_wide(u'x'); }, "ab", 1 },
            { "drop_last", "abx", [](String& s) { return s.drop_last('a'); },
                [](String& s) { return s.drop_last_wide(u'a'); }, "abx", 0 },
            { "drop_trailing_line_break pair", "ab\r\n",
                [](String& s) { return s.drop_trailing_line_break(); },
                [](String& s) { return s.drop_trailing_line_break_wide(); }, "ab", 1 },
            { "drop_trailing_line_break two", "ab\n\n",
                [](String& s) { return s.drop_trailing_line_break(); },
                [](String& s) { return s.drop_trailing_line_break_wide(); }, "ab\n", 1 },
            { "strip_enclosing", "\"x\"", [](String& s) { return s.strip_enclosing('"'); },
                [](String& s) { return s.strip_enclosing_wide(u'"'); }, "x", 1 },
            { "strip_enclosing lone", "\"", [](String& s) { return s.strip_enclosing('"'); },
                [](String& s) { return s.strip_enclosing_wide(u'"'); }, "", 1 },
            { "strip_enclosing_pair", "(x)", [](String& s) { return s.strip_enclosing_pair('(', ')'); },
                nullptr, "x", 1 },
            { "remove_prefix", "prefix.rest", [](String& s) { return s.remove_prefix("prefix."); },
                [](String& s) { return s.remove_prefix_wide(u"prefix."); }, "rest", 1 },
            { "remove_prefix n", "prefix.rest", [](String& s) { return s.remove_prefix("prefer", 3); },
                [](String& s) { return s.remove_prefix_wide(u"prefer", 3); }, "fix.rest", 1 },
            { "remove_prefix 0", "abc", [](String& s) { return s.remove_prefix("a", 0); },
                [](String& s) { return s.remove_prefix_wide(u"a", 0); }, "abc", 0 },
            { "remove_prefix nocase", "HTTP://x", [](String& s) { return s.remove_prefix_nocase("http://"); },
                [](String& s) { return s.remove_prefix_wide_nocase(u"http://"); }, "x", 1 },
            { "remove_suffix", "song.MP3", [](String& s) { return s.remove_suffix(".mp3"); },
                [](String& s) { return s.remove_suffix_wide(u".mp3"); }, "song.MP3", 0 },
            { "remove_suffix nocase", "song.MP3", [](String& s) { return s.remove_suffix_nocase(".mp3"); },
                [](String& s) { return s.remove_suffix_wide_nocase(u".mp3"); }, "song", 1 },
            { "strip_leading_zeros", "007", [](String& s) { return s.strip_leading_zeros(); }, nullptr, "7",
                2 },
            { "strip_leading_zeros all", "000", [](String& s) { return s.strip_leading_zeros(); }, nullptr,
                "", 3 },
            { "strip_leading_zeros minus", "-05", [](String& s) { return s.strip_leading_zeros(); }, nullptr,
                "-5", 1 },
            { "strip_leading_zeros -0", "-0", [](String& s) { return s.strip_leading_zeros(); }, nullptr, "-",
                1 },
        });
        String w(u"\u00e9x");
        EXPECT_TRUE(w.drop_first_wide_in_set(u"a\u00e9"));
        EXPECT_EQ(narrowed(w), "x");
        EXPECT_TRUE(w.erase_wide(0, 0x7fffffff));
        EXPECT_EQ(w.length(), 0);
        String p = make("ABcd");
        EXPECT_TRUE(p.remove_prefix_string_nocase(make("ab")));
        EXPECT_EQ(text_of(p), "cd");
    }

    TEST(StringEdit, CuttingAPieceOut)
    {
        String s = make("ab\r\ncd");
        EXPECT_EQ(text_of(s.pop_line()), "ab");
        EXPECT_EQ(text_of(s), "cd");
        EXPECT_EQ(text_of(s.pop_line()), "cd");
        EXPECT_EQ(s.length(), 0);
        EXPECT_EQ(String().pop_line().length(), 0);
        String z;
        z.assign_bytes("a\0b", 3);
        EXPECT_EQ(text_of(z.pop_line()), "a");
        EXPECT_EQ(text_of(z), "b");
        String w(u"x\n\ry");
        EXPECT_EQ(narrowed(w.pop_line_wide()), "x");
        EXPECT_EQ(narrowed(w), "y");

        String t = make("x,y");
        EXPECT_EQ(text_of(t.pop_token(',')), "x");
        EXPECT_EQ(text_of(t), "y");
        t = make("xy");
        EXPECT_EQ(text_of(t.pop_token(',')), "xy");
        EXPECT_EQ(t.length(), 0);
        String tw(u"a|b");
        EXPECT_EQ(narrowed(tw.pop_token_wide(u'|')), "a");
        EXPECT_EQ(narrowed(tw), "b");

        String c = make("key=value");
        EXPECT_EQ(text_of(c.cut_after_char('=')), "value");
        EXPECT_EQ(text_of(c), "key=");
        EXPECT_EQ(text_of(c.cut_before_char('=')), "key");
        EXPECT_EQ(text_of(c), "=");
        EXPECT_EQ(text_of(c.cut_after_char('x')), "");
        EXPECT_EQ(text_of(c), "=");

        String r = make("abcdef");
        EXPECT_EQ(text_of(r.cut(1, 2)), "bc");
        EXPECT_EQ(text_of(r), "adef");
        EXPECT_EQ(text_of(r.cut(2, 100)), "ef");
        EXPECT_EQ(text_of(r.cut_start(1)), "a");
        EXPECT_EQ(text_of(r), "d");
        String rw(u"abcd");
        EXPECT_EQ(narrowed(rw.cut_wide(1, 2)), "bc");
        EXPECT_EQ(narrowed(rw), "ad");

        String q = make("\"a\"\"b\"\"c\" rest");
        EXPECT_EQ(text_of(q.cut_quoted('"', 0)), "a\"b\"c");
        EXPECT_EQ(text_of(q), " rest");
        EXPECT_EQ(text_of(q.cut_quoted('"', 0)), "");
        EXPECT_EQ(text_of(q), " rest");
        String open = make("x\"abc");
        EXPECT_EQ(text_of(open.cut_quoted('"', 1)), "abc");
        EXPECT_EQ(text_of(open), "x");

        String b = make("Song (2)");
        String inner;
        EXPECT_TRUE(b.cut_bracketed_end('(', ')', &inner));
        EXPECT_EQ(text_of(inner), "2");
        EXPECT_EQ(text_of(b), "Song ");
        EXPECT_FALSE(b.cut_bracketed_end('(', ')', &inner));
        String numbered = make("Track (12)");
        int32_t value = 0;
        EXPECT_TRUE(numbered.cut_bracketed_end_int('(', ')', &value));
        EXPECT_EQ(value, 12);
        EXPECT_EQ(text_of(numbered), "Track ");
        String numbered_wide(u"Copy [3]");
        EXPECT_TRUE(numbered_wide.cut_bracketed_end_int_wide(u'[', u']', &value));
        EXPECT_EQ(value, 3);
        EXPECT_EQ(narrowed(numbered_wide), "Copy ");
        String bw(u"a[b]");
        EXPECT_TRUE(bw.cut_bracketed_end_wide(u'[', u']', nullptr));
        EXPECT_EQ(narrowed(bw), "a");

        String p = make("ab");
        EXPECT_EQ(p.pop_first_byte(), 'a');
        EXPECT_EQ(p.pop_last_byte(), 'b');
        EXPECT_EQ(p.pop_last_byte(), 0);
        String pw(u"\u00e9x");
        EXPECT_EQ(pw.pop_first_wide(), u'\u00e9');

        String n = make("track -12 of 20");
        EXPECT_EQ(n.pop_int(), -12);
        EXPECT_EQ(text_of(n), " of 20");
        EXPECT_EQ(n.pop_int(), 20);
        EXPECT_EQ(n.pop_int(), static_cast<int32_t>(0x80000000u));
        // A lone point is a number start without digits: it reads as 0 and is consumed.
        String dots = make("a.b.7");
        EXPECT_EQ(dots.pop_int(), 0);
        EXPECT_EQ(text_of(dots), "b.7");
        EXPECT_EQ(dots.pop_int(), 0);
        EXPECT_EQ(dots.pop_int(), 7);
        EXPECT_EQ(dots.pop_int(), static_cast<int32_t>(0x80000000u));
    }

    TEST(StringEdit, RunsAndFoundTexts)
    {
        run({
            { "collapse_spaces", "a   b  ", [](String& s) { return s.collapse_spaces(); },
                [](String& s) { return s.collapse_spaces_wide(); }, "a b ", 3 },
            { "replace_trailing_run", "ab...", [](String& s) { return s.replace_trailing_run('.', '!'); },
                nullptr, "ab!!!", 3 },
            { "trim_wide", " \tab\r\n", nullptr, [](String& s) { return s.trim_wide(); }, "ab", 4 },
            { "drop_before", "xxABcd", [](String& s) { return s.drop_before("ab", false); },
                [](String& s) { return s.drop_before_wide(u"ab", false); }, "ABcd", 2 },
            { "drop_before absent", "xxABcd", [](String& s) { return s.drop_before("ab", true); },
                [](String& s) { return s.drop_before_wide(u"ab", true); }, "xxABcd", -1 },
            { "drop_through", "xxABcd", [](String& s) { return s.drop_through("AB", true); }, nullptr, "cd",
                4 },
            { "drop_through_char", "a/b/c", [](String& s) { return s.drop_through_char('/'); },
                [](String& s) { return s.drop_through_wide_char(u'/'); }, "b/c", 2 },
            { "drop_through_last_char", "a/b/c", [](String& s) { return s.drop_through_last_char('/'); },
                nullptr, "c", 4 },
            { "drop_before_last_of", "a/b\\c", [](String& s) { return s.drop_before_last_of("/\\"); },
                [](String& s) { return s.drop_before_last_of_wide(u"/\\"); }, "\\c", 3 },
            { "drop_before_last_wide_char", "a.b.c", nullptr,
                [](String& s) { return s.drop_before_last_wide_char(u'.'); }, ".c", 3 },
            { "drop_first_line", "ab\r\ncd", [](String& s) { return s.drop_first_line(); }, nullptr, "cd",
                4 },
            { "drop_first_line none", "abcd", [](String& s) { return s.drop_first_line(); }, nullptr, "abcd",
                0 },
        });
        String w(u"a.b.c");
        EXPECT_EQ(w.drop_before_last_wide_char(u'.'), 3);
        EXPECT_EQ(narrowed(w), ".c");
        String t(u" \tab\r\n");
        EXPECT_EQ(t.trim_wide(), 4);
        EXPECT_EQ(narrowed(t), "ab");
        EXPECT_TRUE(String(u"ab\n").ends_with_line_break_wide());
        EXPECT_FALSE(String().ends_with_line_break_wide());
    }

    TEST(StringEdit, RemovingCharacters)
    {
        run({
            { "remove_chars leading", "  ab  ", [](String& s) { return s.remove_chars(" ", 0, 0x40); },
                [](String& s) { return s.remove_chars_wide(u" ", 0, 0x40); }, "ab  ", 2 },
            { "remove_chars trailing", "  ab  ", [](String& s) { return s.remove_chars(" ", 5, 0x60); },
                [](String& s) { return s.remove_chars_wide(u" ", 5, 0x60); }, "  ab", 2 },
            { "remove_chars all", "  ab  ", [](String& s) { return s.remove_chars(" ", 0, 0); },
                [](String& s) { return s.remove_chars_wide(u" ", 0, 0); }, "ab", 4 },
            { "remove_chars quoted", "a \" b \" c", [](String& s) { return s.remove_chars(" ", 0, 0x10); },
                [](String& s) { return s.remove_chars_wide(u" ", 0, 0x10); }, "a\" b \"c", 2 },
            { "remove_chars inverted", "a1b2",
                [](String& s) { return s.remove_chars("0123456789", 0, 0x80); },
                [](String& s) { return s.remove_chars_wide(u"0123456789", 0, 0x80); }, "12", 2 },
            { "remove_chars nocase first", "xAya",
                [](String& s) { return s.remove_chars("a", 0, 0x1 | 0x8); },
                [](String& s) { return s.remove_chars_wide(u"a", 0, 0x1 | 0x8); }, "xya", 1 },
            { "remove_chars null set", "abc", [](String& s) { return s.remove_chars(nullptr, 0, 0); },
                [](String& s) { return s.remove_chars_wide(nullptr, 0, 0); }, "abc", 0 },
            { "remove_char range", "aXaXa", [](String& s) { return s.remove_char('a', 1, 3); },
                [](String& s) { return s.remove_wide_char(u'a', 1, 3); }, "aXXa", 1 },
            { "remove_first_char", "a\"b\"b",
                [](String& s) { return s.remove_first_char('b', 0, FIND_SKIP_QUOTED); },
                [](String& s) { return s.remove_first_wide_char(u'b', 0, FIND_SKIP_QUOTED); }, "a\"b\"", 1 },
            { "keep_only", "v1.2-beta", [](String& s) { return s.keep_only(&char_is_digit_or_point); },
                [](String& s) { return s.keep_only_wide(&char_is_digit_or_point); }, "1.2", 6 },
            { "remove_wide_text", "a--b--c", nullptr,
                [](String& s) { return s.remove_wide_text(u"--", 1, true); }, "ab--c", 1 },
        });
        String w(u"a--b--C--");
        EXPECT_EQ(w.remove_wide_text(u"--", 2, true), 2);
        EXPECT_EQ(narrowed(w), "abC--");
        String nc(u"xAbyaB");
        EXPECT_EQ(nc.remove_wide_text(u"ab", 0x7fffffff, false), 2);
        EXPECT_EQ(narrowed(nc), "xy");
        EXPECT_EQ(nc.remove_wide_text(u"", 5, true), 0);
    }

    TEST(StringEdit, RemovingPositions)
    {
        FlatVector<int32_t> positions;
        for (const int32_t p : { 0, 2, 3, 6 })
            positions.add(p);
        String s = make("abcdefg");
        EXPECT_EQ(s.remove_positions(positions), 4);
        EXPECT_EQ(text_of(s), "bef");
        String w(u"abcdefg");
        EXPECT_EQ(w.remove_positions_wide(positions), 4);
        EXPECT_EQ(narrowed(w), "bef");
    }

    TEST(StringEdit, DuplicateLines)
    {
        run({
            { "remove_duplicate_lines", "a\r\nb\r\na\r\nA",
                [](String& s) { return s.remove_duplicate_lines(); },
                [](String& s) { return s.remove_duplicate_lines_wide(); }, "a\r\nb\r\nA", 1 },
            { "remove_duplicate_lines mixed breaks", "x\ny\r\nx\r\ny\nz",
                [](String& s) { return s.remove_duplicate_lines(); },
                [](String& s) { return s.remove_duplicate_lines_wide(); }, "x\ny\r\nz", 2 },
            { "remove_duplicate_lines empty lines", "\n\na\n\n",
                [](String& s) { return s.remove_duplicate_lines(); },
                [](String& s) { return s.remove_duplicate_lines_wide(); }, "\na\n", 2 },
            { "remove_duplicate_lines none", "", [](String& s) { return s.remove_duplicate_lines(); },
                [](String& s) { return s.remove_duplicate_lines_wide(); }, "", 0 },
        });
    }

    TEST(StringEdit, DuplicateLinesScaleToLargeTexts)
    {
        std::string text;
        for (int i = 0; i < 200000; ++i)
            text += "line " + std::to_string(i % 1000) + "\r\n";
        String s = make(text);
        EXPECT_EQ(s.remove_duplicate_lines(), 199000);
        EXPECT_EQ(s.count_lines(), 1000);
    }

    TEST(StringEdit, BeginningsAndEnds)
    {
        run({
            { "ensure_leading", "ab", [](String& s) { return s.ensure_leading('/'); },
                [](String& s) { return s.ensure_leading_wide(u'/'); }, "/ab", 1 },
            { "ensure_leading empty", "", [](String& s) { return s.ensure_leading('/'); },
                [](String& s) { return s.ensure_leading_wide(u'/'); }, "/", 1 },
            { "ensure_trailing", "ab/", [](String& s) { return s.ensure_trailing('/'); },
                [](String& s) { return s.ensure_trailing_wide(u'/'); }, "ab/", 0 },
            { "ensure_prefix", "www.x", [](String& s) { return s.ensure_prefix("http://"); },
                [](String& s) { return s.ensure_prefix_wide(u"http://"); }, "http://www.x", 1 },
            { "ensure_prefix part", "http:x", [](String& s) { return s.ensure_prefix("http://", 5); },
                [](String& s) { return s.ensure_prefix_wide(u"http://", 5); }, "http:x", 0 },
            { "ensure_suffix", "a", [](String& s) { return s.ensure_suffix(".txt"); },
                [](String& s) { return s.ensure_suffix_wide(u".txt"); }, "a.txt", 1 },
            { "ensure_trailing_line_break", "ab", [](String& s) { return s.ensure_trailing_line_break(); },
                [](String& s) { return s.ensure_trailing_line_break_wide(); }, "ab\r\n", 1 },
            { "ensure_trailing_line_break empty", "",
                [](String& s) { return s.ensure_trailing_line_break(); },
                [](String& s) { return s.ensure_trailing_line_break_wide(); }, "", 0 },
            { "end_with_line_break empty", "", [](String& s) { return s.end_with_line_break(); }, nullptr,
                "\r\n", 1 },
            { "end_with_line_break lf", "a\n", [](String& s) { return s.end_with_line_break(); }, nullptr,
                "a\n", 0 },
            { "ensure_blank_line_wide", "a", nullptr, [](String& s) { return s.ensure_blank_line_wide(); },
                "a\r\n\r\n", 1 },
            { "ensure_trailing_line_breaks", "a\r\n",
                [](String& s) { return s.ensure_trailing_line_breaks(3); }, nullptr, "a\r\n\r\n\r\n", 1 },
            { "ensure_trailing_line_breaks enough", "a\n\n",
                [](String& s) { return s.ensure_trailing_line_breaks(1); }, nullptr, "a\n\n", 0 },
        });
        String w(u"a");
        EXPECT_TRUE(w.ensure_blank_line_wide());
        EXPECT_EQ(narrowed(w), "a\r\n\r\n");
        EXPECT_FALSE(w.ensure_blank_line_wide());
        String one(u"a\r\n");
        EXPECT_TRUE(one.ensure_blank_line_wide());
        EXPECT_EQ(narrowed(one), "a\r\n\r\n");
        String nc(u"HTTP://x");
        EXPECT_FALSE(nc.ensure_prefix_wide_nocase(u"http://"));
    }

    TEST(StringEdit, LineBreaks)
    {
        run({
            { "normalize_line_breaks", "a\nb\rc\n\rd", [](String& s) { return s.normalize_line_breaks(); },
                [](String& s) { return s.normalize_line_breaks_wide(); }, "a\r\nb\r\nc\r\nd", 3 },
            { "normalize_line_breaks unchanged", "a\r\nb",
                [](String& s) { return s.normalize_line_breaks(); },
                [](String& s) { return s.normalize_line_breaks_wide(); }, "a\r\nb", 0 },
            { "normalize_line_breaks ends", "\r\r\n\n", [](String& s) { return s.normalize_line_breaks(); },
                [](String& s) { return s.normalize_line_breaks_wide(); }, "\r\n\r\n\r\n", 2 },
            { "line_breaks_to_lf", "a\r\nb\rc\n\rd", [](String& s) { return s.line_breaks_to_lf(); },
                [](String& s) { return s.line_breaks_to_lf_wide(); }, "a\nb\nc\nd", 2 },
            { "replace_line_breaks", "a\r\nb\nc", [](String& s) { return s.replace_line_breaks("<br>"); },
                [](String& s) { return s.replace_line_breaks_wide(u"<br>"); }, "a<br>b<br>c", 2 },
            { "to_single_line", "\r\na\r\nb\n\n", [](String& s) { return s.to_single_line(); },
                [](String& s) { return s.to_single_line_wide(); }, "a b", 1 },
            { "count_lines", "abc", [](String& s) { return s.count_lines(); },
                [](String& s) { return s.count_lines_wide(); }, "abc", 1 },
            { "count_lines break", "abc\r\n", [](String& s) { return s.count_lines(); },
                [](String& s) { return s.count_lines_wide(); }, "abc\r\n", 1 },
            { "count_lines two", "a\r\nb", [](String& s) { return s.count_lines(); },
                [](String& s) { return s.count_lines_wide(); }, "a\r\nb", 2 },
            { "count_lines lf lf", "a\n\nb", [](String& s) { return s.count_lines(); },
                [](String& s) { return s.count_lines_wide(); }, "a\n\nb", 2 },
            { "count_lines empty", "", [](String& s) { return s.count_lines(); },
                [](String& s) { return s.count_lines_wide(); }, "", 0 },
            { "count_trailing_line_breaks", "a\r\n\n\r\r",
                [](String& s) { return s.count_trailing_line_breaks(); },
                [](String& s) { return s.count_trailing_line_breaks_wide(); }, "a\r\n\n\r\r", 3 },
            { "count_trailing_char", "ab--", [](String& s) { return s.count_trailing_char('-'); }, nullptr,
                "ab--", 2 },
            { "count_trailing_if", "ab12", [](String& s) { return s.count_trailing_if(&char_is_digit); },
                nullptr, "ab12", 2 },
        });
    }

    TEST(StringEdit, ByteOrderMarks)
    {
        String s = make("\xEF\xBB\xBFx");
        EXPECT_EQ(s.detect_bom(), 4);
        EXPECT_EQ(s.strip_bom(), 4);
        EXPECT_EQ(text_of(s), "x");
        EXPECT_EQ(make("\xFF\xFE").detect_bom(), 2);
        EXPECT_EQ(make("\xFE\xFFx").detect_bom(), 3);
        EXPECT_EQ(make("x").strip_bom(), 1);
        EXPECT_EQ(String().detect_bom(), 1);
    }

} // namespace

} // namespace string_edit_test
