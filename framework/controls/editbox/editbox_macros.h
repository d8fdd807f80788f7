#pragma once
// Keystroke macros of the editboxes: the numbered macros stored as keystroke texts in section "Macros"
// of globals.ini ("M" and the number), and the process-wide recording state that every editbox shares.
// Macro 0 is the quick macro (Ctrl+Shift+R records, Ctrl+Shift+P plays); macros 1-10 play with Alt and
// record with Shift+Alt and the digit (1-9, 0 for 10). The number of macros is the larger of 11 and
// "NumMacros"; the macro manager may raise it.

#include "framework/core/string.h"
#include "framework/window/keyboard.h"

#include <cstdint>
#include <vector>

inline constexpr int32_t MACRO_HOTKEY_SLOTS = 11;

int32_t macro_count_get();
void macro_count_set(int32_t count);
bool macro_number_valid(int32_t number);
// "M" and the number; empty for an invalid number.
String macro_key_name(int32_t number);
// The stored keystroke text of a macro; false (empty text) when it is invalid or nothing is stored.
bool macro_text_read(int32_t number, String& text);
// Writes the text as the macro; false, writing nothing, for an invalid number.
bool macro_text_write(int32_t number, const String& text);
// Reads and parses a macro; false when nothing could be read.
bool macro_load(int32_t number, std::vector<KeyStroke>& keystrokes);
bool macro_save(int32_t number, const std::vector<KeyStroke>& keystrokes);

String macro_play_hotkey_text(int32_t number);
String macro_record_hotkey_text(int32_t number);

// ---- Recording ----
bool macro_recording();
// The macro being recorded; -1 when not recording.
int32_t macro_recording_number();
// Whether macro 0 has a keystroke text.
bool macro_recorded();
// Appends to the recording (nothing when not recording).
void macro_keystroke_record(int32_t key, uint32_t modifiers);
// When recording, stops (see macro_record_stop); otherwise empties the buffer and starts recording
// macro number.
void macro_record_toggle(int32_t number);
// Nothing when not recording; otherwise stops and stores the buffer as macro number, or as the number
// recording started with when number is 0 or negative. The buffer keeps the keystrokes.
void macro_record_stop(int32_t number);
const std::vector<KeyStroke>& macro_recording_buffer();
