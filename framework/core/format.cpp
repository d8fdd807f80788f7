/*
 * Turns printf-style formats and argument lists into narrow or UTF-16 text, and puts that text
 * into caller buffers, String objects and ByteWriter streams. The bounded functions run one
 * template, format_bounded, which sets up the sink, copies the argument list and lets format_into
 * do the work. The String and ByteWriter methods format into a local array of FORMAT_BUFFER_CHARS
 * characters first and then hand the finished text on, so longer output is cut there. The result
 * is the number of characters stored, not the number the full text would need, and -1 reports a
 * format error. The variadic functions just open the list and forward it.
 */
#include "framework/core/format.h"

#include "framework/core/byte_stream.h"
#include "framework/core/code_page.h"
#include "framework/core/string_internal.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// The formatter walks the format once. Literal runs are copied in blocks; each conversion is parsed
// into a Spec (flags, width, precision, length modifier, conversion letter), its argument is taken from
// the list by the size the modifier names, and the converted text is written through a bounded Sink
// that counts what it could not store. Integers, characters and texts are converted here; floating
// point goes through the C library's narrow formatter for the digits (so the digits are exactly the
// C library's), and the padding is applied here for both widths.

namespace {

// Serves as the clamp for parsed numbers, as "no maximum" for measure, and as the capacity of the
// functions that take no buffer size.
constexpr int32_t UNLIMITED = std::numeric_limits<int32_t>::max();

// A va_list wrapped so that it can be passed by reference on every ABI.
struct Arguments {
    va_list list;
};

// One byte gives exactly one unit. The callers rely on this, because they compute the padding from
// the byte count before anything is converted.
char16_t wide_from_ansi(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
        return b;
    // The question mark stands unless the conversion stores something else.
    char16_t unit = u'?';
    char_to_wide_char(b, &unit, CP_ACP);
    return unit;
}

// The counterpart of wide_from_ansi: one unit gives one char, so a measured length holds for the
// output as well.
char ansi_from_wide(char16_t unit)
{
    if (unit < 0x80)
        return static_cast<char>(unit);
    char c = '?';
    wide_char_to_char(unit, &c, CP_ACP);
    return c;
}

// Keeps count at or below room. Once the sink is full, further characters are dropped without an
// error and the conversions carry on, still taking their arguments in step with the format.
template <typename Char> struct Sink {
    Char* out = nullptr;
    int32_t room = 0; // characters that may be stored (the zero excluded)
    int32_t count = 0; // characters stored

    void put(Char c)
    {
        if (count < room)
            out[count++] = c;
    }
    void put_run(const Char* text, int32_t n)
    {
        // Compares with the space left instead of adding n to count, which could overflow for a
        // huge n. With room 10 and count 7, a run of 5 is cut to 3.
        if (n > room - count)
            n = room - count;
        if (n > 0) {
            std::memcpy(out + count, text, static_cast<size_t>(n) * sizeof(Char));
            count += n;
        }
    }
    // ASCII text of the formatter's own making (digits, signs, padding).
    void put_narrow_run(const char* text, int32_t n)
    {
        if constexpr (sizeof(Char) == 1) {
            put_run(text, n);
        } else {
            if (n > room - count)
                n = room - count;
            // The cast through unsigned char keeps a char above 0x7f from being sign-extended into
            // the wider unit.
            for (int32_t i = 0; i < n; ++i)
                out[count++] = static_cast<unsigned char>(text[i]);
        }
    }
    // Caller's narrow text: in a UTF-16 output it is converted from the ANSI code page.
    void put_ansi_run(const char* text, int32_t n)
    {
        if constexpr (sizeof(Char) == 1) {
            put_run(text, n);
        } else {
            if (n > room - count)
                n = room - count;
            for (int32_t i = 0; i < n; ++i)
                out[count++] = wide_from_ansi(text[i]);
        }
    }
    void fill(Char c, int32_t n)
    {
        // The clamp also bounds the work: a width of two thousand million costs no more than the
        // space left in the buffer.
        if (n > room - count)
            n = room - count;
        if (n <= 0)
            return;
        if constexpr (sizeof(Char) == 1) {
            std::memset(out + count, c, static_cast<size_t>(n));
            count += n;
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[count++] = c;
        }
    }
};

// The length modifier as parsed. Values that an integer conversion has no case for, such as None,
// Int32 and Wide, are read as a plain int; Wide matters for characters and texts.
enum class Length {
    None,
    Char,
    Short,
    Long,
    LongLong,
    LongDouble,
    IntMax,
    Size,
    PtrDiff,
    Int32,
    Int64,
    Wide
};

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int32_t width = 0;
    // -1 means that no precision was given, which differs from 0: the integer 0 prints as "0"
    // without a precision but as nothing with precision 0.
    int32_t precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

template <typename Char> int32_t measure(const Char* text, int32_t maximum)
{
    // The limit is tested before the character is read, so a text cut by a precision needs no
    // terminating zero within that many characters.
    int32_t n = 0;
    while (n < maximum && text[n] != 0)
        ++n;
    return n;
}

// Pads around a body of n characters that put_body writes.
template <typename Char, typename Body>
void write_padded(Sink<Char>& sink, const Spec& spec, int32_t n, Body put_body)
{
    // n must equal the number of characters the body puts, since the padding rests on it alone.
    // Width 8 with a body of 5 gives 3 spaces, before the body or, with '-', after it.
    const int32_t padding = spec.width > n ? spec.width - n : 0;
    if (!spec.left)
        sink.fill(' ', padding);
    put_body();
    if (spec.left)
        sink.fill(' ', padding);
}

// Narrow text in a UTF-16 output, or UTF-16 text in a narrow output, goes through the ANSI code page;
// a UTF-16 unit without a counterpart there becomes '?'.
template <typename Char> void write_narrow_text(Sink<Char>& sink, const Spec& spec, const char* text)
{
    // The substitute is subject to width and precision like any other text, so a null pointer
    // under "%.3s" prints "(nu".
    if (!text)
        text = "(null)";
    const int32_t n = measure(text, spec.precision >= 0 ? spec.precision : UNLIMITED);
    write_padded(sink, spec, n, [&] { sink.put_ansi_run(text, n); });
}

template <typename Char> void write_wide_text(Sink<Char>& sink, const Spec& spec, const char16_t* text)
{
    if (!text) {
        write_narrow_text(sink, spec, "(null)");
        return;
    }
    // Width and precision count UTF-16 units here. The narrow output below writes one char per
    // unit, so n is right for both outputs.
    const int32_t n = measure(text, spec.precision >= 0 ? spec.precision : UNLIMITED);
    write_padded(sink, spec, n, [&] {
        if constexpr (sizeof(Char) == 2) {
            sink.put_run(text, n);
        } else {
            for (int32_t i = 0; i < n; ++i)
                sink.put(ansi_from_wide(text[i]));
        }
    });
}

// Builds the number from a magnitude and a separate sign in the order prefix, zeros, digits. The
// digits are collected lowest first and written out backwards; 64 bits need at most 22 digits, in
// octal, so the array has space to spare.
template <typename Char>
void write_integer(Sink<Char>& sink, const Spec& spec, uint64_t magnitude, bool negative, bool is_signed)
{
    char digits[32];
    int32_t n = 0;
    const char* alphabet
        = spec.conversion == 'X' || spec.conversion == 'p' ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned base = 10;
    if (spec.conversion == 'o')
        base = 8;
    else if (spec.conversion == 'x' || spec.conversion == 'X' || spec.conversion == 'p')
        base = 16;
    // The value 0 produces no digits in either branch; n stays 0 and the zeros computed further
    // down supply the "0".
    if (base == 10) {
        // Division by a constant, which the compiler turns into a multiplication.
        for (uint64_t v = magnitude; v != 0; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
    } else {
        // Each digit is 4 or 3 bits, and base - 1 is the matching mask. For 0x2f the loop stores
        // 'f' and then '2'.
        const unsigned shift = base == 16 ? 4 : 3;
        for (uint64_t v = magnitude; v != 0; v >>= shift)
            digits[n++] = alphabet[v & (base - 1)];
    }

    int32_t zeros = 0; // leading zeros from the precision
    // A precision is a minimum number of digits: 42 under "%.5d" has n = 2, so zeros = 3 and the
    // text is "00042".
    if (spec.precision >= 0) {
        if (spec.precision > n)
            zeros = spec.precision - n;
    } else if (n == 0) {
        zeros = 1; // the value 0 without a precision is "0"
    }
    // '#' makes an octal number start with 0, but adds nothing when the precision has already put
    // a zero in front. The value 8 becomes "010", and 0 with precision 0 becomes "0" instead of an
    // empty text.
    if (spec.conversion == 'o' && spec.alternate && zeros == 0 && (n == 0 || digits[n - 1] != '0'))
        zeros = 1;

    char prefix[2];
    int32_t prefix_length = 0;
    // A sign and a "0x" exclude each other, so two characters are enough. '+' wins over a space,
    // unsigned conversions ignore both, and zero gets no "0x".
    if (is_signed) {
        if (negative)
            prefix[prefix_length++] = '-';
        else if (spec.plus)
            prefix[prefix_length++] = '+';
        else if (spec.space)
            prefix[prefix_length++] = ' ';
    } else if (spec.alternate && magnitude != 0 && (spec.conversion == 'x' || spec.conversion == 'X')) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = spec.conversion;
    }

    int32_t body = prefix_length + zeros + n;
    // The 0 flag pads with zeros between the sign and the digits, unless a precision or '-' is given.
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > body) {
        // For -42 under "%06d" the body is 3 long, so 3 zeros are added and the text is "-00042".
        // Setting body to the width leaves write_padded no spaces to add.
        zeros += spec.width - body;
        body = spec.width;
    }
    // Short bodies are put together here and written in one run.
    char text[96];
    // Digits and prefix alone fit easily, so a longer body comes from a large precision or
    // zero-padded width. That case is written piecewise below, where the sink does the limiting.
    if (body <= static_cast<int32_t>(sizeof text)) {
        int32_t t = 0;
        for (int32_t i = 0; i < prefix_length; ++i)
            text[t++] = prefix[i];
        for (int32_t i = 0; i < zeros; ++i)
            text[t++] = '0';
        for (int32_t i = n - 1; i >= 0; --i)
            text[t++] = digits[i];
        write_padded(sink, spec, body, [&] { sink.put_narrow_run(text, t); });
        return;
    }
    write_padded(sink, spec, body, [&] {
        sink.put_narrow_run(prefix, prefix_length);
        sink.fill('0', zeros);
        for (int32_t i = n - 1; i >= 0; --i)
            sink.put(static_cast<Char>(digits[i]));
    });
}

