// The Customize Toolbar dialog: the item table, size, appearance and rows, applied to the live toolbar
// at every change, and put back on Cancel.

#include "framework/dialogs/bars/customize_toolbar_dialog.h"

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/table/table.h"
#include "framework/core/format.h"
#include "framework/dialogs/bars/toolbar.h"
#include "framework/persistence/ini_archive.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double DEFAULT_SIZE_FRACTION = 0.8;
constexpr double BIG_FONT = 1.175;
constexpr const char* SETTINGS_SECTION = "CustomizeToolbar";

// The text of the "Command" column: the customize name, else what the item shows.
String item_command_text(const ToolItem& item)
{
    if (!item.name.is_empty())
        return item.name;
    switch (item.kind) {
    case ToolItem::KIND_TEXT:
        return item.text;
    case ToolItem::KIND_COMBOBOX:
        return item.caption.is_empty() ? String("(combobox)") : item.caption;
    case ToolItem::KIND_SLIDER:
        return item.caption.is_empty() ? String("(slider)") : item.caption;
    default:
        return item.caption;
    }
}

} // namespace

CustomizeToolbarDialog::CustomizeToolbarDialog()
{
    size_default_fraction_set(DEFAULT_SIZE_FRACTION);
}

CustomizeToolbarDialog::~CustomizeToolbarDialog() = default;

// Needs m_toolbar set, as the fields start from its present state.
void CustomizeToolbarDialog::controls_build()
{
    DialogBuilder& builder = builder_get();
    m_table = builder.table_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_table->name_set("Table");
    // The columns must be added in the order of the COLUMN_ constants, which address the cells
    // everywhere else.
    m_table->column_text_add("Command", table_column_flag::READ_ONLY_TEXT, 0, 4.0);
    m_table->column_checkbox_add("Visible", 0, 0, 1.5);
    m_table->column_checkbox_add("Last in Group", 0, 0, 1.8);
    m_table->column_text_add("Description", table_column_flag::READ_ONLY_TEXT, 0, 6.0);
    m_table->column_tip_set(COLUMN_COMMAND,
        "The feature/tool that the toolbar icon will activate.  This can also be static text.");
    m_table->column_tip_set(COLUMN_VISIBLE, "If checked, the icon is visible");
    m_table->column_tip_set(COLUMN_GAP, "If checked, there is a gap following the icon.");
    m_table->column_tip_set(COLUMN_DESCRIPTION, "An overview of what this tool does.");
    m_table->move_buttons_add(0, 0);
    m_table->feature_button_add("Reset", COMMAND_RESET, "Reset the toolbar configuration to the default.",
        String(), 0, nullptr, String());
    builder.focus_control_set(m_table);

    // When the appearance can't be chosen, m_appearance stays null, and later uses have to check
    // for it.
    if (m_toolbar->appearance_selectable) {
        m_appearance = builder.combobox_fixed_add(ROW_NEW);
        m_appearance->label_set("Appearance: ");
        // The ids equal the entries' positions: the selection is made by id here, but apply passes
        // the current index to the toolbar as the value. A new entry must keep the two equal, and
        // the same goes for the sizes below.
        m_appearance->entry_add("Icons Only", 0, String(), 0);
        m_appearance->entry_add("Icons & Label", 1, String(), 0);
        m_appearance->entry_select_by_id(m_toolbar->appearance());
        m_appearance->font_scale_set(BIG_FONT);
    }
    m_size = builder.combobox_fixed_add(m_appearance ? 0 : ROW_NEW);
    m_size->label_set("Size: ");
    for (int32_t size = 0; size < Toolbar::SIZE_COUNT; ++size)
        m_size->entry_add(Toolbar::size_caption(size), size, String(), 0);
    m_size->entry_select_by_id(m_toolbar->size());
    m_size->font_scale_set(BIG_FONT);
    m_rows = builder.editbox_add(0);
    m_rows->label_set("Rows: ");
    m_rows->input_type_set(1);
    m_rows->range_set(1, std::max(1, m_toolbar->max_rows));
    m_rows->text_set(string_format("%d", m_toolbar->rows()).data());
    m_rows->font_scale_set(BIG_FONT);
    builder.ok_button_add(ROW_NEW);
    builder.cancel_button_add(0);
}

