// The frame on the X server: the pointer over a caption button and a click on it, typed through the
// server's test extension, end in the framework's operations; the menu bar shows its titles' letters.

#include "framework/drawing/interface_measures.h"
#include "framework/window/framework_gui.h"
#include "framework/window/menu.h"
#include "framework/window/window_base.h"
#include "tests/window/x11_window_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace x11_dialog {
std::vector<uint32_t> screen_pixels_read(os::Rect rect);
}

namespace x11_window_frame_test {

namespace {

    constexpr uint32_t FRAMED
        = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;
    constexpr uintptr_t TICKER = 4243;

    class X11FrameWindow : public WindowBase {
    public:
        std::vector<std::string> log;
        bool close_query(uint32_t) override
        {
            log.push_back("close query");
            return true;
        }
        void timer(uint32_t) override { }
    };

    // Runs the message loop until `done` holds or five seconds passed; a short timer keeps it turning.
    bool pump_until(WindowBase& window, const std::function<bool()>& done)
    {
        os::WindowHandle ticker = window.handle_get();
        os::timer_set(ticker, TICKER, 20);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        os::Message m;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (os::message_get(m) <= 0)
                break;
            os::message_translate(m);
            os::message_dispatch(m);
        }
        if (WindowBase::is_valid(&window) && window.has_handle())
            os::timer_kill(ticker, TICKER);
        return done();
    }

    class X11FrameTest : public X11FrameworkTest { };

} // namespace

TEST_F(X11FrameTest, HoverAndAClickOnTheCaptionButtonsReachTheFramework)
{
    X11FrameWindow window;
    window.title_set_wide(String(u"Frame"));
    ASSERT_TRUE(window.open(FRAMED | OPEN_ACTIVATE));
    os::WindowHandle handle = window.handle_get();
    ASSERT_TRUE(os::window_move(handle, { 200, 150, 600, 450 }));
    ASSERT_TRUE(pump_until(window, [&] { return os::window_active_get() == handle; }));
    const CaptionLayout layout = window.caption_layout_get();
    ASSERT_GT(layout.close.width(), 0);
    auto screen_center = [](const os::Rect& r) {
        return os::Point { 200 + (r.left + r.right) / 2, 150 + (r.top + r.bottom) / 2 };
    };

    // The pointer over the minimise button lights it.
    ASSERT_TRUE(os::input_mouse_move_send(screen_center(layout.minimize)));
    EXPECT_TRUE(pump_until(window, [&] { return window.hover_zone_get() == FRAME_ZONE_MINIMIZE; }));

    // A click on the close button asks the window and closes it.
    ASSERT_TRUE(os::input_mouse_move_send(screen_center(layout.close)));
    ASSERT_TRUE(pump_until(window, [&] { return window.hover_zone_get() == FRAME_ZONE_CLOSE; }));
    ASSERT_TRUE(os::input_mouse_button_send(0, false));
    ASSERT_TRUE(pump_until(window, [&] { return window.pressed_zone_get() == FRAME_ZONE_CLOSE; }));
    ASSERT_TRUE(os::input_mouse_button_send(0, true));
    EXPECT_TRUE(pump_until(window, [&] { return !window.has_handle(); }));
    EXPECT_EQ(window.log, (std::vector<std::string> { "close query" }));
}

// The menu bar underlines the letter after '&' in each title, as the menus do, so that a person sees
// which Alt key opens it: a title with the marker differs from the same title without it by one line
// under its letter, and nowhere else.
TEST_F(X11FrameTest, TheMenuBarUnderlinesTheLetterOfEachTitle)
{
    struct Titles {
        const char* marked;
        const char* plain;
        int32_t letter; // the marked letter's place in the shown title
    };
    static constexpr Titles CASES[]
        = { { "&Songs", "Songs", 0 }, { "I&mport", "Import", 1 }, { "S&earch", "Search", 1 } };
    MenuBar bar;
    for (const Titles& c : CASES) {
        (void)bar.menu_add(c.marked, nullptr);
        (void)bar.menu_add(c.plain, nullptr);
    }
    X11FrameWindow window;
    window.title_set_wide(String(u"Menu bar"));
    window.menu_bar_set(&bar);
    ASSERT_TRUE(window.open(FRAMED | OPEN_ACTIVATE));
    os::WindowHandle handle = window.handle_get();
    ASSERT_TRUE(os::window_move(handle, { 100, 100, 700, 400 }));
    ASSERT_TRUE(pump_until(window, [&] { return os::window_active_get() == handle; }));
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    (void)pump_until(window, [&] { return std::chrono::steady_clock::now() > settle; });
    const os::Rect frame = os::window_rect_get(handle);
    if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS")) {
        // The window as the screen shows it, as a PPM picture for a developer to look at.
        const std::vector<uint32_t> pixels = x11_dialog::screen_pixels_read(frame);
        std::ofstream picture(std::string(folder) + "/menu-bar.ppm", std::ios::binary);
        picture << "P6\n" << frame.right - frame.left << " " << frame.bottom - frame.top << "\n255\n";
        for (const uint32_t p : pixels)
            picture << char(p >> 16) << char(p >> 8) << char(p);
    }
    auto item_pixels = [&](int32_t index) {
        const Rect& r = bar.menu_get(index)->bar_rect;
        return x11_dialog::screen_pixels_read(
            { frame.left + r.left, frame.top + r.top, frame.left + r.right + 1, frame.top + r.bottom + 1 });
    };
    for (int32_t i = 0; i < int32_t(std::size(CASES)); ++i) {
        SCOPED_TRACE(CASES[i].marked);
        const Rect& marked = bar.menu_get(2 * i)->bar_rect;
        ASSERT_EQ(marked.width(), bar.menu_get(2 * i + 1)->bar_rect.width());
        const std::vector<uint32_t> with = item_pixels(2 * i), without = item_pixels(2 * i + 1);
        ASSERT_EQ(with.size(), without.size());
        const int32_t width = marked.right + 1 - marked.left;
        std::vector<int32_t> rows, columns;
        for (size_t p = 0; p < with.size(); ++p)
            if (with[p] != without[p]) {
                rows.push_back(int32_t(p) / width);
                columns.push_back(int32_t(p) % width);
            }
        ASSERT_FALSE(rows.empty()) << "the letter is underlined";
        EXPECT_EQ(*std::min_element(rows.begin(), rows.end()), *std::max_element(rows.begin(), rows.end()))
            << "one line, and nothing else changed";
        const int32_t left = *std::min_element(columns.begin(), columns.end());
        const int32_t right = *std::max_element(columns.begin(), columns.end());
        EXPECT_GE(right - left, 3) << "as wide as a letter";
        // The line stands under the marked letter: at the title's first ink for the first letter, past
        // it for a later one, and within the title.
        const uint32_t background = without[0];
        int32_t ink_left = width, ink_right = -1;
        for (size_t p = 0; p < without.size(); ++p)
            if (without[p] != background) {
                ink_left = std::min(ink_left, int32_t(p) % width);
                ink_right = std::max(ink_right, int32_t(p) % width);
            }
        if (CASES[i].letter == 0)
            EXPECT_LE(std::abs(left - ink_left), 1) << left << " against the ink from " << ink_left;
        else
            EXPECT_GT(left, ink_left + 2) << left << " against the ink from " << ink_left;
        EXPECT_LE(right, ink_right + 1);
    }
    window.menu_bar_set(nullptr);
    (void)window.close(CLOSE_FORCED);
}

} // namespace x11_window_frame_test
