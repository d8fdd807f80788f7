#pragma once
// One search or search-and-replace request and its runs: over a narrow or UTF-16 String (one step, no
// interface) and over an editbox (select each hit, ask before replacing, wrap around, report). One
// process-wide instance, editbox_search_spec(), serves the continue-search command of every editbox.

#include "framework/core/string.h"
#include "framework/dialogs/text/regex.h"

#include <cstdint>

class EditboxControl;
class SettingsArchive;

// advanced_mode
enum SearchMode : int32_t {
    SEARCH_PLAIN = 0,
    SEARCH_QUESTION = 1,
    SEARCH_ASTERISK = 2,
    SEARCH_QUESTION_ASTERISK = 3,
    SEARCH_REGEX = 4,
};

// direction
enum SearchDirection : int32_t {
    SEARCH_FORWARD = 0,
    SEARCH_BACKWARD = 1,
    SEARCH_FROM_BEGINNING = 2,
    SEARCH_FROM_END = 3,
};

// Results of the runs.
enum SearchResult : int32_t {
    SEARCH_FOUND = 0,
    SEARCH_INVALID = 1,
    SEARCH_NOT_FOUND = 2,
    SEARCH_ALL_DECLINED = 3,
    SEARCH_STOPPED_AFTER_REPLACING = 4,
    SEARCH_STOPPED = 5,
    SEARCH_UNDONE_ALL = 6,
    SEARCH_REVISE = 7,
};

class SearchSpec {
public:
    SearchSpec() { options_reset(); }
    SearchSpec(const SearchSpec&) = delete;
    SearchSpec& operator=(const SearchSpec&) = delete;

    void options_reset();

    void search_text_set(const String& text);
    void search_text_set_cstr(const char* text);
    void replacement_set(const String& text);
    void replacement_set_cstr(const char* text);
    void search_text_set_wide(const String& text);
    void search_text_set_wide_cstr(const char16_t* text);
    void replacement_set_wide(const String& text);
    void wide_set(bool wide_text, int code_page);
    void search_text_get(String& out, int code_page) const;
    void replacement_get(String& out, int code_page) const;
    void search_text_get_wide(String& out, int code_page) const;
    void replacement_get_wide(String& out, int code_page) const;
    // The stored request: the two texts (UTF-16 ones under their own keys), the case, word, mode,
    // direction, prompt, replace-all and option choices; the run-time flags are not stored.
    void exchange(SettingsArchive& archive);
    // The same through the global INI file, group "Search": 0 loads, 1 stores.
    void settings_exchange(int direction_of_exchange);
    // Drops the compiled expressions (the case option or the attached window changed).
    void regex_free();

    int32_t find_flags() const;
    int32_t find_replace_flags() const;
    bool asterisk_mode() const
    {
        return advanced_mode == SEARCH_ASTERISK || advanced_mode == SEARCH_QUESTION_ASTERISK;
    }
    bool is_backward() const { return direction == SEARCH_BACKWARD || direction == SEARCH_FROM_END; }

    // One step over a String: 0 found or replaced, 1 invalid request, 2 not found.
    int32_t string_execute(String& text, int32_t* position, int code_page, int32_t* length_out);
    int32_t string_wide_execute(String& text, int32_t* position, int code_page, int32_t* length_out);
    // The interactive run over an editbox; a SearchResult.
    int32_t editbox_execute(EditboxControl* box, int32_t* hits, bool reverse, int32_t* length_out);

    String replacement;
    String search_text;
    bool case_sensitive = false;
    bool whole_word = false;
    int32_t advanced_mode = SEARCH_PLAIN;
    bool prompt_on_replace = true;
    bool replace_all = false;
    bool replace = false;
    bool report = true;
    bool offer_undo_all = true;
    bool option1 = false;
    bool option2 = false;
    bool wrap_around = true;
    bool offer_revise = false;
    bool wide = false;
    bool multiline = false;
    int32_t direction = SEARCH_FORWARD;
    Regex regex;
    Regex regex_wide;
    int32_t replaced_count = 0;
    int32_t skipped_count = 0;

private:
    template <typename Ch> friend struct SearchRun;
};

// The instance shared by every editbox and table.
SearchSpec& editbox_search_spec();

// The editbox's continue-search command (F3): repeats the shared request from the caret, with the
// end-of-run messages, Undo All, wrap-around and Revise; false when there is no request yet.
bool editbox_search_continue(EditboxControl& box, bool backward);
