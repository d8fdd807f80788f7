// The search engine (text_find and its UTF-16 twin), the String searches built on it, character and set
// searches, prefix tests and cursor steps. Splitting and trimming are in text_split.cpp.
//
// Narrow and UTF-16 text share one implementation: each operation is a template over the character type
// (char or char16_t) that works on a pointer and a length, and the String members pick the width.

#include "framework/core/text_search.h"

#include "framework/containers/collection.h"
#include "framework/core/c_string.h"
#include "framework/core/string.h"
#include "framework/core/string_internal.h"
#include "framework/core/text_internal.h"
#include "framework/core/wildcard.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

using namespace text_internal;

// ---- The search engine ----

template <typename Ch> bool set_contains(const Ch* set, Ch c, bool nocase)
{
    // A zero character belongs to every set: the set's own terminator matches it.
    if (c == 0)
        return true;
    // Members are compared as they are. Unlike in_set, this function has already accepted a zero
    // character above.
    if (!nocase) {
        for (const Ch* s = set; *s; ++s)
            if (*s == c)
                return true;
        return false;
    }
    // Folded once outside the loop. Exact equality is tried first, so the mapping runs only for
    // members that differ.
    const int upper = to_upper_for_case(c);
    for (const Ch* s = set; *s; ++s)
        if (*s == c || to_upper_for_case(*s) == upper)
            return true;
    return false;
}

// Each '?' stands for exactly one character, so a match is as wide as the pattern. The caller
// makes sure that n characters are readable at text.
template <typename Ch> bool question_equal(const Ch* text, const Ch* pattern, int32_t n, bool nocase)
{
    for (int32_t i = 0; i < n; ++i) {
        const Ch p = pattern[i];
        if (p == Ch('?'))
            continue;
        if (nocase ? to_upper_for_case(text[i]) != to_upper_for_case(p) : text[i] != p)
            return false;
    }
    return true;
}

// Positions outside the text are not word characters, so the start and end of the text act as word
// boundaries. The flags matter for narrow text only.
template <typename Ch> bool word_at(const Ch* text, int32_t length, int32_t i, FindFlags flags)
{
    if (i < 0 || i >= length)
        return false;
    if constexpr (sizeof(Ch) == 1)
        return text_is_word_char(static_cast<uint8_t>(text[i]), flags);
    else
        return text_is_word_char_wide(text[i]);
}

// Tests just the two neighbours, not the match itself. In "concat cat" the "cat" at 3 is refused
// because of the 'n' before it, and the one at 7 is accepted.
template <typename Ch>
bool whole_word_at(const Ch* text, int32_t length, int32_t pos, int32_t width, FindFlags flags)
{
    return !word_at(text, length, pos - 1, flags) && !word_at(text, length, pos + width, flags);
}

// How common a byte is in the texts the framework searches (song tables, playlists, paths, help text):
// blanks and lower-case letters by their English frequency first, then upper case, digits and path
// punctuation, everything else rare. The scan below looks for the pattern's rarest byte.
int byte_rank_of(uint8_t c)
{
    static const char* const common = " etaoinsrhldcumfpgwybvkxjqz";
    // strchr also finds the terminator when c is zero, hence the extra test of c. The listed bytes
    // get 255 for the blank down to 229 for 'z', so they stay above the ranks below.
    if (const char* p = std::strchr(common, c); p && c)
        return 255 - static_cast<int>(p - common);
    if (c >= 'A' && c <= 'Z')
        return 200;
    if (c >= '0' && c <= '9')
        return 190;
    if (c == '\\' || c == '/' || c == '.' || c == '\r' || c == '\n' || c == ',')
        return 180;
    // Only the order of the ranks matters. A poor guess makes the scan slower but cannot change
    // its result.
    return c >= 128 ? 100 : 50;
}

// Ranks of all byte values, computed once so that choosing the rare byte costs one table read per
// pattern character.
struct ByteRanks {
    uint8_t exact[256];
    uint8_t folded[256]; // the rank of the more common case of a letter
    ByteRanks()
    {
        // This loop has to finish first, because the folded ranks are taken from the exact ones.
        for (int c = 0; c < 256; ++c)
            exact[c] = static_cast<uint8_t>(byte_rank_of(static_cast<uint8_t>(c)));
        for (int c = 0; c < 256; ++c)
            folded[c] = std::max(exact[char_to_lower_ascii(c) & 0xff], exact[char_to_upper_ascii(c) & 0xff]);
    }
};

const ByteRanks& byte_ranks()
{
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive together.
    static const ByteRanks ranks;
    return ranks;
}

