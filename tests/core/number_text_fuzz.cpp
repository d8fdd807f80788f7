// Runs every number parser and the date and time readers over arbitrary text, narrow and UTF-16.
// No input may crash or read past the terminating zero.
#include "framework/core/date_time.h"
#include "framework/core/number_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Splits one input into a flag byte, a narrow string and UTF-16 text, then runs the parsers over
// them one after another. The results are thrown away, so an input fails only by crashing, hanging
// or tripping a sanitizer. The remaining bytes serve both as narrow text and, paired low byte
// first, as wide text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no flag byte to read. The shift binds tighter than the comparison, so the
    // upper limit is 4096 bytes.
    if (size == 0 || size > 1 << 12)
        return 0;
    const ParseFlags flags = data[0];
    const std::string narrow(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* text = narrow.c_str();
    std::u16string wide;
    for (size_t i = 1; i + 1 < size; i += 2)
        wide += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    // The parsers advance the cursor they are given, so it goes back to the start before each next
    // one.
    const char* cursor = text;
    (void)cstr_parse_int(cursor, flags);
    cursor = text;
    (void)cstr_parse_int64(cursor, flags);
    cursor = text;
    (void)cstr_parse_double(cursor, flags);
    cursor = text;
    (void)cstr_parse_hex(cursor, flags);
    int32_t index = static_cast<int32_t>(flags % 8);
    // An index equal to the length is allowed, since it points at the terminating zero. A larger
    // one would start outside the buffer.
    if (static_cast<size_t>(index) <= narrow.size())
        (void)cstr_parse_int_at(text, flags, index);
    (void)cstr_to_int64_simple(text);
    (void)cstr_decimal_places(text);
    const char16_t* wide_cursor = wide.c_str();
    (void)wcstr_parse_int(wide_cursor, flags);
    wide_cursor = wide.c_str();
    (void)wcstr_parse_double(wide_cursor, flags);
    (void)version_compare(text, "1.2.3b");

    String s;
    // The explicit length hands over zero bytes inside the input too, while text ends at the first
    // of them.
    s.assign_bytes(narrow.data(), static_cast<int32_t>(narrow.size()));
    (void)s.find_int(0);
    (void)s.find_int64(1);
    (void)s.find_double(0);
    (void)s.to_byte_size();
    (void)string_to_bool(s);
    int32_t pos = 0;
    while (pos < s.length()) {
        const int32_t before = pos;
        (void)s.parse_double_at(pos);
        (void)s.parse_int_at(pos);
        (void)s.parse_hex_at(pos);
        // A position where none of the three parsers consumed anything is stepped over by hand, or
        // the loop would never end.
        if (pos == before)
            ++pos;
    }
    String grouped = s;
    grouped.insert_thousands_separators(flags & 1);
    String hex = s;
    (void)hex.from_hex(",: ");
    String numbered = s;
    (void)numbered.increment_trailing_number(1, 0, flags & 1);

    String w;
    w.assign_wide(wide.c_str(), static_cast<int32_t>(wide.size()));
    (void)w.find_double_wide(0);
    (void)w.to_byte_size_wide();
    (void)w.add_to_number_at_wide(3, 0);

    DateTime moment;
    (void)moment.parse(text, flags & 1);
    Date date;
    (void)date.parse_resolved(text, flags & 2);
    TimeOfDay time;
    (void)time.parse(text);
    return 0;
}
