#pragma once
// The Search and Replace window: the search text, the replacement, case, whole word, the advanced
// modes (wildcards, regular expressions) and the direction, filled from and stored into a SearchSpec
// the caller owns. "Begin" checks the entries (wildcards and expressions only forward, no leading or
// trailing single asterisk, an expression that compiles) and only then closes the window; the caller
// runs the request. The window's place and the two fields' histories live in group "Search" of the
// global INI file, and so does the request unless the caller says otherwise (open flag 0x200).

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class CheckboxControl;
class ComboboxControl;
class EditboxControl;
class HistoryCombobox;
class SearchSpec;

namespace search_open {
inline constexpr uint32_t REPLACE = 0x1; // starts as a replacement
inline constexpr uint32_t READ_ONLY = 0x2; // no replacement: the replace box unchecked and disabled
inline constexpr uint32_t OPTION1 = 0x4; // the first option box is shown
inline constexpr uint32_t OPTION2 = 0x8; // the second option box is shown
inline constexpr uint32_t OPTIONS_SEARCH_ONLY = 0x10;
inline constexpr uint32_t NO_DIRECTION = 0x20; // no direction list; the direction stays as stored
inline constexpr uint32_t NO_PROMPT = 0x40; // "Prompt on replace" disabled
inline constexpr uint32_t WIDE = 0x80; // UTF-16 texts
inline constexpr uint32_t OPTIONS_REPLACE_ONLY = 0x100;
inline constexpr uint32_t NO_SPEC_SETTINGS = 0x200; // the request is neither loaded nor stored
inline constexpr uint32_t DIRECTION_RESET = 0x400; // "Forward from here" at opening
} // namespace search_open

class SearchReplaceWindow : public DialogWindow {
public:
    SearchReplaceWindow();
    ~SearchReplaceWindow() override;

    // The first option box: its label and balloon help; the box is then shown (open flag 0x4).
    CheckboxControl* option1_set(const String& label, const String& help_text, const String& help_title);
    // The second one is set up by the caller directly, with open flag 0x8.
    CheckboxControl* option2_get() const { return m_option2; }

    // Makes both text fields multi-line (before opening); their line breaks are single LF with lf_only,
    // else CR LF. Multi-line fields keep a search of several lines whole.
    void multiline_set(bool lf_only);
    bool search_multiline_is() const { return m_search_multiline; }

    // Prepares the window for the request and opens it over the owner, captioned as given or "Search and
    // Replace"; a one-line initial text becomes the search text.
    bool open(
        WindowBase* owner, SearchSpec& spec, uint32_t open_flags, const char* caption, const String& initial);
    // Opens and runs the window; true when "Begin" closed it (the SearchSpec then holds the request).
    bool run(
        WindowBase* owner, SearchSpec& spec, uint32_t open_flags, const char* caption, const String& initial);

    uint32_t open_flags_get() const { return m_open_flags; }
    bool no_advanced = false; // no advanced-mode row
    bool no_regex = false; // no "Regular Expressions" entry
    bool no_settings = false; // neither the place nor the histories are loaded or stored

    // The controls, for callers that derive from the window and for tests.
    HistoryCombobox* search_field() const { return m_search; }
    HistoryCombobox* replacement_field() const { return m_replacement; }
    CheckboxControl* replace_box() const { return m_replace; }
    CheckboxControl* case_box() const { return m_case; }
    CheckboxControl* whole_word_box() const { return m_word; }
    CheckboxControl* advanced_box() const { return m_advanced; }
    ComboboxControl* advanced_list() const { return m_mode; }
    ComboboxControl* direction_list() const { return m_direction; }
    CheckboxControl* prompt_box() const { return m_prompt; }
    CheckboxControl* replace_all_box() const { return m_replace_all; }
    ButtonControl* begin_button() const { return m_begin; }

    // Checks the entries and stores them into the search request; false (the window stays) on a refusal.
    bool begin();

    void controls_enable_update() override;
    bool ok_pressed() override { return !begin(); }
    void before_modal() override;
    void on_close() override;

private:
    void interface_fill();
    void settings_exchange(bool loading);
    bool replacing() const;

    SearchSpec* m_spec = nullptr;
    uint32_t m_open_flags = 0;
    HistoryCombobox* m_search = nullptr;
    HistoryCombobox* m_replacement = nullptr;
    CheckboxControl* m_replace = nullptr;
    CheckboxControl* m_case = nullptr;
    CheckboxControl* m_word = nullptr;
    CheckboxControl* m_advanced = nullptr;
    ComboboxControl* m_mode = nullptr;
    ComboboxControl* m_direction = nullptr;
    CheckboxControl* m_prompt = nullptr;
    CheckboxControl* m_replace_all = nullptr;
    CheckboxControl* m_option1 = nullptr;
    CheckboxControl* m_option2 = nullptr;
    ButtonControl* m_begin = nullptr;
    bool m_search_multiline = false;
    bool m_replace_multiline = false;
    bool m_lf_only = false;
};

// The editbox's Search and Search and Replace commands: the window for the editbox (the replace form
// unless the editbox is read-only, UTF-16 for a UTF-16 editbox, multi-line fields for a multi-line
// editbox while the setting "MultilineSearch" is on) with the selected text, then the run forward from
// the caret; false when the window was cancelled.
bool editbox_search_window_show(EditboxControl& box, bool replace);

// A hook tests use to drive the window: called once it is shown, before its modal loop starts.
using SearchReplaceShownHook = void (*)(SearchReplaceWindow& window);
void search_replace_shown_hook_set(SearchReplaceShownHook hook);
