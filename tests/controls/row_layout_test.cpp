// The row layout engine on a headless window: sharing of width, wrapping, restart points, width groups,
// indents, stacking, gaps at a control font size, hidden controls, vertical stretch, spreading,
// measuring, the button row and the window wrapper.

#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/interface_scaling.h"
#include "tests/controls/row_layout_fixture.h"

#include <cmath>

namespace row_layout_test {

namespace {

    using namespace control_state;

    // An expected rectangle: left and top given as a pixel count plus a number of gaps.
    struct Where {
        // The expected left edge is left + left_gaps * gap, and top works the same way. { 40, 1,
        // 20, 1, 50 } means 40 + gap across, 20 + gap down and 50 wide, whatever the gap is on the
        // machine.
        int32_t left;
        int32_t left_gaps;
        int32_t top;
        int32_t top_gaps;
        int32_t width;
    };

    // One arrangement: the entries go in by index, and expected[i] describes the control made for
    // entries[i].
    struct WrapCase {
        const char* name;
        int32_t rect_width;
        uint32_t arrange;
        std::vector<std::pair<int32_t, uint32_t>>
            entries; // fixed width (0: flexible of preferred 10; -n: flexible of n), flags
        std::vector<Where> expected; // width -1: rect width less the given lefts
    };

    // A restart point decides what moves when a row overflows. With 30, 30 and 50 in a width of
    // 100, the sum of 110 plus gaps is too much. If the second entry is a restart point, it moves
    // down together with the 50; otherwise the 50 moves alone.
    TEST_F(RowLayoutTest, RowsWrapBreakAndRestartAsTheFlagsSay)
    {
        // Three controls of 40 in a width of 100: two take 80 plus a gap, the third would need 120
        // plus two gaps and goes to the next row at 20 + gap. This relies on a gap below 20. The
        // indent of 4 per cent of 200 is 8, which leaves 192. Centring 40 in 200 gives (200 - 40)
        // / 2 = 80. In the no-gap mode the second control starts at 40 exactly, and the entry that
        // ends the mode has its gap again, at 80 + gap.
        const std::vector<WrapCase> cases = {
            { "fixed controls wrap when the row overflows", 100, 0, { { 40, 0 }, { 40, 0 }, { 40, 0 } },
                { { 0, 0, 0, 0, 40 }, { 40, 1, 0, 0, 40 }, { 0, 0, 20, 1, 40 } } },
            { "an entry that must not wrap stays in the row", 100, 0,
                { { 40, 0 }, { 40, 0 }, { 40, ROW_NO_WRAP } },
                { { 0, 0, 0, 0, 40 }, { 40, 1, 0, 0, 40 }, { 80, 2, 0, 0, 40 } } },
            { "arrange flag 0x40 never wraps", 100, ARRANGE_NO_WRAP, { { 40, 0 }, { 40, 0 }, { 40, 0 } },
                { { 0, 0, 0, 0, 40 }, { 40, 1, 0, 0, 40 }, { 80, 2, 0, 0, 40 } } },
            { "a new-row entry starts a row", 200, 0, { { 40, 0 }, { 40, ROW_NEW } },
                { { 0, 0, 0, 0, 40 }, { 0, 0, 20, 1, 40 } } },
            { "a restart point carries the row's tail to the next row", 100, 0,
                { { 30, 0 }, { 30, ROW_RESTART_POINT }, { 50, 0 } },
                { { 0, 0, 0, 0, 30 }, { 0, 0, 20, 1, 30 }, { 30, 1, 20, 1, 50 } } },
            { "without a restart point only the overflowing control moves", 100, 0,
                { { 30, 0 }, { 30, 0 }, { 50, 0 } },
                { { 0, 0, 0, 0, 30 }, { 30, 1, 0, 0, 30 }, { 0, 0, 20, 1, 50 } } },
            { "a restart drops the kept width of entries marked for it", 100, 0,
                { { -30, ROW_KEEP_PREFERRED | ROW_RESTART_DROPS_KEEP }, { 30, ROW_RESTART_POINT },
                    { 50, 0 } },
                { { 0, 0, 0, 0, -1 }, { 0, 0, 20, 1, 30 }, { 30, 1, 20, 1, 50 } } },
            { "a restart keeps the kept width of other entries", 100, 0,
                { { -30, ROW_KEEP_PREFERRED }, { 30, ROW_RESTART_POINT }, { 50, 0 } },
                { { 0, 0, 0, 0, 30 }, { 0, 0, 20, 1, 30 }, { 30, 1, 20, 1, 50 } } },
            { "a restart point at the row's start moves nothing ahead of it", 100, 0,
                { { 30, ROW_RESTART_POINT }, { 30, 0 }, { 50, 0 }, { 20, 0 } },
                { { 0, 0, 0, 0, 30 }, { 30, 1, 0, 0, 30 }, { 0, 0, 20, 1, 50 }, { 50, 1, 20, 1, 20 } } },
            { "an indent is 4 per cent of the width", 200, 0, { { 0, ROW_INDENT } },
                { { 8, 0, 0, 0, 192 } } },
            { "a kept preferred width leaves the rest to the flexible control", 200, 0,
                { { -50, ROW_KEEP_PREFERRED }, { 0, 0 } }, { { 0, 0, 0, 0, 50 }, { 50, 1, 0, 0, -1 } } },
            { "a centred row is shifted by half the unused width", 200, 0, { { 40, ROW_CENTER } },
                { { 80, 0, 0, 0, 40 } } },
            { "no gap before controls in the no-gap mode", 200, 0,
                { { 40, ROW_NO_GAP_BEFORE }, { 40, 0 }, { 40, ROW_NO_GAP_BEFORE_END } },
                { { 0, 0, 0, 0, 40 }, { 40, 0, 0, 0, 40 }, { 80, 1, 0, 0, 40 } } },
            { "no gap below rows in the no-row-gap mode", 200, 0, { { 40, ROW_NO_ROW_GAP }, { 40, ROW_NEW } },
                { { 0, 0, 0, 0, 40 }, { 0, 0, 20, 0, 40 } } },
        };
        for (const WrapCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Starts each case with an empty list, so that controls[i] is the control of entry i.
            controls.clear();
            ControlPositionList list;
            for (const auto& [width, flags] : c.entries) {
                // Each control is 20 high, which is where the 20 in the expected tops comes from.
                SizedControl* control = width > 0 ? make_fixed(width) : make(width < 0 ? -width : 10, 20);
                list.add(ControlPosition { control, flags | (width > 0 ? ROW_FIXED_WIDTH : 0) });
            }
            // The right edge is inclusive, so a width of 100 runs from 0 to 99.
            const Rect rect(0, 0, c.rect_width - 1, 199);
            // The answer is the height used, or -1 when the call is refused.
            ASSERT_GT(window->arrange_rows(c.arrange, list, rect), 0);
            for (size_t i = 0; i < c.expected.size(); ++i) {
                const Where& w = c.expected[i];
                const Rect& b = controls[i]->bounds_get();
                const int32_t left = w.left + w.left_gaps * gap;
                EXPECT_EQ(b.left, left) << "control " << i;
                EXPECT_EQ(b.top, w.top + w.top_gaps * gap) << "control " << i;
                // A negative width stands for a control that reaches the right edge, so what is
                // left of the row after its own left edge is expected.
                EXPECT_EQ(b.width(), w.width < 0 ? c.rect_width - left : w.width) << "control " << i;
            }
        }
    }

