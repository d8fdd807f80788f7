// The scroll bar control on the headless screen: thumb size and place, value clamping and distances,
// notifications to the parent control and the window, arrow and page presses with auto-repeat on a
// test clock, thumb dragging, keys, the wheel, and the window's own scroll bars.

#include "framework/controls/scrollbar.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/surface.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/system_metrics.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/keyboard.h"
#include "tests/controls/controls_fixture.h"

#include <memory>

namespace scrollbar_test {

namespace {

    // ---- Thumb size and place: a table ----

    struct ThumbCase {
        // A button_size of -1 means unset, and the thumb length then comes from fraction. The rows
        // that set a button size pass a fraction of 1.0.
        int32_t track, minimum, maximum, button_size, value;
        double fraction;
        // The shortest thumb allowed, itself limited by the track: with a track of 10 and a
        // minimum of 16 the thumb is 10 long.
        int32_t minimum_length;
        int32_t start, length;
    };

    TEST(ScrollbarThumb, SizeAndPlaceFollowRangePageTrackAndMinimum)
    {
        // With a button size the length is track * size / positions, so 200 * 10 / 100 = 20. The
        // start spreads the remaining 180 pixels over the values 0..90, where 90 is 99 - 10 + 1,
        // so value 45 starts at pixel 90. Without one, a fraction of 0.25 gives length 25, and
        // value 50 of 100 lands at 37.5 of the 75 free pixels, rounded to 38.
        const ThumbCase cases[] = {
            // Unset button size: the thumb is the fraction of the track.
            { 100, 0, 100, -1, 0, 1.0, 8, 0, 100 },
            { 100, 0, 100, -1, 50, 0.25, 8, 38, 25 },
            { 100, 0, 100, -1, 100, 0.25, 8, 75, 25 },
            // Button size: the visible part of the range.
            { 200, 0, 99, 10, 0, 1.0, 8, 0, 20 },
            { 200, 0, 99, 10, 45, 1.0, 8, 90, 20 },
            { 200, 0, 99, 10, 90, 1.0, 8, 180, 20 },
            { 200, -50, 49, 10, -50, 1.0, 8, 0, 20 },
            // Values outside the range put the thumb at an end.
            { 200, 0, 99, 10, 1000, 1.0, 8, 180, 20 },
            { 200, 0, 99, 10, -5, 1.0, 8, 0, 20 },
            // A huge range: the minimum thumb length holds.
            { 200, 0, 9999, 10, 0, 1.0, 16, 0, 16 },
            { 200, 0, 9999, 10, 9990, 1.0, 16, 184, 16 },
            // The minimum never exceeds the track.
            { 10, 0, 99, 50, 50, 1.0, 16, 0, 10 },
            // Everything visible: the thumb fills the track.
            { 120, 0, 9, 10, 0, 1.0, 8, 0, 120 },
            // No track.
            { 0, 0, 99, 10, 40, 1.0, 8, 0, 0 },
        };
        for (const ThumbCase& c : cases) {
            const ThumbPlace place = scrollbar_thumb_place(
                c.track, c.minimum, c.maximum, c.button_size, c.value, c.fraction, c.minimum_length);
            EXPECT_EQ(place.start, c.start) << "track " << c.track << " range " << c.minimum << ".."
                                            << c.maximum << " size " << c.button_size << " value " << c.value;
            EXPECT_EQ(place.length, c.length)
                << "track " << c.track << " range " << c.minimum << ".." << c.maximum << " size "
                << c.button_size << " value " << c.value;
        }
    }