// The first case-insensitive (nocase) or exact match of a narrow pattern in [from, last]: candidates
// come from memchr for the pattern's rarest byte (in either case), then the whole pattern is compared.
// An exact search whose candidates turn out to be dense hands the rest to memmem.
int32_t find_narrow(
    const char* text, int32_t length, int32_t from, const char* pattern, int32_t width, bool nocase)
{
    // The last place where the whole pattern still fits. The caller passes a width of at least 1
    // and a from that is not beyond this place.
    const int32_t last = length - width;
    const uint8_t* ranks = nocase ? byte_ranks().folded : byte_ranks().exact;
    int32_t rare = 0;
    // Picks the lowest rank, the first one on a tie. For "the zoo" that is the 'z' at index 4,
    // with rank 229.
    for (int32_t i = 1; i < width; ++i)
        if (ranks[static_cast<uint8_t>(pattern[i])] < ranks[static_cast<uint8_t>(pattern[rare])])
            rare = i;
    const uint8_t r = static_cast<uint8_t>(pattern[rare]);
    // Only a letter has two forms to look for; for other bytes one memchr stream is enough even
    // without regard to case.
    const bool two_cases = nocase && char_is_letter_ascii(r);
    const int lower = char_to_lower_ascii(r);
    const int upper = char_to_upper_ascii(r);
    const char* end = text + last + rare + 1; // the rare byte of the last candidate, plus one
    const char* next_lower = nullptr;
    const char* next_upper = nullptr;
    // Starts as far into the text as the rare byte lies in the pattern, so no candidate can begin
    // before from. Together with end this keeps each compare inside the text.
    const char* scan_lower = text + from + rare;
    const char* scan_upper = scan_lower;
    int32_t misses = 0;
    while (true) {
        const char* hit;
        if (!two_cases) {
            hit = scan_lower < end
                ? static_cast<const char*>(std::memchr(scan_lower, r, static_cast<size_t>(end - scan_lower)))
                : nullptr;
            if (!hit)
                return -1;
            scan_lower = hit + 1;
        } else {
            // Two memchr streams, one per case; the nearer hit comes first.
            if (!next_lower && scan_lower < end) {
                // A stream is searched again only after its pending hit was used. Otherwise each
                // round would repeat the scan of the other case.
                next_lower = static_cast<const char*>(
                    std::memchr(scan_lower, lower, static_cast<size_t>(end - scan_lower)));
                // A stream without further hits is set to end, which keeps it from being searched
                // again.
                scan_lower = next_lower ? next_lower + 1 : end;
            }
            if (!next_upper && scan_upper < end) {
                next_upper = static_cast<const char*>(
                    std::memchr(scan_upper, upper, static_cast<size_t>(end - scan_upper)));
                scan_upper = next_upper ? next_upper + 1 : end;
            }
            if (!next_lower && !next_upper)
                return -1;
            // Taking the nearer hit keeps the candidates in ascending order, so the first match
            // found is the leftmost.
            if (next_lower && (!next_upper || next_lower < next_upper)) {
                hit = next_lower;
                next_lower = nullptr;
            } else {
                hit = next_upper;
                next_upper = nullptr;
            }
        }
        // The hit is the rare byte; stepping back by its index in the pattern gives the start of
        // the match.
        const int32_t candidate = static_cast<int32_t>(hit - text) - rare;
        const bool equal = nocase ? memory_compare_nocase(text + candidate, pattern, width) == 0
                                  : std::memcmp(text + candidate, pattern, static_cast<size_t>(width)) == 0;
        if (equal)
            return candidate;
        // Dense means more than 32 misses with fewer than 16 bytes per miss on average. At the
        // 33rd miss the switch happens if the candidate lies less than 528 bytes behind from. The
        // products are 64-bit so that they cannot overflow.
        if (!nocase && ++misses > 32 && int64_t(misses) * 16 > int64_t(candidate - from)) {
            // All earlier candidates have been refused, so memmem can start right behind this one
            // without losing a match.
            const int32_t rest = candidate + 1;
            const void* p = memmem(
                text + rest, static_cast<size_t>(length - rest), pattern, static_cast<size_t>(width));
            return p ? static_cast<int32_t>(static_cast<const char*>(p) - text) : -1;
        }
    }
}

// Fast path of the forward search without set, '?' or quote modes: a candidate scan, then the whole
// pattern is compared and, for whole words, the neighbours are tested.
template <typename Ch>
int32_t find_forward_plain(
    const Ch* text, int32_t length, const Ch* pattern, int32_t width, int32_t start, FindFlags flags)
{
    const bool nocase = (flags & FIND_NOCASE) != 0;
    const int32_t last = length - width;
    int32_t pos = start;
    // Goes round again only when the whole-word test refuses a hit.
    while (pos <= last) {
        int32_t hit = -1;
        if constexpr (sizeof(Ch) == 1) {
            hit = find_narrow(text, length, pos, pattern, width, nocase);
        } else if (!nocase) {
            const Ch first = pattern[0];
            for (int32_t i = pos; i <= last; ++i) {
                // Testing the first unit avoids a memcmp call at most places. For a pattern of one
                // unit the rest has length 0 and compares equal.
                if (text[i] == first
                    && std::memcmp(text + i + 1, pattern + 1, sizeof(Ch) * static_cast<size_t>(width - 1))
                        == 0) {
                    hit = i;
                    break;
                }
            }
        } else {
            hit = find_nocase_candidate(text, pos, last, pattern, width);
        }
        if (hit < 0)
            return -1;
        if (!(flags & FIND_WHOLE_WORD) || whole_word_at(text, length, hit, width, flags))
            return (flags & FIND_RETURN_END) ? hit + width : hit;
        // Moves on by one character and not by the width, so a match that overlaps the refused one
        // is still found.
        pos = hit + 1;
    }
    return -1;
}

// The common engine for both widths. text_find and text_find_wide have already refused null and
// empty input and resolved the special length values, so both lengths are positive here.
template <typename Ch>
int32_t text_find_impl(
    const Ch* text, int32_t length, const Ch* pattern, int32_t pattern_length, int32_t start, FindFlags flags)
{
    const bool nocase = (flags & FIND_NOCASE) != 0;
    const bool set_mode = (flags & FIND_SET) != 0;
    // Set mode wins over the '?' mode: there a '?' is an ordinary member of the set.
    const bool question = !set_mode && (flags & FIND_QUESTION_ANY) != 0;
    // In set mode the pattern is a list of characters, and a match is one character of the text.
    const int32_t width = set_mode ? 1 : pattern_length;
    if (width > length)
        return -1;

    // May be called only where width characters remain at p; both search loops check this first.
    auto matches = [&](int32_t p) -> bool {
        if (set_mode)
            return set_contains(pattern, text[p], nocase);
        if (question)
            return question_equal(text + p, pattern, width, nocase);
        if (nocase)
            return equal_nocase(text + p, pattern, width);
        return std::memcmp(text + p, pattern, sizeof(Ch) * static_cast<size_t>(width)) == 0;
    };
    auto accept = [&](int32_t p) -> bool {
        return !(flags & FIND_WHOLE_WORD) || whole_word_at(text, length, p, width, flags);
    };
    // Moves the result from the start of the match to the place behind it, in either direction.
    const int32_t end_bonus = (flags & FIND_RETURN_END) ? width : 0;

    if (!(flags & FIND_BACKWARD)) {
        if (start < 0)
            start = 0;
        // The plain search has its own faster path. Only sets, '?' and quoted parts need the
        // step-by-step loop below.
        if (!set_mode && !question && !(flags & FIND_SKIP_QUOTED))
            return find_forward_plain(text, length, pattern, width, start, flags);
        const int32_t last = length - width;
        for (int32_t p = start; p <= last; ++p) {
            if ((flags & FIND_SKIP_QUOTED) && text[p] == Ch('"')) {
                // An unclosed quote leaves q at length, which ends the search. The quote test
                // comes before the match test, so a pattern that begins with a quote is not found
                // in this mode.
                int32_t q = p + 1;
                while (q < length && text[q] != Ch('"'))
                    ++q;
                p = q; // the loop steps behind the closing quote
                continue;
            }
            if (matches(p) && accept(p))
                return p + end_bonus;
        }
        return -1;
    }

    // Backwards: a match must end at or before min(length, start).
    if (start < 0)
        return -1;
    // In "abcabc" with start 5, the "abc" at 3 would end at 6 and is refused; the one at 0 is
    // returned.
    const int32_t limit = start < length ? start : length;
    for (int32_t p = limit - 1; p >= 0; --p) {
        if ((flags & FIND_SKIP_QUOTED) && text[p] == Ch('"')) {
            // Going backwards, the first quote met is taken as the closing one. Without a partner
            // q reaches -1 and the search ends.
            int32_t q = p - 1;
            while (q >= 0 && text[q] != Ch('"'))
                --q;
            p = q; // the loop steps before the opening quote
            continue;
        }
        if (p + width <= limit && matches(p) && accept(p))
            return p + end_bonus;
    }
    return -1;
}

