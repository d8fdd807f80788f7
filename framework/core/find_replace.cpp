// Range and character replacements, and the find-and-replace engine.
//
// The engine has three paths. Literal texts of equal length are replaced in place as they are found.
// Literal texts of different lengths are all found first (in the text as it stands, so a replacement
// that contains the find text never loops), then the text is rewritten in one pass: growing from the
// last occurrence backwards after one length change, shrinking from the first occurrence forwards.
// Wildcard patterns collect their matches, then build the new text in one buffer of the exact size.
// Every path is linear in the text length and makes at most one reallocation.

#include "framework/core/find_replace.h"

#include "framework/core/string_internal.h"
#include "framework/core/text_internal.h"
#include "framework/core/text_search.h"
#include "framework/core/wildcard.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace text_internal;

// Picks the byte or the UTF-16 search by the size of Ch. Start and result count units of Ch, not
// bytes, and a negative result means nothing was found. A wildcard search leaves the place of each
// pattern portion in portions.
template <typename Ch>
int32_t search(const String& s, const Ch* pattern, int32_t pattern_length, int32_t start, FindFlags flags,
    typename std::conditional<sizeof(Ch) == 1, WildcardA, WildcardW>::type* portions = nullptr)
{
    if constexpr (sizeof(Ch) == 1)
        return text_find(s.data(), s.length(), pattern, pattern_length, start, flags, portions);
    else
        return text_find_wide(
            s.data_wide(), s.length_wide(), pattern, pattern_length, start, flags, portions);
}

template <typename Ch>
void fill_template(Ch* out, const Ch* replacement, const Ch* pattern, const Ch* matched, int32_t length)
{
    if constexpr (sizeof(Ch) == 1)
        cstr_fill_template(out, replacement, pattern, matched, length);
    else
        wcstr_fill_template(out, replacement, pattern, matched, length);
}

template <typename Ch> void set_units(String& s, const Ch* text, int32_t n)
{
    // assign_bytes counts bytes, so n UTF-16 units are passed as 2 * n.
    s.assign_bytes(text, n * static_cast<int32_t>(sizeof(Ch)));
}

// Asks whether an occurrence is declined: by the job's decline-all switch or by its callback.
bool declined(String& target, FindReplaceJob& job, int32_t position, int32_t length)
{
    if (job.decline_all)
        return true;
    // Without a callback nothing is declined; with one, a true result leaves the occurrence as it
    // is.
    return job.callback && job.callback(target, job, position, length);
}

// ---- Literal texts ----

