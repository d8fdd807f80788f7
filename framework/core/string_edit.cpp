// In-place edits of a String: cutting it at a character or text, removing characters, prefixes,
// suffixes and runs, removing duplicate lines, making sure of a beginning or an end, and converting line
// breaks. Every change goes through replace_bytes (or one length change after an in-place rewrite).

#include "framework/containers/flat_vector.h"
#include "framework/core/string.h"
#include "framework/core/string_internal.h"
#include "framework/core/text_internal.h"
#include "framework/core/text_search.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

using namespace text_internal;

// As a count it means everything from the position to the end of the text; truncate_at_text also
// passes it as the start position of a backward search.
constexpr int32_t TO_END = 0x7fffffff;

// A unit count as a byte count, keeping 0x7fffffff ("to the end") and never overflowing.
int32_t unit_bytes(int32_t count)
{
    // The largest count doubled is 0x3ffffffe, giving 0x7ffffffc; from 0x3fffffff on the answer is
    // TO_END, so a caller's "to the end" in units stays "to the end" in bytes instead of
    // overflowing.
    return count >= 0x3fffffff ? TO_END : 2 * count;
}

// Removes units [pos, pos + count) of a text of the given width.
template <typename Ch> void erase_units(String& s, int32_t pos, int32_t count)
{
    // Callers pass a range already clamped to the text. TO_END must not reach this multiplication,
    // because 2 * 0x7fffffff overflows for two-byte units.
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    s.replace_bytes(w * pos, w * count, nullptr, 0);
}

template <typename Ch> void insert_units(String& s, int32_t pos, const Ch* text, int32_t count)
{
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    s.replace_bytes(w * pos, 0, text, w * count);
}

// Moves units [pos, pos + count) out of s into a new String.
template <typename Ch> String cut_units(String& s, int32_t pos, int32_t count)
{
    const int32_t length = units<Ch>(s);
    // A negative pos becomes 0 without shortening count, so pos -2 with count 5 cuts the first
    // five units, not three.
    if (pos < 0)
        pos = 0;
    if (pos >= length || count <= 0)
        return String();
    // Written as a subtraction so that TO_END as count cannot overflow, which pos + count would.
    // After this the range lies inside the text, as erase_units needs.
    if (count > length - pos)
        count = length - pos;
    String piece;
    // When the whole text is wanted, take hands it over in one step, with no copy followed by an
    // erase.
    if (pos == 0 && count == length) {
        piece.take(s);
        return piece;
    }
    const int32_t w = static_cast<int32_t>(sizeof(Ch));
    // The piece has to be copied before the erase, which closes the gap over these very units.
    piece.assign_bytes(chars<Ch>(s) + pos, w * count);
    erase_units<Ch>(s, pos, count);
    return piece;
}

// Removes text from the beginning of s if it stands there, and tells whether it did. The prefix
// ends at its terminator or after n units, whichever comes first, so an n larger than the text
// does no harm; a null or empty prefix never matches.
template <typename Ch> bool remove_prefix_impl(String& s, const Ch* text, int32_t n, bool nocase)
{
    if (!text || n <= 0)
        return false;
    const int32_t plen = cstr_len_max(text, n);
    // The length test has to come before the comparison, which reads plen units of s without
    // looking for its end.
    if (plen <= 0 || units<Ch>(s) < plen)
        return false;
    const Ch* t = chars<Ch>(s);
    const bool equal = nocase ? equal_nocase(t, text, plen) : std::memcmp(t, text, sizeof(Ch) * plen) == 0;
    if (!equal)
        return false;
    erase_units<Ch>(s, 0, plen);
    return true;
}

// Compares the end of s with the last n units of text, not the first n. With text ".tar.gz" and n
// 3, slen is 7, so suffix points at ".gz" and that alone is compared and removed. An n beyond the
// terminator is lowered to the whole text.
template <typename Ch> bool remove_suffix_impl(String& s, const Ch* text, int32_t n, bool nocase)
{
    if (!text || n <= 0)
        return false;
    const int32_t slen = cstr_len(text);
    if (n > slen)
        n = slen;
    const int32_t length = units<Ch>(s);
    if (n <= 0 || length < n)
        return false;
    const Ch* t = chars<Ch>(s) + length - n;
    const Ch* suffix = text + slen - n;
    const bool equal = nocase ? equal_nocase(t, suffix, n) : std::memcmp(t, suffix, sizeof(Ch) * n) == 0;
    if (!equal)
        return false;
    erase_units<Ch>(s, length - n, n);
    return true;
}

// Returns the first line without its break and removes both from s, so repeated calls walk through
// the text. A blank first line gives an empty result but still shortens s, so a loop has to test
// the remaining text, not the returned line.
template <typename Ch> String pop_line_impl(String& s)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    int32_t end = 0;
    // A zero unit ends a line just as a break does.
    while (end < length && t[end] != 0 && !is_line_break(t[end]))
        ++end;
    if (end >= length) {
        // No terminator was found, so the last line is the whole text and is handed over without a
        // copy. This also covers an empty s.
        String line;
        line.take(s);
        return line;
    }
    // A zero unit is consumed alone; for a real break line_break_length tells how many units
    // belong to it, so a pair is not left half behind as an extra blank line.
    int32_t after = end + 1;
    if (t[end] != 0)
        after = end + line_break_length(t, length, end);
    String line;
    line.assign_bytes(t, static_cast<int32_t>(sizeof(Ch)) * end);
    erase_units<Ch>(s, 0, after);
    return line;
}

// Cuts the quoted section that begins exactly at pos and returns its content without the outer
// quotes, a doubled quote standing for one. From "a""b"c with pos 0 the result is a"b and s keeps
// c. If pos is outside the text or not on a quote, the result is empty and s is unchanged.
template <typename Ch> String cut_quoted_impl(String& s, Ch quote, int32_t pos)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    if (pos < 0 || pos >= length || t[pos] != quote)
        return String();
    String content;
    // Room for everything from pos on is an upper bound: the opening quote is dropped and a
    // doubled quote shrinks, so out cannot run past the block. The length is corrected once n is
    // known.
    Ch* out = reinterpret_cast<Ch*>(content.set_length(static_cast<int32_t>(sizeof(Ch)) * (length - pos)));
    int32_t n = 0;
    int32_t i = pos + 1;
    while (i < length) {
        if (t[i] == quote) {
            // This look ahead must come before the quote is taken as the closing one, otherwise a
            // doubled quote would end the content early.
            if (i + 1 < length && t[i + 1] == quote) {
                out[n++] = quote;
                i += 2;
                continue;
            }
            ++i; // the closing quote
            break;
        }
        out[n++] = t[i++];
    }
    content.set_length(static_cast<int32_t>(sizeof(Ch)) * n);
    // i stands behind the closing quote, so i - pos covers both quotes and the doubled ones
    // inside. Without a closing quote i is length, and everything from pos on is cut.
    erase_units<Ch>(s, pos, i - pos);
    return content;
}