    // A round trip is exact only from the coarser side to the finer one, so the test goes from
    // values to pixels where pixels are plentiful and from pixels to values where they are scarce.
    TEST(ScrollbarThumb, PixelsAndValuesMapOntoEachOtherBothWays)
    {
        struct Geometry {
            int32_t track, minimum, maximum, button_size;
        };
        // More pixels than positions: every value comes back from its thumb position.
        for (const Geometry g : { Geometry { 300, 0, 99, 10 }, { 257, -20, 17, 5 }, { 180, 0, 100, -1 } }) {
            // The fraction counts only for the bar without a button size; 0.2 of its 180 pixel
            // track gives a thumb of 36.
            const double fraction = g.button_size < 0 ? 0.2 : 1.0;
            // The last reachable value leaves a full button size visible: 99 - 10 + 1 = 90.
            // Without a button size the value can run up to the maximum itself.
            const int32_t end = g.button_size < 0 ? g.maximum : g.maximum - g.button_size + 1;
            for (int32_t v = g.minimum; v <= end; ++v) {
                const ThumbPlace place
                    = scrollbar_thumb_place(g.track, g.minimum, g.maximum, g.button_size, v, fraction, 8);
                EXPECT_EQ(scrollbar_value_at(
                              place.start, g.track, g.minimum, g.maximum, g.button_size, fraction, 8),
                    v)
                    << "value " << v << " on track " << g.track;
            }
        }
        // More positions than pixels: every thumb position comes back from its value.
        for (const Geometry g : { Geometry { 100, 0, 9999, 50 }, { 77, -5000, 5000, 1 } }) {
            const ThumbPlace first
                = scrollbar_thumb_place(g.track, g.minimum, g.maximum, g.button_size, g.minimum, 1.0, 8);
            // The number of pixels the thumb can travel. For the first geometry 100 * 50 / 10000
            // is below one pixel, so the minimum of 8 holds and 92 pixels stand for the values
            // 0..9950, about 108 values to a pixel.
            const int32_t free = g.track - first.length;
            for (int32_t pixel = 0; pixel <= free; ++pixel) {
                const int32_t v
                    = scrollbar_value_at(pixel, g.track, g.minimum, g.maximum, g.button_size, 1.0, 8);
                EXPECT_EQ(
                    scrollbar_thumb_place(g.track, g.minimum, g.maximum, g.button_size, v, 1.0, 8).start,
                    pixel)
                    << "pixel " << pixel << " on track " << g.track;
            }
        }
        // Pixels before and after the track clamp to the ends.
        EXPECT_EQ(scrollbar_value_at(-40, 200, 0, 99, 10, 1.0, 8), 0);
        // The far end gives 90 and not the maximum 99, since the button size of 10 takes up the
        // last positions.
        EXPECT_EQ(scrollbar_value_at(4000, 200, 0, 99, 10, 1.0, 8), 90);
    }

    // ---- A bar in a window, with a parent control and a test clock ----

    class ScrollParent : public TestControl {
    public:
        using TestControl::TestControl;
        // The bar asks this before it runs an action. Returning true claims the action and leaves
        // the value alone, so take_actions lets a test switch between watching and taking over.
        bool child_scroll_action(ScrollbarControl*, int32_t action) override
        {
            actions.push_back(action);
            return take_actions;
        }
        void child_scrolled(ScrollbarControl*, int32_t value) override { scrolled.push_back(value); }
        std::vector<int32_t> actions;
        std::vector<int32_t> scrolled;
        bool take_actions = false;
    };

    // Records what the bar reports to its window. changed keeps the values in order, and ended
    // counts finished presses, so a test can tell one end of scrolling from two.
    class ScrollWindow : public HostWindow {
    public:
        using HostWindow::HostWindow;
        void scrollbar_changed(ScrollbarControl*, int32_t value) override { changed.push_back(value); }
        void scrolling_ended(ScrollbarControl*) override { ++ended; }
        std::vector<int32_t> changed;
        int ended = 0;
    };

    // Each test starts with a visible vertical bar at value 0, attached to both a parent control
    // and a window. Time stands still unless a test changes now, so delays and fades can be
    // checked to the millisecond.
    class ScrollbarTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<ScrollWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            parent = std::make_unique<ScrollParent>(journal, "parent");
            parent->window_set(window.get());
            parent->shown_set(true);
            bar = std::make_unique<ScrollbarControl>();
            // The bar reads the time through this callback, which captures the fixture; assigning
            // now is therefore enough to move the bar's clock.
            bar->clock_set([this] { return now; });
            parent->subcontrol_add(bar.get());
            bar->window_set(window.get());
            bar->shown_set(true);
            bar->rect_set(Rect(10, 10, 25, 225)); // vertical, 16 x 216
            // Of the 101 positions in 0..100 the button covers 10, so the last value is 100 - 10 +
            // 1 = 91, the end that later tests expect.
            bar->button_size_set(10, true); // range 0..100, values 0..91
        }
        void TearDown() override
        {
            // The bar goes first, while the parent and window it is attached to still exist; the
            // window goes last of the three.
            bar.reset();
            parent.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        // Halves the sum of the edges, which gives a point well inside a part, so a press there
        // hits that part whatever its exact borders.
        Point centre(const Rect& r) const { return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; }
        // The modifiers are bits: 1 is Shift, 2 is Ctrl and 4 is Alt, as the tests below use them.
        void press(Point p, uint32_t modifiers = 0) { bar->mouse_left_down(p.x, p.y, modifiers); }
        void release(Point p) { bar->mouse_left_up(p.x, p.y, 0); }
        // Moves the test clock on and lets the window's control tick run once.
        void tick_at(uint32_t ms)
        {
            // The clock must move before the tick, because the tick compares the current time with
            // that of the press or hover. No repetition happens between ticks, however far the
            // clock jumps.
            now = ms;
            window->controls_tick();
        }

        Journal journal;
        uint32_t now = 5000;
        std::unique_ptr<ScrollWindow> window;
        std::unique_ptr<ScrollParent> parent;
        std::unique_ptr<ScrollbarControl> bar;
    };

