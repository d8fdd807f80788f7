// The bar drawer on a headless window and its virtual clock: the scrolling tab row with its arrows,
// their delay and repeat, the wheel, the icons at the bar's end and the slide of the folder panels.

#include "framework/controls/check_box.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/window.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/window/window_base.h"
#include "tests/window/window_fixture.h"

namespace bar_drawer_test {

namespace {

    // Builds a drawer on a popup window and plays mouse, wheel and folder calls into it, then
    // reads back scroll offsets, arrow states and rectangles. The fixture creates the window first
    // and the drawer second, and takes them down in reverse. Tests call fill to add folders and
    // lay them out at a chosen width, which decides whether the tabs overflow. Time passes when
    // wait_ms advances the virtual clock and pumps the messages, or when a slide runs inside
    // folder_set.
    class Host : public Window {
    public:
        bool open()
        {
            WindowCreateOptions options;
            options.title_wide = u"Drawer";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { 40, 40 };
            options.size = { 400, 300 };
            return create(options);
        }
    };

    // Ten names, so fill can be asked for at most ten folders. Together they are too wide for 300
    // pixels, while the first two fit into 380.
    const char* const MANY[] = { "Songs", "Details", "Repetition", "Keystroke", "Remote", "Commercials",
        "Playlist", "Statistics", "Ratings", "Folders" };

    class BarDrawerTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            host = std::make_unique<Host>();
            ASSERT_TRUE(host->open());
            drawer = std::make_unique<BarDrawerControl>();
            // Without animation folder_set takes effect at once. The slide test turns it on for
            // itself.
            drawer->animation = 0;
            drawer->window_set(host.get());
            drawer->shown_set(true);
        }
        void TearDown() override
        {
            // The drawer holds a pointer to the host's window, so it goes first, and both go
            // before the base class ends the window layer.
            drawer.reset();
            host.reset();
            WindowLayerTest::TearDown();
        }
        void fill(int32_t count, int32_t width)
        {
            for (int32_t i = 0; i < count; ++i)
                drawer->folder_add(MANY[i], "", nullptr);
            // Rectangles include their right and bottom edges, so a width of 300 runs from 0 to
            // 299.
            drawer->rect_set(Rect(0, 0, width - 1, 199));
            drawer->layout();
        }
        // Moves the virtual clock on and lets the control ticks that fell due run.
        void wait_ms(uint64_t ms)
        {
            // Advancing the clock only makes the ticks due; pumping the messages is what runs
            // them.
            clock().advance(ms);
            messages_pump();
        }
        Point centre(const Rect& r) const { return Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; }

