// The menu bar's layout and behaviour as computations on its state: padding, justification, the
// scroll mode with its arrows, holding an arrow, the hot item, stepping and hit tests.

#include "framework/persistence/settings_store.h"
#include "framework/window/menu.h"
#include "framework/window/menu_bar.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace menu_bar_test {

namespace {

    // Every UTF-16 unit is 10 pixels wide.
    class FixedMeasurer : public MenuTitleMeasurer {
    public:
        // The characters themselves are ignored and only the count matters, so expected positions
        // can be worked out by hand: "File" is 4 units and measures 40.
        int32_t text_width_wide(const char16_t*, int32_t units) override { return units * 10; }
    };

    class MenuBarLayout : public ::testing::Test {
    protected:
        // Menus are appended in the order given, so a title's place in the list is its index in
        // menu_get.
        void titles_add(std::initializer_list<const char*> titles)
        {
            for (const char* title : titles)
                bar.menu_add(title, nullptr);
        }
        // Works on the fixture's own bar and state, so a second call in the same test starts from
        // the scroll offset the first one left. Rectangles include their right and bottom edges,
        // which makes the default title area, ending at -1, zero pixels wide.
        void layout(
            const Rect& rect, int32_t justify = MENU_BAR_JUSTIFY_LEFT, Rect title_area = Rect(0, 0, -1, -1))
        {
            MenuBarLayoutInput input;
            input.measurer = &measurer;
            // The padding counts on both sides of a title, which is why 10 is added to each text
            // width below.
            input.item_padding = 5;
            input.justify = justify;
            input.title_area = title_area;
            menu_bar_layout(bar, state, rect, input);
        }
        FixedMeasurer measurer;
        MenuBar bar;
        MenuBarState state;
    };

