// editbox_tool_windows: the editbox's keystroke macros (hotkeys, recording, playing, the macro manager)
// and its statistics report; the windows themselves are installed by the dialogs layer.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_macros.h"
#include "framework/controls/editbox/text_statistics.h"
#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/desktop/message_pumps.h"
#include "framework/window/message_table.h"

#include <cstring>

namespace {

// Drives the editbox's keystroke macros, its character map and its statistics report. Commands
// enter through tool_window_open and key presses through macro_key, and both lead to the same
// record and play methods. Playing a macro posts its strokes to the owner window as command 11223,
// then pumps messages until they are typed. The three pointers below are shared by all editboxes
// and stay null until a setter fills them, and the matching window cannot be shown before that.
EditboxMacroManagerRun g_macro_manager = nullptr;
EditboxStatisticsShow g_statistics_window = nullptr;
// Called with the editbox itself and a starting character, which is 0 when there is none to
// suggest.
EditboxCharacterMapRun g_character_map = nullptr;

// The window types the keystroke of command 11223: modifiers above the key code.
constexpr int32_t COMMAND_KEY_TYPE = 11223;
// In a 32-bit value this leaves three bits for the modifiers: modifier value 1 becomes 0x20000000.
// The key code has to stay below bit 29, or it would mix with them.
constexpr int32_t TYPED_KEY_MODIFIER_SHIFT = 29;

// The macro number of a digit key with Alt: 1-9, and 0 for 10.
int32_t macro_of_digit(int32_t key)
{
    if (key < '0' || key > '9')
        return -1;
    // '3' gives 3 and '0' gives 10, because number 0 is already taken by the macro of Ctrl+Shift+R
    // and Ctrl+Shift+P.
    return key == '0' ? 10 : key - '0';
}

} // namespace

void editbox_macro_manager_set(EditboxMacroManagerRun run)
{
    g_macro_manager = run;
}
void editbox_statistics_window_set(EditboxStatisticsShow show)
{
    g_statistics_window = show;
}
void editbox_character_map_set(EditboxCharacterMapRun run)
{
    g_character_map = run;
}
bool editbox_macro_manager_available()
{
    return g_macro_manager != nullptr;
}
bool editbox_statistics_window_available()
{
    return g_statistics_window != nullptr;
}
bool editbox_character_map_available()
{
    return g_character_map != nullptr;
}

// Answers whether the command was handled; an id without a case gives false.
bool EditboxControl::tool_window_open(int32_t id)
{
    switch (id) {
    case 11120:
        return macro_manager_show();
    case 11284:
        macro_record(0);
        return true;
    case 11286:
        return macro_play(0);
    case 11380:
        return statistics_menu_show();
    case 11161:
        return character_map_show();
    case 11228:
        return hyperlink_visit(0);
    case 11257:
        // The result 12915 is the one that counts as not handled.
        return spell_check_command() != 12915;
    default:
        return false;
    }
}

bool EditboxControl::character_map_show()
{
    if (!usable_get() || !g_character_map)
        return false;
    char16_t initial = 0;
    // For a password the starting character stays 0, so the map does not reveal a character of it.
    if (!password_is) {
        const int32_t selected = selected_character_get();
        const int32_t position = selection_end_get();
        // A negative value means no single character is selected. The character at the selection
        // end is then used, unless a stream selection exists or the position lies at the end of
        // the text.
        if (selected >= 0)
            initial = char16_t(selected);
        else if (!stream_selection_exists() && position >= 0 && position < length_get())
            initial = char16_t(unit_at(position));
    }
    return g_character_map(*this, initial);
}

// ---- Macros ----

bool EditboxControl::macro_key(int32_t key, uint32_t modifiers)
{
    // The combinations below are compared for equality, so Ctrl+Shift+Alt+R does not count as
    // Ctrl+Shift+R.
    const uint32_t mods = modifiers & KEY_MODIFIER_MASK;
    // Folds 'r' to 'R' for the shortcut tests; the recorder further down still receives the key as
    // it came.
    const int32_t letter = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    if (mods == (INPUT_CTRL | INPUT_SHIFT) && letter == 'R') {
        macro_record(0);
        return true;
    }
    if (mods == (INPUT_CTRL | INPUT_SHIFT) && letter == 'P') {
        macro_play(0);
        return true;
    }
    const int32_t digit_macro = macro_of_digit(key);
    if (digit_macro > 0 && mods == (INPUT_SHIFT | INPUT_ALT)) {
        macro_record(digit_macro);
        return true;
    }
    if (digit_macro > 0 && mods == INPUT_ALT) {
        macro_play(digit_macro);
        return true;
    }
    // The shortcuts that control macros have returned by now, so they do not become part of a
    // recording. The answer false tells the caller that the key was not used up here.
    macro_keystroke_record(key, mods);
    return false;
}

void EditboxControl::macro_record(int32_t number)
{
    if (number < 0 || !window_get())
        return;
    macro_record_toggle(number);
}

bool EditboxControl::macro_play(int32_t number)
{
    // During a recording, a request to play ends the recording and plays nothing, so a macro
    // cannot be played into the one being recorded.
    if (macro_recording()) {
        macro_record_stop(number);
        return true;
    }
    std::vector<KeyStroke> keys;
    if (!macro_load(number, keys) || keys.empty())
        return false;
    return macro_keys_play(keys);
}

