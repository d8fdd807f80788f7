// The date and time format chooser and the variable editbox.

#include "framework/dialogs/tools/datetime_format.h"

#include "framework/controls/check_box.h"
#include "framework/controls/list/listbox.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"

#include <string>
#include <vector>

namespace {

// The position in this table is the id of the list entry, and an index kept in the settings is
// looked up here again. Inserting or moving patterns changes what a stored index means; appending
// does not.
constexpr const char* PATTERNS[DATETIME_PATTERN_COUNT] = {
    "m/d/y",
    "m/d/y h:iiap",
    "m/d/y HH:ii",
    "m/d/yy",
    "m/d/yy h:iiap",
    "m/d/yy HH:ii",
    "d/m/y",
    "d/m/y h:iiap",
    "d/m/y HH:ii",
    "d/m/yy",
    "d/m/yy h:iiap",
    "d/m/yy HH:ii",
    "yy/mm/dd",
    "yy/mm/dd h:iiap",
    "yy/mm/dd HH:ii",
    "d-M-y",
    "d-M-y h:iiap",
    "d-M-y HH:ii",
    "d-M-yy",
    "d-M-yy h:iiap",
    "d-M-yy HH:ii",
    "MM D, yy",
    "MM D, yy h:iiap",
    "MM D, yy HH:ii",
    "yy-mm-ddTHH:ii:ss",
    "yy-mm-dd",
};

// The "Insert Variable" list shows these in table order and variable_choose turns the selected
// position back into a variable, so list and table must keep the same order.
constexpr const char16_t* VARIABLES[EDITBOX_VARIABLE_COUNT] = {
    u"{date}",
    u"{datetime}",
    u"{filename}",
    u"{filepath}",
    u"{page}",
    u"{time}",
};

constexpr const char* DATETIME_FORMAT_SETTINGS_SECTION = "Editbox";
constexpr const char* SETTING_LAST = "InsertDT";

DatetimeFormatStartHook g_datetime_format_start_hook = nullptr;

} // namespace

// Null for an index out of range, which lets datetime_format_choose check a stored setting by the
// same call: the -1 it reads when nothing is stored yields null, as does an index beyond the
// table.
const char* datetime_pattern_get(int32_t index)
{
    return index >= 0 && index < DATETIME_PATTERN_COUNT ? PATTERNS[index] : nullptr;
}

const char16_t* editbox_variable_get(int32_t index)
{
    return index >= 0 && index < EDITBOX_VARIABLE_COUNT ? VARIABLES[index] : nullptr;
}

void datetime_format_start_hook_set(DatetimeFormatStartHook hook)
{
    g_datetime_format_start_hook = hook;
}

// Each entry shows the given moment written in one pattern and keeps the pattern itself as its
// alias, so the user picks from examples and the caller gets the pattern back.
DatetimeFormatDialog::DatetimeFormatDialog(const DateTime& moment, const String& prompt, int32_t options)
{
    DialogBuilder& b = builder_get();
    b.description_add(
        prompt.is_empty() ? String("Choose the format of the current date/time to insert.") : prompt);
    m_list = b.listbox_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_list->preferred_rows_set(10);
    // A double click on an entry counts as choosing it and pressing OK.
    m_list->double_click_command_set(COMMAND_DIALOG_OK);
    // The id -1 keeps this entry apart from the patterns, whose ids start at 0.
    if (options & datetime_format_options::DEFAULT_ENTRY)
        m_list->entry_insert(String("(default)"), -1, String(), 0);
    for (int32_t i = 0; i < DATETIME_PATTERN_COUNT; ++i)
        m_list->entry_insert(moment.format(PATTERNS[i]), i, String(PATTERNS[i]), 0);
    // With ALWAYS_ASK there is no check box, since the question can't be turned off;
    // datetime_format_choose tests the pointer before it reads the state.
    if (!(options & datetime_format_options::ALWAYS_ASK)) {
        m_always_ask = b.checkbox_add(ROW_NEW, String("Always ask for the format"));
        m_always_ask->checked_set(true, 0);
        m_always_ask->balloon_help_set("Always Ask For The Format",
            "Uncheck this box if you wish to always use the selected format without prompting.", nullptr, 0);
    }
    buttons_standard_add(0);
    size_default_set(76.5, 31);
    keep_values_set(true);
}

