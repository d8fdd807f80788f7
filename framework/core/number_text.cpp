// Numbers to text: decimal, grouped and hexadecimal integers, doubles and pictures, byte sizes, ordinals
// and numbers in English words. The parsers are in number_parse.cpp.

#include "framework/core/number_text.h"

#include "framework/core/format.h"
#include "framework/core/number_text_internal.h"
#include "framework/core/string_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace number_text_internal;

// Indexed directly by values 0 to 19; append_whole_words brings its rest below 20 before it looks
// here.
const char* const ONES[]
    = { "Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Eleven",
          "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen" };
// Index 0 stands for twenty, so lookups use (n - 20) / 10, as in ORDINAL_TENS.
const char* const TENS[] = { "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety" };
// Index 0 only keeps digit and index aligned: append_ordinal_words looks up the digits 1 to 9.
const char* const ORDINAL_ONES[]
    = { "", "First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth", "Ninth" };
const char* const ORDINAL_TENS[] = { "Twentieth", "Thirtieth", "Fortieth", "Fiftieth", "Sixtieth",
    "Seventieth", "Eightieth", "Ninetieth" };

String narrow_decimal(uint64_t magnitude, bool negative)
{
    // The longest 64-bit text has 20 characters, either 20 digits or a minus and 19 digits, so 24
    // leave room for the terminator.
    char text[24];
    String result;
    result.assign_bytes(text, decimal_text(text, magnitude, negative));
    return result;
}

String wide_decimal(uint64_t magnitude, bool negative)
{
    char16_t text[24];
    String result;
    result.assign_wide(text, decimal_text(text, magnitude, negative));
    return result;
}

// Widens narrow text byte by byte into a new UTF-16 String.
String widened(const String& narrow)
{
    String result;
    result.assign_widened(narrow.data(), narrow.length());
    return result;
}

// "%.*f", or for a negative precision "%.6f" without trailing zeros; a negative zero as zero.
int32_t double_text(char* out, int32_t capacity, double value, int32_t precision)
{
    int32_t n
        = std::snprintf(out, static_cast<size_t>(capacity), "%.*f", precision < 0 ? 6 : precision, value);
    // snprintf returns the length the full text would have had, so a text that was cut must be
    // brought back to what the buffer holds.
    if (n < 0 || n >= capacity)
        n = capacity - 1;
    // Turns "2.500000" into "2.5" and "3.000000" into "3". The stripping stops at the point, so
    // the zeros in "100" survive.
    if (precision < 0 && std::memchr(out, '.', static_cast<size_t>(n))) {
        while (n > 0 && out[n - 1] == '0')
            --n;
        if (n > 0 && out[n - 1] == '.')
            --n;
    }
    // A small negative value can round to zero: -0.001 with precision 2 prints as "-0.00". If only
    // zeros and a point follow the minus, it is removed, giving "0.00".
    if (n > 1 && out[0] == '-') {
        bool all_zero = true;
        for (int32_t i = 1; i < n; ++i) {
            if (out[i] != '0' && out[i] != '.')
                all_zero = false;
        }
        if (all_zero) {
            // Source and target overlap by all but one character, which memmove allows and memcpy
            // does not.
            std::memmove(out, out + 1, static_cast<size_t>(n - 1));
            --n;
        }
    }
    out[n] = 0;
    return n;
}