    // These bars have neither parent nor window, so the value rules are checked without any
    // notification.
    TEST_F(ScrollbarTest, DistancesClampingAndScrollability)
    {
        ScrollbarControl fresh;
        EXPECT_EQ(fresh.page_distance_get(), 10);
        EXPECT_EQ(fresh.line_distance_get(), 1);
        fresh.button_size_set(25, true);
        // A page is one less than the button size, which keeps one position in view across a page
        // step: 25 gives 24. A line is a tenth of the page, rounded down, here 2.
        EXPECT_EQ(fresh.page_distance_get(), 24);
        EXPECT_EQ(fresh.line_distance_get(), 2);
        EXPECT_TRUE(fresh.value_set(90, false));
        // The end is 100 - 25 + 1 = 76. The result of value_set tells whether the stored value
        // changed after clamping, not whether the request was met exactly, so 500 returns false
        // from here.
        EXPECT_EQ(fresh.value_get(), 76);
        EXPECT_FALSE(fresh.value_set(500, false)) << "already at the end";
        EXPECT_TRUE(fresh.value_set(-7, false));
        EXPECT_EQ(fresh.value_get(), 0);

        fresh.range_set(5, 5);
        // A range of 5..5 has a single position, so there is nowhere to move.
        EXPECT_FALSE(fresh.scrollable_is());
        fresh.range_set(0, 9);
        fresh.button_size_set(10, false);
        // The range 0..9 has ten positions and a button of ten shows them all. With nine, the
        // values 0 and 1 remain and the bar can scroll.
        EXPECT_FALSE(fresh.scrollable_is());
        fresh.button_size_set(9, false);
        EXPECT_TRUE(fresh.scrollable_is());
        fresh.button_size_set(500, false);
        EXPECT_EQ(fresh.button_size_get(), 10) << "clamped to the range";

        // A minimum above the maximum is lowered to it; a set button size shrinks with the range.
        fresh.range_set(50, 20);
        EXPECT_EQ(fresh.minimum_get(), 20);
        EXPECT_EQ(fresh.maximum_get(), 20);
        // The range 20..20 holds one position, so the button size of 10 shrinks to 1.
        EXPECT_EQ(fresh.button_size_get(), 1);

        // All four at once, each clamped.
        fresh.state_set(0, 50, 100, 70);
        // The arguments are minimum, maximum, button size and value. 0..50 has 51 positions, so a
        // size of 100 becomes 51, and the end 50 - 51 + 1 = 0 pulls the value from 70 to 0.
        EXPECT_EQ(fresh.button_size_get(), 51);
        EXPECT_EQ(fresh.value_get(), 0);
        fresh.state_set(0, 50, 0, 70);
        // A size of zero is raised to 1, not taken as unset. The end is then 50 - 1 + 1 = 50,
        // which is where 70 stops.
        EXPECT_EQ(fresh.button_size_get(), 1);
        EXPECT_EQ(fresh.value_get(), 50);

        // Notches: steps of the range and snapping.
        ScrollbarControl notched;
        notched.notches_set(4);
        // Four notches lie inside the range and cut 0..100 into five steps of 20. A line is one
        // step and a page is two.
        EXPECT_EQ(notched.line_distance_get(), 20);
        EXPECT_EQ(notched.page_distance_get(), 40);
        notched.value_set(33, false);
        // Snapping goes to the nearest step: 33 / 20 is 1.65, which rounds to 2 and gives 40. In
        // the same way 95 becomes 100.
        EXPECT_EQ(notched.value_get(), 40);
        notched.value_set(95, false);
        EXPECT_EQ(notched.value_get(), 100);
        notched.action_run(SCROLL_LINE_BACK);
        EXPECT_EQ(notched.value_get(), 80);
        notched.notches_set(0);
        EXPECT_EQ(notched.page_distance_get(), 10);
        // Setting zero notches must take back both flags, and the page distance returns to its
        // default of 10.
        EXPECT_FALSE(notched.bar_flags_get() & (SCROLLBAR_NOTCH_SNAP | SCROLLBAR_TRACK_JUMPS));

        // The value as a Var, and clearing.
        Var v;
        notched.value_get(v);
        EXPECT_EQ(v.to_int(), 80);
        notched.clear();
        EXPECT_EQ(notched.maximum_get(), 0);
        // Clearing returns the button size to -1, the unset state, and not to 0.
        EXPECT_EQ(notched.button_size_get(), -1);
        EXPECT_EQ(notched.value_get(), 0);
        // find returns -1 when the text is absent, so this asks that the emptied range appears in
        // the diagnostics.
        EXPECT_NE(notched.diagnostics_get().find("Range: 0-0"), -1);
    }