bool EditboxControl::macro_keys_play(const std::vector<KeyStroke>& keystrokes)
{
    Window* owner = window_get();
    if (!owner)
        return false;
    // The undo record is pushed before the lock rises, so it holds the state from before the first
    // typed key.
    undo_record_push();
    ++undo_lock;
    // Pumping messages can run code that destroys this editbox, so its serial is kept to recognise
    // it afterwards.
    const int32_t serial = serial_get();
    for (const KeyStroke& key : keystrokes) {
        const uint32_t value = (key.modifiers << TYPED_KEY_MODIFIER_SHIFT) | uint32_t(key.code);
        // Posting merely queues the stroke, in order; the typing happens inside the pump below.
        owner->command_post(COMMAND_KEY_TYPE, os::LParam(value));
    }
    // Every posted keystroke is typed before the undo records come back.
    wnd::messages_pump();
    // Members may be touched again only if this is still the same editbox. The test for a positive
    // count keeps the lock from dropping below zero if it was cleared in the meantime.
    if (is_same(this, serial) && undo_lock > 0)
        --undo_lock;
    return true;
}

bool EditboxControl::macro_manager_show()
{
    if (!enabled_get() || read_only_is() || !g_macro_manager)
        return false;
    const int32_t serial = serial_get();
    const int32_t answer = g_macro_manager(window_get());
    // The editbox may be gone once the manager closes; the command still counts as handled.
    if (!is_same(this, serial))
        return true;
    // The sign chooses the action and the size the macro, shifted by one so that macro 0 can be
    // named: 4 plays macro 3, -1 records macro 0, and 0 does neither.
    if (answer > 0)
        return macro_play(answer - 1);
    if (answer < 0) {
        macro_record(-answer - 1);
        tool_message_show(String("Record Macro"),
            String("You are now recording a keystroke macro.  Press Ctrl+Shift+R to stop recording."));
    }
    return true;
}

// ---- Statistics ----

String EditboxControl::statistics_text_get()
{
    String report;
    // An empty report means there is nothing to show, and statistics_menu_show turns it into
    // false.
    if (!visible_get() || length_get() == 0)
        return report;
    const String text = text_get();
    TextStatistics all;
    if (wide_is())
        all.count_wide(reinterpret_cast<const char16_t*>(text.data()), 0, length_get());
    else
        all.count_narrow(text.data(), 0, length_get());
    // The line count comes from the text box, not from the counting pass over the characters.
    all.lines = text_box.lines_count();
    all.report(report, "All/");
    if (!read_only_is() && enabled_get()) {
        report.append(string_format("Cursor/Column (starts at 0):\t%d\r\n", caret_column_get()));
        if (multi_line_is()) {
            report.append(string_format("Cursor/Line (starts at 1):\t%s\r\n",
                string_from_int64_grouped(caret_line_get() + 1).data()));
            report.append(string_format(
                "Cursor/Index (starts at 0):\t%s\r\n", string_from_int64_grouped(caret).data()));
        }
        // With the caret at the very end no character follows it, so the entry is left out.
        if (caret < length_get()) {
            const uint32_t unit = unit_at(caret);
            String shown;
            if (wide_is()) {
                String wide;
                // A character above U+FFFF takes two units, which must be converted together.
                // U+1F600 is reported as (55357, 0xD83D) followed by (56832, 0xDE00).
                const bool pair = unit >= 0xD800 && unit < 0xDC00 && caret + 1 < length_get();
                const char16_t units[2] = { char16_t(unit), char16_t(pair ? unit_at(caret + 1) : 0) };
                wide.assign_wide(units, pair ? 2 : 1);
                wide_to_narrow(wide, shown);
                report.append(
                    string_format("Cursor/Character after:\t'%s' (%d, 0x%02X)", shown.data(), unit, unit));
                if (pair)
                    report.append(string_format(" (%d, 0x%02X)", units[1], units[1]));
            } else {
                const char byte = char(unit);
                shown.append_bytes(&byte, 1);
                report.append(
                    string_format("Cursor/Character after:\t'%s' (%d, 0x%02X)", shown.data(), unit, unit));
            }
            report.append(String("\r\n"));
        }
    }
    if (stream_selection_exists()) {
        int32_t first = 0, last = 0;
        selection_ordered_get(first, last);
        TextStatistics selected;
        const int32_t count = last - first + 1;
        if (wide_is())
            selected.count_wide(reinterpret_cast<const char16_t*>(text.data()), first, count);
        else
            selected.count_narrow(text.data(), first, count);
        selected.lines = text_box.line_of_char(last) - text_box.line_of_char(first) + 1;
        selected.report(report, "Selection/");
        if (!wide_is() && count > 0) {
            const std::string_view whole(text.data(), size_t(length_get()));
            const std::string_view part = whole.substr(size_t(first), size_t(count));
            int32_t occurrences = 0;
            // The search resumes one byte after the start of the last match, so overlapping
            // matches count: "aa" occurs three times in "aaaa".
            for (size_t at = whole.find(part); at != std::string_view::npos; at = whole.find(part, at + 1))
                ++occurrences;
            // The selection finds itself, so a count of 1 means that it occurs nowhere else.
            if (occurrences > 1)
                report.append(string_format("Selection/Occurrences:\t%d\r\n", occurrences));
        }
    }
    return report;
}

void EditboxControl::statistics_show(const String& report, const String& caption)
{
    if (report.is_empty() || !g_statistics_window)
        return;
    g_statistics_window(window_get(), report, caption.is_empty() ? String("Editbox Statistics") : caption);
}

bool EditboxControl::statistics_menu_show()
{
    const String report = statistics_text_get();
    if (report.is_empty())
        return false;
    statistics_show(report, String("Editbox Statistics"));
    return true;
}