// Number words of a non-negative whole number (steps 3 to 6 of number_words). The number is a double so
// that values beyond every integer type keep their scale: 1e20 is One Hundred Million Million Million.
void append_whole_words(String& out, double n)
{
    struct Scale {
        double size;
        const char* word;
    };
    // The sizes must go from large to small, because what is left after one scale is handed to the
    // next. 2345 gives "Two Thousand ", then "Three Hundred " from 345, then "Forty Five" from 45.
    static const Scale SCALES[] = { { 1000000, " Million" }, { 1000, " Thousand" }, { 100, " Hundred" } };
    for (const Scale& scale : SCALES) {
        if (n >= scale.size) {
            // The remainder is exact; the quotient is taken from what is left without it.
            const double rest = std::fmod(n, scale.size);
            // The recursion writes the count of this scale and may use the scales again for it. It
            // ends because the number shrinks at least a hundredfold at each level.
            append_whole_words(out, std::floor((n - rest) / scale.size));
            out.append_bytes(scale.word, static_cast<int32_t>(std::strlen(scale.word)));
            n = rest;
            // Stopping at a zero rest avoids a trailing space and the word Zero, so 100 is just
            // "One Hundred". Zero is written only when the number itself is 0.
            if (n == 0)
                return;
            out.append_bytes(" ", 1);
        }
    }
    // Below one hundred: small enough for an integer.
    int32_t small = static_cast<int32_t>(n);
    const char* word = nullptr;
    if (small >= 20) {
        // small is 20 to 99 here, giving indexes 0 to 7.
        word = TENS[(small - 20) / 10];
        out.append_bytes(word, static_cast<int32_t>(std::strlen(word)));
        if (small % 10 == 0)
            return;
        out.append_bytes(" ", 1);
        small %= 10;
    }
    word = ONES[small];
    out.append_bytes(word, static_cast<int32_t>(std::strlen(word)));
}

void append_cstr(String& out, const char* text)
{
    out.append_bytes(text, static_cast<int32_t>(std::strlen(text)));
}

void append_number_words(String& out, double value, int32_t mode)
{
    // Years are read as two pairs: 1984 is "Nineteen Eighty Four" and 2010 is "Twenty Ten". With
    // 2005 the remainder by 1000 is 5, so it falls through to the plain reading, "Two Thousand
    // Five". The range is tested before the cast, since casting a huge double to an integer is
    // undefined.
    if (mode == NUMBER_WORDS_YEAR && value > 100 && value < 10000
        && static_cast<int64_t>(value) % 1000 >= 10) {
        const int64_t whole = static_cast<int64_t>(value);
        append_whole_words(out, double(whole / 100));
        append_cstr(out, " ");
        // The second pair needs its leading zero spoken: 1905 is "Nineteen Oh Five".
        if (whole % 100 < 10)
            append_cstr(out, "Oh ");
        append_whole_words(out, double(whole % 100));
        return;
    }
    // NaN and the infinities have no words.
    if (!std::isfinite(value))
        return;
    // Taking the sign off first keeps floor and the fraction below right: -2.5 splits into 2 and
    // 0.5, while its own floor would be -3.
    if (value < 0) {
        append_cstr(out, "Negative ");
        value = -value;
    }
    const double whole = std::floor(value);
    append_whole_words(out, whole);
    const double fraction = value - whole;
    char text[64];
    switch (mode) {
    // Wording as on a cheque: 12.5 gives "Twelve and 50/100", and 12 gives "Twelve and No/100".
    case NUMBER_WORDS_AMOUNT:
        if (fraction == 0.0) {
            append_cstr(out, " and No/100");
        } else {
            std::snprintf(text, sizeof text, " and %.0f/100", fraction * 100.0);
            append_cstr(out, text);
        }
        break;
    // Eighths have names, so 1.5 is "One and One Half"; other fractions are given in thousandths,
    // so 0.3 ends in "300/1000". A whole number gets no addition.
    case NUMBER_WORDS_FRACTION: {
        if (fraction == 0.0)
            break;
        static const struct {
            double value;
            const char* words;
        } NAMED[] = { { 0.125, "One Eighth" }, { 0.25, "One Fourth" }, { 0.375, "Three Eighths" },
            { 0.5, "One Half" }, { 0.625, "Five Eighths" }, { 0.75, "Three Fourths" },
            { 0.875, "Seven Eighths" } };
        append_cstr(out, " and ");
        for (const auto& named : NAMED) {
            // The subtraction that produced fraction can leave a tiny error, so a named value is
            // matched within a tolerance, not exactly.
            if (std::fabs(fraction - named.value) < 0.00001) {
                append_cstr(out, named.words);
                return;
            }
        }
        std::snprintf(text, sizeof text, "%.0f/1000", fraction * 1000.0);
        append_cstr(out, text);
        break;
    }
    // Speaks up to three decimals digit by digit. The first digit is spoken even if it is zero, so
    // 2 becomes "Two Point Zero".
    case NUMBER_WORDS_DECIMALS: {
        append_cstr(out, " Point");
        std::snprintf(text, sizeof text, "%.3f", fraction);
        const char* digits = std::strchr(text, '.');
        if (!digits)
            break;
        for (const char* p = digits + 1; is_digit(*p); ++p) {
            append_cstr(out, " ");
            append_cstr(out, ONES[*p - '0']);
            // Looks past the following zeros and stops if no other digit comes: "250" is spoken as
            // Two Five, while "205" keeps its inner zero.
            const char* rest = p + 1;
            while (*rest == '0')
                ++rest;
            if (!is_digit(*rest))
                break;
        }
        break;
    }
    default:
        break;
    }
}

