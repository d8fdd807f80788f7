// The dialog window: defaults, opening and running, results, and the collection of control values.

#include "framework/dialogs/builder/dialog_window.h"

#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/desktop/message_pumps.h"
#include "framework/os/window/window_system.h"
#include "framework/window/keyboard.h"

namespace {

constexpr double DEFAULT_WIDTH_EM = 104;
constexpr double DEFAULT_HEIGHT_EM = 24;
// Shift, Ctrl and Alt in a key's modifiers.
constexpr uint32_t KEY_MODIFIERS = 0x7;

} // namespace

DialogWindow::DialogWindow()
{
    defaults_set();
}

DialogWindow::~DialogWindow()
{
    controls_clear();
}

void DialogWindow::defaults_set()
{
    m_builder.focus_control_set(nullptr);
    m_arrange_flags = ARRANGE_FIT_WINDOW;
    m_show_mode = DIALOG_SHOW_OPEN;
    m_quit_mode = false;
    m_command_results = false;
    m_first_layout = true;
    m_keep_values = false;
    m_keep_position = false;
    open_style_set(DIALOG_OPEN_STYLE);
    size_default_set(DEFAULT_WIDTH_EM, DEFAULT_HEIGHT_EM);
    end_session_result_set(0);
}

// ---- Opening and running ----

bool DialogWindow::open(WindowBase* owner, const String& title)
{
    if (owner && is_valid(owner)) {
        WindowBase* end = owner->modal_child_get();
        if (end && end != this)
            parent_set(end);
    }
    if (!title.is_empty())
        title_set(title);
    open_style_set(open_style_get() | OPEN_NO_POSITION_APPLY);
    return open_stored();
}

bool DialogWindow::open_wide(WindowBase* owner, const String& title_wide)
{
    if (!title_wide.is_empty())
        title_set_wide(title_wide);
    return open(owner, String());
}

int32_t DialogWindow::run_modal(WindowBase* owner, const String& title)
{
    if (!has_handle() && !open(owner, title))
        return DIALOG_RESULT_CLOSED;
    return run();
}

void DialogWindow::show_step()
{
    if (!has_handle())
        return;
    for (Control* control : controls_get())
        if (Control::is_valid(control))
            control_update(control);
    if (!m_keep_position && !position_restored_get())
        position_restore();
    if (!is_valid(this) || !has_handle())
        return;
    if (!m_keep_values)
        data_exchange(true, 0);
    if (!is_valid(this) || !has_handle())
        return;
    controls_enable_update();
    activate_by_kind(m_show_mode);
}

int32_t DialogWindow::run()
{
    const bool first_shown = has_handle() && !os::window_is_visible(handle_get()) && !is_minimized();
    if (has_handle() && (!os::window_is_visible(handle_get()) || is_minimized()))
        show_step();
    if (!is_valid(this))
        return DIALOG_RESULT_CLOSED;
    wnd::messages_pump_noninput();
    if (!is_valid(this))
        return DIALOG_RESULT_CLOSED;
    // Laid out by now, a dialog fits its content: one centred at its default place (no kept place
    // applied) is centred again at the size it took, not left where the first size put its top.
    const int32_t kind = placement_default_get().kind;
    if (first_shown && has_handle() && !m_keep_position && !position_restored_get()
        && (kind == PLACEMENT_PIXELS || kind == PLACEMENT_FRACTION || kind == PLACEMENT_EM)) {
        center_current();
        if (!is_valid(this))
            return DIALOG_RESULT_CLOSED;
    }
    if (has_handle()) {
        if (!is_closing())
            before_modal();
        if (is_valid(this) && has_handle() && !is_closing())
            modal_start_notify();
        if (is_valid(this) && has_handle() && !is_closing())
            modal_loop_run();
    }
    return is_valid(this) ? modal_result_get() : DIALOG_RESULT_CLOSED;
}

void DialogWindow::end_with(int32_t result)
{
    modal_result_set(result);
    (void)close(0);
}

void DialogWindow::button_index_pressed(int32_t index)
{
    m_builder.value_text_set(index, BUILDER_VALUE_TICKED);
    modal_result_set(index + 1);
    if (m_quit_mode)
        os::quit_post(index);
    else
        (void)close(0);
}

bool DialogWindow::data_exchange(bool to_controls, int32_t flags)
{
    peer_sync(to_controls, char(flags));
    return true;
}

// ---- Controls ----

ButtonControl* DialogWindow::buttons_standard_add(uint32_t options)
{
    // With a Cancel button the window keeps its close commands, which press Cancel; asked to keep its own
    // close commands, closing ends the dialog as closed.
    m_keeps_own_close = (options & standard_buttons::KEEP_CLOSE) != 0;
    if (!(options & standard_buttons::KEEP_CLOSE) && (options & standard_buttons::NO_CANCEL))
        window_close_enable(false);
    ButtonControl* ok = m_builder.buttons_standard_add(options);
    if (options & standard_buttons::OK_DEFAULT_CONTROL)
        ok->default_set(true);
    return ok;
}