// ---- Characters and sets ----

template <typename Ch>
int32_t find_char_impl(const Ch* text, int32_t length, Ch ch, int32_t start, FindFlags flags)
{
    if (start < 0)
        start = 0;
    const bool nocase = (flags & FIND_NOCASE) != 0;
    const int upper = to_upper_for_case(ch);
    for (int32_t i = start; i < length; ++i) {
        const Ch c = text[i];
        // Tested before the comparison, so the quote character itself cannot be found while quoted
        // parts are skipped.
        if ((flags & FIND_SKIP_QUOTED) && c == Ch('"')) {
            int32_t q = i + 1;
            while (q < length && text[q] != Ch('"'))
                ++q;
            i = q;
            continue;
        }
        if (c == ch || (nocase && to_upper_for_case(c) == upper))
            return i;
    }
    // Here FIND_RETURN_END means that a miss gives the length instead of -1. A hit still gives the
    // character's own position, unlike in text_find_impl.
    return (flags & FIND_RETURN_END) ? length : -1;
}

template <typename Ch>
int32_t find_last_char_impl(const Ch* text, int32_t length, Ch ch, int32_t start, FindFlags flags)
{
    if (length <= 0)
        return -1;
    // start is pulled into the text from both sides: a value beyond the end searches from the last
    // character, a negative one still tests the character at 0.
    if (start >= length)
        start = length - 1;
    if (start < 0)
        start = 0;
    const bool nocase = (flags & FIND_NOCASE) != 0;
    const int upper = to_upper_for_case(ch);
    // Flips at each quote, so the scan has to start outside a quoted part. A quote without a
    // partner hides everything before it.
    bool inside = false;
    for (int32_t i = start; i >= 0; --i) {
        const Ch c = text[i];
        if ((flags & FIND_SKIP_QUOTED) && c == Ch('"')) {
            inside = !inside;
            continue;
        }
        if (inside)
            continue;
        if (c == ch || (nocase && to_upper_for_case(c) == upper))
            return i;
    }
    return -1;
}

// Serves both find_first_of and find_first_not_of through member. in_set holds no zero, so a zero
// character is skipped when members are wanted and found when non-members are wanted.
template <typename Ch>
int32_t find_first_of_impl(const Ch* text, int32_t length, const Ch* set, int32_t start, bool member)
{
    if (!set)
        return -1;
    if (start < 0)
        start = 0;
    for (int32_t i = start; i < length; ++i)
        if (in_set(set, text[i]) == member)
            return i;
    return -1;
}

// The backward twin. start is clamped as in find_last_char_impl, so a negative one tests the first
// character.
template <typename Ch>
int32_t find_last_of_impl(const Ch* text, int32_t length, const Ch* set, int32_t start, bool member)
{
    if (!set || length <= 0)
        return -1;
    if (start >= length)
        start = length - 1;
    if (start < 0)
        start = 0;
    for (int32_t i = start; i >= 0; --i)
        if (in_set(set, text[i]) == member)
            return i;
    return -1;
}

template <typename Ch>
int32_t find_if_impl(const Ch* text, int32_t length, int32_t start, CharTest test, bool wanted)
{
    if (start < 0)
        start = 0;
    // char_value turns a byte into 0 to 255 before the test sees it; a plain char could arrive
    // negative.
    for (int32_t i = start; i < length; ++i)
        if (test(char_value(text[i])) == wanted)
            return i;
    return -1;
}

template <typename Ch>
int32_t find_last_if_impl(const Ch* text, int32_t length, int32_t start, CharTest test, bool wanted)
{
    if (length <= 0)
        return -1;
    if (start >= length)
        start = length - 1;
    // A negative start is not raised to 0 here, so the loop does not run and the result is -1.
    for (int32_t i = start; i >= 0; --i)
        if (test(char_value(text[i])) == wanted)
            return i;
    return -1;
}

template <typename Ch>
int32_t find_number_start_impl(const Ch* text, int32_t length, int32_t start, bool point)
{
    if (start < 0)
        start = 0;
    for (int32_t i = start; i < length; ++i) {
        const Ch c = text[i];
        // A sign counts without looking at what follows: in "a-b" the result is 1.
        if ((c >= Ch('0') && c <= Ch('9')) || c == Ch('+') || c == Ch('-') || (point && c == Ch('.')))
            return i;
    }
    return -1;
}

// Reads a unit and exchanges its two bytes if the text is in the other byte order, so the line-end
// search can compare against normal constants. For narrow text swapped has no effect.
template <typename Ch> Ch unit_at(const Ch* text, int32_t i, bool swapped)
{
    Ch c = text[i];
    if constexpr (sizeof(Ch) == 2) {
        if (swapped)
            c = static_cast<Ch>((c >> 8) | (c << 8));
    }
    return c;
}

