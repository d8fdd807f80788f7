// Balloon help on the X server: a real balloon appears at once without taking the activation or the
// focus, keeps inside the work area in the screen's corner, gets its rounded shape, and a key hides it.

#include "framework/controls/balloon_help.h"
#include "framework/controls/window.h"
#include "framework/drawing/display_monitors.h"
#include "framework/os/window/window_placement.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/window/window_fixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace x11_balloon_help_test {

namespace {

    class X11BalloonTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_NE(getenv("DISPLAY"), nullptr);
            FrameworkGuiHooks hooks;
            window_layer_hooks_fill(hooks);
            balloon_help_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            framework_gui_init();
            ASSERT_EQ(os::window_system_backend_get(), os::BackendKind::X11);
            monitors_refresh();
            WindowCreateOptions options;
            options.title_wide = u"Balloon owner";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { 60, 60 };
            options.size = { 300, 200 };
            ASSERT_TRUE(owner.create(options));
            os::window_foreground_set(owner.handle_get());
            os::window_focus_set(owner.handle_get());
        }
        void TearDown() override
        {
            (void)owner.close(CLOSE_FORCED);
            framework_gui_shutdown();
            framework_gui_hooks_set(FrameworkGuiHooks {});
        }
        Window owner;
    };

    TEST_F(X11BalloonTest, RealBalloonStaysPassiveInsideTheWorkAreaAndGoesOnAKey)
    {
        os::Size const screen = os::screen_size_get();
        const Rect area = monitor_work_rect_for(
            Rect(screen.width - 10, screen.height - 10, screen.width - 1, screen.height - 1));
        // A target in the work area's bottom-right corner, the pointer on it.
        const Rect target(area.right - 20, area.bottom - 12, area.right, area.bottom);
        os::cursor_position_set({ area.right - 5, area.bottom - 5 });
        os::WindowHandle const focus = os::window_focus_get();
        os::WindowHandle const active = os::window_active_get();

        BalloonShowRequest request;
        request.title = "Corner";
        request.text = "A balloon at the edge of the work area, with a text long enough to be wide.";
        request.target = target;
        request.owner = &owner;
        request.flags = BALLOON_REQUEST_AT_ONCE | BALLOON_BACKGROUND_OWNER;
        ASSERT_TRUE(balloon_help_request(request));
        balloon_help_timer_step(true);
        messages_pump();
        ASSERT_TRUE(balloon_help_is_up());
        BalloonHelpWindow* w = balloon_help_window_get();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(os::window_is_visible(w->handle_get()));
        EXPECT_EQ(os::window_focus_get(), focus);
        EXPECT_EQ(os::window_active_get(), active);

        os::Rect const placed = os::window_rect_get(w->handle_get());
        EXPECT_GE(placed.left, area.left);
        EXPECT_GE(placed.top, area.top);
        EXPECT_LE(placed.right, area.right + 1);
        EXPECT_LE(placed.bottom, area.bottom + 1);
        EXPECT_LE(placed.bottom, target.top); // above the target, which has no room below

        // Rounded body with a tail: the window's corners are cut off.
        os::Region shape;
        ASSERT_TRUE(os::window_region_get(w->handle_get(), shape));
        EXPECT_FALSE(shape.contains({ 0, 0 }));
        EXPECT_TRUE(shape.contains({ (placed.right - placed.left) / 2, (placed.bottom - placed.top) / 3 }));

        os::message_post(owner.handle_get(), os::WM_KEYDOWN, 'A', 0);
        messages_pump();
        EXPECT_FALSE(balloon_help_is_up());
    }

} // namespace

} // namespace x11_balloon_help_test
