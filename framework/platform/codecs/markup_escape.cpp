/*
 * Escapes text for HTML and XML, doubles quotes and ampersands, and picks an escape by number.
 * Most functions build the result in a new String and let the caller's String take it over, so the
 * source stays readable during the loop. The narrow and the UTF-16 HTML escape share the flag
 * rules and the writers of references, and differ in how they get a code point. Both XML entry
 * points run one loop with different settings. text_escape_by_kind only forwards, to functions
 * here and to the URL and C escapes elsewhere.
 */
#include "framework/platform/codecs/markup_escape.h"

#include "framework/core/code_page.h"
#include "framework/platform/codecs/transfer_encoding.h"

namespace {

// Stands for no code page: a byte is written with its own value.
constexpr int MARKUP_ESCAPE_CODE_PAGE_BYTES = -1;

void append_cstr(String& out, const char* text)
{
    out.append_bytes(text, int32_t(__builtin_strlen(text)));
}

// Division yields the digits from the last to the first, so they are collected and then copied
// backwards: 8364 gives 4, 6, 3, 8 and then "&#8364;". The do loop makes 0 come out as "&#0;". At
// most ten digits and three signs are written, which fits the 16 bytes.
void append_decimal_reference(String& out, uint32_t code_point)
{
    char text[16];
    int32_t n = 0;
    char digits[12];
    int32_t d = 0;
    do {
        digits[d++] = char('0' + code_point % 10);
        code_point /= 10;
    } while (code_point);
    text[n++] = '&';
    text[n++] = '#';
    while (d > 0)
        text[n++] = digits[--d];
    text[n++] = ';';
    out.append_bytes(text, n);
}

// "&name;" for a code point below 256 that has a name, otherwise "&#n;".
void append_reference(String& out, uint32_t code_point)
{
    // Names are used below 256 only: 233 becomes "&eacute;", but 8364 becomes "&#8364;" although
    // HTML has a name for it.
    const char* name = code_point < 256 ? html_entity_name_get(code_point) : nullptr;
    if (!name) {
        append_decimal_reference(out, code_point);
        return;
    }
    out.append_bytes("&", 1);
    append_cstr(out, name);
    out.append_bytes(";", 1);
}

bool html_special(uint32_t c, uint32_t flags)
{
    return c == '&' || c == '<' || c == '>' || (c == '"' && !(flags & HTML_KEEP_QUOTES));
}

// The two flag rules shared by both HTML escapes. Returns the units taken (0: none applied).
template <typename Unit>
int32_t html_flag_rule(const Unit* p, int32_t n, int32_t i, uint32_t flags, String& out)
{
    // Must run before the caller consumes the character, because a rule may take several units at
    // once.
    const Unit c = p[i];
    if ((flags & HTML_LINE_BREAKS) && (c == Unit('\r') || c == Unit('\n'))) {
        // Two different break characters count as one break, two equal ones as two: "\r\n" gives
        // one "<br>", "\n\n" gives two.
        const bool pair = i + 1 < n && (p[i + 1] == Unit('\r') || p[i + 1] == Unit('\n')) && p[i + 1] != c;
        append_cstr(out, "<br>\r\n");
        return pair ? 2 : 1;
    }
    if ((flags & HTML_KEEP_DOUBLE_BLANK) && c == Unit('.') && i + 2 < n && p[i + 1] == Unit(' ')
        && p[i + 2] == Unit(' ')) {
        append_cstr(out, ".&nbsp; ");
        return 3;
    }
    return 0;
}

} // namespace

// ---- HTML ----

String html_escape(const char* text, int32_t length, uint32_t flags, int code_page)
{
    String out;
    if (!text || length <= 0)
        return out;
    out.reserve(length + length / 2 + 2);
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < length;) {
        if (const int32_t taken = html_flag_rule(p, length, i, flags, out)) {
            i += taken;
            continue;
        }
        const uint8_t c = p[i++];
        // Besides the bytes outside the plain range, the special characters fail this test too;
        // they get their names from append_reference below.
        if ((c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 127)) && !html_special(c, flags)) {
            out.append_bytes(&c, 1);
            continue;
        }
        // Preset, so "?" is written should the conversion leave unit untouched.
        char16_t unit = u'?';
        char_to_wide_char(c, &unit, code_page);
        append_reference(out, unit);
    }
    return out;
}

void html_escape_in_place(String& text, uint32_t flags, int code_page)
{
    String out = html_escape(text.data(), text.length(), flags, code_page);
    text.take(out);
}

String html_escape_wide(const char16_t* text, int32_t count, uint32_t flags)
{
    String out;
    if (!text || count <= 0)
        return out;
    out.reserve(count + count / 2 + 2);
    for (int32_t i = 0; i < count;) {
        if (const int32_t taken = html_flag_rule(text, count, i, flags, out)) {
            i += taken;
            continue;
        }
        const char16_t c = text[i++];
        // Everything written is ASCII, so the result needs no code page. The special characters
        // fall through to append_reference.
        if (c < 128 && !html_special(c, flags)) {
            const char byte = char(c);
            out.append_bytes(&byte, 1);
        } else if (c >= 0xD800 && c <= 0xDBFF && i < count && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, written "&#128512;". i already stands on the second half, which is skipped
            // next. A half without its partner goes to the last branch as a plain number.
            append_decimal_reference(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (text[i] - 0xDC00));
            ++i;
        } else {
            append_reference(out, c);
        }
    }
    return out;
}