template <typename Ch> int32_t find_line_end_impl(const Ch* text, int32_t length, int32_t pos, uint32_t flags)
{
    const bool swapped = (flags & 0x1000) != 0;
    // Flag 0x80 makes the length the answer when no line break follows. The unclosed quote below
    // gives -1 regardless of this flag.
    const int32_t not_found = (flags & 0x80) ? length : -1;
    if (pos < 0 || pos >= length)
        return not_found;
    for (int32_t i = pos; i < length; ++i) {
        const Ch c = unit_at(text, i, swapped);
        // With 0x10, breaks between double quotes do not end the line.
        if ((flags & 0x10) && c == Ch('"')) {
            int32_t q = i + 1;
            while (q < length && unit_at(text, q, swapped) != Ch('"'))
                ++q;
            if (q >= length)
                return -1; // an unclosed quote hides every later break
            i = q;
            continue;
        }
        if (c == Ch('\r') || c == Ch('\n')) {
            // With 0x40 the result is the break itself, otherwise the start of the next line. For
            // "ab" CR LF "cd" from 0 these are 2 and 4.
            if (flags & 0x40)
                return i;
            if (i + 1 < length) {
                const Ch d = unit_at(text, i + 1, swapped);
                if ((d == Ch('\r') || d == Ch('\n')) && d != c)
                    return i + 2;
            }
            return i + 1;
        }
    }
    return not_found;
}

template <typename Ch>
int32_t find_line_start_impl(const Ch* text, int32_t length, int32_t pos, uint32_t flags)
{
    // pos may equal the length, so the start of the last line can be asked for from the end of the
    // text.
    if (pos < 0 || pos > length)
        return -1;
    // Looks at the characters before pos only, so a pos right behind a break is itself the line
    // start. In "ab" LF "cd", pos 5 gives 3.
    for (int32_t i = pos - 1; i >= 0; --i) {
        const Ch c = text[i];
        if ((flags & 0x10) && c == Ch('"')) {
            int32_t q = i - 1;
            while (q >= 0 && text[q] != Ch('"'))
                --q;
            // No opening quote before this one: the whole text up to here counts as one line.
            if (q < 0)
                return 0;
            i = q;
            continue;
        }
        // A zero character ends a line here too, which find_line_end_impl does not do.
        if (c == 0 || c == Ch('\r') || c == Ch('\n'))
            return i + 1;
    }
    return 0;
}

template <typename Ch>
int32_t find_last_impl(const Ch* text, int32_t length, const Ch* pattern, int32_t start, bool case_sensitive)
{
    if (!pattern || !*pattern)
        return -1;
    const int32_t n = cstr_len(pattern);
    // The last place where the pattern fits, lowered to start. Here start limits where a match
    // begins, while the backward search of text_find_impl limits where it ends. A pattern longer
    // than the text gives a negative p and so -1.
    int32_t p = length - n;
    if (start < p)
        p = start;
    for (; p >= 0; --p) {
        const bool equal = case_sensitive
            ? std::memcmp(text + p, pattern, sizeof(Ch) * static_cast<size_t>(n)) == 0
            : equal_nocase(text + p, pattern, n);
        if (equal)
            return p;
    }
    return -1;
}

// ---- Prefixes and suffixes ----

template <typename Ch>
bool starts_with_impl(const Ch* text, int32_t length, const Ch* prefix, int32_t n, bool nocase)
{
    if (!prefix || n <= 0)
        return false;
    // n caps the prefix: "abcdef" with n 3 tests for "abc" only. A larger n means the whole
    // prefix, and an empty prefix never matches.
    const int32_t plen = cstr_len_max(prefix, n);
    if (plen <= 0 || length < plen)
        return false;
    return nocase ? equal_nocase(text, prefix, plen)
                  : std::memcmp(text, prefix, sizeof(Ch) * static_cast<size_t>(plen)) == 0;
}

template <typename Ch> bool ends_with_impl(const Ch* text, int32_t length, const Ch* suffix, int32_t n)
{
    if (!suffix || n <= 0)
        return false;
    const int32_t slen = cstr_len(suffix);
    if (n > slen)
        n = slen;
    if (n <= 0 || length < n)
        return false;
    // When n is smaller than the suffix, its last n characters count: ".txt" with n 3 tests for
    // "txt".
    return std::memcmp(text + length - n, suffix + slen - n, sizeof(Ch) * static_cast<size_t>(n)) == 0;
}

// ---- Cursor steps ----

template <typename Ch> Ch at_or_zero(const Ch* text, int32_t length, int32_t i)
{
    // Turns each position outside the text into a zero character, so the cursor steps below need
    // no range checks of their own.
    return (i >= 0 && i < length) ? text[i] : Ch(0);
}

// Moves the position only if a break stands there. CR LF or LF CR is passed as one break; two
// equal characters are two breaks, of which one is passed.
template <typename Ch> bool skip_line_break_impl(const Ch* text, int32_t length, int32_t& position)
{
    const Ch c = at_or_zero(text, length, position);
    if (c != Ch('\r') && c != Ch('\n'))
        return false;
    ++position;
    const Ch d = at_or_zero(text, length, position);
    if ((d == Ch('\r') || d == Ch('\n')) && d != c)
        ++position;
    return true;
}

// The mirror of the step above: it looks at the character before the position. Behind CR LF,
// position 2 becomes 0.
template <typename Ch> bool skip_line_break_back_impl(const Ch* text, int32_t length, int32_t& position)
{
    const Ch c = at_or_zero(text, length, position - 1);
    if (c != Ch('\r') && c != Ch('\n'))
        return false;
    --position;
    const Ch d = at_or_zero(text, length, position - 1);
    if ((d == Ch('\r') || d == Ch('\n')) && d != c)
        --position;
    return true;
}

template <typename Ch>
int32_t skip_while(const Ch* text, int32_t length, int32_t& position, bool (*test)(Ch, Ch), Ch arg)
{
    const int32_t begin = position;
    while (true) {
        const Ch c = at_or_zero(text, length, position);
        // A zero character ends the run even when arg is zero. This also stops the loop at the end
        // of the text, where at_or_zero returns zero.
        if (c == 0 || !test(c, arg))
            break;
        ++position;
    }
    return position - begin;
}

} // namespace

// ---- Free functions ----