const char* ordinal_suffix(int32_t n)
{
    // Negative numbers are settled here, so the remainders below are not negative.
    if (n < 0)
        return "th";
    if (n >= 4 && n <= 20)
        return "th";
    // The teens are irregular in each hundred, so 111 and 212 get "th" while 21 gets "st".
    const int32_t last_two = n % 100;
    if (last_two >= 11 && last_two <= 13)
        return "th";
    switch (n % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

// The parameter is wider than the int32_t its caller passes, so negating the 32-bit minimum can't
// overflow. Only the last part of the number takes an ordinal form; what comes before is written
// as plain number words.
void append_ordinal_words(String& out, int64_t n)
{
    if (n < 0) {
        append_cstr(out, "Negative ");
        n = -n;
    }
    const int64_t last_two = n % 100;
    // Twelve changes its spelling and can't just take "th". 112 is written as the words of 100
    // followed by "Twelfth".
    if (last_two == 12) {
        if (n > 12) {
            append_whole_words(out, double(n - 12));
            append_cstr(out, " ");
        }
        append_cstr(out, "Twelfth");
    } else if (last_two == 0 || (last_two >= 10 && last_two <= 19)) {
        // Here the plain words only need the ending: 13 is "Thirteenth", 100 is "One Hundredth"
        // and 0 is "Zeroth".
        append_whole_words(out, double(n));
        append_cstr(out, "th");
    } else if (n % 10 != 0) {
        // A last digit outside the teens has its own word, and the rest is written before it: 21
        // splits into 20 and 1 for "Twenty First", 101 into 100 and 1.
        const int64_t d = n % 10;
        if (n - d != 0) {
            append_whole_words(out, double(n - d));
            append_cstr(out, " ");
        }
        append_cstr(out, ORDINAL_ONES[d]);
    } else {
        // Only the tens 20 to 90 get here, since 0 and 10 were taken above, so the table index
        // runs from 0 to 7. 120 gives "One Hundred" and "Twentieth".
        const int64_t hundreds = n - last_two;
        if (hundreds != 0) {
            append_whole_words(out, double(hundreds));
            append_cstr(out, " ");
        }
        append_cstr(out, ORDINAL_TENS[(last_two - 20) / 10]);
    }
}

// insert_thousands_separators for both widths, on a copy of the characters.
template <typename Char> int32_t group_thousands(Char* text, int32_t length, bool group_four_digits)
{
    // Returns the new length; text has room for length * 4 / 3 + 2 characters.
    int32_t first = 0;
    while (first < length && !is_digit(text[first]))
        ++first;
    // A text without digits is left as it is, commas included.
    if (first == length)
        return length;
    int32_t n = 0;
    // Old commas go first, so a text that is already grouped is not grouped twice. Commas
    // elsewhere in the text are dropped as well.
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] != ',')
            text[n++] = text[i];
    }
    length = n;
    first = 0;
    while (first < length && !is_digit(text[first]))
        ++first;
    // The whole part ends at the point, so decimals are not grouped; without a point it ends with
    // the first run of digits, as in "12345 items".
    int32_t end = first;
    while (end < length && text[end] != '.')
        ++end;
    if (end == length) {
        end = first;
        while (end < length && is_digit(text[end]))
            ++end;
    }
    const int32_t digits = end - first;
    // By default four digits stay together: 1234 is unchanged and 12345 becomes 12,345. With
    // group_four_digits, 1234 becomes 1,234.
    if (digits <= (group_four_digits ? 3 : 4))
        return length;
    // Six digits need (6 - 1) / 3 = 1 comma and seven need 2. What follows the digits is moved
    // right by that many places before the gap is filled.
    const int32_t commas = (digits - 1) / 3;
    std::memmove(text + end + commas, text + end, static_cast<size_t>(length - end) * sizeof(Char));
    int32_t from = end - 1;
    int32_t to = end + commas - 1;
    int32_t run = 0;
    // Working from the right lets the digits spread out in place: to is not left of from, so no
    // unread digit is overwritten.
    while (from >= first) {
        text[to--] = text[from--];
        // The test on from prevents a comma before the first digit when the count is a multiple of
        // three, as in 123,456.
        if (++run == 3 && from >= first) {
            text[to--] = ',';
            run = 0;
        }
    }
    return length + commas;
}

} // namespace

