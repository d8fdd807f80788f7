/*
 * Runs a modal editor over a table of named texts. run sets up the panel on first use, copies the
 * table into it, selects the wanted name and enters the modal loop; the table is written back only
 * after a confirmed end. The flags member is set at the start of run and read by the other
 * methods, so it has to be in place before the panel is created. The layout is loaded before the
 * loop and saved after it, through one exchange routine that serves both directions. List
 * notifications and renames come back through the window hooks, which keep the editor's state in
 * step with the list.
 */
#include "framework/dialogs/windows/named_texts_dialog.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/persistence/ini_archive.h"

#include <algorithm>

namespace {

// The arrangement flags of the dialog unless the caller keeps its own: no outer margins.
constexpr uint32_t ARRANGE_NAMED_TEXTS = ARRANGE_NO_GAP_BEFORE | ARRANGE_NO_ROW_GAP;
// The button row's options unless the caller keeps its own: no divider, in a group of its own.
constexpr uint32_t BUTTON_ROW_OPTIONS = standard_buttons::NO_DIVIDER | standard_buttons::GROUPED;
// Option of the text editbox: its feature buttons show.
constexpr uint32_t EDITBOX_OPTION_FEATURE_BUTTONS = 0x2000000;
constexpr uint32_t MESSAGE_FLAGS = 0x800000;

} // namespace

NamedTextsDialog::NamedTextsDialog() = default;

NamedTextsDialog::~NamedTextsDialog() = default;

// Adds the hint, the panel and the button row in that order. It reads flags for the button row, so
// a caller that uses it directly must set them first.
void NamedTextsDialog::panel_create(const char16_t* hint)
{
    DialogBuilder& builder = builder_get();
    if (hint && *hint)
        builder.description_wide_add(String(hint));
    // The panel is handed to the builder; m_panel is a plain pointer that this class does not
    // delete.
    m_panel = new ListSplitterPanel();
    builder.control_add(m_panel, ROW_NEW | ROW_STRETCH_VERTICAL);
    EditboxControl& editor = m_panel->editor_get();
    editor.edit_flags |= EDITBOX_OPTION_FEATURE_BUTTONS;
    editor.feature_button_add(
        String("?"), COMMAND_NAMED_TEXTS_HELP, String("Help on this window."), 0, nullptr, String("Help"));
    m_confirm = builder.buttons_standard_add((flags & named_texts::OWN_LAYOUT) ? 0 : BUTTON_ROW_OPTIONS);
}

// Can be called again on the same dialog: a null icon or title leaves the earlier one in place,
// and the panel is reused with the new table's entries.
bool NamedTextsDialog::run(WindowBase* owner, CommandImage* icon, const char16_t* title, const char16_t* hint,
    NamedTextTable& table, uint32_t run_flags, const String& name_to_select)
{
    flags = run_flags;
    if (icon)
        icon_set(icon);
    if (title)
        title_set_wide(String(title));
    // Only the first run gets here, so the hint and the button row options of that run stay for
    // later ones.
    if (!m_panel)
        panel_create(hint);
    if (!(flags & named_texts::OWN_LAYOUT))
        arrange_flags_set(ARRANGE_NAMED_TEXTS);
    EditboxControl& editor = m_panel->editor_get();
    if (flags & named_texts::WIDE_TEXTS)
        editor.wide_storage_set();
    m_panel->wide_names_set((flags & named_texts::WIDE_NAMES) != 0);
    // A ratio outside the range is pulled to its edge: 1.3 becomes 1.0 and -0.2 becomes 0.0. A
    // position loaded from layout_file replaces it later, in run_modal_confirmed.
    m_panel->splitter_get().fraction_set(std::clamp(split_ratio, 0.0, 1.0));
    m_panel->list_editable_set(!(flags & named_texts::FIXED_NAMES));

    m_panel->entries_set(table);
    // Sorting keeps the current entry (and the text the editor shows) together.
    if (!(flags & named_texts::KEEP_ORDER))
        m_panel->list_get().sort();
    // Looked up after the sort, because sorting changes the indexes. A name that is not found
    // gives a negative index and leaves the selection alone.
    ListboxControl& list = m_panel->list_get();
    const int32_t wanted = (flags & named_texts::WIDE_NAMES) ? list.entry_find_text(name_to_select)
                                                             : list.entry_find(name_to_select);
    if (wanted >= 0)
        m_panel->entry_select(wanted);

    // Cancelling returns before the table is written, which is what keeps it unchanged.
    if (!run_modal_confirmed(owner))
        return false;
    // The table is sized for the list anew, which empties it.
    m_panel->entries_get(table);
    return true;
}

