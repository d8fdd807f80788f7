// Text to numbers: the C-string parsers with their ParseFlags, Boolean words, versions, the String
// parsers, and the editing of numbers inside a text.

#include "framework/core/number_text.h"
#include "framework/core/number_text_internal.h"
#include "framework/core/string_internal.h"

#include <cstring>

using namespace number_text_internal;

// ---- Parsers of C strings ----

int32_t cstr_parse_int(const char*& cursor, ParseFlags flags)
{
    // Without PARSE_FAIL_MINIMUM the failure value is 0, which a caller can't tell from a parsed
    // zero.
    return parse_integer<int32_t>(cursor, flags, (flags & PARSE_FAIL_MINIMUM) ? PARSE_INT_FAILURE : 0);
}

int32_t wcstr_parse_int(const char16_t*& cursor, ParseFlags flags)
{
    return parse_integer<int32_t>(cursor, flags, (flags & PARSE_FAIL_MINIMUM) ? PARSE_INT_FAILURE : 0);
}

// The parser moves only this function's own copy of the pointer, so the caller learns the value
// but not where the number ended.
int32_t cstr_to_int(const char* text, ParseFlags flags)
{
    return cstr_parse_int(text, flags);
}

int32_t wcstr_to_int(const char16_t* text, ParseFlags flags)
{
    return wcstr_parse_int(text, flags);
}

int32_t cstr_parse_int_at(const char* text, ParseFlags flags, int32_t& index)
{
    // A negative index gives 0 whatever the flags say, and index stays as it was.
    if (index < 0)
        return 0;
    // Null goes to the parser without the offset, since adding an index to a null pointer is
    // undefined. The parser then picks the result from the flags, and index is not touched.
    if (!text)
        return cstr_parse_int(text, flags);
    const char* cursor = text + index;
    const int32_t value = cstr_parse_int(cursor, flags);
    // The new index counts from the start of text, not from the old index, so it can be passed
    // straight back in to go on parsing.
    index = static_cast<int32_t>(cursor - text);
    return value;
}

int64_t cstr_parse_int64(const char*& cursor, ParseFlags flags)
{
    // The failure value under 0x8 is the 32-bit minimum widened, as stored data expects.
    return parse_integer<int64_t>(
        cursor, flags, (flags & PARSE_FAIL_MINIMUM) ? int64_t { PARSE_INT_FAILURE } : 0);
}

int64_t cstr_to_int64(const char* text, ParseFlags flags)
{
    return cstr_parse_int64(text, flags);
}

// Takes no flags, so failure is reported as 0.
int64_t cstr_to_int64_simple(const char* text)
{
    return parse_integer<int64_t>(text, 0, 0);
}

double cstr_parse_double(const char*& cursor, ParseFlags flags)
{
    return parse_double(cursor, flags);
}

double cstr_to_double(const char* text, ParseFlags flags)
{
    return parse_double(text, flags);
}

double wcstr_parse_double(const char16_t*& cursor, ParseFlags flags)
{
    return parse_double(cursor, flags);
}

double wcstr_to_double(const char16_t* text, ParseFlags flags)
{
    return parse_double(text, flags);
}

uint32_t cstr_parse_hex(const char*& cursor, ParseFlags flags)
{
    return parse_hex(cursor, flags);
}

uint32_t cstr_parse_hex_at(const char* text, ParseFlags flags, int32_t& index)
{
    // A negative index and a null text share one path: the parser gets a null cursor and decides
    // the result, while index stays unchanged.
    if (index < 0 || !text) {
        const char* none = nullptr;
        return parse_hex(none, flags);
    }
    const char* cursor = text + index;
    const uint32_t value = parse_hex(cursor, flags);
    index = static_cast<int32_t>(cursor - text);
    return value;
}

uint32_t cstr_hex_to_int(const char* text)
{
    return parse_hex(text, 0);
}

