// Panels, dividers, splitters and spacers: click commands, line placement, measuring, the splitter's
// fraction with its limits, dragging, double clicks, its share of a row, and a collapsed spacer.

#include "framework/controls/divider.h"
#include "framework/controls/panel.h"
#include "framework/core/settings_archive.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"
#include "framework/window/framework_gui.h"
#include "tests/controls/map_archive.h"
#include "tests/controls/row_layout_fixture.h"

#include <cmath>
#include <map>
#include <string>

namespace panel_test {

namespace {

    using namespace control_state;

    // The last argument of mouse_move in these tests. A drag goes on only while a move carries it,
    // and a move with 0 ends the drag.
    constexpr uint32_t LEFT_HELD = 0x8;

    class PanelTest : public RowLayoutTest {
    protected:
        // Puts a control on the fixture's window, whose scale the expected gap and em sizes are
        // taken from and which journals the commands. It returns the same object and takes no
        // ownership, so the controls stay locals of each test.
        template <typename T> T& attach(T& control)
        {
            control.window_set(window.get());
            control.shown_set(true);
            return control;
        }
    };

    TEST_F(PanelTest, PanelClickSendsItsCommandOnlyWhenItHasOne)
    {
        PanelControl panel;
        attach(panel);
        EXPECT_EQ(panel.type_get(), CONTROL_TYPE_PANEL);
        EXPECT_TRUE(panel.state_has(NOT_TAB_STOP));
        EXPECT_TRUE(panel.value_is_default());
        // Emptied first, so that the check below sees only what the click itself writes.
        journal.clear();
        // Without a command the click is reported as not handled and nothing reaches the window.
        // Once a command is set, the same click returns true and is journaled.
        EXPECT_FALSE(panel.mouse_left_click(1, 1, 0));
        EXPECT_TRUE(journal.lines.empty());
        panel.click_command_set(12345);
        EXPECT_TRUE(panel.mouse_left_click(1, 1, 0));
        EXPECT_EQ(journal.lines, std::vector<std::string> { "window command 12345" });
    }

    // One divider placement. The bounds include their right and bottom edges, so Rect(0, 0, 20, 9)
    // is 21 pixels wide and 10 high.
    struct LineCase {
        const char* name;
        bool vertical;
        Margins margins; // gap units
        Rect bounds;
    };

