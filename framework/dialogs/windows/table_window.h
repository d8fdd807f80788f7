#pragma once
// TableWindow: the stock window whose content is one table, with an optional header above it, a footer
// and a check box below it and a row of buttons, laid out in that order with hooks for derived
// windows. It runs modally and keeps the table's column layout and its position in a settings section.

#include "framework/controls/row_layout.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"

#include <cstdint>
#include <memory>
#include <vector>

class ButtonControl;
class CheckboxControl;
class CommandImage;
class DividerControl;
class GroupboxControl;

class TableWindow : public Window {
public:
    static constexpr int32_t NO_ACTIVATION_RESULT = static_cast<int32_t>(0x80000000u);

    TableWindow();
    ~TableWindow() override;

    TableControl& table_get() { return m_table; }
    // Opens the window over the owner with the title and sets the result to -1.
    bool open(WindowBase* owner, const String& title);
    // Runs the window modally; -1 when it was never opened. Flag 8 moves the table's focus to its
    // stored cell.
    int32_t run(int32_t autosize, uint32_t flags);

    ButtonControl* button_add(
        const String& caption, int32_t command, const String& balloon, CommandImage* image);
    ButtonControl* ok_button_add();
    ButtonControl* cancel_button_add();
    ButtonControl* help_button_add(const String& help_file, const String& topic);
    // 0 a divider and a right-aligned button group; 2 the buttons on a new row at the left without the
    // divider; any other value a right-aligned group without the divider (1 inside a group box).
    void button_mode_set(int32_t mode);
    int32_t button_mode_get() const { return m_button_mode; }
    // Enter presses OK.
    void enter_is_ok();
    void checkbox_set(const String& caption, bool checked);
    CheckboxControl* checkbox_get() const { return m_checkbox.get(); }
    void checkbox_hidden_set(bool hidden) { m_checkbox_hidden = hidden; }
    void header_set(std::unique_ptr<Control> header);
    void footer_set(std::unique_ptr<Control> footer);
    void settings_set(const String& section, const String& file);
    // Activating a row ends the window with this result (NO_ACTIVATION_RESULT: activation does nothing).
    void activation_result_set(int32_t result) { m_activation_result = result; }
    // Ends the window with the activation result when one is set; false otherwise.
    bool row_activated();

    // Loads or saves the table's layout and the window position; false without a settings section.
    virtual bool settings_exchange(bool loading);
    // The arrange list of the window's layout (hooks included).
    void arrange_list_build(ControlPositionList& list);
    uint32_t arrange_flags_get() const { return m_button_mode == 0 ? ARRANGE_GROW_WINDOW : 0x20Cu; }

    void layout() override;
    bool command(int32_t id, os::LParam argument) override;
    // A double click on a row of the table activates it.
    bool table_mouse(Control* control, int32_t row, int32_t column) override;
    void on_close() override;

protected:
    // Called by run once the window is shown, before its modal loop.
    virtual void shown() { }
    virtual void layout_hook_before_header(ControlPositionList&) { }
    virtual void layout_hook_before_table(ControlPositionList&) { }
    virtual void layout_hook_after_table(ControlPositionList&) { }
    virtual void layout_hook_before_buttons(ControlPositionList&) { }
    virtual void layout_hook_after_buttons(ControlPositionList&) { }

private:
    void control_attach(Control* control);

    TableControl m_table;
    int32_t m_activation_result = NO_ACTIVATION_RESULT;
    String m_settings_section;
    String m_settings_file;
    std::unique_ptr<Control> m_header;
    std::unique_ptr<Control> m_footer;
    std::unique_ptr<CheckboxControl> m_checkbox;
    bool m_checkbox_hidden = false;
    std::vector<std::unique_ptr<ButtonControl>> m_buttons;
    std::unique_ptr<DividerControl> m_divider;
    int32_t m_button_mode = 0;
    std::unique_ptr<GroupboxControl> m_button_box;
};
