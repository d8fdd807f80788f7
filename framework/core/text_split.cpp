// Splitting a String into tokens under SplitFlags, and trimming characters at the ends of a text or of
// its lines. Narrow and UTF-16 text share one template per operation, as in text_search.cpp.

#include "framework/containers/collection.h"
#include "framework/core/string.h"
#include "framework/core/string_internal.h"
#include "framework/core/text_internal.h"
#include "framework/core/text_search.h"

#include <cstring>

namespace {

using namespace text_internal;

// ---- Splitting ----

template <typename Ch> void trim_range(const Ch* text, int32_t& begin, int32_t& end)
{
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
}

// Builds one token from [begin, end) under the split flags; returns its length in characters.
template <typename Ch>
int32_t make_token(String& token, const Ch* text, int32_t begin, int32_t end, SplitFlags flags)
{
    if (flags & SPLIT_TRIM)
        trim_range(text, begin, end);
    bool unquoted = false;
    if ((flags & SPLIT_UNQUOTE) && end - begin >= 2 && text[begin] == Ch('"') && text[end - 1] == Ch('"')) {
        ++begin;
        --end;
        unquoted = true;
    }
    int32_t n = 0;
    if (unquoted && (flags & SPLIT_UNDOUBLE_QUOTES) && end > begin) {
        // Doubled quotes inside become single ones.
        Ch* out = reinterpret_cast<Ch*>(token.set_length(static_cast<int32_t>(sizeof(Ch)) * (end - begin)));
        for (int32_t i = begin; i < end; ++i) {
            out[n++] = text[i];
            if (text[i] == Ch('"') && i + 1 < end && text[i + 1] == Ch('"'))
                ++i;
        }
    } else if (end > begin) {
        n = end - begin;
        Ch* out = reinterpret_cast<Ch*>(token.set_length(static_cast<int32_t>(sizeof(Ch)) * n));
        std::memcpy(out, text + begin, sizeof(Ch) * static_cast<size_t>(n));
    }
    if (unquoted && (flags & SPLIT_TRIM)) {
        const Ch* out = reinterpret_cast<const Ch*>(token.pointer_at(0));
        int32_t b = 0;
        int32_t e = n;
        if (out)
            trim_range(out, b, e);
        if (b > 0 || e < n)
            token.keep_range(
                static_cast<int32_t>(sizeof(Ch)) * b, static_cast<int32_t>(sizeof(Ch)) * (e - b));
        n = e - b;
    }
    if (n == 0)
        token.clear();
    else
        token.set_length(static_cast<int32_t>(sizeof(Ch)) * n);
    return n;
}

template <typename Ch>
int32_t split_impl(
    const Ch* text, int32_t length, Collection<String>& receiver, const Ch* delimiters, SplitFlags flags)
{
    if (length <= 0)
        return 0;
    int32_t count = 0;
    int32_t token_start = 0;
    bool ended_at_delimiter = false;
    while (token_start < length) {
        int32_t i = token_start;
        int32_t token_end = length; // where the token's text ends
        int32_t next = length; // where the next token starts
        ended_at_delimiter = false;
        while (i < length) {
            const Ch c = text[i];
            if (c == 0) {
                if (flags & SPLIT_AT_ZERO) {
                    token_end = i;
                    next = i + 1;
                    ended_at_delimiter = true;
                    break;
                }
                ++i;
                continue;
            }
            if ((flags & SPLIT_BACKSLASH_ESCAPES) && c == Ch('\\')) {
                i += 2;
                continue;
            }
            if ((flags & SPLIT_QUOTES) && c == Ch('"')) {
                ++i;
                while (i < length - 1 && text[i] != Ch('"')) {
                    if ((flags & SPLIT_BACKSLASH_ESCAPES) && text[i] == Ch('\\'))
                        ++i;
                    ++i;
                }
                ++i;
                continue;
            }
            if ((flags & SPLIT_AT_LINE_BREAKS) && (c == Ch('\r') || c == Ch('\n'))) {
                token_end = i;
                next = i + 1;
                if (next < length && (text[next] == Ch('\r') || text[next] == Ch('\n')) && text[next] != c)
                    ++next;
                ended_at_delimiter = true;
                break;
            }
            if (delimiters && in_set(delimiters, c)) {
                if ((flags & SPLIT_REPEATED_DELIMITER_JOINS) && i + 1 < length && text[i + 1] == c) {
                    i += 2;
                    continue;
                }
                token_end = i;
                next = i + 1;
                ended_at_delimiter = true;
                break;
            }
            ++i;
        }
        if (i >= length) {
            token_end = length;
            next = length;
        }
        const int32_t end = (flags & SPLIT_KEEP_DELIMITER) ? next : token_end;
        String token;
        if (make_token(token, text, token_start, end, flags) > 0 || (flags & SPLIT_KEEP_EMPTY)) {
            receiver.add(token);
            ++count;
        }
        token_start = next;
    }
    if (ended_at_delimiter && (flags & SPLIT_KEEP_EMPTY)) {
        receiver.add_ptr(nullptr);
        ++count;
    }
    return count;
}

// ---- Trimming ----

template <typename Ch>
int32_t leading_run(const Ch* text, int32_t length, bool (*test)(Ch, const Ch*), const Ch* arg)
{
    int32_t i = 0;
    while (i < length && test(text[i], arg))
        ++i;
    return i;
}

template <typename Ch>
int32_t trailing_run(const Ch* text, int32_t length, bool (*test)(Ch, const Ch*), const Ch* arg)
{
    int32_t i = length;
    while (i > 0 && test(text[i - 1], arg))
        --i;
    return length - i;
}

template <typename Ch> bool test_space(Ch c, const Ch*)
{
    return is_space(c);
}

template <typename Ch> bool test_set(Ch c, const Ch* set)
{
    return c == 0 || in_set(set, c);
}

template <typename Ch> bool test_same(Ch c, const Ch* one)
{
    return c == *one;
}

template <typename Ch> bool test_blank_tab(Ch c, const Ch*)
{
    return c == Ch(' ') || c == Ch('\t');
}

} // namespace

