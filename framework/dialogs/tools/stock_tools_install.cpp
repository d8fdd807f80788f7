// Puts the stock tools behind the lower layers: the editbox's calculator, calendar, date format and
// speech, and the framework commands that open them.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/core/date_locale.h"
#include "framework/dialogs/tools/calculator.h"
#include "framework/dialogs/tools/calendar.h"
#include "framework/dialogs/tools/character_map.h"
#include "framework/dialogs/tools/datetime_format.h"
#include "framework/dialogs/tools/speech_window.h"
#include "framework/dialogs/tools/unicode_character_map.h"

void stock_tools_install();
// stock_tools_command.cpp (the window layer's command list and the controls' constants do not mix).
void stock_tool_openers_install();
void calculator_tool_open(WindowBase& window);
void calendar_tool_open(WindowBase& window);
void character_map_tool_open(WindowBase& window);
void unicode_character_map_tool_open(WindowBase& window);

namespace {

bool editbox_calculator(Window* owner, double seed, bool editable, double& result)
{
    bool stored = false;
    result = calculator_run(owner, editable ? calculator_options::STORE : 0, seed, &stored);
    return stored;
}

bool editbox_calendar(Window* owner, const DateTime& start, bool read_only, String& chosen)
{
    const Date date = calendar_run(owner, read_only ? calendar_options::NO_STORE : 0, start.date);
    if (date.is_invalid())
        return false;
    chosen = date.format_locale(nullptr, DATE_TEXT_SHORT);
    return true;
}

bool editbox_date_format(EditboxControl& box, String& pattern)
{
    return datetime_format_choose(box.window_get(), pattern, DateTime::now(), nullptr, nullptr, 0);
}

bool text_speak(WindowBase* owner, const String& text, bool wide)
{
    return wide ? speech_window_run(owner, text) : speech_window_run_narrow(owner, text);
}

// A UTF-16 editbox gets the Unicode map in its own face; a narrow one the map of its code page, which
// inserts through its "Insert" button.
bool editbox_character_map(EditboxControl& box, char16_t initial)
{
    if (box.wide_is())
        return unicode_character_map_insert_run(box, initial);
    const String before = box.text_get();
    const int32_t serial = box.serial_get();
    (void)character_map_run(
        box.window_get(), initial ? int32_t(initial) : -1, 0, box.font_get().face, &box, nullptr);
    return Control::is_same(&box, serial) && !(box.text_get() == before);
}

} // namespace

void stock_tools_install()
{
    editbox_character_map_set(editbox_character_map);
    editbox_calculator_set(editbox_calculator);
    editbox_calendar_set(editbox_calendar);
    ControlDialogHooks hooks = control_dialog_hooks();
    hooks.date_format_choose = editbox_date_format;
    hooks.text_speak = text_speak;
    control_dialog_hooks_set(hooks);
    stock_tool_openers_install();
}

void calculator_tool_open(WindowBase& window)
{
    calculator_run(&window, calculator_options::OWNED_STYLE, 0);
}
void calendar_tool_open(WindowBase& window)
{
    calendar_run(&window, calendar_options::NO_STORE, Date());
}
// The map of the code page chosen in its list (remembered for the next time), collecting characters to
// copy; the control font's face.
void character_map_tool_open(WindowBase& window)
{
    (void)character_map_run(dynamic_cast<Window*>(&window), -1,
        character_map_options::CODE_PAGE_LIST | character_map_options::REMEMBER_CODE_PAGE, String(), nullptr,
        nullptr);
}
void unicode_character_map_tool_open(WindowBase& window)
{
    unicode_character_map_run(&window, 0);
}
