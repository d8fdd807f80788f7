#pragma once
// Small stock tools of editboxes and text windows: the format chooser behind "insert date/time", and an
// editbox whose feature button inserts one of a fixed set of placeholder variables (the expansion
// belongs to the code that uses the text, such as the headers and footers of printing).

#include "framework/controls/editbox/editbox.h"
#include "framework/core/date_time.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class CheckboxControl;
class ListboxControl;

inline constexpr int32_t DATETIME_PATTERN_COUNT = 26;
// The date and time patterns of the chooser in list order; null outside 0..25.
const char* datetime_pattern_get(int32_t index);

// Options of datetime_format_choose.
namespace datetime_format_options {
inline constexpr int32_t ALWAYS_ASK = 1; // ask even when the setting says not to; no "Always ask" box
inline constexpr int32_t DEFAULT_ENTRY = 2; // a "(default)" entry (an empty pattern) heads the list
} // namespace datetime_format_options

// The chooser's dialog: the moment formatted by every pattern, and "Always ask for the format".
class DatetimeFormatDialog : public DialogWindow {
public:
    DatetimeFormatDialog(const DateTime& moment, const String& prompt, int32_t options);
    ListboxControl& list_get() { return *m_list; }
    CheckboxControl* always_ask_get() { return m_always_ask; }
    void before_modal() override;

private:
    ListboxControl* m_list = nullptr; // the controls belong to the builder
    CheckboxControl* m_always_ask = nullptr;
};

// A hook called with each format dialog as its modal loop is about to start (tests answer from there).
using DatetimeFormatStartHook = void (*)(DatetimeFormatDialog& dialog);
void datetime_format_start_hook_set(DatetimeFormatStartHook hook);

// Asks for a date and time pattern (or answers the one chosen last time when the framework setting
// "PromptDateFormat" is off and ALWAYS_ASK is not given). True with the pattern; false when cancelled,
// which keeps the stored choice.
bool datetime_format_choose(WindowBase* caller, String& pattern, const DateTime& moment, const String* prompt,
    const String* title, int32_t options);

// The variables VariableEditbox offers, in list order.
inline constexpr int32_t EDITBOX_VARIABLE_COUNT = 6;
const char16_t* editbox_variable_get(int32_t index);

inline constexpr int32_t COMMAND_VARIABLE_INSERT = 11009;

// An editbox with a feature button that inserts a variable chosen from a list at the caret.
class VariableEditbox : public EditboxControl {
public:
    VariableEditbox();
    bool command_execute(int32_t id) override;
    // Offers the variables and inserts the chosen one; false when cancelled.
    bool variable_choose();
};