// By now the list and the buttons exist, so the hook can operate the finished dialog.
void DatetimeFormatDialog::before_modal()
{
    if (g_datetime_format_start_hook)
        g_datetime_format_start_hook(*this);
}

// Answers true with the pattern filled in, either from the stored choice or from the dialog. On
// cancel, or OK without a selection, it answers false and leaves both the pattern and the settings
// as they were.
bool datetime_format_choose(WindowBase* caller, String& pattern, const DateTime& moment, const String* prompt,
    const String* title, int32_t options)
{
    const int32_t last = global_ini_read_int(DATETIME_FORMAT_SETTINGS_SECTION, SETTING_LAST, -1);
    const bool always = options & datetime_format_options::ALWAYS_ASK;
    // The dialog is skipped only when three things hold: the caller doesn't insist on asking, the
    // user has turned the question off, and the stored index names an existing pattern. A missing
    // or outdated index thus brings the dialog back.
    if (!always && !prompt_date_format_get() && datetime_pattern_get(last) != nullptr) {
        pattern = String(datetime_pattern_get(last));
        return true;
    }
    DatetimeFormatDialog dialog(moment, prompt ? *prompt : String(), options);
    const int32_t offset = (options & datetime_format_options::DEFAULT_ENTRY) ? 1 : 0;
    if (last >= 0 && last + offset < dialog.list_get().count_get())
        dialog.list_get().current_set(last + offset, 0);
    const String caption = title && !title->is_empty() ? *title : String("Insert Date/Time");
    if (dialog.run_modal(caller, caption) != DIALOG_RESULT_OK)
        return false;
    const int32_t chosen = dialog.list_get().current_index_get();
    if (chosen < 0)
        return false;
    pattern = dialog.list_get().entry_alias_get(chosen);
    global_ini_write_int(DATETIME_FORMAT_SETTINGS_SECTION, SETTING_LAST, chosen);
    // Stored only after OK, so unchecking the box and then cancelling has no effect. Once
    // unchecked, it takes effect from the next call.
    if (!always && dialog.always_ask_get() != nullptr)
        prompt_date_format_set(dialog.always_ask_get()->checked_get());
    return true;
}

// ---- The variable editbox ----

VariableEditbox::VariableEditbox()
{
    // The button only sends the command; command_execute picks it up, so the same action is also
    // open to any other sender of that command.
    feature_button_add(
        String(), COMMAND_VARIABLE_INSERT, String("Insert a variable."), 512, nullptr, String());
}

bool VariableEditbox::command_execute(int32_t id)
{
    if (id == COMMAND_VARIABLE_INSERT)
        return variable_choose();
    return EditboxControl::command_execute(id);
}

// Lets the user pick a variable, inserts it into the text and answers true. Cancelling answers
// false with the text untouched.
bool VariableEditbox::variable_choose()
{
    // The variables are plain ASCII: the list shows them as they are and the editbox gets them as UTF-16.
    std::vector<String> entries;
    // Narrowing each UTF-16 unit to one char loses nothing as long as the table holds only ASCII;
    // a variable with other characters would be listed wrongly.
    for (const char16_t* variable : VARIABLES)
        entries.push_back(
            String(std::string(variable, variable + std::char_traits<char16_t>::length(variable)).c_str()));
    int32_t selection = 0;
    if (!list_choice_run(window_get(), String("Insert Variable"),
            String("Choose the variable that should be inserted."), entries, selection, 0, nullptr))
        return false;
    // The selection goes through the range check, so an index outside the table ends here and is
    // not used to read past it.
    const char16_t* chosen = editbox_variable_get(selection);
    if (chosen == nullptr)
        return false;
    String wide;
    // The length is counted in UTF-16 units without the terminator: 6 for "{page}".
    wide.assign_wide(chosen, int32_t(std::char_traits<char16_t>::length(chosen)));
    text_insert(wide, editbox_insert::WIDE, 0);
    // The choice window had the focus, so it is asked back for the editbox and typing can go on
    // after the inserted variable.
    focus_request(true);
    return true;
}
