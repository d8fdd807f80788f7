#pragma once
// A typist on an X server, with a connection of its own as xdotool has: keys pressed through XTest as a
// person presses them on the layout in use, and key symbols the layout lacks typed on spare key codes.
// Kept apart from the controls' names (Xlib has a Window too).

#include <cstdint>
#include <memory>
#include <string>

namespace x11_typist {

// Sets the keyboard layout of the named display ("de"); false when setxkbmap fails.
bool keyboard_layout_set(const std::string& display_name, const std::string& layout);

class Typist {
public:
    // Opens its connection to the named display; is_open() tells whether it could.
    explicit Typist(const std::string& display_name);
    ~Typist();
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    bool is_open() const;
    // Whether the server's keyboard focus is on a top-level window of that title.
    bool focus_has_title(const std::string& title);
    // Types a key symbol as a person does on the layout in use: the key that gives it, with Shift when
    // the symbol is on the key's second level. False when no key of the layout gives it.
    bool layout_type(std::uint32_t symbol);
    // Whether the layout in use gives the key symbol on its key's second level, so that a person holds
    // Shift for it (the digits of a French keyboard); false also when no key gives it.
    bool layout_shifted(std::uint32_t symbol);
    // Types a key symbol on the third level of a key of the layout in use, with AltGr (ISO_Level3_Shift)
    // held as a person holds it. False when no key of the layout has it there.
    bool altgr_type(std::uint32_t symbol);
    // Types a key symbol as xdotool does: the symbol is put on a key code of its own that had no symbols
    // and that key is pressed. The codes are given back when the typist goes.
    bool spare_type(std::uint32_t symbol);
    // Presses or lets go of one key by its key symbol's name ("Alt_L", "F4", "y"), as a hand holds a key
    // and lets it go; false when no key of the layout gives it.
    bool key_hold(const std::string& name, bool down);
    // A left click at a point of the screen.
    bool click(int x, int y);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace x11_typist