void DialogWindow::controls_clear()
{
    if (has_handle())
        (void)close(CLOSE_FORCED);
    for (Control* control : controls_get()) {
        if (!Control::is_valid(control))
            continue;
        control->shown_set(false);
        control_detach(control);
    }
    m_builder.clear();
    m_row_list.clear();
}

// ---- Operations of WindowBase and Window ----

void DialogWindow::activate_on_open()
{
    if (has_handle() && !os::window_is_enabled(handle_get()))
        return;
    Window::activate_on_open();
    if (!is_valid(this))
        return;
    Control* focus = m_builder.focus_control_get();
    if (focus && Control::is_valid(focus) && focus->window_get() == this)
        focus_set(focus, true);
    else if (!focus_control_get() && remembered_focus_get())
        focus_restore();
    // A dialog that names no control opens with the focus on its first field, so that what the person
    // types goes there, not nowhere (while Enter would press the default button on the values shown).
    if (is_valid(this) && !focus_control_get())
        focus_move(true);
}

void DialogWindow::on_close()
{
    m_builder.values_collect();
    if (!m_keep_values)
        data_exchange(false, 0);
    Window::on_close();
}

bool DialogWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_DIALOG_OK) {
        if (!ok_pressed() && is_valid(this))
            end_with(DIALOG_RESULT_OK);
        return true;
    }
    if (id == COMMAND_CANCEL) {
        if (!cancel_pressed() && is_valid(this))
            end_with(DIALOG_RESULT_CANCEL);
        return true;
    }
    return Window::command(id, argument);
}

void DialogWindow::layout()
{
    if (m_builder.arrange_count() == 0) {
        Window::layout();
        return;
    }
    WindowBase::layout();
    controls_arrange_list(m_arrange_flags, m_builder.arrange_list_get());
}

void DialogWindow::after_layout()
{
    Window::after_layout();
    if (!m_first_layout || !is_valid(this))
        return;
    m_first_layout = false;
    tables_first_layout();
}

void DialogWindow::tables_first_layout()
{
    for (int32_t i = 0; i < m_builder.control_count(); ++i) {
        Control* control = m_builder.control_at(i);
        if (!control || control->type_get() != CONTROL_TYPE_TABLE)
            continue;
        control->window_set(this);
        // Sized to their contents and the window; widths restored from the settings replace these.
        static_cast<TableControl*>(control)->columns_fit_view();
    }
}

void DialogWindow::build()
{
    Window::build();
    modal_result_set(DIALOG_RESULT_CLOSED);
    m_builder.controls_window_set(this);
    controls_enable_update();
}

bool DialogWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    if (key == KEY_ESCAPE && (modifiers & KEY_MODIFIERS) == 0) {
        if (escape_closes_get()) {
            end_with(DIALOG_RESULT_ESCAPE);
            return true;
        }
        // Without the escape bit Escape presses the dialog's Cancel button, when it has a usable one.
        if (cancel_button_usable()) {
            command(COMMAND_CANCEL, 0);
            return true;
        }
    }
    return Window::key_unhandled(key, modifiers);
}

bool DialogWindow::close_command_handled()
{
    // The caption's close button, Alt+F4 and the window menu's Close press Cancel when the dialog has
    // one, so that its cancel handler may refuse as it does for the button.
    if (!m_keeps_own_close && !state_has(WINDOW_STATE_CLOSE_HANDLED) && cancel_button_usable()) {
        command(COMMAND_CANCEL, 0);
        return true;
    }
    return Window::close_command_handled();
}

bool DialogWindow::cancel_button_usable()
{
    for (Control* control : controls_get()) {
        auto* button = dynamic_cast<ButtonControl*>(control);
        if (button && Control::is_valid(button) && button->visible_get() && button->usable_get()
            && button->command_get(BUTTON_CLICK) == COMMAND_CANCEL)
            return true;
    }
    return false;
}

bool DialogWindow::button_pressed(Control* control)
{
    auto* button = dynamic_cast<ButtonControl*>(control);
    const int32_t command_id = button ? button->command_get(BUTTON_CLICK) : COMMAND_NONE;
    if (command_id == COMMAND_DIALOG_OK || command_id == COMMAND_CANCEL) {
        command(command_id, 0);
        return true;
    }
    const int32_t index = m_builder.control_index(control);
    if (index < 0)
        return Window::button_pressed(control);
    if (!m_command_results || command_id == COMMAND_NONE)
        button_index_pressed(index);
    else
        end_with(command_id);
    return true;
}

void DialogWindow::checkbox_changed(Control*, bool)
{
    controls_enable_update();
}

void DialogWindow::dropdown_choice_changed(Control*, int32_t)
{
    controls_enable_update();
}

void DialogWindow::editbox_changed(Control*)
{
    controls_enable_update();
}

bool DialogWindow::list_notification(Control* control, int32_t reason)
{
    if (reason == LIST_REASON_DOUBLE_CLICK) {
        auto* list = dynamic_cast<ListboxControl*>(control);
        const int32_t index = m_builder.control_index(control);
        if (list && list->double_click_chooses_get() && index >= 0) {
            button_index_pressed(index);
            return true;
        }
    }
    return Window::list_notification(control, reason);
}
