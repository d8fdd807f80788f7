// The control root's focus, keys, commands and context menu.

#include "framework/controls/control.h"
#include "framework/controls/window.h"

#include <algorithm>

using namespace control_state;

// ---- Focus ----

bool Control::focus_accept() const
{
    // The test focus_set applies before taking the focus; giving it up is not subject to it.
    return usable_get() && !state_has(NOT_TAB_STOP);
}

bool Control::focus_request(bool take)
{
    if (!m_window)
        return false;
    if (take) {
        // The control's own mark is not enough: the window has to name it as its focus control as
        // well, otherwise the keys go elsewhere and the request is passed on.
        if (has_focus() && m_window->focus_control_get() == this)
            return true;
        return m_window->focus_set(this, true);
    }
    m_window->focus_drop(this);
    return true;
}

// Tells whether the window's keys reach this control, directly or through a container above it.
// The focus root itself is still compared before the walk stops there. Without a window or a focus
// control the answer is false.
bool Control::window_focus_holds() const
{
    Control* focus = m_window ? m_window->focus_control_get() : nullptr;
    for (const Control* c = this; c; c = c->m_parent) {
        if (c == focus)
            return true;
        // A focus root (an item of a group) takes the window's focus itself: a container above it that
        // holds the focus (the drawer after a click on its tabs) does not hold it for the item.
        if (c->state_has(FOCUS_ROOT))
            return false;
    }
    return false;
}

bool Control::focus_set(bool take, bool notify)
{
    // A control marked focused while the window's keys go elsewhere is not focused for the person:
    // taking the focus again gives it the keys.
    const bool keys_elsewhere
        = take && has_focus() && m_window && !state_has(BEING_FOCUSED) && !window_focus_holds();
    // Nothing to do when the mark is already right, unless the control is marked but the keys go
    // elsewhere.
    if (has_focus() == take && !keys_elsewhere)
        return true;
    if (take && !focus_accept())
        return false;
    // A control that takes the focus by itself (a click into it) takes the window's keyboard focus too:
    // the window routes keys to its focus control, not to whichever control is marked focused.
    if (take && m_window && !state_has(BEING_FOCUSED) && !window_focus_holds()
        && m_window->focus_set(this, notify))
        return true;
    // The notifications below can run code that destroys this control or its window. The serial
    // and the window pointer are kept in locals so that alive can check both without reading
    // members of a dead object.
    const int32_t serial = m_serial;
    Window* window = m_window;
    auto alive = [&] { return is_same(this, serial) && (!window || WindowBase::is_valid(window)); };
    if (notify && window) {
        window->control_focus_changing(this, take);
        if (!alive())
            return false;
    }
    state_set(FOCUSED, take);
    if (!take) {
        // Remembered before focus_child_clear, which takes the focus from the child.
        if (state_has(REMEMBERS_FOCUS_CHILD))
            m_remembered_focus_child = m_focus_child;
        focus_child_clear(notify);
        if (!alive())
            return false;
    }
    if (m_parent)
        m_parent->focus_child_set(this, take);
    // Each ancestor hears of the change, nearest first. The check has to follow every call, since
    // the next step reads on through the parents.
    for (Control* p = m_parent; p; p = p->m_parent) {
        p->child_focus_changed(this, take);
        if (!alive())
            return false;
    }
    // Coming back to a container restores the child that had the focus when it left. The child is
    // focused without notifying the window, which is told only about the container.
    if (take && state_has(REMEMBERS_FOCUS_CHILD) && m_remembered_focus_child
        && is_valid(m_remembered_focus_child))
        m_remembered_focus_child->focus_set(true, false);
    if (notify && window) {
        window->control_focus_changed(this, take);
        if (!alive())
            return false;
    }
    // Has to follow the change of the FOCUSED state: mark_update refuses to set the mark on a
    // control that still has the focus.
    mark_update(!take);
    hot_set(false);
    invalidate();
    focus_changed(take);
    return true;
}

bool Control::focus_chain_is() const
{
    if (has_focus())
        return true;
    if (state_has(OUTSIDE_FOCUS_CHAIN) || state_has(NOT_TAB_STOP))
        return false;
    return m_parent ? m_parent->focus_chain_is() : false;
}

void Control::mark_update(bool value)
{
    if (state_has(MARKED) == value || m_parent)
        return;
    // Setting the mark needs MARK_ON_BLUR and a control without the focus; clearing it is not
    // restricted.
    if (value && (!state_has(MARK_ON_BLUR) || has_focus()))
        return;
    state_set(MARKED, value);
    marked_changed();
    invalidate();
    for (Control* child : std::vector<Control*>(m_subcontrols))
        child->mark_update(value);
}

