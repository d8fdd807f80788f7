#include "framework/core/code_page.h"
#include "framework/net/ip_address.h"
#include "framework/os/utf.h"

#include <cstring>
#include <idn2.h>

namespace {

// The longest ASCII form accepted, in characters.
constexpr size_t IDN_OUTPUT_MAX = 4094;

// The STD3 rules on the ASCII form: labels of letters, digits and '-' that neither begin nor end with
// '-'. libidn2 leaves ASCII labels unchecked, so the rule is applied here.
bool follows_std3_rules(const char* ascii)
{
    const char* label = ascii;
    for (const char* p = ascii;; ++p) {
        if (*p == '.' || *p == 0) {
            if (p > label && (label[0] == '-' || p[-1] == '-'))
                return false;
            if (*p == 0)
                return true;
            label = p + 1;
            continue;
        }
        char c = *p;
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!allowed)
            return false;
    }
}

} // namespace

bool idn_to_ascii_wide(const char16_t* name, String& out, uint32_t flags)
{
    if (!name)
        return false;
    std::u16string_view view(name);
    // libidn2's STD3 mode drops disallowed ASCII characters instead of refusing the name; refuse it here.
    bool ascii_allowed = true;
    if (flags & IDN_STD3_RULES) {
        for (char16_t unit : view) {
            if (unit < 128
                && !((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z')
                    || (unit >= '0' && unit <= '9') || unit == '-' || unit == '.'))
                ascii_allowed = false;
        }
    }
    std::string utf8 = os::utf16_to_utf8(view);
    int idn_flags = IDN2_NONTRANSITIONAL;
    if (flags & IDN_STD3_RULES)
        idn_flags |= IDN2_USE_STD3_ASCII_RULES;
    // libidn2 follows IDNA2008, which has no notion of allowing unassigned code points; IDN_UNASSIGNED
    // therefore changes nothing.
    char* ascii = nullptr;
    int rc = ascii_allowed ? idn2_to_ascii_8z(utf8.c_str(), &ascii, idn_flags) : IDN2_DISALLOWED;
    if (rc != IDN2_OK && ascii_allowed)
        rc = idn2_to_ascii_8z(utf8.c_str(), &ascii, (idn_flags & ~IDN2_NONTRANSITIONAL) | IDN2_TRANSITIONAL);
    if (rc == IDN2_OK && ascii) {
        size_t length = std::strlen(ascii);
        bool allowed = !(flags & IDN_STD3_RULES) || follows_std3_rules(ascii);
        if (allowed && length >= 1 && length <= IDN_OUTPUT_MAX) {
            out.assign_bytes(ascii, int32_t(length));
            idn2_free(ascii);
            return true;
        }
    }
    idn2_free(ascii);
    if (!(flags & IDN_KEEP_ON_FAILURE))
        wide_to_multibyte(name, 0x7fffffff, out, CP_ACP, nullptr, 0);
    return false;
}

bool host_name_to_ascii(String& host, int code_page, uint32_t flags)
{
    String wide;
    if (!string_multibyte_to_wide(host, wide, code_page))
        return false;
    String ascii;
    if (!idn_to_ascii_wide(wide.data_wide(), ascii, flags | IDN_KEEP_ON_FAILURE))
        return false;
    host = ascii;
    return true;
}
