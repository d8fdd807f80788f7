#pragma once

// Character classes and the case of one character, in three alphabets:
//   *_ascii     ASCII letters only;
//   char_*      narrow text, whose upper half is read as Latin-1 (Windows-1252 letters 192-255 less 215
//               and 247; 159 and 255 are each other's case partners);
//   wchar_*     UTF-16 units, through the installed case hooks (Unicode's, from the program's own tables,
//               by default) or, with a hook unset, through the built-in Latin-1 rule.
// Narrow functions take the character as an int; a negative value from a signed char counts as the
// byte of the same bits (-97 is byte 159).

// ---- Narrow classes ----
bool char_is_digit(int ch);
bool char_is_not_digit(int ch);
bool char_is_digit_or_minus(int ch);
bool char_is_digit_or_point(int ch);
bool char_is_hex_digit(int ch);
bool char_is_letter_ascii(int ch);
bool char_is_alnum_ascii(int ch);
bool char_is_upper_ascii(int ch);
bool char_is_lower_ascii(int ch);
bool char_is_word_ascii(int ch);
// '_' and ASCII letters and digits; bytes 128-255 (and negative values) answer `high`.
bool char_is_word(int ch, bool high);
bool char_is_letter(int ch);
bool char_is_upper(int ch);
bool char_is_lower(int ch);
bool char_is_ascii(int ch);
bool char_is_blank(int ch);
bool char_is_space(int ch);
bool char_is_line_break(int ch);
bool char_is_sentence_end(int ch);
bool char_is_separator(int ch);

// ---- Narrow case of one character (other values come back unchanged) ----
int char_to_lower_ascii(int ch);
int char_to_upper_ascii(int ch);
int char_to_lower(int ch);
int char_to_upper(int ch);

// ---- UTF-16 classes and case ----
bool wchar_is_letter(int unit);
bool wchar_is_upper(int unit);
bool wchar_is_lower(int unit);
bool wchar_is_word(int unit);
bool wchar_is_combining_mark(int unit);
// A character of a script written right to left (Hebrew, Arabic, ...).
bool wchar_is_right_to_left(int unit);
int wchar_to_lower(int unit);
int wchar_to_upper(int unit);

// The five optional UTF-16 case hooks. Each one that is null falls back to the built-in Latin-1 rule.
// They are bound before main to Unicode's simple (one-unit) character properties and case mappings of
// the Basic Multilingual Plane, as ICU gives them, from tables of the program's own (no call into ICU);
// with a hook bound, units above 0xFFFF are neither letters nor cased and map to themselves.
struct WideCharHooks {
    bool (*is_lower)(int unit) = nullptr;
    bool (*is_upper)(int unit) = nullptr;
    bool (*is_alpha)(int unit) = nullptr;
    int (*to_lower)(int unit) = nullptr;
    int (*to_upper)(int unit) = nullptr;
};

// The hooks in force, the Unicode set bound at start-up, and replacing them (tests unbind them to check the
// built-in rule). Not thread-safe: set them before other threads run.
WideCharHooks wchar_hooks_get();
WideCharHooks wchar_hooks_unicode();
void wchar_hooks_set(const WideCharHooks& hooks);
