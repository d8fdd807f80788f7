// The window menu on the X server: the taskbar's request opens a real popup of the window menu, a
// click on one of its rows runs that option, and the options the build added are gone afterwards.

#include "framework/window/command_dispatch.h"
#include "framework/window/menu_window.h"
#include "framework/window/window_menu.h"
#include "tests/window/x11_window_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace x11_window_menu_test {

namespace {

    constexpr uint32_t WM_TASKBAR_MENU = 0x313;

    class Owner : public WindowBase {
    public:
        std::vector<std::string> log;
        int32_t shown_count = -1;
        bool shown_with_refresh = false;
        void menu_shown(MenuWindow* window) override
        {
            if (window->parent_menu_get())
                return;
            Menu* menu = window->menu_get();
            shown_count = menu->count();
            const int32_t index = menu->index_of(COMMAND_REFRESH);
            shown_with_refresh = index >= 0;
            const Rect row = window->option_rect_get(std::max(0, index));
            os::message_post(window->handle_get(), os::WM_LBUTTONUP, 0,
                point_lparam((row.left + row.right) / 2, (row.top + row.bottom) / 2));
        }
        void refresh() override { log.push_back("refresh"); }
    };

    class X11WindowMenuTest : public X11WindowLayerTest {
    protected:
        void SetUp() override
        {
            X11WindowLayerTest::SetUp();
            ASSERT_TRUE(plain_window_create(owner, u"Window menu owner", { 80, 80 }, { 300, 200 }));
        }
        void TearDown() override
        {
            (void)owner.close(CLOSE_FORCED);
            X11WindowLayerTest::TearDown();
        }
        Owner owner;
    };

    TEST_F(X11WindowMenuTest, TheTaskbarRequestOpensARealPopupWhoseChoiceRuns)
    {
        owner.window_menu_option_add(String("Kept"), 700, nullptr, 0);
        owner.state2_set(WINDOW_STATE2_RIGHT_CLICK_MENU, true);
        os::message_send(owner.handle_get(), WM_TASKBAR_MENU, 0, point_lparam(150, 150));
        EXPECT_TRUE(owner.shown_with_refresh);
        EXPECT_GT(owner.shown_count, 5);
        // The chosen option was posted; it runs once the messages are handled.
        os::Message message;
        while (os::message_peek(message, {}, 0, 0, os::PM_REMOVE))
            os::message_dispatch(message);
        EXPECT_EQ(owner.log, (std::vector<std::string> { "refresh" }));
        EXPECT_EQ(owner.window_menu_get().count(), 1);
        EXPECT_FALSE(owner.state_has(WINDOW_STATE_WINDOW_MENU));
    }

} // namespace

} // namespace x11_window_menu_test