void Control::click_focus_set(bool allowed, bool deep)
{
    // The state bit is the inverse of the argument. Without deep, the subcontrols keep their own
    // setting.
    state_set(NO_CLICK_FOCUS, !allowed);
    if (deep)
        for (Control* child : m_subcontrols)
            child->click_focus_set(allowed, true);
}

// The walk starts at the control's parent and ends below this one, so the innermost folder
// container decides. Only when there is none does the control ask for the focus directly.
void Control::focus_pass_to(Control* control)
{
    if (!control)
        return;
    // A folder container between the control and this one shows the page that holds it.
    for (Control* p = control->m_parent; p && p != this; p = p->m_parent)
        if (p->folder_container_is()) {
            p->child_focus_show(control);
            return;
        }
    control->focus_request(true);
}

void Control::focus_release(bool notify)
{
    if (!has_focus())
        return;
    if (m_window)
        m_window->focus_clear(notify);
    // Clearing the focus can destroy this control, so it is checked before being written to.
    // Forgetting the child keeps a later focus_set from sending the focus back to it.
    if (is_valid(this))
        m_remembered_focus_child = nullptr;
}

void Control::tabstop_set(bool tab_stop)
{
    state_set(NOT_TAB_STOP, !tab_stop);
    if (!tab_stop && has_focus() && m_window)
        m_window->focus_drop(this);
    if (!is_valid(this))
        return;
    // Switching off reaches every subcontrol, while switching on leaves out scrollbars, so they do
    // not become tab stops. The loop runs over a copy because the calls may change the list.
    for (Control* child : std::vector<Control*>(m_subcontrols))
        if (!tab_stop || child->type_get() != CONTROL_TYPE_SCROLLBAR)
            child->tabstop_set(tab_stop);
}

// ---- Keys ----

void Control::hotkey_add(int32_t key, uint32_t modifiers, int32_t command)
{
    // The key fills the lower 32 bits and the modifiers the upper ones: key 65 with modifiers 2
    // gives 2 * 2^32 + 65. The cast through uint32_t keeps a negative key from spilling its sign
    // into the modifiers. hotkey_find must build the code in the same way.
    const int64_t code = int64_t(uint32_t(key)) | (int64_t(modifiers) << 32);
    // A combination that is already present gets the new command, so the list holds no duplicates.
    for (auto& entry : m_hotkeys)
        if (entry.first == code) {
            entry.second = command;
            return;
        }
    m_hotkeys.emplace_back(code, command);
}

int32_t Control::hotkey_find(int32_t key, uint32_t modifiers) const
{
    const int64_t code = int64_t(uint32_t(key)) | (int64_t(modifiers) << 32);
    for (const auto& entry : m_hotkeys)
        if (entry.first == code)
            return entry.second;
    // 0 means no hotkey, and command_dispatch rejects it as an id.
    return 0;
}

bool Control::key_press(int32_t key, uint32_t modifiers)
{
    if (key_down(key, modifiers))
        return true;
    // F1 opens help only if the control did not use the key itself and the three lowest modifier
    // bits are clear. The key counts as handled even when no help was found.
    if (key == int32_t(KEY_F1) && (modifiers & 7) == 0) {
        command_dispatch(COMMAND_CONTROL_HELP, 0, this);
        return true;
    }
    return false;
}

// ---- Commands ----

bool Control::command_dispatch(int32_t id, uint32_t flags, Control*)
{
    if (id <= 0 || id == COMMAND_NONE)
        return false;
    const int32_t serial = m_serial;
    Window* window = m_window;
    // The window gets the first chance, unless the flag forbids it; then the command climbs from
    // this control through its parents, and only at the end does it go to the window as a general
    // command.
    if (window && !(flags & COMMAND_NO_WINDOW_FIRST) && window->control_command(this, id))
        return true;
    // A control destroyed by its command counts as having handled it, so the caller stops as well.
    if (!is_same(this, serial))
        return true;
    for (Control* c = this; c; c = c->m_parent) {
        if (c->command_handle(id))
            return true;
        if (!is_same(this, serial))
            return true;
    }
    if (id == COMMAND_CONTROL_HELP)
        return help_open();
    if ((flags & COMMAND_TO_WINDOW) && window && WindowBase::is_valid(window)) {
        window->command(id, 0);
        return true;
    }
    return false;
}

