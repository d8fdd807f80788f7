// The popup menu window on the X server: a real popup driven by posted keys and a click returns the
// chosen option, and a popup opened in the corner of the screen stays inside the monitor's work area.

#include "framework/window/menu_window.h"
#include "tests/window/x11_window_fixture.h"

#include <functional>

namespace {

class Owner : public WindowBase {
public:
    std::function<void(MenuWindow&)> on_shown;
    void menu_shown(MenuWindow* window) override
    {
        if (on_shown && !window->parent_menu_get())
            on_shown(*window);
    }
};

class X11MenuWindowTest : public X11WindowLayerTest {
protected:
    void SetUp() override
    {
        X11WindowLayerTest::SetUp();
        ASSERT_TRUE(plain_window_create(owner, u"Menu owner", { 80, 80 }, { 300, 200 }));
        menu.option_add("&Open", 1, nullptr, 0);
        menu.separator_add();
        menu.option_add("&Save", 2, nullptr, MENU_OPTION_DISABLED);
        menu.option_add("Save &As", 3, nullptr, 0);
        menu.option_add("E&xit", 4, nullptr, 0);
    }
    void TearDown() override
    {
        (void)owner.close(CLOSE_FORCED);
        X11WindowLayerTest::TearDown();
    }
    Owner owner;
    Menu menu;
};

TEST_F(X11MenuWindowTest, PostedKeysAndAClickChooseOnARealPopup)
{
    owner.on_shown = [&](MenuWindow&) {
        for (uint32_t key : { os::VK_DOWN, os::VK_DOWN, os::VK_RETURN })
            os::message_post(owner.handle_get(), os::WM_KEYDOWN, key, 0);
    };
    Point at{200, 200};
    MenuOption* chosen = owner.menu_popup(&at, Rect(), &menu, 0, nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->command_id, 4);

    owner.on_shown = [&](MenuWindow& window) {
        Rect row = window.option_rect_get(3);
        os::message_post(window.handle_get(), os::WM_LBUTTONUP, 0,
            point_lparam((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    };
    chosen = owner.menu_popup(&at, Rect(), &menu, 0, nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->command_id, 3);
}

TEST_F(X11MenuWindowTest, APopupInTheCornerStaysInsideTheWorkArea)
{
    Rect const screen = primary_monitor_rect();
    Rect const work = monitor_work_rect_for(screen);
    os::Rect shown {};
    owner.on_shown = [&](MenuWindow& window) {
        shown = os::window_rect_get(window.handle_get());
        os::message_post(owner.handle_get(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
    };
    Point corner{screen.right - 1, screen.bottom - 1};
    EXPECT_EQ(owner.menu_popup(&corner, Rect(), &menu, MENU_POPUP_ANCHOR_MONITOR, nullptr), nullptr);
    EXPECT_GE(shown.left, work.left);
    EXPECT_GE(shown.top, work.top);
    EXPECT_LE(shown.right, work.right + 1);
    EXPECT_LE(shown.bottom, work.bottom + 1);
    EXPECT_GT(shown.right - shown.left, 10);
}

} // namespace
