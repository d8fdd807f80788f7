#pragma once
// DialogWindow: the control host of every dialog and tool window. It embeds the DialogBuilder that makes
// its controls and adds the dialog conventions: OK and Cancel with handlers that may refuse, result
// codes, Escape to cancel (with the window's escape-closes bit), builder buttons and lists that end the
// dialog with their index, dependency updates when a check box, drop-down or editbox changes, the
// collection of control values when it closes, and a modal run.
//
// Results of a run (modal_result_get): -2 OK, -3 Cancel, -4 Escape, index + 1 for another builder
// button (or its command id with command results on), 0 for any other close.

#include "framework/controls/window.h"
#include "framework/dialogs/builder/dialog_builder.h"

#include <cstdint>

inline constexpr int32_t DIALOG_RESULT_CLOSED = 0;
inline constexpr int32_t DIALOG_RESULT_OK = -2;
inline constexpr int32_t DIALOG_RESULT_CANCEL = -3;
inline constexpr int32_t DIALOG_RESULT_ESCAPE = -4;

// How the run shows the window (DialogWindow::show_mode_set).
inline constexpr int32_t DIALOG_SHOW_OPEN = 1; // shown and activated
inline constexpr int32_t DIALOG_SHOW_ACTIVATE = 2; // activated along the modal-child chain
inline constexpr int32_t DIALOG_SHOW_RESTORE = 3; // restored and activated

// The window style every dialog opens with (caption, system menu, both boxes, sizable, modal).
inline constexpr uint32_t DIALOG_OPEN_STYLE = 63;

class DialogWindow : public Window {
public:
    DialogWindow();
    ~DialogWindow() override;

    // No focus control, arrange flags 0x400, show mode 1, quit mode, command results, keep values and
    // keep position off, first layout pending, style 63, default size 104 x 24 control-font sizes.
    void defaults_set();

    DialogBuilder& builder_get() { return m_builder; }
    const DialogBuilder& builder_get() const { return m_builder; }

    // ---- Opening and running ----
    using WindowBase::open;
    // Opens on the end of the owner's modal-child chain (unowned without an owner), with the title when
    // one is given (narrow, or UTF-16 for open_wide); the position is applied by the run, not on creation.
    bool open(WindowBase* owner, const String& title);
    bool open_wide(WindowBase* owner, const String& title_wide);
    // Opens the dialog when it has no handle yet, then runs it; answers the result.
    int32_t run_modal(WindowBase* owner, const String& title = String());

    // ---- Controls ----
    // The builder's standard bottom row (standard_buttons::...); with NO_CANCEL and without KEEP_CLOSE
    // the window loses its caption close button and window-menu exit entry (with a Cancel button they
    // press Cancel); with OK_DEFAULT_CONTROL the OK button becomes the default control. Answers the OK
    // button.
    ButtonControl* buttons_standard_add(uint32_t options);
    // Closes the window, detaches every control, and deletes the builder's controls.
    void controls_clear();

    // ---- Fields ----
    uint32_t arrange_flags_get() const { return m_arrange_flags; }
    void arrange_flags_set(uint32_t flags) { m_arrange_flags = flags; }
    int32_t show_mode_get() const { return m_show_mode; }
    void show_mode_set(int32_t mode) { m_show_mode = mode; }
    // A builder button ends the enclosing modal loop with a quit message carrying its index instead of
    // closing the window.
    bool quit_mode_get() const { return m_quit_mode; }
    void quit_mode_set(bool on) { m_quit_mode = on; }
    // A button with a command of its own ends the dialog with that command as the result.
    bool command_results_get() const { return m_command_results; }
    void command_results_set(bool on) { m_command_results = on; }
    // The run neither loads nor stores the remembered values (data_exchange is skipped).
    bool keep_values_get() const { return m_keep_values; }
    void keep_values_set(bool on) { m_keep_values = on; }
    // The run does not restore the stored position.
    bool keep_position_get() const { return m_keep_position; }
    void keep_position_set(bool on) { m_keep_position = on; }
    bool first_layout_get() const { return m_first_layout; }
    // Whether Escape ends the dialog with -4 (the window's escape-closes bit).
    bool escape_closes_get() const { return state2_has(WINDOW_STATE2_ESCAPE_CLOSES); }
    void escape_closes_set(bool on) { state2_set(WINDOW_STATE2_ESCAPE_CLOSES, on); }

    // ---- Operations the dialog adds ----
    // Shows the window when needed, runs the modal loop until it closes; answers the result.
    virtual int32_t run();
    // Asked before OK ends the dialog: true keeps it open.
    virtual bool ok_pressed() { return false; }
    // Ends the dialog for the builder control at the index: its value text becomes "X", the result
    // index + 1; then the window closes, or with quit mode a quit message carries the index.
    virtual void button_index_pressed(int32_t index);
    // Asked before Cancel ends the dialog: true keeps it open.
    virtual bool cancel_pressed() { return false; }
    // Last work before the modal loop starts.
    virtual void before_modal() { }
    // Moves the dialog's data into its controls (to_controls) or out of them. The default loads or
    // stores the window's remembered values (peer_sync). Answers false when the data was refused.
    virtual bool data_exchange(bool to_controls, int32_t flags);
    // The first layout of a shown dialog: attaches its tables and fits their columns once.
    virtual void tables_first_layout();

    // ---- Operations of WindowBase and Window ----
    void activate_on_open() override;
    void on_close() override;
    bool command(int32_t id, os::LParam argument) override;
    void layout() override;
    void after_layout() override;
    void build() override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    bool close_command_handled() override;
    // Whether a visible, usable button of the dialog runs Cancel.
    bool cancel_button_usable();
    bool button_pressed(Control* control) override;
    void checkbox_changed(Control* control, bool checked) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;
    bool list_notification(Control* control, int32_t reason) override;

    // ---- Description language (dialog_description_elements.cpp) ----
    // Reads a description into this window's builder, from a copy of the stream (its text and position),
    // with the window as owner; the result and out-parameters of DialogBuilder::description_parse.
    bool description_build(const class MemoryStream& text, int32_t* error_position, String* error_text);

protected:
    // The show step of the run: controls refreshed, position restored, values loaded, dependencies
    // updated, then shown by the show mode.
    void show_step();
    // The result set, then the window closed (or the loop quit in quit mode).
    void end_with(int32_t result);

private:
    DialogBuilder m_builder;
    uint32_t m_arrange_flags = ARRANGE_FIT_WINDOW;
    int32_t m_show_mode = DIALOG_SHOW_OPEN;
    bool m_quit_mode = false;
    bool m_command_results = false;
    bool m_first_layout = true;
    bool m_keep_values = false;
    bool m_keeps_own_close = false; // the standard row was asked to keep the window's own close commands
    bool m_keep_position = false;
};
