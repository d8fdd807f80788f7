/*
 * Rewrites text so that a person can read it as it stands. One pass over the UTF-16 units copies
 * ordinary characters and turns controls, unseen characters and unpaired surrogates into backslash
 * escapes. UTF-16 input goes straight through that pass. UTF-8 input is first decoded with each
 * malformed byte kept as a lone surrogate, so that the pass can show the byte itself, and the
 * result is encoded as UTF-8 again.
 */
#include "framework/os/text_shown.h"

#include "framework/os/utf.h"

namespace os {

namespace {

    constexpr char16_t HEX_DIGITS[] = u"0123456789abcdef";

    // Writes the highest digit first: 0x1B with two digits shifts by 4 and then by 0, giving "1b".
    // Higher bits are dropped, so the caller must pass a width that holds the value.
    void hex_append(std::u16string& out, const char16_t* prefix, char32_t value, int digits)
    {
        out += prefix;
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out += HEX_DIGITS[(value >> shift) & 0xF];
    }

    bool is_high_surrogate(char32_t c)
    {
        return c >= 0xD800 && c <= 0xDBFF;
    }

    bool is_low_surrogate(char32_t c)
    {
        return c >= 0xDC00 && c <= 0xDFFF;
    }

    // How a surrogate that pairs with nothing is shown: from UTF-8 text the lone surrogates
    // U+DC80..U+DCFF stand for the bytes that were not UTF-8 (file_name_to_utf16).
    enum class Strays { Units, Bytes };

    // The text with its characters escaped; each run of line breaks as one blank when joined.
    std::u16string escaped(std::u16string_view text, LineBreaks breaks, Strays strays)
    {
        std::u16string out;
        out.reserve(text.size());
        bool blank_pending = false;
        for (size_t at = 0; at < text.size(); ++at) {
            char32_t c = text[at];
            if (breaks == LineBreaks::Joined && (c == u'\r' || c == u'\n')) {
                // A break only makes a blank due; the next other character writes it. So
                // "a\r\n\nb" becomes "a b", while breaks before any output or at the end leave
                // nothing.
                blank_pending = !out.empty();
                continue;
            }
            if (blank_pending)
                out += u' ';
            blank_pending = false;
            if (is_high_surrogate(c) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
                // DB40 DC41 gives 0x10000 + 0xD0000 + 0x41 = U+E0041, shown as "\U000e0041".
                c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
                if (char_is_unseen(c))
                    hex_append(out, u"\\U", c, 8);
                else
                    out.append(text.substr(at, 2));
                ++at;
            } else if (c == u'\t') {
                out += u"\\t";
            } else if (c == u'\n') {
                out += u"\\n";
            } else if (c == u'\r') {
                out += u"\\r";
            } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                hex_append(out, u"\\x", c, 2);
            } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
                if (strays == Strays::Bytes && c >= 0xDC80 && c <= 0xDCFF)
                    hex_append(out, u"\\x", c - 0xDC00, 2);
                else
                    hex_append(out, u"\\u", c, 4);
            } else if (char_is_unseen(c)) {
                hex_append(out, u"\\u", c, 4);
            } else {
                out += char16_t(c);
            }
        }
        return out;
    }

} // namespace

bool char_is_unseen(char32_t c)
{
    if (c < 0x00AD)
        return false;
    if (c < 0x10000)
        return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4
            || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F)
            || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164
            || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF9 && c <= 0xFFFB);
    return (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

std::u16string text_escaped(std::u16string_view text)
{
    return escaped(text, LineBreaks::Escaped, Strays::Units);
}

std::string text_line_shown(std::string_view utf8, LineBreaks breaks)
{
    return utf16_to_utf8(escaped(file_name_to_utf16(utf8), breaks, Strays::Bytes));
}

} // namespace os
