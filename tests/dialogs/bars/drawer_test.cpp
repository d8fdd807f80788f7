// Drawers: the arrangement of the tab strip, folders, opening folders and the keys.

#include "framework/controls/check_box.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/row_layout.h"
#include "framework/dialogs/bars/drawer.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <gtest/gtest.h>

namespace drawer_test {

namespace {

    std::vector<DrawerTab> tabs_of(const std::vector<int32_t>& widths)
    {
        std::vector<DrawerTab> tabs;
        for (int32_t w : widths) {
            DrawerTab tab;
            tab.width = w;
            tabs.push_back(tab);
        }
        return tabs;
    }

    TEST(DrawerTabs, WideStripTakesRowsAndTheOpenRowIsDrawnAtTheBottom)
    {
        // 2.3 control widths of tabs.
        std::vector<DrawerTab> tabs
            = tabs_of({ 40, 40, 40, 40, 40, 40, 40, 40, 30, 30, 30, 30, 30, 30, 30, 20 });
        // Starts at -1, which is no row index, so the 0 expected below can only come from the call
        // writing it.
        int32_t current_row = -1;
        // Passes a strip 250 pixels wide, no flags, tab 0 as the open one and a row height of 20.
        // Edges are inclusive, so the last usable pixel is 249, and with 3 rows the bottom one
        // starts at (3 - 1) * 20 = 40.
        const int32_t rows = drawer_tabs_arrange(tabs, 250, 0, 0, 20, 2, &current_row);
        EXPECT_GE(rows, 3);
        EXPECT_EQ(current_row, 0);
        // The first row (holding the open tab) is the lowest on screen.
        EXPECT_EQ(tabs[0].rect.top, (rows - 1) * 20);
        for (const DrawerTab& tab : tabs) {
            EXPECT_LE(tab.rect.right, 249);
            EXPECT_GE(tab.rect.left, 0);
            EXPECT_EQ(tab.rect.bottom - tab.rect.top, 18);
        }
        // Rows are filled out to the full width.
        for (int32_t r = 0; r < rows; ++r) {
            int32_t last_right = -1;
            for (const DrawerTab& tab : tabs)
                if (tab.row == r)
                    last_right = std::max(last_right, tab.rect.right);
            // Rows are stacked cyclically upwards from the open one, so the row just before it,
            // counted round, ends up on top. With current_row 0 and 3 rows only r = 2 gives (0 + 3
            // - 2 - 1) % 3 = 0; that row reaches 249 while the others stop 2 pixels short at 247.
            const bool top_row = (current_row + rows - r - 1) % rows == 0;
            EXPECT_EQ(last_right, top_row ? 249 : 247) << r;
        }
        // Opening a tab of the last row brings that row down.
        const int32_t last = static_cast<int32_t>(tabs.size()) - 1;
        drawer_tabs_arrange(tabs, 250, 0, last, 20, 2, &current_row);
        EXPECT_EQ(current_row, tabs[size_t(last)].row);
        EXPECT_EQ(tabs[size_t(last)].rect.top, (rows - 1) * 20);
    }

    TEST(DrawerTabs, SingleRowShrinksEvenlyOrKeepsWidths)
    {
        // Three tabs of 100 in 200 pixels come to 66.67 each. A single width may be off by
        // rounding, but the sum must be exactly 200, as in 67 + 67 + 66.
        std::vector<DrawerTab> tabs = tabs_of({ 100, 100, 100 });
        EXPECT_EQ(drawer_tabs_arrange(tabs, 200, DRAWER_SINGLE_ROW, 0, 20, 2, nullptr), 1);
        int32_t total = 0;
        for (const DrawerTab& tab : tabs) {
            total += tab.width;
            EXPECT_NEAR(tab.width, 67, 1);
        }
        EXPECT_EQ(total, 200);
        // The first call wrote the shrunken widths back into the tabs, so the second needs a fresh
        // list.
        tabs = tabs_of({ 100, 100, 100 });
        drawer_tabs_arrange(tabs, 200, DRAWER_SINGLE_ROW | DRAWER_NO_SHRINK, 0, 20, 2, nullptr);
        for (const DrawerTab& tab : tabs)
            EXPECT_EQ(tab.width, 100);
    }