// Cuts a bracketed section off the end of s. For "name(12)" the length is 8 and o stops at 4, so
// inner gets 8 - 4 - 2 = 2 units, "12", and s becomes "name". Unless the last unit is close and an
// open stands before it, neither s nor inner changes.
template <typename Ch> bool cut_bracketed_end_impl(String& s, Ch open, Ch close, String* inner)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    if (length <= 0 || t[length - 1] != close)
        return false;
    // Starts before the closing unit, so open and close may be the same character. The nearest
    // open going backwards wins and nesting is not counted: "f((a))" gives "a)" and leaves "f(".
    int32_t o = length - 2;
    while (o >= 0 && t[o] != open)
        --o;
    if (o < 0)
        return false;
    // inner is filled first, because t points into s and the erase below changes that text.
    if (inner)
        inner->assign_bytes(t + o + 1, static_cast<int32_t>(sizeof(Ch)) * (length - o - 2));
    erase_units<Ch>(s, o, length - o);
    return true;
}

// Squeezes each run of spaces to one space in place and returns how many were dropped; "a   b"
// becomes "a b" and gives 2. Only the space character counts, tabs and breaks stay, and a single
// leading or trailing space is kept.
template <typename Ch> int32_t collapse_spaces_impl(String& s)
{
    const int32_t length = units<Ch>(s);
    if (length < 2)
        return 0;
    Ch* t = const_cast<Ch*>(chars<Ch>(s));
    int32_t out = 0;
    for (int32_t i = 0; i < length; ++i) {
        // Looks at the last unit written, not the last one read. out never passes i, so writing
        // does not touch units still to be read.
        if (t[i] == Ch(' ') && out > 0 && t[out - 1] == Ch(' '))
            continue;
        t[out++] = t[i];
    }
    const int32_t removed = length - out;
    if (removed > 0)
        s.set_length(static_cast<int32_t>(sizeof(Ch)) * out);
    return removed;
}

// The general character remover (see String::remove_chars).
template <typename Ch> int32_t remove_chars_impl(String& s, const Ch* set, int32_t start, uint32_t flags)
{
    if (!set)
        return 0;
    // Bit 0x1 ignores case, 0x8 ends after one removal, 0x10 steps over sections in double quotes,
    // 0x20 scans from start towards the beginning, 0x40 ends at the first character that stays,
    // and 0x80 removes what is not in the set. With set "0" and flag 0x40, "0012" becomes "12" and
    // the result is 2.
    const bool nocase = flags & 0x1;
    const bool stop_after_removal = flags & 0x8;
    const bool quotes = flags & 0x10;
    const bool backward = flags & 0x20;
    const bool stop_at_kept = flags & 0x40;
    const bool invert = flags & 0x80;
    // Narrow characters go through uint8_t so that a byte above 0x7f is looked up by its unsigned
    // value and not as a negative number.
    auto in_set = [&](Ch c) -> bool {
        if constexpr (sizeof(Ch) == 1)
            return (nocase ? cstr_find_char_nocase(set, static_cast<uint8_t>(c))
                           : cstr_find_char(set, static_cast<uint8_t>(c)))
                != nullptr;
        else
            return (nocase ? wcstr_find_char_nocase(set, c) : wcstr_find_char(set, c)) != nullptr;
    };
    int32_t length = units<Ch>(s);
    if (length <= 0)
        return 0;
    // Removal marks are collected and applied in one compaction at the end.
    std::string marks(static_cast<size_t>(length), '\0');
    const Ch* t = chars<Ch>(s);
    int32_t removed = 0;
    if (!backward) {
        // A negative start means the beginning here; a start at or past the end removes nothing.
        for (int32_t i = start < 0 ? 0 : start; i < length; ++i) {
            const Ch c = t[i];
            // A quoted section is passed over whole, quotes included, and does not count as a kept
            // character for stop_at_kept. With a space as the set, a "b c" d becomes a"b c"d.
            if (quotes && c == Ch('"')) {
                int32_t q = i + 1;
                while (q < length && t[q] != Ch('"'))
                    ++q;
                // A quote without a partner ends the scan: the rest of the text stays, while marks
                // set before it still apply.
                if (q >= length)
                    break;
                i = q;
                continue;
            }
            // invert flips the membership test, so the same branch serves both "remove these" and
            // "remove all but these".
            if (in_set(c) != invert) {
                marks[static_cast<size_t>(i)] = 1;
                ++removed;
                if (stop_after_removal)
                    break;
            } else if (stop_at_kept) {
                break;
            }
        }
    } else {
        // A start past the end begins at the last character, so TO_END is a fitting start for a
        // whole backward scan; a negative start removes nothing, unlike in the forward scan.
        for (int32_t i = start < length - 1 ? start : length - 1; i >= 0; --i) {
            const Ch c = t[i];
            if (quotes && c == Ch('"')) {
                int32_t q = i - 1;
                while (q >= 0 && t[q] != Ch('"'))
                    --q;
                if (q < 0)
                    break;
                i = q;
                continue;
            }
            if (in_set(c) != invert) {
                marks[static_cast<size_t>(i)] = 1;
                ++removed;
                if (stop_after_removal)
                    break;
            } else if (stop_at_kept) {
                break;
            }
        }
    }
    if (removed == 0)
        return 0;
    Ch* w = const_cast<Ch*>(t);
    int32_t out = 0;
    // One forward pass closes all gaps whichever way the scan ran. The text was left untouched
    // until here, so every test above saw the original characters.
    for (int32_t i = 0; i < length; ++i)
        if (!marks[static_cast<size_t>(i)])
            w[out++] = w[i];
    s.set_length(static_cast<int32_t>(sizeof(Ch)) * out);
    return removed;
}

// Drops every unit from start on for which predicate is false and returns the number dropped.
// Units before start are kept without being tested.
template <typename Ch> int32_t keep_only_impl(String& s, CharTest predicate, int32_t start)
{
    const int32_t length = units<Ch>(s);
    if (start < 0)
        start = 0;
    if (start >= length)
        return 0;
    Ch* t = const_cast<Ch*>(chars<Ch>(s));
    int32_t out = start;
    for (int32_t i = start; i < length; ++i)
        if (predicate(char_value(t[i])))
            t[out++] = t[i];
    const int32_t removed = length - out;
    if (removed > 0)
        s.set_length(static_cast<int32_t>(sizeof(Ch)) * out);
    return removed;
}

// Removes ch inside the window of count units from start; matches outside the window stay. For
// "a-b-c-d" with '-', start 0 and count 4, the window "a-b-" shrinks to "ab", the tail "c-d" moves
// down to 2, and "abc-d" is left with a result of 2.
template <typename Ch> int32_t remove_char_impl(String& s, Ch ch, int32_t start, int32_t count)
{
    const int32_t length = units<Ch>(s);
    if (start < 0)
        start = 0;
    // start + count is computed only when count is smaller than what remains, so it cannot
    // overflow. A start past the end or a count of zero or less is caught by the next test.
    int32_t end = count >= length - start ? length : start + count;
    if (start >= length || end <= start)
        return 0;
    Ch* t = const_cast<Ch*>(chars<Ch>(s));
    int32_t out = start;
    for (int32_t i = start; i < end; ++i)
        if (t[i] != ch)
            t[out++] = t[i];
    const int32_t removed = end - out;
    if (removed == 0)
        return 0;
    // Closes the gap between the shrunken window and the untouched tail. The two ranges may
    // overlap, so this has to be memmove.
    std::memmove(t + out, t + end, sizeof(Ch) * static_cast<size_t>(length - end));
    s.set_length(static_cast<int32_t>(sizeof(Ch)) * (length - removed));
    return removed;
}