template <typename Ch> int32_t literal_engine(String& target, FindReplaceJob& job)
{
    // Returns a count, or under FIND_REPLACE_FIRST_ONLY the position of the one replacement, -1
    // for none. The count takes in skipped occurrences but not declined ones: five occurrences
    // with a skip of 2 and none declined give 5, though three are replaced.
    const bool first_only = (job.flags & FIND_REPLACE_FIRST_ONLY) != 0;
    const FindFlags flags = job.flags;
    const Ch* find = chars<Ch>(job.find);
    const int32_t pattern_length = units<Ch>(job.find);
    // In set mode an occurrence is the one character found; otherwise the find text's length.
    const bool set_mode = (flags & FIND_SET) != 0;
    const int32_t find_length = set_mode ? 1 : pattern_length;
    const Ch* replacement = chars<Ch>(job.replacement);
    const int32_t replacement_length = units<Ch>(job.replacement);
    // Template filling is off in set mode, where the pattern is a list of characters and does not
    // line up with the matched text.
    const bool filled = !set_mode && (flags & FIND_QUESTION_ANY) != 0;
    const bool backward = (flags & FIND_BACKWARD) != 0;
    // The preview is prepared only when the callback will really be asked; decline_all answers
    // before it.
    const bool asking = job.callback && !job.decline_all;
    const int32_t limit = job.limit;
    int32_t skip = job.skip;
    int32_t found = 0;

    // The extra unit keeps data() pointing at real storage when the replacement is empty.
    std::vector<Ch> fill(static_cast<size_t>(replacement_length) + 1);
    // The replacement for the occurrence at p, template-filled under 0x4.
    auto replacement_at = [&](int32_t p) -> const Ch* {
        if (!filled)
            return replacement;
        fill_template(fill.data(), replacement, find, chars<Ch>(target) + p, replacement_length);
        return fill.data();
    };
    // A forward search goes on behind the occurrence, so matches do not overlap and text just
    // written in place is not searched again: "aa" in "aaaa" is found at 0 and 2. A backward
    // search goes on from p itself.
    auto next_start = [&](int32_t p) { return backward ? p : p + find_length; };

    // With equal lengths no later character moves, so each occurrence can be overwritten at once
    // while the search is still running.
    if (replacement_length == find_length) {
        int32_t handled = 0;
        for (int32_t p = search<Ch>(target, find, pattern_length, job.start, flags); p >= 0;
             p = search<Ch>(target, find, pattern_length, next_start(p), flags)) {
            ++found;
            // Skipped occurrences stay in found but do not use up the limit.
            if (skip > 0) {
                --skip;
                continue;
            }
            const Ch* text = replacement_at(p);
            if (asking)
                set_units(job.preview, text, replacement_length);
            if (declined(target, job, p, find_length)) {
                --found;
            } else {
                std::memmove(
                    chars_mut<Ch>(target) + p, text, sizeof(Ch) * static_cast<size_t>(replacement_length));
                job.last_position = p;
                if (first_only)
                    return p;
            }
            // handled grows for accepted and declined occurrences alike, so on this path the limit
            // bounds how many are put to declined().
            if (++handled >= limit)
                return first_only ? -1 : found;
        }
        return first_only ? -1 : found;
    }

    // Different lengths: find every accepted occurrence first, then rewrite once.
    std::vector<int32_t> positions;
    std::vector<Ch> fills; // the filled replacements, in the order of positions (under 0x4 only)
    for (int32_t p = search<Ch>(target, find, pattern_length, job.start, flags); p >= 0;
         p = search<Ch>(target, find, pattern_length, next_start(p), flags)) {
        ++found;
        if (skip > 0) {
            --skip;
            continue;
        }
        const Ch* text = replacement_at(p);
        if (asking)
            set_units(job.preview, text, replacement_length);
        if (declined(target, job, p, find_length)) {
            --found;
        } else {
            // Positions are offsets into the text as it stood during the search. The rewrite below
            // depends on that, so a callback must leave the target unchanged here.
            positions.push_back(p);
            if (filled)
                fills.insert(fills.end(), text, text + replacement_length);
            // On this path only accepted occurrences count towards the limit.
            if (first_only || static_cast<int32_t>(positions.size()) >= limit)
                break;
        }
    }
    if (positions.empty())
        return first_only ? -1 : found;
    // A backward search delivers the last occurrence first, while both rewrites need rising
    // positions.
    if (backward) {
        std::reverse(positions.begin(), positions.end());
        if (filled) {
            // Reverse the order of the fills, keeping each one's characters in order.
            std::reverse(fills.begin(), fills.end());
            // Two fills "ab" and "cd" are stored as "abcd"; the full reversal gives "dcba", and
            // reversing each piece gives "cdab".
            for (size_t i = 0; i < positions.size(); ++i)
                std::reverse(fills.begin() + static_cast<std::ptrdiff_t>(i * replacement_length),
                    fills.begin() + static_cast<std::ptrdiff_t>((i + 1) * replacement_length));
        }
    }
    auto text_for = [&](size_t i) -> const Ch* {
        return filled ? fills.data() + i * static_cast<size_t>(replacement_length) : replacement;
    };

    const int32_t k = static_cast<int32_t>(positions.size());
    const int32_t old_length = units<Ch>(target);
    const int32_t delta = replacement_length - find_length;
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    const size_t rbytes = sizeof(Ch) * static_cast<size_t>(replacement_length);
    if (delta > 0) {
        // The buffer must be lengthened before any tail moves right. This may move it, so the text
        // pointer is fetched afterwards.
        target.set_length(w * (old_length + k * delta));
        Ch* text = chars_mut<Ch>(target);
        // Working from the right, each piece moves into space whose old content has already been
        // moved on. Replacing "." by "--" in "a.b.c" has positions 1 and 3, delta 1 and new length
        // 7: "c" goes from 4 to 6 and "--" to 4, then "b" goes from 2 to 3 and "--" to 1, giving
        // "a--b--c".
        for (int32_t i = k - 1; i >= 0; --i) {
            const int32_t tail = positions[i] + find_length;
            const int32_t tail_end = i == k - 1 ? old_length : positions[i + 1];
            // This tail has i + 1 replacements before it and shifts by as many deltas; the
            // replacement itself has only i before it.
            std::memmove(text + tail + (i + 1) * delta, text + tail,
                sizeof(Ch) * static_cast<size_t>(tail_end - tail));
            if (rbytes > 0)
                std::memcpy(text + positions[i] + i * delta, text_for(static_cast<size_t>(i)), rbytes);
        }
    } else {
        Ch* text = chars_mut<Ch>(target);
        // write never overtakes the text still to be read, because each replacement is shorter
        // than what it replaces. Replacing "--" by "." in "a--b--c" (positions 1 and 4) puts "."
        // at 1, "b" at 2, "." at 3 and "c" at 4; write ends at 5, the new length.
        int32_t write = positions[0];
        for (int32_t i = 0; i < k; ++i) {
            if (rbytes > 0)
                std::memcpy(text + write, text_for(static_cast<size_t>(i)), rbytes);
            write += replacement_length;
            const int32_t tail = positions[i] + find_length;
            const int32_t tail_end = i == k - 1 ? old_length : positions[i + 1];
            std::memmove(text + write, text + tail, sizeof(Ch) * static_cast<size_t>(tail_end - tail));
            write += tail_end - tail;
        }
        // The length is cut last, since the tails are read from as far as the old end.
        target.set_length(w * write);
    }
    // The last replacement in search order, as an index into the new text.
    const int32_t last = backward ? 0 : k - 1;
    // Each earlier replacement shifted this one by delta; in the growing example above that is 3 +
    // 1 * 1 = 4.
    job.last_position = positions[last] + last * delta;
    return first_only ? job.last_position : found;
}

