// UTF-8 <-> UTF-16, the hot path of every conversion at the operating-system boundary. Runs of ASCII
// go 16 bytes (8 units) at a time; everything else is decoded strictly: overlong forms, surrogate code
// points, values above U+10FFFF and cut-off sequences are ill-formed, and each maximal ill-formed part
// becomes one U+FFFD, so no byte of the input is lost without a trace.

#include "framework/core/code_page_internal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace code_page_internal {

namespace {

    constexpr char16_t REPLACEMENT = 0xFFFD;

    // The distance to end is tested before the byte is read, so a sequence cut off by the end of
    // the input fails here without a read past it.
    bool in_range(const unsigned char* s, const unsigned char* end, int offset, unsigned low, unsigned high)
    {
        return end - s > offset && s[offset] >= low && s[offset] <= high;
    }

} // namespace

int utf8_to_utf16(const char* bytes, int count, char16_t* out, int* replaced)
{
    // A zero or negative count leaves end equal to s, so nothing is read or written. One output
    // unit per input byte is enough because a sequence of 2 or 3 bytes makes one unit, 4 bytes
    // make two, and an ill-formed part of at least one byte makes one.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = s + (count > 0 ? count : 0);
    char16_t* o = out;
    int bad = 0;
    while (s < end) {
        if (*s < 0x80) {
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            while (end - s >= 16) {
                __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                // The mask holds the top bit of the 16 bytes. On a mixed chunk nothing has been
                // consumed yet, and the scalar loop below takes its leading ASCII bytes, at least
                // one, so the outer loop moves on.
                if (_mm_movemask_epi8(chunk) != 0)
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(chunk, zero));
                s += 16;
                o += 16;
            }
#endif
            while (s < end && *s < 0x80)
                *o++ = *s++;
            continue;
        }
        unsigned b = *s;
        int consumed = 1; // the length of the maximal ill-formed part when the sequence fails
        // C0 and C1 could only start overlong forms and are left out. C3 A9 gives (03 << 6) | 29 =
        // U+00E9.
        if (b >= 0xC2 && b <= 0xDF) {
            if (in_range(s, end, 1, 0x80, 0xBF)) {
                *o++ = static_cast<char16_t>(((b & 0x1F) << 6) | (s[1] & 0x3F));
                s += 2;
                continue;
            }
        } else if (b >= 0xE0 && b <= 0xEF) {
            // After E0 a second byte below A0 would be overlong, and after ED one above 9F would
            // be a surrogate.
            unsigned low = b == 0xE0 ? 0xA0 : 0x80;
            unsigned high = b == 0xED ? 0x9F : 0xBF;
            if (in_range(s, end, 1, low, high)) {
                // The first two bytes are now a valid prefix, so a bad third byte costs one U+FFFD
                // for both: E2 82 41 becomes U+FFFD and "A". The byte that failed is not consumed
                // and is read again as a new start.
                consumed = 2;
                if (in_range(s, end, 2, 0x80, 0xBF)) {
                    *o++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
                    s += 3;
                    continue;
                }
            }
        } else if (b >= 0xF0 && b <= 0xF4) {
            // F0 needs a second byte from 90 to exceed U+FFFF, and F4 one up to 8F to stay within
            // U+10FFFF.
            unsigned low = b == 0xF0 ? 0x90 : 0x80;
            unsigned high = b == 0xF4 ? 0x8F : 0xBF;
            if (in_range(s, end, 1, low, high)) {
                consumed = 2;
                if (in_range(s, end, 2, 0x80, 0xBF)) {
                    consumed = 3;
                    if (in_range(s, end, 3, 0x80, 0xBF)) {
                        // F0 9F 98 80 gives 1F600; less 10000 that is F600, split into D83D and
                        // DE00.
                        unsigned code = ((b & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6)
                            | (s[3] & 0x3F);
                        code -= 0x10000;
                        *o++ = static_cast<char16_t>(0xD800 | (code >> 10));
                        *o++ = static_cast<char16_t>(0xDC00 | (code & 0x3FF));
                        s += 4;
                        continue;
                    }
                }
            }
        }
        *o++ = REPLACEMENT;
        ++bad;
        s += consumed;
    }
    if (replaced)
        *replaced = bad;
    return static_cast<int>(o - out);
}

int64_t utf16_utf8_size(const char16_t* units, int count)
{
    // The branches must match those of utf16_to_utf8, which writes into a buffer of this size
    // without a check. The sum is 64-bit because 3 bytes a unit can exceed an int.
    int64_t size = 0;
    for (int i = 0; i < count; ++i) {
        unsigned u = units[i];
        if (u < 0x80) {
            size += 1;
        } else if (u < 0x800) {
            size += 2;
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            size += 4;
            ++i;
        } else {
            size += 3; // also an unpaired surrogate, written as U+FFFD
        }
    }
    return size;
}

int utf16_to_utf8(const char16_t* units, int count, char* out)
{
    const char16_t* p = units;
    const char16_t* end = units + (count > 0 ? count : 0);
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    while (p < end) {
        if (*p < 0x80) {
#if defined(__SSE2__)
            const __m128i high_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            while (end - p >= 8) {
                __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(chunk, high_bits), zero);
                if (_mm_movemask_epi8(ascii) != 0xFFFF)
                    break;
                // The pack puts the same 8 bytes in both halves, and the low half alone is stored,
                // so no more than 8 bytes are written.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(chunk, chunk));
                p += 8;
                o += 8;
            }
#endif
            while (p < end && *p < 0x80)
                *o++ = static_cast<unsigned char>(*p++);
            continue;
        }
        unsigned u = *p++;
        if (u < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            // p already stands on the unit after u. A low surrogate in u, or a high one with no
            // low one after it, falls through and is written as EF BF BD without consuming the
            // next unit.
            if (u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                unsigned code = 0x10000 + ((u - 0xD800) << 10) + (*p++ - 0xDC00);
                *o++ = static_cast<unsigned char>(0xF0 | (code >> 18));
                *o++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
                continue;
            }
            u = REPLACEMENT;
        }
        *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
        *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
    return static_cast<int>(o - reinterpret_cast<unsigned char*>(out));
}

} // namespace code_page_internal