// Rebuilds the rows from the toolbar in display order. While m_filling is set, apply returns at
// once, so a notification during the fill can't write a half-filled table back to the toolbar.
void CustomizeToolbarDialog::table_fill()
{
    m_filling = true;
    // An uncustomized toolbar first gets an explicit order 0, 1, 2 and so on. After OK, run asks
    // the toolbar to drop a customization that equals the default.
    if (!m_toolbar->is_customized()) {
        std::vector<int32_t> identity;
        for (int32_t i = 0; i < m_toolbar->item_count(); ++i)
            identity.push_back(i);
        m_toolbar->order_set(identity);
    }
    m_table->rows_delete_all();
    for (int32_t index : m_toolbar->display_order()) {
        const ToolItem& item = *m_toolbar->item_at(index);
        const int32_t row = m_table->row_add();
        if (row < 0)
            break;
        m_table->cell_text_set(row, COLUMN_COMMAND, item_command_text(item));
        m_table->cell_checked_set(row, COLUMN_VISIBLE, (item.flags & ToolItem::HIDDEN) == 0);
        m_table->cell_checked_set(row, COLUMN_GAP, (item.flags & ToolItem::GAP_AFTER) != 0);
        m_table->cell_text_set(row, COLUMN_DESCRIPTION, item.title);
        // The tag ties the row to its item's index, so the row can be moved and still be traced
        // back to the item.
        m_table->row_tag_set(row, string_format("%d", index));
    }
    m_filling = false;
}

// Reads the whole table and all fields each time, whichever of them changed. Rows tagged 2, 0, 1
// from top to bottom become the order {2, 0, 1}; a row whose tag finds no item is left out.
void CustomizeToolbarDialog::apply()
{
    if (m_toolbar == nullptr || m_filling)
        return;
    std::vector<int32_t> order;
    for (int32_t row = 0; row < m_table->row_count_get(); ++row) {
        const int32_t index = m_table->row_tag_get(row).to_int();
        ToolItem* item = m_toolbar->item_at(index);
        if (item == nullptr)
            continue;
        order.push_back(index);
        // Only these two bits come from the table; the item's other flags are carried over. The
        // Visible box is the inverse of HIDDEN.
        uint32_t flags = item->flags & ~(ToolItem::HIDDEN | ToolItem::GAP_AFTER);
        if (!m_table->cell_checked_get(row, COLUMN_VISIBLE))
            flags |= ToolItem::HIDDEN;
        if (m_table->cell_checked_get(row, COLUMN_GAP))
            flags |= ToolItem::GAP_AFTER;
        item->flags = flags;
    }
    m_toolbar->order_set(order);
    // An index below 0 means nothing is selected, and the toolbar then keeps its present value.
    if (m_appearance != nullptr && m_toolbar->appearance_selectable && m_appearance->current_index_get() >= 0)
        m_toolbar->appearance_set(m_appearance->current_index_get());
    if (m_size->current_index_get() >= 0)
        m_toolbar->size_set(m_size->current_index_get(), false);
    if (m_toolbar->max_rows > 1) {
        const double rows = m_rows->number_get();
        // The user may be in the middle of typing, so an empty, non-numeric or out-of-range value
        // leaves the rows unchanged. A fraction is cut off: 2.7 gives 2.
        if (std::isfinite(rows) && rows >= 1 && rows <= m_toolbar->max_rows)
            m_toolbar->rows_set(static_cast<int32_t>(rows));
    }
    m_toolbar->layout_invalidate();
}

// The table must be refilled before apply, which would otherwise write the old rows back over the
// reset toolbar. The size and appearance fields are not touched, so apply sets their current
// choices again.
void CustomizeToolbarDialog::reset()
{
    m_rows->text_set(string_format("%d", m_toolbar->default_rows).data());
    m_toolbar->customization_reset();
    table_fill();
    apply();
}

