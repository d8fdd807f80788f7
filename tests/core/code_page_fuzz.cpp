// Round trips through the code-page layer on arbitrary bytes:
//   bytes as UTF-8 -> UTF-16 -> UTF-8 -> UTF-16 gives the same UTF-16 twice, and valid UTF-8 comes back
//   whole; bytes as Windows-1252 -> UTF-16 -> 1252 gives the bytes back; bytes as UTF-16 -> UTF-8 -> UTF-16
//   gives the units back, unpaired surrogates as U+FFFD; UTF-16 -> 1252 and 437 with best fit, and the case
//   commands, never fail on any input.

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/core/code_page_case.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::u16string units_of(const String& s)
{
    return std::u16string(s.data_wide(), static_cast<size_t>(s.length_wide()));
}

std::string bytes_of(const String& s)
{
    return std::string(s.data(), static_cast<size_t>(s.length()));
}

bool is_high(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    int count = static_cast<int>(size);

    // UTF-8.
    String wide;
    check(multibyte_to_wide(bytes, count, wide, CODE_PAGE_UTF8));
    check(wide.length_wide() <= count);
    String utf8;
    check(string_wide_to_multibyte(wide, utf8, CODE_PAGE_UTF8, nullptr, 0));
    String again;
    check(string_multibyte_to_wide(utf8, again, CODE_PAGE_UTF8));
    check(units_of(again) == units_of(wide));
    bool replaced = units_of(wide).find(u'\uFFFD') != std::u16string::npos;
    if (!replaced)
        check(bytes_of(utf8) == std::string(bytes, size));

    // Windows-1252: every byte has a character and comes back.
    String latin;
    check(multibyte_to_wide(bytes, count, latin, CODE_PAGE_WINDOWS_1252));
    check(latin.length_wide() == count);
    String back;
    check(string_wide_to_multibyte(latin, back, CODE_PAGE_WINDOWS_1252, nullptr, WIDE_NO_BEST_FIT));
    check(bytes_of(back) == std::string(bytes, size));

    // The bytes as UTF-16 units.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    String units_utf8;
    check(wide_to_multibyte(
        units.data(), static_cast<int>(units.size()), units_utf8, CODE_PAGE_UTF8, nullptr, 0));
    String units_again;
    check(string_multibyte_to_wide(units_utf8, units_again, CODE_PAGE_UTF8));
    std::u16string expected = units;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (is_high(expected[i]) && i + 1 < expected.size() && is_low(expected[i + 1]))
            ++i;
        else if (is_high(expected[i]) || is_low(expected[i]))
            expected[i] = u'\uFFFD';
    }
    check(units_of(units_again) == expected);

    // Best fit and the default character into the single-byte code pages.
    for (int code_page : { CODE_PAGE_WINDOWS_1252, CODE_PAGE_OEM_US, CODE_PAGE_US_ASCII }) {
        String narrow;
        check(wide_to_multibyte(units.data(), static_cast<int>(units.size()), narrow, code_page, "?", 0));
        check(narrow.length() >= 0);
    }

    // The case commands keep the length.
    String text;
    text.assign_bytes(bytes, count);
    string_title_case_cp(text, CODE_PAGE_WINDOWS_1252);
    string_sentence_case_cp(text, 932);
    check(text.length() == count);
    String reversed = again;
    string_reverse_wide(reversed);
    check(reversed.length() == again.length());
    return 0;
}
