// Arbitrary texts, patterns and flags through the search engine, find and replace, wildcards, splitting
// and the line tools, in both widths. Input: flags (4 bytes), then text, pattern and replacement
// separated by 0xFF bytes.

#include "framework/containers/list.h"
#include "framework/core/find_replace.h"
#include "framework/core/string.h"
#include "framework/core/text_search.h"
#include "framework/core/wildcard.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Takes the bytes up to the next 0xFF and moves data and size past that separator. Without one it
// takes the rest and leaves size at 0, so later calls return empty strings: 61 FF 62 yields "a",
// "b", then "".
std::string piece(const uint8_t*& data, size_t& size)
{
    const void* end = std::memchr(data, 0xFF, size);
    const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - data) : size;
    std::string out(reinterpret_cast<const char*>(data), n);
    const size_t step = end ? n + 1 : n;
    data += step;
    size -= step;
    return out;
}

// Passes the length explicitly because fuzzed text may contain zero bytes.
String narrow_string(const std::string& text)
{
    String s;
    s.assign_bytes(text.data(), static_cast<int32_t>(text.size()));
    return s;
}

// Turns each byte into one unit from 0000 to 00FF. The cast to uint8_t comes first because a
// signed char E9 would otherwise widen to FFE9.
String wide_string(const std::string& text)
{
    std::u16string w;
    for (const char c : text)
        w.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    String s;
    s.assign_wide(w.data(), static_cast<int32_t>(w.size()));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Shorter inputs cannot fill the flags, and the upper bound limits the work per run and keeps
    // the int32_t length casts in range.
    if (size < 4 || size > 4096)
        return 0;
    uint32_t flags;
    // Copied rather than read through a cast pointer, since data need not be aligned for a
    // uint32_t.
    std::memcpy(&flags, data, 4);
    data += 4;
    size -= 4;
    // The engine's own meanings and the search flags; backwards wildcard searches are refused anyway.
    flags &= 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x2000 | 0x4000 | 0x80000 | 0x100000 | 0x200000;
    const std::string text = piece(data, size);
    const std::string pattern = piece(data, size);
    const std::string replacement = piece(data, size);
    const int32_t start = static_cast<int32_t>(flags >> 24) - 8;

    String s = narrow_string(text);
    // Results are dropped here and below: a run fails only by crashing or by a sanitizer report.
    static_cast<void>(s.find(pattern.c_str(), start, flags, static_cast<int32_t>(pattern.size())));
    WildcardA portions;
    static_cast<void>(s.find(
        pattern.c_str(), start, flags | FIND_WILDCARD, static_cast<int32_t>(pattern.size()), &portions));
    static_cast<void>(s.find_replace_bytes(pattern.data(), static_cast<int32_t>(pattern.size()),
        replacement.data(), static_cast<int32_t>(replacement.size()), flags, start, 0x7fffffff, 1));

    String w = wide_string(text);
    const String wp = wide_string(pattern);
    const String wr = wide_string(replacement);
    static_cast<void>(w.find_wide(wp.data_wide(), start, flags, wp.length_wide()));
    static_cast<void>(w.find_replace_wide_units(
        wp.data_wide(), wp.length_wide(), wr.data_wide(), wr.length_wide(), flags, start, 0x7fffffff, 0));

    List<String> tokens;
    static_cast<void>(narrow_string(text).split(tokens, pattern.c_str(), flags & 0xfff));
    // The line tools share one string, so each works on what the previous one left, which reaches
    // shapes the raw input may not have.
    String lines = narrow_string(text);
    static_cast<void>(lines.sort_lines((flags & 1) != 0));
    static_cast<void>(lines.remove_duplicate_lines());
    static_cast<void>(lines.normalize_line_breaks());
    static_cast<void>(lines.sentence_spacing());
    static_cast<void>(lines.remove_chars(pattern.c_str(), start, flags & 0xff));
    String reversed;
    lines.reverse_lines(reversed);
    return 0;
}