// Removes the characters at the given ascending positions, moving each kept run down once.
template <typename Ch> int32_t remove_positions_impl(String& s, const int32_t* positions, int32_t n)
{
    const int32_t length = units<Ch>(s);
    if (n <= 0 || length <= 0)
        return 0;
    Ch* t = const_cast<Ch*>(chars<Ch>(s));
    int32_t out = -1;
    int32_t removed = 0;
    int32_t previous = -1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t p = positions[k];
        // previous is the last position accepted, so this also drops repeated positions, which
        // would otherwise give a negative run and count twice.
        if (p < 0 || p >= length || p <= previous)
            continue; // out of range or not ascending: ignored
        // Everything before the first removed position already stands in place, so writing starts
        // there and nothing is moved yet.
        if (out < 0) {
            out = p;
        } else {
            // The run is what lies between two removed positions. For "abcdef" and positions 1 and
            // 3, out starts at 1, the run "c" moves to 1, and the tail "ef" moves to 2, leaving
            // "acef".
            const int32_t run = p - (previous + 1);
            std::memmove(t + out, t + previous + 1, sizeof(Ch) * static_cast<size_t>(run));
            out += run;
        }
        previous = p;
        ++removed;
    }
    if (removed == 0)
        return 0;
    // The tail after the last removed position moves down too; the loop only moves what lies
    // before a position.
    std::memmove(t + out, t + previous + 1, sizeof(Ch) * static_cast<size_t>(length - previous - 1));
    s.set_length(static_cast<int32_t>(sizeof(Ch)) * (length - removed));
    return removed;
}

// Keeps the first copy of each line, in order, and returns how many later copies went.
// "a\nb\na\nc" becomes "a\nb\nc" with a result of 1. The comparison is exact, so case and blanks
// matter, and of several blank lines only the first stays.
template <typename Ch> int32_t remove_duplicate_lines_impl(String& s)
{
    const int32_t length = units<Ch>(s);
    if (length <= 0)
        return 0;
    Ch* t = const_cast<Ch*>(chars<Ch>(s));
    // Keys are views of the lines already kept; a kept line never moves before its key is used, because
    // lines are only ever moved down onto removed ones and the keys point at the kept copies.
    std::unordered_set<std::basic_string_view<Ch>> seen;
    // Reserves for lines of about 16 bytes, that is 16 narrow or 8 wide units, plus one so that
    // short texts get room too. It is an estimate and sets no limit.
    seen.reserve(static_cast<size_t>(length / (16 / static_cast<int32_t>(sizeof(Ch))) + 1));
    int32_t removed = 0;
    int32_t out = 0;
    int32_t i = 0;
    while (i < length) {
        int32_t end = i;
        while (end < length && !is_line_break(t[end]))
            ++end;
        const int32_t next = end + line_break_length(t, length, end);
        // The key leaves out the break, so a last line without one still matches an earlier line
        // that has one, and lines differing only in their kind of break are equal.
        const std::basic_string_view<Ch> key(t + i, static_cast<size_t>(end - i));
        if (seen.count(key)) {
            ++removed;
        } else {
            // The line moves together with its own break. Its key is then inserted at the new
            // place t + out, since the old place may be overwritten by later lines.
            if (out != i)
                std::memmove(t + out, t + i, sizeof(Ch) * static_cast<size_t>(next - i));
            seen.insert(std::basic_string_view<Ch>(t + out, static_cast<size_t>(end - i)));
            out += next - i;
        }
        i = next;
    }
    if (removed > 0)
        s.set_length(static_cast<int32_t>(sizeof(Ch)) * out);
    return removed;
}

// Turns every break into CR LF and returns how many had to be changed; pairs already in that order
// are not counted. The first pass counts and repairs LF CR in place, and a second pass is needed
// only when single CR or LF units must grow.
template <typename Ch> int32_t normalize_line_breaks_impl(String& s)
{
    const int32_t length = units<Ch>(s);
    Ch* t = const_cast<Ch*>(chars<Ch>(s));
    int32_t lone = 0;
    int32_t changed = 0;
    for (int32_t i = 0; i < length; ++i) {
        const Ch c = t[i];
        if (c == Ch('\r')) {
            // Skipping the LF keeps it from being seen next as a single break.
            if (i + 1 < length && t[i + 1] == Ch('\n'))
                ++i;
            else {
                ++lone;
                ++changed;
            }
        } else if (c == Ch('\n')) {
            if (i + 1 < length && t[i + 1] == Ch('\r')) {
                t[i] = Ch('\r'); // LF CR turns round in place
                t[i + 1] = Ch('\n');
                ++changed;
                ++i;
            } else {
                ++lone;
                ++changed;
            }
        }
    }
    // The swaps made above do not change the length, so without single breaks the text is already
    // finished.
    if (lone == 0)
        return changed;
    // Each lone break gains a partner: rebuild once into a block of the exact new size.
    String result;
    // Each single break adds exactly one unit: "a\nb\rc" has 5 units and 2 single breaks, so the
    // result has 7.
    Ch* out = reinterpret_cast<Ch*>(result.set_length(static_cast<int32_t>(sizeof(Ch)) * (length + lone)));
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        const Ch c = t[i];
        // Swapped pairs now read CR LF and are copied here like the original ones, so this pass
        // groups the breaks just as the first one counted them.
        if (c == Ch('\r') && i + 1 < length && t[i + 1] == Ch('\n')) {
            out[n++] = c;
            out[n++] = t[++i];
        } else if (c == Ch('\r') || c == Ch('\n')) {
            out[n++] = Ch('\r');
            out[n++] = Ch('\n');
        } else {
            out[n++] = c;
        }
    }
    s.take(result);
    return changed;
}

// Turns every break into one LF, in place since the text can only shrink. The result counts just
// the two-unit pairs that were shortened; a single CR becomes LF without being counted.
template <typename Ch> int32_t line_breaks_to_lf_impl(String& s)
{
    const int32_t length = units<Ch>(s);
    Ch* t = const_cast<Ch*>(chars<Ch>(s));
    int32_t out = 0;
    int32_t pairs = 0;
    for (int32_t i = 0; i < length; ++i) {
        const Ch c = t[i];
        // Two different break units form one break in either order, while two equal ones are two
        // breaks: "\r\n\n" becomes "\n\n" with a result of 1.
        if (is_line_break(c) && i + 1 < length && is_line_break(t[i + 1]) && t[i + 1] != c) {
            t[out++] = Ch('\n');
            ++i;
            ++pairs;
        } else {
            t[out++] = c == Ch('\r') ? Ch('\n') : c;
        }
    }
    if (pairs > 0)
        s.set_length(static_cast<int32_t>(sizeof(Ch)) * out);
    return pairs;
}

