// Operations that treat a String's text as lines or words: counting and measuring lines, reading,
// deleting and finding a line, sorting, reversing, shuffling and indenting all lines, sentence spacing,
// word bounds and word steps, and visible characters of UTF-16 text.
//
// Reordering lines keeps the text's shape: when the last line has no line break, it gets the break of
// the line before it while it moves, and whichever line ends up last gives its break up, so a line is
// never glued onto its neighbour.

#include "framework/containers/deque.h"
#include "framework/containers/list.h"
#include "framework/core/random.h"
#include "framework/core/string.h"
#include "framework/core/string_collection.h"
#include "framework/core/string_internal.h"
#include "framework/core/text_internal.h"
#include "framework/core/text_search.h"
#include "framework/core/text_tools.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace text_internal;

// The cast to uint8_t keeps bytes from 0x80 up out of the negative range where char is signed, so
// char_is_word is given a value from 0 to 255.
template <typename Ch> bool is_word(Ch c)
{
    if constexpr (sizeof(Ch) == 1)
        return char_is_word(static_cast<uint8_t>(c), false);
    else
        return wchar_is_word(c);
}

// Space and tab, no line breaks: removing an indent or taking in the blanks after a word therefore
// stays within its line.
template <typename Ch> bool is_blank(Ch c)
{
    return c == Ch(' ') || c == Ch('\t');
}

// One line of a text: [start, content_end) is its text, [content_end, end) its line break.
struct LineRange {
    // Offsets count units of Ch, not bytes, with start <= content_end <= end. Where end equals
    // content_end the line has no break, which cut_lines gives for the last line alone: its scan
    // stops before the end of the text just at a break or at a zero that ends a line.
    int32_t start;
    int32_t content_end;
    int32_t end;
};

// Cuts a text into lines that keep their breaks; a zero character also ends a line when asked.
template <typename Ch> std::vector<LineRange> cut_lines(const Ch* t, int32_t length, bool zero_ends_line)
{
    // The ranges touch and cover the text without gaps, so copying them in order gives the text
    // back. A break at the very end opens no further line: "a\n" gives one line, "\n\n" gives two
    // empty ones, and an empty text gives none.
    std::vector<LineRange> lines;
    int32_t i = 0;
    while (i < length) {
        int32_t e = i;
        while (e < length && !is_line_break(t[e]) && !(zero_ends_line && t[e] == 0))
            ++e;
        // Past a zero the step is one unit; past a break it is whatever line_break_length says, so
        // a break of two units stays whole. The step has to be at least 1 here, or the loop would
        // stand still.
        int32_t next = e;
        if (e < length)
            next = t[e] == 0 ? e + 1 : e + line_break_length(t, length, e);
        lines.push_back({ i, e, next });
        i = next;
    }
    return lines;
}

// Joins the lines in the given order. A line without a break that does not end up last borrows the
// break of the line that stood before it in the text (CR LF when there is none), and the line that ends
// up last drops its break when the text did not end with one.
template <typename Ch>
void join_lines(
    const Ch* t, const std::vector<LineRange>& lines, const std::vector<int32_t>& order, String& out)
{
    // order must hold each index from 0 to n - 1 once. Example: "a\nb\nc" with order 2, 1, 0 is an
    // open-ended text, so "c" borrows the "\n" of "b", and "a", now last, loses its own: the
    // result is "c\nb\na".
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    const int32_t n = static_cast<int32_t>(lines.size());
    const bool open_end = n > 0 && lines[n - 1].end == lines[n - 1].content_end;
    const Ch crlf[2] = { Ch('\r'), Ch('\n') };
    const Ch* borrowed = crlf;
    int32_t borrowed_length = 2;
    // With zero-ended lines the borrowed break can be a zero character, since it is copied from
    // the line before whatever that line ends with.
    if (open_end && n > 1) {
        borrowed = t + lines[n - 2].content_end;
        borrowed_length = lines[n - 2].end - lines[n - 2].content_end;
    }
    // This sum must follow the same cases as the copying loop below, as the buffer gets exactly
    // this length. The length can differ from the old one when breaks are mixed: "a\r\nb\nc"
    // reversed becomes "c\nb\na", 5 units in place of 6.
    int64_t total = 0;
    for (int32_t k = 0; k < n; ++k) {
        const LineRange& line = lines[order[k]];
        const bool last = k == n - 1;
        total += line.content_end - line.start;
        if (!(open_end && last))
            total += line.end > line.content_end ? line.end - line.content_end : borrowed_length;
    }
    // Built apart from out, because reorder_lines and shuffle_plain pass the String that t points
    // into; its text must stay readable until the last line is copied.
    String result;
    if (total > 0) {
        // set_length is given bytes, hence the factor w, while o and p count units.
        Ch* o = reinterpret_cast<Ch*>(result.set_length(static_cast<int32_t>(w * total)));
        int32_t p = 0;
        for (int32_t k = 0; k < n; ++k) {
            const LineRange& line = lines[order[k]];
            const bool last = k == n - 1;
            std::memcpy(
                o + p, t + line.start, sizeof(Ch) * static_cast<size_t>(line.content_end - line.start));
            p += line.content_end - line.start;
            if (open_end && last)
                continue;
            if (line.end > line.content_end) {
                std::memcpy(o + p, t + line.content_end,
                    sizeof(Ch) * static_cast<size_t>(line.end - line.content_end));
                p += line.end - line.content_end;
            } else {
                std::memcpy(o + p, borrowed, sizeof(Ch) * static_cast<size_t>(borrowed_length));
                p += borrowed_length;
            }
        }
    }
    out.take(result);
}