// ---- Integer and double to text ----

String string_from_int(int32_t value)
{
    return narrow_decimal(magnitude_of(value), value < 0);
}

String string_from_int_wide(int32_t value)
{
    return wide_decimal(magnitude_of(value), value < 0);
}

String string_from_int64(int64_t value)
{
    return narrow_decimal(magnitude_of(value), value < 0);
}

String string_from_int64_wide(int64_t value)
{
    return wide_decimal(magnitude_of(value), value < 0);
}

String string_from_uint64(uint64_t value)
{
    return narrow_decimal(value, false);
}

String string_from_uint64_wide(uint64_t value)
{
    return wide_decimal(value, false);
}

String string_from_int64_grouped(int64_t value)
{
    String result = string_from_int64(value);
    result.insert_thousands_separators(false);
    return result;
}

String string_from_int64_grouped_wide(int64_t value)
{
    String result = string_from_int64_wide(value);
    result.insert_thousands_separators_wide(false);
    return result;
}

String string_from_hex64(uint64_t value, int32_t minimum_digits)
{
    char digits[16];
    int32_t n = 0;
    // The loop runs at least once so that 0 still gives one digit, and at most 16 times for 64
    // bits. The digits come lowest first and are reversed below: 0x1A with four minimum digits
    // becomes "001A".
    do {
        digits[n++] = hex_digit_char(static_cast<int32_t>(value & 0xF));
        value >>= 4;
    } while (value != 0);
    String result;
    const int32_t zeros = minimum_digits > n ? minimum_digits - n : 0;
    char* out = result.set_length(zeros + n);
    std::memset(out, '0', static_cast<size_t>(zeros));
    for (int32_t i = 0; i < n; ++i)
        out[zeros + i] = digits[n - 1 - i];
    return result;
}

char* int_to_text(int32_t value, char* buffer)
{
    if (value == INT32_MIN) {
        // The 12 bytes are the 11 characters and the terminator, so buffer must have room for at
        // least 12.
        std::memcpy(buffer, "-2147483648", 12);
        return buffer;
    }
    decimal_text(buffer, magnitude_of(value), value < 0);
    return buffer;
}

String string_from_double(double value, int32_t precision)
{
    String result;
    result.assign_double(value, precision);
    return result;
}

String string_from_double_wide(double value, int32_t precision)
{
    String result;
    result.assign_double_wide(value, precision);
    return result;
}

String string_from_double_grouped_wide(double value, int32_t precision)
{
    String result = string_from_double_wide(value, precision);
    result.insert_thousands_separators_wide(false);
    return result;
}

const char16_t* bool_text_wide(bool flag)
{
    // Both results are literals that live as long as the program, so the caller neither copies nor
    // frees them.
    return flag ? u"Yes" : u"No";
}

// buffer must hold 32 characters. It is returned so that the call can stand inside another
// expression.
char* format_byte_size(int64_t size, char* buffer)
{
    constexpr int64_t KB = 1024;
    constexpr int64_t MB = KB * 1024;
    constexpr int64_t GB = MB * 1024;
    constexpr int64_t TB = GB * 1024;
    // Negative sizes also land here and are printed as plain bytes. Larger sizes get two decimals:
    // 1536 becomes "1.50 KB".
    if (size < KB)
        std::snprintf(buffer, 32, "%lld bytes", static_cast<long long>(size));
    else if (size < MB)
        std::snprintf(buffer, 32, "%.2f KB", static_cast<double>(size) / KB);
    else if (size < GB)
        std::snprintf(buffer, 32, "%.2f MB", static_cast<double>(size) / MB);
    else if (size < TB)
        std::snprintf(buffer, 32, "%.2f GB", static_cast<double>(size) / GB);
    else
        std::snprintf(buffer, 32, "%.2f TB", static_cast<double>(size) / TB);
    return buffer;
}