// ---- Wildcard patterns ----

template <typename Ch>
using WildcardOf = typename std::conditional<sizeof(Ch) == 1, WildcardA, WildcardW>::type;

// Holds what is needed to write the replacements without searching again. The pointers lead into
// the target, the pattern portions and the parsed replacement, so all three must stay alive and
// unchanged until the last build().
template <typename Ch> struct WildcardPlan {
    const Ch* text = nullptr;
    int32_t portion_count = 0; // portions of the pattern
    std::vector<int32_t> find_lengths; // length of each pattern portion
    std::vector<const Ch*> find_texts; // each pattern portion, zero-terminated
    std::vector<const Ch*> replacement_texts;
    std::vector<int32_t> replacement_lengths;
    bool filled = false;

    // Writes (when out is given) the replacement of the match whose portion positions start at p;
    // returns its length.
    int32_t build(const int32_t* p, Ch* out) const
    {
        int32_t n = 0;
        // Without out, put only adds up lengths. One routine thus measures and writes, which keeps
        // the computed size and the written text in step.
        auto put = [&](const Ch* s, int32_t len) {
            if (out && len > 0)
                std::memcpy(out + n, s, sizeof(Ch) * static_cast<size_t>(len));
            n += len;
        };
        const int32_t r = static_cast<int32_t>(replacement_texts.size());
        for (int32_t k = 0; k < r; ++k) {
            if (k > 0 && portion_count >= 2) {
                // The text between two matched portions is carried over between the replacement
                // portions of the same numbers, and surplus gaps repeat the last one. If portions
                // "a" and "b" matched "a12b" and the replacement has portions "x", "y" and "z", j
                // is 0 both times and the result is "x12y12z". With fewer replacement portions,
                // the later gaps are dropped.
                const int32_t j = std::min(k - 1, portion_count - 2);
                const int32_t gap_start = p[j] + find_lengths[j];
                put(text + gap_start, p[j + 1] - gap_start);
            }
            const int32_t len = replacement_lengths[k];
            // Only a portion with a counterpart in the pattern can be filled. The measuring pass
            // takes the other branch, which adds the same len.
            if (filled && k < portion_count && out && len > 0) {
                fill_template(out + n, replacement_texts[k], find_texts[k], text + p[k], len);
                n += len;
            } else {
                put(replacement_texts[k], len);
            }
        }
        return n;
    }
};