// Puts text in place of every break and returns the number of breaks. A first pass measures the
// new length, a second one fills a block of that size; both step with line_break_length so that
// they agree on where a break ends.
template <typename Ch> int32_t replace_line_breaks_impl(String& s, const Ch* text)
{
    const int32_t n = cstr_len(text);
    const int32_t length = units<Ch>(s);
    const Ch* t = chars<Ch>(s);
    int32_t breaks = 0;
    int64_t new_length = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t b = line_break_length(t, length, i);
        if (b > 0) {
            ++breaks;
            new_length += n;
            i += b;
        } else {
            ++new_length;
            ++i;
        }
    }
    if (breaks == 0)
        return 0;
    String result;
    // With an empty replacement, a text made of breaks alone has nothing to build, and s takes the
    // empty result.
    if (new_length > 0) {
        Ch* out = reinterpret_cast<Ch*>(result.set_length(static_cast<int32_t>(sizeof(Ch) * new_length)));
        int32_t w = 0;
        for (int32_t i = 0; i < length;) {
            const int32_t b = line_break_length(t, length, i);
            if (b > 0) {
                std::memcpy(out + w, text, sizeof(Ch) * static_cast<size_t>(n));
                w += n;
                i += b;
            } else {
                out[w++] = t[i++];
            }
        }
    }
    s.take(result);
    return breaks;
}

template <typename Ch> int32_t count_lines_impl(const Ch* t, int32_t length)
{
    int32_t lines = 0;
    int32_t pos = 0;
    while (pos < length) {
        int32_t brk = pos;
        while (brk < length && !is_line_break(t[brk]))
            ++brk;
        ++lines;
        if (brk >= length)
            break;
        pos = brk + 1;
        if (pos < length && is_line_break(t[pos]))
            ++pos;
    }
    return lines;
}

// Counts breaks from the end backwards, a CR LF or LF CR pair as one. In "a\r\n\n" the last LF
// stands next to another LF and counts alone, then CR LF counts as the second.
template <typename Ch> int32_t count_trailing_line_breaks_impl(const Ch* t, int32_t length)
{
    int32_t count = 0;
    int32_t i = length;
    while (i > 0 && is_line_break(t[i - 1])) {
        // Two equal units are separate breaks, so only a differing neighbour is taken along. The i
        // > 1 test keeps t[i - 2] inside the text.
        if (i > 1 && is_line_break(t[i - 2]) && t[i - 2] != t[i - 1])
            i -= 2;
        else
            --i;
        ++count;
    }
    return count;
}

// Removes one break from the end, both units if they form a pair. Further breaks before it stay,
// so "a\n\n" becomes "a\n".
template <typename Ch> bool drop_trailing_line_break_impl(String& s)
{
    const Ch* t = chars<Ch>(s);
    const int32_t length = units<Ch>(s);
    if (length <= 0 || !is_line_break(t[length - 1]))
        return false;
    int32_t n = 1;
    if (length > 1 && is_line_break(t[length - 2]) && t[length - 2] != t[length - 1])
        n = 2;
    erase_units<Ch>(s, length - n, n);
    return true;
}

} // namespace

// ---- Cutting the text off ----

bool String::truncate_at(char ch)
{
    CV_TEXT_READS(narrow);
    const int32_t i = find_char(ch);
    return i >= 0 && replace_bytes(i, TO_END, nullptr, 0);
}

// The search answers in units and replace_bytes counts bytes, hence the doubling here and in the
// other wide methods.
bool String::truncate_at_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_wide_char(unit);
    return i >= 0 && replace_bytes(2 * i, TO_END, nullptr, 0);
}

bool String::truncate_at_any(const char* set)
{
    CV_TEXT_READS(narrow);
    const int32_t i = find_first_of(set);
    return i >= 0 && replace_bytes(i, TO_END, nullptr, 0);
}

bool String::truncate_at_any_wide(const char16_t* set)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_first_of_wide(set);
    return i >= 0 && replace_bytes(2 * i, TO_END, nullptr, 0);
}

bool String::truncate_at_blank()
{
    return truncate_at_any(" \r\n\t");
}

// Cuts at the match and drops the match as well. A backward search has to start from the end,
// otherwise it would have nothing before it to look through.
bool String::truncate_at_text(const char* text, FindFlags flags)
{
    // FIND_RETURN_END is masked out whatever the caller passes, because i has to be the place
    // where the cut begins.
    const int32_t i = find(text, (flags & FIND_BACKWARD) ? TO_END : 0, flags & ~FIND_RETURN_END);
    return i >= 0 && replace_bytes(i, TO_END, nullptr, 0);
}

bool String::truncate_at_last(char ch)
{
    const int32_t i = find_last_byte(ch);
    return i >= 0 && replace_bytes(i, TO_END, nullptr, 0);
}

// Keeps ch itself, unlike truncate_at_last. The result tells whether ch was found, so it is true
// even when ch is already the last byte and nothing is cut.
bool String::truncate_after_last(char ch)
{
    const int32_t i = find_last_byte(ch);
    if (i < 0)
        return false;
    if (i + 1 < m_length)
        replace_bytes(i + 1, TO_END, nullptr, 0);
    return true;
}

// Cuts at the same position up to which drop_first_line removes, so the two methods split the text
// at one point. Finding a line end gives true even if nothing follows it.
bool String::keep_first_line()
{
    const int32_t end = find_line_end(0);
    if (end < 0)
        return false;
    if (end < m_length)
        replace_bytes(end, TO_END, nullptr, 0);
    return true;
}

// ---- Removing from the ends ----

int32_t String::remove_start(int32_t n)
{
    if (n <= 0 || m_length <= 0)
        return 0;
    // n is lowered to the real length because it is also the result, the number of bytes that
    // went.
    if (n > m_length)
        n = m_length;
    replace_bytes(0, n, nullptr, 0);
    return n;
}

int32_t String::remove_end(int32_t n)
{
    if (n <= 0 || m_length <= 0)
        return 0;
    if (n > m_length)
        n = m_length;
    replace_bytes(m_length - n, n, nullptr, 0);
    return n;
}

// Takes units but returns bytes, so removing 3 units from a longer text gives 6. remove_start does
// the clamping, also for the "to the end" value.
int32_t String::remove_start_wide(int32_t units)
{
    CV_TEXT_READS(wide);
    return remove_start(unit_bytes(units));
}

int32_t String::remove_end_wide(int32_t units)
{
    CV_TEXT_READS(wide);
    if (units <= 0)
        return 0;
    const int32_t have = m_length / 2;
    if (units > have)
        units = have;
    // A trailing odd byte is not a unit; the units before it go.
    const int32_t bytes = 2 * units;
    if (bytes <= 0)
        return 0;
    // With 7 bytes and units 1, have is 3 and bytes 4 and 5 go; the odd byte at 6 moves down to 4
    // and stays in the string.
    replace_bytes(2 * (have - units), bytes, nullptr, 0);
    return bytes;
}