// Counts the digits directly after the first point, trailing zeros included: "12.50x" gives 2 and
// "1.2.345" gives 1.
int32_t cstr_decimal_places(const char* text)
{
    if (!text)
        return 0;
    const char* point = std::strchr(text, '.');
    if (!point)
        return 0;
    int32_t n = 0;
    while (is_digit(point[1 + n]))
        ++n;
    return n;
}

namespace {

// Text is true unless it is empty, blank or one of the listed words, so "off" and "00" are both
// true. Case is ignored for ASCII letters only.
template <typename Char> bool text_to_bool(const Char* text, int32_t length)
{
    int32_t start = 0;
    while (start < length && is_blank(text[start]))
        ++start;
    // From here length is the end index of the trimmed text, not its size. For " No " start
    // becomes 1 and length 3, so n is 2.
    while (length > start && is_blank(text[length - 1]))
        --length;
    const int32_t n = length - start;
    if (n == 0)
        return false;
    static const char* const FALSE_WORDS[] = { "0", "n", "no", "f", "false" };
    for (const char* word : FALSE_WORDS) {
        // Equal lengths are required first, so word[i] stays inside the word and "n" can't match
        // the beginning of "no".
        if (static_cast<int32_t>(std::strlen(word)) != n)
            continue;
        bool same = true;
        for (int32_t i = 0; i < n && same; ++i) {
            Char c = text[start + i];
            // The listed words are lower case, so only the input is folded; 32 is the distance
            // between the two ASCII cases.
            if (c >= 'A' && c <= 'Z')
                c = static_cast<Char>(c + 32);
            same = c == word[i];
        }
        if (same)
            return false;
    }
    return true;
}

} // namespace

bool string_to_bool(const String& text)
{
    return text_to_bool(text.data(), text.length());
}

bool string_to_bool_wide(const String& text)
{
    return text_to_bool(text.data_wide(), text.length_wide());
}

// ---- Versions ----

void version_parse(const char* text, Version& version)
{
    // Null leaves version as it was. Parts are appended after those already counted, so the caller
    // passes a fresh Version for a fresh result.
    if (!text)
        return;
    // The loop header has no step: a run of digits moves p itself and continues, and other
    // characters are passed one at a time at the bottom.
    for (const char* p = text; *p;) {
        if (is_digit(*p)) {
            // Unsigned arithmetic makes an overlong run of digits wrap, where a signed value would
            // overflow with undefined behaviour.
            uint32_t value = 0;
            while (is_digit(*p))
                value = value * 10u + static_cast<uint32_t>(*p++ - '0');
            // Numbers beyond MAX_PARTS are still consumed but dropped.
            if (version.count < Version::MAX_PARTS)
                version.parts[version.count++] = static_cast<int32_t>(value);
            continue;
        }
        // The last letter wins, so "1.0rc2" gives the parts 1, 0, 2 and the letter c. A point
        // before any number stands for a leading zero part: ".5" becomes 0, 5.
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))
            version.letter = *p;
        else if (*p == '.' && version.count == 0)
            version.parts[version.count++] = 0;
        ++p;
    }
}

// Compares part by part as numbers, and the letter decides only when the parts are equal. Callers
// should use the sign of the result, as its size varies.
int32_t version_compare(const char* a, const char* b)
{
    Version first;
    Version second;
    version_parse(a, first);
    version_parse(b, second);
    for (int32_t i = 0;; ++i) {
        const bool first_done = i >= first.count;
        const bool second_done = i >= second.count;
        if (first_done && second_done)
            return static_cast<signed char>(first.letter) - static_cast<signed char>(second.letter);
        // A version that runs out of parts first sorts lower, even if the other one goes on with
        // zeros: "1.2" against "1.2.0" gives -1.
        if (first_done)
            return -1;
        if (second_done)
            return 1;
        // The difference is taken unsigned because a signed subtraction could overflow. Parts 10
        // and 9 give 1, while comparing them as text would put 9 last.
        if (first.parts[i] != second.parts[i])
            return static_cast<int32_t>(
                static_cast<uint32_t>(first.parts[i]) - static_cast<uint32_t>(second.parts[i]));
    }
}

