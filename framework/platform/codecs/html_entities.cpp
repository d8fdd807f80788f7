/*
 * Turns HTML character references back into characters, in UTF-16 or in the bytes of a code page,
 * and looks entities up by name or code point. The wide decoders share parse_reference, which
 * knows the names of the whole entity table; input in a code page is converted to UTF-16 first.
 * html_entities_decode works on the bytes directly with its own scan and knows just five names
 * besides numeric references. Both scans copy untouched text in runs and never look at decoded
 * output again, so "&amp;lt;" becomes "&lt;" and not "<".
 */
#include "framework/containers/hash_table.h"
#include "framework/core/code_page.h"
#include "framework/core/number_text.h"
#include "framework/platform/codecs/html_entity_table.h"
#include "framework/platform/codecs/markup_escape.h"

namespace {

constexpr int32_t ENTITY_BUCKETS = 317;
constexpr int32_t ENTITY_NAME_MAX = 8; // "thetasym", the longest name
constexpr uint32_t CODE_POINT_MAX = 0x10FFFF;
constexpr int CODE_PAGE_BYTES = -1; // values below 256 stand for themselves

// The two process-wide lookups, built on first use and read-only afterwards.
struct EntityTables {
    HashTable<uint32_t, String> code_by_name;
    HashTable<const char*, uint32_t> name_by_code;

    EntityTables()
    {
        code_by_name.set_bucket_count(ENTITY_BUCKETS);
        name_by_code.set_bucket_count(ENTITY_BUCKETS);
        for (const HtmlEntity& entity : HTML_ENTITIES) {
            code_by_name.set(String(entity.name), entity.code_point);
            name_by_code.set(entity.code_point, entity.name);
        }
    }
};

// The local static puts construction off until the first lookup and runs it once, even when
// several threads arrive together.
EntityTables& entity_tables()
{
    static EntityTables tables;
    return tables;
}

template <typename Unit> bool unit_is_hex(Unit c)
{
    // Pairing the character with a '0' makes the pair valid exactly when the character is a hex
    // digit; units from 128 up are turned away before the call.
    return uint32_t(c) < 128 && hex_pair_value('0', int32_t(c)) >= 0;
}

template <typename Unit> bool unit_is_digit(Unit c)
{
    return c >= Unit('0') && c <= Unit('9');
}

template <typename Unit> bool unit_is_alnum(Unit c)
{
    return unit_is_digit(c) || (c >= Unit('a') && c <= Unit('z')) || (c >= Unit('A') && c <= Unit('Z'));
}

// Digits in the base, the value held at one past the largest code point so it cannot overflow.
template <typename Unit> uint32_t read_number(const Unit* p, int32_t n, int32_t& i, uint32_t base)
{
    uint32_t value = 0;
    while (i < n && (base == 16 ? unit_is_hex(p[i]) : unit_is_digit(p[i]))) {
        value = value * base + uint32_t(hex_digit_value(int32_t(p[i])));
        // Digits past the limit are still consumed, so the whole number counts as one reference.
        // The held value 0x110000 times 16 plus 15 is 0x110000F, well within 32 bits.
        if (value > CODE_POINT_MAX)
            value = CODE_POINT_MAX + 1;
        ++i;
    }
    return value;
}

// Expects position just after the '&'. On success it moves past the digits or name but not past a
// ';', which is left to the caller; on failure it stays put, though code_point may have been
// overwritten.
template <typename Unit>
bool parse_reference(const Unit* p, int32_t n, int32_t& position, uint32_t& code_point)
{
    int32_t i = position;
    if (i < n && p[i] == Unit('#'))
        ++i;
    // The x counts as a hex marker only with a hex digit behind it, so a name such as "xi" still
    // reaches the lookup below.
    if (i + 1 < n && (p[i] == Unit('x') || p[i] == Unit('X')) && unit_is_hex(p[i + 1])) {
        ++i;
        code_point = read_number(p, n, i, 16);
    } else if (i < n && unit_is_digit(p[i])) {
        code_point = read_number(p, n, i, 10);
    } else {
        char name[ENTITY_NAME_MAX + 1];
        int32_t length = 0;
        // Takes the longest run of letters and digits, up to the buffer's eight, and looks up just
        // that: "&ampx" is tried as "ampx", never as "amp". Digits belong to names like "sup2".
        while (i < n && length < ENTITY_NAME_MAX && unit_is_alnum(p[i]))
            name[length++] = char(p[i++]);
        name[length] = 0;
        if (length == 0 || !html_entity_code_get(name, &code_point))
            return false;
    }
    if (code_point > CODE_POINT_MAX)
        return false;
    position = i;
    return true;
}

void append_code_point_wide(String& out, uint32_t code_point)
{
    // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
    // bits give 0xD83D and lower ten bits 0xDE00.
    if (code_point > 0xFFFF) {
        code_point -= 0x10000;
        out.append_wide_char(char16_t(0xD800 + (code_point >> 10)));
        out.append_wide_char(char16_t(0xDC00 + (code_point & 0x3FF)));
    } else {
        out.append_wide_char(char16_t(code_point));
    }
}

String decode_wide_units(const char16_t* p, int32_t n)
{
    String out;
    // A reference takes at least two units and yields at most two, so the result never has more
    // units than the input.
    out.reserve(n * 2 + 2);
    int32_t run = 0; // start of the text not yet copied
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] != u'&')
            continue;
        int32_t position = i + 1;
        uint32_t code_point = 0;
        // An '&' that starts no reference stays in the current run and is copied with it later.
        if (!parse_reference(p, n, position, code_point))
            continue;
        out.append_wide(p + run, i - run);
        append_code_point_wide(out, code_point);
        // The semicolon is optional: "&lt" and "&lt;" both give "<".
        if (position < n && p[position] == u';')
            ++position;
        run = position;
        // One less because the loop adds one. In "a&lt;b" position ends at 5, i becomes 4 and the
        // scan goes on at the "b".
        i = position - 1;
    }
    out.append_wide(p + run, n - run);
    return out;
}