    TEST_F(RowLayoutTest, FlexibleControlsShareTheFreeWidthExactly)
    {
        SizedControl* a = make(10, 20);
        SizedControl* b = make(0, 20); // a width of 0 counts as flexible
        SizedControl* c = make(-5, 20); // and so does a negative one
        // From 0 to 300 inclusive is 301 pixels, a width that need not divide evenly among three
        // controls.
        const Rect rect(0, 0, 300, 199);
        const int32_t height = window->arrange_rows(0, positions({ { a, 0 }, { b, 0 }, { c, 0 } }), rect);
        EXPECT_EQ(height, 20 + gap);
        const int32_t free = 301 - 2 * gap;
        // Each control takes the remaining width divided by the number of controls still to place,
        // so no pixel is lost to rounding. With a gap of 10, 281 pixels are free: 281 / 3 = 93,
        // then 188 / 2 = 94, then the last 94.
        EXPECT_EQ(a->bounds_get().width(), free / 3);
        EXPECT_EQ(b->bounds_get().width(), (free - free / 3) / 2);
        EXPECT_EQ(c->bounds_get().left, a->bounds_get().width() + b->bounds_get().width() + 2 * gap);
        EXPECT_EQ(c->bounds_get().right, rect.right);
        // The controls were made without a window. Arranging attaches them to it and shows them.
        for (Control* control : { a, b, c }) {
            EXPECT_TRUE(control->visible_get());
            EXPECT_EQ(control->window_get(), window.get());
        }
        // Without the gap below the last row the answer is the bare row height of 20, where the
        // call above gave 20 + gap.
        EXPECT_EQ(window->arrange_rows(ARRANGE_NO_LAST_GAP, positions({ { a, 0 } }), rect), 20);
    }

