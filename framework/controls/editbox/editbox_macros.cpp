// editbox_macros: the stored keystroke macros and the recording state.

#include "framework/controls/editbox/editbox_macros.h"

#include "framework/persistence/framework_folders.h"

#include <algorithm>
#include <cstdio>

namespace {

// Stores macros as texts in the global ini file and collects keystrokes while a recording runs.
// Reads and writes go through macro_key_name, whose empty result for an invalid number stops them.
// A recording goes from macro_record_toggle over macro_keystroke_record to macro_record_stop,
// which saves the buffer; all three share the one Recording object behind recording().
constexpr const char* EDITBOX_MACROS_SECTION = "Macros";

struct Recording {
    bool on = false;
    int32_t number = 0;
    std::vector<KeyStroke> buffer;
};

Recording& recording()
{
    static Recording state;
    return state;
}

} // namespace

int32_t macro_count_get()
{
    // The ini value can only raise the count: a stored 5 still gives 11, a stored 20 gives 20.
    return std::max(MACRO_HOTKEY_SLOTS, global_ini_read_int(EDITBOX_MACROS_SECTION, "NumMacros", 0));
}

void macro_count_set(int32_t count)
{
    global_ini_write_int(EDITBOX_MACROS_SECTION, "NumMacros", count);
}

bool macro_number_valid(int32_t number)
{
    return number >= 0 && number < macro_count_get();
}

String macro_key_name(int32_t number)
{
    if (!macro_number_valid(number))
        return String();
    // Room for "M", the longest valid number of ten digits and the terminator.
    char key[16];
    std::snprintf(key, sizeof key, "M%d", number);
    return String(key);
}

bool macro_text_read(int32_t number, String& text)
{
    text.clear();
    const String key = macro_key_name(number);
    return !key.is_empty() && global_ini_read_string(EDITBOX_MACROS_SECTION, key.data(), text);
}

bool macro_text_write(int32_t number, const String& text)
{
    const String key = macro_key_name(number);
    return !key.is_empty() && global_ini_write_string(EDITBOX_MACROS_SECTION, key.data(), text);
}

bool macro_load(int32_t number, std::vector<KeyStroke>& keystrokes)
{
    keystrokes.clear();
    String text;
    if (!macro_text_read(number, text))
        return false;
    // Codes from -128 to -1 are brought to 128 to 255 afterwards, so -23 becomes 233; lower
    // negative codes stay as they are.
    key_list_parse(keystrokes, text);
    // The parser reads a character key as a signed byte; a macro plays the character itself.
    for (KeyStroke& key : keystrokes)
        if (key.code < 0 && key.code >= -128)
            key.code &= 0xFF;
    return true;
}

bool macro_save(int32_t number, const std::vector<KeyStroke>& keystrokes)
{
    return macro_text_write(number, key_list_text_get(keystrokes));
}

namespace {

// Slot 0's own hotkey, or the prefix and the digit (number mod 10) for slots 1-10.
String hotkey_text(int32_t number, const char* slot0, const char* prefix)
{
    if (number == 0)
        return String(slot0);
    if (number < 1 || number > 10)
        return String();
    char text[24];
    // The remainder turns slot 10 into the digit 0, as in "Alt+0".
    std::snprintf(text, sizeof text, "%s%d", prefix, number % 10);
    return String(text);
}

} // namespace

String macro_play_hotkey_text(int32_t number)
{
    return hotkey_text(number, "Ctrl+Shift+P", "Alt+");
}

String macro_record_hotkey_text(int32_t number)
{
    return hotkey_text(number, "Ctrl+Shift+R", "Shift+Alt+");
}

bool macro_recording()
{
    return recording().on;
}

int32_t macro_recording_number()
{
    return recording().on ? recording().number : -1;
}

bool macro_recorded()
{
    String text;
    return macro_text_read(0, text) && !text.is_empty();
}

void macro_keystroke_record(int32_t key, uint32_t modifiers)
{
    if (recording().on)
        recording().buffer.push_back({ key, modifiers & KEY_MODIFIER_MASK });
}

void macro_record_toggle(int32_t number)
{
    Recording& state = recording();
    if (state.on) {
        macro_record_stop(number);
        return;
    }
    // Emptied at the start and not at the stop, so the last recording stays readable through
    // macro_recording_buffer until the next one begins.
    state.buffer.clear();
    state.on = true;
    state.number = number;
}

void macro_record_stop(int32_t number)
{
    Recording& state = recording();
    if (!state.on)
        return;
    state.on = false;
    // Because 0 falls back to the starting number, a recording begun as macro 3 cannot be stopped
    // into macro 0.
    macro_save(number > 0 ? number : state.number, state.buffer);
}

const std::vector<KeyStroke>& macro_recording_buffer()
{
    return recording().buffer;
}