namespace {

// The index of the first digit, sign or point at or after pos; -1 when there is none.
template <typename Char> int32_t number_start(const Char* text, int32_t length, int32_t pos)
{
    // A negative pos searches from the beginning. A sign or point is accepted without looking at
    // what follows it, so in "a - 5" the search stops at index 2, on the minus.
    for (int32_t i = pos < 0 ? 0 : pos; i < length; ++i) {
        const Char c = text[i];
        if (is_digit(c) || c == '+' || c == '-' || c == '.')
            return i;
    }
    return -1;
}

} // namespace

int32_t String::find_int(int32_t pos) const
{
    CV_TEXT_READS(narrow);
    const int32_t start = number_start(data(), length(), pos);
    // The C-string parser gets no length and relies on the terminating zero of the String. Finding
    // no start gives 0, the same as finding the number zero.
    return start < 0 ? 0 : cstr_to_int(data() + start, PARSE_DIGIT_COMMAS);
}

int32_t String::find_int_wide(int32_t pos) const
{
    CV_TEXT_READS(wide);
    const int32_t start = number_start(data_wide(), length_wide(), pos);
    return start < 0 ? 0 : wcstr_to_int(data_wide() + start, PARSE_DIGIT_COMMAS);
}

int64_t String::find_int64(int32_t pos) const
{
    CV_TEXT_READS(narrow);
    const int32_t start = number_start(data(), length(), pos);
    return start < 0 ? 0 : cstr_to_int64(data() + start, PARSE_DIGIT_COMMAS);
}

uint64_t String::to_uint64() const
{
    CV_TEXT_READS(narrow);
    // The signed 64-bit parser does the work, and the cast reinterprets its result as unsigned.
    return static_cast<uint64_t>(cstr_to_int64(data(), PARSE_NO_SIGN));
}

int64_t String::to_int64() const
{
    CV_TEXT_READS(narrow);
    return cstr_to_int64_simple(data());
}

double String::find_double(int32_t pos) const
{
    CV_TEXT_READS(narrow);
    const int32_t start = number_start(data(), length(), pos);
    // Blanks after the sign are allowed here, unlike in find_int, so a sign found by number_start
    // may stand apart from its digits, as in "- 2.5".
    return start < 0 ? 0.0 : cstr_to_double(data() + start, PARSE_DIGIT_COMMAS | PARSE_BLANKS_AFTER_SIGN);
}

double String::find_double_wide(int32_t pos) const
{
    CV_TEXT_READS(wide);
    const int32_t start = number_start(data_wide(), length_wide(), pos);
    return start < 0 ? 0.0
                     : wcstr_to_double(data_wide() + start, PARSE_DIGIT_COMMAS | PARSE_BLANKS_AFTER_SIGN);
}

