/*
 * Runs arbitrary bytes through the parser, the running-text search and the list splitter, then
 * through the wide parser and search; results are not compared, so only crashes, hangs and
 * sanitizer reports count.
 */
#include "framework/platform/email_address.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes as an address line, in running text, and as a recipient list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    EmailAddress parsed;
    (void)parsed.parse(String(text.c_str()));
    int32_t start = 0;
    int32_t end = 0;
    for (uint32_t flags : { 0u, 1u, 3u, 4u, 0x10u }) {
        start = 0;
        // The end index belongs to the match, so the next search begins one past it; otherwise the
        // same address would be found again.
        while (start < int32_t(size)
            && text_email_address_find(text.data(), int32_t(size), start, end, flags, nullptr))
            start = end + 1;
    }
    Deque<String> list;
    String whole;
    whole.assign_bytes(data, int32_t(size));
    email_address_list_split(whole, list);
    (void)email_address_domain_get(text.c_str());
    // The same bytes as UTF-16 units.
    String wide;
    // Halving the size drops an odd last byte.
    wide.assign_wide(reinterpret_cast<const char16_t*>(text.data()), int32_t(size / 2));
    EmailAddress parsed_wide;
    (void)parsed_wide.parse_wide(wide);
    start = 0;
    while (start < wide.length_wide()
        && text_email_address_find_wide(wide.data_wide(), wide.length_wide(), start, end, 1, nullptr))
        start = end + 1;
    return 0;
}