    TEST_F(RowLayoutTest, WidthGroupMembersTakeTheGroupsWidth)
    {
        SizedControl* label1 = make(30, 20);
        SizedControl* field1 = make(10, 20);
        SizedControl* label2 = make(60, 20);
        SizedControl* field2 = make(10, 20);
        // Both labels are in group 1, so the wider one, 60, sets the width for both, although they
        // are in different rows. The fields then start at the same left edge, 60 + gap.
        const ControlPositionList list = positions({ { label1, row_width_group(1) }, { field1, 0 },
            { label2, row_width_group(1) | ROW_NEW }, { field2, 0 } });
        ASSERT_GT(window->arrange_rows(0, list, Rect(0, 0, 199, 199)), 0);
        EXPECT_EQ(label1->bounds_get().width(), 60);
        EXPECT_EQ(label2->bounds_get().width(), 60);
        EXPECT_EQ(field1->bounds_get().left, field2->bounds_get().left);
        // The field has no fixed width and takes the rest of its row up to the last pixel.
        EXPECT_EQ(field1->bounds_get().right, 199);
    }

    TEST_F(RowLayoutTest, StackedControlsShareAColumnInOneRow)
    {
        SizedControl* label = make_fixed(40);
        SizedControl* upper = make(10, 20);
        SizedControl* lower = make(70, 30);
        SizedControl* next = make(10, 20);
        // The stacked entry goes below the one before it, in the same column, and does not start a
        // new row.
        const ControlPositionList list
            = positions({ { label, 0 }, { upper, 0 }, { lower, ROW_STACKED }, { next, ROW_NEW } });
        ASSERT_GT(window->arrange_rows(0, list, Rect(0, 0, 199, 199)), 0);
        EXPECT_EQ(upper->bounds_get().left, 40 + gap);
        EXPECT_EQ(lower->bounds_get().left, upper->bounds_get().left);
        // Upper prefers 10 and lower 70, yet both get the width of the shared column.
        EXPECT_EQ(lower->bounds_get().width(), upper->bounds_get().width());
        EXPECT_EQ(lower->bounds_get().top, 20 + gap);
        // The stack counts as one row of 20 + gap + 30, and the next row follows after one more
        // gap.
        EXPECT_EQ(next->bounds_get().top, 20 + gap + 30 + gap);
    }

    TEST_F(RowLayoutTest, ControlsAreCentredVerticallyInTheirRow)
    {
        SizedControl* tall = make_fixed(40, 40);
        SizedControl* flagged = make_fixed(40, 20);
        SizedControl* marked = make_fixed(40, 10);
        SizedControl* plain = make_fixed(40, 20);
        // Centring can be asked for by the flag of the entry or, as here, by a state of the
        // control itself.
        marked->state_set(CENTERED_IN_ROW, true);
        const ControlPositionList list
            = positions({ { tall, 0 }, { flagged, ROW_CENTER_VERTICAL }, { marked, 0 }, { plain, 0 } });
        ASSERT_GT(window->arrange_rows(0, list, Rect(0, 0, 299, 199)), 0);
        // The tallest control makes the row 40 high. A height of 20 is centred at (40 - 20) / 2 =
        // 10 and a height of 10 at 15, while the plain control stays at the top.
        EXPECT_EQ(flagged->bounds_get().top, 10);
        EXPECT_EQ(marked->bounds_get().top, 15);
        EXPECT_EQ(plain->bounds_get().top, 0);
    }