// Floating point: the digits come from the C library with the flags and precision, without the width,
// so the work buffer is bounded by the digits alone; the width is applied here.
template <typename Char>
bool write_floating(Sink<Char>& sink, const Spec& spec, long double value, bool is_long)
{
    // Rebuilds a narrow format such as "%+#.*Lf". The '-' and '0' flags are left out because they
    // matter only together with the width. The longest form takes nine characters with its zero.
    char format[16];
    int32_t f = 0;
    format[f++] = '%';
    if (spec.plus)
        format[f++] = '+';
    if (spec.space)
        format[f++] = ' ';
    if (spec.alternate)
        format[f++] = '#';
    format[f++] = '.';
    format[f++] = '*';
    if (is_long)
        format[f++] = 'L';
    format[f++] = spec.conversion;
    format[f] = 0;
    int precision = spec.precision;
    // A negative precision passed for '*' counts as omitted, which for 'a' and 'A' asks the C
    // library for as many digits as the exact value needs. The others get the usual 6.
    if (precision < 0)
        precision = spec.conversion == 'a' || spec.conversion == 'A' ? -1 : 6;

    char small[512];
    char* text = small;
    // snprintf returns the length of the whole text even when it had to cut it, so n tells both
    // whether the array was enough and how much to allocate.
    int n = is_long ? std::snprintf(small, sizeof small, format, precision, value)
                    : std::snprintf(small, sizeof small, format, precision, static_cast<double>(value));
    if (n < 0)
        return false;
    if (n >= static_cast<int>(sizeof small)) {
        // Only very long precisions or values beyond 1e500 need more room.
        text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (!text)
            return false;
        if (is_long)
            std::snprintf(text, static_cast<size_t>(n) + 1, format, precision, value);
        else
            std::snprintf(text, static_cast<size_t>(n) + 1, format, precision, static_cast<double>(value));
    }
    // Infinity and NaN have a letter where a digit would be. They are padded with spaces even
    // under the 0 flag.
    const bool finite = (text[0] >= '0' && text[0] <= '9')
        || ((text[0] == '-' || text[0] == '+' || text[0] == ' ') && text[1] >= '0' && text[1] <= '9');
    int32_t sign_length = text[0] == '-' || text[0] == '+' || text[0] == ' ' ? 1 : 0;
    int32_t zeros = 0;
    int32_t body = n;
    // For -3.5 under "%08.2f" the text is "-3.50" with n = 5, so 3 zeros go in after the sign and
    // the result is "-0003.50".
    if (spec.zero && !spec.left && finite && spec.width > n) {
        zeros = spec.width - n;
        body = spec.width;
    }
    write_padded(sink, spec, body, [&] {
        sink.put_narrow_run(text, sign_length);
        sink.fill('0', zeros);
        sink.put_narrow_run(text + sign_length, n - sign_length);
    });
    // The body above reads from text, so the release has to come after write_padded. The array on
    // the stack must not be freed.
    if (text != small)
        std::free(text);
    return true;
}