template <typename Ch> int32_t line_count_impl(const Ch* t, int32_t length, bool trailing)
{
    // An empty text has no lines, but a text of length 1 or more has at least one, even when its
    // first character is a zero and the loop below ends at once.
    if (length <= 0)
        return 0;
    int32_t breaks = 0;
    int32_t i = 0;
    bool ends_with_break = false;
    // Counting ends at the first zero character, unlike cut_lines for sorting, which goes on to
    // the full length.
    while (i < length && t[i] != 0) {
        const int32_t b = line_break_length(t, length, i);
        if (b > 0) {
            ++breaks;
            i += b;
            ends_with_break = true;
        } else {
            ++i;
            ends_with_break = false;
        }
    }
    // The flag decides whether a final break opens another line: "a\nb\n" has 2 breaks and gives 3
    // without trailing and 2 with it. "a\nb" gives 2 either way.
    if (!trailing)
        return breaks + 1;
    return breaks + (ends_with_break ? 0 : 1);
}

// Walks the lines, counting runs of break characters as one separator, and keeps the first line with
// the largest measure.
template <typename Ch, typename Measure>
int32_t best_line(const Ch* t, int32_t length, int32_t* index, Measure measure)
{
    // Since a run of breaks is passed over at once, empty lines between others are not measured; a
    // text that begins with a break still has its empty first line measured, at index 0.
    int32_t best = 0;
    int32_t best_index = -1;
    int32_t i = 0;
    while (i < length) {
        int32_t e = i;
        while (e < length && !is_line_break(t[e]))
            ++e;
        const int32_t m = measure(t + i, e - i);
        // The test on best_index lets the first line in even when its measure is 0, and the strict
        // comparison keeps the earlier of two equal lines: "ab\n\ncd" measured by length gives 2
        // at index 0.
        if (best_index < 0 || m > best) {
            best = m;
            best_index = i;
        }
        while (e < length && is_line_break(t[e]))
            ++e;
        i = e;
    }
    // The index is the line's offset in units, not its line number, and -1 for an empty text,
    // where the result is 0.
    if (index)
        *index = best_index;
    return best_index < 0 ? 0 : best;
}

template <typename Ch> bool delete_line_impl(String& s, int32_t& position)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    // position may equal length, which means the end of the last line. A position outside the text
    // changes nothing.
    if (position < 0 || position > length)
        return false;
    // Going back, a zero character bounds the line as a break does; going forward, just a break or
    // the end of the text does.
    int32_t start = position;
    while (start > 0 && t[start - 1] != 0 && !is_line_break(t[start - 1]))
        --start;
    int32_t e = position;
    while (e < length && !is_line_break(t[e]))
        ++e;
    // At the end of the text this counts on line_break_length answering 0, so that e stays within
    // the text.
    e += line_break_length(t, length, e);
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    if (e > start)
        s.replace_bytes(w * start, w * (e - start), nullptr, 0);
    // The position now stands at the line that followed, so calling again deletes that one. In
    // "a\nbc\nd", position 3 gives start 2 and e 5; "a\nd" is left with position 2. The result is
    // true even when there was nothing to remove, as at the end of a text that ends with a break.
    position = start;
    return true;
}