bool text_is_word_char(int ch, FindFlags flags)
{
    return char_is_word(ch, (flags & FIND_HIGH_IS_WORD) != 0);
}

// Takes no flags, since FIND_HIGH_IS_WORD applies to narrow text only.
bool text_is_word_char_wide(int unit)
{
    return wchar_is_word(unit);
}

int32_t text_find(const char* text, int32_t length, const char* pattern, int32_t pattern_length,
    int32_t start, FindFlags flags, WildcardA* portions)
{
    if (!text || !pattern)
        return -1;
    // A length of -1 stands for zero-terminated text, and a pattern length of 0x7fffffff for the
    // whole pattern. Both have to be resolved before the test for empty input.
    if (length == -1)
        length = static_cast<int32_t>(std::strlen(text));
    if (pattern_length == 0x7fffffff)
        pattern_length = static_cast<int32_t>(std::strlen(pattern));
    if (length <= 0 || pattern_length <= 0)
        return -1;
    // Wildcard patterns go to their own matcher with all flags. portions is used on this path
    // only.
    if (flags & FIND_WILDCARD)
        return wildcard_find(text, length, pattern, pattern_length, start, flags, portions);
    return text_find_impl(text, length, pattern, pattern_length, start, flags);
}

// As text_find, with start, both lengths and the result counted in UTF-16 units, not bytes.
int32_t text_find_wide(const char16_t* text, int32_t length, const char16_t* pattern, int32_t pattern_length,
    int32_t start, FindFlags flags, WildcardW* portions)
{
    if (!text || !pattern)
        return -1;
    if (length == -1)
        length = cstr_len(text);
    if (pattern_length == 0x7fffffff)
        pattern_length = cstr_len(pattern);
    if (length <= 0 || pattern_length <= 0)
        return -1;
    if (flags & FIND_WILDCARD)
        return wildcard_find_wide(text, length, pattern, pattern_length, start, flags, portions);
    return text_find_impl(text, length, pattern, pattern_length, start, flags);
}

int32_t memory_find_byte(const void* bytes, int32_t length, int value)
{
    if (!bytes || length <= 0)
        return -1;
    // memchr compares value as an unsigned char, so only its low eight bits count.
    const void* p = std::memchr(bytes, value, static_cast<size_t>(length));
    return p ? static_cast<int32_t>(static_cast<const char*>(p) - static_cast<const char*>(bytes)) : -1;
}

int32_t memory_find_wide(const char16_t* units, int32_t length, int value)
{
    if (!units || length <= 0)
        return -1;
    for (int32_t i = 0; i < length; ++i)
        if (units[i] == static_cast<char16_t>(value))
            return i;
    return -1;
}

// Uses set_contains, so a zero byte in the data is a hit for any set. String::find_first_of
// differs: it passes over zero bytes.
int32_t memory_find_any_of(const void* bytes, int32_t length, const char* set)
{
    if (!bytes || length <= 0 || !set)
        return -1;
    const char* text = static_cast<const char*>(bytes);
    for (int32_t i = 0; i < length; ++i)
        if (set_contains(set, text[i], false))
            return i;
    return -1;
}

int32_t memory_find_any_of_wide(const char16_t* units, int32_t length, const char16_t* set)
{
    if (!units || length <= 0 || !set)
        return -1;
    for (int32_t i = 0; i < length; ++i)
        if (set_contains(set, units[i], false))
            return i;
    return -1;
}

// ---- Case-insensitive candidates ----

int32_t text_internal::find_nocase_candidate(
    const char* text, int32_t from, int32_t last, const char* pattern, int32_t width)
{
    // Both cases of the first byte are worked out before the loop, so most places are refused by
    // two integer compares. The caller keeps last low enough for width bytes to be readable from
    // there.
    const int upper = char_to_upper_ascii(static_cast<uint8_t>(pattern[0]));
    const int lower = char_to_lower_ascii(upper);
    for (int32_t i = from; i <= last; ++i) {
        const int c = static_cast<uint8_t>(text[i]);
        if ((c == upper || c == lower) && memory_compare_nocase(text + i, pattern, width) == 0)
            return i;
    }
    return -1;
}

int32_t text_internal::find_nocase_candidate(
    const char16_t* text, int32_t from, int32_t last, const char16_t* pattern, int32_t width)
{
    const int upper = wchar_to_upper(pattern[0]);
    for (int32_t i = from; i <= last; ++i) {
        // Equal units are accepted without the case mapping, which is then called only for units
        // that differ.
        if ((text[i] == pattern[0] || wchar_to_upper(text[i]) == upper)
            && wcstr_compare_nocase(text + i, pattern, width) == 0)
            return i;
    }
    return -1;
}

// ---- String members ----

namespace {

// Cuts around index and drops skip characters there. The outputs stay untouched if index is
// outside the text, which includes the -1 of a failed search, so callers can pass a search result
// straight in.
template <typename Ch>
bool split_at_position(
    const Ch* text, int32_t length, int32_t index, int32_t skip, String& before, String& after)
{
    if (index < 0 || index >= length)
        return false;
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    // assign_bytes counts bytes, hence the factor w: UTF-16 "ab=c" cut at 2 gives 4 bytes before
    // and 2 after. The second copy still reads from text, so before must not be the String that
    // text points into.
    before.assign_bytes(reinterpret_cast<const char*>(text), w * index);
    after.assign_bytes(reinterpret_cast<const char*>(text + index + skip), w * (length - index - skip));
    return true;
}

} // namespace

int32_t String::find(
    const char* pattern, int32_t start, FindFlags flags, int32_t pattern_length, WildcardA* portions) const
{
    CV_TEXT_READS(narrow);
    return text_find(data(), m_length, pattern, pattern_length, start, flags, portions);
}

int32_t String::find_wide(const char16_t* pattern, int32_t start, FindFlags flags, int32_t pattern_length,
    WildcardW* portions) const
{
    CV_TEXT_READS(wide);
    // m_length counts bytes, so the wide members halve it. Positions that go in and come out are
    // in units.
    return text_find_wide(data_wide(), m_length / 2, pattern, pattern_length, start, flags, portions);
}

// The same search as find, with the pattern length placed before the start.
int32_t String::find_text(const char* pattern, int32_t pattern_length, int32_t start, FindFlags flags) const
{
    CV_TEXT_READS(narrow);
    return find(pattern, start, flags, pattern_length);
}

