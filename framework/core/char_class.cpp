/*
 * Classifies characters and maps their case, for narrow bytes by fixed ranges and for 16-bit units
 * through a replaceable set of function pointers. The wide letter and case functions call the
 * matching pointer in g_wide_char_hooks, which starts out bound to the table lookups here, and
 * fall back to built-in ranges when that pointer is null. The set is shared by the whole process
 * and written without a lock, so it must not be swapped while another thread uses those functions.
 */
#include "framework/core/char_class.h"

#include "framework/core/unicode_case_tables.h"

#include <unicode/uchar.h>

namespace {

// A signed char's negative value stands for the byte with the same bits.
int byte_value(int ch)
{
    // -28 becomes 228 and -1 becomes 255. Values below -128 pass through and match none of the
    // callers' ranges.
    return (ch < 0 && ch >= -128) ? ch + 256 : ch;
}

// The hooks bound at start-up: the classes and simple case mappings of the Basic Multilingual Plane, read
// from the program's own tables (unicode_case_tables.h, made from ICU's answers), so that case-blind work
// on names in any script loads no Unicode library. ASCII is answered directly: its letters are A to Z and
// a to z only. A unit whose partner lies outside the plane keeps its value, as a single 16-bit unit cannot
// hold the result; values outside the plane are neither letters nor cased.
bool unicode_is_lower(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'a' && unit <= 'z';
    // The range check must come before the cast: cut to 16 bits, 0x10041 would turn into 0x0041
    // and read the record of another character.
    return unit >= 0 && unit <= 0xFFFF
        && (unicode_case::record_of(char16_t(unit)).flags & unicode_case::IS_LOWER) != 0;
}

bool unicode_is_upper(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'A' && unit <= 'Z';
    return unit >= 0 && unit <= 0xFFFF
        && (unicode_case::record_of(char16_t(unit)).flags & unicode_case::IS_UPPER) != 0;
}

bool unicode_is_alpha(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
    return unit >= 0 && unit <= 0xFFFF
        && (unicode_case::record_of(char16_t(unit)).flags & unicode_case::IS_ALPHA) != 0;
}

int unicode_to_lower(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? unit + 32 : unit;
    if (unit < 0 || unit > 0xFFFF)
        return unit;
    // The record holds the distance to the partner, not the partner: U+0416 reaches U+0436 by
    // adding 32, and a unit that keeps its value needs a distance of 0.
    return unit + unicode_case::record_of(char16_t(unit)).lower_delta;
}

int unicode_to_upper(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'a' && unit <= 'z' ? unit - 32 : unit;
    if (unit < 0 || unit > 0xFFFF)
        return unit;
    return unit + unicode_case::record_of(char16_t(unit)).upper_delta;
}

// constinit has the pointers in place before any dynamic initialisation runs, so constructors of
// static objects can already use the wide functions.
constinit WideCharHooks g_wide_char_hooks { unicode_is_lower, unicode_is_upper, unicode_is_alpha,
    unicode_to_lower, unicode_to_upper };

} // namespace

bool char_is_digit(int ch)
{
    return ch >= '0' && ch <= '9';
}
bool char_is_not_digit(int ch)
{
    return !char_is_digit(ch);
}
bool char_is_digit_or_minus(int ch)
{
    return char_is_digit(ch) || ch == '-';
}
bool char_is_digit_or_point(int ch)
{
    return char_is_digit(ch) || ch == '.';
}

