// Wildcard patterns: parsing a pattern into portions and searching the portions in order.
//
// The search places portion 0, then portion 1 behind it, and so on; when a later portion cannot be placed
// the earlier one is tried at its next occurrence. A portion that is not found at all from some position
// is not found from any later one either, so that ends the whole search at once (the search stays linear
// in the common case). Empty portions come from a '*' at either end of the pattern: a leading one stands
// where the search stands, a trailing one reaches to the end of the line.

#include "framework/core/wildcard.h"

#include "framework/core/text_internal.h"
#include "framework/core/text_search.h"

namespace {

using namespace text_internal;

template <typename Ch> const Ch* portion_text(const String& text)
{
    const char* p = text.pointer_at(0);
    if (!p)
        return nullptr;
    return reinterpret_cast<const Ch*>(p);
}

template <typename Ch> int32_t portion_length(const String& text)
{
    return text.length() / static_cast<int32_t>(sizeof(Ch));
}

template <typename Ch, typename List> void parse_impl(List& list, const Ch* pattern, int32_t length)
{
    if (!pattern)
        return;
    if (length == 0x7fffffff)
        length = cstr_len(pattern);
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    int32_t begin = 0;
    auto add_portion = [&](int32_t end) {
        auto* portion = list.add_ptr(nullptr);
        // Every "**" of the portion stands for one literal star.
        Ch* out = reinterpret_cast<Ch*>(portion->text.set_length(w * (end - begin)));
        int32_t n = 0;
        for (int32_t i = begin; i < end; ++i) {
            out[n++] = pattern[i];
            if (pattern[i] == Ch('*') && i + 1 < end && pattern[i + 1] == Ch('*'))
                ++i;
        }
        portion->text.set_length(w * n);
        portion->position = 0;
    };
    for (int32_t i = 0; i < length; ++i) {
        if (pattern[i] != Ch('*'))
            continue;
        if (i + 1 < length && pattern[i + 1] == Ch('*')) {
            ++i;
            continue;
        }
        add_portion(i);
        begin = i + 1;
    }
    add_portion(length);
}

template <typename Ch>
int32_t find_portion(
    const Ch* text, int32_t length, const Ch* pattern, int32_t pattern_length, int32_t start, FindFlags flags)
{
    if constexpr (sizeof(Ch) == 1)
        return text_find(text, length, pattern, pattern_length, start, flags);
    else
        return text_find_wide(text, length, pattern, pattern_length, start, flags);
}

template <typename Ch> int32_t last_line_break_in(const Ch* text, int32_t begin, int32_t end)
{
    for (int32_t i = end - 1; i >= begin; --i)
        if (is_line_break(text[i]))
            return i;
    return -1;
}

enum class Placed { Yes, Retry, Never };

// Places portions d.. at or after position; records their positions.
template <typename Ch, typename List>
Placed place_from(List& list, int32_t d, const Ch* text, int32_t length, int32_t position, FindFlags flags)
{
    const int32_t last = list.count() - 1;
    const bool across_lines = (flags & FIND_ACROSS_LINES) != 0;
    while (true) {
        auto* portion = list.at(d);
        const Ch* pattern = portion_text<Ch>(portion->text);
        const int32_t n = portion_length<Ch>(portion->text);
        int32_t found;
        if (n == 0) {
            if (d == last && d > 0) {
                // A trailing star reaches to the end of the line, or of the text across lines.
                int32_t end = position;
                while (end < length && (across_lines || !is_line_break(text[end])))
                    ++end;
                portion->position = end;
                return Placed::Yes;
            }
            found = position <= length ? position : -1;
        } else {
            found = find_portion(text, length, pattern, n, position, flags);
        }
        if (found < 0)
            return Placed::Never;
        if (d > 0 && !across_lines) {
            const int32_t brk = last_line_break_in(text, position, found);
            if (brk >= 0)
                return Placed::Retry;
        }
        if (d == last) {
            portion->position = found;
            return Placed::Yes;
        }
        const Placed rest = place_from<Ch>(list, d + 1, text, length, found + n, flags);
        if (rest == Placed::Yes) {
            portion->position = found;
            return Placed::Yes;
        }
        if (rest == Placed::Never)
            return Placed::Never;
        // The next portion lay behind a line break: try this portion further on. An empty portion moves
        // to just behind that break, where the rest may lie on one line with it.
        if (n == 0) {
            auto* next = list.at(d + 1);
            const int32_t next_length = portion_length<Ch>(next->text);
            const int32_t probe = next_length > 0
                ? find_portion(text, length, portion_text<Ch>(next->text), next_length, found, flags)
                : -1;
            const int32_t brk = probe >= 0 ? last_line_break_in(text, found, probe) : -1;
            position = brk >= 0 ? brk + 1 : found + 1;
        } else {
            position = found + n;
        }
        if (position > length)
            return Placed::Never;
    }
}

template <typename Ch, typename List> int32_t match_end_of(List& list)
{
    if (list.count() == 0)
        return 0;
    auto* last = list.at(list.count() - 1);
    return last->position + portion_length<Ch>(last->text);
}

template <typename Ch> bool word_char_at(const Ch* text, int32_t length, int32_t i, FindFlags flags)
{
    if (i < 0 || i >= length)
        return false;
    if constexpr (sizeof(Ch) == 1)
        return text_is_word_char(static_cast<uint8_t>(text[i]), flags);
    else
        return text_is_word_char_wide(text[i]);
}

template <typename Ch, typename List>
int32_t wildcard_find_impl(const Ch* text, int32_t length, const Ch* pattern, int32_t pattern_length,
    int32_t start, FindFlags flags, List* portions)
{
    if (!text || !pattern)
        return -1;
    if (pattern_length == 0x7fffffff)
        pattern_length = cstr_len(pattern);
    if (pattern_length <= 0 || (flags & FIND_BACKWARD))
        return -1;
    if (length == -1)
        length = cstr_len(text);
    List temporary;
    List& list = portions ? *portions : temporary;
    const int32_t first = list.count();
    parse_impl(list, pattern, pattern_length);
    if (first > 0) {
        // A list that was not emptied keeps its earlier portions in front; search only the new ones.
        List own;
        parse_impl(own, pattern, pattern_length);
        const int32_t result
            = wildcard_find_impl<Ch, List>(text, length, pattern, pattern_length, start, flags, &own);
        for (int32_t i = 0; i < own.count(); ++i)
            list.at(first + i)->position = own.at(i)->position;
        return result;
    }
    // Each portion is a literal text: set mode would make a portion one character wide.
    const FindFlags portion_flags = flags & ~(FIND_WILDCARD | FIND_WHOLE_WORD | FIND_RETURN_END | FIND_SET);
    if (start < 0)
        start = 0;
    while (start <= length) {
        if (place_from<Ch>(list, 0, text, length, start, portion_flags) != Placed::Yes)
            return -1;
        const int32_t match_start = list.at(0)->position;
        const int32_t match_end = match_end_of<Ch>(list);
        if (!(flags & FIND_WHOLE_WORD)
            || (!word_char_at(text, length, match_start - 1, flags)
                && !word_char_at(text, length, match_end, flags)))
            return match_start;
        start = match_end > start ? match_end : start + 1;
    }
    return -1;
}

} // namespace