String string_from_byte_size(int64_t size)
{
    char text[32];
    String result;
    result.assign_bytes(text, static_cast<int32_t>(std::strlen(format_byte_size(size, text))));
    return result;
}

String string_from_byte_size_wide(int64_t size)
{
    // The text is plain ASCII, so widening it byte by byte gives correct UTF-16.
    return widened(string_from_byte_size(size));
}

String string_from_byte_count(int64_t size)
{
    String result = string_from_int64_grouped(size);
    append_cstr(result, " bytes");
    // The short form follows only above 1024, where it adds something: 1536000 gives "1,536,000
    // bytes (1.46 MB)".
    if (size > 1024) {
        char text[32];
        append_cstr(result, " (");
        append_cstr(result, format_byte_size(size, text));
        append_cstr(result, ")");
    }
    return result;
}

String string_from_byte_count_wide(int64_t size)
{
    return widened(string_from_byte_count(size));
}

// ---- Hexadecimal ----

char hex_digit_char(int32_t value)
{
    // The mask keeps the index within the 16 digits whatever value is passed.
    return "0123456789ABCDEF"[value & 0xF];
}

// Expects a valid hexadecimal digit and does not check it; hex_pair_value is the one that reports
// bad characters. For 'B', setting 0x20 gives 'b', and 'b' - 'a' + 10 is 11.
int32_t hex_digit_value(int32_t character)
{
    if (character <= '9')
        return character - '0';
    return (character | 0x20) - 'a' + 10;
}

int32_t hex_pair_value(int32_t high, int32_t low)
{
    const int h = hex_value_or_minus(high);
    const int l = hex_value_or_minus(low);
    // Valid pairs give 0 to 255, so -1 can't be mistaken for a value: '4' and 'F' give 4 * 16 + 15
    // = 79.
    if (h < 0 || l < 0)
        return -1;
    return h * 16 + l;
}

// Writes two digits per byte with the separator only between bytes, and no terminator. For n of at
// least 1, output needs 2 * n + (n - 1) * separator_length characters.
void hex_dump(const void* bytes, int32_t n, char* output, const char* separator, int32_t separator_length)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0 && separator && separator_length > 0) {
            std::memcpy(output, separator, static_cast<size_t>(separator_length));
            output += separator_length;
        }
        *output++ = hex_digit_char(in[i] >> 4);
        *output++ = hex_digit_char(in[i] & 0xF);
    }
}

// ---- Ordinals and words ----

char* ordinal_format(int32_t n, char* buffer)
{
    // int_to_text must come first, because strcat looks for the terminator it leaves. The longest
    // result, "-2147483648th", takes 14 characters with its terminator, so the callers' 16 are
    // enough.
    int_to_text(n, buffer);
    std::strcat(buffer, ordinal_suffix(n));
    return buffer;
}