template <typename Ch> int32_t reorder_lines(String& s, bool sort, bool descending)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    // Reversal also ends a line at a zero character.
    std::vector<LineRange> lines = cut_lines(t, length, !sort);
    // The result is the number of lines, not of lines moved. With none or one the text is left as
    // it is.
    const int32_t n = static_cast<int32_t>(lines.size());
    if (n <= 1)
        return n;
    // Indices are reordered rather than ranges, since join_lines needs the lines in their text
    // order to find the break to borrow.
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    if (sort) {
        // Ignoring case first, then exactly, then by the earlier order (stable).
        auto compare = [&](int32_t a, int32_t b) -> int {
            const LineRange& x = lines[static_cast<size_t>(a)];
            const LineRange& y = lines[static_cast<size_t>(b)];
            const int32_t xl = x.content_end - x.start;
            const int32_t yl = y.content_end - y.start;
            const int32_t common = std::min(xl, yl);
            int r;
            if constexpr (sizeof(Ch) == 1)
                r = memory_compare_nocase(t + x.start, t + y.start, common);
            else
                r = wcstr_compare_nocase(t + x.start, t + y.start, common);
            // The comparison so far covered the common length, so a line that begins another goes
            // first: "ab" against "abc" compares 2 units as equal, then 2 < 3 gives -1. Past this
            // step a zero means equal lengths, so common spans both lines in full.
            if (r == 0)
                r = xl < yl ? -1 : xl > yl ? 1 : 0;
            if (r == 0) {
                if constexpr (sizeof(Ch) == 1)
                    r = memory_compare(t + x.start, t + y.start, common);
                else
                    r = wmemory_compare(t + x.start, t + y.start, common);
            }
            return r;
        };
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            const int r = compare(a, b);
            // Swapping the sign, rather than reversing a finished ascending order, keeps lines
            // with equal text in their earlier order in both directions. Their breaks may still
            // differ, as compare does not look at them.
            return descending ? r > 0 : r < 0;
        });
    } else {
        std::reverse(order.begin(), order.end());
    }
    join_lines(t, lines, order, s);
    return n;
}

template <typename Ch> int32_t indent_lines_impl(String& s, int32_t count, Ch ch)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    if (length <= 0 || count == 0)
        return 0;
    // A positive count puts that many ch before each line, empty ones included. A negative count
    // takes up to -count spaces or tabs off each line's start, whatever ch is.
    const std::vector<LineRange> lines = cut_lines(t, length, false);
    std::vector<int32_t> drop(lines.size(), 0);
    int64_t total = length;
    int32_t changed = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (count > 0) {
            total += count;
            ++changed;
        } else {
            int32_t d = 0;
            // The bound at content_end stops a line shorter than the wanted cut at its own break.
            // With count -1, "a\r\n\tb" gets drops of 0 and 1: total goes from 5 to 4 and one line
            // counts as changed.
            while (d < -count && lines[k].start + d < lines[k].content_end && is_blank(t[lines[k].start + d]))
                ++d;
            drop[k] = d;
            total -= d;
            changed += d > 0;
        }
    }
    // Happens when removing found no line with a leading blank; the String is then not rewritten.
    if (changed == 0)
        return 0;
    String result;
    // Removing can leave nothing, as with a text of a single tab; the String then takes the empty
    // result.
    if (total > 0) {
        Ch* o = reinterpret_cast<Ch*>(result.set_length(static_cast<int32_t>(sizeof(Ch) * total)));
        int32_t p = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
            // Runs zero times for a negative count, so one loop serves both directions, with drop
            // holding zeros when indenting.
            for (int32_t i = 0; i < count; ++i)
                o[p++] = ch;
            const int32_t from = lines[k].start + drop[k];
            std::memcpy(o + p, t + from, sizeof(Ch) * static_cast<size_t>(lines[k].end - from));
            p += lines[k].end - from;
        }
    }
    s.take(result);
    return changed;
}

