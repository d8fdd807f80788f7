// TextBox positions, widths, formatting codes, selection hits, copies and moves, on the made-up fonts
// (every character 10 pixels wide, 12 in bold, a space 5, lines 20 high).

#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/text_box.h"
#include "tests/drawing/text_box_test_support.h"

#include <gtest/gtest.h>
#include <utility>

namespace text_box_ops_test {

namespace {

    using drawing_test::FakeFonts;

    // A valid index names an existing character, so the position just after the last one is
    // invalid. Wide text is counted in units and not in bytes: index 3 of the 6-byte text is
    // already past the end. With encoding 0 even index 0 is invalid.
    TEST(TextBoxOps, InvalidIndexesByEncoding)
    {
        TextBox narrow;
        narrow.text_set_narrow("abc", -1);
        TextBox wide;
        wide.encoding_set(TEXT_BOX_WIDE);
        wide.text_set_wide(u"abc", -1); // 6 bytes, 3 units
        TextBox none;
        none.encoding_set(0);
        struct Row {
            const char* name;
            // A reference, so the rows show the boxes above without copying them; the boxes must
            // outlive the table.
            const TextBox& box;
            int32_t position;
            bool invalid;
        } const rows[] = {
            { "narrow before", narrow, -1, true },
            { "narrow first", narrow, 0, false },
            { "narrow last", narrow, 2, false },
            { "narrow end", narrow, 3, true },
            { "wide before", wide, -1, true },
            { "wide first", wide, 0, false },
            { "wide last", wide, 2, false },
            { "wide end", wide, 3, true },
            { "no encoding", none, 0, true },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.box.index_invalid(row.position), row.invalid);
        }
    }

    TEST(TextBoxOps, CharacterWidthsNeedALayout)
    {
        FakeFonts fonts;
        TextBox box;
        box.text_set_narrow("a b", -1);
        // The text is there but cannot be measured yet. Attaching the fonts is enough to get
        // widths afterwards; the text need not be set again.
        EXPECT_EQ(box.char_width_get(0), -1); // no canvas
        fonts.attach(box);
        EXPECT_EQ(box.char_width_get(0), 10);
        EXPECT_EQ(box.char_width_get(1), 5);
        EXPECT_EQ(box.char_width_get(3), -1);
        EXPECT_EQ(box.char_width_get(-1), -1);
    }

