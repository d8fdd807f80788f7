// The keyboard side of the X11 backend that reads the server's keymap: the input method, and the
// lookups between virtual keys and characters for the layout in use.
//
// Virtual keys follow the symbol a key gives without modifiers (key_event in backend_x11.cpp), so a
// virtual key stands for the key that gives its symbol at the base level; the character it types is
// the symbol at the level the modifiers select, in the keyboard's active group.

#include "framework/os/x11/backend_x11_internal.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <clocale>
#include <cstring>
#include <string>
#include <string_view>
#include <xkbcommon/xkbcommon.h>

namespace os::detail {

namespace {

    bool is_c_locale(const char* name)
    {
        return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
    }

    char32_t utf8_first(std::string_view text)
    {
        std::u16string u = utf8_to_utf16(text);
        if (u.empty())
            return 0;
        if (u.size() >= 2 && u[0] >= 0xD800 && u[0] <= 0xDBFF)
            return 0x10000 + ((char32_t(u[0]) - 0xD800) << 10) + (char32_t(u[1]) - 0xDC00);
        return u[0];
    }

} // namespace

// The input method (XIM) composes dead keys and brings text from input method servers (CJK input):
// XMODIFIERS names the server, as "@im=ibus". Xlib opens the method for the locale that LC_CTYPE names
// at that moment and keeps its converter afterwards, so when the program runs in the C locale the
// user's locale is named only while the method opens: the process's locale is the same afterwards.
void X11Backend::input_method_open()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string previous = current ? current : "C";
    bool borrowed = is_c_locale(current) && std::setlocale(LC_CTYPE, "") != nullptr;
    if (!XSupportsLocale() && borrowed) {
        std::setlocale(LC_CTYPE, previous.c_str());
        borrowed = false;
    }
    XSetLocaleModifiers("");
    m_input_method = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (!m_input_method) {
        // No server answers for XMODIFIERS: the built-in method still composes.
        XSetLocaleModifiers("@im=none");
        m_input_method = XOpenIM(m_display, nullptr, nullptr, nullptr);
    }
    if (borrowed)
        std::setlocale(LC_CTYPE, previous.c_str());
}

void X11Backend::input_method_focus(::Window native, bool focused)
{
    auto context = m_contexts.find(native);
    if (context == m_contexts.end())
        return;
    if (focused)
        XSetICFocus(context->second);
    else
        XUnsetICFocus(context->second);
}

void X11Backend::input_method_commit(XKeyEvent& event)
{
    ::Window top = event.window;
    if (WindowRecord* r = record_get(window_top_level_get(handle_of(event.window))))
        top = ::Window(r->native);
    auto context = m_contexts.find(top);
    if (context == m_contexts.end())
        return;
    std::string text(64, '\0');
    KeySym symbol = 0;
    Status status = 0;
    int length = Xutf8LookupString(context->second, &event, text.data(), int(text.size()), &symbol, &status);
    if (status == XBufferOverflow) {
        text.resize(std::size_t(length));
        length = Xutf8LookupString(context->second, &event, text.data(), int(text.size()), &symbol, &status);
    }
    if ((status != XLookupChars && status != XLookupBoth) || length <= 0)
        return;
    text.resize(std::size_t(length));
    // Each character arrives as a key of the input method (VK_PROCESSKEY) that types it.
    std::u16string units = utf8_to_utf16(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        RawInput raw;
        raw.kind = RawInput::Kind::Key;
        raw.virtual_key = VK_PROCESSKEY;
        raw.character = c;
        raw_input_queue(raw);
        raw.up = true;
        raw.character = 0;
        raw_input_queue(raw);
    }
}

// A key press the input method took (the dead key of a composition, a key for its server) still comes as
// the input method's key (VK_PROCESSKEY), without a character, as on Windows: a key was pressed, so Alt
// held around it was not pressed alone (AltGr with a dead key does not open the menu bar).
void X11Backend::input_method_key_taken()
{
    RawInput raw;
    raw.kind = RawInput::Kind::Key;
    raw.virtual_key = VK_PROCESSKEY;
    raw_input_queue(raw);
    raw.up = true;
    raw_input_queue(raw);
}