// Leaves p on the first character that is not a digit. Without any digits the result is 0, so
// "%.f" means precision 0.
template <typename Char> int32_t read_number(const Char*& p)
{
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Clamping at each step keeps the next multiplication by ten well inside 64 bits, however
        // many digits the format has.
        if (value > UNLIMITED)
            value = UNLIMITED;
        ++p;
    }
    return static_cast<int32_t>(value);
}

// Moves p past the modifier, if there is one, to the conversion letter. An unknown letter is not
// consumed here; format_into then judges it as a conversion.
template <typename Char> bool parse_length(const Char*& p, Spec& spec)
{
    switch (*p) {
    case 'h':
        ++p;
        spec.length = Length::Short;
        if (*p == 'h') {
            ++p;
            spec.length = Length::Char;
        }
        return true;
    case 'l':
        ++p;
        spec.length = Length::Long;
        if (*p == 'l') {
            ++p;
            spec.length = Length::LongLong;
        }
        return true;
    case 'L':
    case 'q':
        ++p;
        // p has already moved on, so the letter is looked up one place back.
        spec.length = *(p - 1) == 'q' ? Length::LongLong : Length::LongDouble;
        return true;
    case 'j':
        ++p;
        spec.length = Length::IntMax;
        return true;
    case 'z':
        ++p;
        spec.length = Length::Size;
        return true;
    case 't':
        ++p;
        spec.length = Length::PtrDiff;
        return true;
    case 'w':
        ++p;
        spec.length = Length::Wide;
        return true;
    case 'I':
        ++p;
        // The second character is looked at only if the first one matched, so the test does not
        // read beyond the end of the format. A lone 'I' means a pointer-sized integer.
        if (p[0] == '6' && p[1] == '4') {
            p += 2;
            spec.length = Length::Int64;
        } else if (p[0] == '3' && p[1] == '2') {
            p += 2;
            spec.length = Length::Int32;
        } else {
            spec.length = Length::Size;
        }
        return true;
    default:
        return true;
    }
}