bool String::erase_wide(int32_t index, int32_t count)
{
    CV_TEXT_READS(wide);
    // Up to 0x3fffffff the doubled index still fits, 0x7ffffffe at most; a larger one would
    // overflow.
    if (index < 0 || index > 0x3fffffff)
        return false;
    return replace_bytes(2 * index, unit_bytes(count), nullptr, 0);
}

// The order of the && chain matters: the length test guards the read, and the removal runs only
// after a match. The other drop_first and drop_last methods are built the same way.
bool String::drop_first(char ch)
{
    CV_TEXT_READS(narrow);
    return m_length > 0 && m_data[0] == ch && replace_bytes(0, 1, nullptr, 0);
}

bool String::drop_last(char ch)
{
    CV_TEXT_READS(narrow);
    return m_length > 0 && m_data[m_length - 1] == ch && replace_bytes(m_length - 1, 1, nullptr, 0);
}

bool String::drop_first_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    return length_wide() > 0 && data_wide()[0] == unit && replace_bytes(0, 2, nullptr, 0);
}

bool String::drop_last_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    return n > 0 && data_wide()[n - 1] == unit && replace_bytes(2 * (n - 1), 2, nullptr, 0);
}

bool String::drop_first_wide_in_set(const char16_t* set)
{
    CV_TEXT_READS(wide);
    return first_wide_in(set) && replace_bytes(0, 2, nullptr, 0);
}

bool String::drop_trailing_line_break()
{
    CV_TEXT_READS(narrow);
    return drop_trailing_line_break_impl<char>(*this);
}

bool String::drop_trailing_line_break_wide()
{
    CV_TEXT_READS(wide);
    return drop_trailing_line_break_impl<char16_t>(*this);
}

bool String::strip_enclosing(char ch)
{
    CV_TEXT_READS(narrow);
    return strip_enclosing_pair(ch, ch);
}

bool String::strip_enclosing_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    if (n <= 0 || data_wide()[0] != unit || data_wide()[n - 1] != unit)
        return false;
    // A single unit is its own first and last, so it passes the test above and the text becomes
    // empty. Removing one at each end would ask for two units.
    if (n == 1)
        clear();
    else {
        // The end goes first, while n still gives its place; removing the first unit would shift
        // it.
        replace_bytes(2 * (n - 1), 2, nullptr, 0);
        replace_bytes(0, 2, nullptr, 0);
    }
    return true;
}

// Removes one layer: "((a))" becomes "(a)". Both ends must match, otherwise nothing changes. A
// text of one character can pass only when open and close are equal, as in the call from
// strip_enclosing, and is then emptied.
bool String::strip_enclosing_pair(char open, char close)
{
    if (m_length <= 0 || m_data[0] != open || m_data[m_length - 1] != close)
        return false;
    if (m_length == 1)
        clear();
    else {
        replace_bytes(m_length - 1, 1, nullptr, 0);
        replace_bytes(0, 1, nullptr, 0);
    }
    return true;
}

bool String::remove_prefix(const char* text, int32_t n)
{
    CV_TEXT_READS(narrow);
    return remove_prefix_impl<char>(*this, text, n, false);
}

bool String::remove_prefix_nocase(const char* text, int32_t n)
{
    CV_TEXT_READS(narrow);
    return remove_prefix_impl<char>(*this, text, n, true);
}

bool String::remove_prefix_wide(const char16_t* text, int32_t units)
{
    CV_TEXT_READS(wide);
    return remove_prefix_impl<char16_t>(*this, text, units, false);
}

bool String::remove_prefix_wide_nocase(const char16_t* text, int32_t units)
{
    CV_TEXT_READS(wide);
    return remove_prefix_impl<char16_t>(*this, text, units, true);
}

// A string is not treated as its own prefix: passing the same object gives false and leaves it as
// it is. A zero byte inside other ends the prefix there, since the comparison measures it as
// terminated text.
bool String::remove_prefix_string_nocase(const String& other)
{
    CV_TEXT_READS(narrow);
    if (this == &other)
        return false;
    return remove_prefix_impl<char>(*this, other.data(), other.length(), true);
}

bool String::remove_prefix_string_wide_nocase(const String& other)
{
    CV_TEXT_READS(wide);
    if (this == &other)
        return false;
    return remove_prefix_impl<char16_t>(*this, other.data_wide(), other.length_wide(), true);
}

bool String::remove_suffix(const char* text, int32_t n)
{
    CV_TEXT_READS(narrow);
    return remove_suffix_impl<char>(*this, text, n, false);
}

bool String::remove_suffix_nocase(const char* text, int32_t n)
{
    CV_TEXT_READS(narrow);
    return remove_suffix_impl<char>(*this, text, n, true);
}

bool String::remove_suffix_wide(const char16_t* text, int32_t units)
{
    CV_TEXT_READS(wide);
    return remove_suffix_impl<char16_t>(*this, text, units, false);
}

bool String::remove_suffix_wide_nocase(const char16_t* text, int32_t units)
{
    CV_TEXT_READS(wide);
    return remove_suffix_impl<char16_t>(*this, text, units, true);
}

// A leading '-' is stepped over and kept: "-007" becomes "-7" with a result of 2. No last zero is
// held back, so "000" becomes empty and gives 3.
int32_t String::strip_leading_zeros()
{
    const int32_t from = (m_length > 0 && m_data[0] == '-') ? 1 : 0;
    int32_t end = from;
    while (end < m_length && m_data[end] == '0')
        ++end;
    if (end > from)
        replace_bytes(from, end - from, nullptr, 0);
    return end - from;
}

// ---- Cutting a piece out ----

String String::cut(int32_t pos, int32_t count)
{
    return cut_units<char>(*this, pos, count);
}

String String::cut_wide(int32_t pos, int32_t count)
{
    CV_TEXT_READS(wide);
    return cut_units<char16_t>(*this, pos, count);
}

String String::cut_start(int32_t n)
{
    return cut_units<char>(*this, 0, n);
}

// Returns what follows the first ch and leaves ch at the end of this string: "key=value" cut at
// '=' gives "value" and leaves "key=". If ch is missing or is the last character, the result is
// empty and nothing changes.
String String::cut_after_char(char ch)
{
    const int32_t i = find_char(ch);
    if (i < 0)
        return String();
    return cut_units<char>(*this, i + 1, TO_END);
}

// Here ch stays at the start of what is left: "key=value" gives "key" and leaves "=value". Without
// ch the whole text is cut out.
String String::cut_before_char(char ch)
{
    const int32_t i = find_char(ch);
    if (i < 0)
        return cut_units<char>(*this, 0, TO_END);
    return cut_units<char>(*this, 0, i);
}

