/*
 * Fixes the screen and the window that placement tests build on, so that expected rectangles can
 * be written as plain numbers. The fixture sets up both monitors before a window exists, and a
 * test then calls open with the extra style bits it needs. Drops reach the window's overrides,
 * which write a line to the log and answer with the take and accept switches a test has set
 * beforehand. The effect is set only when a drop is taken, so a refused one leaves it as it was.
 */
#pragma once
// The headless screen of the placement, drop and tray tests: two monitors side by side (the second
// may be unplugged), and a window that records the drops it hears and the window menu it is asked for.

#include "framework/desktop/drop_info.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/screen.h"
#include "tests/window/window_fixture.h"

#include <string>
#include <vector>

namespace placement_test {

inline constexpr uint32_t SIZABLE
    = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;

inline std::string narrow(const String& s)
{
    // Uses the length in bytes, whereas units below counts 16-bit units; mixing the two lengths
    // would cut or overrun text that is not ASCII.
    return std::string(s.data(), size_t(s.length()));
}
inline std::u16string units(const String& s)
{
    return std::u16string(s.data_wide(), size_t(s.length_wide()));
}

// Two monitors side by side; the second may be unplugged.
inline os::Monitor monitor(os::Rect area, bool primary)
{
    os::Monitor m;
    m.area = area;
    // The bottom 40 pixels are kept out of the work area, so the left monitor's ends at 1040 and
    // the right one's at 984.
    m.work_area = { area.left, area.top, area.right, area.bottom - 40 };
    m.primary = primary;
    return m;
}
inline os::Monitor const LEFT = monitor({ 0, 0, 1920, 1080 }, true);
inline os::Monitor const RIGHT = monitor({ 1920, 0, 3200, 1024 }, false);

class PlacedWindow : public WindowBase {
public:
    std::vector<std::string> log;
    bool accept_drag = true;
    bool take_wide_files = true;
    bool take_files = true;
    bool take_text = true;

    bool drag_over(DropInfo&) override { return accept_drag; }
    bool files_drop_wide(DropInfo&, const std::vector<String>& paths) override
    {
        std::string line = "wide files";
        // The line gives just the number of units of each path; the texts themselves go to
        // wide_paths, which holds the latest drop alone.
        for (const String& p : paths)
            line += " [" + std::to_string(p.length_wide()) + "]";
        wide_paths.clear();
        for (const String& p : paths)
            wide_paths.push_back(units(p));
        log.push_back(line);
        return take_wide_files;
    }
    bool files_drop(DropInfo& info, const std::vector<String>& paths) override
    {
        std::string line = "files";
        for (const String& p : paths)
            line += " " + narrow(p);
        log.push_back(line);
        if (take_files)
            info.effect_set(os::DROPEFFECT_COPY);
        return take_files;
    }
    bool text_drop(DropInfo& info, const String& text, const String& wide) override
    {
        log.push_back("text " + narrow(text) + " / " + std::to_string(wide.length_wide()));
        text_wide = units(wide);
        if (take_text)
            info.effect_set(os::DROPEFFECT_COPY);
        return take_text;
    }
    void window_menu_show(os::Point, bool) override { log.push_back("window menu"); }
    std::vector<std::u16string> wide_paths;
    std::u16string text_wide;
};

class Placement : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(os::virtual_screen_set({ LEFT, RIGHT }, 96));
    }
    void TearDown() override
    {
        // Forced, so that no question can keep the window open, and without a fade, so that no
        // time passes. A window the test has already closed is accepted too.
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
        FrameworkTest::TearDown();
    }
    void open(uint32_t extra = 0)
    {
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW | extra));
        // Handles the messages that opening posted, so that they do not mix with those the test
        // causes.
        messages_pump();
    }
    os::Rect rect() { return os::window_rect_get(window.handle_get()); }

    PlacedWindow window;
};

} // namespace placement_test
