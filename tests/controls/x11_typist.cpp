// The typist's side of the X server: XTest key presses and the keymap.

#include "tests/controls/x11_typist.h"

#include "tests/os/x11_test_support.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace x11_typist {

namespace {

    // Presses and releases a key code, with Shift held around it when asked.
    void key_tap(Display* display, KeyCode code, bool shift)
    {
        // The Shift key code is looked up on each tap, because the layout may be changed between
        // two taps.
        const KeyCode shift_code = XKeysymToKeycode(display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(display, shift_code, True, CurrentTime);
        // Shift goes down before the key and comes up after it, so that the server counts it as
        // held at the moment the key is pressed.
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display, shift_code, False, CurrentTime);
        // Xlib buffers requests: XSync sends them and waits until the server has processed them,
        // so the tap has happened there when the call returns.
        XSync(display, False);
    }

} // namespace

// The connection and the keys borrowed from the keymap. The two vectors run in parallel:
// spare_codes[i] is the key that carries spare_symbols[i], so both must grow together. A null
// display means the connection failed, and the typing methods then return false.
struct Typist::State {
    Display* display = nullptr;
    std::vector<KeyCode> spare_codes;
    std::vector<KeySym> spare_symbols;

    // The highest key code without symbols that is not in use yet; 0 when there is none.
    KeyCode spare_code()
    {
        int first = 0, last = 0, per_code = 0;
        XDisplayKeycodes(display, &first, &last);
        // The map holds per_code symbols for each key code, row after row: with first 8 and
        // per_code 7, the row of code 10 starts at index 14.
        KeySym* map = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &per_code);
        KeyCode found = 0;
        for (int code = last; code >= first && !found && map; --code) {
            // A code already handed out is passed over whatever the map says of it.
            bool empty
                = std::find(spare_codes.begin(), spare_codes.end(), KeyCode(code)) == spare_codes.end();
            for (int i = 0; i < per_code && empty; ++i)
                empty = map[(code - first) * per_code + i] == NoSymbol;
            if (empty)
                found = KeyCode(code);
        }
        if (map)
            XFree(map);
        return found;
    }
};

bool keyboard_layout_set(const std::string& display_name, const std::string& layout)
{
    const std::string command = "setxkbmap -display '" + display_name + "' '" + layout + "'";
    // The call waits for the command to end, so the layout is set before anything is typed on it.
    return std::system(command.c_str()) == 0;
}

Typist::Typist(const std::string& display_name)
    : m_state(std::make_unique<State>())
{
    m_state->display = XOpenDisplay(display_name.c_str());
}

Typist::~Typist()
{
    Display* display = m_state->display;
    if (!display)
        return;
    // Each borrowed code gets its empty symbols back. XCloseDisplay sends what is still buffered,
    // so no XSync is needed before it.
    for (KeyCode code : m_state->spare_codes) {
        KeySym none[2] = { NoSymbol, NoSymbol };
        XChangeKeyboardMapping(display, code, 2, none, 1);
    }
    XCloseDisplay(display);
}

bool Typist::is_open() const
{
    return m_state->display != nullptr;
}

bool Typist::focus_has_title(const std::string& title)
{
    return m_state->display && x11_test::focus_has_title(m_state->display, title);
}

bool Typist::layout_type(std::uint32_t symbol)
{
    Display* display = m_state->display;
    // Without a display the code is 0, which is also Xlib's answer for a symbol that no key
    // carries: one test covers both.
    const KeyCode code = display ? XKeysymToKeycode(display, symbol) : 0;
    if (!code)
        return false;
    // Level 0 is what the key gives unshifted. On a US layout 'A' is found on the key whose level
    // 0 is 'a'; the two differ, so Shift is held.
    key_tap(display, code, XkbKeycodeToKeysym(display, code, 0, 0) != symbol);
    return true;
}

bool Typist::layout_shifted(std::uint32_t symbol)
{
    Display* display = m_state->display;
    const KeyCode code = display ? XKeysymToKeycode(display, symbol) : 0;
    return code && XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
}

bool Typist::altgr_type(std::uint32_t symbol)
{
    Display* display = m_state->display;
    const KeyCode altgr = display ? XKeysymToKeycode(display, XK_ISO_Level3_Shift) : 0;
    if (!altgr)
        return false;
    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    // XKeysymToKeycode does not tell the level it found a symbol on, so each key is asked for its
    // level 2, the third counting from 0. The first key that has the symbol there is used.
    for (int code = first; code <= last; ++code)
        if (XkbKeycodeToKeysym(display, KeyCode(code), 0, 2) == symbol) {
            XTestFakeKeyEvent(display, altgr, True, CurrentTime);
            XTestFakeKeyEvent(display, KeyCode(code), True, CurrentTime);
            XTestFakeKeyEvent(display, KeyCode(code), False, CurrentTime);
            XTestFakeKeyEvent(display, altgr, False, CurrentTime);
            XSync(display, False);
            return true;
        }
    return false;
}

bool Typist::spare_type(std::uint32_t symbol)
{
    Display* display = m_state->display;
    if (!display)
        return false;
    const auto known
        = std::find(m_state->spare_symbols.begin(), m_state->spare_symbols.end(), KeySym(symbol));
    if (known != m_state->spare_symbols.end()) {
        // The symbol's index in one vector finds its key in the other. Shift is not needed, as the
        // key carries the symbol on both levels.
        key_tap(display, m_state->spare_codes[std::size_t(known - m_state->spare_symbols.begin())], false);
        return true;
    }
    const KeyCode code = m_state->spare_code();
    if (!code)
        return false;
    // Each symbol keeps its key until the typist goes: the program reads the keymap again when it
    // learns of the change, which may be after the next change was made.
    KeySym symbols[2] = { symbol, symbol };
    XChangeKeyboardMapping(display, code, 2, symbols, 1);
    // The server must have the new mapping before the key is pressed, or the press would carry no
    // symbol.
    XSync(display, False);
    m_state->spare_codes.push_back(code);
    m_state->spare_symbols.push_back(symbol);
    key_tap(display, code, false);
    return true;
}

bool Typist::key_hold(const std::string& name, bool down)
{
    Display* display = m_state->display;
    const KeySym symbol = XStringToKeysym(name.c_str());
    // XStringToKeysym gives NoSymbol for a name it does not know; code 0 then stands for that, for
    // a missing display and for a key the layout lacks.
    const KeyCode code = display && symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
    if (!code)
        return false;
    // Only one half of a keystroke is sent: the key stays down in the server until a second call
    // with down false.
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

bool Typist::click(int x, int y)
{
    Display* display = m_state->display;
    if (!display)
        return false;
    // A button event carries no position of its own, so the pointer is moved first. Screen -1
    // means the screen the pointer is on.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

} // namespace x11_typist