// The type read must have the size the caller passed, or all later arguments are read from the
// wrong place. Types smaller than int arrive promoted, so they are read as int and then cut down:
// 300 under "%hhd" gives 44.
void take_signed(Arguments& args, Length length, uint64_t& magnitude, bool& negative)
{
    int64_t value = 0;
    switch (length) {
    case Length::Char:
        value = static_cast<signed char>(va_arg(args.list, int));
        break;
    case Length::Short:
        value = static_cast<short>(va_arg(args.list, int));
        break;
    case Length::Long:
        value = va_arg(args.list, long);
        break;
    case Length::LongLong:
    case Length::Int64:
        value = va_arg(args.list, long long);
        break;
    case Length::IntMax:
        value = va_arg(args.list, intmax_t);
        break;
    case Length::Size:
    case Length::PtrDiff:
        value = va_arg(args.list, ptrdiff_t);
        break;
    default:
        value = va_arg(args.list, int);
        break;
    }
    negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // does not fit the signed type.
    magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Follows the same size rules as take_signed, without a sign: -1 passed to "%hhu" gives 255.
uint64_t take_unsigned(Arguments& args, Length length)
{
    switch (length) {
    case Length::Char:
        return static_cast<unsigned char>(va_arg(args.list, unsigned));
    case Length::Short:
        return static_cast<unsigned short>(va_arg(args.list, unsigned));
    case Length::Long:
        return va_arg(args.list, unsigned long);
    case Length::LongLong:
    case Length::Int64:
        return va_arg(args.list, unsigned long long);
    case Length::IntMax:
        return va_arg(args.list, uintmax_t);
    case Length::Size:
    case Length::PtrDiff:
        return va_arg(args.list, size_t);
    default:
        return va_arg(args.list, unsigned);
    }
}

// Formats into sink; false for a format error.
template <typename Char> bool format_into(Sink<Char>& sink, const Char* format, Arguments& args)
{
    constexpr bool WIDE_OUTPUT = sizeof(Char) == 2;
    const Char* p = format;
    for (;;) {
        const Char* run = p;
        while (*p != 0 && *p != '%')
            ++p;
        if (p != run)
            sink.put_run(run, static_cast<int32_t>(p - run));
        if (*p == 0)
            return true;
        ++p; // the '%'
        // Recognized only directly after the first '%'. With flags or a width in between, as in
        // "%5%", the second one reaches the default case and is a format error.
        if (*p == '%') {
            sink.put('%');
            ++p;
            continue;
        }
        Spec spec;
        // Flags may come in any order and may repeat. Zeros are used up here, so "%08d" sets the
        // flag and leaves 8 as the width.
        for (bool more = true; more;) {
            switch (*p) {
            case '-':
                spec.left = true;
                ++p;
                break;
            case '+':
                spec.plus = true;
                ++p;
                break;
            case ' ':
                spec.space = true;
                ++p;
                break;
            case '#':
                spec.alternate = true;
                ++p;
                break;
            case '0':
                spec.zero = true;
                ++p;
                break;
            default:
                more = false;
                break;
            }
        }
        if (*p == '*') {
            ++p;
            int width = va_arg(args.list, int);
            // A negative width from the list means left alignment with its absolute value. The
            // smallest int has no positive counterpart, so it is clamped instead of negated.
            if (width < 0) {
                spec.left = true;
                width = width == std::numeric_limits<int>::min() ? UNLIMITED : -width;
            }
            spec.width = width;
        } else {
            spec.width = read_number(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const int precision = va_arg(args.list, int);
                // A negative precision from the list counts as not given.
                spec.precision = precision < 0 ? -1 : precision;
            } else {
                spec.precision = read_number(p);
            }
        }
        parse_length(p, spec);
        const Char conversion = *p;
        // Tested before the cast to char: the unit 0x0164 would otherwise shrink to 0x64 and pass
        // for 'd'. Stopping at zero keeps p from moving beyond the end of the format.
        if (conversion == 0 || conversion > 0x7f)
            return false;
        ++p;
        spec.conversion = static_cast<char>(conversion);
        switch (spec.conversion) {
        case 'd':
        case 'i': {
            uint64_t magnitude = 0;
            bool negative = false;
            take_signed(args, spec.length, magnitude, negative);
            write_integer(sink, spec, magnitude, negative, true);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            write_integer(sink, spec, take_unsigned(args, spec.length), false, false);
            break;
        case 'p': {
            // As the Windows run time writes pointers: all hexadecimal digits of the pointer, upper case.
            Spec pointer = spec;
            // The precision supplies the leading zeros, 16 digits with 8-byte pointers, so 0x1234
            // prints as 0000000000001234 and a null pointer as all zeros. It also replaces any
            // precision in the format and turns off the 0 flag.
            pointer.precision = static_cast<int32_t>(sizeof(void*) * 2);
            write_integer(sink, pointer, reinterpret_cast<uintptr_t>(va_arg(args.list, void*)), false, false);
            break;
        }
        case 'c':
        case 'C': {
            const int value = va_arg(args.list, int);
            // 'c' takes a character of the output's own width and 'C' one of the other width; 'h'
            // forces narrow, 'l' and 'w' force wide. Both kinds arrive as int, so the choice
            // affects the conversion and not the reading of the list.
            bool wide_char = (spec.conversion == 'c') == WIDE_OUTPUT;
            if (spec.length == Length::Short)
                wide_char = false;
            else if (spec.length == Length::Long || spec.length == Length::Wide)
                wide_char = true;
            // The body counts as one character even when the value is 0. That zero is stored and
            // included in the result, so the count may exceed what a search for the terminator
            // finds.
            write_padded(sink, spec, 1, [&] {
                if (WIDE_OUTPUT)
                    sink.put(static_cast<Char>(
                        wide_char ? static_cast<char16_t>(value) : wide_from_ansi(static_cast<char>(value))));
                else
                    sink.put(static_cast<Char>(
                        wide_char ? ansi_from_wide(static_cast<char16_t>(value)) : static_cast<char>(value)));
            });
            break;
        }
        case 's':
        case 'S': {
            // The same rule as for characters, but here it decides the pointer type taken from the
            // list, so the caller's argument must match: in a UTF-16 format, "%s" expects UTF-16
            // text and "%hs" narrow text.
            bool wide_text = (spec.conversion == 's') == WIDE_OUTPUT;
            if (spec.length == Length::Short)
                wide_text = false;
            else if (spec.length == Length::Long || spec.length == Length::Wide)
                wide_text = true;
            if (wide_text)
                write_wide_text(sink, spec, va_arg(args.list, const char16_t*));
            else
                write_narrow_text(sink, spec, va_arg(args.list, const char*));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const bool is_long = spec.length == Length::LongDouble;
            // A float arrives promoted to double. Widening a double to long double loses nothing,
            // so write_floating gets the same value back when it narrows it.
            const long double value = is_long ? va_arg(args.list, long double) : va_arg(args.list, double);
            if (!write_floating(sink, spec, value, is_long))
                return false;
            break;
        }
        default:
            // %n and unknown conversions are format errors.
            return false;
        }
    }
}

template <typename Char>
int32_t format_bounded(Char* buffer, int32_t capacity, const Char* format, va_list arguments)
{
    // There is no place even for the terminating zero, so nothing is written.
    if (!buffer || capacity <= 0)
        return format ? 0 : -1;
    // Done before the format is checked, so a null format still leaves an empty text in the
    // buffer.
    buffer[0] = 0;
    if (!format)
        return -1;
    Sink<Char> sink;
    sink.out = buffer;
    // One character is held back for the terminating zero. With capacity 4 and the text "abcdef",
    // "abc" is stored and 3 returned.
    sink.room = capacity - 1;
    Arguments args;
    // Reading from a copy leaves the caller's list where it was; the caller still has to end its
    // own.
    va_copy(args.list, arguments);
    const bool ok = format_into(sink, format, args);
    va_end(args.list);
    // The buffer is terminated after a format error too, and then holds what was converted up to
    // that point.
    buffer[sink.count] = 0;
    return ok ? sink.count : -1;
}

} // namespace

int32_t cstr_format_bounded_v(char* buffer, int32_t capacity, const char* format, va_list arguments)
{
    return format_bounded(buffer, capacity, format, arguments);
}

int32_t wcstr_format_bounded_v(char16_t* buffer, int32_t capacity, const char16_t* format, va_list arguments)
{
    return format_bounded(buffer, capacity, format, arguments);
}

// Nothing limits the output here, so the buffer must have room for the whole text and its zero.
int32_t cstr_format_v(char* buffer, const char* format, va_list arguments)
{
    return format_bounded(buffer, UNLIMITED, format, arguments);
}

int32_t cstr_format(char* buffer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = cstr_format_v(buffer, format, arguments);
    va_end(arguments);
    return result;
}

// As in cstr_format_v, the caller answers for the size of the buffer, counted here in UTF-16
// units.
int32_t wcstr_format_v(char16_t* buffer, const char16_t* format, va_list arguments)
{
    return format_bounded(buffer, UNLIMITED, format, arguments);
}

int32_t wcstr_format(char16_t* buffer, const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = wcstr_format_v(buffer, format, arguments);
    va_end(arguments);
    return result;
}

// ---- Strings ----

void String::append_format_v(const char* format, va_list arguments)
{
    CV_TEXT_APPENDS(narrow);
    // The text is finished in this array before the string changes, so an argument may point into
    // the string's own characters.
    char buffer[FORMAT_BUFFER_CHARS];
    const int32_t n = cstr_format_bounded_v(buffer, FORMAT_BUFFER_CHARS, format, arguments);
    // Covers an empty result and the -1 of a format error alike: the string stays as it was.
    if (n > 0)
        append_bytes(buffer, n);
}

void String::append_format(const char* format, ...)
{
    CV_TEXT_APPENDS(narrow);
    va_list arguments;
    va_start(arguments, format);
    append_format_v(format, arguments);
    va_end(arguments);
}

void String::append_format_wide_v(const char16_t* format, va_list arguments)
{
    CV_TEXT_APPENDS(wide);
    char16_t buffer[FORMAT_BUFFER_CHARS];
    const int32_t n = wcstr_format_bounded_v(buffer, FORMAT_BUFFER_CHARS, format, arguments);
    // The formatter counts units and append_bytes counts bytes, hence the factor 2.
    if (n > 0)
        append_bytes(reinterpret_cast<const char*>(buffer), n * 2);
}

void String::append_format_wide(const char16_t* format, ...)
{
    CV_TEXT_APPENDS(wide);
    va_list arguments;
    va_start(arguments, format);
    append_format_wide_v(format, arguments);
    va_end(arguments);
}

void String::assign_format_v(const char* format, va_list arguments)
{
    CV_TEXT_MAKES(narrow);
    // Since the string is emptied first, a format error leaves it empty instead of keeping the old
    // text.
    clear();
    append_format_v(format, arguments);
}

void String::assign_format(const char* format, ...)
{
    CV_TEXT_MAKES(narrow);
    va_list arguments;
    va_start(arguments, format);
    assign_format_v(format, arguments);
    va_end(arguments);
}

void String::assign_format_wide_v(const char16_t* format, va_list arguments)
{
    CV_TEXT_MAKES(wide);
    clear();
    append_format_wide_v(format, arguments);
}

void String::assign_format_wide(const char16_t* format, ...)
{
    CV_TEXT_MAKES(wide);
    va_list arguments;
    va_start(arguments, format);
    assign_format_wide_v(format, arguments);
    va_end(arguments);
}

void String::prepend_format(const char* format, ...)
{
    CV_TEXT_APPENDS(narrow);
    char buffer[FORMAT_BUFFER_CHARS];
    va_list arguments;
    va_start(arguments, format);
    const int32_t n = cstr_format_bounded_v(buffer, FORMAT_BUFFER_CHARS, format, arguments);
    va_end(arguments);
    // Replacing zero bytes at position 0 inserts the text in front. After a format error nothing
    // is inserted.
    if (n > 0)
        replace_bytes(0, 0, buffer, n);
}

String string_format_v(const char* format, va_list arguments)
{
    // A format error shows up as an empty string, because the append then adds nothing.
    String result;
    result.append_format_v(format, arguments);
    return result;
}

String string_format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    String result = string_format_v(format, arguments);
    va_end(arguments);
    return result;
}