template <typename Ch> int32_t wildcard_engine(String& target, FindReplaceJob& job)
{
    // The result is as in the literal engine, except that the count holds replaced matches only,
    // without the skipped ones. A backward request replaces nothing.
    const bool first_only = (job.flags & FIND_REPLACE_FIRST_ONLY) != 0;
    const int32_t nothing = first_only ? -1 : 0;
    if (job.flags & FIND_BACKWARD)
        return nothing;
    // Set mode has no meaning for wildcard portions.
    const FindFlags flags = job.flags & ~(FIND_REPLACE_FIRST_ONLY | FIND_SET);
    const Ch* find = chars<Ch>(job.find);
    const int32_t find_length = units<Ch>(job.find);
    const int32_t length = units<Ch>(target);
    // Added in 64 bits, since a skip on top of a limit of 0x7fffffff would overflow 32. First-only
    // mode needs one match behind the skipped ones and does not use the limit. Declined matches
    // are not made up for by further searching.
    const int64_t wanted = static_cast<int64_t>(std::max(job.skip, 0)) + (first_only ? 1 : job.limit);

    // 1. Collect the matches: the portion positions of each, one row per match.
    WildcardOf<Ch> portions;
    std::vector<int32_t> rows;
    int32_t matches = 0;
    int32_t start = job.start;
    while (matches < wanted) {
        portions.clear();
        if (search<Ch>(target, find, find_length, start, flags, &portions) < 0)
            break;
        // Each match appends one position per pattern portion, so row m begins at m times the
        // portion count.
        for (int32_t i = 0; i < portions.count(); ++i)
            rows.push_back(portions.at(i)->position);
        ++matches;
        const int32_t end = portions.match_end();
        // An empty match would be found at the same place again and again, so the next search then
        // starts one unit further on.
        start = end > portions.match_start() ? end : end + 1;
        if (start > length)
            break;
    }
    const int32_t skip = std::max(job.skip, 0);
    if (matches <= skip)
        return nothing;

    // 2. The plan: pattern portions (the last search left them in the list) and replacement portions.
    WildcardPlan<Ch> plan;
    plan.text = chars<Ch>(target);
    plan.portion_count = portions.count();
    for (int32_t i = 0; i < plan.portion_count; ++i) {
        plan.find_texts.push_back(chars<Ch>(portions.at(i)->text));
        plan.find_lengths.push_back(units<Ch>(portions.at(i)->text));
    }
    WildcardOf<Ch> replacement;
    // The replacement goes through the same parser as a pattern, so its portions can be paired
    // with the pattern's by index.
    replacement.parse(chars<Ch>(job.replacement), units<Ch>(job.replacement));
    for (int32_t i = 0; i < replacement.count(); ++i) {
        plan.replacement_texts.push_back(chars<Ch>(replacement.at(i)->text));
        plan.replacement_lengths.push_back(units<Ch>(replacement.at(i)->text));
    }
    plan.filled = (flags & FIND_QUESTION_ANY) != 0;

    // 3. Ask about each match; add up the new length.
    const int32_t n = plan.portion_count;
    auto row = [&](int32_t m) { return rows.data() + static_cast<size_t>(m) * n; };
    // A match reaches from the start of its first portion to the end of its last one.
    auto match_end = [&](int32_t m) { return row(m)[n - 1] + plan.find_lengths[n - 1]; };
    std::vector<uint8_t> accepted(static_cast<size_t>(matches), 0);
    int64_t new_length = length;
    int32_t replaced = 0;
    const bool asking = job.callback && !job.decline_all;
    for (int32_t m = skip; m < matches; ++m) {
        const int32_t match_start = row(m)[0];
        // This first pass only measures; the length is needed for the preview and for the total.
        const int32_t replacement_length = plan.build(row(m), nullptr);
        if (asking) {
            // The preview is exactly the text that will be written.
            Ch* out = reinterpret_cast<Ch*>(
                job.preview.set_length(static_cast<int32_t>(sizeof(Ch)) * replacement_length));
            plan.build(row(m), out);
        }
        if (declined(target, job, match_start, match_end(m) - match_start))
            continue;
        accepted[static_cast<size_t>(m)] = 1;
        ++replaced;
        // Turning "a12b" into "x12y12z" adds 7 - 4 = 3 units.
        new_length += replacement_length - (match_end(m) - match_start);
    }
    if (replaced == 0)
        return first_only ? -1 : 0;

    // 4. Build the new text in one buffer and take it over.
    String result;
    if (new_length > 0) {
        const int32_t w = static_cast<int32_t>(sizeof(Ch));
        Ch* out = reinterpret_cast<Ch*>(result.set_length_exact(w * static_cast<int32_t>(new_length)));
        const Ch* text = plan.text;
        int32_t read = 0;
        int32_t write = 0;
        for (int32_t m = skip; m < matches; ++m) {
            // A declined match leaves read where it is, so its text is copied along with the next
            // unchanged stretch.
            if (!accepted[static_cast<size_t>(m)])
                continue;
            const int32_t match_start = row(m)[0];
            std::memcpy(out + write, text + read, sizeof(Ch) * static_cast<size_t>(match_start - read));
            write += match_start - read;
            // write is already an offset in the new text, so earlier length changes need no
            // correction here.
            job.last_position = write;
            write += plan.build(row(m), out + write);
            read = match_end(m);
        }
        std::memcpy(out + write, text + read, sizeof(Ch) * static_cast<size_t>(length - read));
    } else {
        job.last_position = 0;
    }
    // The target gives up its old text only now, because plan.text was read until the last copy.
    target.take(result);
    return first_only ? job.last_position : replaced;
}