template <typename Ch> int32_t sentence_spacing_impl(String& s)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    // First pass: the new length and the number of spaces inserted and removed.
    auto run_after = [&](int32_t i) {
        int32_t e = i;
        while (e < length && t[e] == Ch(' '))
            ++e;
        return e - i;
    };
    // Gives the spaces to keep: 2 after a full stop, 1 elsewhere. It looks at the old text, not at
    // what has been written, so both passes get the same answer and the second fills exactly total
    // units.
    auto wanted = [&](int32_t i, int32_t run) -> int32_t {
        // i is the first space of a run of run spaces.
        if (i > 0 && t[i - 1] == Ch('.'))
            return run == 1 ? 2 : run >= 3 ? 2 : run;
        return run >= 2 ? 1 : run;
    };
    // Example: in "a. b   c" the single space after the stop becomes 2 and the run of 3 becomes 1,
    // so the length goes from 8 to 7 and changes is 1 + 2 = 3. It counts spaces, not places. A run
    // keeps at least one space, so total is above 0 whenever something changes.
    int64_t total = 0;
    int32_t changes = 0;
    for (int32_t i = 0; i < length;) {
        if (t[i] != Ch(' ')) {
            ++total;
            ++i;
            continue;
        }
        const int32_t run = run_after(i);
        const int32_t keep = wanted(i, run);
        total += keep;
        changes += keep > run ? keep - run : run - keep;
        i += run;
    }
    if (changes == 0)
        return 0;
    String result;
    Ch* o = reinterpret_cast<Ch*>(result.set_length(static_cast<int32_t>(sizeof(Ch) * total)));
    int32_t p = 0;
    for (int32_t i = 0; i < length;) {
        if (t[i] != Ch(' ')) {
            o[p++] = t[i++];
            continue;
        }
        const int32_t run = run_after(i);
        for (int32_t k = wanted(i, run); k > 0; --k)
            o[p++] = Ch(' ');
        i += run;
    }
    s.take(result);
    return changes;
}

template <typename Ch> int32_t shuffle_plain(String& s)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    // Lines end at zero characters too, as in reversal, and join_lines then settles the breaks, so
    // a last line without one can move up without running into the next.
    std::vector<LineRange> lines = cut_lines(t, length, true);
    const int32_t n = static_cast<int32_t>(lines.size());
    if (n <= 1)
        return n;
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    // Each position is swapped with one drawn from the whole list.
    for (int32_t i = 0; i < n; ++i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(random_below(n))]);
    join_lines(t, lines, order, s);
    return n;
}

template <typename Ch>
bool word_bounds_impl(
    const Ch* t, int32_t length, int32_t position, int32_t* start, int32_t* end, uint32_t flags)
{
    // The two failures differ: a position outside the text sets both results to -1, while a
    // position inside it that touches no word leaves them as the caller had them.
    if (position < 0 || position > length) {
        if (start)
            *start = -1;
        if (end)
            *end = -1;
        return false;
    }
    // A position just behind a word still belongs to it: in "ab cd", position 2 takes 'b' as the
    // anchor and gives 0 to 2, or 0 to 3 with flag 0x1. The character at the position is tried
    // first, so between two candidates the one on the right wins.
    int32_t anchor;
    if (position < length && is_word(t[position]))
        anchor = position;
    else if (position > 0 && is_word(t[position - 1]))
        anchor = position - 1;
    else
        return false;
    int32_t b = anchor;
    while (b > 0 && is_word(t[b - 1]))
        --b;
    int32_t e = anchor;
    while (e < length && is_word(t[e]))
        ++e;
    if (flags & 0x1)
        while (e < length && is_blank(t[e]))
            ++e;
    if (start)
        *start = b;
    if (end)
        *end = e;
    return true;
}

template <typename Ch>
void skip_forward(const Ch* t, int32_t length, int32_t& p, bool whitespace, bool blanks)
{
    if (whitespace)
        while (p < length && is_space(t[p]))
            ++p;
    if (blanks)
        while (p < length && is_blank(t[p]))
            ++p;
}

template <typename Ch> void skip_backward(const Ch* t, int32_t& p, bool whitespace, bool blanks)
{
    if (whitespace)
        while (p > 0 && is_space(t[p - 1]))
            --p;
    if (blanks)
        while (p > 0 && is_blank(t[p - 1]))
            --p;
}