// Takes the text before the first ch and drops ch too, so "a,b" gives "a" and leaves "b". The last
// token has no separator and takes everything. An empty token, as from ",b", looks like the result
// for an empty string, so loops should test the remaining text.
String String::pop_token(char ch)
{
    CV_TEXT_READS(narrow);
    const int32_t i = find_char(ch);
    if (i < 0)
        return cut_units<char>(*this, 0, TO_END);
    String token = cut_units<char>(*this, 0, i);
    // After the cut the separator is the first byte. This also holds for an empty token, where
    // cut_units removed nothing and ch was already in front.
    replace_bytes(0, 1, nullptr, 0);
    return token;
}

String String::pop_token_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_wide_char(unit);
    if (i < 0)
        return cut_units<char16_t>(*this, 0, TO_END);
    String token = cut_units<char16_t>(*this, 0, i);
    replace_bytes(0, 2, nullptr, 0);
    return token;
}

String String::pop_line()
{
    CV_TEXT_READS(narrow);
    return pop_line_impl<char>(*this);
}

String String::pop_line_wide()
{
    CV_TEXT_READS(wide);
    return pop_line_impl<char16_t>(*this);
}

String String::cut_quoted(char quote, int32_t pos)
{
    CV_TEXT_READS(narrow);
    return cut_quoted_impl<char>(*this, quote, pos);
}

String String::cut_quoted_wide(char16_t quote, int32_t pos)
{
    CV_TEXT_READS(wide);
    return cut_quoted_impl<char16_t>(*this, quote, pos);
}

bool String::cut_bracketed_end(char open, char close, String* inner)
{
    CV_TEXT_READS(narrow);
    return cut_bracketed_end_impl<char>(*this, open, close, inner);
}

bool String::cut_bracketed_end_wide(char16_t open, char16_t close, String* inner)
{
    CV_TEXT_READS(wide);
    return cut_bracketed_end_impl<char16_t>(*this, open, close, inner);
}

// The bracketed end is removed before its content is converted, so it is gone whatever to_int
// makes of it. If there is no such end, the result is false and value keeps its old content.
bool String::cut_bracketed_end_int(char open, char close, int32_t* value)
{
    CV_TEXT_READS(narrow);
    String inner;
    if (!cut_bracketed_end_impl<char>(*this, open, close, &inner))
        return false;
    if (value)
        *value = inner.to_int();
    return true;
}

bool String::cut_bracketed_end_int_wide(char16_t open, char16_t close, int32_t* value)
{
    CV_TEXT_READS(wide);
    String inner;
    if (!cut_bracketed_end_impl<char16_t>(*this, open, close, &inner))
        return false;
    if (value)
        *value = inner.to_int_wide();
    return true;
}

// An empty string gives 0, the same as a stored zero byte, so a caller that must tell them apart
// has to check the length first.
char String::pop_first_byte()
{
    if (m_length <= 0)
        return 0;
    const char c = m_data[0];
    replace_bytes(0, 1, nullptr, 0);
    return c;
}

char16_t String::pop_first_wide()
{
    CV_TEXT_READS(wide);
    if (length_wide() <= 0)
        return 0;
    const char16_t c = data_wide()[0];
    replace_bytes(0, 2, nullptr, 0);
    return c;
}

char String::pop_last_byte()
{
    if (m_length <= 0)
        return 0;
    const char c = m_data[m_length - 1];
    replace_bytes(m_length - 1, 1, nullptr, 0);
    return c;
}

// Removes everything up to the end of the first number, including the text before it, and returns
// the number. If start lands on the '-' of "x-12,5", pos runs from 1 to 4, the result is -12 and
// ",5" is left. Without a number the text stays and the result is the smallest int32_t.
int32_t String::pop_int()
{
    const int32_t start = find_number_start(0);
    if (start < 0)
        return static_cast<int32_t>(0x80000000u);
    int32_t pos = start;
    bool negative = false;
    if (m_data[pos] == '-' || m_data[pos] == '+')
        negative = m_data[pos++] == '-';
    uint32_t value = 0;
    // Unsigned arithmetic makes a number that is too long wrap around instead of overflowing a
    // signed value; all its digits are still consumed.
    while (pos < m_length && m_data[pos] >= '0' && m_data[pos] <= '9')
        value = value * 10u + static_cast<uint32_t>(m_data[pos++] - '0');
    // A start without digits (a lone '.') is consumed too, so a loop of pop_int always ends.
    if (pos == start)
        ++pos;
    replace_bytes(0, pos, nullptr, 0);
    // Negating as unsigned lets -2147483648 through without signed overflow. That value equals the
    // one returned for "no number", but here the text has become shorter.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// ---- Runs of blanks ----

int32_t String::collapse_spaces()
{
    CV_TEXT_READS(narrow);
    return collapse_spaces_impl<char>(*this);
}

int32_t String::collapse_spaces_wide()
{
    CV_TEXT_READS(wide);
    return collapse_spaces_impl<char16_t>(*this);
}

// Overwrites the run of from at the end, walking backwards, and returns its length. Bytes are
// replaced one for one, so the length of the text does not change: "12   " with ' ' and '0'
// becomes "12000" and gives 3.
int32_t String::replace_trailing_run(char from, char to)
{
    int32_t i = m_length;
    while (i > 0 && m_data[i - 1] == from)
        m_data[--i] = to;
    return m_length - i;
}

int32_t String::trim_wide()
{
    CV_TEXT_READS(wide);
    return trim_start_wide() + trim_end_wide();
}

bool String::ends_with_line_break_wide() const
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    return n > 0 && is_line_break(data_wide()[n - 1]);
}

// ---- Removing up to a found text ----

int32_t String::drop_before(const char* text, bool case_sensitive)
{
    // The found text itself stays in front. The result is the old position of the match: 0 means
    // it already stood at the start, and a negative value means it was not found and nothing was
    // removed.
    CV_TEXT_READS(narrow);
    const int32_t i = find(text, 0, case_sensitive ? 0 : FIND_NOCASE);
    if (i > 0)
        replace_bytes(0, i, nullptr, 0);
    return i;
}

// The result is a position in units, although twice as many bytes are removed.
int32_t String::drop_before_wide(const char16_t* text, bool case_sensitive)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_wide(text, 0, case_sensitive ? 0 : FIND_NOCASE);
    if (i > 0)
        replace_bytes(0, 2 * i, nullptr, 0);
    return i;
}

// Removes the match as well as what stands before it and returns the number of bytes gone, or -1
// if the text is not found.
int32_t String::drop_through(const char* text, bool case_sensitive)
{
    const int32_t i = find(text, 0, case_sensitive ? 0 : FIND_NOCASE);
    if (i < 0)
        return -1;
    const int32_t end = i + cstr_len(text);
    replace_bytes(0, end, nullptr, 0);
    return end;
}

int32_t String::drop_through_char(char ch)
{
    CV_TEXT_READS(narrow);
    const int32_t i = find_char(ch);
    if (i < 0)
        return -1;
    replace_bytes(0, i + 1, nullptr, 0);
    return i + 1;
}