int32_t String::split(Collection<String>& receiver, const char* delimiters, SplitFlags flags) const
{
    CV_TEXT_READS(narrow);
    return split_impl(data(), m_length, receiver, delimiters, flags);
}

int32_t String::split_wide(Collection<String>& receiver, const char16_t* delimiters, SplitFlags flags) const
{
    CV_TEXT_READS(wide);
    return split_impl(data_wide(), m_length / 2, receiver, delimiters, flags);
}

int32_t String::split_ints(Collection<int32_t>& receiver) const
{
    CV_TEXT_READS(narrow);
    const char* text = data();
    int32_t count = 0;
    int32_t pos = find_int_start(0);
    while (pos >= 0) {
        bool negative = false;
        if (text[pos] == '-' || text[pos] == '+')
            negative = text[pos++] == '-';
        int64_t value = 0;
        while (pos < m_length && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            if (value > 0xffffffffLL)
                value = 0xffffffffLL; // keeps the arithmetic bounded for absurdly long digit runs
            ++pos;
        }
        const int32_t result = static_cast<int32_t>(static_cast<uint32_t>(negative ? -value : value));
        receiver.add(result);
        ++count;
        pos = find_int_start(pos);
    }
    return count;
}

int32_t String::split_doubles(Collection<double>& receiver) const
{
    CV_TEXT_READS(narrow);
    const char* text = data();
    int32_t count = 0;
    int32_t pos = find_number_start(0);
    while (pos >= 0) {
        bool negative = false;
        if (text[pos] == '-' || text[pos] == '+')
            negative = text[pos++] == '-';
        double value = 0;
        while (pos < m_length && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + (text[pos++] - '0');
        if (pos < m_length && text[pos] == '.') {
            ++pos;
            double scale = 0.1;
            while (pos < m_length && text[pos] >= '0' && text[pos] <= '9') {
                value += (text[pos++] - '0') * scale;
                scale /= 10;
            }
        }
        receiver.add(negative ? -value : value);
        ++count;
        pos = find_number_start(pos);
    }
    return count;
}

// ---- Trimming ----

int32_t String::trim_start()
{
    CV_TEXT_READS(narrow);
    return remove_start(leading_run<char>(data(), m_length, &test_space<char>, nullptr));
}

int32_t String::trim_end()
{
    CV_TEXT_READS(narrow);
    return remove_end(trailing_run<char>(data(), m_length, &test_space<char>, nullptr));
}

int32_t String::trim_start_wide()
{
    CV_TEXT_READS(wide);
    return remove_start_wide(leading_run<char16_t>(data_wide(), m_length / 2, &test_space<char16_t>, nullptr))
        / 2;
}

int32_t String::trim_end_wide()
{
    CV_TEXT_READS(wide);
    return remove_end_wide(trailing_run<char16_t>(data_wide(), m_length / 2, &test_space<char16_t>, nullptr))
        / 2;
}

int32_t String::trim_start_chars(const char* set)
{
    CV_TEXT_READS(narrow);
    if (!set)
        return 0;
    return remove_start(leading_run(data(), m_length, &test_set<char>, set));
}

int32_t String::trim_end_chars(const char* set)
{
    CV_TEXT_READS(narrow);
    if (!set)
        return 0;
    return remove_end(trailing_run(data(), m_length, &test_set<char>, set));
}

int32_t String::trim_start_chars_wide(const char16_t* set)
{
    CV_TEXT_READS(wide);
    if (!set)
        return 0;
    return remove_start_wide(leading_run(data_wide(), m_length / 2, &test_set<char16_t>, set)) / 2;
}

int32_t String::trim_end_chars_wide(const char16_t* set)
{
    CV_TEXT_READS(wide);
    if (!set)
        return 0;
    return remove_end_wide(trailing_run(data_wide(), m_length / 2, &test_set<char16_t>, set)) / 2;
}

int32_t String::trim_start_byte(char ch)
{
    return remove_start(leading_run(data(), m_length, &test_same<char>, &ch));
}

int32_t String::trim_end_byte(char ch)
{
    return remove_end(trailing_run(data(), m_length, &test_same<char>, &ch));
}

int32_t String::trim_start_unit_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    return remove_start_wide(leading_run(data_wide(), m_length / 2, &test_same<char16_t>, &unit)) / 2;
}