template <typename Ch> bool next_word_impl(const Ch* t, int32_t length, int32_t& position, uint32_t flags)
{
    // Flags 0x1 and 0x4 skip whitespace or blanks before the step, 0x2 and 0x8 after it.
    // previous_word_impl uses the same bits, with before and after meant in its own direction.
    int32_t p = position < 0 ? 0 : position;
    skip_forward(t, length, p, flags & 0x1, flags & 0x4);
    int32_t found = -1;
    if (p < length && is_word(t[p])) {
        int32_t e = p;
        while (e < length && is_word(t[e]))
            ++e;
        // A stop that ends a sentence goes with its word: from 0 in "Hi. You" the step ends at 3,
        // or at 4 with flag 0x2. In "3.14" no space follows the point, so the step ends before it.
        // Testing e + 1 first keeps both reads inside the text.
        if (e + 1 < length && (t[e] == Ch('.') || t[e] == Ch('!') || t[e] == Ch('?')) && t[e + 1] == Ch(' '))
            ++e;
        // A word that runs up to the end of the text has no step after it: the position goes to
        // length and the result is false. A caller that handles words in a loop still has the
        // piece from its old position to length to deal with.
        found = e < length ? e : -1;
    } else {
        for (int32_t e = p; e < length; ++e) {
            if (is_space(t[e])) {
                found = e;
                break;
            }
        }
    }
    if (found <= 0) {
        position = length;
        return false;
    }
    skip_forward(t, length, found, flags & 0x2, flags & 0x8);
    position = found;
    return true;
}

template <typename Ch> bool previous_word_impl(const Ch* t, int32_t length, int32_t& position, uint32_t flags)
{
    // A position beyond the text counts as its end. At 0 or below there is nowhere to go, which is
    // the one case that gives false; reaching the start gives true with position 0.
    int32_t p = position > length ? length : position;
    if (p <= 0)
        return false;
    skip_backward(t, p, flags & 0x1, flags & 0x4);
    // From here p is the character before the position, and its kind decides how far to go. It is
    // -1 when the skip used up the whole beginning of the text.
    --p;
    if (p < 0) {
        position = 0;
        return true;
    }
    int32_t q = p - 1;
    if (is_word(t[p])) {
        while (q >= 0 && is_word(t[q]))
            --q;
    } else {
        // Starting on something other than a word character, the step goes back to just behind the
        // previous whitespace, passing words on its way. In "x ab cd", from 5 without flags, p is
        // the space at 4; the loop passes 'b' and 'a' and stops at 1, so the position becomes 2.
        while (q >= 0 && !is_space(t[q]))
            --q;
    }
    if (q < 0) {
        position = 0;
        return true;
    }
    p = q + 1;
    skip_backward(t, p, flags & 0x2, flags & 0x8);
    position = p;
    return true;
}

template <typename Ch> int32_t split_at_zeros_impl(const Ch* t, int32_t length, Collection<String>& receiver)
{
    // An empty piece ends the list, as in a block of zero-terminated strings closed by a second
    // zero: "a", "b", two zeros and "c" give just "a" and "b". The last piece needs no zero, since
    // length bounds it as well.
    int32_t count = 0;
    int32_t i = 0;
    while (i < length && t[i] != 0) {
        int32_t e = i;
        while (e < length && t[e] != 0)
            ++e;
        String piece;
        piece.assign_bytes(t + i, static_cast<int32_t>(sizeof(Ch)) * (e - i));
        receiver.add_ptr(&piece);
        ++count;
        i = e + 1;
    }
    return count;
}

} // namespace

// ---- Counting and measuring ----

int32_t String::line_count_trailing() const
{
    CV_TEXT_READS(narrow);
    return line_count_impl(data(), m_length, true);
}

int32_t String::line_count_trailing_wide() const
{
    CV_TEXT_READS(wide);
    return line_count_impl(data_wide(), length_wide(), true);
}

// A break at the end opens one more, empty line here: "a\n" counts as 2, where line_count_trailing
// gives 1.
int32_t String::line_count() const
{
    CV_TEXT_READS(narrow);
    return line_count_impl(data(), m_length, false);
}