    TEST_F(PanelTest, DividerLineSitsWhereItsMarginsPutIt)
    {
        // Both sizes serve only the check after the loop that three gaps are wider than one. The
        // line positions do not depend on them.
        const int32_t one = gap_pixels_get(1, window.get());
        const int32_t three = gap_pixels_get(3, window.get());
        const std::vector<LineCase> cases = {
            { "upright, no margins: in the middle", true, { 0, 0, 0, 0 }, Rect(0, 0, 20, 9) },
            { "upright, margins 1 : 3", true, { 1, 0, 3, 0 }, Rect(10, 0, 60, 9) },
            { "across, default margins", false, { 0, 0.4, 0, 0.4 }, Rect(0, 0, 99, 30) },
            { "across, margins 3 : 1 and sides", false, { 1, 3, 1, 1 }, Rect(0, 0, 99, 60) },
        };
        for (const LineCase& c : cases) {
            SCOPED_TRACE(c.name);
            DividerControl divider;
            attach(divider);
            divider.vertical_set(c.vertical);
            EXPECT_EQ(divider.state_has(VERTICAL), c.vertical);
            divider.thickness_set(5);
            divider.margins_set(c.margins);
            divider.rect_set(c.bounds);
            EXPECT_EQ(divider.content_rect_get(), c.bounds);
            const Rect line = divider.line_rect_get();
            // Turns a margin along the line into pixels. Zero stays 0 without asking
            // gap_pixels_get, so a line with no margin must reach the very edge of the bounds.
            const auto px = [&](double gaps) { return gaps == 0 ? 0 : gap_pixels_get(gaps, window.get()); };
            // The margins' own ratio places the line, not their rounded pixel sizes.
            const double before = c.vertical ? c.margins.left : c.margins.top;
            const double after = c.vertical ? c.margins.right : c.margins.bottom;
            // The pixels left across the divider beside its 5-pixel line. Margins 1 : 3 on a width
            // of 51 leave 46, and round(47 * 1 / 4) = 12 puts the line at 22 to 26. Margins 3 : 1
            // on a height of 61 leave 56, and round(57 * 3 / 4) = 43.
            const int32_t free = (c.vertical ? c.bounds.width() : c.bounds.height()) - 5;
            // With both margins zero the ratio would divide by zero, so the line is centred: a
            // width of 21 leaves 16 and the shift is 8.
            const int32_t shift = before + after == 0
                ? free / 2
                : int32_t(std::lround(double(free + 1) * before / (before + after)));
            // Across the divider the line covers shift to shift + 4, which is 5 pixels with both
            // edges included. Along the divider it is shortened by the pixel sizes of the other
            // two margins.
            if (c.vertical) {
                EXPECT_EQ(line,
                    Rect(c.bounds.left + shift, c.bounds.top + px(c.margins.top), c.bounds.left + shift + 4,
                        c.bounds.bottom - px(c.margins.bottom)));
            } else {
                EXPECT_EQ(line,
                    Rect(c.bounds.left + px(c.margins.left), c.bounds.top + shift,
                        c.bounds.right - px(c.margins.right), c.bounds.top + shift + 4));
            }
        }
        EXPECT_GT(three, one);
        // Margins 1 : 3 across a 44-pixel divider with a 4-pixel line: round(41 / 4) = 10, whatever the
        // margins' pixel sizes.
        DividerControl divider;
        attach(divider);
        divider.thickness_set(4);
        divider.margins_set({ 0, 1, 0, 3 });
        divider.rect_set(Rect(0, 0, 99, 43));
        EXPECT_EQ(divider.line_rect_get().top, 10);
        EXPECT_EQ(divider.line_rect_get().bottom, 13);
    }

