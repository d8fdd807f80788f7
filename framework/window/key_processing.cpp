// The key chain of a window: key messages become framework keys (keyboard.h), which run through the
// window's own use, its hotkeys, the process-wide hotkeys and the built-in window shortcuts.

#include "framework/drawing/interface_scaling.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base.h"

namespace {

// A fraction handed to size_step, positive to enlarge and negative to shrink.
constexpr double SIZE_STEP = 0.05;

// Entry points into the popup menu and balloon help code. Each one may be unset, so it is tested
// before the call.
KeyPopupHooks g_popup_hooks;

bool is_keypad_digit_or_add(int32_t code)
{
    return (code >= KEY_PAD_0 && code <= KEY_PAD_9) || code == KEY_PAD_ADD;
}

// Shared by Alt+F4 and Ctrl+F4. Both report the key as used even when this refuses, so a window
// that may not close still swallows it.
bool may_close_by_key(WindowBase& window)
{
    return !window.state_has(WINDOW_STATE_NO_EXIT) && !window.state2_has(WINDOW_STATE2_NO_CLOSE_KEYS)
        && !window.close_command_handled() && !window.state_has(WINDOW_STATE_CLOSE_HANDLED);
}

// Runs for Alt alone. Letters arrive as capitals because key_translate_state gives the shifted
// code with Alt. The mnemonic test comes first but is skipped while a character number is being
// typed on the keypad, so those digits do not open menus.
bool shortcut_alt(WindowBase& window, int32_t code)
{
    if (code >= 0x21 && code <= 0xFF && !alt_keypad_get() && window.menu_bar_mnemonic_open(char32_t(code)))
        return true;
    if (code == key_function(5)) {
        window.refresh();
        return true;
    }
    if (code == KEY_SPACE) {
        window.window_menu_show({}, true);
        return true;
    }
    if (code == key_function(4)) {
        if (may_close_by_key(window))
            window.close(0);
        return true;
    }
    // Alt with keypad digits types a character by its number: the digits are not used.
    if (is_keypad_digit_or_add(code))
        alt_keypad_set(true);
    return false;
}

bool shortcut_ctrl(WindowBase& window, int32_t code, uint32_t modifiers)
{
    if (code == key_function(4)) {
        if (may_close_by_key(window))
            window.close(0);
        return true;
    }
    // The key counts as used even if the window cannot minimize; the size and maximize shortcuts
    // here and in shortcut_shift do the same.
    if (code == key_function(5)) {
        if (!window.state_has(WINDOW_STATE_NO_MINIMIZE) && window.has_minimize_shortcut())
            window.minimize(SHOW_FLAG_BY_KEY);
        return true;
    }
    if (code == key_function(6)) {
        if (!window.state_has(WINDOW_STATE_NO_MAXIMIZE)) {
            // Either the framework's own state or the system's is enough to count as maximized, so
            // the key toggles correctly when just one of them says so.
            if (window.state_has(WINDOW_STATE_MAXIMIZED) || os::window_is_maximized(window.handle_get()))
                window.unmaximize(SHOW_FLAG_BY_KEY);
            else
                window.maximize(SHOW_FLAG_BY_KEY);
        }
        return true;
    }
    // These codes come from the keypad table's Ctrl column; the main keyboard's '+' and '-' do not
    // match and go on to function_key.
    if (code == KEY_PAD_ADD || code == KEY_PAD_SUBTRACT) {
        interface_size_command(code == KEY_PAD_ADD ? COMMAND_INTERFACE_ENLARGE : COMMAND_INTERFACE_SHRINK);
        return true;
    }
    return window.function_key(code, modifiers);
}

bool shortcut_shift(WindowBase& window, int32_t code, uint32_t modifiers)
{
    if (code == key_function(6)) {
        if (!window.state_has(WINDOW_STATE_NO_ENLARGE) && window.has_size_shortcuts())
            window.size_step(SIZE_STEP);
        return true;
    }
    if (code == key_function(7)) {
        if (!window.state_has(WINDOW_STATE_NO_SHRINK) && window.has_size_shortcuts())
            window.size_step(-SIZE_STEP);
        return true;
    }
    return window.function_key(code, modifiers);
}

bool shortcut_ctrl_alt(WindowBase& window, int32_t code, uint32_t modifiers)
{
    if (code == key_function(5)) {
        window.image_to_clipboard(1.0);
        return true;
    }
    if (code == key_function(6)) {
        window.maximize(SHOW_FLAG_BY_KEY | SHOW_FLAG_LEFT_HALF);
        return true;
    }
    if (code == key_function(7)) {
        window.maximize(SHOW_FLAG_BY_KEY | SHOW_FLAG_RIGHT_HALF);
        return true;
    }
    return window.function_key(code, modifiers);
}

// Escape is offered in order: an open popup menu takes it first, then a window that closes on
// Escape, and last function_key.
bool shortcut_none(WindowBase& window, int32_t code, uint32_t modifiers)
{
    if (code == KEY_ESCAPE) {
        if (g_popup_hooks.popup_menu_close && g_popup_hooks.popup_menu_close())
            return true;
        if (window.state2_has(WINDOW_STATE2_ESCAPE_CLOSES)) {
            window.close(0);
            return true;
        }
        return window.function_key(code, modifiers);
    }
    if (code == KEY_PRINT_SCREEN) {
        window.capture_dialog_show();
        // The window can be destroyed while the capture dialog is up, so it must be checked before
        // function_key touches it.
        if (!WindowBase::is_valid(&window))
            return true;
    }
    return window.function_key(code, modifiers);
}

} // namespace