char16_t* ordinal_format_wide(int32_t n, char16_t* buffer)
{
    char text[16];
    ordinal_format(n, text);
    int32_t i = 0;
    for (; text[i]; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[i] = 0;
    return buffer;
}

String string_from_ordinal(int32_t n)
{
    char text[16];
    String result;
    result.assign_bytes(text, static_cast<int32_t>(std::strlen(ordinal_format(n, text))));
    return result;
}

String string_from_ordinal_words(int32_t n)
{
    String result;
    append_ordinal_words(result, n);
    return result;
}

char* ordinal_words_format(int32_t n, char* buffer)
{
    const String words = string_from_ordinal_words(n);
    // The extra byte copies the terminator. No size is passed, so the caller's buffer must be
    // large enough for the whole wording.
    std::memcpy(buffer, words.data(), static_cast<size_t>(words.length()) + 1);
    return buffer;
}

String number_words(double value, int32_t mode)
{
    String result;
    append_number_words(result, value, mode);
    return result;
}

// ---- String members ----

void String::assign_int(int32_t value)
{
    CV_TEXT_MAKES(narrow);
    // Just enough for a minus, ten digits and the terminator.
    char text[12];
    assign_bytes(text, decimal_text(text, magnitude_of(value), value < 0));
}

void String::assign_int_wide(int32_t value)
{
    CV_TEXT_MAKES(wide);
    char16_t text[12];
    assign_wide(text, decimal_text(text, magnitude_of(value), value < 0));
}

void String::assign_double(double value, int32_t precision)
{
    CV_TEXT_MAKES(narrow);
    // The largest double has 309 digits before the point, which leaves room for the usual
    // decimals; double_text cuts what a very high precision would add.
    char small[400];
    const int32_t n = double_text(small, sizeof small, value, precision);
    assign_bytes(small, n);
}

void String::assign_double_wide(double value, int32_t precision)
{
    CV_TEXT_MAKES(wide);
    char small[400];
    const int32_t n = double_text(small, sizeof small, value, precision);
    // The number is formatted as narrow text and then widened, so both widths share the rounding
    // and zero rules of double_text.
    assign_widened(small, n);
}

void String::append_double(double value, int32_t digits)
{
    CV_TEXT_APPENDS(narrow);
    char small[400];
    const int32_t n = double_text(small, sizeof small, value, digits);
    append_bytes(small, n);
}

// Builds a printf format from a picture: a leading 0 asks for zero padding, then come the whole
// digits, a point or comma, and the decimals. "5.2" becomes "%8.2f", so 1234.5 gives " 1234.50".
void String::assign_picture(double value, const char* picture)
{
    CV_TEXT_MAKES(narrow);
    const char* p = picture ? picture : "";
    bool zero = false;
    if (*p == '0') {
        zero = true;
        ++p;
    }
    // The parser moves p past the digits, so the character tested next is the separator.
    const int32_t whole_digits = parse_integer<int32_t>(p, 0, 0);
    bool grouped = false;
    bool group_four = false;
    // One comma asks for grouping from five digits on, two commas for grouping four digits as
    // well.
    if (*p == ',') {
        grouped = true;
        ++p;
        if (*p == ',') {
            group_four = true;
            ++p;
        }
    } else if (*p == '.') {
        ++p;
    }
    const int32_t decimals = parse_integer<int32_t>(p, PARSE_NO_SIGN, 0);
    // The field width covers the whole number, so the point and the decimals are added: 5 + 2 + 1
    // = 8 for "5.2".
    const int32_t width = decimals == 0 ? whole_digits : whole_digits + decimals + 1;
    char format[32];
    std::snprintf(format, sizeof format, "%%%s%d.%df", zero ? "0" : "", width, decimals);
    assign_format(format, value);
    // Grouping comes after padding, so the commas can make the text wider than the picture says:
    // "5,,2" turns 1234.5 into " 1,234.50", nine characters.
    if (grouped)
        insert_thousands_separators(group_four);
}

void String::insert_thousands_separators(bool group_four_digits)
{
    CV_TEXT_READS(narrow);
    const int32_t n = length();
    if (n == 0)
        return;
    String work;
    // The extra room is for the commas, which are put in within this same buffer.
    char* text = work.set_length(n + n / 3 + 2);
    std::memcpy(text, data(), static_cast<size_t>(n));
    const int32_t new_length = group_thousands(text, n, group_four_digits);
    // Length alone is not enough, as a comma may have moved. If nothing changed, the String keeps
    // its text and the copy is dropped.
    if (new_length == n && std::memcmp(text, data(), static_cast<size_t>(n)) == 0)
        return;
    work.set_length(new_length);
    take(work);
}

void String::insert_thousands_separators_wide(bool group_four_digits)
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    if (n == 0)
        return;
    String work;
    // set_length counts bytes, so the UTF-16 sizes are doubled here and when the text is shortened
    // below.
    char16_t* text = reinterpret_cast<char16_t*>(work.set_length((n + n / 3 + 2) * 2));
    std::memcpy(text, data_wide(), static_cast<size_t>(n) * 2);
    const int32_t new_length = group_thousands(text, n, group_four_digits);
    if (new_length == n && std::memcmp(text, data_wide(), static_cast<size_t>(n) * 2) == 0)
        return;
    work.set_length(new_length * 2);
    take(work);
}

