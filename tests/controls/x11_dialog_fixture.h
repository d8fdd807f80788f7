#pragma once
// Dialogs and message windows driven on the X server as a user drives them: real key presses and
// pointer clicks through XTest, awaited by running the message loop until what they should do has
// happened, and the screen's pixels read back from the server.
//
// The screen is read in x11_dialog_screen.cpp, apart from the controls' names (Xlib has a Window too).

#include "framework/controls/control.h"
#include "framework/controls/window.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/os/window/window_system.h"
#include "framework/window/keyboard.h"
#include "tests/controls/x11_server_windows.h"
#include "tests/window/x11_window_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace x11_dialog {

constexpr uint32_t TIMER_AWAIT_TICK = 4251;

// Runs the message loop as a modal loop does (keys translated into characters) until `done` holds or
// the time is up; a short timer of the window keeps the loop turning.
inline bool await(os::WindowHandle ticker, const std::function<bool()>& done, int timeout_ms = 8000)
{
    os::timer_set(ticker, TIMER_AWAIT_TICK, 20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    os::Message message;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (os::message_get(message) <= 0)
            break;
        os::message_translate(message);
        os::message_dispatch(message);
    }
    if (os::window_is_valid(ticker))
        os::timer_kill(ticker, TIMER_AWAIT_TICK);
    return done();
}

// Whether a window has painted all it has to: once at least, with no layout pass waiting (a pass
// invalidates what it moves) and nothing of it or of its child windows left to paint. Its paint comes
// after every posted message, so a busy machine may show it late: a test that reads the screen waits
// for this first, never for a time.
inline bool paint_settled(WindowBase& window)
{
    if (!window.has_handle() || !window.state2_has(WINDOW_STATE2_PAINTED_ONCE) || window.layout_pending())
        return false;
    std::vector<os::WindowHandle> pending { window.handle_get() };
    while (!pending.empty()) {
        const os::WindowHandle handle = pending.back();
        pending.pop_back();
        os::Rect invalid;
        if (os::window_update_rect_get(handle, invalid))
            return false;
        for (os::WindowHandle child : os::window_children_get(handle))
            pending.push_back(child);
    }
    return true;
}

// Whether the server's keyboard focus is on the window or inside it.
inline bool server_focus_in(os::WindowHandle window)
{
    return os::window_is_valid(window) && os::window_foreground_get() == window;
}

// Types a key list ("Shift+H, i, Tab") into the window, which must hold the focus.
inline bool type(os::WindowHandle window, const char* keys)
{
    std::vector<KeyStroke> list;
    if (key_list_parse(list, String(keys)) <= 0)
        return false;
    return key_list_type(window, list);
}

// The centre of a control in screen pixels.
inline os::Point control_centre_screen(Window& window, Control& control)
{
    const Rect b = control.bounds_get();
    return os::window_client_to_screen(
        window.handle_get(), os::Point { (b.left + b.right) / 2, (b.top + b.bottom) / 2 });
}

// Moves the pointer to a screen point and clicks the left button there.
inline bool click_at(os::Point screen)
{
    return os::input_mouse_move_send(screen) && os::input_mouse_button_send(0, false)
        && os::input_mouse_button_send(0, true);
}