void key_popup_hooks_set(const KeyPopupHooks& hooks)
{
    g_popup_hooks = hooks;
}
const KeyPopupHooks& key_popup_hooks_get()
{
    return g_popup_hooks;
}

// Returns true when the key was used. The order sets priority: key_char, the window's hotkeys, the
// process-wide hotkeys, then the built-in shortcuts, so a hotkey on Ctrl+F4 replaces the built-in
// close.
bool WindowBase::key_process(int32_t code, uint32_t modifiers)
{
    WindowBase* target = this;
    if (target->is_closing())
        return false;
    // An open popup menu takes the key in place of this window, and every later step then works on
    // the menu.
    if (g_popup_hooks.popup_menu_target) {
        WindowBase* menu = g_popup_hooks.popup_menu_target();
        if (menu && menu != target && is_valid(menu))
            target = menu;
    }
    if (target->key_char(code, modifiers))
        return true;
    // key_char may have destroyed the window even though it returned false; the key then counts as
    // used and nothing more is called on it.
    if (!is_valid(target))
        return true;
    // Command 0 means no match. A window hotkey runs its command at once, while a process-wide one
    // is posted and runs later.
    if (int32_t command = target->hotkey_find(code, modifiers)) {
        target->command(command, 0);
        return true;
    }
    if (int32_t command = hotkey_global_find(code, modifiers)) {
        target->command_post(command, 0);
        return true;
    }
    // The cases match exact combinations, so Alt+Shift gets no Alt shortcuts and falls to the
    // default.
    switch (modifiers & KEY_MODIFIER_MASK) {
    case INPUT_ALT:
        return shortcut_alt(*target, code);
    case INPUT_CTRL:
        return shortcut_ctrl(*target, code, modifiers);
    case INPUT_SHIFT:
        return shortcut_shift(*target, code, modifiers);
    case INPUT_CTRL | INPUT_ALT:
        return shortcut_ctrl_alt(*target, code, modifiers);
    case INPUT_CTRL | INPUT_ALT | INPUT_SHIFT:
        if (code == key_function(5)) {
            target->scale_changed();
            return true;
        }
        return target->function_key(code, modifiers);
    case 0:
        return shortcut_none(*target, code, modifiers);
    default:
        return target->function_key(code, modifiers);
    }
}

bool WindowBase::key_down_process(uint32_t virtual_key)
{
    if (is_closing())
        return true;
    // A key that hides the balloon help is spent on that and does nothing else.
    if (g_popup_hooks.balloon_help_hide && g_popup_hooks.balloon_help_hide(m_handle))
        return true;
    // Print Screen runs on its release alone, as systems that report only the release deliver it.
    if (virtual_key == os::VK_SNAPSHOT)
        return false;
    KeyStroke key;
    // Characters typed without Ctrl or Alt are skipped here, so 'a' returns false while Ctrl+A
    // goes into the chain.
    if (!key_translate(virtual_key, key, true))
        return false;
    return key_process(key.code, key.modifiers);
}

bool WindowBase::key_up_process(uint32_t virtual_key, os::LParam lparam)
{
    if (is_closing())
        return true;
    // Releasing Alt ends the typing of a character by number and makes menu mnemonics available
    // again.
    if (virtual_key == os::VK_MENU)
        alt_keypad_set(false);
    KeyStroke key;
    if (!key_translate(virtual_key, key, false))
        return key_up(virtual_key, lparam);
    // Print Screen arrives only as a key release.
    if (virtual_key == os::VK_SNAPSHOT)
        return key_process(key.code, key.modifiers);
    return key_up(virtual_key, lparam);
}

bool WindowBase::sys_key_up_process(uint32_t virtual_key)
{
    alt_keypad_set(false);
    if (is_closing())
        return true;
    KeyStroke key;
    (void)key_translate(virtual_key, key, true);
    return false;
}

void WindowBase::hotkey_add(int32_t code, uint32_t modifiers, int32_t command)
{
    // Duplicates are not checked: for the same key and modifiers the entry added first wins in
    // hotkey_list_find.
    m_hotkeys.push_back({ code, modifiers, command });
}

int32_t WindowBase::hotkey_find(int32_t code, uint32_t modifiers) const
{
    return hotkey_list_find(m_hotkeys, code, modifiers);
}