String string_format_wide_v(const char16_t* format, va_list arguments)
{
    String result;
    result.append_format_wide_v(format, arguments);
    return result;
}

String string_format_wide(const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    String result = string_format_wide_v(format, arguments);
    va_end(arguments);
    return result;
}

// ---- Writers ----

bool ByteWriter::write_format_v(const char* format, va_list arguments)
{
    char buffer[FORMAT_BUFFER_CHARS];
    int32_t n = cstr_format_bounded_v(buffer, FORMAT_BUFFER_CHARS, format, arguments);
    // A format error becomes a write of zero bytes, so the result tells how that write went and
    // not whether the format was valid.
    if (n < 0)
        n = 0;
    return write(buffer, n);
}

bool ByteWriter::write_format_wide_v(const char16_t* format, va_list arguments)
{
    char16_t buffer[FORMAT_BUFFER_CHARS];
    int32_t n = wcstr_format_bounded_v(buffer, FORMAT_BUFFER_CHARS, format, arguments);
    if (n < 0)
        n = 0;
    // write takes a byte count, and each unit is two bytes.
    return write(buffer, n * 2);
}

bool ByteWriter::write_hex32(uint32_t value)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    char text[8];
    // Filled from the last digit to the first, taking the lowest four bits each time. The length
    // is fixed at eight with no terminating zero: 0x1A2B is written as 00001A2B.
    for (int i = 7; i >= 0; --i) {
        text[i] = DIGITS[value & 0xF];
        value >>= 4;
    }
    return write(text, 8);
}

