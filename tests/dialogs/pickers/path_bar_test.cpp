// The path bar: element and drop-down buttons, the path each chooses, the choice list, and the row
// shifted so that its last buttons stay visible.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/dialogs/pickers/path_bar.h"
#include "tests/controls/controls_fixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace path_bar_test {

namespace {

    // Each test starts from four buttons: 0 and 2 are drop-downs, 1 is "A" and 3 is "B". Drop-down
    // 2 belongs to levels[1], so its list offers "B" and "C". A chosen path is written to the
    // associated editbox.
    class PathBarTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            // A fatal failure in SetUp makes the test body be skipped, so no test runs against a
            // window that did not open.
            ASSERT_TRUE(window->open_visible());
            bar.window_set(window.get());
            editbox.window_set(window.get());
            bar.associated_editbox = &editbox;
            bar.dropdown_add();
            bar.element_add(String("A"));
            bar.dropdown_add();
            bar.element_add(String("B"));
            bar.levels = { { String("A"), String("Z") }, { String("B"), String("C") } };
            bar.rect_set(Rect(0, 0, 279, 23));
            bar.layout();
        }
        void TearDown() override
        {
            // The bar and the editbox are members and live longer than the window, so both are
            // detached before it is destroyed.
            bar.window_set(nullptr);
            editbox.window_set(nullptr);
            window.reset();
            FrameworkTest::TearDown();
        }
        // Declared ahead of the window that is built with it, and so destroyed after it.
        Journal journal;
        std::unique_ptr<HostWindow> window;
        PathBarControl bar;
        EditboxControl editbox;
    };

    TEST_F(PathBarTest, AnElementChoosesThePathUpToIt)
    {
        // The path is made of the elements up to the pressed one: button 3 gives both, and button
        // 1 then drops "B".
        bar.button_press(3);
        EXPECT_STREQ(editbox.text_get().data(), "/A/B");
        bar.button_press(1);
        EXPECT_STREQ(editbox.text_get().data(), "/A");
    }

    TEST_F(PathBarTest, PickingInALevelReplacesThatElement)
    {
        bar.button_press(2);
        ASSERT_TRUE(bar.list_is_open());
        EXPECT_EQ(bar.open_level_get(), 1);
        ListboxControl& list = bar.choice_list_get();
        // The list holds "B" and "C", and "B" is the element that follows button 2 in the row,
        // hence index 0.
        EXPECT_EQ(list.current_index_get(), 0) << "the element after the button is selected";
        bar.choice_made(String("C"));
        EXPECT_STREQ(editbox.text_get().data(), "/A/C");
        EXPECT_FALSE(bar.list_is_open());
        EXPECT_EQ(bar.open_child_get(), -1);
    }

    TEST_F(PathBarTest, ALevelWithoutChoicesOpensNothing)
    {
        // A level can lack choices in two ways. Here levels[1] exists but is empty; after the
        // resize to one level, index 1 lies past the end and must not be read.
        bar.levels[1].clear();
        bar.button_press(2);
        EXPECT_FALSE(bar.list_is_open());
        bar.levels.resize(1);
        bar.button_press(2);
        EXPECT_FALSE(bar.list_is_open());
    }

    TEST_F(PathBarTest, ARowWiderThanTheBarKeepsItsLastButtonAtTheRightEdge)
    {
        // Five more pairs bring the row to 14 buttons, and the bar then shrinks to a right edge of
        // 99. The layout moves the row left until its last button ends there, which pushes button
        // 0 below zero.
        for (const char* name : { "Music", "Collections", "Seventies", "Disco", "Albums" }) {
            bar.dropdown_add();
            bar.element_add(String(name));
        }
        bar.rect_set(Rect(0, 0, 99, 23));
        bar.layout();
        EXPECT_EQ(bar.button_get(bar.button_count() - 1)->bounds_get().right, 99);
        EXPECT_LT(bar.button_get(0)->bounds_get().left, 0);
    }

    // An editbox the window holds before the bar, placed where the open list hangs: the list lies over it
    // (painted after it, the pointer offered to it first) until it closes.
    TEST_F(PathBarTest, TheOpenListLiesOverAnEditboxBelowTheBar)
    {
        EditboxControl below;
        below.window_set(window.get());
        bar.window_set(nullptr);
        bar.window_set(window.get()); // now after the editbox in the window's order
        below.rect_set(Rect(0, 24, 279, 200));
        below.shown_set(true);
        bar.shown_set(true);
        bar.button_press(2);
        ASSERT_TRUE(bar.list_is_open());
        ListboxControl& list = bar.choice_list_get();
        EXPECT_EQ(window->popup_control_get(), &list);
        EXPECT_EQ(window->controls_pointer_order().front(), &list);
        ASSERT_TRUE(list.bounds_get().bottom > 24) << "the list hangs over the editbox's place";
        // Row 1 is "C". The click goes to its centre, which must also lie inside the lower
        // editbox, or the click would not show which control is offered the pointer first.
        const Rect row = list.entry_rect_get(1);
        const int32_t x = (row.left + row.right) / 2, y = (row.top + row.bottom) / 2;
        ASSERT_TRUE(below.bounds_get().contains(Point { x, y }));
        // Press and release are both sent before either result is checked, so the list sees a
        // complete click.
        const bool pressed = window->mouse_button_route(x, y, 0);
        const bool released = window->mouse_button_route(x, y, MOUSE_EVENT_RELEASED | MOUSE_EVENT_CLICK);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(released);
        EXPECT_STREQ(editbox.text_get().data(), "/A/C") << "the click picked in the list";
        EXPECT_TRUE(below.text_get().is_empty());
        EXPECT_FALSE(bar.list_is_open());
        EXPECT_EQ(window->popup_control_get(), nullptr);
        // This editbox is a local that ends with the test, while the window lives on until
        // TearDown, so it is detached here.
        below.window_set(nullptr);
    }

    TEST_F(PathBarTest, ClearEmptiesLevelsAndButtons)
    {
        // Opens the first list beforehand, so that clear also has to close an open list.
        bar.button_press(0);
        bar.clear();
        EXPECT_EQ(bar.button_count(), 0);
        EXPECT_TRUE(bar.levels.empty());
        EXPECT_FALSE(bar.list_is_open());
    }

} // namespace

} // namespace path_bar_test