    TEST_F(ScrollbarTest, ChangesAreToldToTheParentThenTheWindow)
    {
        EXPECT_TRUE(bar->value_set(30, true));
        EXPECT_EQ(parent->scrolled, std::vector<int32_t>({ 30 }));
        EXPECT_EQ(window->changed, std::vector<int32_t>({ 30 }));
        // The second argument asks for notification. The silent call already stores 40, so the
        // next call finds nothing changed and stays quiet although it asks to notify.
        bar->value_set(40, false);
        bar->value_set(40, true);
        EXPECT_EQ(parent->scrolled.size(), 1u) << "silent and unchanged values tell nobody";

        // The parent can take over an action; the bar then does nothing.
        parent->take_actions = true;
        bar->action_run(SCROLL_PAGE_FORWARD);
        EXPECT_EQ(bar->value_get(), 40);
        EXPECT_EQ(parent->actions, std::vector<int32_t>({ SCROLL_PAGE_FORWARD }));

        // Ctrl-clicking the second arrow goes to the maximum without asking the parent.
        parent->actions.clear();
        const Point arrow = centre(bar->second_arrow_get());
        // take_actions is still true here, so reaching 91 with an empty action list shows that the
        // Ctrl-click did not go through child_scroll_action.
        press(arrow, 2);
        release(arrow);
        EXPECT_EQ(bar->value_get(), 91);
        EXPECT_TRUE(parent->actions.empty());
        EXPECT_EQ(window->changed.back(), 91);

        // A hidden bar takes a new state silently; a shown one tells of the new value.
        bar->shown_set(false);
        bar->state_set(0, 200, 20, 5);
        EXPECT_EQ(window->changed.back(), 91);
        bar->shown_set(true);
        bar->state_set(0, 200, 20, 7);
        EXPECT_EQ(window->changed.back(), 7);
    }

    TEST_F(ScrollbarTest, ArrowPressStepsOnceOrRepeatsAfterTheDelay)
    {
        const Point arrow = centre(bar->second_arrow_get());
        // A quick click: one line, on the release.
        press(arrow);
        // The press captures the mouse, so the bar receives the release even when the pointer has
        // left it.
        EXPECT_EQ(window->capture_control_get(), bar.get());
        // 100 ms is still inside the delay, so the tick does nothing and the step is left for the
        // release.
        tick_at(now + 100);
        EXPECT_EQ(bar->value_get(), 0);
        release(arrow);
        EXPECT_EQ(bar->value_get(), 1);
        EXPECT_EQ(window->capture_control_get(), nullptr);
        EXPECT_EQ(window->ended, 1);

        // Held: nothing before 201 ms, then a line on every tick; the release adds nothing more.
        const uint32_t start = now;
        press(arrow);
        tick_at(start + 75);
        tick_at(start + 150);
        EXPECT_EQ(bar->value_get(), 1);
        // The first tick beyond the delay takes the value from 1 to 2, and the ticks at 300 and
        // 375 bring it to 4.
        tick_at(start + 225);
        EXPECT_EQ(bar->value_get(), 2);
        tick_at(start + 300);
        tick_at(start + 375);
        EXPECT_EQ(bar->value_get(), 4);
        // Off the arrow the repetition pauses, back on it goes on.
        bar->mouse_move(arrow.x, bar->track_get().top + 2, 0);
        tick_at(start + 450);
        EXPECT_EQ(bar->value_get(), 4);
        bar->mouse_move(arrow.x, arrow.y, 0);
        tick_at(start + 525);
        EXPECT_EQ(bar->value_get(), 5);
        // The press has already repeated, so the release must not add the step that a quick click
        // would get.
        release(arrow);
        EXPECT_EQ(bar->value_get(), 5);
        tick_at(start + 600);
        EXPECT_EQ(bar->value_get(), 5) << "no ticks after the release";
        EXPECT_EQ(bar->active_part_get(), SCROLL_NONE);

        // The first arrow steps back; Shift makes it a page.
        const Point back = centre(bar->first_arrow_get());
        // The value is 5. A page back runs past the start and clamps to 0, whereas a plain line
        // would leave 4.
        press(back, 1);
        release(back);
        EXPECT_EQ(bar->value_get(), 0);
    }