    TEST_F(RowLayoutTest, GapsFollowTheControlFontSize)
    {
        const double gap_factor = setting_get_double(SETTING_GAP_FACTOR);
        const double points_before = setting_get_double(SETTING_CONTROL_FONT_SIZE);
        int32_t previous = 0;
        for (double points : { 7.0, 10.0, 16.0, 24.0 }) {
            SCOPED_TRACE(points);
            font_size_set(points);
            // The gap is the font size in pixels times 1.2 times the gap factor, rounded up and
            // never below 1. If the size came to 13 pixels and the factor were 0.5, 13 * 1.2 * 0.5
            // = 7.8 would give 8.
            const int32_t expected
                = std::max(1, int32_t(std::ceil(window->points_to_pixels(points) * 1.2 * gap_factor)));
            EXPECT_EQ(window->gap_get(), expected);
            // The sizes are tried in rising order, so the gap may not shrink from one to the next.
            EXPECT_GE(expected, previous);
            previous = expected;
            controls.clear();
            SizedControl* a = make(10, 20);
            SizedControl* b = make(10, 20);
            SizedControl* c = make(10, 20);
            ASSERT_GT(window->arrange_rows(
                          0, positions({ { a, 0 }, { b, 0 }, { c, ROW_NEW } }), Rect(0, 0, 199, 199)),
                0);
            // The 1 is subtracted because right is the last pixel inside the control: with right
            // at 49 and the next left at 55 the gap is 5. The line below does the same for the gap
            // between rows.
            EXPECT_EQ(b->bounds_get().left - a->bounds_get().right - 1, expected);
            EXPECT_EQ(c->bounds_get().top - a->bounds_get().bottom - 1, expected);
        }
        // Makes sure that the formula was at work and the sizes did not all end at the lower limit
        // of 1.
        EXPECT_GT(previous, 1);
        // The size is kept in the settings and not in the fixture's window, so it is put back by
        // hand.
        font_size_set(points_before);
    }

    TEST_F(RowLayoutTest, HiddenControlsAndSkippedEntries)
    {
        SizedControl* a = make(10, 20);
        SizedControl* forced = make(10, 20);
        SizedControl* skipped = make(10, 20);
        SizedControl* c = make(10, 20);
        // This state belongs to the control, whereas the next entry is skipped by a flag in the
        // list.
        forced->state_set(FORCED_HIDDEN, true);
        const Rect rect(0, 0, 199, 199);
        const ControlPositionList list
            = positions({ { a, 0 }, { forced, 0 }, { skipped, ROW_SKIP }, { c, 0 } });
        ASSERT_GT(window->arrange_rows(0, list, rect), 0);
        // Neither the forced-hidden control nor the skipped entry takes room.
        EXPECT_EQ(a->bounds_get().width() + gap + c->bounds_get().width(), 200);
        // A skipped entry is not even attached to the window.
        EXPECT_EQ(skipped->window_get(), nullptr);

        // An entry with the hide flag keeps its room but is hidden; arrange flag 2 hides every control.
        ASSERT_GT(window->arrange_rows(0, positions({ { a, ROW_HIDE }, { c, 0 } }), rect), 0);
        EXPECT_TRUE(a->state_has(HIDDEN));
        EXPECT_FALSE(c->state_has(HIDDEN));
        // The hidden control still holds its width and its gap, so the next one does not move up.
        EXPECT_EQ(c->bounds_get().left, a->bounds_get().width() + gap);
        ASSERT_GT(window->arrange_rows(ARRANGE_HIDE, positions({ { a, 0 }, { c, 0 } }), rect), 0);
        EXPECT_TRUE(a->state_has(HIDDEN));
        EXPECT_TRUE(c->state_has(HIDDEN));
        // 0x1000 leaves the hidden states alone.
        ASSERT_GT(
            window->arrange_rows(ARRANGE_KEEP_HIDDEN_STATES, positions({ { a, 0 }, { c, 0 } }), rect), 0);
        // Still hidden from the pass before, because this one did not touch the state.
        EXPECT_TRUE(a->state_has(HIDDEN));
        ASSERT_GT(window->arrange_rows(0, positions({ { a, 0 }, { c, 0 } }), rect), 0);
        // A pass without flags sets the hidden state anew and so shows the control again.
        EXPECT_FALSE(a->state_has(HIDDEN));
    }