template <typename Ch> int32_t engine(String& target, FindReplaceJob& job)
{
    // The engines work with the start of an occurrence, so the flag that asks for its end is
    // removed. It is cleared in the job itself and stays cleared for the caller.
    job.flags &= ~FIND_RETURN_END;
    const int32_t nothing = (job.flags & FIND_REPLACE_FIRST_ONLY) ? -1 : 0;
    // An empty find text or a limit of 0 or less ends here with the text untouched.
    if (job.limit <= 0 || units<Ch>(job.find) <= 0)
        return nothing;
    if (job.flags & FIND_WILDCARD)
        return wildcard_engine<Ch>(target, job);
    return literal_engine<Ch>(target, job);
}

// Packs loose arguments into a job that lives for this call only, so last_position and preview do
// not reach the caller.
template <typename Ch>
int32_t run_job(String& target, const Ch* find, int32_t find_length, const Ch* replacement,
    int32_t replacement_length, FindFlags flags, int32_t start, int32_t limit, int32_t skip)
{
    FindReplaceJob job;
    job.flags = flags;
    job.start = start;
    job.limit = limit;
    job.skip = skip;
    // 0x7fffffff stands for a zero-terminated text, measured here. An explicit length allows zeros
    // inside the text.
    if (find_length == 0x7fffffff)
        find_length = cstr_len(find);
    if (replacement_length == 0x7fffffff)
        replacement_length = cstr_len(replacement);
    // A null or empty find text leaves job.find empty, and engine() then replaces nothing. An
    // empty replacement is valid and deletes the occurrences.
    if (find && find_length > 0)
        set_units(job.find, find, find_length);
    if (replacement && replacement_length > 0)
        set_units(job.replacement, replacement, replacement_length);
    return engine<Ch>(target, job);
}

// A unit count as a byte count, keeping 0x7fffffff ("to the end") and never overflowing.
int32_t unit_count_to_bytes(int32_t count)
{
    // 0x3ffffffe still doubles to 0x7ffffffc; from the next count on, the result is "to the end".
    return count >= 0x3fffffff ? 0x7fffffff : 2 * count;
}

} // namespace

// ---- Range replacements ----

bool String::replace(int32_t pos, int32_t count, const String& text)
{
    CV_TEXT_APPENDS_STRING(text);
    return replace_bytes(pos, count, text.data(), text.length());
}

bool String::replace_fill(int32_t pos, int32_t count, char byte, int32_t n)
{
    // splice makes room for n bytes in place of the old range, so the fill has to follow it. If it
    // refuses, nothing is written.
    if (!splice(pos, count, n))
        return false;
    if (n > 0)
        std::memset(m_data + pos, static_cast<uint8_t>(byte), static_cast<size_t>(n));
    return true;
}

