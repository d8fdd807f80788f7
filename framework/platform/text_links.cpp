/*
 * Finds links in running text by testing fixed prefixes, and on request a bare mail address, at
 * one position at a time. The forward search repeats that test until a position matches, then
 * extends the link to the first terminator. The wide start test narrows its text and hands it to
 * the narrow one, so both follow the same rules. The two wide boundary searches look only at
 * terminators and do not check that a link lies between them.
 */
#include "framework/platform/text_links.h"

#include "framework/core/c_string.h"
#include "framework/platform/codecs/markup_escape.h"
#include "framework/platform/email_address.h"

#include <cstring>

namespace {

bool prefix_at(const String& text, int32_t position, const char* prefix)
{
    const int32_t length = int32_t(std::strlen(prefix));
    // The length is compared first, so the comparison never reads past the end of the text.
    return text.length() - position >= length
        && memory_compare_nocase(text.data() + position, prefix, length) == 0;
}

} // namespace

bool url_char_is_terminator(int c)
{
    if (c < 0 || c > 255)
        return false;
    if (c <= 32)
        return true;
    return c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '"' || c == 0xA0;
}

bool text_url_starts_at(const String& text, int32_t position, uint32_t flags)
{
    if (position < 0 || position >= text.length())
        return false;
    if (prefix_at(text, position, "http://") || prefix_at(text, position, "https://"))
        return true;
    if (!(flags & URL_FIND_NO_FTP) && prefix_at(text, position, "ftp://"))
        return true;
    if ((flags & URL_FIND_MAILTO) && prefix_at(text, position, "mailto:"))
        return true;
    if ((flags & URL_FIND_FILE) && prefix_at(text, position, "file:///"))
        return true;
    if ((flags & URL_FIND_WWW) && prefix_at(text, position, "www.")
        && (position == 0 || text.data()[position - 1] != '/'))
        return true;
    // The candidate runs to a blank, a line break, '>' or 0xA0, a shorter list than the URL
    // terminators: a parenthesis or quote stays in it. The whole run has to pass as an address.
    if (flags & URL_FIND_BARE_EMAIL) {
        int32_t end = position;
        while (end < text.length()) {
            const auto c = static_cast<unsigned char>(text.data()[end]);
            if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0)
                break;
            ++end;
        }
        return email_address_text_is_valid(text.mid(position, end - position).data());
    }
    return false;
}

// On success position is the link's first character, not the one after it, so a caller looking for
// the next link must move on itself or it finds the same one again. On failure position is left as
// it was.
bool text_url_next_find(const String& text, int32_t& position, String* out, uint32_t flags)
{
    int32_t start = position < 0 ? 0 : position;
    while (start < text.length() && !text_url_starts_at(text, start, flags))
        ++start;
    if (start >= text.length())
        return false;
    position = start;
    if (!out)
        return true;
    int32_t end = start;
    while (end < text.length()) {
        const auto c = static_cast<unsigned char>(text.data()[end]);
        if (url_char_is_terminator(c))
            break;
        if (c == '&' && (flags & URL_FIND_DECODE_REFERENCES)) {
            int32_t after = end + 1;
            uint32_t code_point = 0;
            if (html_entity_parse(text, after, code_point)) {
                if (url_char_is_terminator(int(code_point)))
                    break;
                if (after < text.length() && text.data()[after] == ';')
                    ++after;
                end = after;
                continue;
            }
        }
        ++end;
    }
    *out = text.mid(start, end - start);
    return true;
}

bool text_url_starts_at_wide(const String& text, int32_t position, uint32_t flags)
{
    const int32_t units = text.length_wide();
    if (position < 0 || position >= units)
        return false;
    // The narrow view of the units from one before the position (for the "www." rule) to the end; a
    // unit above 255 becomes a control byte, which no prefix or address holds.
    const int32_t from = position > 0 ? position - 1 : 0;
    const char16_t* wide = text.data_wide();
    String narrow;
    char* p = narrow.set_length(units - from);
    for (int32_t i = from; i < units; ++i)
        p[i - from] = wide[i] > 255 ? '\x01' : char(wide[i]);
    // The copy begins one unit early, so position 5 becomes index 1 and the unit before it is
    // still there for the slash rule. Only position 0 maps to index 0.
    return text_url_starts_at(narrow, position - from, flags);
}

int32_t text_url_end_find(const String& text, int32_t position)
{
    const int32_t units = text.length_wide();
    const char16_t* wide = text.data_wide();
    int32_t i = position < 0 ? 0 : position;
    while (i < units && !url_char_is_terminator(int(wide[i])))
        ++i;
    return i < units ? i : units;
}

int32_t text_url_start_find(const String& text, int32_t position)
{
    const int32_t units = text.length_wide();
    const char16_t* wide = text.data_wide();
    int32_t i = position > units ? units : position;
    while (i > 0) {
        if (url_char_is_terminator(int(wide[i - 1])))
            return i;
        --i;
    }
    return 0;
}