void html_escape_wide_in_place(String& text, uint32_t flags)
{
    // The String holds UTF-16 before the call and narrow text after it, so callers must read it
    // with the narrow methods from here on.
    String out = html_escape_wide(text.data_wide(), text.length_wide(), flags);
    text.take(out);
}

// ---- XML ----

namespace {

const char* xml_entity(uint8_t c)
{
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

} // namespace

namespace {

// controls: the XML_ESCAPE_CONTROLS form; otherwise the code-page form.
void xml_escape_with(String& text, bool controls, int code_page)
{
    // Resolved once before the loop; the byte marker is no code page and must not go through it.
    if (!controls && code_page != MARKUP_ESCAPE_CODE_PAGE_BYTES)
        code_page_resolve(&code_page);
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    String out;
    out.reserve(n + n / 5 + 2);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        char16_t unit = 0;
        // The order of the branches matters: entities come before the plain range that contains
        // them, and dropped control characters before the references. Without controls a tab
        // becomes "&#9;"; byte 0x80 becomes "&#8364;" in code page 1252 but "&#128;" with the byte
        // marker.
        if (const char* entity = xml_entity(c))
            append_cstr(out, entity);
        else if (c < 32 && c != '\t' && c != '\n' && c != '\r')
            continue; // XML 1.0 holds no other control character, not even as a reference
        else if (c == '\n' || c == '\r' || (c >= 32 && c <= 127) || (controls && (c == '\t' || c >= 0x80)))
            out.append_bytes(&c, 1);
        else if (controls || c < 0x80 || code_page == MARKUP_ESCAPE_CODE_PAGE_BYTES)
            append_decimal_reference(out, c);
        else if (char_to_wide_char(c, &unit, code_page))
            append_decimal_reference(out, unit);
        else
            out.append_bytes(&c, 1); // part of a multi-byte character: kept whole
    }
    text.take(out);
}

} // namespace

bool xml_escape(String& text, uint32_t flags)
{
    xml_escape_with(text, flags & XML_ESCAPE_CONTROLS, MARKUP_ESCAPE_CODE_PAGE_BYTES);
    return true;
}

bool xml_escape_cp(String& text, int code_page)
{
    xml_escape_with(text, false, code_page);
    return true;
}

// ---- Quoting ----

bool sql_quotes_double(String& text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = text.length();
    String out;
    out.reserve(n + n / 8 + 2);
    for (int32_t i = 0; i < n; ++i) {
        out.append_bytes(&p[i], 1);
        if (p[i] == '\'')
            out.append_bytes(&p[i], 1);
    }
    text.take(out);
    return true;
}

// Works inside the buffer: out never gets ahead of i, so no unread byte is overwritten. After
// writing a quote the loop skips its twin, so four quotes become two and a single one stays.
bool sql_quotes_undouble(String& text)
{
    char* p = text.buffer();
    const int32_t n = text.length();
    int32_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
        p[out++] = p[i];
        if (p[i] == '\'' && i + 1 < n && p[i + 1] == '\'')
            ++i;
    }
    if (n > 0)
        text.set_length(out);
    return true;
}

// Windows menus read a single "&" as the mark of the access key and show "&&" as one "&".
void ampersands_double_wide(String& text)
{
    const char16_t* p = text.data_wide();
    const int32_t n = text.length_wide();
    String out;
    // The reserve counts bytes, two for each unit, plus some room for the added ones.
    out.reserve(n * 2 + n / 4 + 2);
    for (int32_t i = 0; i < n; ++i) {
        out.append_wide_char(p[i]);
        if (p[i] == u'&')
            out.append_wide_char(u'&');
    }
    text.take(out);
}

// ---- Dispatcher ----

bool text_escape_by_kind(int kind, String& text, uint32_t flags)
{
    // TEXT_ESCAPE_DECODE shares the flag word with the options of the escapes, and kinds 6, 8, 12
    // and 13 pass that word on to their encoders.
    const bool decode = flags & TEXT_ESCAPE_DECODE;
    switch (kind) {
    case 6:
        if (decode)
            return url_decode_in_place(text);
        url_encode_in_place(text, flags);
        return true;
    case 8:
        return decode ? c_string_unescape_single(text, flags) : c_string_escape_single(text, flags);
    case 9:
        return decode ? sql_quotes_undouble(text) : sql_quotes_double(text);
    case 12:
        return decode ? html_entities_decode(text, MARKUP_ESCAPE_CODE_PAGE_BYTES) : xml_escape(text, flags);
    case 13:
        return decode ? c_string_unescape(text, flags) : c_string_escape(text, flags);
    default:
        return false;
    }
}