char32_t X11Backend::key_event_character(XKeyEvent& event)
{
    char buffer[64] = {};
    KeySym symbol = 0;
    ::Window top = event.window;
    if (WindowRecord* r = record_get(window_top_level_get(handle_of(top))))
        top = ::Window(r->native);
    if (auto context = m_contexts.find(top); context != m_contexts.end()) {
        Status status = 0;
        int length = Xutf8LookupString(context->second, &event, buffer, sizeof buffer - 1, &symbol, &status);
        if ((status != XLookupChars && status != XLookupBoth) || length <= 0)
            return 0;
        return utf8_first(std::string_view(buffer, std::size_t(length)));
    }
    // Without an input method XLookupString gives control codes, ASCII and Latin-1 as bytes, and nothing
    // for symbols beyond Latin-1: those type the symbol's character.
    int length = XLookupString(&event, buffer, sizeof buffer - 1, &symbol, nullptr);
    if (length <= 0)
        return xkb_keysym_to_utf32(xkb_keysym_t(symbol));
    if (length == 1)
        return static_cast<unsigned char>(buffer[0]);
    return utf8_first(std::string_view(buffer, std::size_t(length)));
}

char32_t X11Backend::key_character(std::uint32_t virtual_key, const KeyModifiers& state)
{
    if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_DIVIDE)
        return virtual_key_character_us(virtual_key, state); // the keypad is the same everywhere
    unsigned long base = virtual_key_to_keysym(virtual_key);
    KeyCode code = base ? XKeysymToKeycode(m_display, KeySym(base)) : 0;
    if (!code)
        return 0;
    XkbStateRec keyboard {};
    XkbGetState(m_display, XkbUseCoreKbd, &keyboard);
    bool alt_gr = state.ctrl && state.alt;
    int level = (state.shift ? 1 : 0) + (alt_gr ? 2 : 0);
    KeySym symbol = XkbKeycodeToKeysym(m_display, code, keyboard.group, level);
    if (symbol == NoSymbol && level >= 2)
        return 0;
    if (symbol == NoSymbol)
        symbol = XkbKeycodeToKeysym(m_display, code, keyboard.group, 0);
    // Caps Lock turns the case of letters.
    if (state.caps_lock) {
        KeySym lower = 0, upper = 0;
        XConvertCase(symbol, &lower, &upper);
        if (lower != upper)
            symbol = symbol == lower ? upper : lower;
    }
    char32_t c = xkb_keysym_to_utf32(xkb_keysym_t(symbol));
    if (state.ctrl && !state.alt) {
        // Control codes, as the keyboard driver makes them.
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))
            return (c & 0x1F);
        return virtual_key_character_us(virtual_key, state);
    }
    if (state.alt && !state.ctrl)
        return 0;
    return c;
}

std::int16_t X11Backend::character_key(char32_t character)
{
    xkb_keysym_t symbol = xkb_utf32_to_keysym(std::uint32_t(character));
    if (symbol == XKB_KEY_NoSymbol)
        return -1;
    KeyCode code = XKeysymToKeycode(m_display, KeySym(symbol));
    if (!code)
        return -1;
    XkbStateRec keyboard {};
    XkbGetState(m_display, XkbUseCoreKbd, &keyboard);
    // The modifiers of each level: plain, Shift, AltGr (Ctrl with Alt), Shift with AltGr.
    static constexpr std::int16_t LEVEL_MODIFIERS[] = { 0, 1, 6, 7 };
    for (int level = 0; level < 4; ++level) {
        if (XkbKeycodeToKeysym(m_display, code, keyboard.group, level) != KeySym(symbol))
            continue;
        KeyModifiers none;
        bool extended = false;
        KeySym base = XkbKeycodeToKeysym(m_display, code, keyboard.group, 0);
        std::uint32_t vk = keysym_to_virtual_key(base, 0, none, extended);
        if (!vk)
            return -1;
        return std::int16_t((LEVEL_MODIFIERS[level] << 8) | vk);
    }
    return -1;
}

} // namespace os::detail
