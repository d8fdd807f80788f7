// Pattern compile and match on arbitrary bytes: the first byte picks options, the text up to the first
// zero is the pattern, the rest the subject. Narrow and UTF-16 both run; every match walk must advance,
// every reported group must lie inside the subject, and a failed compile must give a report with the
// marker.

#include "framework/dialogs/text/regex.h"

#include <algorithm>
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

template <typename Ch> void walk(const Regex& regex, const std::basic_string<Ch>& subject)
{
    int32_t offset = 0;
    for (int round = 0; round < 64 && offset <= int32_t(subject.size()); ++round) {
        RegexMatch match;
        int rc;
        if constexpr (sizeof(Ch) == 1)
            rc = regex.match(match, subject.data(), int32_t(subject.size()), offset, 0);
        else
            rc = regex.match_wide(match, subject.data(), int32_t(subject.size()), offset, 0);
        if (rc < 1)
            break;
        for (int g = 0; g < int(match.pair_count()); ++g) {
            const int start = match.group_start(g);
            if (start < 0)
                continue;
            check(start <= int(subject.size()));
            // \K can make a group end before it starts; the length is then negative but bounded.
            check(start + match.group_length(g) <= int(subject.size()));
        }
        const int end = match.group_start(0) + std::max(match.group_length(0), 0);
        offset = std::max(end, offset + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const uint32_t options
        = (data[0] & 1 ? 0x8u : 0u) | (data[0] & 2 ? 0x400u : 0u) | (data[0] & 4 ? 0x20u : 0u);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t rest = size - 1;
    const size_t cut = strnlen(text, rest);
    const std::string pattern(text, cut);
    const std::string subject = cut < rest ? std::string(text + cut + 1, rest - cut - 1) : std::string();

    Regex narrow;
    if (narrow.compile(pattern.c_str(), options)) {
        walk(narrow, subject);
        String output;
        narrow.substitute(
            nullptr, subject.data(), int32_t(subject.size()), "<$0>", REGEX_TO_ZERO, output, 0, 0x100);
    } else if (!pattern.empty()) {
        const String report = narrow.error_text();
        check(report.length_wide() > 8);
    }

    std::u16string wide_pattern(pattern.begin(), pattern.end());
    for (char16_t& c : wide_pattern)
        c = char16_t(static_cast<unsigned char>(c));
    std::u16string wide_subject;
    for (size_t i = 0; i + 1 < subject.size(); i += 2)
        wide_subject.push_back(char16_t(uint8_t(subject[i]) | uint8_t(subject[i + 1]) << 8));
    Regex wide;
    if (wide.compile_wide(wide_pattern.c_str(), options))
        walk(wide, wide_subject);
    return 0;
}