bool char_is_hex_digit(int ch)
{
    return char_is_digit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

bool char_is_upper_ascii(int ch)
{
    return ch >= 'A' && ch <= 'Z';
}
bool char_is_lower_ascii(int ch)
{
    return ch >= 'a' && ch <= 'z';
}
bool char_is_letter_ascii(int ch)
{
    return char_is_upper_ascii(ch) || char_is_lower_ascii(ch);
}
bool char_is_alnum_ascii(int ch)
{
    return char_is_letter_ascii(ch) || char_is_digit(ch);
}
bool char_is_word_ascii(int ch)
{
    return ch == '_' || char_is_alnum_ascii(ch);
}

// The caller decides through high how bytes above ASCII count, whether they arrive as 228 or as
// the signed -28. Values above 255 do not consult it and fail the ASCII test.
bool char_is_word(int ch, bool high)
{
    if (ch < 0 || (ch >= 128 && ch <= 255))
        return high;
    return char_is_word_ascii(ch);
}

bool char_is_upper(int ch)
{
    ch = byte_value(ch);
    // 215 is the multiplication sign in the middle of the capitals. 159 is the capital of 255,
    // placed apart from the others as in Windows-1252.
    return char_is_upper_ascii(ch) || (ch >= 192 && ch <= 222 && ch != 215) || ch == 159;
}

bool char_is_lower(int ch)
{
    ch = byte_value(ch);
    // 247 is the division sign, the counterpart of 215 among the small letters.
    return char_is_lower_ascii(ch) || (ch >= 224 && ch <= 255 && ch != 247);
}

bool char_is_letter(int ch)
{
    return char_is_upper(ch) || char_is_lower(ch);
}

bool char_is_ascii(int ch)
{
    // The cast turns a negative value into a huge one, so a single comparison rejects both ends.
    return static_cast<unsigned>(ch) <= 127;
}

bool char_is_blank(int ch)
{
    return ch == ' ' || ch == '\t';
}
bool char_is_line_break(int ch)
{
    return ch == '\r' || ch == '\n';
}
bool char_is_space(int ch)
{
    return char_is_blank(ch) || char_is_line_break(ch);
}

bool char_is_sentence_end(int ch)
{
    return ch == '.' || ch == '?' || ch == '!' || ch == '\r' || ch == '\n' || ch == '\t';
}

// The terminating zero is in the list, so the end of a text closes a word just as a blank does; CR
// and LF are not in it.
bool char_is_separator(int ch)
{
    switch (ch) {
    case ' ':
    case '-':
    case ';':
    case '>':
    case '\t':
    case '/':
    case '\\':
    case 0:
        return true;
    default:
        return false;
    }
}

int char_to_lower_ascii(int ch)
{
    return char_is_upper_ascii(ch) ? ch + 32 : ch;
}
int char_to_upper_ascii(int ch)
{
    return char_is_lower_ascii(ch) ? ch - 32 : ch;
}

int char_to_lower(int ch)
{
    // Only the tests use the folded value. A mapped character comes back as 0 to 255 (-60 gives
    // 228), an unmapped one exactly as passed (-28 stays -28), so compare results after narrowing
    // them to a byte.
    int b = byte_value(ch);
    if (char_is_upper_ascii(b) || (b >= 192 && b <= 222 && b != 215))
        return b + 32;
    if (b == 159)
        return 255;
    return ch;
}

int char_to_upper(int ch)
{
    int b = byte_value(ch);
    // The range stops at 254 because the partner of 255 is 159, not 32 below it.
    if (char_is_lower_ascii(b) || (b >= 224 && b <= 254 && b != 247))
        return b - 32;
    if (b == 255)
        return 159;
    return ch;
}

bool wchar_is_letter(int unit)
{
    if (g_wide_char_hooks.is_alpha)
        return g_wide_char_hooks.is_alpha(unit);
    return char_is_letter_ascii(unit);
}

bool wchar_is_upper(int unit)
{
    if (g_wide_char_hooks.is_upper)
        return g_wide_char_hooks.is_upper(unit);
    return char_is_upper_ascii(unit) || (unit >= 192 && unit <= 222 && unit != 215) || unit == 159;
}

bool wchar_is_lower(int unit)
{
    if (g_wide_char_hooks.is_lower)
        return g_wide_char_hooks.is_lower(unit);
    return char_is_lower_ascii(unit) || (unit >= 224 && unit <= 255 && unit != 247);
}

// Letters depend on the installed hooks, so swapping them changes what counts as a word here;
// digits are 0 to 9 under any hooks.
bool wchar_is_word(int unit)
{
    return unit == '_' || char_is_digit(unit) || wchar_is_letter(unit);
}

bool wchar_is_combining_mark(int unit)
{
    // Whole Unicode blocks in decimal: U+0300 to U+036F, U+1AB0 to U+1AFF, U+1DC0 to U+1DFF,
    // U+20D0 to U+20FF and U+FE20 to U+FE2F. Marks kept within a script's own block, such as the
    // Hebrew points, give false.
    return (unit >= 768 && unit <= 879) || (unit >= 6832 && unit <= 6911) || (unit >= 7616 && unit <= 7679)
        || (unit >= 8400 && unit <= 8447) || (unit >= 65056 && unit <= 65071);
}

bool wchar_is_right_to_left(int unit)
{
    // Asks ICU directly, whatever hooks are installed. Only the two strong right-to-left classes
    // count, so Arabic-Indic digits, which have a class of their own, give false.
    const UCharDirection direction = u_charDirection(UChar32(unit));
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

int wchar_to_lower(int unit)
{
    if (g_wide_char_hooks.to_lower)
        return g_wide_char_hooks.to_lower(unit);
    if (char_is_upper_ascii(unit) || (unit >= 192 && unit <= 222 && unit != 215))
        return unit + 32;
    // 376 (U+0178) and 255 are a pair that the distance of 32 does not join, so both directions
    // treat it separately.
    if (unit == 376)
        return 255;
    return unit;
}

int wchar_to_upper(int unit)
{
    if (g_wide_char_hooks.to_upper)
        return g_wide_char_hooks.to_upper(unit);
    if (char_is_lower_ascii(unit) || (unit >= 224 && unit <= 254 && unit != 247))
        return unit - 32;
    if (unit == 255)
        return 376;
    return unit;
}

// Returns a copy, which a caller can keep and later pass to wchar_hooks_set to restore the present
// state.
WideCharHooks wchar_hooks_get()
{
    return g_wide_char_hooks;
}

// Builds the start-up set anew, independent of what is installed at the moment.
WideCharHooks wchar_hooks_unicode()
{
    return WideCharHooks { unicode_is_lower, unicode_is_upper, unicode_is_alpha, unicode_to_lower,
        unicode_to_upper };
}

// Replaces the whole set at once. A null pointer in it is allowed and selects the built-in ranges
// for that one function.
void wchar_hooks_set(const WideCharHooks& hooks)
{
    g_wide_char_hooks = hooks;
}