// A rectangle of the screen as the server shows it, 0x00RRGGBB per pixel, row by row.
struct ScreenImage {
    os::Rect rect {};
    std::vector<uint32_t> pixels;
    int32_t width() const { return rect.right - rect.left; }
    int32_t height() const { return rect.bottom - rect.top; }
    uint32_t at(int32_t x, int32_t y) const
    {
        return pixels[size_t(y - rect.top) * size_t(width()) + size_t(x - rect.left)];
    }
    // The distinct colours within a part (screen coordinates, right and bottom excluded).
    size_t colours_in(os::Rect part) const
    {
        std::set<uint32_t> colours;
        for (int32_t y = std::max(part.top, rect.top); y < std::min(part.bottom, rect.bottom); ++y)
            for (int32_t x = std::max(part.left, rect.left); x < std::min(part.right, rect.right); ++x)
                colours.insert(at(x, y));
        return colours.size();
    }
    // The most frequent colour within a part.
    uint32_t dominant(os::Rect part) const
    {
        std::map<uint32_t, int32_t> counts;
        for (int32_t y = std::max(part.top, rect.top); y < std::min(part.bottom, rect.bottom); ++y)
            for (int32_t x = std::max(part.left, rect.left); x < std::min(part.right, rect.right); ++x)
                counts[at(x, y)]++;
        uint32_t best = 0xFFFFFFFF;
        int32_t most = 0;
        for (const auto& [colour, count] : counts)
            if (count > most) {
                best = colour;
                most = count;
            }
        return best;
    }
    // The pixels within a part that differ from the colour.
    int32_t count_other_than(os::Rect part, uint32_t colour) const
    {
        int32_t count = 0;
        for (int32_t y = std::max(part.top, rect.top); y < std::min(part.bottom, rect.bottom); ++y)
            for (int32_t x = std::max(part.left, rect.left); x < std::min(part.right, rect.right); ++x)
                count += at(x, y) != colour;
        return count;
    }
};

std::vector<uint32_t> screen_pixels_read(os::Rect rect);
// Replaces the resources (RESOURCE_MANAGER) of the named display's root window, "Xft.dpi:\t144\n" for
// one; meant for a test's own server. False without the display.
bool display_resources_set(const std::string& display_name, const std::string& resources);
// The screen position of the top-left corner of the innermost window under a screen point, as the X
// server has it; (-1, -1) without the display.
os::Point server_window_origin_at(os::Point screen);
// Writes a rectangle of the screen as a binary PPM file into the folder TEMBROLA_SCREENSHOTS names
// (nothing without it), for a developer to look at; false when it cannot be written.
inline bool screenshot_save(os::Rect rect, const char* name)
{
    const char* folder = std::getenv("TEMBROLA_SCREENSHOTS");
    if (!folder)
        return true;
    const std::vector<uint32_t> pixels = screen_pixels_read(rect);
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (pixels.size() != size_t(width) * size_t(height))
        return false;
    std::FILE* file = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = { uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p) };
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}

inline ScreenImage screen_read(os::Rect rect)
{
    ScreenImage image;
    image.rect = rect;
    image.pixels = screen_pixels_read(rect);
    if (image.pixels.size() != size_t(image.width()) * size_t(image.height()))
        image.rect = { rect.left, rect.top, rect.left, rect.top };
    return image;
}

// A rectangle of a window's client area (inclusive) on the screen (right and bottom excluded).
inline os::Rect screen_rect_of(os::WindowHandle window, const Rect& r)
{
    os::Point const origin = os::window_client_to_screen(window, os::Point { 0, 0 });
    return { origin.x + r.left, origin.y + r.top, origin.x + r.right + 1, origin.y + r.bottom + 1 };
}

// The client area of a window on the screen.
inline os::Rect client_screen_rect(os::WindowHandle window)
{
    os::Rect const client = os::window_client_rect_get(window);
    os::Point const origin = os::window_client_to_screen(window, os::Point { 0, 0 });
    return { origin.x, origin.y, origin.x + client.right - client.left,
        origin.y + client.bottom - client.top };
}

// The controls the window arranged itself (those of the builder's arrange list and the controls inside
// them are checked through their containers' bounds).
inline std::vector<Control*> arranged(DialogWindow& dialog)
{
    std::vector<Control*> out;
    const ControlPositionList& list = dialog.builder_get().arrange_list_get();
    for (int32_t i = 0; i < list.count(); ++i)
        if (Control* control = list.data()[i].control; control && control->visible_get())
            out.push_back(control);
    return out;
}