int32_t String::line_count_wide() const
{
    CV_TEXT_READS(wide);
    return line_count_impl(data_wide(), length_wide(), false);
}

// The length is in bytes, without the break; index may be null.
int32_t String::longest_line(int32_t* index) const
{
    CV_TEXT_READS(narrow);
    return best_line(data(), m_length, index, [](const char*, int32_t n) { return n; });
}

int32_t String::longest_line_wide(int32_t* index) const
{
    CV_TEXT_READS(wide);
    return best_line(data_wide(), length_wide(), index, [](const char16_t*, int32_t n) { return n; });
}

int32_t String::line_with_most_words(int32_t* index) const
{
    CV_TEXT_READS(narrow);
    return best_line(
        data(), m_length, index, [](const char* t, int32_t n) { return memory_count_words(t, n); });
}

int32_t String::line_with_most_words_wide(int32_t* index) const
{
    CV_TEXT_READS(wide);
    return best_line(data_wide(), length_wide(), index,
        [](const char16_t* t, int32_t n) { return wmemory_count_words(t, n); });
}

int32_t String::visible_length_wide() const
{
    CV_TEXT_READS(wide);
    const char16_t* t = data_wide();
    int32_t visible = 0;
    for (int32_t i = 0; i < length_wide(); ++i)
        visible += !wchar_is_combining_mark(t[i]);
    return visible;
}

// ---- Lines at a position ----

bool String::read_line_at(String& line, int32_t& position) const
{
    // Meant for a loop that starts at 0 and ends on false. An empty line gives true with an empty
    // line String. The line must be another String than this one, because the text and its length
    // are still read after line is written.
    if (position < 0 || position >= m_length)
        return false;
    const char* t = data();
    int32_t e = position;
    while (e < m_length && !is_line_break(t[e]))
        ++e;
    // The copy ends at a zero character, but the position still moves past the whole line: "ab", a
    // zero, "c\nd" gives "ab" and position 5.
    int32_t stop = position;
    while (stop < e && t[stop] != 0)
        ++stop;
    line.assign_bytes(t + position, stop - position);
    position = e + line_break_length(t, m_length, e);
    return true;
}

bool String::delete_line(int32_t& position)
{
    CV_TEXT_READS(narrow);
    return delete_line_impl<char>(*this, position);
}

bool String::delete_line_wide(int32_t& position)
{
    CV_TEXT_READS(wide);
    return delete_line_impl<char16_t>(*this, position);
}

int32_t String::find_line_wide(const char16_t* text, int32_t count, bool exact) const
{
    CV_TEXT_READS(wide);
    // A count of 0x7fffffff asks for the length to be measured from the text's own end.
    if (count == 0x7fffffff)
        count = cstr_len(text);
    if (!text || count <= 0)
        return -1;
    const char16_t* t = data_wide();
    const int32_t length = length_wide();
    // Numbers start at 0 and empty lines count too, though an empty line can't be searched for,
    // since a count of 0 gives -1.
    int32_t number = 0;
    for (int32_t i = 0; i < length; ++number) {
        int32_t e = i;
        while (e < length && !is_line_break(t[e]))
            ++e;
        // Lengths are compared first, so a line that merely begins with the text does not match
        // and neither comparison reads past the line.
        if (e - i == count
            && (exact ? wmemory_compare(t + i, text, count) == 0
                      : wcstr_compare_nocase(t + i, text, count) == 0))
            return number;
        if (e >= length)
            break;
        i = e + line_break_length(t, length, e);
    }
    return -1;
}

// ---- Whole-text line tools ----

int32_t String::sort_lines(bool descending)
{
    CV_TEXT_READS(narrow);
    return reorder_lines<char>(*this, true, descending);
}

int32_t String::sort_lines_wide(bool descending)
{
    CV_TEXT_READS(wide);
    return reorder_lines<char16_t>(*this, true, descending);
}

void String::reverse_lines(String& out) const
{
    CV_TEXT_READS(narrow);
    // Working on a copy leaves this String alone and lets out be this same String, since out is
    // written last.
    String copy(*this);
    reorder_lines<char>(copy, false, false);
    out.take(copy);
}

void String::reverse_lines_wide(String& out) const
{
    CV_TEXT_READS(wide);
    String copy(*this);
    reorder_lines<char16_t>(copy, false, false);
    out.take(copy);
}