bool String::replace_repeat(int32_t pos, int32_t count, const char* text, int32_t n)
{
    const int64_t piece = cstr_len(text);
    // The product of two 32-bit values cannot overflow in 64 bits, so the check below sees the
    // true size. A negative n with a non-empty text gives a negative total and is refused.
    const int64_t total = piece * n;
    if (total < 0 || total > 0x7ffffff0)
        return false;
    if (!splice(pos, count, static_cast<int32_t>(total)))
        return false;
    // Piece i begins at pos + i * piece: "ab" three times at position 4 goes to 4, 6 and 8. The
    // text is read after the splice has rearranged the buffer, so it must not point into this
    // String.
    for (int32_t i = 0; i < n && piece > 0; ++i)
        std::memcpy(m_data + pos + i * piece, text, static_cast<size_t>(piece));
    return true;
}

bool String::replace_wide_units(int32_t pos, int32_t count, const char16_t* units, int32_t n)
{
    CV_TEXT_READS(wide);
    // Values up to 0x3fffffff double to at most 0x7ffffffe and still fit in 32 bits.
    if (pos < 0 || pos > 0x3fffffff || n < 0 || n > 0x3fffffff)
        return false;
    // Null units count as an empty text, so the range is simply removed.
    return replace_bytes(2 * pos, unit_count_to_bytes(count), units, units ? 2 * n : 0);
}

bool String::replace_wide(int32_t pos, int32_t count, const String& text)
{
    CV_TEXT_READS(wide);
    CV_TEXT_READS_IN(text, wide);
    return replace_wide_units(pos, count, text.data_wide(), text.length_wide());
}

int32_t String::replace_wcstr(int32_t pos, int32_t count, const char16_t* text)
{
    CV_TEXT_READS(wide);
    const int32_t n = cstr_len(text);
    replace_wide_units(pos, count, text, n);
    // Gives the length of text in units, whatever replace_wide_units answered.
    return n;
}

bool String::replace_wide_unit(int32_t pos, int32_t count, char16_t unit)
{
    CV_TEXT_READS(wide);
    return replace_wide_units(pos, count, &unit, 1);
}

bool String::replace_fill_wide(int32_t pos, int32_t count, char16_t unit, int32_t n)
{
    CV_TEXT_READS(wide);
    if (pos < 0 || pos > 0x3fffffff || n < 0 || n > 0x3fffffff)
        return false;
    if (!splice(2 * pos, unit_count_to_bytes(count), 2 * n))
        return false;
    // Taken after the splice, which may have moved the buffer.
    char16_t* out = reinterpret_cast<char16_t*>(m_data + 2 * pos);
    for (int32_t i = 0; i < n; ++i)
        out[i] = unit;
    return true;
}

// ---- Character replacements ----

int32_t String::replace_char(char from, char to, bool case_sensitive)
{
    CV_TEXT_READS(narrow);
    int32_t count = 0;
    const int folded = char_to_upper_ascii(static_cast<uint8_t>(from));
    for (int32_t i = 0; i < m_length; ++i) {
        const char c = m_data[i];
        // Both sides are folded only when case is ignored; then 'a' also catches 'A'. A character
        // that already equals the new one is counted too.
        if (c == from || (!case_sensitive && char_to_upper_ascii(static_cast<uint8_t>(c)) == folded)) {
            m_data[i] = to;
            ++count;
        }
    }
    return count;
}

int32_t String::replace_wide_char(char16_t from, char16_t to, bool case_sensitive)
{
    CV_TEXT_READS(wide);
    int32_t count = 0;
    const int folded = wchar_to_upper(from);
    char16_t* text = buffer_wide();
    // m_length counts bytes, so half of it is the number of units.
    for (int32_t i = 0; i < m_length / 2; ++i) {
        const char16_t c = text[i];
        if (c == from || (!case_sensitive && wchar_to_upper(c) == folded)) {
            text[i] = to;
            ++count;
        }
    }
    return count;
}