    TEST_F(RowLayoutTest, SpareHeightGoesToStretchingRows)
    {
        const Rect rect(0, 0, 199, 199);
        SizedControl* tall = make(10, 20);
        SizedControl* plain = make(10, 20);
        // The stretching row takes up all the spare height, so the answer is the full 200 and not
        // the 40 + gap that the rows prefer.
        ASSERT_EQ(window->arrange_rows(ARRANGE_NO_LAST_GAP,
                      positions({ { tall, ROW_STRETCH_VERTICAL }, { plain, ROW_NEW } }), rect),
            200);
        EXPECT_EQ(tall->bounds_get().height(), 200 - 20 - gap);
        // The second row keeps its 20 pixels and ends at 199, so it starts at 180.
        EXPECT_EQ(plain->bounds_get().top, 180);

        // A pinned row keeps its height; with 0x800 nothing stretches.
        EXPECT_EQ(window->arrange_rows(ARRANGE_NO_LAST_GAP | ARRANGE_NO_STRETCH,
                      positions({ { tall, ROW_STRETCH_VERTICAL }, { plain, ROW_NEW } }), rect),
            40 + gap);
        EXPECT_EQ(tall->bounds_get().height(), 20);

        // A row of static text neither stretches nor pins, unless its flags ask for a share.
        SizedControl* text = make(10, 20, CONTROL_TYPE_STATIC_EDITBOX);
        ASSERT_GT(window->arrange_rows(ARRANGE_NO_LAST_GAP,
                      positions({ { text, 0 }, { tall, ROW_NEW | ROW_STRETCH_VERTICAL } }), rect),
            0);
        EXPECT_EQ(text->bounds_get().height(), 20);
        // The stretching row alone takes the spare height and reaches the bottom of the rectangle.
        EXPECT_EQ(tall->bounds_get().bottom, 199);
        ASSERT_GT(window->arrange_rows(ARRANGE_NO_LAST_GAP,
                      positions({ { text, ROW_ALWAYS_STRETCHES }, { tall, ROW_NEW | ROW_STRETCH_VERTICAL } }),
                      rect),
            0);
        // Both rows share the spare height; the text keeps its own height at the top of its row.
        EXPECT_EQ(text->bounds_get().height(), 20);
        // The text row runs from 0 to the gap above the second row, so its height is top - gap.
        // Both rows are 20 high before the spare height is shared, so they end equal, give or take
        // one pixel when the spare height is odd.
        EXPECT_LE(std::abs((tall->bounds_get().top - gap) - tall->bounds_get().height()), 1);
    }

    TEST_F(RowLayoutTest, SpreadingPutsTheSpareHeightAboveAndBetweenRows)
    {
        SizedControl* a = make(10, 20);
        SizedControl* b = make(10, 20);
        const uint32_t flags = ARRANGE_NO_LAST_GAP | ARRANGE_SPREAD;
        EXPECT_EQ(
            window->arrange_rows(flags, positions({ { a, 0 }, { b, ROW_NEW } }), Rect(0, 0, 199, 199)), 200);
        // What is left of 200 after two rows of 20 and the gap between them.
        const int32_t spare = 200 - 40 - gap;
        // A quarter of the spare height goes above the first row. With a gap of 8 the spare height
        // is 152 and the row starts at 38.
        EXPECT_EQ(a->bounds_get().top, spare / 4);
        // The distance between the rows is more than the usual gap, as part of the spare height
        // goes there too.
        EXPECT_GT(b->bounds_get().top, a->bounds_get().bottom + gap);
    }

