#pragma once
// x11 tests at a resolution of their own: an X server of the test's own, 1920 x 1080, at the dpi of the
// test's parameter (Xft.dpi), around any fixture that starts the framework on $DISPLAY; and helpers of
// those tests: a pause that keeps the window's messages going, a chord typed as a hand types it and a
// picture of a window kept in TEMBROLA_SCREENSHOTS when that names a folder.

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/screen.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/os/x11_private_server.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace x11_dpi {

inline void settle(os::WindowHandle handle, int32_t ms)
{
    x11_dialog::await(
        handle, [] { return false; }, ms);
}

// A chord as a hand types it: the modifier down, the key down, then both let go in the order given,
// with pauses between.
inline bool person_chord(os::WindowHandle handle, uint32_t modifier, uint32_t key, bool modifier_up_first)
{
    if (!os::input_key_send(modifier, false))
        return false;
    settle(handle, 80);
    if (!os::input_key_send(key, false))
        return false;
    settle(handle, 80);
    const uint32_t first = modifier_up_first ? modifier : key;
    const uint32_t second = modifier_up_first ? key : modifier;
    if (!os::input_key_send(first, true))
        return false;
    settle(handle, 60);
    const bool up = os::input_key_send(second, true);
    settle(handle, 60);
    return up;
}

// The window's part of the screen (a maximised window's frame may lie beyond the screen's edges).
inline void picture_keep(os::WindowHandle handle, const std::string& name)
{
    const char* folder = std::getenv("TEMBROLA_SCREENSHOTS");
    if (!folder)
        return;
    os::Rect r = os::window_rect_get(handle);
    const os::Size screen = os::screen_size_get();
    r = { std::max(0, r.left), std::max(0, r.top), std::min(screen.width, r.right),
        std::min(screen.height, r.bottom) };
    (void)x11_dialog::screen_png_write(r, std::string(folder) + "/" + name + ".png");
}

// The fixture Base on an X server of the test's own, 1920 x 1080 at the resolution of the parameter.
template <class Base> class AtDpi : public Base, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        if (m_server.name().empty())
            GTEST_SKIP() << "no Xvfb to start";
        ASSERT_TRUE(x11_dialog::display_resources_set(
            m_server.name(), "Xft.dpi:\t" + std::to_string(GetParam()) + "\n"));
        if (const char* display_name = std::getenv("DISPLAY"))
            m_display_before = display_name;
        setenv("DISPLAY", m_server.name().c_str(), 1);
        Base::SetUp();
    }
    void TearDown() override
    {
        if (m_server.name().empty())
            return;
        Base::TearDown();
        if (m_display_before)
            setenv("DISPLAY", m_display_before->c_str(), 1);
        os::screen_dpi_set(96);
    }
    x11_test::PrivateServer m_server { "1920x1080x24" };
    std::optional<std::string> m_display_before;
};

} // namespace x11_dpi
