// The real chooser on the test X server: a user who types a path into it (Ctrl+L, the path, Enter)
// picks that file; one who presses Esc cancels. The keys are typed with XTest from a thread with a
// connection of its own, once the chooser's window is shown and holds the keyboard focus.

#include "framework/platform/file_dialog.h"
#include "framework/platform/last_error.h"
#include "framework/platform/shell.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr auto WINDOW_WAIT = std::chrono::seconds(30);
constexpr auto POLL_SLICE = std::chrono::milliseconds(20);

int errors_tolerated(Display*, XErrorEvent*) { return 0; } // windows of other clients come and go

::Window window_find(Display* display, ::Window window, const std::string& title)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return window;
    }
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = window_find(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

void key_type(Display* display, KeySym symbol, bool control = false)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    const KeyCode shift_code = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode control_code = XKeysymToKeycode(display, XK_Control_L);
    if (control)
        XTestFakeKeyEvent(display, control_code, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shift_code, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(display, control_code, False, CurrentTime);
    XSync(display, False);
}

// Waits for the chooser's window, gives it the keyboard focus (there is no window manager to do it)
// and types: a path through the location entry, or Esc when the path is empty. Reports whether the
// window came.
bool chooser_answer(const std::string& title, const std::string& path)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XSetErrorHandler(errors_tolerated);
    const auto deadline = std::chrono::steady_clock::now() + WINDOW_WAIT;
    ::Window window = 0;
    bool focused = false;
    while (!focused && std::chrono::steady_clock::now() < deadline) {
        if (!window)
            window = window_find(display, DefaultRootWindow(display), title);
        XWindowAttributes attributes {};
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            focused = focus == window;
        }
        if (!focused)
            std::this_thread::sleep_for(POLL_SLICE);
    }
    if (focused) {
        if (path.empty()) {
            key_type(display, XK_Escape);
        } else {
            key_type(display, XK_l, true);
            for (unsigned char c : path)
                key_type(display, KeySym(c));
            key_type(display, XK_Return);
        }
    }
    XCloseDisplay(display);
    return focused;
}

class X11FileDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        m_title = "Chooser test " + std::to_string(getpid());
        m_folder.write("pick-me.txt", "x");
        m_folder.write("other.log", "x");
    }
    TestFolder m_folder;
    std::string m_title;
};

TEST_F(X11FileDialogTest, TypingAPathPicksThatFileAndEscCancels)
{
    const String folder = m_folder.wide("");
    String title;
    title.assign_widened_cstr(m_title.c_str());

    bool came = false;
    std::thread user([&] { came = chooser_answer(m_title, m_folder.at("pick-me.txt")); });
    String path = folder;
    const bool chosen = file_dialog_run(os::WindowHandle {}, FILE_DIALOG_MUST_EXIST, path, String(u"Text|*.txt|All|*.*"),
                                        String(), title);
    user.join();
    ASSERT_TRUE(came);
    ASSERT_TRUE(chosen) << last_error_get();
    EXPECT_TRUE(path.equals_wide(m_folder.wide("pick-me.txt")));

    std::thread leaving([&] { came = chooser_answer(m_title, std::string()); });
    String kept = folder;
    const bool cancelled = !file_dialog_run(os::WindowHandle {}, 0, kept, String(), String(), title);
    leaving.join();
    ASSERT_TRUE(came);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(last_error_get(), ERROR_CANCELLED);
    EXPECT_TRUE(kept.equals_wide(folder));
}

} // namespace