// The layout is saved after the loop whatever the result, so a moved splitter is remembered even
// when the edit is cancelled.
bool NamedTextsDialog::run_modal_confirmed(WindowBase* owner)
{
    settings_file(true);
    const int32_t result = run_modal(owner, String());
    settings_file(false);
    return result == DIALOG_RESULT_OK;
}

// Reads or writes depending on the archive's direction. Without a panel, only the window part is
// exchanged.
void NamedTextsDialog::settings_exchange(SettingsArchive& archive)
{
    archive.enter_path("Window");
    window_position_exchange(archive);
    window_options_exchange(archive);
    archive.enter_path("Controls");
    if (!m_panel)
        return;
    m_panel->editor_get().options_exchange_named(archive, String("Edit"));
    SplitterControl& splitter = m_panel->splitter_get();
    Var fraction;
    // When storing, the position is taken from the splitter first; nothing on screen changes, so
    // the layout step below is skipped.
    if (archive.is_storing()) {
        splitter.value_get(fraction);
        archive.exchange("Splitter", fraction);
        return;
    }
    // If the archive supplies no value, the splitter keeps the position run gave it from
    // split_ratio.
    if (archive.exchange("Splitter", fraction))
        splitter.value_set(fraction);
    // The loaded split position is applied.
    m_panel->layout();
}

bool NamedTextsDialog::settings_file(bool loading)
{
    if (layout_file.is_empty())
        return true;
    INI_Archive archive;
    archive.file_set(layout_file);
    archive.storing_set(!loading);
    settings_exchange(archive);
    return true;
}

String NamedTextsDialog::selected_name_get()
{
    if (!m_panel)
        return String();
    ListboxControl& list = m_panel->list_get();
    const int32_t current = list.current_index_get();
    if (current < 0 || current >= list.count_get())
        return String();
    return (flags & named_texts::WIDE_NAMES) ? list.entry_text_wide_get(current)
                                             : list.entry_text_get(current);
}

// Returning true refuses the rename, after telling the user why. Other controls, and a rename that
// is already cancelled, go to the base class.
bool NamedTextsDialog::list_rename_ending(
    Control* control, int32_t index, const String& text, bool wide, bool& cancel)
{
    if (!m_panel || control != &m_panel->list_get() || cancel)
        return DialogWindow::list_rename_ending(control, index, text, wide, cancel);
    ListboxControl& list = m_panel->list_get();
    const int32_t other = wide ? list.entry_find_text(text, index) : list.entry_find(text, index);
    if (other < 0)
        return false;
    message_box_show(String("Error"), String("That name is already in use."), MESSAGE_FLAGS, this, 0);
    return true;
}

// A notification from the list may mean that the current entry changed, so the editor's enabled
// state is worked out anew before the base class handles it.
bool NamedTextsDialog::list_notification(Control* control, int32_t code)
{
    if (m_panel && control == &m_panel->list_get())
        controls_enable_update();
    return DialogWindow::list_notification(control, code);
}

void NamedTextsDialog::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    if (!m_panel)
        return;
    const bool enabled = m_panel->enabled_get();
    ListboxControl& list = m_panel->list_get();
    list.enabled_set(enabled);
    const int32_t current = list.current_index_get();
    // The editor needs an entry to hold its text: with three entries, indexes 0 to 2 enable it,
    // while -1 or 3 disables it.
    m_panel->editor_get().enabled_set(enabled && current >= 0 && current < list.count_get());
}

bool NamedTextsDialog::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_SPLITTER_MINIMIZE && m_panel) {
        m_panel->splitter_minimize();
        return true;
    }
    return DialogWindow::command(id, argument);
}