    TEST_F(PanelTest, DividerPaintsItsLineByStyle)
    {
        MemoryCanvas canvas;
        ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 40, 40 }));
        DividerControl divider;
        attach(divider);
        divider.thickness_set(6);
        divider.margins_set(Margins { 0, 0, 0, 0 });
        divider.rect_set(Rect(0, 0, 39, 19));
        const Rect line = divider.line_rect_get();
        ASSERT_EQ(line, Rect(0, 7, 39, 12));
        const Color blue(0, 0, 255);
        const Color white(255, 255, 255);
        auto at = [&](int32_t x, int32_t y) { return os::pixel_get(canvas.hdc_get(), x, y); };

        // A known background shows whether paint stays inside the line: row 9 must turn blue while
        // row 3 stays white.
        rect_fill(canvas, Rect(0, 0, 39, 39), white);
        divider.style_set(DIVIDER_SOLID);
        divider.color_set(int32_t(blue.value()));
        divider.paint(canvas);
        EXPECT_EQ(at(20, 9), blue.value());
        EXPECT_EQ(at(20, 3), white.value()); // outside the line

        // Etched: a darker half above a lighter one.
        rect_fill(canvas, Rect(0, 0, 39, 39), white);
        // A middle grey can be shaded both ways, so neither half is cut off at black or white and
        // the two differ from each other.
        divider.color_set(int32_t(Color(128, 128, 128).value()));
        divider.style_set(DIVIDER_ETCHED);
        divider.paint(canvas);
        // Rows 7 to 9 are the upper half of the line and 10 to 12 the lower. Rows 8 and 11 are the
        // middle of each, away from the boundary between them.
        EXPECT_EQ(at(20, 8), Color(128, 128, 128).shade_get(-0.1).value());
        EXPECT_EQ(at(20, 11), Color(128, 128, 128).shade_get(0.15).value());
    }

    TEST_F(PanelTest, DividerMeasuresByOrientation)
    {
        DividerControl divider;
        attach(divider);
        // No thickness is set in this test, so the divider uses its own: a quarter of an em, but
        // at least 3 pixels. The minimum also keeps the padding, a third of it, from falling to 0.
        const int32_t thickness = std::max(3, em_pixels_get(0.25, window.get()));
        EXPECT_EQ(divider.padding_update(), thickness / 3);
        EXPECT_EQ(divider.thickness_get(), thickness);
        // A lying divider asks for no width but accepts any, so it can fill its row. Its height is
        // the line plus the default margin of 0.4 gaps above and below.
        EXPECT_EQ(divider.width_preferred_get(), 0);
        EXPECT_EQ(divider.width_maximum_get(), 2147483647);
        EXPECT_EQ(divider.height_preferred_get(100), 2 * gap_pixels_get(0.4, window.get()) + thickness);
        // Turning the divider swaps the roles: its width is now fixed at the thickness, and its
        // preferred height is only 1 because the row decides how tall it gets.
        divider.vertical_set(true);
        EXPECT_EQ(divider.height_preferred_get(100), 1);
        EXPECT_EQ(divider.width_preferred_get(), thickness);
        EXPECT_EQ(divider.width_maximum_get(), thickness);
        divider.vertical_set(false);
        // Turning upright and back must not lose the default margins of the lying divider.
        EXPECT_EQ(divider.margins_get().top, 0.4);
    }

    TEST_F(PanelTest, SplitterFractionStaysWithinItsLimits)
    {
        SplitterControl splitter;
        EXPECT_EQ(splitter.type_get(), CONTROL_TYPE_SPLITTER);
        EXPECT_EQ(splitter.style_get(), DIVIDER_RAISED);
        EXPECT_TRUE(splitter.value_is_default());
        // Each pair is the fraction given and the fraction kept. Values below 0.05 or above 0.95
        // move to the nearer limit instead of being refused, even a negative one such as -4.
        const std::vector<std::pair<double, double>> cases { { 0.01, 0.05 }, { 0.99, 0.95 }, { 0.3, 0.3 },
            { -4, 0.05 } };
        for (const auto& [given, kept] : cases) {
            splitter.fraction_set(given);
            EXPECT_DOUBLE_EQ(splitter.fraction_get(), kept) << given;
        }
        // The last case left the fraction at 0.05, so the reset has something to change. The
        // default it returns to is 0.5.
        EXPECT_FALSE(splitter.value_is_default());
        EXPECT_TRUE(splitter.value_reset());
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.5);
        EXPECT_TRUE(splitter.value_set(Var(0.7)));
        Var value;
        splitter.value_get(value);
        EXPECT_DOUBLE_EQ(value.to_double(), 0.7);
    }

    TEST_F(PanelTest, DraggedSplitterStopsAtItsLimits)
    {
        SplitterControl splitter;
        attach(splitter);
        splitter.vertical_set(true);
        // The span is the number of pixels that stands for a fraction of 1. arrange_rows sets it
        // during layout, but this splitter is never arranged, so the test gives it by hand.
        splitter.drag_span_set(100);
        EXPECT_FALSE(splitter.mouse_left_down(10, 10, 0x2)); // with a modifier key: no drag
        EXPECT_FALSE(splitter.is_dragging());

        ASSERT_TRUE(splitter.mouse_left_down(10, 10, 0));
        // A press takes the mouse capture, so moves keep arriving when the pointer leaves the
        // narrow splitter, as the moves below do.
        EXPECT_EQ(window->capture_control_get(), &splitter);
        EXPECT_TRUE(splitter.cursor_apply(Point { 10, 10 }));
        EXPECT_EQ(os::cursor_get(), framework_cursor_get(CURSOR_SIZEWE));
        splitter.mouse_move(60, 10, LEFT_HELD); // +50 px of a 100 px span: 1.0, held at the maximum
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.95);
        // The offset is -210 pixels, far past the lower limit.
        splitter.mouse_move(-200, 10, LEFT_HELD);
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.05);
        // Each move counts from the press, not from the previous move: 10 pixels of 100 added to
        // the starting 0.5 give 0.6, although the fraction stood at 0.05 just before.
        splitter.mouse_move(20, 99, LEFT_HELD); // only the offset across the splitter counts
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.6);
        // A wider span makes small steps testable: 4 pixels of 1000 add 0.004 to the starting 0.5.
        // The new span applies at once, in the middle of the drag.
        splitter.drag_span_set(1000);
        splitter.mouse_move(14, 10, LEFT_HELD); // 0.504
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.504);
        splitter.mouse_move(16, 10, LEFT_HELD); // 0.506 differs from 0.504 by less than 0.005
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.504);
        splitter.mouse_move(16, 10, 0); // the button is up: the drag ends
        EXPECT_FALSE(splitter.is_dragging());
        EXPECT_NE(window->capture_control_get(), &splitter);
        // After the drag has ended a move changes nothing, even with the button flag set.
        splitter.mouse_move(90, 10, LEFT_HELD);
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.504);

        // A horizontal splitter follows the vertical offset; the window may stop the move.
        splitter.vertical_set(false);
        splitter.drag_span_set(100);
        // The new press starts from the fraction left by the first drag: 0.504 plus 20 pixels of
        // 100 gives 0.704.
        ASSERT_TRUE(splitter.mouse_left_down(10, 10, 0));
        splitter.mouse_move(10, 30, LEFT_HELD);
        EXPECT_NEAR(splitter.fraction_get(), 0.704, 1e-9);
        EXPECT_TRUE(splitter.mouse_left_up(10, 30, 0));
        EXPECT_FALSE(splitter.is_dragging());
    }

    // Stands in for a parent that may take a splitter's double click for itself. The return value
    // decides whether the splitter still sends its own command, and the count shows that the
    // parent was asked in both cases.
    class ClaimingParent : public Control {
    public:
        bool child_splitter_clicked(Control*, int32_t, int32_t, uint32_t) override
        {
            ++clicks;
            return claims;
        }
        int32_t clicks = 0;
        bool claims = false;
    };

    TEST_F(PanelTest, SplitterDoubleClickGoesToParentsThenToItsCommand)
    {
        ClaimingParent parent;
        SplitterControl splitter;
        attach(parent);
        parent.subcontrol_add(&splitter);
        attach(splitter);
        splitter.double_click_command_set(12001);
        journal.clear();
        // A claimed double click stops at the parent, so the command stays unsent, yet the
        // splitter still reports the click as handled.
        parent.claims = true;
        EXPECT_TRUE(splitter.mouse_left_double_click(1, 1, 0));
        EXPECT_EQ(parent.clicks, 1);
        EXPECT_TRUE(journal.lines.empty());
        parent.claims = false;
        EXPECT_TRUE(splitter.mouse_left_double_click(1, 1, 0));
        EXPECT_EQ(parent.clicks, 2);
        EXPECT_EQ(journal.lines, std::vector<std::string> { "window command 12001" });
        // The splitter is declared after the parent and so is destroyed first. It is taken out
        // here so that the parent is not left with a child that no longer exists.
        parent.subcontrol_remove(&splitter);
    }

    TEST_F(PanelTest, SplitterDividesItsRowAndTheHeightBetweenRows)
    {
        SplitterControl splitter;
        splitter.vertical_set(true);
        SizedControl* left = make(10, 20);
        SizedControl* right = make(10, 20);
        const ControlPositionList row = positions({ { left, 0 }, { &splitter, 0 }, { right, 0 } });
        const Rect rect(0, 0, 299, 199);
        for (double fraction : { 0.5, 0.25, 0.8 }) {
            SCOPED_TRACE(fraction);
            splitter.fraction_set(fraction);
            ASSERT_GT(window->arrange_rows(0, row, rect), 0);
            // The span is the full width of the row, gaps and splitter included, while the
            // fraction divides only the pixels left after those are taken off.
            EXPECT_EQ(splitter.drag_span_get(), 300);
            const int32_t free = 300 - 2 * gap - splitter.width_preferred_get();
            // The left control's share is rounded down. The right one runs to the edge at 299 and
            // so takes the remainder.
            EXPECT_EQ(left->bounds_get().width(), int32_t(std::floor(free * fraction)));
            EXPECT_EQ(splitter.bounds_get().left, left->bounds_get().right + 1 + gap);
            EXPECT_EQ(right->bounds_get().right, 299);
        }

        // Across the rectangle: a fraction above one half enlarges the rows above it.
        SplitterControl across;
        SizedControl* top = make(10, 20);
        SizedControl* bottom = make(10, 20);
        // Both outer rows stretch, which gives the splitter height to move between them. The
        // splitter's own row keeps its height.
        const ControlPositionList rows = positions({ { top, ROW_STRETCH_VERTICAL }, { &across, ROW_NEW },
            { bottom, ROW_NEW | ROW_STRETCH_VERTICAL } });
        ASSERT_GT(window->arrange_rows(ARRANGE_NO_LAST_GAP, rows, rect), 0);
        EXPECT_EQ(across.drag_span_get(), 200);
        EXPECT_LE(std::abs(top->bounds_get().height() - bottom->bounds_get().height()), 1);
        // The fraction must only shift height between the rows, so their sum is kept for
        // comparison with the second layout.
        const int32_t both = top->bounds_get().height() + bottom->bounds_get().height();
        across.fraction_set(0.75);
        ASSERT_GT(window->arrange_rows(ARRANGE_NO_LAST_GAP, rows, rect), 0);
        EXPECT_EQ(top->bounds_get().height() + bottom->bounds_get().height(), both);
        // 0.75 is 0.25 above the middle, which is 50 of the 200 pixels. The upper row gains 50 and
        // the lower loses 50, so they differ by 100, give or take one pixel of rounding.
        EXPECT_LE(std::abs(top->bounds_get().height() - bottom->bounds_get().height() - 2 * 50), 1);
        EXPECT_EQ(bottom->bounds_get().bottom, 199);
    }

    TEST_F(PanelTest, SplitterKeepsItsFractionWithTheOptions)
    {
        SplitterControl splitter;
        // The name is the key under which the fraction is stored.
        splitter.name_set("Split");
        splitter.fraction_set(0.3);
        MapArchive archive;
        archive.storing_set(true);
        EXPECT_TRUE(splitter.options_exchange(archive));
        EXPECT_DOUBLE_EQ(archive.values["Split"].to_double(), 0.3);

        archive.storing_set(false);
        // Moved away from the stored 0.3, so that the check proves the value came from the
        // archive.
        splitter.fraction_set(0.6);
        EXPECT_TRUE(splitter.options_exchange(archive));
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.3);
        // Loading treats a bad value differently from fraction_set, which would have kept 3.0 as
        // 0.95.
        archive.values["Split"] = Var(3.0); // out of range: the default
        EXPECT_TRUE(splitter.options_exchange(archive));
        EXPECT_DOUBLE_EQ(splitter.fraction_get(), 0.5);
    }

    TEST_F(PanelTest, CollapsedSpacerTakesNoHeight)
    {
        SpacerControl spacer;
        EXPECT_TRUE(spacer.state_has(TRANSPARENT));
        EXPECT_TRUE(spacer.state_has(NOT_TAB_STOP));
        SizedControl* above = make(10, 20);
        SizedControl* below = make(10, 20);
        const ControlPositionList list
            = positions({ { above, 0 }, { &spacer, ROW_NEW }, { below, ROW_NEW } });
        const Rect rect(0, 0, 199, 199);
        ASSERT_GT(window->arrange_rows(0, list, rect), 0);
        // The top of the lower control while the spacer is open, to show later that it moved up.
        const int32_t open_top = below->bounds_get().top;
        EXPECT_GT(spacer.bounds_get().height(), 0);
        // Collapsing takes effect on the positions with the next arrange_rows, which is why the
        // same list is arranged again.
        spacer.collapsed_set(true);
        ASSERT_GT(window->arrange_rows(0, list, rect), 0);
        EXPECT_EQ(spacer.height_preferred_get(100), 0);
        // The 20 pixels of the upper control and two gaps: the collapsed spacer loses its height,
        // but its row still keeps the gap on either side.
        EXPECT_EQ(below->bounds_get().top, 20 + 2 * gap);
        EXPECT_LT(below->bounds_get().top, open_top);
    }

} // namespace

} // namespace panel_test
