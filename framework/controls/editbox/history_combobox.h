#pragma once
// HistoryCombobox: a drop-down that remembers the texts entered into it. Committing the text (before the
// window's settings are saved, or when the program uses the field's text) adds it to the list: at its
// sorted place, or at the top (moving an equal entry there) when the list is kept in order of use. The
// list is saved with the control's options, cut to the most entries remembered.

#include "framework/controls/editbox/combobox.h"

inline constexpr int32_t COMMAND_HISTORY_DONT_REMEMBER = 11176;
inline constexpr int32_t COMMAND_HISTORY_SORT = 11395;

class HistoryCombobox : public ComboboxControl {
public:
    HistoryCombobox();

    // The text limit and the most entries remembered; the list is then kept in order of use for good.
    void limits_set(int32_t max_length, int32_t max_entries);
    void text_commit();
    void sorted_set(bool on);

    bool history_is() const override { return true; }
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool options_exchange(SettingsArchive& archive) override;
    void options_menu_tail_add(Menu& menu) override;

    int32_t max_entries = 0x7fffffff;
    bool disabled = false;
    bool sorted = true;
    bool sorting_fixed = false;
    bool keep_duplicates = false;
    bool trim = false;
    bool offer_disabling = true;
    bool save_disabling = true;
};