    TEST_F(ScrollbarTest, PageClickStepsOnceAndRepeatsUntilTheThumbReachesThePointer)
    {
        const Rect track = bar->track_get();
        // Two pixels above the end of the track. At value 0 the thumb sits at the top, so this
        // point lies on the page area below it.
        const Point low { (track.left + track.right) / 2, track.bottom - 2 };
        press(low);
        EXPECT_EQ(bar->active_part_get(), SCROLL_PAGE_FORWARD);
        release(low);
        EXPECT_EQ(bar->value_get(), bar->page_distance_get());

        bar->value_set(0, false);
        const uint32_t start = now;
        press(low);
        // Twenty ticks cover 1500 ms. Crossing all 91 values takes eleven pages of 9, so there are
        // ticks left over in which an overshoot would show.
        for (uint32_t t = 75; t <= 75 * 20; t += 75)
            tick_at(start + t);
        // The thumb ran down to the pointer and stopped there; it never jumped past it.
        const Rect thumb = bar->thumb_rect_get();
        EXPECT_GE(thumb.bottom + bar->page_distance_get(), low.y - 20);
        // The repetition stops because the point under the pointer now belongs to the thumb and no
        // longer to the page area.
        EXPECT_EQ(bar->part_at(low.x, low.y, 0), SCROLL_THUMB);
        const int32_t reached = bar->value_get();
        release(low);
        EXPECT_EQ(bar->value_get(), reached);

        // A click and release that moved farther than the drag distance does nothing.
        bar->value_set(0, false);
        press(low);
        // The pointer moves 30 pixels sideways before the release, with no tick in between, so
        // neither the repetition nor the release steps.
        release({ low.x + 30, low.y });
        EXPECT_EQ(bar->value_get(), 0);

        // With track jumps the thumb goes straight to the pointer.
        bar->bar_flags_set(SCROLLBAR_TRACK_JUMPS, true);
        press(low);
        // The value is checked before any release: with track jumps the press itself moves the
        // thumb.
        EXPECT_EQ(bar->value_get(), bar->value_from_point(low.x, low.y));
        EXPECT_GT(bar->value_get(), 80);
        // The jump is finished within the press, so no part stays active to repeat.
        EXPECT_EQ(bar->active_part_get(), SCROLL_NONE);
    }

    TEST_F(ScrollbarTest, ThumbDragFollowsThePointer)
    {
        bar->value_set(20, false);
        const Rect thumb = bar->thumb_rect_get();
        // The grab point is 5 pixels below the top of the thumb. The drag keeps this offset, so
        // the thumb does not jump to the pointer on the first move.
        const Point grab { thumb.left + 3, thumb.top + 5 };
        press(grab);
        EXPECT_EQ(bar->active_part_get(), SCROLL_THUMB);
        const int32_t track = bar->track_get().height();
        for (int32_t v : { 0, 45, 91, 33 }) {
            // Works out the expected place with the bar's own minimum thumb length; a different
            // minimum would shift the pixels and the values would no longer match.
            const ThumbPlace place
                = scrollbar_thumb_place(track, 0, 100, 10, v, 1.0, bar->thumb_minimum_get());
            // Adding the grab offset of 5 to the wanted start puts the pointer where it would be
            // had it carried the thumb there. The values go down, up and back to show that each
            // move depends on the pointer alone.
            bar->mouse_move(grab.x, bar->track_get().top + place.start + 5, 0);
            EXPECT_EQ(bar->value_get(), v);
            EXPECT_EQ(bar->thumb_rect_get().top, bar->track_get().top + place.start);
        }
        // Positions far outside the bar clamp to the ends, 91 and 0, while the drag stays alive.
        bar->mouse_move(grab.x, bar->track_get().bottom + 300, 0);
        EXPECT_EQ(bar->value_get(), 91);
        bar->mouse_move(grab.x, -300, 0);
        EXPECT_EQ(bar->value_get(), 0);
        release({ grab.x, -300 });
        EXPECT_EQ(bar->value_get(), 0) << "releasing the thumb runs no action";
        EXPECT_EQ(window->ended, 1);
        EXPECT_EQ(parent->scrolled.back(), 0);
    }

    TEST_F(ScrollbarTest, APressTakesTheFocusAndLosingItEndsThePress)
    {
        // Without a tab stop the bar would not take the focus, and there would be none to lose.
        bar->tabstop_set(true);
        const Point arrow = centre(bar->second_arrow_get());
        press(arrow);
        EXPECT_TRUE(bar->has_focus());
        EXPECT_EQ(bar->active_part_get(), SCROLL_LINE_FORWARD);
        // Losing the focus has to undo the whole press: the active part, the mouse capture and the
        // report to the window, which comes once.
        window->focus_clear(true);
        EXPECT_EQ(bar->active_part_get(), SCROLL_NONE);
        EXPECT_EQ(window->capture_control_get(), nullptr);
        EXPECT_EQ(window->ended, 1);
        // 500 ms is well past the repeat delay, so a press that was still alive would step here.
        tick_at(now + 500);
        release(arrow);
        EXPECT_EQ(bar->value_get(), 0) << "an ended press neither repeats nor steps on the release";
    }