    TEST(TextBoxOps, PositionAtX)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.text_set_narrow("ab\ncd", -1);
        struct Row {
            int32_t line;
            int32_t x;
            int32_t position;
        } const rows[] = {
            { 0, 4, 0 },
            { 0, 5, 1 },
            { 0, 14, 1 },
            { 0, 15, 2 },
            { 0, 25, 2 },
            { 0, -100, 0 },
            { 1, 4, 3 },
            { 1, 14, 4 },
            { 1, 15, 5 },
            { 1, 99, 5 },
            { -1, 50, 0 },
            { 7, 0, 5 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.line) + " at " + std::to_string(row.x));
            EXPECT_EQ(box.position_at_x(row.line, row.x), row.position);
        }
        // A centred line starts further right: its characters lie under larger x.
        box.width_set(100);
        box.alignment_set(TEXT_BOX_CENTER);
        EXPECT_EQ(box.position_at_x(0, 44), 0); // (100 - 20) / 2 = 40, the middle of 'a' at 45
        EXPECT_EQ(box.position_at_x(0, 45), 1);
        TextBox none;
        none.text_set_narrow("ab", -1);
        // Without a canvas there is no layout to search, which is told apart from a real position
        // by -1.
        EXPECT_EQ(none.position_at_x(0, 5), -1);
    }

    TEST(TextBoxOps, XOfAPositionWithinItsLine)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        // Three characters take 30 of the 35 pixels; a fourth would need 40.
        box.width_set(35);
        box.text_set_narrow("abcdef", -1); // "abc" and "def"
        struct Row {
            int32_t position;
            int32_t line;
            int32_t x;
        } const rows[] = {
            { 0, 0, 0 },
            { 2, 0, 20 },
            { 3, 0, 30 },
            { 6, 0, 30 }, // at most the whole line
            { 3, 1, 0 },
            { 5, 1, 20 },
            { 1, 1, 0 }, // before the line: nothing
            { 0, 2, -1 },
            { 0, -1, -1 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.position) + " on " + std::to_string(row.line));
            EXPECT_EQ(box.x_in_line_get(row.position, row.line), row.x);
            EXPECT_EQ(box.x_get(row.position, row.line), row.x); // left aligned: no offset
        }
        // x_in_line_get leaves the alignment out and x_get adds the line's offset: 35 - 30 = 5,
        // and 5 + 20 = 25 for position 5.
        box.alignment_set(TEXT_BOX_RIGHT);
        EXPECT_EQ(box.line_offset_get(1), 5);
        EXPECT_EQ(box.x_get(5, 1), 25);
        EXPECT_EQ(box.x_get(0, 2), -1);
        // An unlimited width has no right edge to align to, so the offset falls back to 0.
        box.width_set(INT32_MAX);
        EXPECT_EQ(box.line_offset_get(0), 0);
    }

    // The records are filled by hand, so the offset arithmetic is tested without fonts, text or a
    // layout.
    TEST(TextBoxOps, LineOffsetsByAlignment)
    {
        TextBox box;
        box.width_set(100);
        TextBoxLine centred;
        centred.width = 41;
        centred.start_flags = FONT_ALIGN_CENTER;
        TextBoxLine right;
        right.width = 120;
        right.start_flags = FONT_ALIGN_RIGHT;
        TextBoxLine right_short = right;
        right_short.width = 70;
        TextBoxLine left;
        left.width = 10;
        // (100 - 41) / 2 = 29.5, cut to 29.
        EXPECT_EQ(box.line_record_offset_get(&centred), 29);
        EXPECT_EQ(box.line_record_offset_get(&right), 0); // never below 0
        // 100 - 70 = 30. The longer record above would give 100 - 120 = -20 and is held at 0, so a
        // line that is too wide starts at the left edge.
        EXPECT_EQ(box.line_record_offset_get(&right_short), 30);
        EXPECT_EQ(box.line_record_offset_get(&left), 0);
        EXPECT_EQ(box.line_record_offset_get(nullptr), 0);
        box.width_set(INT32_MAX);
        EXPECT_EQ(box.line_record_offset_get(&centred), 0);
    }

    TEST(TextBoxOps, InvalidatedWidthsFollowTheText)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.text_set_narrow("abcd", -1);
        // Called for the layout it brings about and not for the count: there must be widths before
        // they can be invalidated.
        box.lines_count();
        box.widths_invalidate_from(1);
        // The entries after the given index are zeroed and the index itself is kept: 1 leaves the
        // first two widths, and -1 below leaves none.
        EXPECT_EQ(box.positions_get(), (std::vector<int16_t> { 10, 10, 0, 0 }));
        box.widths_invalidate_from(-1);
        EXPECT_EQ(box.positions_get(), (std::vector<int16_t> { 0, 0, 0, 0 }));
    }

    TEST(TextBoxOps, JustifyingIsForJustifiedBoxesOnly)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        // "ab cd" is 45 pixels wide, so a justified line would have 15 to spread. The box has its
        // default alignment, and the advances must stay as they were.
        box.width_set(60);
        box.text_set_narrow("ab cd", -1);
        box.lines_count();
        const std::vector<int16_t> laid_out = box.positions_get();
        box.lines_justify(0, 10);
        EXPECT_EQ(box.positions_get(), laid_out);
    }

    TEST(TextBoxOps, FormatCodesChangeTheRunFont)
    {
        // One code applied to a run in a given state. A capital letter sets a style and the small
        // one clears it, leaving the other flags alone: 'b' on bold italic leaves italic. 'F'
        // gives 11 x 0.75 = 8.25 and 'f' gives 11 x 1.25 = 13.75. An alignment of -1 means that
        // the code did not touch it, since the test starts from that value.
        struct Row {
            char code;
            uint32_t flags_before;
            uint32_t flags_after;
            double size_after;
            int32_t alignment_after;
        } const rows[] = {
            { 'B', 0, FONT_BOLD, 11.0, -1 }, { 'b', FONT_BOLD | FONT_ITALIC, FONT_ITALIC, 11.0, -1 },
            { 'I', 0, FONT_ITALIC, 11.0, -1 }, { 'i', FONT_ITALIC, 0, 11.0, -1 },
            { 'U', FONT_BOLD, FONT_BOLD | FONT_UNDERLINE, 11.0, -1 }, { 'u', FONT_UNDERLINE, 0, 11.0, -1 },
            { 'F', 0, 0, 8.25, -1 }, { 'f', 0, 0, 13.75, -1 }, { 'L', 0, 0, 11.0, TEXT_BOX_LEFT },
            { 'C', 0, 0, 11.0, TEXT_BOX_CENTER }, { 'R', 0, 0, 11.0, TEXT_BOX_RIGHT },
            { 'x', 0, 0, 11.0, -1 }, { 'c', 0, 0, 11.0, -1 }, // codes are case-sensitive
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(1, row.code));
            FakeFonts fonts(16, 16);
            TextBox box;
            fonts.attach(box);
            FontSpec run = box.font_get();
            run.flags = row.flags_before;
            // Puts the run's starting font on the canvas, as it would be in the middle of a line
            // when a code turns up.
            FontData* before = fonts.canvas.font_push(run, true);
            ASSERT_NE(before, nullptr);
            int32_t alignment = -1;
            // The call changes run in place, so the next code would build on its flags; it also
            // returns the font that belongs to the changed run.
            FontData* now = box.format_code_apply(fonts.canvas, uint32_t(row.code), run, &alignment, true);
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(run.flags, row.flags_after);
            EXPECT_EQ(run.size, row.size_after);
            EXPECT_EQ(alignment, row.alignment_after);
            EXPECT_EQ(now->spec.flags, row.flags_after);
            EXPECT_EQ(now->spec.size, row.size_after);
            // The returned font must be the current one as well, because what is drawn next uses
            // the canvas's font.
            EXPECT_EQ(fonts.canvas.font_current_get(), now);
            fonts.canvas.font_pop();
        }
        // Sizes come from the box's own font: F twice is F once; no alignment out is asked for here.
        FakeFonts fonts(16, 16);
        TextBox box;
        fonts.attach(box);
        FontSpec run = box.font_get();
        fonts.canvas.font_push(run, true);
        box.format_code_apply(fonts.canvas, 'F', run, nullptr, true);
        box.format_code_apply(fonts.canvas, 'F', run, nullptr, true);
        // Scaling the run's own size instead would give 8.25 x 0.75 = 6.1875 after the second
        // code.
        EXPECT_EQ(run.size, 8.25);
        // An alignment code with nowhere to store the alignment is accepted and leaves the size
        // alone.
        box.format_code_apply(fonts.canvas, 'C', run, nullptr, true);
        EXPECT_EQ(run.size, 8.25);
        fonts.canvas.font_pop();
    }

    // A box that paints on the made-up fonts' 200 x 100 surface.
    class PaintedBox : public ::testing::Test {
    protected:
        // Declared before the box, so it is destroyed after the box that is attached to it.
        FakeFonts fonts { 200, 100 };
        TextBox box;
        void SetUp() override
        {
            fonts.attach(box);
            box.width_set(200);
            box.height_limit_set(100);
        }
    };

    // Hits are answered from what the last paint highlighted, so a new selection has to be painted
    // before it can be hit. Clearing takes effect at once.
    TEST_F(PaintedBox, SelectionHitsWhatWasPainted)
    {
        box.text_set_narrow("abcdef\nghij", -1);
        box.selection_clear();
        box.paint(fonts.canvas, 0, 0);
        for (Point p : { Point { 0, 0 }, Point { 25, 5 }, Point { TEXT_BOX_UNSET, TEXT_BOX_UNSET } })
            EXPECT_FALSE(box.selection_hit(p));

        // "cdef" and "gh" over two lines.
        box.stream_selection_set(2, 8, 0, 1);
        box.paint(fonts.canvas, 0, 0);
        // Both ends are included: 2 to 8 takes 'c' to 'f', the newline at 6, and 'g' and 'h'. So x
        // 25 is on 'c' and x 15 on 'b' is outside, while on the second line x 15 is on 'h' and x
        // 25 on 'i' is outside.
        EXPECT_TRUE(box.selection_hit(Point { 25, 5 }));
        EXPECT_FALSE(box.selection_hit(Point { 15, 5 }));
        EXPECT_TRUE(box.selection_hit(Point { 15, 25 }));
        EXPECT_FALSE(box.selection_hit(Point { 25, 25 }));
        // A selection that starts outside the text hits nothing.
        box.selection_start = 50;
        EXPECT_FALSE(box.selection_hit(Point { 25, 5 }));

        // A block replaces the stream selection and is hit where it was painted.
        box.block_selection_set(Point { 10, 5 }, Point { 29, 30 });
        EXPECT_EQ(box.selection_start, TEXT_BOX_UNSET);
        EXPECT_FALSE(box.selection_hit(Point { 15, 10 })); // not painted yet
        box.paint(fonts.canvas, 0, 0);
        EXPECT_TRUE(box.selection_hit(Point { 15, 10 }));
        EXPECT_TRUE(box.selection_hit(Point { 15, 35 })); // whole lines
        EXPECT_FALSE(box.selection_hit(Point { 35, 10 }));
        // Setting either kind of selection unsets the other, so the two do not exist together.
        box.stream_selection_set(0, 1, 0, 0);
        EXPECT_EQ(box.block_selection.left, TEXT_BOX_UNSET);
        box.selection_clear();
        EXPECT_FALSE(box.selection_hit(Point { 15, 10 }));
    }

    TEST_F(PaintedBox, LinesGivenPastTheLayoutHighlightNothingExtra)
    {
        box.text_set_narrow("abc", -1);
        box.stream_selection_set(0, 2, 0, 40);
        box.paint(fonts.canvas, 0, 0);
        EXPECT_TRUE(box.selection_hit(Point { 5, 5 }));
    }

    TEST(TextBoxOps, CopiesAndMoves)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        box.width_set(35);
        box.text_set_narrow("abcdef", -1);
        ASSERT_EQ(box.lines_count(), 2);
        TextBox copy(box);
        EXPECT_STREQ(copy.text_get(), "abcdef");
        // The copy brings the finished layout along with the text, so the line and its widths are
        // there without laying out again.
        EXPECT_EQ(copy.last_line_get(), 1);
        EXPECT_EQ(copy.positions_get(), box.positions_get());
        EXPECT_STREQ(copy.font_get().face.data(), "Fake");
        // Each box has its own text: adding to the copy must not show in the original.
        copy.text_append("gh", -1);
        EXPECT_STREQ(box.text_get(), "abcdef");

        TextBox moved(std::move(box));
        EXPECT_STREQ(moved.text_get(), "abcdef");
        EXPECT_STREQ(moved.font_get().face.data(), "Fake");
        EXPECT_EQ(moved.last_line_get(), 1);
        // Position 5 is the third character of "def": 2 x 10 = 20. The layout moved with the text.
        EXPECT_EQ(moved.x_get(5, 1), 20);
        // The source is left like a box without text, font face or layout, so it gives no stale
        // positions for text it has handed over.
        EXPECT_EQ(box.text_length_get(), 0); // NOLINT(bugprone-use-after-move): the moved-from box is empty
        EXPECT_EQ(box.font_get().face.length(), 0);
        EXPECT_EQ(box.last_line_get(), -1);
        EXPECT_TRUE(box.positions_get().empty());
    }

    TEST(TextBoxOps, TheFontHeightIsMeasuredOnceForEachFont)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        EXPECT_EQ(box.font_height_get(), 20);
        FontData* plain = fonts.canvas.font_table_get().find_and_touch(box.font_get().key_get(false, 3));
        ASSERT_NE(plain, nullptr);
        // Changes the height behind the box's back, in the canvas's own font record. A box that
        // asked the record again would now answer 30.
        plain->height = 30;
        EXPECT_EQ(box.font_height_get(), 20); // kept
        // Bold and back ends at the first font, so the changed record is found again; the new
        // answer can only come from dropping the kept height.
        box.font_flags_set(FONT_BOLD);
        box.font_flags_set(0); // a font change measures again
        EXPECT_EQ(box.font_height_get(), 30);
    }

    // Gives the box settings that differ from the defaults first, so that the checks would notice
    // a field that reset leaves alone. No canvas is attached, so nothing can be laid out or
    // measured.
    TEST(TextBoxOps, ResetGivesTheDefaults)
    {
        TextBox box;
        box.stream_selection_set(1, 2, 0, 0);
        box.alignment_set(TEXT_BOX_RIGHT);
        box.font_set(FontSpec(String("Fake"), 20, FONT_BOLD));
        box.reset();
        EXPECT_EQ(box.selection_start, TEXT_BOX_UNSET);
        EXPECT_EQ(box.selection_start_line_given, TEXT_BOX_UNSET);
        EXPECT_EQ(box.block_selection.left, TEXT_BOX_UNSET);
        EXPECT_EQ(box.alignment_get(), TEXT_BOX_LEFT);
        EXPECT_EQ(box.width_get(), INT32_MAX);
        EXPECT_EQ(box.encoding_get(), TEXT_BOX_NARROW);
        EXPECT_EQ(box.last_line_get(), -1);
        EXPECT_EQ(box.font_get(), FontSpec(String("arial"), 11.0, 0));
        EXPECT_EQ(box.colors[3], Color(0xD2D2));
        EXPECT_EQ(box.colors[4], Color(0xFF));
        EXPECT_EQ(box.font_height_get(), -1); // no canvas
    }

} // namespace

} // namespace text_box_ops_test