int32_t String::replace_char_by_text(char byte, const char* text, FindFlags flags)
{
    CV_TEXT_READS(narrow);
    const int32_t n = cstr_len(text);
    flags &= ~FIND_RETURN_END;
    int32_t count = 0;
    // The search resumes behind the inserted text, so a text that contains the byte is not
    // expanded again. With n = 2 and a hit at 1 it goes on at 3, where the character after the hit
    // now stands.
    for (int32_t p = find_char(byte, 0, flags); p >= 0; p = find_char(byte, p + n, flags)) {
        replace_bytes(p, 1, text, n);
        ++count;
    }
    return count;
}

int32_t String::replace_wide_char_by_text(char16_t unit, const char16_t* text, FindFlags flags)
{
    CV_TEXT_READS(wide);
    const int32_t n = cstr_len(text);
    flags &= ~FIND_RETURN_END;
    int32_t count = 0;
    // Here p and n are units. An empty text has n = 0, so the search resumes at p, where the
    // following unit has moved up.
    for (int32_t p = find_wide_char(unit, 0, flags); p >= 0; p = find_wide_char(unit, p + n, flags)) {
        replace_wide_units(p, 1, text, n);
        ++count;
    }
    return count;
}

int32_t String::double_char(char byte)
{
    const char twice[3] = { byte, byte, 0 };
    // This comes to an end because the search goes on behind both copies.
    return replace_char_by_text(byte, twice, 0);
}

int32_t String::replace_text_by_unit(const char16_t* text, char16_t unit, FindFlags flags)
{
    CV_TEXT_READS(wide);
    const int32_t n = cstr_len(text);
    if (n <= 0)
        return 0;
    // The loop removes exactly n units and walks forward, so flags that could change the match
    // length, the direction or the reported position are cleared.
    flags &= ~(FIND_RETURN_END | FIND_BACKWARD | FIND_WILDCARD);
    int32_t count = 0;
    // p + 1 lies just behind the unit written, so that unit cannot become part of a later match.
    for (int32_t p = find_wide(text, 0, flags, n); p >= 0; p = find_wide(text, p + 1, flags, n)) {
        replace_wide_units(p, n, &unit, 1);
        ++count;
    }
    return count;
}

// ---- Whole texts ----

bool String::replace_first(const char* find_text, const char* replacement)
{
    CV_TEXT_READS(narrow);
    const int32_t p = find(find_text);
    if (p < 0)
        return false;
    return replace_bytes(p, cstr_len(find_text), replacement, cstr_len(replacement));
}

bool String::replace_first_wide(const char16_t* find_text, const char16_t* replacement)
{
    CV_TEXT_READS(wide);
    const int32_t p = find_wide(find_text);
    if (p < 0)
        return false;
    return replace_wide_units(p, cstr_len(find_text), replacement, cstr_len(replacement));
}

bool String::replace_prefix_wide(const char16_t* text, const char16_t* replacement, uint32_t flags)
{
    CV_TEXT_READS(wide);
    // Bit 0 of flags chooses the comparison that ignores case; other bits have no effect.
    const bool match = (flags & 1) ? starts_with_wide_nocase(text) : starts_with_wide(text);
    if (!match)
        return false;
    return replace_wide_units(0, cstr_len(text), replacement, cstr_len(replacement));
}

int32_t String::replace_lines_wide(const char16_t* text, const char16_t* replacement, uint32_t flags)
{
    CV_TEXT_READS(wide);
    const int32_t n = cstr_len(text);
    const int32_t r = cstr_len(replacement);
    const char16_t* w = data_wide();
    const int32_t length = length_wide();
    // One pass collects the matching lines; the text is rebuilt once when any matched.
    std::vector<int32_t> starts;
    for (int32_t i = 0; i <= length;) {
        int32_t end = i;
        while (end < length && !is_line_break(w[end]))
            ++end;
        // The whole line must equal the text, so the lengths are compared first and a line that
        // merely contains it is passed by. n > 0 keeps an empty text from matching empty lines.
        if (end - i == n && n > 0) {
            const bool equal = (flags & 1) ? wcstr_compare_nocase(w + i, text, n) == 0
                                           : wmemory_compare(w + i, text, n) == 0;
            if (equal)
                starts.push_back(i);
        }
        if (end >= length)
            break;
        i = end + line_break_length(w, length, end);
    }
    if (starts.empty())
        return 0;
    String result;
    // Replacing the line "ab" by "x" in the lines "ab", "c", "ab" with one-unit breaks: length 7,
    // two matches at 0 and 5, so 7 + 2 * (1 - 2) = 5.
    const int64_t new_length = length + static_cast<int64_t>(starts.size()) * (r - n);
    if (new_length > 0) {
        char16_t* out = result.set_length_exact_wide(static_cast<int32_t>(new_length));
        int32_t read = 0;
        int32_t write = 0;
        for (const int32_t s : starts) {
            std::memcpy(out + write, w + read, 2 * static_cast<size_t>(s - read));
            write += s - read;
            std::memcpy(out + write, replacement, 2 * static_cast<size_t>(r));
            write += r;
            // Only the line's own text is passed over. Its break is copied with the next stretch,
            // so existing line breaks are kept.
            read = s + n;
        }
        std::memcpy(out + write, w + read, 2 * static_cast<size_t>(length - read));
    }
    // w points into the old text, so the new one is taken over only after the last copy.
    take(result);
    return static_cast<int32_t>(starts.size());
}

