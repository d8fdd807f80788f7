// The transfer-encoding decoders on arbitrary bytes: Base64, quoted-printable, UU, URL (narrow and
// UTF-16), UTF-7 and the seven-bit symbol packing. None may crash or grow its text; the encoders'
// output must decode back to the input.

#include "framework/platform/codecs/transfer_encoding.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Aborts in each build, where an assert would vanish under NDEBUG; the abort is what the fuzzer
// reports.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The codecs overwrite their String, so each check starts from a new one.
String bytes(const uint8_t* data, size_t size)
{
    String s;
    s.assign_bytes(data, int32_t(size));
    return s;
}

// The size test keeps memcmp from being called for empty input, where a pointer may be null.
bool same(const String& a, const uint8_t* data, size_t size)
{
    return a.length() == int32_t(size) && (size == 0 || std::memcmp(a.data(), data, size) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The limit of 65536 bytes also keeps the casts to int32_t in range.
    if (size > 1 << 16)
        return 0;
    const int32_t n = int32_t(size);
    {
        String s = bytes(data, size);
        base64_decode_in_place(s);
        check(s.length() <= n);
        String round = bytes(data, size);
        base64_encode_in_place(round, Base64Lines::Every72);
        base64_decode_in_place(round);
        check(same(round, data, size));
    }
    {
        String s = bytes(data, size);
        quoted_printable_decode_in_place(s);
        check(s.length() <= n);
        for (QuotedPrintableMode mode : { QuotedPrintableMode::Body, QuotedPrintableMode::Header }) {
            String round = bytes(data, size);
            quoted_printable_encode(round, mode);
            quoted_printable_decode_in_place(round);
            check(same(round, data, size));
        }
    }
    {
        String s = bytes(data, size);
        const bool ok = uu_decode(s);
        // A refused decode must leave the text exactly as it was.
        check(ok ? s.length() <= n : same(s, data, size));
        String round = bytes(data, size);
        uu_encode(round);
        check(uu_decode(round) && same(round, data, size));
    }
    {
        String s = bytes(data, size);
        url_decode_in_place(s);
        check(s.length() <= n);
        String round = url_encode(bytes(data, size), 0);
        url_decode_in_place(round);
        check(same(round, data, size));
        String wide;
        // A UTF-16 unit takes two bytes, so an odd last byte is dropped: 5 becomes 4.
        wide.assign_bytes(data, n & ~1);
        url_decode_wide_in_place(wide);
        check(wide.length() <= n);
    }
    {
        String s = bytes(data, size);
        high_bit_text_decode_in_place(s);
        check(s.length() <= n);
        String seven = bytes(data, size);
        // The results of these three calls are not checked; they run only to show that arbitrary
        // bytes do not crash them.
        text_from_utf7_in_place(seven, 65001);
        utf8_is_valid(seven);
        utf8_is_well_formed(seven.data(), seven.length());
    }
    return 0;
}