int32_t String::indent_lines(int32_t count, char ch)
{
    CV_TEXT_READS(narrow);
    return indent_lines_impl<char>(*this, count, ch);
}

int32_t String::indent_lines_wide(int32_t count, char16_t unit)
{
    CV_TEXT_READS(wide);
    return indent_lines_impl<char16_t>(*this, count, unit);
}

int32_t String::sentence_spacing()
{
    CV_TEXT_READS(narrow);
    return sentence_spacing_impl<char>(*this);
}

int32_t String::sentence_spacing_wide()
{
    CV_TEXT_READS(wide);
    return sentence_spacing_impl<char16_t>(*this);
}

int32_t String::shuffle_lines()
{
    CV_TEXT_READS(narrow);
    // A byte order mark is taken off first and put back last, so it stays at the front rather than
    // moving with the first line. It also tells how wide the units are: a text with a UTF-16 mark
    // is cut as char16_t although this is the narrow method.
    const int32_t bom = detect_bom();
    if (bom == 2) {
        replace_bytes(0, 2, nullptr, 0);
        const int32_t n = shuffle_plain<char16_t>(*this);
        replace_bytes(0, 0, "\xFF\xFE", 2);
        return n;
    }
    if (bom == 3) {
        replace_bytes(0, 2, nullptr, 0);
        // Big-endian text is turned into the little-endian order that the char16_t code reads, as
        // its breaks would not be recognized otherwise. The second swap must come before the mark
        // is put back, or the mark would be swapped along with the text.
        swap_byte_pairs();
        const int32_t n = shuffle_plain<char16_t>(*this);
        swap_byte_pairs();
        replace_bytes(0, 0, "\xFE\xFF", 2);
        return n;
    }
    if (bom == 4) {
        replace_bytes(0, 3, nullptr, 0);
        const int32_t n = shuffle_plain<char>(*this);
        replace_bytes(0, 0, "\xEF\xBB\xBF", 3);
        return n;
    }
    return shuffle_plain<char>(*this);
}

int32_t String::shuffle_lines_wide()
{
    // No byte order mark is looked for here, unlike in shuffle_lines.
    CV_TEXT_READS(wide);
    return shuffle_plain<char16_t>(*this);
}

int32_t String::split_at_zeros(Collection<String>& receiver) const
{
    CV_TEXT_READS(narrow);
    return split_at_zeros_impl(data(), m_length, receiver);
}

int32_t String::split_at_zeros_wide(Collection<String>& receiver) const
{
    CV_TEXT_READS(wide);
    return split_at_zeros_impl(data_wide(), length_wide(), receiver);
}

// ---- Words ----

bool String::word_bounds(int32_t position, int32_t* start, int32_t* end, uint32_t flags) const
{
    CV_TEXT_READS(narrow);
    return word_bounds_impl(data(), m_length, position, start, end, flags);
}

bool String::word_bounds_wide(int32_t position, int32_t* start, int32_t* end, uint32_t flags) const
{
    CV_TEXT_READS(wide);
    return word_bounds_impl(data_wide(), length_wide(), position, start, end, flags);
}

bool String::next_word(int32_t& position, uint32_t flags) const
{
    CV_TEXT_READS(narrow);
    return next_word_impl(data(), m_length, position, flags);
}

bool String::next_word_wide(int32_t& position, uint32_t flags) const
{
    CV_TEXT_READS(wide);
    return next_word_impl(data_wide(), length_wide(), position, flags);
}

bool String::previous_word(int32_t& position, uint32_t flags) const
{
    CV_TEXT_READS(narrow);
    return previous_word_impl(data(), m_length, position, flags);
}

bool String::previous_word_wide(int32_t& position, uint32_t flags) const
{
    CV_TEXT_READS(wide);
    return previous_word_impl(data_wide(), length_wide(), position, flags);
}

// ---- Visible characters of UTF-16 text ----