// ---- The engine and its wrappers ----

int32_t String::find_replace_job(FindReplaceJob& job)
{
    // Works on the caller's own job, which is how a callback, decline_all and last_position come
    // into use; the wrappers below offer none of these.
    return engine<char>(*this, job);
}

int32_t String::find_replace_job_wide(FindReplaceJob& job)
{
    return engine<char16_t>(*this, job);
}

int32_t String::find_replace(const char* find_text, const char* replacement, FindFlags flags, int32_t start,
    int32_t limit, int32_t skip)
{
    CV_TEXT_READS(narrow);
    // Both texts are measured up to their terminating zero by run_job.
    return run_job<char>(*this, find_text, 0x7fffffff, replacement, 0x7fffffff, flags, start, limit, skip);
}

int32_t String::find_replace_string(const char* find_text, const String& replacement, FindFlags flags,
    int32_t start, int32_t limit, int32_t skip)
{
    CV_TEXT_READS(narrow);
    // The replacement's length is passed along, so zeros inside it are kept, while the find text
    // still ends at its first zero.
    return run_job<char>(
        *this, find_text, 0x7fffffff, replacement.data(), replacement.length(), flags, start, limit, skip);
}

int32_t String::find_replace_bytes(const char* find_text, int32_t find_length, const char* replacement,
    int32_t replacement_length, FindFlags flags, int32_t start, int32_t limit, int32_t skip)
{
    return run_job<char>(
        *this, find_text, find_length, replacement, replacement_length, flags, start, limit, skip);
}

int32_t String::find_replace_by_char(const char* find_text, char replacement, FindFlags flags, int32_t start)
{
    CV_TEXT_READS(narrow);
    // The explicit length of 1 makes a zero character a valid replacement. A find text of one
    // character takes the in-place path, a longer one the shrinking rewrite.
    return run_job<char>(*this, find_text, 0x7fffffff, &replacement, 1, flags, start, 0x7fffffff, 0);
}

int32_t String::find_replace_wide(const char16_t* find_text, const char16_t* replacement, FindFlags flags,
    int32_t start, int32_t limit, int32_t skip)
{
    CV_TEXT_READS(wide);
    return run_job<char16_t>(
        *this, find_text, 0x7fffffff, replacement, 0x7fffffff, flags, start, limit, skip);
}

int32_t String::find_replace_wide_string(const char16_t* find_text, const String& replacement,
    FindFlags flags, int32_t start, int32_t limit, int32_t skip)
{
    CV_TEXT_READS(wide);
    return run_job<char16_t>(*this, find_text, 0x7fffffff, replacement.data_wide(), replacement.length_wide(),
        flags, start, limit, skip);
}

int32_t String::find_replace_wide_units(const char16_t* find_text, int32_t find_units,
    const char16_t* replacement, int32_t replacement_units, FindFlags flags, int32_t start, int32_t limit,
    int32_t skip)
{
    CV_TEXT_READS(wide);
    // Lengths and start are in UTF-16 units, and either length may be 0x7fffffff to have that text
    // measured.
    return run_job<char16_t>(
        *this, find_text, find_units, replacement, replacement_units, flags, start, limit, skip);
}
