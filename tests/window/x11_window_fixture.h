#pragma once
// The window layer started on the X server, a plain visible window made there, and a point packed
// into a message's lParam.

#include "framework/drawing/display_monitors.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"
#include "framework/window/window_layer.h"

#include <cstdlib>
#include <gtest/gtest.h>

inline os::LParam point_lparam(int32_t x, int32_t y)
{
    return os::LParam((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

// The framework started on the X server; with the window layer's hooks when asked (the program's
// start-up installs them).
inline void x11_framework_start(bool window_layer)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    if (window_layer) {
        FrameworkGuiHooks hooks;
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
    }
    framework_gui_init();
    ASSERT_EQ(os::window_system_backend_get(), os::BackendKind::X11);
}

class X11FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { x11_framework_start(false); }
    void TearDown() override { framework_gui_shutdown(); }
};

class X11WindowLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        x11_framework_start(true);
        monitors_refresh();
    }
    void TearDown() override { framework_gui_shutdown(); }

    // A visible popup window of the framework's class at a place.
    static bool plain_window_create(WindowBase& window, const char16_t* title, os::Point at, os::Size size)
    {
        WindowCreateOptions options;
        options.title_wide = title;
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = at;
        options.size = size;
        return window.create(options);
    }
};
