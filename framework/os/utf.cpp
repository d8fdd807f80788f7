/*
 * Converts between UTF-8 and UTF-16 with one encoder and one decoder, each run in one of two
 * modes. Ordinary text replaces what cannot be converted by U+FFFD and so always succeeds, but
 * loses the original bytes. File names keep malformed bytes as lone surrogates, so that a decoded
 * name can be encoded back to the same bytes.
 */
#include "framework/os/utf.h"

namespace os {

namespace {

    // How a conversion treats what has no UTF form of its own: ordinary text writes U+FFFD, a file name
    // keeps each stray byte as the lone surrogate U+DC00 + byte and back.
    enum class Strays { Replace, Keep };

    // A byte below 0x80 always decodes as ASCII, so only 0x80 to 0xFF can be stray, which gives
    // exactly this range.
    constexpr char16_t STRAY_BYTE_FIRST = 0xDC80;
    constexpr char16_t STRAY_BYTE_LAST = 0xDCFF;

    // The caller has already joined or replaced surrogates, so c is a valid code point here.
    // U+20AC takes the three-byte branch and becomes E2 82 AC.
    void append_utf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    // False only with Strays::Keep, for a lone surrogate that stands for no byte.
    bool to_utf8(std::u16string_view text, std::string& out, Strays strays)
    {
        out.clear();
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
                && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (strays == Strays::Replace) {
                    c = 0xFFFD; // a lone surrogate cannot be written in UTF-8
                } else if (c >= STRAY_BYTE_FIRST && c <= STRAY_BYTE_LAST) {
                    out += char(c - 0xDC00);
                    continue;
                } else {
                    return false;
                }
            }
            append_utf8(out, c);
        }
        return true;
    }

    std::u16string to_utf16(std::string_view text, Strays strays)
    {
        std::u16string out;
        out.reserve(text.size());
        std::size_t i = 0;
        while (i < text.size()) {
            unsigned char b = static_cast<unsigned char>(text[i]);
            // The result unless a whole sequence proves valid below. Only one byte is then
            // consumed and decoding resumes at the next: E2 82 followed by "A" gives two
            // replacements and the "A".
            char32_t c = strays == Strays::Replace ? 0xFFFD : char32_t(0xDC00 + b);
            std::size_t length = 1;
            if (b < 0x80) {
                c = b;
            } else if (b >= 0xC2 && b < 0xF5) {
                // C0 and C1 could only start overlong forms, and F5 and above would exceed
                // U+10FFFF, so neither gets here.
                std::size_t need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                if (i + need <= text.size()) {
                    // Strips the length bits of the lead byte: for three bytes the mask is 0xFF >>
                    // 4 = 0x0F, so E2 leaves 2.
                    char32_t value = b & (0xFF >> (need + 1));
                    bool good = true;
                    for (std::size_t k = 1; k < need; ++k) {
                        unsigned char t = static_cast<unsigned char>(text[i + k]);
                        if ((t & 0xC0) != 0x80) {
                            good = false;
                            break;
                        }
                        value = (value << 6) | (t & 0x3F);
                    }
                    // The smallest value that needs each length, indexed by need; E0 80 80 decodes
                    // to 0, below 0x800, and is refused as overlong. Encoded surrogates are
                    // refused too, so in a file name a lone surrogate can only mean a stray byte.
                    const char32_t minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
                    if (good && value >= minimum[need] && value <= 0x10FFFF
                        && !(value >= 0xD800 && value <= 0xDFFF)) {
                        c = value;
                        length = need;
                    }
                }
            }
            if (c >= 0x10000) {
                out += char16_t(0xD800 + ((c - 0x10000) >> 10));
                out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out += char16_t(c);
            }
            i += length;
        }
        return out;
    }

} // namespace

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string out;
    to_utf8(text, out, Strays::Replace);
    return out;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    return to_utf16(text, Strays::Replace);
}

std::u16string file_name_to_utf16(std::string_view bytes)
{
    return to_utf16(bytes, Strays::Keep);
}

// Undoes file_name_to_utf16. On false, out holds only the part before the offending surrogate and
// must not be used as a name.
bool file_name_to_bytes(std::u16string_view name, std::string& out)
{
    return to_utf8(name, out, Strays::Keep);
}

} // namespace os