        std::unique_ptr<Host> host;
        std::unique_ptr<BarDrawerControl> drawer;
    };

    TEST_F(BarDrawerTest, TabsThatFitNeedNoArrows)
    {
        fill(2, 380);
        EXPECT_FALSE(drawer->overflow_get());
        EXPECT_EQ(drawer->max_scroll_get(), 0);
        EXPECT_EQ(drawer->rows_get(), 1);
        // With nothing to scroll, the wheel is reported as not handled.
        EXPECT_FALSE(drawer->wheel(5, 5, -1));
        // The panels stand below the bar.
        EXPECT_GT(drawer->folder_get(0)->panel->bounds_get().top, drawer->folder_get(0)->tab.rect.bottom);
    }

    TEST_F(BarDrawerTest, HeldRightArrowScrollsAtOnceThenAfterTheDelayAtTheRepeatRate)
    {
        fill(10, 300);
        ASSERT_TRUE(drawer->overflow_get());
        const int32_t step = drawer->scroll_step_get();
        // The test expects exactly four steps further down. With less room the offset would stop
        // at the end and the count would prove nothing.
        ASSERT_GT(drawer->max_scroll_get(), 5 * step) << "room for the repeats to show";
        const Point arrow = centre(drawer->arrow_right_rect_get());
        EXPECT_TRUE(drawer->mouse_left_down(arrow.x, arrow.y, 0));
        EXPECT_EQ(drawer->arrow_state_get(), BAR_ARROW_RIGHT_HELD);
        // The press itself scrolls one step, before any timer has run.
        EXPECT_EQ(drawer->scroll_offset_get(), step);
        wait_ms(BarDrawerControl::ARROW_DELAY_MS - 1);
        EXPECT_EQ(drawer->scroll_offset_get(), step) << "nothing more before the delay";
        // Due at 190, 260 and 330 ms.
        wait_ms(1 + 2 * BarDrawerControl::ARROW_REPEAT_MS);
        EXPECT_EQ(drawer->scroll_offset_get(), 4 * step);
        // Held long enough, it stops at the end.
        wait_ms(100 * BarDrawerControl::ARROW_REPEAT_MS);
        EXPECT_EQ(drawer->scroll_offset_get(), drawer->max_scroll_get());
        EXPECT_TRUE(drawer->mouse_left_up(arrow.x, arrow.y, 0));
        // The pointer is still over the arrow after the release, so the test rules out the held
        // state without asking for a particular other one.
        EXPECT_NE(drawer->arrow_state_get(), BAR_ARROW_RIGHT_HELD);
        // Bit 0x1 of the tick reasons must be clear once the arrow is released, or the control
        // would go on asking for ticks.
        EXPECT_EQ(drawer->tick_reasons_get() & 0x1, 0u);
    }

    TEST_F(BarDrawerTest, LeavingTheArrowEndsTheRepeat)
    {
        fill(10, 300);
        const int32_t step = drawer->scroll_step_get();
        const Point arrow = centre(drawer->arrow_right_rect_get());
        drawer->mouse_left_down(arrow.x, arrow.y, 0);
        // The pointer moves onto the tabs with no release in between, so leaving the arrow is
        // enough to end the hold.
        drawer->mouse_move(centre(drawer->tab_area_get()).x, arrow.y, 0);
        EXPECT_EQ(drawer->arrow_state_get(), BAR_ARROW_NONE);
        // A second is well past the delay of 190 ms, so a repeat still running would show in the
        // offset.
        wait_ms(1000);
        EXPECT_EQ(drawer->scroll_offset_get(), step);
        // The left arrow scrolls back, never below 0.
        const Point left = centre(drawer->arrow_left_rect_get());
        // The first press takes the offset from one step back to 0, and the second finds it there
        // already and must not make it negative.
        drawer->mouse_left_down(left.x, left.y, 0);
        drawer->mouse_left_down(left.x, left.y, 0);
        EXPECT_EQ(drawer->scroll_offset_get(), 0);
        drawer->mouse_left_up(left.x, left.y, 0);
    }

    TEST_F(BarDrawerTest, WheelScrollsAndOpeningAFolderBringsItsTabIntoView)
    {
        fill(10, 300);
        const int32_t step = drawer->scroll_step_get();
        EXPECT_TRUE(drawer->wheel(5, 5, -1));
        EXPECT_EQ(drawer->scroll_offset_get(), step);
        EXPECT_TRUE(drawer->wheel(5, 5, 1));
        EXPECT_EQ(drawer->scroll_offset_get(), 0);
        // Folder 9 is the last one, so bringing its tab into view scrolls to the very end and its
        // right edge meets that of the tab area.
        ASSERT_TRUE(drawer->folder_set(9));
        const Rect& area = drawer->tab_area_get();
        const Rect& last = drawer->folder_get(9)->tab.rect;
        EXPECT_EQ(last.right, area.right);
        EXPECT_EQ(drawer->scroll_offset_get(), drawer->max_scroll_get());
        // A click finds tabs where they are drawn now; nothing under the arrows.
        EXPECT_EQ(drawer->folder_at_point(centre(last)), 9);
        // Tabs scrolled out of the area may lie under the arrows, but a point there belongs to no
        // folder and gives -1.
        EXPECT_EQ(drawer->folder_at_point(centre(drawer->arrow_left_rect_get())), -1);
        // Going back to the first folder scrolls the other way until its tab starts at the left
        // edge of the area.
        ASSERT_TRUE(drawer->folder_set(0));
        EXPECT_EQ(drawer->scroll_offset_get(), 0);
        EXPECT_EQ(drawer->folder_get(0)->tab.rect.left, area.left);
    }

    TEST_F(BarDrawerTest, IconsStandAtTheRightEndAndHiddenOnesTakeNoRoom)
    {
        for (int i = 0; i < 2; ++i) {
            auto icon = std::make_unique<ButtonControl>();
            icon->setup("", nullptr, 24000 + i, "Icon");
            // The drawer takes over the icon. Both are added before fill, so the layout there
            // already reserves their room.
            drawer->icon_add(std::move(icon));
        }
        fill(2, 380);
        const Rect first = drawer->icon_get(0)->bounds_get();
        const Rect second = drawer->icon_get(1)->bounds_get();
        EXPECT_LT(first.right, second.left);
        // The drawer's right edge is at 379; the last icon has to end within ten pixels of it.
        EXPECT_LE(second.right, 379);
        EXPECT_GE(second.right, 370);
        EXPECT_LT(drawer->tab_area_get().right, first.left);
        const int32_t with_both = drawer->tab_area_get().right;
        drawer->icon_hidden_set(1, true);
        // The room of a hidden icon is given out again by the next layout, not by hiding it. The
        // tabs gain width and the first icon moves to the place of the second.
        drawer->layout();
        EXPECT_GT(drawer->tab_area_get().right, with_both);
        EXPECT_EQ(drawer->icon_get(0)->bounds_get().right, second.right);
    }

    TEST_F(BarDrawerTest, SlideRunsOnTheVirtualClockAndLeavesTheControlsInPlace)
    {
        fill(3, 380);
        CheckboxControl a, b;
        a.text_set("Shuffle");
        b.text_set("Repeat");
        // The check boxes are locals of the test and are passed by address, so the test keeps
        // ownership of them.
        ASSERT_TRUE(drawer->controls_add(0, { { &a, ROW_NEW } }));
        ASSERT_TRUE(drawer->controls_add(1, { { &b, ROW_NEW } }));
        drawer->layout();
        drawer->folder_get(0)->panel->layout();
        drawer->folder_get(1)->panel->layout();
        // The place before any slide, for comparison once this folder has been left and opened
        // again.
        const Rect a_place = a.bounds_get();
        drawer->animation = 2;
        const uint64_t start = clock().now_ms();
        ASSERT_TRUE(drawer->folder_set(1));
        // The slide runs to its end inside folder_set, so the virtual clock has already moved on
        // by at least its length when the call returns.
        EXPECT_GE(clock().now_ms() - start, uint64_t(BarDrawerControl::SLIDE_MS))
            << "the slide took its time";
        EXPECT_FALSE(b.state_has(control_state::HIDDEN));
        const Rect b_place = b.bounds_get();
        // Another layout must not move the control; if it did, the slide would have left it short
        // of its proper place.
        drawer->folder_get(1)->panel->layout();
        EXPECT_EQ(b.bounds_get().left, b_place.left) << "arrived where the layout puts it";
        EXPECT_EQ(b.bounds_get().top, b_place.top);
        // Back without the slide (flag 2): the clock stands still and the first folder's control is back in
        // place.
        const uint64_t before = clock().now_ms();
        ASSERT_TRUE(drawer->folder_set(0, 2));
        EXPECT_EQ(clock().now_ms(), before);
        drawer->folder_get(0)->panel->layout();
        EXPECT_EQ(a.bounds_get().left, a_place.left);
        EXPECT_EQ(a.bounds_get().top, a_place.top);
        // The check boxes are destroyed when the test body ends, before TearDown drops the drawer.
        // The drawer is taken off its window while they still exist.
        drawer->window_set(nullptr);
    }

} // namespace

} // namespace bar_drawer_test