    TEST(MenuBarPadding, FollowsTheGapFactorWithAFloorOfThree)
    {
        // The last two rows reach the floor: 0.0 * 16 is 0 and 0.1 * 8 is 0.8, and both give 3.
        const struct {
            double gap_factor;
            int32_t font_pixels;
            int32_t padding;
        } rows[] = { { 0.25, 16, 5 }, { 0.25, 20, 6 }, { 1.0, 10, 12 }, { 0.0, 16, 3 }, { 0.1, 8, 3 } };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.gap_factor);
            SCOPED_TRACE(row.font_pixels);
            EXPECT_EQ(menu_bar_item_padding_get(row.gap_factor, row.font_pixels), row.padding);
        }
        // From the settings: the defaults are a gap factor of 0.25 and left-aligned items.
        EXPECT_EQ(menu_bar_item_padding_get(), menu_bar_item_padding_get(0.25, control_font_pixels_get()));
        EXPECT_EQ(menu_bar_justify_get(), MENU_BAR_JUSTIFY_LEFT);
    }

    TEST_F(MenuBarLayout, MarkersDoNotCountAndJustificationPlacesTheItems)
    {
        titles_add({ "&File", "Save && &Exit" }); // "File" 40 + 10, "Save & Exit" 110 + 10
        const Rect rect(100, 20, 499, 39); // 400 wide
        // The items take 170 of the 400 pixels and leave 230: centring moves the first one by half
        // of that, 115, and right alignment by all of it. The unknown value 99 falls back to the
        // left.
        const struct {
            int32_t justify;
            int32_t first_left;
        } rows[] = { { MENU_BAR_JUSTIFY_LEFT, 100 }, { MENU_BAR_JUSTIFY_CENTER, 100 + 115 },
            { MENU_BAR_JUSTIFY_RIGHT, 100 + 230 }, { 99, 100 } };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.justify);
            layout(rect, row.justify);
            EXPECT_FALSE(state.scroll_mode);
            EXPECT_EQ(state.total_width, 170);
            EXPECT_EQ(bar.menu_get(0)->bar_width, 50);
            EXPECT_EQ(bar.menu_get(0)->bar_rect, Rect(row.first_left, 20, row.first_left + 49, 39));
            EXPECT_EQ(bar.menu_get(1)->bar_rect, Rect(row.first_left + 50, 20, row.first_left + 169, 39));
            EXPECT_FALSE(state.left_arrow.is_valid());
        }
        // Centred over the caption's title area, kept inside the bar.
        layout(rect, MENU_BAR_JUSTIFY_CENTER, Rect(300, 0, 399, 19));
        // The items are wider than the title area, so they start before it, at 300 - 35 = 265.
        // They still end inside the bar, at 434.
        EXPECT_EQ(bar.menu_get(0)->bar_rect.left, 300 + (100 - 170) / 2);
        // Centring alone would start the items at 415 and end them at 584, past the bar's edge at
        // 499, so the whole row moves left until its last item ends there.
        layout(rect, MENU_BAR_JUSTIFY_CENTER, Rect(450, 0, 549, 19));
        EXPECT_EQ(bar.menu_get(1)->bar_rect.right, 499);
    }

    // Six items of 60 pixels in a bar of 200 by 20: arrows of 20 at both ends, an item area of 160 and a
    // largest offset of 360 - 160 = 200.
    class ScrollingBar : public MenuBarLayout {
    protected:
        // The marker has no width, so each title is 5 units: 50 pixels and 10 of padding. Every
        // test starts in scroll mode with an offset of 0, because googletest builds a new fixture
        // for each one.
        void SetUp() override
        {
            titles_add({ "&Menu1", "&Menu2", "&Menu3", "&Menu4", "&Menu5", "&Menu6" });
            layout(Rect(0, 0, 199, 19));
        }
    };

    TEST_F(ScrollingBar, WiderThanTheWindowShowsBothArrows)
    {
        EXPECT_TRUE(state.scroll_mode);
        EXPECT_EQ(state.total_width, 360);
        EXPECT_EQ(state.left_arrow, Rect(0, 0, 19, 19));
        EXPECT_EQ(state.right_arrow, Rect(180, 0, 199, 19));
        EXPECT_EQ(state.item_area, Rect(20, 0, 179, 19));
        EXPECT_EQ(state.scroll_max, 200);
        EXPECT_EQ(bar.menu_get(0)->bar_rect.left, 20);
        EXPECT_EQ(menu_bar_zone_at(state, Point { 5, 5 }), MENU_BAR_ZONE_LEFT_ARROW);
        EXPECT_EQ(menu_bar_zone_at(state, Point { 190, 5 }), MENU_BAR_ZONE_RIGHT_ARROW);
        // The third item spans 140 to 199, but the item area ends at 179, so its last 20 pixels do
        // not count as a hit.
        EXPECT_EQ(menu_bar_item_at(bar, state, Point { 190, 5 }), -1); // an arrow covers the item there
        EXPECT_EQ(menu_bar_item_at(bar, state, Point { 85, 5 }), 1);
    }

    TEST_F(ScrollingBar, HoldingTheRightArrowScrollsToTheEndAndStops)
    {
        uint32_t now = 5000;
        // The press itself scrolls at once by one bar height, 20 pixels, and notes the time from
        // which the wait before repeating is counted.
        ASSERT_TRUE(menu_bar_arrow_press(bar, state, Point { 190, 10 }, now));
        EXPECT_EQ(state.scroll_offset, 20);
        // A tick before 200 ms have passed does not step.
        now += 66;
        EXPECT_TRUE(menu_bar_scroll_tick(bar, state, true, now));
        EXPECT_EQ(state.scroll_offset, 20);
        int32_t last = state.scroll_offset;
        // A tick may leave the offset as it is, so the loop only demands that it never falls and
        // never passes the maximum. The tick still returns true at the end of the range, because
        // the button is held.
        for (int i = 0; i < 100; ++i) {
            now += 66;
            ASSERT_TRUE(menu_bar_scroll_tick(bar, state, true, now));
            ASSERT_GE(state.scroll_offset, last);
            ASSERT_LE(state.scroll_offset, state.scroll_max);
            last = state.scroll_offset;
        }
        EXPECT_EQ(state.scroll_offset, 200);
        EXPECT_EQ(bar.menu_get(5)->bar_rect.right, 179); // the last item ends at the right arrow
        // Letting go stops the timer.
        EXPECT_FALSE(menu_bar_scroll_tick(bar, state, false, now + 300));
        EXPECT_EQ(state.pressed_zone, MENU_BAR_ZONE_NONE);
        // Once released, the arrow stays released: a tick that reports the button as down does not
        // resume scrolling without a new press.
        EXPECT_FALSE(menu_bar_scroll_tick(bar, state, true, now + 600));
        EXPECT_EQ(state.scroll_offset, 200);
        // The left arrow goes back, one bar height per press.
        ASSERT_TRUE(menu_bar_arrow_press(bar, state, Point { 3, 3 }, now + 700));
        EXPECT_EQ(state.scroll_offset, 180);
        // This point lies in the item area between the arrows, so there is no arrow to press.
        EXPECT_FALSE(menu_bar_arrow_press(bar, state, Point { 100, 3 }, now + 800));
    }

    TEST_F(ScrollingBar, ScrollingIsClampedAndALayoutKeepsTheOffsetInRange)
    {
        // The offset is already 0, so the request is cut to no movement at all and the call
        // reports false.
        EXPECT_FALSE(menu_bar_scroll(bar, state, -40, 1));
        EXPECT_TRUE(menu_bar_scroll(bar, state, 5000, 2));
        EXPECT_EQ(state.scroll_offset, 200);
        EXPECT_EQ(state.scroll_tick, 2u);
        // At the end of the range nothing moves, and the recorded tick stays at 2: only a real
        // change of the offset updates it.
        EXPECT_FALSE(menu_bar_scroll(bar, state, 1, 3));
        EXPECT_EQ(state.scroll_tick, 2u);
        // The item area is now 300 - 40 = 260 wide, so the largest offset is 360 - 260 = 100 and
        // the old 200 is cut down to it.
        layout(Rect(0, 0, 299, 19)); // wider: largest offset 100
        EXPECT_EQ(state.scroll_offset, 100);
        layout(Rect(0, 0, 399, 19)); // everything fits: no scrolling
        EXPECT_FALSE(state.scroll_mode);
        EXPECT_EQ(state.scroll_offset, 0);
        EXPECT_EQ(menu_bar_zone_at(state, Point { 5, 5 }), MENU_BAR_ZONE_NONE);
    }

    TEST_F(ScrollingBar, HotItemScrollsIntoView)
    {
        // The last item covers 300 to 359 of the row, and an area of 160 shows its right edge only
        // from an offset of 360 - 160 = 200.
        menu_bar_hot_set(bar, state, 5, 10);
        EXPECT_EQ(state.hot_item, 5);
        EXPECT_EQ(state.scroll_offset, 200);
        menu_bar_hot_set(bar, state, 4, 11);
        EXPECT_EQ(state.scroll_offset, 200); // already fully visible
        menu_bar_hot_set(bar, state, 2, 11);
        EXPECT_EQ(state.scroll_offset, 120); // its left edge comes to the left arrow
        EXPECT_EQ(bar.menu_get(2)->bar_rect.left, state.item_area.left);
        menu_bar_hot_set(bar, state, 0, 12);
        EXPECT_EQ(state.scroll_offset, 0);
        EXPECT_EQ(bar.menu_get(0)->bar_rect.left, state.item_area.left);
        // Valid indexes are 0 to 5. An index past the end clears the hot item and leaves the
        // offset alone.
        menu_bar_hot_set(bar, state, 6, 13);
        EXPECT_EQ(state.hot_item, -1);
        EXPECT_EQ(state.scroll_offset, 0);
    }

    TEST_F(ScrollingBar, StepWrapsAtBothEnds)
    {
        const struct {
            int32_t hot;
            int32_t delta;
            int32_t next;
        } rows[] = { { 0, -1, 5 }, { 5, 1, 0 }, { 2, 1, 3 }, { 2, -1, 1 }, { -1, 1, 0 }, { 1, -8, 5 } };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.hot);
            SCOPED_TRACE(row.delta);
            state.hot_item = row.hot;
            EXPECT_EQ(menu_bar_step(state, bar.count(), row.delta), row.next);
        }
        // An empty bar has nothing to step to and gives -1, the value that stands for no hot item.
        EXPECT_EQ(menu_bar_step(state, 0, 1), -1);
    }

} // namespace

} // namespace menu_bar_test