    TEST_F(RowLayoutTest, MeasuringMovesNothingAndAnswersTheSameHeight)
    {
        SizedControl* a = make(10, 20);
        SizedControl* b = make(10, 35);
        const ControlPositionList list = positions({ { a, 0 }, { b, ROW_NEW } });
        const Rect rect(5, 5, 150, 150);
        // Has to come before the real arrangement, while the controls still have their empty
        // bounds to compare with.
        const int32_t measured = window->arrange_rows(ARRANGE_MEASURE, list, rect);
        EXPECT_EQ(a->bounds_get(), Rect());
        EXPECT_FALSE(a->state_has(SHOWN));
        EXPECT_EQ(measured, window->arrange_rows(0, list, rect));
        // The offset of the rectangle, 5,5, is not part of the height, but the gap below the last
        // row is.
        EXPECT_EQ(measured, 20 + gap + 35 + gap);
    }

    TEST_F(RowLayoutTest, BadInputAnswersMinusOneAndChangesNothing)
    {
        SizedControl* a = make(10, 20);
        // An empty list is refused, and so is one whose first entry has no control, even if a
        // usable one follows.
        EXPECT_EQ(window->arrange_rows(0, positions({}), Rect(0, 0, 99, 99)), -1);
        ControlPositionList null_first;
        null_first.add(ControlPosition { nullptr, 0 });
        null_first.add(ControlPosition { a, 0 });
        EXPECT_EQ(window->arrange_rows(0, null_first, Rect(0, 0, 99, 99)), -1);
        // With inclusive edges, left 10 and right 9 make a width of zero.
        EXPECT_EQ(window->arrange_rows(0, positions({ { a, 0 } }), Rect(10, 0, 9, 99)), -1);
        // None of the refused calls got as far as attaching the control.
        EXPECT_EQ(a->window_get(), nullptr);
        // This window was never opened, so an otherwise good list is refused as well.
        HostWindow unopened(journal);
        EXPECT_EQ(unopened.arrange_rows(0, positions({ { a, 0 } }), Rect(0, 0, 99, 99)), -1);
    }

    struct AlignCase {
        // 96 is left, 97 centred and 98 right. 0 gives the same result as left.
        int32_t alignment;
        int32_t expected_left; // -1 centred, -2 against the right edge
    };

    TEST_F(RowLayoutTest, ButtonRowIsAlignedLeftCentredOrRight)
    {
        SizedControl* ok = make(50, 20, CONTROL_TYPE_BUTTON);
        SizedControl* cancel = make(70, 20, CONTROL_TYPE_BUTTON);
        SizedControl* icon = make(20, 20, CONTROL_TYPE_BUTTON);
        SizedControl* hidden = make(90, 20, CONTROL_TYPE_BUTTON);
        ok->text = "OK";
        cancel->text = "Cancel";
        hidden->text = "Help";
        std::vector<Control*> buttons { ok, cancel, icon, hidden };
        for (Control* b : buttons) {
            b->window_set(window.get());
            b->shown_set(true);
            // The row of buttons changes left edge and width alone: the top of 50 and the height
            // of 20 set here are expected again below.
            b->rect_set(Rect(0, 50, 9, 69));
        }
        // At 90 this would be the widest button, so the widths expected below also show that a
        // hidden one is not counted.
        hidden->hidden_set(true);
        // Buttons with text all get the width of the widest one, 70, plus two ems. The icon has no
        // text and keeps its own 20.
        const int32_t text_width = 70 + em_pixels_get(2, window.get());
        const int32_t total = 2 * text_width + 20 + 2 * gap;
        const Rect rect(0, 0, 299, 99);
        for (const AlignCase& c : std::vector<AlignCase> { { 96, 0 }, { 97, -1 }, { 98, -2 }, { 0, 0 } }) {
            SCOPED_TRACE(c.alignment);
            buttons_row_align(c.alignment, rect, *window, buttons);
            // If the total were 200 in 0 to 299, the centred row would start at (299 - 200 + 1) /
            // 2 = 50 and the right-aligned one at 299 - 200 + 1 = 100.
            const int32_t left = c.expected_left == -1
                ? (rect.left + rect.right - total + 1) / 2
                : (c.expected_left == -2 ? rect.right - total + 1 : c.expected_left);
            EXPECT_EQ(ok->bounds_get(), Rect(left, 50, left + text_width - 1, 69));
            EXPECT_EQ(cancel->bounds_get().left, left + text_width + gap);
            EXPECT_EQ(cancel->bounds_get().width(), text_width);
            EXPECT_EQ(icon->bounds_get().width(), 20);
            // The icon is last, so its right edge is the end of the whole row.
            EXPECT_EQ(icon->bounds_get().right, left + total - 1);
        }
        // A row wider than the rectangle, or one without text, is left where it is.
        const Rect before = ok->bounds_get();
        // From 0 to total - 2 is one pixel less than the row needs.
        buttons_row_align(98, Rect(0, 0, total - 2, 99), *window, buttons);
        EXPECT_EQ(ok->bounds_get(), before);
        buttons_row_align(96, rect, *window, { icon });
        // The icon is still where the last alignment of the loop put it, behind two text buttons
        // and two gaps.
        EXPECT_EQ(icon->bounds_get().left, before.left + 2 * text_width + 2 * gap);
    }