int32_t String::trim_end_unit_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    return remove_end_wide(trailing_run(data_wide(), m_length / 2, &test_same<char16_t>, &unit)) / 2;
}

int32_t String::trim_unquote()
{
    CV_TEXT_READS(narrow);
    int32_t removed = trim_start() + trim_end();
    if (m_length >= 1 && m_data[0] == '"' && m_data[m_length - 1] == '"') {
        const int32_t before = m_length;
        strip_enclosing('"');
        removed += before - m_length;
        removed += trim_start() + trim_end();
    }
    return removed;
}

int32_t String::trim_unquote_wide()
{
    CV_TEXT_READS(wide);
    int32_t removed = trim_start_wide() + trim_end_wide();
    const char16_t* w = data_wide();
    const int32_t units = m_length / 2;
    if (units >= 1 && w[0] == u'"' && w[units - 1] == u'"') {
        strip_enclosing_wide(u'"');
        removed += units - m_length / 2;
        removed += trim_start_wide() + trim_end_wide();
    }
    return removed;
}

int32_t String::remove_blank_run(int32_t position, bool forward)
{
    const char* text = data();
    if (position < 0 || position >= m_length || !is_space(text[position]))
        return 0;
    int32_t begin = position;
    int32_t end = position + 1;
    if (forward) {
        while (end < m_length && is_space(text[end]))
            ++end;
    } else {
        while (begin > 0 && is_space(text[begin - 1]))
            --begin;
    }
    replace_bytes(begin, end - begin, nullptr, 0);
    return end - begin;
}

namespace {

// Removes blanks and tabs before every line break and at the end (ends) or after every line start
// (starts), in one pass that moves each kept run once.
template <typename Ch> int32_t trim_lines(Ch* text, int32_t length, bool ends, int32_t& new_length)
{
    int32_t out = 0;
    int32_t i = 0;
    while (i < length) {
        int32_t line_end = i;
        while (line_end < length && !is_line_break(text[line_end]))
            ++line_end;
        int32_t b = i;
        int32_t e = line_end;
        if (ends) {
            while (e > b && (text[e - 1] == Ch(' ') || text[e - 1] == Ch('\t')))
                --e;
        } else {
            while (b < e && (text[b] == Ch(' ') || text[b] == Ch('\t')))
                ++b;
        }
        if (out != b && e > b)
            std::memmove(text + out, text + b, sizeof(Ch) * static_cast<size_t>(e - b));
        out += e - b;
        const int32_t brk = line_break_length(text, length, line_end);
        for (int32_t k = 0; k < brk; ++k)
            text[out++] = text[line_end + k];
        i = line_end + brk;
    }
    new_length = out;
    return length - out;
}

} // namespace

int32_t String::trim_line_ends()
{
    CV_TEXT_READS(narrow);
    if (m_length <= 0)
        return 0;
    int32_t n = 0;
    const int32_t removed = trim_lines(m_data, m_length, true, n);
    if (removed > 0)
        set_length(n);
    return removed;
}

int32_t String::trim_line_ends_wide()
{
    CV_TEXT_READS(wide);
    if (m_length < 2)
        return 0;
    int32_t n = 0;
    const int32_t removed = trim_lines(reinterpret_cast<char16_t*>(m_data), m_length / 2, true, n);
    if (removed > 0)
        set_length(2 * n);
    return removed;
}

int32_t String::trim_line_starts()
{
    CV_TEXT_READS(narrow);
    if (m_length <= 0)
        return 0;
    int32_t n = 0;
    const int32_t removed = trim_lines(m_data, m_length, false, n);
    if (removed > 0)
        set_length(n);
    return removed;
}

int32_t String::trim_line_starts_wide()
{
    CV_TEXT_READS(wide);
    if (m_length < 2)
        return 0;
    int32_t n = 0;
    const int32_t removed = trim_lines(reinterpret_cast<char16_t*>(m_data), m_length / 2, false, n);
    if (removed > 0)
        set_length(2 * n);
    return removed;
}
