#pragma once

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>
#include <vector>

class ComboboxControl;
class EditboxControl;
class TableControl;
class Toolbar;

// "Customize Toolbar": the user reorders a toolbar's items, hides them, marks group gaps and picks the
// size, appearance and rows. Every change shows on the live toolbar at once; Cancel puts it back.
class CustomizeToolbarDialog : public DialogWindow {
public:
    static constexpr int32_t COMMAND_RESET = 11075;
    // Table columns.
    static constexpr int32_t COLUMN_COMMAND = 0;
    static constexpr int32_t COLUMN_VISIBLE = 1;
    static constexpr int32_t COLUMN_GAP = 2;
    static constexpr int32_t COLUMN_DESCRIPTION = 3;

    CustomizeToolbarDialog();
    ~CustomizeToolbarDialog() override;

    using DialogWindow::run;
    // Builds the controls for the toolbar, runs the dialog on the owner's root window; true after OK.
    bool run(WindowBase* owner, Toolbar& toolbar);

    TableControl* table_get() const { return m_table; }
    ComboboxControl* size_get() const { return m_size; }
    ComboboxControl* appearance_get() const { return m_appearance; }
    EditboxControl* rows_get() const { return m_rows; }
    // The table and fields onto the toolbar.
    void apply();
    // Default flags and rows, the table refilled, applied.
    void reset();

    bool command(int32_t id, os::LParam argument) override;
    // The window position and the table's state in the INI section "CustomizeToolbar".
    bool data_exchange(bool to_controls, int32_t flags) override;
    void table_cell_value_changed(Control* table, Control* editor, int32_t row, int32_t column) override;
    void table_rows_moved(Control* table, int32_t from, int32_t to) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;

private:
    void controls_build();
    void table_fill();
    void saved_restore();

    Toolbar* m_toolbar = nullptr;
    TableControl* m_table = nullptr;
    ComboboxControl* m_appearance = nullptr;
    ComboboxControl* m_size = nullptr;
    EditboxControl* m_rows = nullptr;
    bool m_filling = false;
    // What Cancel restores.
    std::vector<int32_t> m_saved_order;
    std::vector<uint32_t> m_saved_flags;
    int32_t m_saved_appearance = 0;
    int32_t m_saved_size = 0;
    int32_t m_saved_rows = 1;
};