namespace {

// Reads at pos and moves pos to where the parser stopped. PARSE_INT_FAILURE reports a position
// outside the text and leaves pos alone; inside the text, the parser's failure value is 0.
template <typename Char> int32_t parse_int_in(const Char* text, int32_t length, int32_t& pos)
{
    // A pos equal to length is already outside, which lets a caller that reads number after number
    // notice the end.
    if (pos < 0 || pos >= length)
        return PARSE_INT_FAILURE;
    const Char* cursor = text + pos;
    const int32_t value = parse_integer<int32_t>(cursor, 0, 0);
    pos = static_cast<int32_t>(cursor - text);
    return value;
}

template <typename Char> double parse_double_in(const Char* text, int32_t length, int32_t& pos)
{
    if (pos < 0 || pos >= length)
        return PARSE_DOUBLE_FAILURE;
    const Char* cursor = text + pos;
    const double value = parse_double(cursor, 0);
    pos = static_cast<int32_t>(cursor - text);
    return value;
}

// Outside the text the result is 0, as for a parsed zero, and pos is unchanged.
template <typename Char> uint32_t parse_hex_in(const Char* text, int32_t length, int32_t& pos)
{
    if (pos < 0 || pos >= length)
        return 0;
    const Char* cursor = text + pos;
    const uint32_t value = parse_hex(cursor, 0);
    pos = static_cast<int32_t>(cursor - text);
    return value;
}

// Reads a number with an optional binary unit: "1.5 KB" gives 1.5 * 1024 = 1536. An empty or blank
// text gives PARSE_DOUBLE_FAILURE.
template <typename Char> double byte_size_of(const Char* text, int32_t length)
{
    int32_t pos = 0;
    while (pos < length && is_blank(text[pos]))
        ++pos;
    if (pos >= length)
        return PARSE_DOUBLE_FAILURE;
    double value = parse_double_in(text, length, pos);
    while (pos < length && is_blank(text[pos]))
        ++pos;
    // A unit needs its letter and a following b, so "5 K" stays 5 and "10 bytes" stays 10. Testing
    // pos + 1 against length keeps both reads inside the text.
    if (pos + 1 < length && (text[pos + 1] == 'b' || text[pos + 1] == 'B')) {
        // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form, so one set
        // of cases serves both.
        switch (text[pos] | 0x20) {
        case 'k':
            value *= 1024.0;
            break;
        case 'm':
            value *= 1048576.0;
            break;
        case 'g':
            value *= 1073741824.0;
            break;
        case 't':
            value *= 1099511627776.0;
            break;
        default:
            break;
        }
    }
    return value;
}

} // namespace

int32_t String::parse_int_at(int32_t& pos) const
{
    CV_TEXT_READS(narrow);
    return parse_int_in(data(), length(), pos);
}

int32_t String::parse_int_at_wide(int32_t& pos) const
{
    CV_TEXT_READS(wide);
    return parse_int_in(data_wide(), length_wide(), pos);
}

double String::parse_double_at(int32_t& pos) const
{
    CV_TEXT_READS(narrow);
    return parse_double_in(data(), length(), pos);
}

double String::parse_double_at_wide(int32_t& pos) const
{
    CV_TEXT_READS(wide);
    return parse_double_in(data_wide(), length_wide(), pos);
}

uint32_t String::parse_hex_at(int32_t& pos) const
{
    CV_TEXT_READS(narrow);
    return parse_hex_in(data(), length(), pos);
}

uint32_t String::parse_hex_at_wide(int32_t& pos) const
{
    CV_TEXT_READS(wide);
    return parse_hex_in(data_wide(), length_wide(), pos);
}

double String::to_byte_size() const
{
    CV_TEXT_READS(narrow);
    return byte_size_of(data(), length());
}

double String::to_byte_size_wide() const
{
    CV_TEXT_READS(wide);
    return byte_size_of(data_wide(), length_wide());
}

namespace {

// The zero-padded decimal text of value, at least width characters with the sign.
template <typename Char> int32_t padded_decimal(Char* out, int32_t value, int32_t width)
{
    Char digits[24];
    const int32_t n = decimal_text(digits, magnitude_of(value), false);
    int32_t length = 0;
    // The minus goes before the zeros and counts towards width: -5 at width 3 becomes "-05".
    if (value < 0)
        out[length++] = '-';
    // i counts the characters the finished text would have. The limit of 12 on length bounds the
    // zeros for very long runs of digits, so with ten more digits and the terminator the text fits
    // the callers' 40 units.
    for (int32_t i = length + n; i < width && length < 12; ++i)
        out[length++] = '0';
    for (int32_t i = 0; i < n; ++i)
        out[length++] = digits[i];
    out[length] = 0;
    return length;
}

} // namespace