    TEST_F(ScrollbarTest, RefusedPressesPlayTheErrorSound)
    {
        const Point arrow = centre(bar->second_arrow_get());
        // Alt alone, then Shift with Ctrl. mouse_left_down returns true, so the click counts as
        // handled even though no press begins.
        for (uint32_t modifiers : { 4u, 3u }) {
            EXPECT_TRUE(bar->mouse_left_down(arrow.x, arrow.y, modifiers));
            EXPECT_EQ(bar->active_part_get(), SCROLL_NONE);
        }
        bar->enabled_set(false);
        press(arrow);
        EXPECT_EQ(bar->active_part_get(), SCROLL_NONE);
        EXPECT_FALSE(bar->wheel(arrow.x, arrow.y, 1.0)) << "the wheel needs a usable bar";
        bar->enabled_set(true);
        // An enabled bar with a single position refuses the press just as a disabled one does.
        bar->range_set(5, 5);
        press(arrow);
        EXPECT_EQ(bar->active_part_get(), SCROLL_NONE) << "nothing to scroll";
    }

    TEST_F(ScrollbarTest, KeysMoveByLinesPagesAndToTheEnds)
    {
        struct KeyCase {
            int32_t key;
            uint32_t modifiers;
            int32_t from, to;
        };
        // Read from the bar, so the table follows the distance rule; with a button size of 10 it
        // is 9, and the page keys go to 59 and 41.
        const int32_t page = bar->page_distance_get();
        // Shift or Ctrl lifts a key by one level: an arrow key moves a page, and a page key goes
        // to the end of the range, which is 91 forward and 0 back.
        const KeyCase cases[] = {
            { KEY_DOWN, 0, 50, 51 },
            { KEY_RIGHT, 0, 50, 51 },
            { KEY_UP, 0, 50, 49 },
            { KEY_LEFT, 0, 50, 49 },
            { KEY_DOWN, 1, 50, 50 + page },
            { KEY_UP, 2, 50, 50 - page },
            { KEY_PAGE_DOWN, 0, 50, 50 + page },
            { KEY_PAGE_UP, 0, 50, 50 - page },
            { KEY_PAGE_DOWN, 2, 50, 91 },
            { KEY_PAGE_UP, 1, 50, 0 },
            { KEY_HOME, 0, 50, 0 },
            { KEY_END, 0, 50, 91 },
        };
        for (const KeyCase& c : cases) {
            // Each case starts again from its own value, set silently, so no case depends on the
            // one before.
            bar->value_set(c.from, false);
            EXPECT_TRUE(bar->key_down(c.key, c.modifiers)) << c.key;
            EXPECT_EQ(bar->value_get(), c.to) << "key " << c.key << " modifiers " << c.modifiers;
        }
        bar->value_set(50, false);
        // A false result says that the key was not used, so it remains free for others to handle.
        EXPECT_FALSE(bar->key_down(KEY_DOWN, 4)) << "Alt leaves the keys alone";
        EXPECT_FALSE(bar->key_down('x', 0));
        EXPECT_EQ(bar->value_get(), 50);
    }

    TEST_F(ScrollbarTest, WheelNotchesScaleByTheWheelMode)
    {
        // The end is 1000 - 100 + 1 = 901, so starting from 500 even a whole page of 99 either way
        // stays clear of clamping.
        bar->state_set(0, 1000, 100, 500);
        bar->distances_update(); // page 99, line 9
        struct WheelCase {
            int32_t mode;
            double delta;
            int32_t change;
        };
        // A positive delta moves back. Mode 0 moves by single values, mode 2 by lines of 9 and
        // mode 4 by pages of 99. Half a notch in mode 4 is 49.5, which rounds to 50.
        const WheelCase cases[] = {
            { 0, 1, -1 },
            { 0, -3, 3 },
            { 2, 1, -9 },
            { 2, -2, 18 },
            { 4, 1, -99 },
            { 4, -0.5, 50 },
        };
        for (const WheelCase& c : cases) {
            bar->value_set(500, false);
            bar->wheel_mode_set(c.mode);
            EXPECT_TRUE(bar->wheel(0, 0, c.delta));
            EXPECT_EQ(bar->value_get(), 500 + c.change) << "mode " << c.mode << " delta " << c.delta;
        }
        // Reversed direction.
        bar->wheel_mode_set(2);
        bar->bar_flags_set(SCROLLBAR_WHEEL_REVERSED, true);
        bar->value_set(500, false);
        bar->wheel(0, 0, 1);
        // The same notch that gave 491 in mode 2 now moves forward by a line of 9.
        EXPECT_EQ(bar->value_get(), 509);
        bar->bar_flags_set(SCROLLBAR_WHEEL_REVERSED, false);

        // The parent may take the notch as action 13 (up) or 12 (down).
        parent->actions.clear();
        parent->take_actions = true;
        bar->wheel(0, 0, 1);
        bar->wheel(0, 0, -1);
        // The value stays at 509 because the parent claimed both notches, so only the action codes
        // are left to compare.
        EXPECT_EQ(parent->actions, std::vector<int32_t>({ SCROLL_WHEEL_UP, SCROLL_WHEEL_DOWN }));
        EXPECT_EQ(bar->value_get(), 509);
        parent->take_actions = false;

        // With notches a notch of the wheel is a notch of the bar.
        ScrollbarControl notched;
        notched.notches_set(4);
        notched.value_set(40, false);
        // A delta of -3 moves one step of 20, from 40 to 60. It is not multiplied, which would
        // have reached 100.
        notched.wheel(0, 0, -3);
        EXPECT_EQ(notched.value_get(), 60);

        // The tilt wheel moves a horizontal bar by a line, never a vertical one.
        EXPECT_FALSE(bar->hwheel(0, 0, 1, 0));
        bar->vertical_set(false);
        EXPECT_FALSE(bar->state_has(control_state::VERTICAL));
        bar->value_set(500, false);
        // A positive tilt moves forward by a line of 9, the opposite sign to the upright wheel,
        // whose positive delta moves back.
        EXPECT_TRUE(bar->hwheel(0, 0, 1, 0));
        EXPECT_EQ(bar->value_get(), 509);
    }