int32_t String::drop_through_wide_char(char16_t unit)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_wide_char(unit);
    if (i < 0)
        return -1;
    replace_bytes(0, 2 * (i + 1), nullptr, 0);
    return i + 1;
}

// Drops through the last ch, so "a/b/c" with '/' becomes "c" and gives 4.
int32_t String::drop_through_last_char(char ch)
{
    const int32_t i = find_last_byte(ch);
    if (i < 0)
        return -1;
    replace_bytes(0, i + 1, nullptr, 0);
    return i + 1;
}

// Unlike drop_through_last_char it keeps the character found: "dir/file" with the set "/" becomes
// "/file" and gives 3. Position 0 needs no removal but is still reported as found.
int32_t String::drop_before_last_of(const char* set)
{
    CV_TEXT_READS(narrow);
    const int32_t i = find_last_of(set);
    if (i > 0)
        replace_bytes(0, i, nullptr, 0);
    return i;
}

int32_t String::drop_before_last_of_wide(const char16_t* set)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_last_of_wide(set);
    if (i > 0)
        replace_bytes(0, 2 * i, nullptr, 0);
    return i;
}

int32_t String::drop_before_last_wide_char(char16_t unit)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_last_wide_unit(unit);
    if (i > 0)
        replace_bytes(0, 2 * i, nullptr, 0);
    return i;
}

// Returns the number of bytes removed, or 0 if find_line_end reports no line end; the text then
// stays complete.
int32_t String::drop_first_line()
{
    const int32_t end = find_line_end(0);
    if (end < 0)
        return 0;
    replace_bytes(0, end, nullptr, 0);
    return end;
}

// ---- Removing characters inside the text ----

int32_t String::remove_char(char ch, int32_t start, int32_t count)
{
    CV_TEXT_READS(narrow);
    return remove_char_impl<char>(*this, ch, start, count);
}

int32_t String::remove_wide_char(char16_t unit, int32_t start, int32_t count)
{
    CV_TEXT_READS(wide);
    return remove_char_impl<char16_t>(*this, unit, start, count);
}

bool String::remove_first_char(char ch, int32_t start, FindFlags flags)
{
    CV_TEXT_READS(narrow);
    // As in truncate_at_text the flag is cleared, since i must be the character to remove.
    const int32_t i = find_char(ch, start, flags & ~FIND_RETURN_END);
    return i >= 0 && replace_bytes(i, 1, nullptr, 0);
}

bool String::remove_first_wide_char(char16_t unit, int32_t start, FindFlags flags)
{
    CV_TEXT_READS(wide);
    const int32_t i = find_wide_char(unit, start, flags & ~FIND_RETURN_END);
    return i >= 0 && replace_bytes(2 * i, 2, nullptr, 0);
}

int32_t String::remove_chars(const char* set, int32_t start, uint32_t flags)
{
    CV_TEXT_READS(narrow);
    return remove_chars_impl<char>(*this, set, start, flags);
}

int32_t String::remove_chars_wide(const char16_t* set, int32_t start, uint32_t flags)
{
    CV_TEXT_READS(wide);
    return remove_chars_impl<char16_t>(*this, set, start, flags);
}

int32_t String::keep_only(CharTest predicate, int32_t start)
{
    CV_TEXT_READS(narrow);
    return keep_only_impl<char>(*this, predicate, start);
}

int32_t String::keep_only_wide(CharTest predicate, int32_t start)
{
    CV_TEXT_READS(wide);
    return keep_only_impl<char16_t>(*this, predicate, start);
}

// Removes at most max_count occurrences from left to right and returns how many went. An empty
// text is refused first, as it has nothing to remove and the loop could not make progress.
int32_t String::remove_wide_text(const char16_t* text, int32_t max_count, bool case_sensitive)
{
    CV_TEXT_READS(wide);
    const int32_t n = cstr_len(text);
    if (n <= 0)
        return 0;
    int32_t removed = 0;
    int32_t pos = 0;
    while (removed < max_count) {
        // pos is not advanced after a removal, because the following text has moved to it. Text
        // before pos is not searched again, so a match formed by the joining stays: removing "ab"
        // from "aabb" leaves "ab" with a result of 1.
        pos = find_wide(text, pos, case_sensitive ? 0 : FIND_NOCASE, n);
        if (pos < 0)
            break;
        replace_bytes(2 * pos, 2 * n, nullptr, 0);
        ++removed;
    }
    return removed;
}

// Positions are byte offsets into the text as it is before the call, not adjusted for earlier
// removals; the wide form takes unit offsets. They must ascend, and others are skipped.
int32_t String::remove_positions(const FlatVector<int32_t>& positions)
{
    return remove_positions_impl<char>(*this, positions.data(), positions.count());
}

int32_t String::remove_positions_wide(const FlatVector<int32_t>& positions)
{
    CV_TEXT_READS(wide);
    return remove_positions_impl<char16_t>(*this, positions.data(), positions.count());
}

int32_t String::remove_duplicate_lines()
{
    CV_TEXT_READS(narrow);
    return remove_duplicate_lines_impl<char>(*this);
}

int32_t String::remove_duplicate_lines_wide()
{
    CV_TEXT_READS(wide);
    return remove_duplicate_lines_impl<char16_t>(*this);
}

// ---- Making sure of a beginning or an end ----

bool String::ensure_leading(char ch)
{
    // The ensure methods return true when something was added, not when the text already had it.
    // An empty string gets ch as its only character.
    CV_TEXT_READS(narrow);
    if (m_length > 0 && m_data[0] == ch)
        return false;
    return replace_bytes(0, 0, &ch, 1);
}

bool String::ensure_leading_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    if (length_wide() > 0 && data_wide()[0] == unit)
        return false;
    return replace_bytes(0, 0, &unit, 2);
}

bool String::ensure_trailing(char ch)
{
    CV_TEXT_READS(narrow);
    if (m_length > 0 && m_data[m_length - 1] == ch)
        return false;
    return replace_bytes(m_length, 0, &ch, 1);
}

bool String::ensure_trailing_wide(char16_t unit)
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    if (n > 0 && data_wide()[n - 1] == unit)
        return false;
    // Inserts behind the last whole unit. With 5 bytes n is 2 and the unit goes in at byte 4,
    // before the odd byte; appending at m_length would split it across unit borders.
    return replace_bytes(2 * n, 0, &unit, 2);
}

// n goes only to the starts_with test; what is inserted is the whole text up to its terminator. A
// null or empty text changes nothing.
bool String::ensure_prefix(const char* text, int32_t n)
{
    CV_TEXT_READS(narrow);
    if (!text || !*text || starts_with(text, n))
        return false;
    return replace_bytes(0, 0, text, cstr_len(text));
}

bool String::ensure_prefix_wide(const char16_t* text, int32_t units)
{
    CV_TEXT_READS(wide);
    if (!text || !*text || starts_with_wide(text, units))
        return false;
    return replace_bytes(0, 0, text, 2 * cstr_len(text));
}