    TEST(DrawerTabs, EmptyOrOversizedInput)
    {
        std::vector<DrawerTab> none;
        EXPECT_EQ(drawer_tabs_arrange(none, 200, 0, 0, 20, 2, nullptr), 0);
        // A tab wider than the strip still takes a row of its own, and the zero-width tab goes to
        // a second row instead of being dropped.
        std::vector<DrawerTab> huge = tabs_of({ 100000, 0 });
        EXPECT_EQ(drawer_tabs_arrange(huge, 200, 0, 0, 20, 2, nullptr), 2);
        EXPECT_EQ(huge[1].rect.right - huge[1].rect.left + 1, 200); // 1 pixel wide, spread over the top row
    }

    class DrawerFolders : public ::testing::Test {
    protected:
        void SetUp() override
        {
            for (const char* name : { "Songs", "Details", "Repetition" })
                drawer.folder_add(name, "", nullptr);
        }
        DrawerControl drawer;
    };

    TEST_F(DrawerFolders, KeysOpenFoldersWithinTheRange)
    {
        // Each case sets its start folder first, so the cases don't depend on each other. Left at
        // 0 and Right at 2 stop at the ends without wrapping, Ctrl+3 means index 3 - 1 = 2, Ctrl+9
        // asks for index 8 of three folders and changes nothing, and Home with Shift held is
        // ignored.
        struct Case {
            int32_t start, key;
            uint32_t modifiers;
            int32_t expected;
        };
        for (const Case& c : { Case { 1, KEY_HOME, 0, 0 }, Case { 1, KEY_END, 0, 2 },
                 Case { 0, KEY_LEFT, 0, 0 }, Case { 2, KEY_RIGHT, 0, 2 }, Case { 0, KEY_DOWN, 0, 1 },
                 Case { 2, KEY_UP, 0, 1 }, Case { 0, '3', INPUT_CTRL, 2 }, Case { 0, '9', INPUT_CTRL, 0 },
                 Case { 1, KEY_HOME, INPUT_SHIFT, 1 } }) {
            ASSERT_TRUE(drawer.folder_set(c.start));
            drawer.key_down(c.key, c.modifiers);
            EXPECT_EQ(drawer.current_get(), c.expected) << c.start << " " << c.key;
        }
    }

    TEST_F(DrawerFolders, OnlyTheOpenFolderIsShownAndBadIndexesFail)
    {
        EXPECT_FALSE(drawer.folder_get(0)->panel->state_has(control_state::HIDDEN));
        EXPECT_TRUE(drawer.folder_get(1)->panel->state_has(control_state::HIDDEN));
        EXPECT_TRUE(drawer.folder_set(2));
        EXPECT_TRUE(drawer.folder_get(0)->panel->state_has(control_state::HIDDEN));
        EXPECT_FALSE(drawer.folder_get(2)->panel->state_has(control_state::HIDDEN));
        EXPECT_FALSE(drawer.folder_set(3));
        EXPECT_FALSE(drawer.folder_set(-1));
        EXPECT_EQ(drawer.current_get(), 2);
        DrawerControl empty;
        EXPECT_FALSE(empty.folder_set(0));
        EXPECT_FALSE(empty.key_down(KEY_HOME, 0));
    }

    TEST_F(DrawerFolders, ControlsJoinTheirFolder)
    {
        CheckboxControl a, b, c;
        EXPECT_TRUE(drawer.controls_add(1, { { &a, ROW_NEW }, { &b, ROW_NEW } }));
        EXPECT_FALSE(drawer.controls_add(5, { { &c, 0 } }));
        // The null entry refuses the whole list: the valid &c behind it isn't added either, which
        // folder_of_control shows with -1.
        EXPECT_FALSE(drawer.controls_add(2, { { nullptr, 0 }, { &c, 0 } }));
        EXPECT_EQ(drawer.folder_of_control(&a), 1);
        EXPECT_EQ(drawer.folder_of_control(&c), -1);
        ControlPositionList& items
            = const_cast<ControlPositionList&>(drawer.folder_get(1)->panel->items_get());
        ASSERT_GE(items.count(), 2);
        // Starts true so that the test fails if &a isn't found in the panel. The control was
        // passed with ROW_NEW, yet the flags stored for this first control must lack it.
        bool first_row_new = true;
        for (int32_t i = 0; i < items.count(); ++i)
            if (items.get_or_null(i) && items.get_or_null(i)->control == &a)
                first_row_new = (items.get_or_null(i)->flags & ROW_NEW) != 0;
        EXPECT_FALSE(first_row_new);
    }

} // namespace

} // namespace drawer_test