    TEST_F(ScrollbarTest, LayoutPutsArrowsAtTheEndsAndTheTrackBetween)
    {
        const Rect content = bar->content_rect_get();
        const int32_t thickness = content.width();
        // The arrows are as long as the bar is thick, and the track is what remains between them.
        EXPECT_EQ(bar->first_arrow_get().height(), thickness);
        EXPECT_EQ(bar->second_arrow_get().bottom, content.bottom);
        EXPECT_EQ(bar->track_get().top, content.top + thickness);
        EXPECT_EQ(bar->track_get().bottom, content.bottom - thickness);
        bar->bar_flags_set(SCROLLBAR_SHORT_ARROWS, true);
        EXPECT_EQ(bar->first_arrow_get().height(), thickness / 2);
        // This flag wins over the short arrows set just before: the track starts at the content
        // edge, and at value 0 the thumb lies right there.
        bar->bar_flags_set(SCROLLBAR_NO_ARROWS, true);
        EXPECT_EQ(bar->track_get().top, content.top);
        EXPECT_EQ(bar->part_at(content.left + 1, content.top + 1, 0), SCROLL_THUMB);
        EXPECT_EQ(bar->width_preferred_get(), bar->thickness_get());
        bar->vertical_set(false);
        // A horizontal bar asks for a length of three thicknesses, even with its arrows switched
        // off as they are here.
        EXPECT_EQ(bar->width_preferred_get(), 3 * bar->thickness_get());
        EXPECT_EQ(bar->height_preferred_get(0), bar->thickness_get());
    }

    TEST_F(ScrollbarTest, BlinkAndHoverRunOnTheClock)
    {
        // A bar is no tab stop unless made one; then it takes the focus and blinks.
        EXPECT_FALSE(bar->focus_request(true) && bar->has_focus());
        bar->tabstop_set(true);
        ASSERT_TRUE(bar->focus_request(true));
        ASSERT_TRUE(bar->has_focus());
        const uint32_t start = now;
        tick_at(start + 300);
        // The phase is still off after 300 ms and on by 450 ms.
        EXPECT_FALSE(bar->bar_flags_get() & SCROLLBAR_BLINK_PHASE);
        tick_at(start + 450);
        EXPECT_TRUE(bar->bar_flags_get() & SCROLLBAR_BLINK_PHASE);
        bar->focus_request(false);
        EXPECT_FALSE(bar->has_focus());
        // Giving up the focus also resets the phase, so the bar is not left in its blinked state.
        EXPECT_FALSE(bar->bar_flags_get() & SCROLLBAR_BLINK_PHASE);

        bar->mouse_enter(0, 0, 0);
        // Only the clock moves here, without a tick, so hover_value_get has to work out the fade
        // from the time at the moment it is asked.
        now += 90;
        EXPECT_DOUBLE_EQ(bar->hover_value_get(), 0.5);
        // 190 ms after entering the fade is complete and the value holds at 1.0.
        tick_at(now + 100);
        EXPECT_DOUBLE_EQ(bar->hover_value_get(), 1.0);
        bar->mouse_leave();
        // Fading out is slower: half is reached after 125 ms, against 90 ms on the way in.
        now += 125;
        EXPECT_DOUBLE_EQ(bar->hover_value_get(), 0.5);
        tick_at(now + 200);
        EXPECT_DOUBLE_EQ(bar->hover_value_get(), 0.0);
    }