bool Control::window_command(int32_t id, Control*)
{
    if (id <= 0 || !m_window)
        return false;
    // Goes past the controls straight to the window and returns the window's answer, unlike
    // command_dispatch.
    return m_window->command(id, 0);
}

bool Control::command_handle(int32_t id)
{
    switch (id) {
    case COMMAND_CONTROL_MENU:
        // The empty points make context_menu_show place the menu by the control's anchor.
        context_menu_show({ POINT_NONE, POINT_NONE }, { POINT_NONE, POINT_NONE }, 0);
        return true;
    case COMMAND_LOAD_DEFAULT_VALUE:
        value_reset();
        return true;
    case COMMAND_MENU_BUTTON: {
        const Point corner { m_bounds.right, m_bounds.bottom };
        context_menu_show({ POINT_NONE, POINT_NONE }, corner, 384);
        return true;
    }
    case COMMAND_CONTROL_IMAGE_COPY:
        image_capture(0, 1.0);
        return true;
    case COMMAND_CONTROL_IMAGE_CAPTURE:
        capture_ask();
        return true;
    default:
        break;
    }
    if (id >= COMMAND_FONT_STEP_FIRST && id <= COMMAND_FONT_STEP_LAST) {
        // The command is consumed even when the size is not adjustable, so it does not climb on to
        // a parent. With Normal at 12902 in the menu, Large at 12904 gives step 2. The new line
        // heights call for a fresh layout of the whole window.
        if (state_has(FONT_STEP_ADJUSTABLE)) {
            font_step_set(id - COMMAND_FONT_STEP_NORMAL, true);
            if (m_window) {
                m_window->relayout();
                if (m_window->has_handle())
                    os::window_invalidate(m_window->handle_get(), nullptr);
            }
        }
        return true;
    }
    return false;
}

// ---- Context menu ----

MenuOption* Control::menu_option_add(const String& text, int32_t command, CommandImage* image, uint32_t flags)
{
    if (command <= 0 || command == COMMAND_NONE)
        return nullptr;
    return m_menu.option_add(text, command, image, flags);
}

MenuOption* Control::menu_keystroke_add(
    const String& text, int32_t key, int32_t modifiers, CommandImage* image, uint32_t flags)
{
    // -1 has to be refused before the cast below, which would turn it into a set of all modifier
    // bits.
    if (key == 0 || modifiers == -1)
        return nullptr;
    return m_menu.keystroke_option_add(text, key, uint32_t(modifiers), image, flags);
}

void Control::menu_separator_add()
{
    m_menu.separator_add();
}

MenuOption* Control::menu_value_option_add(const String& text, int32_t command, int32_t value, uint32_t flags)
{
    if (command <= 0 || command == COMMAND_NONE)
        return nullptr;
    return m_menu.value_option_add(text, command, value, flags);
}

// Fills the menu from this control upwards and returns whether it holds anything to choose. The
// window can call the menu off before it is filled and can add to it after the controls have.
bool Control::context_menu_build(Menu& menu, int32_t request_flags, Point point)
{
    if (!m_window)
        return false;
    m_menu_request = request_flags;
    if (m_window->context_menu_opening(this, menu, point))
        return false;
    bool any_topic = false;
    for (Control* c = this; c; c = c->m_parent) {
        // Options added by context_menu_options are valid for this opening only. The count taken
        // here separates them from the permanent ones, and they are removed from the end once
        // copied; otherwise they would pile up with each opening.
        const int32_t before = c->m_menu.count();
        const bool stop = c->context_menu_options(c->m_menu, point, request_flags);
        // Stopping drops all options of this control, the permanent ones too, and those of its
        // parents. Options already copied from the controls below stay in the menu.
        if (stop) {
            while (c->m_menu.count() > before)
                c->m_menu.option_remove(c->m_menu.count() - 1);
            break;
        }
        for (int32_t i = 0; i < c->m_menu.count(); ++i) {
            const MenuOption* option = c->m_menu.option_get(i);
            // Flag 8 limits an option to an enabled control, and 0x800 below to one whose text is
            // not empty. Both are tested on the control that owns the option, not on the one that
            // was clicked.
            if ((option->flags & 8) && !c->enabled_get())
                continue;
            if ((option->flags & 0x800) && c->text_empty_is())
                continue;
            menu.option_copy_add(*option);
        }
        while (c->m_menu.count() > before)
            c->m_menu.option_remove(c->m_menu.count() - 1);
        if (!c->m_help_topic.is_empty())
            any_topic = true;
        if (c->state_has(NO_PARENT_MENU))
            break;
    }
    m_window->context_menu_filled(this, menu);
    menu.separator_add();
    if (state_has(FONT_STEP_ADJUSTABLE) && !state_has(NO_FONT_MENU)) {
        static int32_t s_step_choice = 0;
        s_step_choice = COMMAND_FONT_STEP_NORMAL + m_font_step;
        static const MenuRadioChoice choices[] = {
            { "Huge", 12905 },
            { "Large", 12904 },
            { "Big", 12903 },
            { "Normal", 12902 },
            { "Small", 12901 },
            { "Tiny", 12900 },
            { nullptr, 0 },
        };
        Menu* sizes = menu.submenu_add("Font size", nullptr, COMMAND_FONT_SIZE_MENU);
        if (sizes)
            for (const MenuRadioChoice* c = choices; c->text; ++c) {
                MenuOption* option = sizes->radio_option_add(c->text, c->value, 0, 0x80);
                // The radio mark goes to the entry of the current step: at step -1 that is one
                // below Normal, Small.
                if (option && c->value == s_step_choice)
                    option->checked_set(true);
            }
    }
    if (enabled_get() && state_has(OFFERS_DEFAULT_VALUE))
        menu.option_add("Load default value", COMMAND_LOAD_DEFAULT_VALUE, nullptr, 0);
    if (!m_no_capture_option)
        menu.option_add("Capture control image", COMMAND_CONTROL_IMAGE_CAPTURE, nullptr, 0);
    if (any_topic)
        menu.option_add("Help\tF1", COMMAND_CONTROL_HELP, nullptr, 0);
    // Separators alone do not make a menu worth opening. Keystroke options count as well, since
    // they keep their key in command_id.
    for (int32_t i = 0; i < menu.count(); ++i)
        if (menu.option_get(i)->command_id > 0)
            return true;
    return false;
}