inline bool overlap(const Rect& a, const Rect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

inline std::string describe(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + ","
        + std::to_string(r.bottom);
}

// What holds for every dialog on the screen: the frame on the screen, every control of the builder
// inside the client area and not empty, the arranged ones apart from each other, and the client area
// not much larger than what its controls need.
inline void expect_sound_layout(DialogWindow& dialog)
{
    os::Rect const placed = os::window_rect_get(dialog.handle_get());
    os::Size const screen = os::screen_size_get();
    SCOPED_TRACE("window " + std::to_string(placed.left) + "," + std::to_string(placed.top) + " - "
        + std::to_string(placed.right) + "," + std::to_string(placed.bottom));
    EXPECT_GE(placed.left, 0);
    EXPECT_GE(placed.top, 0);
    EXPECT_LE(placed.right, screen.width);
    EXPECT_LE(placed.bottom, screen.height);
    const int32_t font = dialog.control_font_height_get();
    EXPECT_GE(font, 8) << "the control font is measured";
    const Size client = dialog.client_size_get();
    EXPECT_GE(client.width, 20 * font) << "not a sliver";
    Rect used { client.width, client.height, 0, 0 };
    for (int32_t i = 0; i < dialog.builder_get().control_count(); ++i) {
        Control* control = dialog.builder_get().control_at(i);
        if (!control->visible_get())
            continue;
        const Rect b = control->bounds_get();
        SCOPED_TRACE("control " + std::to_string(i) + " at " + describe(b));
        EXPECT_GE(b.left, 0);
        EXPECT_GE(b.top, 0);
        EXPECT_LT(b.right, client.width);
        EXPECT_LT(b.bottom, client.height);
        EXPECT_GE(b.width(), 8);
        EXPECT_GE(b.height(), 2);
        used = { std::min(used.left, b.left), std::min(used.top, b.top), std::max(used.right, b.right),
            std::max(used.bottom, b.bottom) };
    }
    EXPECT_LT(client.height - used.bottom, 4 * font) << "no large empty band under the controls";
    const std::vector<Control*> top = arranged(dialog);
    for (size_t i = 0; i < top.size(); ++i)
        for (size_t j = i + 1; j < top.size(); ++j)
            EXPECT_FALSE(overlap(top[i]->bounds_get(), top[j]->bounds_get()))
                << "arranged controls " << i << " (" << describe(top[i]->bounds_get()) << ") and " << j
                << " (" << describe(top[j]->bounds_get()) << ") overlap";
}

} // namespace x11_dialog

// A dialog run by a script in its before_modal; it ends itself with Cancel when the script hangs.
inline constexpr uint32_t TIMER_SCRIPT_GIVE_UP = 4252;
class ScriptedDialog : public DialogWindow {
public:
    std::function<void()> script;
    bool gave_up = false;
    void before_modal() override
    {
        timer_set(20000, TIMER_SCRIPT_GIVE_UP);
        if (script)
            script();
    }
    void timer(uint32_t id) override
    {
        if (id != TIMER_SCRIPT_GIVE_UP) {
            DialogWindow::timer(id);
            return;
        }
        gave_up = true;
        end_with(DIALOG_RESULT_CANCEL);
    }
};

// The program's main window in these tests: it can end a modal window that hangs (give_up_arm).
class X11MainWindow : public Window {
public:
    static constexpr uint32_t TIMER_GIVE_UP = 4253;
    // Calls `give_up` once after the time unless disarmed first.
    void give_up_arm(uint32_t ms, std::function<void()> give_up)
    {
        m_give_up = std::move(give_up);
        timer_set(ms, TIMER_GIVE_UP);
    }
    void give_up_disarm()
    {
        timer_kill(TIMER_GIVE_UP);
        m_give_up = nullptr;
    }
    bool gave_up = false;
    void timer(uint32_t id) override
    {
        if (id != TIMER_GIVE_UP) {
            Window::timer(id);
            return;
        }
        timer_kill(TIMER_GIVE_UP);
        gave_up = true;
        if (auto give_up = std::move(m_give_up))
            give_up();
    }

private:
    std::function<void()> m_give_up;
};

// The window layer on the X server with the program's main window open: dialogs and message windows
// open over it, as they do in the program (the first window opened is the main window, whose close
// ends the program's loop).
class X11DialogTest : public X11WindowLayerTest {
protected:
    void SetUp() override
    {
        X11WindowLayerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(plain_window_create(main_window, u"Main", { 0, 0 }, { 1200, 900 }));
    }
    void TearDown() override
    {
        if (main_window.has_handle())
            (void)main_window.close(CLOSE_FORCED | CLOSE_NO_FADE);
        X11WindowLayerTest::TearDown();
    }
    X11MainWindow main_window;
};