    TEST_F(ScrollbarTest, PaintsTrackArrowsAndThumbInTheirColours)
    {
        // Moves the bar to the origin, so its coordinates are also the pixel coordinates of the
        // canvas. The edges are inclusive, so 0..15 by 0..215 fills 16 x 216.
        bar->rect_set(Rect(0, 0, 15, 215));
        // Moves the thumb away from the top so that a piece of bare track shows above it; the
        // assertion on in_track checks this.
        bar->value_set(45, false);
        MemoryCanvas canvas;
        ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 16, 216 }));
        bar->paint(canvas);
        const auto pixel = [&](Point p) {
            const uint32_t rgb = os::bitmap_pixels_get(canvas.bitmap_get()).pixels[p.y * 16 + p.x] & 0xFFFFFF;
            // Bitmap pixels hold red in the high byte and Color holds it in the low one, so the
            // two outer bytes change places: 0x112233 becomes 0x332211.
            return Color(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
        };
        const Surface* track = colour_surface_get(46);
        const Surface* thumb = colour_surface_get(48);
        ASSERT_TRUE(track && thumb);
        // If both surfaces had the same colour, the pixel checks could not tell the thumb from the
        // track.
        ASSERT_NE(track->color1, thumb->color1);
        const Rect t = bar->thumb_rect_get();
        const Point in_thumb { t.left + 1, t.top + 1 };
        const Point in_track { bar->track_get().left + 1, bar->track_get().top + 1 };
        ASSERT_LT(in_track.y, t.top);
        EXPECT_EQ(pixel(in_track), track->color1);
        EXPECT_EQ(pixel(in_thumb), thumb->color1);
    }

    // ---- The window's own bars ----

    TEST_F(ScrollbarTest, WindowPlacesItsOwnBarsAlongTheRightAndBottom)
    {
        ScrollbarControl* vertical = window->scrollbar_vertical_set(true);
        ScrollbarControl* horizontal = window->scrollbar_horizontal_set(true);
        ASSERT_TRUE(vertical && horizontal);
        EXPECT_TRUE(window->control_owns(vertical));
        EXPECT_TRUE(vertical->vertical_is());
        EXPECT_FALSE(horizontal->vertical_is());
        EXPECT_EQ(window->scrollbar_vertical_set(true), vertical) << "asking again keeps the bar";

        const int32_t system = os::system_metric_get(os::SM_CXVSCROLL);
        window->scrollbars_place(os::Rect { 0, 20, 300, 200 });
        // os::Rect has exclusive right and bottom edges and Rect has inclusive ones, so 300 and
        // 200 turn into 299 and 199.
        EXPECT_EQ(horizontal->bounds_get(), Rect(0, 200 - system, 299, 199));
        // The horizontal bar takes the full width including the corner, and the vertical one stops
        // just above it.
        EXPECT_EQ(vertical->bounds_get(), Rect(300 - system, 20, 299, 199 - system));

        // The content less the bars; a thinner bar keeps its own thickness when placed again.
        os::Rect content { 0, 20, 300, 200 };
        window->content_rect_adjust(content);
        EXPECT_EQ(content.right, 300 - system);
        EXPECT_EQ(content.bottom, 200 - system);
        // 290..299 is 10 pixels wide. Placing the bars again may change position and length but
        // must keep this width.
        vertical->rect_set(Rect(290, 20, 299, 100));
        window->scrollbars_place(os::Rect { 0, 20, 300, 200 });
        EXPECT_EQ(vertical->bounds_get().width(), 10);

        // A hidden bar takes no room; a removed one leaves the window.
        horizontal->shown_set(false);
        content = { 0, 20, 300, 200 };
        window->content_rect_adjust(content);
        EXPECT_EQ(content.bottom, 200);
        window->scrollbar_vertical_set(false);
        EXPECT_EQ(window->scrollbar_vertical_get(), nullptr);
        // Hiding is not removing: the hidden horizontal bar still counts among the controls.
        EXPECT_EQ(window->controls_get().size(), 3u); // the parent, its bar and the horizontal bar

        // A borrowed bar is attached but stays its owner's.
        auto own = std::make_unique<ScrollbarControl>();
        // The window gets a plain pointer and the unique_ptr keeps ownership. Borrowing null
        // detaches the bar, which must happen before own destroys it at the end of the test.
        window->scrollbar_vertical_borrow(own.get());
        EXPECT_TRUE(window->control_owns(own.get()));
        window->scrollbar_vertical_borrow(nullptr);
        EXPECT_FALSE(window->control_owns(own.get()));
        // Still valid after the window let it go, which shows that detaching does not delete a
        // borrowed bar.
        EXPECT_TRUE(Control::is_valid(own.get()));

        // The window's bars tell the window.
        horizontal->shown_set(true);
        horizontal->value_set(12, true);
        EXPECT_EQ(window->changed.back(), 12);
    }

} // namespace

} // namespace scrollbar_test