bool String::ensure_prefix_wide_nocase(const char16_t* text, int32_t units)
{
    CV_TEXT_READS(wide);
    if (!text || !*text || starts_with_wide_nocase(text, units))
        return false;
    return replace_bytes(0, 0, text, 2 * cstr_len(text));
}

// As with ensure_prefix, n takes part in the test alone, and a missing suffix is added in full.
bool String::ensure_suffix(const char* text, int32_t n)
{
    CV_TEXT_READS(narrow);
    if (!text || !*text || ends_with(text, n))
        return false;
    return replace_bytes(m_length, 0, text, cstr_len(text));
}

bool String::ensure_suffix_wide(const char16_t* text, int32_t units)
{
    CV_TEXT_READS(wide);
    if (!text || !*text || ends_with_wide(text, units))
        return false;
    return replace_bytes(2 * length_wide(), 0, text, 2 * cstr_len(text));
}

// Adds CR LF unless the text is empty or already ends with CR, LF or a zero byte.
// end_with_line_break is the stricter form, which also adds a break to an empty text and after a
// zero byte.
bool String::ensure_trailing_line_break()
{
    CV_TEXT_READS(narrow);
    if (m_length <= 0)
        return false;
    const char last = m_data[m_length - 1];
    if (last == '\r' || last == '\n' || last == 0)
        return false;
    return replace_bytes(m_length, 0, "\r\n", 2);
}

bool String::ensure_trailing_line_break_wide()
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    if (n <= 0)
        return false;
    const char16_t last = data_wide()[n - 1];
    if (last == u'\r' || last == u'\n' || last == 0)
        return false;
    return replace_bytes(2 * n, 0, u"\r\n", 4);
}

bool String::end_with_line_break()
{
    if (m_length > 0 && is_line_break(m_data[m_length - 1]))
        return false;
    return replace_bytes(m_length, 0, "\r\n", 2);
}

// Makes a text that is not empty end with at least two breaks, so that what is appended next is
// set off by a blank line. "a" gains two breaks, "a\r\n" gains one, and an empty text stays empty.
bool String::ensure_blank_line_wide()
{
    CV_TEXT_READS(wide);
    const int32_t n = length_wide();
    if (n <= 0)
        return false;
    const int32_t breaks = count_trailing_line_breaks_impl(data_wide(), n);
    if (breaks >= 2)
        return false;
    // One break is there already, so only one more is added; 4 bytes are the two units CR and LF.
    if (breaks == 1)
        return replace_bytes(2 * n, 0, u"\r\n", 4);
    return replace_bytes(2 * n, 0, u"\r\n\r\n", 8);
}

// Adds only the missing breaks. One break and n 3 give missing 2, hence 4 new bytes. An empty text
// gets breaks as well, and an n of zero or less changes nothing.
bool String::ensure_trailing_line_breaks(int32_t n)
{
    const int32_t have = count_trailing_line_breaks();
    if (have >= n)
        return false;
    const int32_t missing = n - have;
    // append_space makes the room at the end, and the loop has to fill all 2 * missing bytes of
    // it. The existing breaks must be counted before this call, which changes the end of the text.
    char* out = append_space(2 * missing);
    for (int32_t i = 0; i < missing; ++i) {
        out[2 * i] = '\r';
        out[2 * i + 1] = '\n';
    }
    return true;
}

// ---- Line breaks ----

int32_t String::normalize_line_breaks()
{
    CV_TEXT_READS(narrow);
    return normalize_line_breaks_impl<char>(*this);
}

int32_t String::normalize_line_breaks_wide()
{
    CV_TEXT_READS(wide);
    return normalize_line_breaks_impl<char16_t>(*this);
}

int32_t String::line_breaks_to_lf()
{
    CV_TEXT_READS(narrow);
    return line_breaks_to_lf_impl<char>(*this);
}

int32_t String::line_breaks_to_lf_wide()
{
    CV_TEXT_READS(wide);
    return line_breaks_to_lf_impl<char16_t>(*this);
}

int32_t String::replace_line_breaks(const char* text)
{
    CV_TEXT_READS(narrow);
    return replace_line_breaks_impl<char>(*this, text);
}

int32_t String::replace_line_breaks_wide(const char16_t* text)
{
    CV_TEXT_READS(wide);
    return replace_line_breaks_impl<char16_t>(*this, text);
}

int32_t String::to_single_line()
{
    CV_TEXT_READS(narrow);
    // Breaks at both ends are trimmed first, otherwise they would turn into leading and trailing
    // spaces. They are not part of the result: "\r\na\r\nb\n" becomes "a b" and gives 1.
    trim_start_chars("\r\n");
    trim_end_chars("\r\n");
    return replace_line_breaks(" ");
}

int32_t String::to_single_line_wide()
{
    CV_TEXT_READS(wide);
    trim_start_chars_wide(u"\r\n");
    trim_end_chars_wide(u"\r\n");
    return replace_line_breaks_wide(u" ");
}

int32_t String::count_lines() const
{
    CV_TEXT_READS(narrow);
    return count_lines_impl(data(), m_length);
}

int32_t String::count_lines_wide() const
{
    CV_TEXT_READS(wide);
    return count_lines_impl(data_wide(), length_wide());
}

int32_t String::count_trailing_line_breaks() const
{
    CV_TEXT_READS(narrow);
    return count_trailing_line_breaks_impl(data(), m_length);
}

int32_t String::count_trailing_line_breaks_wide() const
{
    CV_TEXT_READS(wide);
    return count_trailing_line_breaks_impl(data_wide(), length_wide());
}

int32_t String::count_trailing_char(char ch) const
{
    int32_t i = m_length;
    while (i > 0 && m_data[i - 1] == ch)
        --i;
    return m_length - i;
}

int32_t String::count_trailing_if(CharTest predicate) const
{
    int32_t i = m_length;
    // The cast hands bytes above 0x7f to the predicate as 128 to 255 and not as negative values.
    while (i > 0 && predicate(static_cast<uint8_t>(m_data[i - 1])))
        --i;
    return m_length - i;
}

// ---- Byte-order marks ----

int32_t String::detect_bom() const
{
    // Returns 2 for the UTF-16 little-endian mark, 3 for UTF-16 big-endian, 4 for UTF-8 and 1 for
    // none. Unsigned bytes are needed, since a signed char would never equal 0xFF. Each length
    // test comes before the bytes it guards.
    const auto* b = reinterpret_cast<const uint8_t*>(data());
    if (m_length >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return 2;
    if (m_length >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return 3;
    if (m_length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return 4;
    return 1;
}

// Removes the mark and returns the kind that was there, so the caller still learns the encoding
// after the mark is gone. The UTF-16 marks take 2 bytes and the UTF-8 mark 3; kind 1 leaves the
// text unchanged.
int32_t String::strip_bom()
{
    const int32_t kind = detect_bom();
    if (kind == 2 || kind == 3)
        replace_bytes(0, 2, nullptr, 0);
    else if (kind == 4)
        replace_bytes(0, 3, nullptr, 0);
    return kind;
}