    TEST_F(RowLayoutTest, CollectedButtonsEndRightAligned)
    {
        SizedControl* field = make(10, 20);
        SizedControl* ok = make_fixed(50);
        SizedControl* cancel = make_fixed(60);
        // make_fixed gives plain controls, and the row of buttons is collected by type, so the
        // type is set afterwards.
        ok->type_set(CONTROL_TYPE_BUTTON);
        cancel->type_set(CONTROL_TYPE_BUTTON);
        ok->text = "OK";
        cancel->text = "Cancel";
        // The flag on the first button is enough: the one after it in the row is collected with
        // it.
        const ControlPositionList list
            = positions({ { field, 0 }, { ok, ROW_NEW | ROW_COLLECT_BUTTONS }, { cancel, 0 } });
        ASSERT_GT(window->arrange_rows(0, list, Rect(0, 0, 299, 199)), 0);
        EXPECT_EQ(cancel->bounds_get().right, 299);
        // They prefer 50 and 60, but collected buttons with text are brought to one width.
        EXPECT_EQ(ok->bounds_get().width(), cancel->bounds_get().width());
        EXPECT_EQ(ok->bounds_get().top, cancel->bounds_get().top);
    }

    TEST_F(RowLayoutTest, WindowWrapperUsesMarginsAndFitsTheHeight)
    {
        SizedControl* a = make(10, 20);
        SizedControl* b = make(10, 300);
        const os::Rect client = os::window_client_rect_get(window->handle_get());
        // An entry without a control ends the list here, so b, 300 high, is left out and the
        // answer is the top margin and one row.
        EXPECT_EQ(window->control_row_arrange(ARRANGE_NO_LAST_GAP, { { a, 0 }, { nullptr, 0 }, { b, 0 } }),
            gap + 20);
        // The client rectangle's right edge is exclusive while the control's is inclusive, hence
        // the 1 taken off besides the margin.
        EXPECT_EQ(a->bounds_get(), Rect(gap, gap, client.right - 1 - gap, gap + 19));
        EXPECT_EQ(b->window_get(), nullptr);
        // The window keeps the list for its later layout passes.
        a->height = 30;
        // Reads the preferred heights again: a height of 30 from a top of gap ends at gap + 29.
        window->relayout();
        EXPECT_EQ(a->bounds_get().bottom, gap + 29);
        a->height = 20;

        // The window's layout pass arranges the kept list as well.
        a->height = 25;
        window->layout();
        EXPECT_EQ(a->bounds_get().bottom, gap + 24);
        a->height = 20;

        // A header picture takes the top at the client width and the picture's ratio.
        HeaderPicture* header = window->header_picture_create();
        header->image = std::make_unique<DibBitmap>();
        ASSERT_TRUE(header->image->create(100, 20, 24));
        // The picture is 100 by 20, so its height is a fifth of the client width: a client 400
        // wide would give 80.
        const int32_t picture = client.right * 20 / 100;
        EXPECT_EQ(
            window->controls_arrange_list(ARRANGE_NO_LAST_GAP, positions({ { a, 0 } })), picture + gap + 20);
        EXPECT_EQ(header->rect, Rect(0, 0, client.right - 1, picture - 1));
        // The top margin is kept below the picture as well.
        EXPECT_EQ(a->bounds_get().top, picture + gap);
        // Without margins the list takes the whole width below the picture.
        EXPECT_EQ(
            window->controls_arrange_list(
                ARRANGE_NO_LAST_GAP | ARRANGE_NO_GAP_BEFORE | ARRANGE_NO_ROW_GAP, positions({ { a, 0 } })),
            picture + 20);
        EXPECT_EQ(a->bounds_get(), Rect(0, picture, client.right - 1, picture + 19));
        // With the image gone the picture takes no more room, so the heights expected further down
        // do not include it.
        header->image.reset();

        // A control destroyed after the list was given leaves it.
        auto gone = std::make_unique<SizedControl>(10, 20);
        window->control_row_arrange(ARRANGE_NO_LAST_GAP, { { gone.get(), 0 }, { a, 0 } });
        // The first entry still stands to the left of this one, which the check after its
        // destruction relies on.
        EXPECT_GT(a->bounds_get().left, gap);
        gone.reset();
        window->relayout();
        EXPECT_EQ(a->bounds_get().left, gap);

        // A window shorter than its content grows to it with 0x200, and fits it exactly with 0x400.
        const int32_t content = window->controls_arrange_list(
            ARRANGE_NO_LAST_GAP | ARRANGE_GROW_WINDOW, positions({ { a, 0 }, { b, ROW_NEW } }));
        // Top margin, first row, gap between the rows and second row. The gap below the last row
        // is switched off.
        EXPECT_EQ(content, gap + 20 + gap + 300);
        // Growing never shrinks: a window already taller than the content keeps its height.
        EXPECT_EQ(os::window_client_rect_get(window->handle_get()).bottom, std::max(content, client.bottom));
        EXPECT_EQ(
            window->controls_arrange_list(ARRANGE_NO_LAST_GAP | ARRANGE_FIT_WINDOW, positions({ { a, 0 } })),
            gap + 20);
        // The same window, taller after the call before, is brought down to the single row.
        EXPECT_EQ(os::window_client_rect_get(window->handle_get()).bottom, gap + 20);
    }

} // namespace

namespace {