bool String::truncate_visible_wide(int32_t count)
{
    CV_TEXT_READS(wide);
    const char16_t* t = data_wide();
    const int32_t length = length_wide();
    // No text has more visible characters than units, so this length needs no scan.
    if (length <= count)
        return false;
    int32_t visible = 0;
    int32_t i = 0;
    for (; i < length; ++i) {
        // The cut waits for the next visible character, so marks that follow the last one kept
        // stay with it. For 'e', a combining accent and 'a' with count 1, the loop breaks at i = 2
        // and both units of the accented letter remain.
        if (!wchar_is_combining_mark(t[i])) {
            if (visible == count)
                break;
            ++visible;
        }
    }
    // The text has more units than count, but the surplus is combining marks, so nothing is cut.
    if (i >= length)
        return false;
    replace_bytes(2 * i, 0x7fffffff, nullptr, 0);
    return true;
}

// The limit is in UTF-16 units, so combining marks use it up too, unlike in truncate_visible_wide.
// A negative limit counts as 0.
bool String::truncate_wide(int32_t units)
{
    CV_TEXT_READS(wide);
    if (units < 0)
        units = 0;
    if (length_wide() <= units)
        return false;
    replace_bytes(2 * units, 0x7fffffff, nullptr, 0);
    return true;
}

// ---- Shuffling a list of Strings ----

void string_list_shuffle(Vector<String>& list)
{
    const int32_t n = list.count();
    if (n < 2)
        return;
    // Every swap draws from the whole list.
    for (int32_t i = 0; i < n; ++i) {
        // The draw can give i itself, which leaves that entry in place for this round; an entry
        // may also be moved more than once.
        const int32_t j = random_below(n);
        if (j != i)
            String::swap(*list.at(i), *list.at(j));
    }
}

// ---- Text-tool adaptors ----

namespace {

// The value of a TextTool is the row number, so a row has to be added, removed or moved together
// with its enumerator. The first function of a row treats the String as narrow text, the second as
// wide. The hex and byte-reversal rows have no wide one, so a caller must check for null. Where
// the tool itself gives no count the row returns 0, which there does not mean that nothing
// changed.
const TextToolPair g_text_tools[TEXT_TOOL_COUNT] = {
    { [](String& s) { return s.to_lower(); }, [](String& s) { return s.to_lower_wide(); } },
    { [](String& s) { return s.to_upper(); }, [](String& s) { return s.to_upper_wide(); } },
    { [](String& s) { return s.sentence_case(); }, [](String& s) { return s.sentence_case_wide(); } },
    { [](String& s) { return s.title_case(); }, [](String& s) { return s.title_case_wide(); } },
    { [](String& s) { return s.swap_case(); }, [](String& s) { return s.swap_case_wide(); } },
    { [](String& s) { return s.remove_duplicate_lines(); },
        [](String& s) { return s.remove_duplicate_lines_wide(); } },
    { [](String& s) { return s.sort_lines(false); }, [](String& s) { return s.sort_lines_wide(false); } },
    { [](String& s) { return s.sort_lines(true); }, [](String& s) { return s.sort_lines_wide(true); } },
    { [](String& s) { return s.indent_lines(1, '\t'); },
        [](String& s) { return s.indent_lines_wide(1, u'\t'); } },
    { [](String& s) { return s.indent_lines(1, ' '); },
        [](String& s) { return s.indent_lines_wide(1, u' '); } },
    { [](String& s) { return s.indent_lines(-1, '\t'); },
        [](String& s) { return s.indent_lines_wide(-1, u'\t'); } },
    { [](String& s) { return s.sentence_spacing(); }, [](String& s) { return s.sentence_spacing_wide(); } },
    { [](String& s) { return s.trim_line_ends(); }, [](String& s) { return s.trim_line_ends_wide(); } },
    { [](String& s) {
         s.reverse_lines_in_place();
         return 0;
     },
        [](String& s) {
            s.reverse_lines_in_place_wide();
            return 0;
        } },
    { [](String& s) {
         s.to_hex(nullptr);
         return 0;
     },
        nullptr },
    { [](String& s) { return s.from_hex(" "); }, nullptr },
    { [](String& s) { return s.shuffle_lines(); }, [](String& s) { return s.shuffle_lines_wide(); } },
    { [](String& s) {
         s.reverse_bytes();
         return 0;
     },
        nullptr },
};

} // namespace

// The value is not checked against the table, so it must be below TEXT_TOOL_COUNT. The reference
// stays valid for as long as the program's static data does.
const TextToolPair& text_tool(TextTool tool)
{
    return g_text_tools[static_cast<int32_t>(tool)];
}
