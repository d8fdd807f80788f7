// The drop-down on the X server: near the bottom of the work area its list opens in a popup above the
// edit part, inside the work area, without taking the activation or the focus; Escape hides it.

#include "framework/controls/editbox/combobox.h"
#include "framework/drawing/display_monitors.h"
#include "framework/os/window/window_placement.h"
#include "framework/window/framework_gui.h"
#include "framework/window/keyboard.h"
#include "framework/window/window_layer.h"
#include "tests/window/window_fixture.h"
#include "tests/window/x11_window_fixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace x11_combobox_test {

namespace {

    class X11ComboboxTest : public X11WindowLayerTest {
    protected:
        void SetUp() override
        {
            X11WindowLayerTest::SetUp();
            if (HasFatalFailure())
                return;
            os::Size const screen = os::screen_size_get();
            area = monitor_work_rect_for(
                Rect(screen.width - 10, screen.height - 10, screen.width - 1, screen.height - 1));
            WindowCreateOptions options;
            options.title_wide = u"Drop-down owner";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { area.left + 60, area.bottom - 59 };
            options.size = { 300, 60 };
            ASSERT_TRUE(owner.create(options));
            os::window_foreground_set(owner.handle_get());
            os::window_focus_set(owner.handle_get());
            messages_pump();
        }
        void TearDown() override
        {
            (void)owner.close(CLOSE_FORCED);
            framework_gui_shutdown();
            framework_gui_hooks_set(FrameworkGuiHooks {});
        }
        Window owner;
        Rect area;
    };

    TEST_F(X11ComboboxTest, TheListOpensAboveInAPassivePopupInsideTheWorkArea)
    {
        {
            ComboboxControl combo(true);
            combo.window_set(&owner);
            combo.shown_set(true);
            combo.rect_set(Rect(10, 30, 209, 49));
            combo.layout();
            for (const char* text : { "one", "two", "three", "four", "five", "six" })
                combo.entry_add(String(text), 0, String(), 0);
            os::WindowHandle const focus = os::window_focus_get();
            os::WindowHandle const active = os::window_active_get();

            combo.list_open(false);
            messages_pump();
            ASSERT_TRUE(combo.list_shown());
            ASSERT_NE(combo.list_window_get(), nullptr);
            os::WindowHandle const popup = combo.list_window_get()->handle_get();
            EXPECT_TRUE(os::window_is_visible(popup));
            EXPECT_EQ(os::window_focus_get(), focus);
            EXPECT_EQ(os::window_active_get(), active);

            os::Rect const placed = os::window_rect_get(popup);
            const Point origin = owner.client_origin_screen_get();
            EXPECT_EQ(placed.bottom, origin.y + 30) << "just above the edit part";
            EXPECT_EQ(placed.left, origin.x + 10);
            EXPECT_GE(placed.top, area.top);
            EXPECT_GT(placed.bottom - placed.top, 20);

            combo.key_down(KEY_ESCAPE, 0);
            messages_pump();
            EXPECT_FALSE(combo.list_shown());
            EXPECT_FALSE(os::window_is_visible(popup));
        }
        messages_pump();
    }

} // namespace

} // namespace x11_combobox_test
