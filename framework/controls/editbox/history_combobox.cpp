/*
 * Collects committed texts in the drop-down's list and saves them with the control's options.
 * text_commit trims the text if asked to, looks for an equal entry, and adds or moves one
 * depending on whether the list is sorted. That switch is kept both here and in the list, so each
 * change of it, from the program, the menu or the saved settings, has to be passed on to the list.
 */
#include "framework/controls/editbox/history_combobox.h"

#include "framework/core/settings_archive.h"
#include "framework/core/var.h"

namespace {

constexpr const char* TRIMMED = " \t\r\n";

Var flag_var(bool on)
{
    return Var(String(on ? "1" : "0"));
}

} // namespace

HistoryCombobox::HistoryCombobox()
{
    combo_flags_value |= combo_flags::CLEAR_LIST_OPTION;
    auto_complete = true;
    ListboxControl& list = list_get();
    list.options_set(listbox_option::TEXT_CASE | listbox_option::USER_DELETES
            | listbox_option::MENU_DELETE_ALL | listbox_option::VALUE_ADDS,
        true);
    list.sorted_set(true);
}

void HistoryCombobox::limits_set(int32_t max_length, int32_t max_entries_wanted)
{
    limit_set(max_length);
    max_entries = max_entries_wanted;
    // Sorting is switched off before it is fixed. Once fixed, the menu no longer offers it and
    // options_exchange neither saves nor restores it.
    sorted_set(false);
    sorting_fixed = true;
}

void HistoryCombobox::sorted_set(bool on)
{
    sorted = on;
    list_get().sorted_set(on);
}

void HistoryCombobox::text_commit()
{
    if (disabled || multi_line_is())
        return;
    ListboxControl& list = list_get();
    String text = text_get();
    // Wide texts need their own calls for trimming, measuring, searching and adding, so the choice
    // is made once here.
    const bool wide = wide_is();
    if (trim && !wide) {
        text.trim_start_chars(TRIMMED);
        text.trim_end_chars(TRIMMED);
    } else if (trim) {
        text.trim_start_chars_wide(u" \t\r\n");
        text.trim_end_chars_wide(u" \t\r\n");
    }
    // Tested after trimming, so that a text of spaces alone adds no entry when trim is on.
    if (text_blank_is() || (wide ? text.length_wide() : text.length()) == 0)
        return;
    const uint32_t flags = wide ? listbox_insert::WIDE : 0;
    if (sorted) {
        if ((wide ? list.entry_find_text(text) : list.entry_find(text)) < 0)
            wide ? entry_add_wide(text, 0, String(), flags) : entry_add(text, 0, String(), flags);
        return;
    }
    // In order of use an equal entry moves to the top instead of being added twice: with A, B, C
    // in the list, committing C gives C, A, B.
    const int32_t existing = wide ? list.entry_find_text(text) : list.entry_find(text);
    if (existing >= 0) {
        list.entry_move(existing, 0);
        return;
    }
    const uint32_t top = flags | listbox_insert::AT_TOP;
    wide ? entry_add_wide(text, 0, String(), top) : entry_add(text, 0, String(), top);
}

bool HistoryCombobox::command_handle(int32_t id)
{
    // The menu's check options have already toggled their bytes.
    if (id == COMMAND_HISTORY_DONT_REMEMBER) {
        // Switching remembering off also empties the list; switching it on again changes nothing
        // else.
        if (disabled)
            list_clear();
        return true;
    }
    if (id == COMMAND_HISTORY_SORT) {
        // The menu has changed only the member, so this call carries it to the list.
        sorted_set(sorted);
        return true;
    }
    return ComboboxControl::command_handle(id);
}

bool HistoryCombobox::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    return ComboboxControl::context_menu_options(menu, point, flags);
}

void HistoryCombobox::options_menu_tail_add(Menu& menu)
{
    if (list_shown() || !enabled_get() || !(offer_disabling || !sorting_fixed))
        return;
    menu.separator_add();
    if (offer_disabling)
        menu.check_option_add(String("Don't remember"), COMMAND_HISTORY_DONT_REMEMBER, &disabled, 0);
    if (!sorting_fixed)
        menu.check_option_add(String("Sort list"), COMMAND_HISTORY_SORT, &sorted, 0);
}

bool HistoryCombobox::options_exchange(SettingsArchive& archive)
{
    const String& name = name_get();
    if (name.is_empty())
        return ComboboxControl::options_exchange(archive);
    const bool storing = archive.is_storing();
    if (save_disabling) {
        // The variable starts with the present state, which is what gets written when storing.
        // When loading, the member changes only if the exchange succeeds.
        Var value = flag_var(disabled);
        if (archive.exchange((name + "Disabled").data(), value) && !storing)
            disabled = value.to_int() != 0;
    }
    if (!sorting_fixed) {
        Var value = flag_var(sorted);
        if (archive.exchange((name + "Sorted").data(), value) && !storing)
            sorted = value.to_int() != 0;
    }
    if (!multi_line_is()) {
        ListboxControl& list = list_get();
        // The list is cut before it is written; a negative maximum counts as 0.
        if (storing)
            list.entries_truncate(std::max(0, max_entries));
        // The list is exchanged in line form, and its own storage mode is put back afterwards.
        const int32_t storage = list.storage_mode_get();
        list.storage_mode_set(LIST_STORE_LINES);
        Var contents;
        if (storing) {
            list.value_get(contents);
            archive.exchange((name + "List").data(), contents);
        } else if (archive.exchange((name + "List").data(), contents)) {
            // The present entries are dropped only once a saved list has been read.
            list.entries_delete_all();
            list.value_set(contents);
            if (!keep_duplicates)
                list.duplicates_remove();
            entries_changed();
        }
        list.storage_mode_set(storage);
    }
    // The loaded switch has so far changed only the member, and the list learns of it here.
    if (!storing && !sorting_fixed)
        list_get().sorted_set(sorted);
    return ComboboxControl::options_exchange(archive);
}
