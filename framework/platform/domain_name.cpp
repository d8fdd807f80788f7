/*
 * Judges the syntax of a host name without any lookup: the text is cut at its dots and the labels
 * are tested from left to right, the last one by the stricter top-level rule. Length, a single
 * label and a dotted IPv4 address are settled before that loop, so the order of the tests decides
 * which rule a name meets. The helpers keep no state and look at single bytes, with no decoding of
 * punycode or UTF-8.
 */
#include "framework/platform/domain_name.h"

#include "framework/core/c_string.h"

#include <string>
#include <vector>

namespace {

bool is_ascii_letter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Four numbers of 0..255 joined by dots at the start of the text.
bool starts_with_ipv4(const std::string& text)
{
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (i >= text.size() || !is_digit(text[i]))
            return false;
        int value = 0;
        while (i < text.size() && is_digit(text[i])) {
            value = value * 10 + (text[i] - '0');
            // Tested after each digit, so a long run of digits is refused before the int can
            // overflow.
            if (value > 255)
                return false;
            ++i;
        }
        if (part < 3) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    return true;
}

bool top_label_is_valid(const std::string& label)
{
    if (label.compare(0, 4, "xn--") == 0 && label.size() >= 5 && label.size() <= 64) {
        for (unsigned char c : label) {
            if (!is_ascii_letter(c) && !is_digit(c) && c != '-')
                return false;
        }
        return true;
    }
    if (label.size() < 2 || label.size() > 32)
        return false;
    for (unsigned char c : label) {
        if (!is_ascii_letter(c))
            return false;
    }
    return true;
}

bool inner_label_is_valid(const std::string& label, size_t remaining)
{
    if (label.empty())
        return false;
    for (unsigned char c : label) {
        // The count includes the label itself: "a_b.example.com" passes with 3 remaining, while
        // "a_b.com" has 2 and is refused.
        const bool ok = is_ascii_letter(c) || is_digit(c) || c == '-' || c == '.' || c > 127
            || (c == '_' && remaining > 2);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool domain_name_is_valid(String name, uint32_t flags)
{
    std::string text(name.data(), size_t(name.length()));
    if ((flags & DOMAIN_TRAILING_DOT) && !text.empty() && text.back() == '.')
        text.pop_back();
    const size_t minimum = (flags & DOMAIN_RELAXED) ? 2 : 4;
    if (text.size() < minimum || text.size() > 255)
        return false;
    std::vector<std::string> labels;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        // Empty pieces are kept, so "a..com" yields an empty inner label that the loop below
        // refuses.
        labels.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    const size_t least = (flags & DOMAIN_RELAXED) ? 1 : 2;
    if (labels.size() < least)
        return !(flags & DOMAIN_NO_LOCALHOST) && cstr_equal_nocase(text.c_str(), "localhost");
    // Must come before the label loop, where the digits of a last label such as "4" would fail the
    // letters-only rule.
    if (!(flags & DOMAIN_NO_IPV4) && labels.size() == 4 && starts_with_ipv4(text))
        return true;
    for (size_t i = 0; i < labels.size(); ++i) {
        const std::string& label = labels[i];
        const size_t remaining = labels.size() - i;
        if (!label.empty() && (label.front() == '-' || label.back() == '-'))
            return false;
        if (remaining == 1 ? !top_label_is_valid(label) : !inner_label_is_valid(label, remaining))
            return false;
    }
    return true;
}