// Adds delta to the number that ends the text and keeps its width in digits: "file009" plus 1
// becomes "file010", and "a99" grows to "a100". Returns the new value.
int32_t String::increment_trailing_number(int32_t delta, int32_t value_if_none, bool no_sign)
{
    CV_TEXT_READS(narrow);
    const int32_t n = length();
    const char* text = data();
    char out[40];
    if (n == 0 || !is_digit(text[n - 1])) {
        // PARSE_INT_FAILURE as value_if_none means there is nothing to append: the text stays
        // unchanged and the caller gets the same constant back.
        if (value_if_none == PARSE_INT_FAILURE)
            return PARSE_INT_FAILURE;
        // The argument decimal_text fills out and yields its length before append_bytes runs.
        append_bytes(out, decimal_text(out, magnitude_of(value_if_none), value_if_none < 0));
        return value_if_none;
    }
    int32_t start = n;
    while (start > 0 && is_digit(text[start - 1]))
        --start;
    // A minus before the digits is taken as their sign, so "x-5" plus 1 gives "x-4". With no_sign
    // it is a plain separator and the result is "x-6".
    if (!no_sign && start > 0 && text[start - 1] == '-')
        --start;
    const char* cursor = text + start;
    // The addition is unsigned so that going past the 32-bit range wraps instead of being
    // undefined.
    const int32_t value = static_cast<int32_t>(
        static_cast<uint32_t>(parse_integer<int32_t>(cursor, 0, 0)) + static_cast<uint32_t>(delta));
    const int32_t width = n - start;
    // The old number has been parsed by now, which matters because this call changes the
    // characters that text and cursor point into.
    replace_bytes(start, n - start, out, padded_decimal(out, value, width));
    return value;
}

int32_t String::increment_trailing_number_wide(int32_t delta, int32_t value_if_none, bool no_sign)
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    const char16_t* text = data_wide();
    char16_t out[40];
    if (n == 0 || !is_digit(text[n - 1])) {
        if (value_if_none == PARSE_INT_FAILURE)
            return PARSE_INT_FAILURE;
        append_wide(out, decimal_text(out, magnitude_of(value_if_none), value_if_none < 0));
        return value_if_none;
    }
    int32_t start = n;
    while (start > 0 && is_digit(text[start - 1]))
        --start;
    if (!no_sign && start > 0 && text[start - 1] == '-')
        --start;
    const char16_t* cursor = text + start;
    const int32_t value = static_cast<int32_t>(
        static_cast<uint32_t>(parse_integer<int32_t>(cursor, 0, 0)) + static_cast<uint32_t>(delta));
    const int32_t width = n - start;
    const int32_t new_units = padded_decimal(out, value, width);
    // replace_bytes counts in bytes, so positions and lengths in UTF-16 units are doubled;
    // append_wide above takes units.
    replace_bytes(start * 2, (n - start) * 2, out, new_units * 2);
    return value;
}

// Changes the first number at or after pos without keeping its width: "007" plus 1 becomes "8". If
// pos lies inside a number, only the digits from there on are read: "123" at 1 plus 1 reads 23 and
// gives "124".
int32_t String::add_to_number_at_wide(int32_t delta, int32_t pos)
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    const char16_t* text = data_wide();
    char16_t out[24];
    int32_t start = pos < 0 ? 0 : pos;
    while (start < n && !is_digit(text[start]))
        ++start;
    // With no digit left, delta itself is appended and returned, as if it had been added to zero.
    if (start >= n) {
        append_wide(out, decimal_text(out, magnitude_of(delta), delta < 0));
        return delta;
    }
    const char16_t* cursor = text + start;
    // A minus before the digits is not looked at and stays in the text, so "a-5" plus 1 becomes
    // "a-6".
    const int32_t value
        = static_cast<int32_t>(static_cast<uint32_t>(parse_integer<int32_t>(cursor, PARSE_NO_SIGN, 0))
            + static_cast<uint32_t>(delta));
    // The parser's stopping point, not a separate digit scan, marks the end, so exactly what was
    // read is replaced.
    const int32_t end = static_cast<int32_t>(cursor - text);
    replace_bytes(start * 2, (end - start) * 2, out, decimal_text(out, magnitude_of(value), value < 0) * 2);
    return value;
}