void WildcardA::parse(const char* pattern, int32_t length)
{
    parse_impl(*this, pattern, length);
}

int32_t WildcardA::match_start()
{
    return count() > 0 ? at(0)->position : 0;
}

int32_t WildcardA::match_end()
{
    return match_end_of<char>(*this);
}

int32_t WildcardA::match_length()
{
    return match_end() - match_start();
}

void WildcardW::parse(const char16_t* pattern, int32_t length)
{
    parse_impl(*this, pattern, length);
}

int32_t WildcardW::match_start()
{
    return count() > 0 ? at(0)->position : 0;
}

int32_t WildcardW::match_end()
{
    return match_end_of<char16_t>(*this);
}

int32_t WildcardW::match_length()
{
    return match_end() - match_start();
}

int32_t wildcard_find(const char* text, int32_t length, const char* pattern, int32_t pattern_length,
    int32_t start, FindFlags flags, WildcardA* portions)
{
    return wildcard_find_impl<char, WildcardA>(text, length, pattern, pattern_length, start, flags, portions);
}

int32_t wildcard_find_wide(const char16_t* text, int32_t length, const char16_t* pattern,
    int32_t pattern_length, int32_t start, FindFlags flags, WildcardW* portions)
{
    return wildcard_find_impl<char16_t, WildcardW>(
        text, length, pattern, pattern_length, start, flags, portions);
}