int32_t String::find_text_wide(
    const char16_t* pattern, int32_t pattern_length, int32_t start, FindFlags flags) const
{
    CV_TEXT_READS(wide);
    return find_wide(pattern, start, flags, pattern_length);
}

bool String::split_at(const char* separator, String& before, String& after) const
{
    const int32_t i = find(separator);
    if (i < 0)
        return false;
    // A null or empty separator has already failed in find, so the length dropped here is at least
    // 1.
    return split_at_position(data(), m_length, i, cstr_len(separator), before, after);
}

bool String::split_at_index(int32_t index, String& before, String& after) const
{
    return split_at_position(data(), m_length, index, 1, before, after);
}

bool String::split_at_index_wide(int32_t index, String& before, String& after) const
{
    CV_TEXT_READS(wide);
    return split_at_position(data_wide(), m_length / 2, index, 1, before, after);
}

bool String::split_at_char(char ch, String& before, String& after) const
{
    CV_TEXT_READS(narrow);
    // A character that is not found gives -1, which split_at_index refuses; no test is needed in
    // between.
    return split_at_index(find_char(ch), before, after);
}

bool String::split_at_char_wide(char16_t unit, String& before, String& after) const
{
    CV_TEXT_READS(wide);
    return split_at_index_wide(find_wide_char(unit), before, after);
}

bool String::split_at_any_of(const char* set, String& before, String& after) const
{
    return split_at_index(find_first_of(set), before, after);
}

int32_t String::count_occurrences(const char* text, int32_t start, FindFlags flags) const
{
    CV_TEXT_READS(narrow);
    const int32_t n = cstr_len(text);
    if (n <= 0)
        return 0;
    // Either flag would break the counting loop: it needs the start of each match to step on from,
    // and it has to move forwards.
    flags &= ~(FIND_RETURN_END | FIND_BACKWARD);
    // In set mode each occurrence is one character wide.
    const int32_t step = (flags & FIND_SET) ? 1 : n;
    int32_t count = 0;
    // Steps behind each match, so overlapping ones are not counted: "aa" occurs twice in "aaaa",
    // at 0 and 2.
    for (int32_t p = find(text, start, flags, n); p >= 0; p = find(text, p + step, flags, n))
        ++count;
    return count;
}

bool String::contains_wide(const char16_t* text, int32_t count) const
{
    CV_TEXT_READS(wide);
    if (count == 0x7fffffff)
        count = cstr_len(text);
    // An empty text is not contained in anything; the count test gives false before the search
    // runs.
    return count > 0 && text_find_wide(data_wide(), m_length / 2, text, count, 0, 0) >= 0;
}

bool String::contains_wide(const String& other) const
{
    CV_TEXT_READS(wide);
    // The other String's length is passed on, so its text needs no terminator and may hold zero
    // units.
    return contains_wide(other.data_wide(), other.m_length / 2);
}

bool String::contains_wide_nocase(const char16_t* text, int32_t count) const
{
    CV_TEXT_READS(wide);
    if (count == 0x7fffffff)
        count = cstr_len(text);
    return count > 0 && text_find_wide(data_wide(), m_length / 2, text, count, 0, FIND_NOCASE) >= 0;
}

bool String::contains_wide_nocase(const String& other) const
{
    CV_TEXT_READS(wide);
    return contains_wide_nocase(other.data_wide(), other.m_length / 2);
}

// True when find_line_wide returns a position; the rules for what counts as a line are found
// there.
bool String::contains_line_wide(const char16_t* text, int32_t count, bool exact) const
{
    CV_TEXT_READS(wide);
    return find_line_wide(text, count, exact) >= 0;
}

int32_t String::find_char(char ch, int32_t start, FindFlags flags) const
{
    CV_TEXT_READS(narrow);
    return find_char_impl(data(), m_length, ch, start, flags);
}

int32_t String::find_wide_char(char16_t unit, int32_t start, FindFlags flags) const
{
    CV_TEXT_READS(wide);
    return find_char_impl(data_wide(), m_length / 2, unit, start, flags);
}

const char* String::find_char_pointer(char ch, int32_t start, FindFlags flags) const
{
    // FIND_RETURN_END is removed because a miss would then give the length, which would look like
    // a hit. The pointer leads into this String's own buffer and holds only while that buffer
    // stays unchanged.
    const int32_t i = find_char(ch, start, flags & ~FIND_RETURN_END);
    return i >= 0 ? m_data + i : nullptr;
}

int32_t String::find_last_char(char ch, int32_t start, FindFlags flags) const
{
    CV_TEXT_READS(narrow);
    return find_last_char_impl(data(), m_length, ch, start, flags);
}

int32_t String::find_last_wide_char(char16_t unit, int32_t start, FindFlags flags) const
{
    CV_TEXT_READS(wide);
    return find_last_char_impl(data_wide(), m_length / 2, unit, start, flags);
}

// Takes no flags: upper and lower case differ, and quotes are ordinary characters.
int32_t String::find_last_byte(char ch, int32_t start) const
{
    return find_last_char_impl(data(), m_length, ch, start, 0);
}

int32_t String::find_last_wide_unit(char16_t unit, int32_t start) const
{
    CV_TEXT_READS(wide);
    return find_last_char_impl(data_wide(), m_length / 2, unit, start, 0);
}

bool String::contains_char(char ch) const
{
    CV_TEXT_READS(narrow);
    // The length test comes first, so memchr is not called on an empty String. A zero byte inside
    // the text can be found too.
    return m_length > 0 && std::memchr(m_data, ch, static_cast<size_t>(m_length)) != nullptr;
}

bool String::contains_wide_char(char16_t unit) const
{
    CV_TEXT_READS(wide);
    return find_wide_char(unit) >= 0;
}

int32_t String::find_first_of(const char* set, int32_t start) const
{
    CV_TEXT_READS(narrow);
    // An empty set has no members, so the scan could not succeed and is skipped.
    if (!set || !*set)
        return -1;
    return find_first_of_impl(data(), m_length, set, start, true);
}

