/*
 * Checks how a TextBox breaks text into lines and spaces its characters, using FakeFonts' exact
 * widths so that the expected numbers can be worked out by hand. A test typically attaches the
 * fonts, sets width, tabs, alignment or escape character, and then gives the text. Layout runs on
 * demand, when a line, a count or a width is asked for, so the helpers ask for the line count
 * first, which carries layout to the end, and then read the lines or advances. The editing tests
 * compare a box changed in place with a fresh box given the same final text.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/text_box.h"
#include "tests/drawing/text_box_test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace text_box_test {

namespace {

    using drawing_test::FakeFonts;

    // The part of a TextBoxLine that the tests compare. count is what the line holds, while length
    // also takes in the break or skipped space that ends it, so the next line starts at start +
    // length: "abc\n" gives (0,3,4) and then (4,0,0).
    struct Line {
        int32_t start, count, length;
    };

    std::vector<Line> lines_of(TextBox& box)
    {
        std::vector<Line> out;
        // Counting the lines lays out the whole text, so the line_get calls below find every line
        // in place.
        const int32_t n = box.lines_count();
        for (int32_t i = 0; i < n; ++i) {
            const TextBoxLine* l = box.line_get(i);
            out.push_back(Line { l->start, l->count, l->length });
        }
        return out;
    }

    // Lines are compared as strings such as "(0,3,4)(4,0,0)", so a failing test prints both
    // layouts in full.
    std::string describe(const std::vector<Line>& lines)
    {
        std::string s;
        for (const Line& l : lines)
            s += "(" + std::to_string(l.start) + "," + std::to_string(l.count) + ","
                + std::to_string(l.length) + ")";
        return s;
    }

    std::vector<int32_t> advances_of(TextBox& box)
    {
        // Called for its effect: the advances are filled in by layout, and the count forces layout
        // through to the last character.
        box.lines_count();
        return std::vector<int32_t>(box.positions_get().begin(), box.positions_get().end());
    }

    TEST(TextBoxLayout, WrapRules)
    {
        // At a width of 35, three letters and a space fit exactly (30 + 5). In "aaa  bbb" the
        // second space reaches 40 and overflows, so it is the one skipped and the first stays in
        // the count, giving (0,4,5). With three spaces the third opens the next line, where 5 + 30
        // fits again.
        struct Row {
            const char* name;
            const char* text;
            int32_t wrap;
            bool word_wrap;
            std::vector<Line> lines;
        } const rows[] = {
            { "line feed leaves an empty last line", "abc\n", INT32_MAX, true, { { 0, 3, 4 }, { 4, 0, 0 } } },
            { "CR LF is one break", "ab\r\ncd", INT32_MAX, true, { { 0, 2, 4 }, { 4, 2, 2 } } },
            { "LF CR is one break", "ab\n\rcd", INT32_MAX, true, { { 0, 2, 4 }, { 4, 2, 2 } } },
            { "CR CR is two", "ab\r\rcd", INT32_MAX, true, { { 0, 2, 3 }, { 3, 0, 1 }, { 4, 2, 2 } } },
            { "a narrow box takes one character a line", "abc", 5, true,
                { { 0, 1, 1 }, { 1, 1, 1 }, { 2, 1, 1 } } },
            { "a space breaks and is skipped", "aaa bbb", 35, true, { { 0, 3, 4 }, { 4, 3, 3 } } },
            { "two spaces at a wrap", "aaa  bbb", 35, true, { { 0, 4, 5 }, { 5, 3, 3 } } },
            { "three spaces at a wrap", "aaa   bbb", 35, true, { { 0, 4, 5 }, { 5, 4, 4 } } },
            { "a hyphen stays on the first line", "aa-bb", 35, true, { { 0, 3, 3 }, { 3, 2, 2 } } },
            { "a space at the very start is no break", " aaaa", 35, true, { { 0, 4, 4 }, { 4, 1, 1 } } },
            { "a tab is a break point", "aa\tbb", 35, true, { { 0, 3, 3 }, { 3, 2, 2 } } },
            { "no word wrap: lines only at breaks", "aaaaaa\nb", 35, false, { { 0, 6, 7 }, { 7, 1, 1 } } },
            { "an empty text is one empty line", "", 35, true, { { 0, 0, 0 } } },
            { "a long word breaks at the overflowing character", "aaaaaa", 35, true,
                { { 0, 3, 3 }, { 3, 3, 3 } } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            FakeFonts fonts;
            TextBox box;
            fonts.attach(box);
            box.width_set(row.wrap);
            box.word_wrap_set(row.word_wrap);
            box.text_set_narrow(row.text, -1);
            EXPECT_EQ(describe(lines_of(box)), describe(row.lines));
        }
    }

    TEST(TextBoxLayout, LayoutGoesOnAfterALineThatWrapsAtTheTextsEnd)
    {
        // The trailing space carries the wrap, so an empty line follows, whether laid out at once or
        // one line after the other.
        for (bool stepwise : { false, true }) {
            SCOPED_TRACE(stepwise);
            FakeFonts fonts;
            TextBox box;
            fonts.attach(box);
            box.width_set(30);
            box.text_set_narrow("aaa ", -1);
            if (stepwise) {
                ASSERT_TRUE(box.layout_to(0, INT32_MAX));
            }
            EXPECT_EQ(describe(lines_of(box)), describe({ { 0, 3, 4 }, { 4, 0, 0 } }));
        }
    }

    TEST(TextBoxLayout, TrimmedCountLeavesOutAnEmptyLastLine)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.text_set_narrow("abc\n", -1);
        EXPECT_EQ(box.lines_count(), 2);
        EXPECT_EQ(box.lines_count_trimmed(), 1);
        EXPECT_EQ(box.line_of_char(2), 0);
        // Index 4 is the position just past the last character. It belongs to the empty line after
        // the line feed, where a caret at the end of the text would stand.
        EXPECT_EQ(box.line_of_char(4), 1);
        EXPECT_STREQ(box.line_text_get(0).data(), "abc");
        EXPECT_EQ(box.line_start_get(5), -1);
    }

    // The natural width is the widest line's, for a single-line box too (its width was 0 before it was
    // first painted), and a box with nothing to measure with yet is measured once it has.
    TEST(TextBoxLayout, NaturalWidthIsTheWidestLines)
    {
        for (const bool single : { false, true }) {
            SCOPED_TRACE(single ? "single line" : "lines");
            FakeFonts fonts;
            TextBox box;
            box.single_line_set(single);
            box.text_set_narrow("ab c", -1);
            // The text is set but there is no canvas to measure with, so the width is 0. That
            // answer must not be kept: after attach the same text gives 10 + 10 + 5 + 10 = 35.
            EXPECT_EQ(box.natural_width_get(), 0);
            fonts.attach(box);
            EXPECT_EQ(box.natural_width_get(), 35);
            box.text_set_narrow("abcdef", -1);
            EXPECT_EQ(box.natural_width_get(), 60);
        }
    }

    TEST(TextBoxLayout, LineReadyLaysOutUpToTheLine)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.text_set_narrow("a\nb\nc", -1);
        EXPECT_FALSE(box.line_ready(-1));
        EXPECT_TRUE(box.line_ready(1));
        // A lower bound, because layout may run further than the line asked for.
        EXPECT_GE(box.last_line_get(), 1);
        EXPECT_TRUE(box.line_ready(2));
        EXPECT_FALSE(box.line_ready(3));
        box.alignment_set(TEXT_BOX_RIGHT);
        EXPECT_EQ(box.last_line_get(), -1); // a new alignment drops the layout
    }

    TEST(TextBoxLayout, EscapeCodes)
    {
        // count and advances go by text units, so a code's two units are counted although they
        // take no width. iterated lists what char_next returns: a code comes back as its letter
        // plus 0x10000, which keeps it apart from the same letter shown as text. In "^Bx^bx" the
        // first x is 12 wide in bold and the second 10.
        struct Row {
            const char* name;
            const char* text;
            int32_t count;
            std::vector<int32_t> advances;
            std::vector<int32_t> iterated;
        } const rows[] = {
            { "bold on and off", "^Bx^bx", 6, { 0, 0, 12, 0, 0, 10 },
                { 'B' + 0x10000, 'x', 'b' + 0x10000, 'x' } },
            { "two carets are one caret", "^^x", 3, { 0, 10, 10 }, { '^', 'x' } },
            { "an unknown code is shown as text", "^Zx", 3, { 10, 10, 10 }, { '^', 'Z', 'x' } },
            { "a caret at the end is shown", "x^", 2, { 10, 10 }, { 'x', '^' } },
            { "smaller and larger do not accumulate", "^F^fx", 5, { 0, 0, 0, 0, 10 },
                { 'F' + 0x10000, 'f' + 0x10000, 'x' } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            FakeFonts fonts;
            TextBox box;
            fonts.attach(box);
            box.escape_char_set('^');
            box.text_set_narrow(row.text, -1);
            ASSERT_EQ(box.lines_count(), 1);
            EXPECT_EQ(box.line_count_get(0), row.count);
            EXPECT_EQ(advances_of(box), row.advances);
            std::vector<int32_t> iterated;
            ASSERT_TRUE(box.iterator_line_set(0));
            // A negative value marks the end of the line.
            for (int32_t c = box.char_next(); c >= 0; c = box.char_next())
                iterated.push_back(c);
            EXPECT_EQ(iterated, row.iterated);
        }
    }

    TEST(TextBoxLayout, CodesAfterTheBreakPointOnlyChangeTheNextLineFromWhereTheyStand)
    {
        // "b" wraps to the second line with the space before it; the bold code after it must not make the
        // b bold when the second line is broken.
        FakeFonts fonts;
        // With a width of 34, "a b" takes 25 and the first bold c makes 37, so the line breaks
        // back at the space. The second line then holds b and two bold c's, 10 + 12 + 12 = 34, an
        // exact fit. Were b bold as well, the sum would be 36 and one c fewer would fit.
        TextBox box;
        fonts.attach(box);
        box.escape_char_set('^');
        box.width_set(34);
        box.text_set_narrow("a b^Bccc", -1);
        EXPECT_EQ(describe(lines_of(box)), describe({ { 0, 1, 2 }, { 2, 5, 5 }, { 7, 1, 1 } }));
    }

    TEST(TextBoxLayout, AlignmentCodesCarryIntoTheNextLine)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.escape_char_set('^');
        box.alignment_set(TEXT_BOX_CENTER);
        box.text_set_narrow("ab^Rcd\nef^Lg\nh", -1);
        ASSERT_EQ(box.lines_count(), 3);
        EXPECT_EQ(box.line_get(0)->start_flags, FONT_ALIGN_CENTER);
        EXPECT_EQ(box.line_get(1)->start_flags, FONT_ALIGN_RIGHT);
        // Left alignment has no bits of its own under the mask, so it reads as 0.
        EXPECT_EQ(box.line_get(2)->start_flags & FONT_ALIGN_MASK, 0u);
    }

    TEST(TextBoxLayout, TabsAdvanceToTheNextStop)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.tab_set(40, 0);
        box.text_set_narrow("a\tb\t\tc", -1);
        // With stops every 40 pixels, the first tab goes from 10 to 40 and the second from 50 to
        // 80. The third already stands on a stop and still moves a full 40, to 120; the c then
        // ends the line at 130.
        EXPECT_EQ(advances_of(box), (std::vector<int32_t> { 10, 30, 10, 30, 40, 10 }));
        EXPECT_EQ(box.line_get(0)->width, 130);
    }

    TEST(TextBoxLayout, Justification)
    {
        // By characters, the 15 spare pixels of "ab cd" are shared among the four characters
        // before the last as 3, 4, 4, 4, and the last keeps its own width, so 13 + 14 + 9 + 14 +
        // 10 = 60. Squeezing takes 15 away in the same way: 7 + 6 + 6 + 6 + 10 = 35. The space at
        // the wrap gets 0, and the last line is justified too.
        struct Row {
            const char* name;
            int32_t alignment;
            bool word_wrap;
            const char* text;
            std::vector<int32_t> advances;
        } const rows[] = {
            // "ab cd" is 45 wide in 60: the space takes all 15; "ef" has no space and goes by characters.
            { "by words", TEXT_BOX_JUSTIFY_WORDS, true, "ab cd ef", { 10, 10, 20, 10, 10, 0, 50, 10 } },
            { "by characters", TEXT_BOX_JUSTIFY_CHARS, true, "ab cd ef", { 13, 14, 9, 14, 10, 0, 50, 10 } },
            // 50 pixels in 35 without wrapping: squeezed by characters.
            { "squeezed", TEXT_BOX_JUSTIFY_WORDS, false, "aaaaa", { 7, 6, 6, 6, 10 } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            FakeFonts fonts;
            TextBox box;
            fonts.attach(box);
            box.width_set(row.word_wrap ? 60 : 35);
            box.word_wrap_set(row.word_wrap);
            box.alignment_set(row.alignment);
            box.text_set_narrow(row.text, -1);
            EXPECT_EQ(advances_of(box), row.advances);
        }
    }

    TEST(TextBoxLayout, LayoutIsLazy)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += "line " + std::to_string(i) + "\n";
        box.text_set_narrow(text.c_str(), int32_t(text.size()));
        ASSERT_TRUE(box.layout_to(10, INT32_MAX));
        EXPECT_EQ(box.last_line_get(), 10);
        // Looking up a character carries layout on as far as its line, and the bound below shows
        // that it stops soon after.
        EXPECT_EQ(box.line_of_char(int32_t(text.find("line 20\n"))), 20);
        EXPECT_LT(box.last_line_get(), 30);
        // A thousand line feeds give a thousand lines and the empty one after the last feed.
        EXPECT_EQ(box.lines_count(), 1001);
    }

    TEST(TextBoxLayout, IncrementalRelayoutEqualsAFullOneAfterRandomEdits)
    {
        FakeFonts fonts;
        TextBox edited;
        fonts.attach(edited);
        edited.width_set(120);
        edited.alignment_set(TEXT_BOX_JUSTIFY_WORDS);
        edited.escape_char_set('^');
        // The fixed seed makes each run do the same edits, so the edit number in a failure message
        // is enough to repeat it.
        std::mt19937 random(12345);
        std::string text;
        // The words mix break points, tabs, line breaks and escape codes. Edits land at any index,
        // so they can also part a CR from its LF or a caret from its letter. The 13 in the draws
        // below must match the number of entries.
        const char* words[] = { "alpha", "be", "gamma-ray", "d", "epsilon\n", "zeta\t", "  ", "eta;theta",
            "\r\n", "^Bbold", "^b", "^C", "^F" };
        for (int i = 0; i < 300; ++i)
            text += words[random() % 13] + std::string(" ");
        edited.text_set_narrow(text.c_str(), int32_t(text.size()));
        // Lays out everything before the first edit, so that the edits meet existing lines rather
        // than an empty layout.
        edited.lines_count();
        for (int edit = 0; edit < 300; ++edit) {
            SCOPED_TRACE(edit);
            const int32_t length = edited.text_length_get();
            const int32_t at = int32_t(random() % uint32_t(length + 1));
            if (random() % 3 == 0) {
                // The count runs from 0 to 11 and may reach past the end of the text. The result
                // is ignored, because the comparison below holds whether or not anything was
                // erased.
                edited.erase(at, int32_t(random() % 12));
            } else {
                const char* word = words[random() % 13];
                edited.insert(at, word, -1);
            }
            // On every seventh edit a random character is looked up first, so the full count
            // further down continues from a partly renewed layout.
            if (edit % 7 == 0)
                edited.line_of_char(int32_t(random() % uint32_t(edited.text_length_get() + 1)));
            TextBox fresh;
            fonts.attach(fresh);
            fresh.width_set(120);
            fresh.alignment_set(TEXT_BOX_JUSTIFY_WORDS);
            fresh.escape_char_set('^');
            fresh.text_set(edited.text_string());
            // An ASSERT ends the test at the first difference, since later edits would build on a
            // layout that is already wrong.
            ASSERT_EQ(edited.lines_count(), fresh.lines_count());
            for (int32_t i = 0; i < fresh.lines_count(); ++i)
                ASSERT_EQ(*edited.line_get(i), *fresh.line_get(i)) << "line " << i;
            ASSERT_EQ(edited.positions_get(), fresh.positions_get());
        }
    }

    TEST(TextBoxLayout, AnEditFarPastALinesEndReLaysTheLinesThatLookedAtIt)
    {
        // Tabs never overflow, so a line in a run of tabs looks on to the first character after the run
        // and breaks back after its first tab. A letter put into the run changes where the earlier lines
        // break, although it lies many lines past them.
        const std::string text = std::string(200, 'x') + "\n" + std::string(300, '\t') + "y";
        // The tabs fill indices 201 to 500, so 300 and 450 fall inside the run and 501 falls
        // between its last tab and the y.
        for (int32_t at : { 300, 450, 501 }) {
            SCOPED_TRACE(at);
            FakeFonts fonts;
            TextBox edited, fresh;
            for (TextBox* box : { &edited, &fresh }) {
                fonts.attach(*box);
                box->width_set(41);
                box->tab_set(1, 0);
            }
            edited.text_set_narrow(text.c_str(), int32_t(text.size()));
            // Without this layout before the insert there would be no old lines to renew, and the
            // comparison would prove nothing.
            edited.lines_count();
            edited.insert(at, "o", 1);
            fresh.text_set(edited.text_string());
            ASSERT_EQ(edited.lines_count(), fresh.lines_count());
            for (int32_t i = 0; i < fresh.lines_count(); ++i)
                ASSERT_EQ(*edited.line_get(i), *fresh.line_get(i)) << "line " << i;
        }
    }

    TEST(TextBoxLayout, AppendingLaysOutAgainWhatLookedAtTheEnd)
    {
        FakeFonts fonts;
        TextBox appended, fresh;
        for (TextBox* box : { &appended, &fresh }) {
            fonts.attach(*box);
            box->width_set(41);
            box->tab_set(1, 0);
        }
        appended.text_set_narrow("ab\t\t\t\t\t\t", -1);
        // Here the single line ends with the text: 20 for "ab" and a pixel for each of six tabs
        // make 26 of 41. Once "cdefgh" is appended, c reaches 36 and d 46, so a line that had
        // fitted must be broken anew.
        appended.lines_count();
        appended.text_append("cdefgh", -1);
        fresh.text_set(appended.text_string());
        ASSERT_EQ(appended.lines_count(), fresh.lines_count());
        for (int32_t i = 0; i < fresh.lines_count(); ++i)
            EXPECT_EQ(*appended.line_get(i), *fresh.line_get(i)) << "line " << i;
    }

    TEST(TextBoxLayout, WideTextPairsAndLoneSurrogates)
    {
        FakeFonts fonts;
        TextBox box;
        box.encoding_set(TEXT_BOX_WIDE);
        fonts.attach(box);
        box.width_set(35);
        // One full pair, then a lone low half, and a lone high half right before the terminator,
        // where there is no partner to read.
        const char16_t text[] = { u'a', 0xD83D, 0xDE00, u'b', 0xDC00, u'c', 0xD800, 0 };
        box.text_set_wide(text, -1);
        EXPECT_GE(box.lines_count(), 1);
        ASSERT_TRUE(box.iterator_line_set(0));
        EXPECT_EQ(box.char_next(), 'a');
        // A pair is returned once, as its high half, with one extra unit reported. The low half at
        // index 2 has no advance, so the pair's width is not counted twice.
        EXPECT_EQ(box.char_next(), 0xD83D);
        EXPECT_EQ(box.iterator_extra_units(), 1);
        EXPECT_EQ(box.positions_get()[2], 0);
    }

    TEST(TextBoxLayout, HugeTextLaysOutItsFirstPageOnly)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.width_set(600);
        std::string text(5 * 1024 * 1024, 'x');
        for (size_t i = 70; i < text.size(); i += 71)
            text[i] = ' ';
        box.text_set_narrow(text.c_str(), int32_t(text.size()));
        box.height_limit_set(400);
        // A height of 400 at 20 a line shows 20 lines. Asking for them must not lay out the rest
        // of the five megabytes, which the bound on the last line checks.
        EXPECT_EQ(box.visible_count_get(), 20);
        EXPECT_LT(box.last_line_get(), 40);
    }

    TEST(TextBoxLayout, NoCanvasNoLayout)
    {
        TextBox box;
        box.text_set_narrow("abc", -1);
        EXPECT_FALSE(box.layout_to(0, INT32_MAX));
        EXPECT_EQ(box.line_height_get(), -1);
        EXPECT_EQ(box.lines_count(), 0);
        // Editing works without a canvas, but a start of 5 lies past the three characters and is
        // refused.
        EXPECT_FALSE(box.erase(5, 1));
        // The count of 10 is cut to what follows index 1, so "bc" gives way to "xy".
        EXPECT_TRUE(box.replace("xy", 1, 10));
        EXPECT_STREQ(box.text_get(), "axy");
        // The result is the first four characters of the new string, with nothing left of "axy".
        EXPECT_TRUE(box.replace("0123456", 0, 0, 4));
        EXPECT_STREQ(box.text_get(), "0123");
    }

} // namespace

} // namespace text_box_test