bool Control::context_menu_show(Point point, Point second, uint32_t flags)
{
    // The menu opens only for a shown control whose window is its own modal child, so not while
    // another window holds that place.
    if (!m_window || !state_has(SHOWN) || m_window->modal_child_get() != m_window)
        return false;
    Menu menu;
    if (!context_menu_build(menu, 1, point))
        return false;
    if (point.x == POINT_NONE) {
        // Menu anchor 6: the lower-left corner of the bounds; other anchors name the other corners.
        switch (m_menu_anchor) {
        case 0:
            point = { m_bounds.left, m_bounds.top };
            break;
        case 2:
            point = { m_bounds.right, m_bounds.top };
            break;
        case 8:
            point = { m_bounds.right, m_bounds.bottom };
            break;
        default:
            point = { m_bounds.left, m_bounds.bottom + 1 };
            break;
        }
    }
    if (second.x == POINT_NONE && second.y == POINT_NONE)
        second = point;
    // The menu runs until a choice is made, and in the meantime the control or the window may go.
    // What is needed afterwards is saved here and checked before any member is touched.
    const int32_t serial = m_serial;
    Window* window = m_window;
    // A control that holds the mouse capture gives it up for the menu and gets it back only if it
    // is still alive.
    const bool had_capture = state_has(HOLDS_CAPTURE);
    if (had_capture)
        window->capture_pop();
    state_set(MENU_OPEN, true);
    const MenuOption* chosen = window->popup_menu_track(menu, point, second, uint32_t(m_menu_flags) | flags);
    if (!is_same(this, serial) || !WindowBase::is_valid(window))
        return true; // destroyed while the menu was open: the choice is dropped
    state_set(MENU_OPEN, false);
    if (had_capture)
        window->capture_push(this);
    // Runs only after the state and capture are restored, because the command itself may destroy
    // the control.
    menu_choice_run(chosen);
    return true;
}

void Control::menu_choice_run(const MenuOption* option)
{
    if (!option || !m_window)
        return;
    if (option->kind == MENU_OPTION_KIND_KEYSTROKE) {
        const int32_t key = option->command_id;
        if (key <= 0)
            return;
        const uint32_t mods = option->key_modifiers;
        Window* window = m_window;
        // A keystroke option is played like a typed key: first the window's handler for this
        // control, then the handler for each control up the parent chain, and last the window's
        // character input. The first one to accept it ends the search.
        if (window->control_key(this, key, mods))
            return;
        for (Control* c = this; c; c = c->m_parent)
            if (window->control_key_handle(c, key, mods))
                return;
        window->key_char(key, mods);
        return;
    }
    // With COMMAND_TO_WINDOW, a choice that no control handles still reaches the window.
    command_dispatch(option->command_id, COMMAND_TO_WINDOW, this);
}