int32_t String::find_first_of_wide(const char16_t* set, int32_t start) const
{
    CV_TEXT_READS(wide);
    if (!set || !*set)
        return -1;
    return find_first_of_impl(data_wide(), m_length / 2, set, start, true);
}

int32_t String::find_first_not_of(const char* set, int32_t start) const
{
    CV_TEXT_READS(narrow);
    // No test for an empty set here: nothing is a member of it, so the first character from start
    // on is the answer. A null set gives -1.
    return find_first_of_impl(data(), m_length, set, start, false);
}

int32_t String::find_first_not_of_wide(const char16_t* set, int32_t start) const
{
    CV_TEXT_READS(wide);
    return find_first_of_impl(data_wide(), m_length / 2, set, start, false);
}

int32_t String::find_last_of(const char* set, int32_t start) const
{
    CV_TEXT_READS(narrow);
    return find_last_of_impl(data(), m_length, set, start, true);
}

int32_t String::find_last_of_wide(const char16_t* set, int32_t start) const
{
    CV_TEXT_READS(wide);
    return find_last_of_impl(data_wide(), m_length / 2, set, start, true);
}

int32_t String::find_last_not_of_wide(const char16_t* set, int32_t start) const
{
    CV_TEXT_READS(wide);
    return find_last_of_impl(data_wide(), m_length / 2, set, start, false);
}

int32_t String::find_line_break(int32_t start) const
{
    // Gives the first character of the break, so for CR LF the position of the CR.
    return find_first_of("\r\n", start);
}

int32_t String::find_blank(int32_t start) const
{
    CV_TEXT_READS(narrow);
    return find_first_of(" \r\n\t", start);
}

int32_t String::find_blank_wide(int32_t start) const
{
    CV_TEXT_READS(wide);
    return find_first_of_wide(u" \r\n\t", start);
}

int32_t String::find_first_if(int32_t start, CharTest test) const
{
    CV_TEXT_READS(narrow);
    return find_if_impl(data(), m_length, start, test, true);
}

int32_t String::find_first_if_wide(int32_t start, CharTest test) const
{
    CV_TEXT_READS(wide);
    return find_if_impl(data_wide(), m_length / 2, start, test, true);
}

int32_t String::find_first_if_not(int32_t start, CharTest test) const
{
    CV_TEXT_READS(narrow);
    return find_if_impl(data(), m_length, start, test, false);
}

int32_t String::find_first_if_not_wide(int32_t start, CharTest test) const
{
    CV_TEXT_READS(wide);
    return find_if_impl(data_wide(), m_length / 2, start, test, false);
}

int32_t String::find_last_if(int32_t start, CharTest test) const
{
    CV_TEXT_READS(narrow);
    return find_last_if_impl(data(), m_length, start, test, true);
}

int32_t String::find_last_if_wide(int32_t start, CharTest test) const
{
    CV_TEXT_READS(wide);
    return find_last_if_impl(data_wide(), m_length / 2, start, test, true);
}

int32_t String::find_last_if_not(int32_t start, CharTest test) const
{
    CV_TEXT_READS(narrow);
    return find_last_if_impl(data(), m_length, start, test, false);
}

int32_t String::find_last_if_not_wide(int32_t start, CharTest test) const
{
    CV_TEXT_READS(wide);
    return find_last_if_impl(data_wide(), m_length / 2, start, test, false);
}

// A '.' does not start a number here, while find_number_start accepts it: in "x.5" the results are
// 2 and 1.
int32_t String::find_int_start(int32_t start) const
{
    return find_number_start_impl(data(), m_length, start, false);
}

int32_t String::find_number_start(int32_t start) const
{
    CV_TEXT_READS(narrow);
    return find_number_start_impl(data(), m_length, start, true);
}

int32_t String::find_number_start_wide(int32_t start) const
{
    CV_TEXT_READS(wide);
    return find_number_start_impl(data_wide(), m_length / 2, start, true);
}

int32_t String::find_line_end(int32_t pos, uint32_t flags) const
{
    CV_TEXT_READS(narrow);
    // Flag 0x1000 is about the byte order of UTF-16 units and has no meaning for bytes, so it is
    // removed.
    return find_line_end_impl(data(), m_length, pos, flags & ~0x1000u);
}

int32_t String::find_line_end_wide(int32_t pos, uint32_t flags) const
{
    CV_TEXT_READS(wide);
    // Flag 0x1000 stays in place here and makes the search read each unit with its bytes
    // exchanged.
    return find_line_end_impl(data_wide(), m_length / 2, pos, flags);
}

int32_t String::find_line_start(int32_t pos, uint32_t flags) const
{
    CV_TEXT_READS(narrow);
    return find_line_start_impl(data(), m_length, pos, flags);
}

int32_t String::find_line_start_wide(int32_t pos, uint32_t flags) const
{
    CV_TEXT_READS(wide);
    return find_line_start_impl(data_wide(), m_length / 2, pos, flags);
}

int32_t String::find_last_line_break(int32_t pos) const
{
    const char* text = data();
    // A pos beyond the end searches from the last character. A negative one, or an empty text,
    // gives -1.
    if (pos >= m_length)
        pos = m_length - 1;
    for (int32_t i = pos; i >= 0; --i) {
        // In "a" CR LF "b" the search from 3 meets the LF at 2 and returns 1, the place of the CR.
        // Two equal break characters are separate breaks, so the later one is returned.
        if (is_line_break(text[i])) {
            // The first character of a pair that ends here.
            if (i > 0 && is_line_break(text[i - 1]) && text[i - 1] != text[i])
                return i - 1;
            return i;
        }
    }
    return -1;
}

int32_t String::find_last(const char* text, int32_t start, bool case_sensitive) const
{
    CV_TEXT_READS(narrow);
    return find_last_impl(data(), m_length, text, start, case_sensitive);
}

int32_t String::find_last_wide(const char16_t* text, int32_t start, bool case_sensitive) const
{
    CV_TEXT_READS(wide);
    return find_last_impl(data_wide(), m_length / 2, text, start, case_sensitive);
}

bool String::starts_with(const char* text, int32_t n) const
{
    CV_TEXT_READS(narrow);
    return starts_with_impl(data(), m_length, text, n, false);
}

