/*
 * Turns mail header values into RFC 2047 encoded words and back, and walks the header fields of a
 * MIME text. On the writing side, a value is split into addresses and display text: addresses and
 * separators are copied plain, and the stretches between them go through the word encoder. On the
 * reading side, one parser finds an encoded word and yields its payload as UTF-16, and a recursive
 * step handles what follows that word. Finding and removing fields both rest on one routine that
 * gives the end of a field, with its continuation lines, and -1 where the header stops. No state
 * is kept between calls; most functions rewrite the String they are given.
 */
#include "framework/net/mime_header.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/net/mail_text_internal.h"
#include "framework/platform/codecs/charset_names.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/email_address.h"

#include <cstring>
#include <set>
#include <string>

namespace {

using mail_text::std_of;
using mail_text::string_of;

constexpr int32_t DECODE_LIMIT = 16384;

std::u16string wide_std_of(const String& text)
{
    return std::u16string(text.data_wide(), size_t(text.length_wide()));
}

String wide_string_of(const std::u16string& text)
{
    String s;
    s.assign_wide(text.data(), int32_t(text.size()));
    return s;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The lengths are compared first, so the comparison never reads past the end of b.
bool lower_equal(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && memory_compare_nocase(a.data(), b, int32_t(a.size())) == 0;
}

void write_text(ByteWriter& stream, const std::string& text)
{
    if (!text.empty())
        stream.write(text.data(), int32_t(text.size()));
}

// The text as a base64 word. Empty text and text holding "=?" come back as they were, because
// mime_header_word_encode leaves them alone.
std::string word_of(const std::string& text, const char* charset)
{
    String word = string_of(text);
    mime_header_word_encode(word, true, charset);
    return std_of(word);
}

// Bytes in a named charset to UTF-16.
std::u16string charset_to_wide(const std::string& bytes, const std::string& charset)
{
    if (bytes.empty())
        return std::u16string();
    int code_page = -1;
    if (charset_is_utf7(charset.c_str()))
        code_page = CODE_PAGE_UTF7;
    else if (charset_is_utf8(charset.c_str()))
        code_page = CODE_PAGE_UTF8;
    else
        code_page = charset_code_page_get(charset.c_str());
    String out;
    // With a negative code page, or when the conversion fails, the bytes are not lost: each
    // becomes the UTF-16 unit of the same value, so byte 0xE9 turns into U+00E9.
    if (code_page >= 0 && multibyte_to_wide(bytes.data(), int(bytes.size()), out, code_page))
        return wide_std_of(out);
    std::u16string widened;
    for (unsigned char c : bytes)
        widened.push_back(char16_t(c));
    return widened;
}

// Same fallback as charset_to_wide, for callers that already have a code page number.
std::u16string code_page_to_wide(const std::string& bytes, int code_page)
{
    String out;
    if (!bytes.empty() && multibyte_to_wide(bytes.data(), int(bytes.size()), out, code_page))
        return wide_std_of(out);
    std::u16string widened;
    for (unsigned char c : bytes)
        widened.push_back(char16_t(c));
    return widened;
}

// One parsed word. start and end are offsets into the searched text, with end exclusive, so end -
// start is the full length of the word; payload is already decoded and converted.
struct DecodedWord {
    size_t start = 0; // of "=?"
    size_t end = 0; // after "?="
    std::string charset;
    std::u16string payload;
};

// The first encoded word at or after from; false when there is none that parses.
bool word_find(const std::string& text, size_t from, DecodedWord& word)
{
    // One "=?" is tried per call. If what follows it does not parse, the result is false and the
    // search does not move on to a later one; word is written to only after the checks have
    // passed.
    const size_t open = text.find("=?", from);
    if (open == std::string::npos)
        return false;
    // The size check makes the two reads after this '?' (the kind letter and the next '?') stay
    // inside the text.
    const size_t question = text.find('?', open + 2);
    if (question == std::string::npos || question + 3 > text.size())
        return false;
    // Setting bit 0x20 folds the case: 'Q' (0x51) becomes 'q' (0x71), and 'B' becomes 'b'.
    const char kind = char(text[question + 1] | 0x20);
    if (text[question + 2] != '?' || (kind != 'q' && kind != 'b'))
        return false;
    // The search starts behind the third '?', so that a payload beginning with '=' does not end
    // the word at once. In "=?x?Q?=41?=" the payload starts at 6, the closing "?=" is found at 9,
    // and end becomes 11.
    const size_t close = text.find("?=", question + 3);
    if (close == std::string::npos)
        return false;
    word.start = open;
    word.end = close + 2;
    word.charset = text.substr(open + 2, question - open - 2);
    String payload = string_of(text.substr(question + 3, close - question - 3));
    if (kind == 'b') {
        base64_decode_in_place(payload);
        payload = string_of(std::string(payload.data())); // ends at its first zero byte
    } else {
        // Underscores must become blanks before the quoted-printable step. Done afterwards, an
        // encoded underscore ("=5F") would be turned into a blank as well.
        for (int32_t i = 0; i < payload.length(); ++i) {
            if (payload[i] == '_')
                payload[i] = ' ';
        }
        quoted_printable_decode_in_place(payload);
    }
    word.payload = charset_to_wide(std_of(payload), word.charset);
    return true;
}

// Decodes the encoded words of text after its first one, recursively as described by the caller.
std::u16string rest_decode(const std::string& text, uint32_t flags)
{
    // Without a further word the text is widened byte by byte up to its first zero byte, which
    // ends the recursion. Otherwise the result is the text before the word, the payload, and the
    // decoded remainder; each level receives a strictly shorter text.
    DecodedWord word;
    if (!word_find(text, 0, word)) {
        std::u16string widened;
        for (unsigned char c : text) {
            if (c == 0)
                break;
            widened.push_back(char16_t(c));
        }
        return widened;
    }
    std::u16string out;
    for (size_t i = 0; i < word.start; ++i)
        out.push_back(char16_t(static_cast<unsigned char>(text[i])));
    out += word.payload;
    size_t after = word.end;
    // White space is dropped when it stands between two words, but kept in front of plain text. At
    // the end of the text the comparison sees an empty piece and simply does not match.
    if (!(flags & MIME_DECODE_KEEP_SPACE)) {
        size_t skip = after;
        while (skip < text.size() && is_blank(text[skip]))
            ++skip;
        if (text.compare(skip, 2, "=?") == 0)
            after = skip;
    }
    return out + rest_decode(text.substr(after), flags);
}

// Zero, tab, LF and CR are left out of the ranges because mime_header_write has already made them
// blanks when it asks.
bool is_control_to_encode(unsigned char c)
{
    return (c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31);
}

} // namespace

void mime_header_word_encode(String& text, bool base64, const char* charset)
{
    // Text with "=?" counts as already encoded, so encoding a value twice does not wrap it twice.
    if (text.is_empty() || std::strstr(text.data(), "=?"))
        return;
    std::string out = "=?";
    out += charset ? charset : "";
    if (base64) {
        // Unbroken output matters here: a line break inside the word would split the header line.
        base64_encode_in_place(text, Base64Lines::Unbroken);
        out += "?B?";
        out += std_of(text);
    } else {
        quoted_printable_encode(text, QuotedPrintableMode::Header);
        std::string encoded = std_of(text);
        // A blank may not appear inside an encoded word, so '_' stands for it; word_find reverses
        // this on reading.
        for (char& c : encoded) {
            if (c == ' ')
                c = '_';
        }
        out += "?Q?" + encoded;
    }
    out += "?=";
    text = string_of(out);
}

void mime_header_encode_utf8(String& text)
{
    // The text is replaced even if no word is made: when it holds "=?", the result is the bare
    // UTF-8 form.
    String utf8;
    wide_to_multibyte(text.data_wide(), text.length_wide(), utf8, CODE_PAGE_UTF8, "?", 0);
    mime_header_word_encode(utf8, true, "utf-8");
    text = utf8;
}

void mime_header_write(ByteWriter& stream, const char* name, String value, const char* charset,
    bool charset_given, bool headers_8bit)
{
    if (!name || !*name)
        return;
    // The cast keeps bytes above 127 from counting as negative, and so as control characters,
    // where char is signed. This check and the blank check come before the first write, so a
    // refused header leaves nothing in the stream.
    for (const char* p = name; *p; ++p) {
        if (*p == ' ' || *p == ':' || static_cast<unsigned char>(*p) < 32 || *p == 127)
            return;
    }
    std::string text = std_of(value);
    bool blank = true;
    for (char c : text) {
        if (!is_blank(c)) {
            blank = false;
            break;
        }
    }
    if (blank)
        return;
    // Replacing and testing share one pass, with the replacement first, so a tab or line break
    // does not by itself force encoding. The value "a\r\nBcc: x" leaves this loop as "a  Bcc: x",
    // on one line.
    bool needs_encoding = charset_given;
    for (char& c : text) {
        if (c == 0 || c == '\t' || c == '\r' || c == '\n')
            c = ' ';
        const auto u = static_cast<unsigned char>(c);
        if (is_control_to_encode(u) || (!headers_8bit && u > 127))
            needs_encoding = true;
    }
    write_text(stream, std::string(name) + ": ");
    // A priority value is written plain even when charset_given is set.
    if (lower_equal(name, "priority") || !needs_encoding) {
        write_text(stream, text + "\r\n");
        return;
    }
    std::string out;
    // Text between addresses: each stretch between separators becomes one encoded word; the separators
    // (',' and ';') and the blanks around a stretch stay plain, since inside a word they would join two
    // addresses into one for every reader. A separator inside double quotes belongs to the display name
    // ("Doe, John"): the quoted name is one stretch, and its word holds the name without the quotes (an
    // encoded word inside quotes is no encoded word to a reader).
    auto separator_after = [](const std::string& piece, size_t from) {
        // The quote state starts fresh on each call, which works because a separator is reported
        // only outside quotes. With an unclosed quote, the rest of the piece is one stretch.
        bool quoted = false;
        for (size_t i = from; i < piece.size(); ++i) {
            if (piece[i] == '"')
                quoted = !quoted;
            else if (!quoted && (piece[i] == ',' || piece[i] == ';'))
                return i;
        }
        return piece.size();
    };
    // Once a value needs encoding, its plain ASCII stretches are encoded too. A trailing separator
    // leads to one more round with an empty stretch, which adds nothing and ends the loop.
    auto encode_between = [&](const std::string& piece) {
        size_t from = 0;
        for (;;) {
            const size_t stop = separator_after(piece, from);
            const std::string part = piece.substr(from, stop - from);
            const size_t first = part.find_first_not_of(' ');
            if (first == std::string::npos) {
                out += part;
            } else {
                const size_t last = part.find_last_not_of(' ');
                std::string name = part.substr(first, last - first + 1);
                // The quotes are removed only if the second one is the last character, so "A" and
                // "B" in one stretch keeps its quotes. An empty quoted name is written back as two
                // quotes, since there is nothing to encode.
                if (name.size() >= 2 && name.front() == '"' && name.back() == '"'
                    && name.find('"', 1) == name.size() - 1)
                    name = name.substr(1, name.size() - 2);
                out += part.substr(0, first) + (name.empty() ? "\"\"" : word_of(name, charset))
                    + part.substr(last + 1);
            }
            if (stop == piece.size())
                break;
            out += piece[stop];
            from = stop + 1;
        }
    };
    const int32_t length = int32_t(text.size());
    int32_t position = 0;
    while (position < length) {
        int32_t start = position;
        int32_t end = 0;
        if (!text_email_address_find(text.data(), length, start, end, EMAIL_FIND_SKIP_QUOTED, nullptr)) {
            encode_between(text.substr(size_t(position)));
            break;
        }
        // Moving back stops at position, since the text before it has already been written.
        while (start > position
            && (text[size_t(start) - 1] == ' ' || text[size_t(start) - 1] == '<'
                || text[size_t(start) - 1] == ';' || text[size_t(start) - 1] == ','))
            --start;
        int32_t after = end + 1;
        while (after < length
            && (text[size_t(after)] == ' ' || text[size_t(after)] == '>' || text[size_t(after)] == ';'
                || text[size_t(after)] == ','))
            ++after;
        if (start > position)
            encode_between(text.substr(size_t(position), size_t(start - position)));
        out += text.substr(size_t(start), size_t(after - start));
        position = after;
    }
    write_text(stream, out + "\r\n");
}

bool mime_header_word_decode(String& text, int code_page, String* charset_out, uint32_t flags)
{
    // Cleared before the first exit, so a caller never sees an old charset after a failure. On a
    // false result the text itself is unchanged.
    if (charset_out)
        charset_out->clear();
    if (text.length() > DECODE_LIMIT)
        return false;
    const std::string narrow = std_of(text);
    DecodedWord word;
    if (!word_find(narrow, 0, word))
        return false;
    // The first "=?" must begin the word that parsed.
    if (narrow.find("=?") != word.start)
        return false;
    if (charset_out)
        *charset_out = string_of(word.charset);
    // code_page applies just to the text before the first word. Plain text after it goes through
    // rest_decode, which widens its bytes one by one.
    std::u16string out = code_page_to_wide(narrow.substr(0, word.start), code_page);
    out += word.payload;
    size_t after = word.end;
    if (!(flags & MIME_DECODE_KEEP_SPACE)) {
        size_t skip = after;
        while (skip < narrow.size() && is_blank(narrow[skip]))
            ++skip;
        if (narrow.compare(skip, 2, "=?") == 0)
            after = skip;
    }
    out += rest_decode(narrow.substr(after), flags);
    text = wide_string_of(out);
    return true;
}

bool mime_header_decode_ansi(String& text, uint32_t flags)
{
    return mime_header_word_decode(text, CODE_PAGE_WINDOWS_1252, nullptr, flags);
}

void mime_header_text_encode_wide(const String& text, String& out)
{
    const std::u16string wide = wide_std_of(text);
    const int32_t length = int32_t(wide.size());
    std::string result;
    // Addresses, separators and closing brackets go through the ANSI code page, with '?' for what
    // it lacks.
    auto write_plain = [&](const std::u16string& segment) {
        if (segment.empty())
            return;
        String narrow;
        wide_to_multibyte(segment.data(), int(segment.size()), narrow, CP_ACP, "?", 0);
        result += std_of(narrow);
    };
    // One non-ASCII character makes the whole run a single word, including its blanks.
    auto write_display = [&](const std::u16string& segment) {
        if (segment.empty())
            return;
        bool ascii = true;
        for (char16_t c : segment)
            ascii = ascii && c < 128;
        if (ascii) {
            for (char16_t c : segment)
                result.push_back(char(c));
            return;
        }
        String utf8;
        wide_to_multibyte(segment.data(), int(segment.size()), utf8, CODE_PAGE_UTF8, "?", 0);
        base64_encode_in_place(utf8, Base64Lines::Unbroken);
        result += "=?UTF-8?B?" + std_of(utf8) + "?=";
    };
    int32_t position = 0;
    while (position < length) {
        int32_t start = position;
        int32_t end = 0;
        const bool found = text_email_address_find_wide(wide.data(), length, start, end, 0, nullptr);
        int32_t display_end = found ? start : length;
        int32_t address_start = display_end;
        int32_t address_end = found ? end + 1 : length;
        // A separator inside the display text ends it there.
        for (int32_t i = position; i < display_end; ++i) {
            if (wide[size_t(i)] == u',' || wide[size_t(i)] == u';' || wide[size_t(i)] == u'"') {
                display_end = i;
                address_start = i;
                address_end = i;
                while (address_end < length
                    && (wide[size_t(address_end)] == u' ' || wide[size_t(address_end)] == u','
                        || wide[size_t(address_end)] == u';' || wide[size_t(address_end)] == u'"'))
                    ++address_end;
                break;
            }
        }
        // True only if no separator came before the address. Then one '<' and the blanks before it
        // join the plain part, as do a '>' and the blanks and separators behind it.
        if (found && address_start == start) {
            if (address_start > position && wide[size_t(address_start) - 1] == u'<')
                --address_start;
            while (address_start > position && wide[size_t(address_start) - 1] == u' ')
                --address_start;
            display_end = address_start;
            if (address_end < length && wide[size_t(address_end)] == u'>')
                ++address_end;
            while (address_end < length
                && (wide[size_t(address_end)] == u' ' || wide[size_t(address_end)] == u','
                    || wide[size_t(address_end)] == u';'))
                ++address_end;
        }
        std::u16string display = wide.substr(size_t(position), size_t(display_end - position));
        std::u16string trailing;
        // Brackets around a comment stay outside the word. The closing ones are peeled off from
        // the back and inserted at the front of trailing, which keeps their order.
        if (!display.empty() && display[0] == u'(') {
            result.push_back('(');
            display.erase(0, 1);
            while (!display.empty() && (display.back() == u' ' || display.back() == u')')) {
                trailing.insert(trailing.begin(), display.back());
                display.pop_back();
            }
        }
        write_display(display);
        write_plain(trailing);
        write_plain(wide.substr(size_t(address_start), size_t(address_end - address_start)));
        if (address_end <= position)
            break; // nothing consumed: cannot happen, but never loop forever
        position = address_end;
    }
    out = string_of(result);
}

int32_t mime_header_field_end(const String& text, int32_t start)
{
    // In "A: b\r\n c\r\nD: e" the break at 4 is followed by a blank at 6, so the scan goes on; the
    // break at 8 is followed by 'D', so the result is 10. A last field without a line break ends
    // at the text length.
    const int32_t length = text.length();
    if (start < 0 || start >= length)
        return -1;
    const char first = text[start];
    if (first == 0 || first == '\r' || first == '\n')
        return -1;
    int32_t i = start;
    while (i < length) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        // A second break character joins the first only if it differs: CR LF is one break, but LF
        // LF is two, so an empty line is still noticed.
        int32_t next = i + 1;
        if (next < length && (text[next] == '\r' || text[next] == '\n') && text[next] != c)
            ++next;
        if (next < length && (text[next] == ' ' || text[next] == '\t')) {
            i = next;
            continue;
        }
        return next;
    }
    return length;
}