// Flags are matched by item index, so the toolbar must hold the same items as when run saved them.
void CustomizeToolbarDialog::saved_restore()
{
    m_toolbar->order_set(m_saved_order);
    for (int32_t i = 0; i < m_toolbar->item_count(); ++i)
        m_toolbar->item_at(i)->flags = m_saved_flags[size_t(i)];
    if (m_toolbar->appearance_selectable)
        m_toolbar->appearance_set(m_saved_appearance);
    m_toolbar->size_set(m_saved_size, false);
    m_toolbar->rows_set(m_saved_rows);
    m_toolbar->layout_invalidate();
}

// Returns false both on Cancel and when the toolbar forbids customization, in which case no dialog
// opens. The toolbar is borrowed for the length of the call and must outlive it.
bool CustomizeToolbarDialog::run(WindowBase* owner, Toolbar& toolbar)
{
    if (toolbar.no_customization)
        return false;
    m_toolbar = &toolbar;
    // The state is saved before table_fill, which may already give the toolbar an explicit order
    // that Cancel has to undo.
    m_saved_order = toolbar.order();
    m_saved_flags.clear();
    for (int32_t i = 0; i < toolbar.item_count(); ++i)
        m_saved_flags.push_back(toolbar.item_at(i)->flags);
    m_saved_appearance = toolbar.appearance();
    m_saved_size = toolbar.size();
    m_saved_rows = toolbar.rows();
    controls_build();
    table_fill();
    WindowBase* parent = owner != nullptr ? owner->root_owner_get() : nullptr;
    const bool ok = run_modal(parent, "Customize Toolbar") == DIALOG_RESULT_OK;
    if (ok) {
        // Applied once more on OK, so the toolbar matches the final fields before the comparison
        // with the default.
        apply();
        toolbar.customization_drop_if_default();
    } else {
        saved_restore();
    }
    toolbar.layout_invalidate();
    // From here on apply and the Reset command do nothing, so a late notification can't reach a
    // toolbar that may be gone.
    m_toolbar = nullptr;
    return ok;
}

// Handles Reset only while a toolbar is being edited; other commands go to the base class.
bool CustomizeToolbarDialog::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_RESET && m_toolbar != nullptr) {
        reset();
        return true;
    }
    return DialogWindow::command(id, argument);
}

void CustomizeToolbarDialog::table_cell_value_changed(
    Control* table, Control* editor, int32_t row, int32_t column)
{
    DialogWindow::table_cell_value_changed(table, editor, row, column);
    if (table == m_table)
        apply();
}

void CustomizeToolbarDialog::table_rows_moved(Control* table, int32_t from, int32_t to)
{
    DialogWindow::table_rows_moved(table, from, to);
    if (table == m_table)
        apply();
}

void CustomizeToolbarDialog::dropdown_choice_changed(Control* control, int32_t choice)
{
    DialogWindow::dropdown_choice_changed(control, choice);
    // The null check keeps a null control from matching an absent appearance box.
    if (control == m_size || (m_appearance != nullptr && control == m_appearance))
        apply();
}

void CustomizeToolbarDialog::editbox_changed(Control* control)
{
    DialogWindow::editbox_changed(control);
    if (control == m_rows)
        apply();
}

// The result is the base class's alone: with no INI file, or a section that can't be entered, the
// position and table state are simply skipped.
bool CustomizeToolbarDialog::data_exchange(bool to_controls, int32_t flags)
{
    const bool result = DialogWindow::data_exchange(to_controls, flags);
    INI_Archive archive;
    if (archive.file().is_empty() || !archive.enter_path(SETTINGS_SECTION))
        return result;
    // The directions are opposite: filling the controls means reading the archive, and reading the
    // controls means storing.
    archive.storing_set(!to_controls);
    position_exchange(archive, String());
    if (m_table != nullptr)
        m_table->options_exchange(archive);
    return result;
}