bool stream_write_format(ByteWriter& writer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The result is held so that va_end can run before the return.
    const bool result = writer.write_format_v(format, arguments);
    va_end(arguments);
    return result;
}

bool stream_write_format_wide(ByteWriter& writer, const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const bool result = writer.write_format_wide_v(format, arguments);
    va_end(arguments);
    return result;
}

// The pieces must end with a null pointer, passed as a pointer since it is read as one. They are
// joined first, so the writer receives a single write.
bool stream_write_cstrs(ByteWriter& writer, const char* text, ...)
{
    String joined;
    va_list arguments;
    va_start(arguments, text);
    // The next argument is fetched only after a piece that was not null, so the list is not read
    // past its end mark. A null first text writes zero bytes.
    for (const char* piece = text; piece; piece = va_arg(arguments, const char*))
        joined.append_bytes(piece, static_cast<int32_t>(std::strlen(piece)));
    va_end(arguments);
    return writer.write(joined.data(), joined.length());
}

bool stream_write_wcstrs(ByteWriter& writer, const char16_t* text, ...)
{
    String joined;
    va_list arguments;
    va_start(arguments, text);
    // measure finds the length in units, which is doubled for the byte count.
    for (const char16_t* piece = text; piece; piece = va_arg(arguments, const char16_t*))
        joined.append_bytes(reinterpret_cast<const char*>(piece), measure(piece, UNLIMITED) * 2);
    va_end(arguments);
    return writer.write(joined.data(), joined.length());
}