bool mime_header_field_find(const String& text, const char* name, int32_t* start, int32_t* end)
{
    // *start must be the beginning of a field. To look for the next field of the same name, pass
    // the end that was returned; when nothing is found, neither output is changed.
    const int32_t name_length = int32_t(std::strlen(name));
    int32_t position = start ? *start : 0;
    for (;;) {
        const int32_t field_end = mime_header_field_end(text, position);
        if (field_end < 0)
            return false;
        // The length check keeps the colon's index inside the field, and the colon test stops "To"
        // from matching "Topic:".
        if (field_end - position > name_length
            && memory_compare_nocase(text.data() + position, name, name_length) == 0
            && text[position + name_length] == ':') {
            if (start)
                *start = position;
            if (end)
                *end = field_end;
            return true;
        }
        if (field_end >= text.length())
            return false;
        position = field_end;
    }
}

bool mime_header_field_exists(const String& text, const char* name)
{
    return mime_header_field_find(text, name, nullptr, nullptr);
}

void mime_header_fields_remove(String& text, const char* const* names)
{
    // A null names array leaves the set empty, so no field is removed.
    std::set<std::string> wanted;
    for (const char* const* p = names; p && *p; ++p) {
        std::string lower = *p;
        for (char& c : lower)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        wanted.insert(lower);
    }
    const std::string source = std_of(text);
    std::string kept;
    kept.reserve(source.size());
    int32_t position = 0;
    for (;;) {
        // Bounds are taken from text while the bytes are cut from the copy, so text must stay
        // unmodified until the loop is done.
        const int32_t field_end = mime_header_field_end(text, position);
        if (field_end < 0)
            break;
        const std::string field = source.substr(size_t(position), size_t(field_end - position));
        const size_t colon = field.find(':');
        std::string lower = colon == std::string::npos ? std::string() : field.substr(0, colon);
        for (char& c : lower)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        // A line without a colon has no name to compare and is kept.
        if (colon == std::string::npos || !wanted.count(lower))
            kept += field;
        position = field_end;
        if (position >= int32_t(source.size()))
            break;
    }
    // From the empty line on, everything is copied as it is, so a body line that looks like a
    // listed header survives.
    kept += source.substr(size_t(position < int32_t(source.size()) ? position : int32_t(source.size())));
    text = string_of(kept);
}
