// Start-up on the X server: the display connection is made and taken down again, the display's
// capabilities become the framework's flags, and a framework window runs its loop to the first wait.

#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"

#include <gtest/gtest.h>

namespace x11_framework_gui_test {

namespace {

    class FirstWaitWindow : public WindowBase {
    public:
        bool idle() override
        {
            ++idle_calls;
            close(0);
            return false;
        }
        int idle_calls = 0;
    };

} // namespace

TEST(X11FrameworkGui, StartUpOnTheXServerAndShutdownTakesTheConnectionDown)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    start_tick_set(os::tick_count_get());
    framework_gui_init();
    ASSERT_TRUE(os::window_system_is_running());
    EXPECT_EQ(os::window_system_backend_get(), os::BackendKind::X11);
    uint32_t flags = framework_capabilities_get();
    EXPECT_TRUE(flags & CAPABILITY_SYNTHETIC);
    EXPECT_TRUE(flags & CAPABILITY_MONITORS);
    EXPECT_TRUE(flags & CAPABILITY_SHAPE);
    {
        FirstWaitWindow window;
        WindowCreateOptions options;
        options.title_wide = u"First Wait";
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = { 30, 30 };
        options.size = { 120, 80 };
        ASSERT_TRUE(window.create(options));
        EXPECT_EQ(main_framework_window_get(), &window);
        EXPECT_EQ(window.message_loop_run(), 0);
        EXPECT_EQ(window.idle_calls, 1);
        EXPECT_GT(startup_duration_get(), 0u);
    }
    EXPECT_EQ(main_framework_window_get(), nullptr);
    framework_gui_shutdown();
    EXPECT_FALSE(os::window_system_is_running());
}

} // namespace x11_framework_gui_test