    TEST_F(RowLayoutTest, AChildWindowFittedToItsRowsKeepsItsPlace)
    {
        // A child of a child: the window that fits its height must stay where its parent put it.
        HostWindow middle(journal);
        WindowCreateOptions options;
        options.style = os::WS_CHILD | os::WS_VISIBLE;
        options.position = { 30, 20 };
        options.size = { 200, 150 };
        options.parent = window->handle_get();
        // The middle window is a child itself, so its client origin and the origin of the screen
        // are kept apart by the offsets above it.
        ASSERT_TRUE(middle.create(options));
        HostWindow inner(journal);
        options.position = { 12, 16 };
        options.size = { 120, 100 };
        options.parent = middle.handle_get();
        ASSERT_TRUE(inner.create(options));
        // Window rectangles are in screen coordinates but a child is placed in its parent's, so
        // the expected place is this origin plus 12,16. Mixing the two up would shift the inner
        // window.
        const os::Point origin = os::window_client_to_screen(middle.handle_get(), { 0, 0 });
        SizedControl* a = make(10, 20);
        // Both ways of changing the height are tried, one after the other, on the same window.
        for (const uint32_t flags : { uint32_t(ARRANGE_FIT_WINDOW), uint32_t(ARRANGE_GROW_WINDOW) }) {
            SCOPED_TRACE(flags);
            // The inner window starts 100 high. A row of 20 makes it shrink to fit, and a row of
            // 140 then makes it grow.
            a->height = flags == ARRANGE_FIT_WINDOW ? 20 : 140;
            const int32_t content
                = inner.controls_arrange_list(ARRANGE_NO_LAST_GAP | flags, positions({ { a, 0 } }));
            const os::Rect placed = os::window_rect_get(inner.handle_get());
            EXPECT_EQ(placed.left, origin.x + 12);
            EXPECT_EQ(placed.top, origin.y + 16);
            // The height follows the content, but the width given at creation must stay.
            EXPECT_EQ(placed.width(), 120);
            EXPECT_EQ(os::window_client_rect_get(inner.handle_get()).bottom, content);
        }
        // The control belongs to the fixture and outlives this local window, so the window lets go
        // of it before it is destroyed.
        inner.controls_release();
    }

} // namespace

} // namespace row_layout_test