void String::to_hex(const char* separator)
{
    CV_TEXT_MAKES(narrow);
    const int32_t n = length();
    // An empty text returns early; with n at 0 the size below would count a separator less than
    // none.
    if (n == 0)
        return;
    const int32_t separator_length = separator ? static_cast<int32_t>(std::strlen(separator)) : 0;
    String work;
    // Three bytes with ":" need 2 * 3 + 2 * 1 = 8 characters. The digits go to a second String
    // because data() is still being read.
    char* out = work.set_length(2 * n + (n - 1) * separator_length);
    hex_dump(data(), n, out, separator, separator_length);
    take(work);
}

// Turns hexadecimal text into bytes and returns their count, -1 for an odd number of digits or -2
// for a character that is no digit. "4A:4B" with ":" becomes the two bytes "JK".
int32_t String::from_hex(const char* separators)
{
    CV_TEXT_MAKES(bytes);
    const int32_t n = length();
    const char* text = data();
    String kept;
    char* out = kept.set_length(n);
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        // memchr with the length of separators keeps a zero character in the text from matching
        // their terminator, as strchr would.
        if (separators && *separators && std::memchr(separators, text[i], std::strlen(separators)))
            continue;
        out[count++] = text[i];
    }
    kept.set_length(count);
    // The text without separators is taken before the checks, so after -1 or -2 the String holds
    // the remaining characters, not its original text.
    take(kept);
    if (count % 2 != 0)
        return -1;
    // The digits are checked before anything is converted, so the -1 of hex_pair_value can't end
    // up in the result as a byte.
    for (int32_t i = 0; i < count; ++i) {
        if (hex_value_or_minus(data()[i]) < 0)
            return -2;
    }
    if (count == 0)
        return 0;
    String bytes;
    char* converted = bytes.set_length(count / 2);
    for (int32_t i = 0; i < count / 2; ++i)
        converted[i] = static_cast<char>(hex_pair_value(data()[2 * i], data()[2 * i + 1]));
    take(bytes);
    return count / 2;
}

int32_t String::to_int() const
{
    CV_TEXT_READS(narrow);
    return cstr_to_int(data(), 0);
}

int32_t String::to_int_wide() const
{
    CV_TEXT_READS(wide);
    return wcstr_to_int(data_wide(), 0);
}

double String::to_double_at(int32_t pos) const
{
    CV_TEXT_READS(narrow);
    // A pos equal to the length is allowed: it points at the terminator, and the parser sees an
    // empty text.
    if (pos < 0 || pos > length())
        return 0.0;
    return cstr_to_double(data() + pos, 0);
}

// Flag 0x2 first cuts a text longer than width, and 0x4 puts the fill in front instead of at the
// end: "ab" at width 5 with '.' and 0x4 becomes "...ab".
void String::pad(int32_t width, char fill, uint32_t flags)
{
    CV_TEXT_READS(narrow);
    if (width < 0)
        width = 0;
    if ((flags & 0x2) && length() > width)
        replace_bytes(width, 0x7fffffff, nullptr, 0);
    // Measured after the cut, so a text that was shortened to width gets no fill.
    const int32_t missing = width - length();
    if (missing <= 0)
        return;
    insert_fill(static_cast<uint8_t>(fill), missing, (flags & 0x4) ? 0 : length());
}

void String::pad_wide(int32_t width, char16_t fill, uint32_t flags)
{
    CV_TEXT_READS(wide);
    if (width < 0)
        width = 0;
    // Flag 0x1 measures width in visible characters instead of UTF-16 units, for the cut as well
    // as for the fill.
    const bool visible = flags & 0x1;
    if (flags & 0x2) {
        if (visible)
            truncate_visible_wide(width);
        else if (length_wide() > width)
            replace_bytes(width * 2, 0x7fffffff, nullptr, 0);
    }
    // Must follow the cut, which may have changed the length.
    const int32_t current = visible ? visible_length_wide() : length_wide();
    const int32_t missing = width - current;
    if (missing <= 0)
        return;
    // insert_fill is given a single byte, which can't hold a UTF-16 unit, so the fill is built in
    // a String of its own and inserted as bytes.
    String padding;
    char16_t* units = padding.append_space_wide(missing);
    for (int32_t i = 0; i < missing; ++i)
        units[i] = fill;
    // length() is the end in bytes, the unit replace_bytes works in; length_wide() would point
    // into the middle of the text.
    replace_bytes((flags & 0x4) ? 0 : length(), 0, padding.data(), missing * 2);
}