// Both lengths are known, so zero bytes are compared like any others. n is cut to the length of
// the other String, and an empty one is no prefix.
bool String::starts_with_string(const String& other, int32_t n) const
{
    CV_TEXT_READS_BOTH(other);
    if (n > other.m_length)
        n = other.m_length;
    if (n <= 0 || m_length < n)
        return false;
    return std::memcmp(m_data, other.m_data, static_cast<size_t>(n)) == 0;
}

bool String::starts_with_nocase(const char* text, int32_t n) const
{
    CV_TEXT_READS(narrow);
    return starts_with_impl(data(), m_length, text, n, true);
}

namespace {

// Walks the arguments up to the null pointer that must end the list. Without it va_arg would read
// past the arguments given. If first is null, nothing is tested and the result is false.
bool starts_with_any_v(const String& s, const char* first, va_list args, bool nocase)
{
    for (const char* text = first; text; text = va_arg(args, const char*)) {
        if (nocase ? s.starts_with_nocase(text) : s.starts_with(text))
            return true;
    }
    return false;
}

} // namespace

bool String::starts_with_any(const char* text, ...) const
{
    CV_TEXT_READS(narrow);
    // The list is opened and closed here, in the variadic function itself, as the language
    // requires; the shared helper only reads from it.
    va_list args;
    va_start(args, text);
    const bool found = starts_with_any_v(*this, text, args, false);
    va_end(args);
    return found;
}

bool String::starts_with_any_nocase(const char* text, ...) const
{
    CV_TEXT_READS(narrow);
    va_list args;
    va_start(args, text);
    const bool found = starts_with_any_v(*this, text, args, true);
    va_end(args);
    return found;
}

bool String::starts_with_wide(const char16_t* text, int32_t units) const
{
    CV_TEXT_READS(wide);
    return starts_with_impl(data_wide(), m_length / 2, text, units, false);
}

bool String::starts_with_wide_nocase(const char16_t* text, int32_t units) const
{
    CV_TEXT_READS(wide);
    return starts_with_impl(data_wide(), m_length / 2, text, units, true);
}

bool String::starts_with_string_wide_nocase(const String& other, int32_t units) const
{
    CV_TEXT_READS(wide);
    // units is first cut to the other String's length in units, then this text must be at least as
    // long.
    if (units > other.m_length / 2)
        units = other.m_length / 2;
    if (units <= 0 || m_length / 2 < units)
        return false;
    return equal_nocase(data_wide(), other.data_wide(), units);
}

bool String::first_char_equals_nocase(char ch) const
{
    // An empty String counts as starting with a zero character, so it equals a ch of 0 and no
    // other.
    const int first = m_length > 0 ? static_cast<uint8_t>(m_data[0]) : 0;
    return char_to_upper_ascii(first) == char_to_upper_ascii(static_cast<uint8_t>(ch));
}

bool String::first_char_in(const char* set) const
{
    // The length test protects the read of the first character. A zero character is in no set,
    // because in_set stops at the terminator.
    return set && m_length > 0 && in_set(set, m_data[0]);
}

bool String::first_wide_in(const char16_t* set) const
{
    CV_TEXT_READS(wide);
    // One whole unit is needed, so at least two bytes.
    return set && m_length >= 2 && in_set(set, data_wide()[0]);
}

bool String::ends_with(const char* text, int32_t n) const
{
    CV_TEXT_READS(narrow);
    return ends_with_impl(data(), m_length, text, n);
}

bool String::ends_with_wide(const char16_t* text, int32_t units) const
{
    CV_TEXT_READS(wide);
    return ends_with_impl(data_wide(), m_length / 2, text, units);
}

bool String::last_char_in(const char* set) const
{
    return set && m_length > 0 && in_set(set, m_data[m_length - 1]);
}

bool String::last_wide_in(const char16_t* set) const
{
    CV_TEXT_READS(wide);
    // Halving the length before subtracting gives the index of the last whole unit.
    return set && m_length >= 2 && in_set(set, data_wide()[m_length / 2 - 1]);
}

namespace {

// This test and the next share one signature so that skip_while can call either through a pointer;
// the blank test leaves its second argument unused.
template <typename Ch> bool test_equal(Ch c, Ch arg)
{
    return c == arg;
}

template <typename Ch> bool test_whitespace(Ch c, Ch)
{
    return is_space(c);
}

} // namespace

// Moves position behind the run and returns how many characters it passed. In "aab" from 0 with
// 'a' the result and the new position are both 2; without a run the result is 0 and position
// stays.
int32_t String::skip_run(int32_t& position, char ch) const
{
    CV_TEXT_READS(narrow);
    return skip_while(data(), m_length, position, &test_equal<char>, ch);
}

int32_t String::skip_run_wide(int32_t& position, char16_t unit) const
{
    CV_TEXT_READS(wide);
    return skip_while(data_wide(), m_length / 2, position, &test_equal<char16_t>, unit);
}

int32_t String::skip_blanks_at(int32_t& position) const
{
    CV_TEXT_READS(narrow);
    // The zero only fills the argument that the blank test ignores. Line breaks count as blanks
    // here, so the step can cross lines.
    return skip_while(data(), m_length, position, &test_whitespace<char>, char(0));
}

int32_t String::skip_blanks_at_wide(int32_t& position) const
{
    CV_TEXT_READS(wide);
    return skip_while(data_wide(), m_length / 2, position, &test_whitespace<char16_t>, char16_t(0));
}

bool String::skip_line_break(int32_t& position) const
{
    CV_TEXT_READS(narrow);
    return skip_line_break_impl(data(), m_length, position);
}

bool String::skip_line_break_wide(int32_t& position) const
{
    CV_TEXT_READS(wide);
    return skip_line_break_impl(data_wide(), m_length / 2, position);
}

// Expects position behind the break and moves it to the break's first character. At position 0
// there is nothing before it, so the result is false.
bool String::skip_line_break_back(int32_t& position) const
{
    CV_TEXT_READS(narrow);
    return skip_line_break_back_impl(data(), m_length, position);
}

bool String::skip_line_break_back_wide(int32_t& position) const
{
    CV_TEXT_READS(wide);
    return skip_line_break_back_impl(data_wide(), m_length / 2, position);
}