// The character of a numeric reference in the code page: -1 takes values below 256 as the byte.
void append_code_point_narrow(String& out, uint32_t code_point, int code_page)
{
    if (code_page == CODE_PAGE_BYTES) {
        const uint8_t byte = code_point < 256 ? uint8_t(code_point) : uint8_t('?');
        out.append_bytes(&byte, 1);
        return;
    }
    // Goes through UTF-16 because one code point may need several bytes in the code page.
    String wide;
    append_code_point_wide(wide, code_point);
    String bytes;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), bytes, code_page, "?", 0);
    out.append(bytes);
}

bool match_at(const uint8_t* p, int32_t n, int32_t i, const char* text)
{
    for (; *text; ++text, ++i) {
        if (i >= n || p[i] != uint8_t(*text))
            return false;
    }
    return true;
}

} // namespace

// A null or unknown name stores '?' and returns false, so the result tells a miss from a real
// question mark. code_point itself must not be null.
bool html_entity_code_get(const char* name, uint32_t* code_point)
{
    const uint32_t* found = name ? entity_tables().code_by_name.find(String(name)) : nullptr;
    *code_point = found ? *found : uint32_t('?');
    return found != nullptr;
}

// Returns the pointer held in the lookup table, which the caller must not free, or null when the
// code point has no name.
const char* html_entity_name_get(uint32_t code_point)
{
    const char* const* found = entity_tables().name_by_code.find(code_point);
    return found ? *found : nullptr;
}

bool html_entity_parse(const String& text, int32_t& position, uint32_t& code_point)
{
    return parse_reference(
        reinterpret_cast<const uint8_t*>(text.data()), text.length(), position, code_point);
}

bool html_entity_parse_wide(const String& text, int32_t& position, uint32_t& code_point)
{
    return parse_reference(text.data_wide(), text.length_wide(), position, code_point);
}

// count is in UTF-16 units for CODE_PAGE_UTF16_LE and in bytes for every other code page.
String html_entities_decode_to_wide(const void* text, int32_t count, int code_page)
{
    if (!text || count <= 0)
        return String();
    if (code_page == CODE_PAGE_UTF16_LE)
        return decode_wide_units(static_cast<const char16_t*>(text), count);
    // The references are ASCII, so converting first reads the same references and keeps multi-byte
    // characters whole.
    String wide;
    multibyte_to_wide(static_cast<const char*>(text), count, wide, code_page);
    return decode_wide_units(wide.data_wide(), wide.length_wide());
}

void html_entities_decode_wide_in_place(String& text, int code_page)
{
    const int32_t count = code_page == CODE_PAGE_UTF16_LE ? text.length_wide() : text.length();
    // The result is built in a separate String, so text stays intact while it is being read.
    String out = html_entities_decode_to_wide(text.data(), count, code_page);
    text.take(out);
}

bool html_entities_decode(String& text, int code_page)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    // CODE_PAGE_BYTES is a marker of this code and not a code page, so it is kept from being
    // resolved.
    if (code_page != CODE_PAGE_BYTES)
        code_page_resolve(&code_page);
    static const struct {
        const char* text;
        uint8_t byte;
    } named[] = { { "&quot;", '"' }, { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&apos;", '\'' } };
    String out;
    out.reserve(n + 2);
    int32_t run = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] != '&')
            continue;
        int32_t end = i + 1;
        bool found = false;
        uint32_t code_point = 0;
        if (end < n && p[end] == '#') {
            ++end;
            // Without a digit after "#" or "#x", found stays false and the text is kept as
            // written.
            if (end + 1 < n && (p[end] == 'x' || p[end] == 'X') && unit_is_hex(p[end + 1])) {
                ++end;
                code_point = read_number(p, n, end, 16);
                found = true;
            } else if (end < n && unit_is_digit(p[end])) {
                code_point = read_number(p, n, end, 10);
                found = true;
            }
            if (found && end < n && p[end] == ';')
                ++end;
            if (found) {
                out.append_bytes(p + run, i - run);
                // A number beyond the last code point becomes '?' here, whereas parse_reference
                // refuses it and the wide decoders leave its text alone.
                append_code_point_narrow(
                    out, code_point <= CODE_POINT_MAX ? code_point : uint32_t('?'), code_page);
            }
        } else {
            for (const auto& entity : named) {
                // These names match only in lower case and with their semicolon; any other name
                // stays in the text.
                if (match_at(p, n, i, entity.text)) {
                    out.append_bytes(p + run, i - run);
                    out.append_bytes(&entity.byte, 1);
                    end = i + int32_t(__builtin_strlen(entity.text));
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            run = end;
            i = end - 1;
        }
    }
    out.append_bytes(p + run, n - run);
    text.take(out);
    return true;
}
