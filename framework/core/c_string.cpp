/*
 * Implements text and buffer helpers for narrow strings and UTF-16 strings, either ended by a zero
 * or given with a count. The shared work sits in templates in the unnamed namespace; thin public
 * functions choose the character width, the case rules and whether case matters. Characters pass
 * through code_of first, so that both widths are handled as non-negative int codes. Ignoring case
 * means ASCII folding for narrow text, while the wide comparisons use full Unicode folding from
 * tables and hand surrogates to ICU. No state is kept between calls, so the functions need no
 * set-up and no order.
 */
#include "framework/core/c_string.h"

#include "framework/containers/collection.h"
#include "framework/core/char_class.h"
#include "framework/core/memory.h"
#include "framework/core/string.h"
#include "framework/core/unicode_case_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/uio.h>
#include <unicode/ustring.h>
#include <unistd.h>

namespace {

// ---- Character access that is the same for both widths ----

int code_of(char ch)
{
    // Plain char may be signed. Without this cast byte 0xE9 could arrive as -23 instead of 233,
    // sort before the ASCII letters and miss in the character class tests.
    return static_cast<unsigned char>(ch);
}
int code_of(char16_t unit)
{
    return unit;
}

bool is_whitespace(int ch)
{
    return char_is_space(ch);
}

template <typename Char> int generic_length(const Char* text)
{
    if (!text)
        return 0;
    const Char* p = text;
    while (*p)
        ++p;
    return static_cast<int>(p - text);
}

// The bound is tested before the unit is read, so text[n] is not touched and the buffer needs no
// terminator within its n units.
template <typename Char> int generic_length_max(const Char* text, int n)
{
    if (!text || n <= 0)
        return 0;
    int i = 0;
    while (i < n && text[i])
        ++i;
    return i;
}

// CSTR_TO_ZERO is tested before the sign, and other negative counts become 0. A positive count is
// taken as it stands: the caller vouches for that many units, and a zero unit inside them does not
// stop the work.
template <typename Char> int resolve_count(const Char* text, int count)
{
    if (!text)
        return 0;
    if (count == CSTR_TO_ZERO)
        return generic_length(text);
    return count < 0 ? 0 : count;
}

// Copies readable bytes of our own address space through the kernel, which reports an unreadable page as
// EFAULT instead of raising a fault in this process.
bool probe_read(const void* address, void* buffer, size_t size)
{
    iovec local { buffer, size };
    iovec remote { const_cast<void*>(address), size };
    ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    // Only a missing or forbidden system call leads on to the pipe. Another error, such as EFAULT,
    // is already the answer, and so is a short count: both give false.
    if (got >= 0 || (errno != ENOSYS && errno != EPERM))
        return got == static_cast<ssize_t>(size);
    // Where the call is not allowed, a pipe tells the same: writing from an unreadable page fails with
    // EFAULT.
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    // The write comes before the read on the same thread, so the block must fit into an empty pipe
    // or the write would wait for ever. The one caller asks for at most 4096 bytes.
    bool readable = write(ends[1], address, size) == static_cast<ssize_t>(size)
        && read(ends[0], buffer, size) == static_cast<ssize_t>(size);
    close(ends[0]);
    close(ends[1]);
    return readable;
}

// Measures a text whose memory may not be readable, by copying each stretch out through probe_read
// before looking at it. An unreadable stretch before the zero unit gives 0, whatever was counted
// so far, so 0 can mean null, empty or unreadable.
template <typename Char> int generic_length_safe(const Char* text)
{
    if (!text)
        return 0;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const char* cursor = reinterpret_cast<const char*>(text);
    size_t units = 0;
    unsigned char chunk[4096];
    // Walk page by page; a unit split across a page end is completed from the next chunk.
    unsigned char pending[sizeof(Char)] = {};
    size_t pending_bytes = 0;
    for (;;) {
        uintptr_t address = reinterpret_cast<uintptr_t>(cursor);
        // A stretch must not cross a page end: the text may finish just before an unreadable page,
        // and asking beyond it would fail the whole probe. With 4096-byte pages and a start 4000
        // bytes into one, the first stretch is 96 bytes and the later ones are full pages.
        size_t size = static_cast<size_t>(page - (address % page));
        if (size > sizeof chunk)
            size = sizeof chunk;
        if (!probe_read(cursor, chunk, size))
            return 0;
        for (size_t i = 0; i < size; ++i) {
            pending[pending_bytes++] = chunk[i];
            if (pending_bytes < sizeof(Char))
                continue;
            pending_bytes = 0;
            Char unit;
            std::memcpy(&unit, pending, sizeof(Char));
            // The cap keeps a count beyond the range of int from turning negative in the cast.
            if (unit == 0)
                return units > 0x7ffffffe ? 0x7ffffffe : static_cast<int>(units);
            ++units;
        }
        cursor += size;
    }
}

// ---- Case conversion ----

struct AsciiRules {
    static bool is_letter(int ch) { return char_is_letter_ascii(ch); }
    static bool is_upper(int ch) { return char_is_upper_ascii(ch); }
    static bool is_lower(int ch) { return char_is_lower_ascii(ch); }
    static int to_upper(int ch) { return char_to_upper_ascii(ch); }
    static int to_lower(int ch) { return char_to_lower_ascii(ch); }
    static bool keeps_word_start(int ch) { return false; }
};

// The rule sets share one static interface, so a convert_ template can take any of them as its
// Rules argument. They expect codes from code_of, not raw char values.
struct Latin1Rules {
    static bool is_letter(int ch) { return char_is_letter(ch); }
    static bool is_upper(int ch) { return char_is_upper(ch); }
    static bool is_lower(int ch) { return char_is_lower(ch); }
    static int to_upper(int ch) { return char_to_upper(ch); }
    static int to_lower(int ch) { return char_to_lower(ch); }
    // Sharp s is a letter without a case partner: it must not end the word it stands in.
    static bool keeps_word_start(int ch) { return ch == 223; }
};

struct WideRules {
    // Three tests are joined so that a unit with a case counts as a letter even if wchar_is_letter
    // does not list it. convert_sentence relies on this to end its search for the first letter.
    static bool is_letter(int ch) { return wchar_is_letter(ch) || wchar_is_upper(ch) || wchar_is_lower(ch); }
    static bool is_upper(int ch) { return wchar_is_upper(ch); }
    static bool is_lower(int ch) { return wchar_is_lower(ch); }
    static int to_upper(int ch) { return wchar_to_upper(ch); }
    static int to_lower(int ch) { return wchar_to_lower(ch); }
    // A combining mark belongs to the letter before it; it must not start a new word.
    static bool keeps_word_start(int ch) { return wchar_is_combining_mark(ch); }
};

// Stores only a real change and reports it, which is how the conversions come to their result, the
// number of changed characters. The comparison is made after narrowing to Char, since that is what
// would be stored.
template <typename Char> bool put(Char* slot, int value)
{
    Char next = static_cast<Char>(value);
    if (next == *slot)
        return false;
    *slot = next;
    return true;
}

// Converts in place and returns how many characters changed: "AbC" becomes "abc" and gives 2. The
// length stays the same, because each unit maps to a single unit.
template <typename Rules, typename Char> int convert_lower(Char* text, int count)
{
    count = resolve_count(text, count);
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        int ch = code_of(text[i]);
        if (Rules::is_upper(ch) && put(&text[i], Rules::to_lower(ch)))
            ++changed;
    }
    return changed;
}

template <typename Rules, typename Char> int convert_upper(Char* text, int count)
{
    count = resolve_count(text, count);
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        int ch = code_of(text[i]);
        if (Rules::is_lower(ch) && put(&text[i], Rules::to_upper(ch)))
            ++changed;
    }
    return changed;
}

// The code is read once, before any write, and the two cases exclude each other, so a character
// just lowered is not raised again.
template <typename Rules, typename Char> int convert_swap(Char* text, int count)
{
    count = resolve_count(text, count);
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        int ch = code_of(text[i]);
        if (Rules::is_upper(ch)) {
            if (put(&text[i], Rules::to_lower(ch)))
                ++changed;
        } else if (Rules::is_lower(ch)) {
            if (put(&text[i], Rules::to_upper(ch)))
                ++changed;
        }
    }
    return changed;
}

// Raises the first letter of each sentence and lowers the others. "hELLO. wORLD" becomes "Hello.
// World" with 10 changes: h and w are raised, ELLO and ORLD are lowered.
template <typename Rules, typename Char> int convert_sentence(Char* text, int count)
{
    count = resolve_count(text, count);
    int changed = 0;
    bool at_start = true;
    for (int i = 0; i < count; ++i) {
        int ch = code_of(text[i]);
        if (at_start) {
            // Characters that are not letters leave the start open, so a bracket or number in
            // front does not use it up: "(hello" becomes "(Hello". A letter that is already upper
            // case closes it without a change.
            if (Rules::is_letter(ch)) {
                if (Rules::is_lower(ch) && put(&text[i], Rules::to_upper(ch)))
                    ++changed;
                at_start = false;
            }
            continue;
        }
        // A tab or line break opens a new sentence even without a punctuation mark before it.
        if (ch == '\t' || ch == '\n' || ch == '\r') {
            at_start = true;
        } else if ((ch == '.' || ch == '?' || ch == '!') && i + 1 < count
            && is_whitespace(code_of(text[i + 1]))) {
            // The mark counts only with whitespace behind it, so the point in "3.5" ends nothing.
            // The whitespace has no case and is stepped over. The test of i + 1 against count also
            // keeps the look ahead inside a buffer without a terminator.
            at_start = true;
            ++i;
        } else if (Rules::is_upper(ch)) {
            if (put(&text[i], Rules::to_lower(ch)))
                ++changed;
        }
    }
    return changed;
}

// Raises the first letter of each word and lowers the rest: "o'NEIL smith" becomes "O'neil Smith"
// with 6 changes. The apostrophe does not open a new word, so the N after it is lowered.
template <typename Rules, typename Char> int convert_title(Char* text, int count)
{
    count = resolve_count(text, count);
    int changed = 0;
    bool at_start = true;
    for (int i = 0; i < count; ++i) {
        int ch = code_of(text[i]);
        if (Rules::is_lower(ch)) {
            if (at_start) {
                if (put(&text[i], Rules::to_upper(ch)))
                    ++changed;
                at_start = false;
            }
        } else if (Rules::is_upper(ch)) {
            if (at_start)
                at_start = false;
            else if (put(&text[i], Rules::to_lower(ch)))
                ++changed;
        } else if (ch != '\'' && !Rules::keeps_word_start(ch) && (ch >= ' ' || ch == '\r' || ch == '\n')) {
            // What reaches this point has no case and separates words, such as a space, digit or
            // punctuation mark. A digit therefore lets the next letter be raised: "3d" becomes
            // "3D".
            at_start = true;
        }
    }
    return changed;
}

// ---- Comparison helpers ----

int sign_of(int value)
{
    // memcmp and ICU promise only the sign of their result; this brings it to exactly -1, 0 or 1.
    return (value > 0) - (value < 0);
}

int fold_ascii(int ch)
{
    return char_to_lower_ascii(ch);
}

// Compares by unsigned code up to the zero, with null taken as the empty text. The end needs no
// case of its own: for "ab" against "abc" the terminator 0 meets 99 and gives -1, so a prefix
// sorts first.
template <typename Char> int generic_compare(const Char* a, const Char* b)
{
    static const Char empty[1] = { 0 };
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    for (;; ++a, ++b) {
        int x = code_of(*a);
        int y = code_of(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Folds ASCII letters only; other bytes compare by value. Folding goes to lower case, which
// decides the order against the signs between Z and a: "A" sorts after "_" here (97 against 95),
// but before it when case matters (65 against 95).
int narrow_compare_nocase(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        int x = fold_ascii(code_of(*a));
        int y = fold_ascii(code_of(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

bool is_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// One side of a comparison by full case folding: the folded units of its text, one at a time, from the
// program's own tables (unicode_case_tables.h, made from ICU's folding). A unit of the Basic Multilingual
// Plane folds to one unit or, as sharp s to "ss", to up to three.
class FoldedUnits {
public:
    // Being below all unit values, END makes the side that runs out first compare as the lesser
    // one, with no further test.
    static constexpr int END = -1;
    static constexpr int SURROGATE = -2; // the next unit is a surrogate: the tables do not fold it

    FoldedUnits(const char16_t* text, int count, int at)
        : m_text(text)
        , m_count(count)
        , m_at(at)
    {
    }

    int at() const { return m_at; }
    // A negative count means that the text runs to its zero unit. With a real count, zero units
    // are ordinary content.
    bool ended() const { return m_count < 0 ? m_text[m_at] == 0 : m_at >= m_count; }
    // True between two units of the text: nothing of a unit's folding is still to come.
    bool between() const { return m_pending_at == m_pending_count; }
    // Passes over a unit without folding it. It may be called only while between() is true;
    // otherwise the rest of an expansion would come out after the wrong unit.
    void skip() { ++m_at; }

    // Hands out what is left of an expansion first, then folds the next unit. For sharp s the
    // first call stores "ss" and returns one s, the second call returns the other, and only then
    // is between() true again.
    int next()
    {
        if (m_pending_at < m_pending_count)
            return m_pending[m_pending_at++];
        if (ended())
            return END;
        const char16_t unit = m_text[m_at];
        // Returned without moving on, so that at() still points to the surrogate. Each further
        // call would give the same answer, and the caller has to leave the comparison to ICU.
        if (is_surrogate(unit))
            return SURROGATE;
        ++m_at;
        const unicode_case::Record& record = unicode_case::record_of(unit);
        if (!(record.flags & unicode_case::FOLDS_TO_SEVERAL))
            return unit + record.fold_delta;
        // The binary search needs EXPANSIONS sorted by unit, and its result is used unchecked:
        // each unit flagged FOLDS_TO_SEVERAL must have an entry there. Both have to be kept when
        // the tables are made anew.
        const auto* expansion
            = std::lower_bound(std::begin(unicode_case::EXPANSIONS), std::end(unicode_case::EXPANSIONS), unit,
                [](const unicode_case::Expansion& entry, char16_t wanted) { return entry.unit < wanted; });
        m_pending_count = 0;
        m_pending_at = 0;
        // Expansions shorter than three units are filled up with zeros, which are not part of the
        // folded text.
        for (char16_t folded : expansion->folded)
            if (folded != 0)
                m_pending[m_pending_count++] = folded;
        return m_pending[m_pending_at++];
    }

private:
    const char16_t* m_text;
    int m_count;
    int m_at;
    char16_t m_pending[3] = {};
    int m_pending_count = 0;
    int m_pending_at = 0;
};

// The rest of a comparison by full case folding, from a_from in a and b_from in b (whose folded texts
// before are equal), by ICU.
int compare_folded_by_icu(const char16_t* a, int n, int a_from, const char16_t* b, int m, int b_from)
{
    UErrorCode status = U_ZERO_ERROR;
    // The lengths passed on are what remains behind the start positions, or -1 where the text runs
    // to its zero unit. The default option compares in code unit order, the same order as the
    // table path, so the result does not depend on which path decided.
    int result = u_strCaseCompare(reinterpret_cast<const UChar*>(a + a_from), n < 0 ? -1 : n - a_from,
        reinterpret_cast<const UChar*>(b + b_from), m < 0 ? -1 : m - b_from, U_FOLD_CASE_DEFAULT, &status);
    return sign_of(result);
}

// The rest of a comparison by full case folding from unit i of both texts, once a unit that folds to
// several has come: the folded units of each side one at a time, as they no longer keep step.
int compare_folded_streams(const char16_t* a, int n, const char16_t* b, int m, int i)
{
    // For "straße" against "STRASSE" both sides start at unit 4. Sharp s yields s and s, matching
    // the two S; the positions are then 5 and 6, the last letters both fold to e, both sides end
    // and the result is 0.
    FoldedUnits x(a, n, i);
    FoldedUnits y(b, m, i);
    int a_from = i;
    int b_from = i;
    for (;;) {
        // The restart positions move only when neither side is inside an expansion. There the
        // folded texts so far are equal, so ICU can begin at both places; half an expansion could
        // not be handed over.
        if (x.between() && y.between()) {
            a_from = x.at();
            b_from = y.at();
            const bool a_end = x.ended();
            const bool b_end = y.ended();
            if (a_end || b_end)
                return a_end == b_end ? 0 : (a_end ? -1 : 1);
            // The same unit folds the same; a high surrogate starts a character that the next units
            // decide.
            const char16_t unit = a[x.at()];
            if (unit == b[y.at()] && !(unit >= 0xD800 && unit <= 0xDBFF)) {
                x.skip();
                y.skip();
                continue;
            }
        }
        const int fx = x.next();
        const int fy = y.next();
        // This must come before the comparison of values, since SURROGATE is a signal and not a
        // code to be ordered. ICU restarts at the last common border, so folded units already
        // taken from an expansion are compared again.
        if (fx == FoldedUnits::SURROGATE || fy == FoldedUnits::SURROGATE)
            return compare_folded_by_icu(a, n, a_from, b, m, b_from);
        if (fx != fy)
            return fx < fy ? -1 : 1;
        if (fx == FoldedUnits::END)
            return 0;
    }
}

// Compares a and b by full case folding, in code unit order, as ICU's u_strCaseCompare does (the folded
// strings compared unit by unit). A length of -1 means up to the zero unit. The Basic Multilingual Plane
// is folded here, unit by unit while each unit folds to one; at the first surrogate that the two texts do
// not share, the rest goes to ICU: the folded texts before it are equal, so the rest decides.
int compare_folded(const char16_t* a, int n, const char16_t* b, int m)
{
    // Both texts move by one index, which holds only as long as each unit folds to exactly one. If
    // one text ends first, it is the lesser.
    for (int i = 0;; ++i) {
        bool a_end = n < 0 ? a[i] == 0 : i >= n;
        bool b_end = m < 0 ? b[i] == 0 : i >= m;
        if (a_end || b_end)
            return a_end == b_end ? 0 : (a_end ? -1 : 1);
        const char16_t x = a[i];
        const char16_t y = b[i];
        // ASCII folds to ASCII and only A to Z change.
        if (x < 0x80 && y < 0x80) {
            int fx = fold_ascii(x);
            int fy = fold_ascii(y);
            if (fx != fy)
                return fx < fy ? -1 : 1;
            continue;
        }
        if (x == y) {
            // A high surrogate starts a character that the next units decide.
            if (x >= 0xD800 && x <= 0xDBFF)
                return compare_folded_by_icu(a, n, i, b, m, i);
            continue;
        }
        if (is_surrogate(x) || is_surrogate(y))
            return compare_folded_by_icu(a, n, i, b, m, i);
        // One side may still be ASCII here, since a unit outside ASCII can fold into it: the
        // Kelvin sign U+212A folds to k and so equals both k and K.
        const unicode_case::Record& record_x = unicode_case::record_of(x);
        const unicode_case::Record& record_y = unicode_case::record_of(y);
        // One such unit on either side is enough to put the indexes out of step, so both sides are
        // read as streams from here on.
        if ((record_x.flags | record_y.flags) & unicode_case::FOLDS_TO_SEVERAL)
            return compare_folded_streams(a, n, b, m, i);
        const int fx = x + record_x.fold_delta;
        const int fy = y + record_y.fold_delta;
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
}

// Ignoring case works unit against unit here, without expansions: a search does not find "ss" in
// sharp s, and a match is always as long as its pattern.
template <typename Char> bool equal_units(int x, int y, bool case_sensitive)
{
    if (x == y)
        return true;
    if (case_sensitive)
        return false;
    if constexpr (sizeof(Char) == 1)
        return fold_ascii(x) == fold_ascii(y);
    else
        return wchar_to_lower(x) == wchar_to_lower(y);
}

// Tries each start in turn and returns the first match. An empty pattern is found nowhere, rather
// than at the start. The lengths alone set the bounds, so zero units inside them are compared like
// others.
template <typename Char>
const Char* generic_find_n(
    const Char* text, int text_length, const Char* pattern, int pattern_length, bool case_sensitive)
{
    if (!text || !pattern || pattern_length <= 0 || text_length < pattern_length)
        return nullptr;
    for (int start = 0; start + pattern_length <= text_length; ++start) {
        int k = 0;
        while (k < pattern_length
            && equal_units<Char>(code_of(text[start + k]), code_of(pattern[k]), case_sensitive))
            ++k;
        if (k == pattern_length)
            return text + start;
    }
    return nullptr;
}

// Code 0 is not found, not even at the terminator, which differs from strchr. The argument must be
// in the range that code_of gives; the public functions mask it for that reason.
template <typename Char> const Char* generic_find_char(const Char* text, int ch, bool case_sensitive)
{
    if (!text || ch == 0)
        return nullptr;
    for (const Char* p = text; *p; ++p) {
        if (equal_units<Char>(code_of(*p), ch, case_sensitive))
            return p;
    }
    return nullptr;
}

template <typename Char> const Char* generic_find_last_char(const Char* text, int ch)
{
    if (!text || ch == 0)
        return nullptr;
    const Char* found = nullptr;
    for (const Char* p = text; *p; ++p) {
        if (code_of(*p) == ch)
            found = p;
    }
    return found;
}

// A found pointer must point into text itself, otherwise the difference means nothing; null
// becomes -1.
template <typename Char> int index_in(const Char* text, const Char* found)
{
    return found ? static_cast<int>(found - text) : -1;
}

template <typename Char> const Char* generic_next_line(const Char* text)
{
    if (!text)
        return nullptr;
    const Char* p = text;
    while (*p && *p != '\r' && *p != '\n')
        ++p;
    // At the last line the result points to the terminating zero and is not null, so a loop over
    // lines has to test the character.
    if (!*p)
        return p;
    Char first = *p++;
    // Two different break characters in a row are one break, two equal ones are two. In "a\r\nb"
    // the result is at b, in "a\n\nb" at the second \n, which is an empty line.
    if ((*p == '\r' || *p == '\n') && *p != first)
        ++p;
    return p;
}

// Counts breaks, with a pair of different break characters as one, and then a last line without a
// break. "a\r\nb" gives 2, "a\n" gives 1 and "\n\n" gives 2.
template <typename Char> int generic_count_lines(const Char* units, int n)
{
    if (!units || n <= 0)
        return 0;
    int lines = 0;
    for (int i = 0; i < n; ++i) {
        int ch = code_of(units[i]);
        if (ch != '\r' && ch != '\n')
            continue;
        ++lines;
        if (i + 1 < n) {
            int next = code_of(units[i + 1]);
            if ((next == '\r' || next == '\n') && next != ch)
                ++i;
        }
    }
    int last = code_of(units[n - 1]);
    if (last != '\r' && last != '\n')
        ++lines;
    return lines;
}

// A word is an unbroken run of letters as is_letter sees them. Other characters end it, so "don't"
// counts as 2.
template <typename Char, typename IsLetter>
int generic_count_words(const Char* units, int n, IsLetter is_letter)
{
    if (!units || n <= 0)
        return 0;
    int words = 0;
    bool in_word = false;
    for (int i = 0; i < n; ++i) {
        bool letter = is_letter(code_of(units[i]));
        if (letter && !in_word)
            ++words;
        in_word = letter;
    }
    return words;
}

// Replaces the question marks of replacement, in order, by the characters standing at the question
// marks of pattern. With replacement "a?c?", pattern "x?y?" and matched "x1y2" the output is
// "a1c2". matched must reach as far as the last pattern mark used.
template <typename Char>
void generic_fill_template(
    Char* output, const Char* replacement, const Char* pattern, const Char* matched, int length)
{
    if (!output || !replacement || length <= 0)
        return;
    // Without a matched text, what output holds on entry takes its place, so output must then be
    // filled already.
    if (!matched)
        matched = output;
    // The output may be the matched text itself: read every character first, then write.
    std::basic_string<Char> result(replacement, static_cast<size_t>(length));
    const Char* next_mark = pattern;
    for (int i = 0; i < length; ++i) {
        if (result[i] != '?')
            continue;
        if (!next_mark)
            continue;
        while (*next_mark && *next_mark != '?')
            ++next_mark;
        // The pattern has no marks left. Null remembers this, so the remaining question marks stay
        // as they are and the scan does not run past the terminator.
        if (!*next_mark) {
            next_mark = nullptr;
            continue;
        }
        Char taken = matched[next_mark - pattern];
        ++next_mark;
        if (taken != 0)
            result[i] = taken;
    }
    // Writes exactly length characters and adds no terminator.
    std::memcpy(output, result.data(), static_cast<size_t>(length) * sizeof(Char));
}

} // namespace

// ---- Lengths and emptiness ----

int cstr_length(const char* text)
{
    return generic_length(text);
}
int wcstr_length(const char16_t* text)
{
    return generic_length(text);
}
int cstr_length_max(const char* text, int n)
{
    return generic_length_max(text, n);
}
int wcstr_length_max(const char16_t* text, int n)
{
    return generic_length_max(text, n);
}
int cstr_length_safe(const char* text)
{
    return generic_length_safe(text);
}
int wcstr_length_safe(const char16_t* text)
{
    return generic_length_safe(text);
}
bool cstr_is_empty(const char* text)
{
    return !text || !*text;
}
bool wcstr_is_empty(const char16_t* text)
{
    return !text || !*text;
}

// Null and empty texts count as blank.
bool cstr_is_blank(const char* text)
{
    for (const char* p = text; p && *p; ++p) {
        if (!is_whitespace(code_of(*p)))
            return false;
    }
    return true;
}

bool wcstr_is_blank(const char16_t* text)
{
    for (const char16_t* p = text; p && *p; ++p) {
        if (!is_whitespace(*p))
            return false;
    }
    return true;
}

// Gives the last byte as a code from 1 to 255; 0 is free to mean a null or empty text.
int cstr_last_char(const char* text)
{
    int n = cstr_length(text);
    return n ? code_of(text[n - 1]) : 0;
}

int wcstr_last_char(const char16_t* text)
{
    int n = wcstr_length(text);
    return n ? text[n - 1] : 0;
}

bool wcstr_starts_with_blank(const char16_t* text)
{
    return text && *text && is_whitespace(*text);
}

bool wcstr_ends_with_blank(const char16_t* text)
{
    int last = wcstr_last_char(text);
    return last && is_whitespace(last);
}

bool wcstr_has_blank_end(const char16_t* text)
{
    return wcstr_starts_with_blank(text) || wcstr_ends_with_blank(text);
}

bool cstr_ends_with_line_break(const char* text)
{
    int last = cstr_last_char(text);
    // A null or empty text also gives true, as it has no unfinished last line.
    return last == 0 || char_is_line_break(last);
}

// Gives the size in bytes of a list of zero-terminated strings closed by an empty one, both final
// zeros included. For "ab\0c\0\0" the loop stops at index 4 and the result is 6. The list must
// really end in two zeros, or the scan runs on.
int multi_string_size(const char* list)
{
    if (!list)
        return 0;
    const char* p = list;
    while (p[0] || p[1])
        ++p;
    return static_cast<int>(p - list) + 2;
}

// ---- Case conversion ----

int cstr_lowercase_ascii(char* text, int count)
{
    return convert_lower<AsciiRules>(text, count);
}
int cstr_uppercase_ascii(char* text, int count)
{
    return convert_upper<AsciiRules>(text, count);
}
// By Latin1Rules each byte is one character. UTF-8 text does not fit that, because the bytes of
// its longer sequences would be converted one by one.
int cstr_to_lower(char* text, int count)
{
    return convert_lower<Latin1Rules>(text, count);
}
int cstr_to_upper(char* text, int count)
{
    return convert_upper<Latin1Rules>(text, count);
}
int wcstr_to_lower(char16_t* text, int count)
{
    return convert_lower<WideRules>(text, count);
}
int wcstr_to_upper(char16_t* text, int count)
{
    return convert_upper<WideRules>(text, count);
}
int cstr_swap_case(char* text, int count)
{
    return convert_swap<Latin1Rules>(text, count);
}
int wcstr_swap_case(char16_t* text, int count)
{
    return convert_swap<WideRules>(text, count);
}
int cstr_sentence_case_ascii(char* text, int count)
{
    return convert_sentence<AsciiRules>(text, count);
}
int cstr_sentence_case(char* text, int count)
{
    return convert_sentence<Latin1Rules>(text, count);
}
int wcstr_sentence_case(char16_t* text, int count)
{
    return convert_sentence<WideRules>(text, count);
}
int cstr_title_case_ascii(char* text, int count)
{
    return convert_title<AsciiRules>(text, count);
}
int cstr_title_case(char* text, int count)
{
    return convert_title<Latin1Rules>(text, count);
}
int wcstr_title_case(char16_t* text, int count)
{
    return convert_title<WideRules>(text, count);
}

// ---- Comparison ----

int memory_compare(const void* a, const void* b, int n)
{
    // Null on either side gives 0, the same answer as equal contents. wmemory_compare differs: it
    // sorts null before everything else.
    if (!a || !b || n <= 0)
        return 0;
    return sign_of(std::memcmp(a, b, static_cast<size_t>(n)));
}

int wmemory_compare(const char16_t* a, const char16_t* b, int n)
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    // The count alone ends the loop, not a zero unit, so both buffers must hold n units unless a
    // difference comes earlier.
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

int memory_compare_nocase(const void* a, const void* b, int n)
{
    if (!a || !b || n <= 0)
        return 0;
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (int i = 0; i < n; ++i) {
        int p = fold_ascii(x[i]);
        int q = fold_ascii(y[i]);
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

int wcstr_compare_nocase(const char16_t* a, const char16_t* b, int n)
{
    // Null sorts before any text here, the empty one included, and this is decided before n is
    // looked at. wcstr_compare_nocase_full takes null as empty instead.
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    if (n == CSTR_TO_ZERO)
        return compare_folded(a, -1, b, -1);
    if (n <= 0)
        return 0;
    // With a count, zero units are compared as content and do not end the text, so both buffers
    // must hold n units.
    return compare_folded(a, n, b, n);
}

int cstr_compare(const char* a, const char* b, bool case_sensitive)
{
    return case_sensitive ? generic_compare(a, b) : narrow_compare_nocase(a, b);
}

int wcstr_compare_case(const char16_t* a, const char16_t* b, bool case_sensitive)
{
    return case_sensitive ? wcstr_compare(a, b) : wcstr_compare_nocase_full(a, b);
}

int cstr_compare_nocase(const char* a, const char* b)
{
    return narrow_compare_nocase(a, b);
}

int wcstr_compare_nocase_full(const char16_t* a, const char16_t* b)
{
    return compare_folded(a ? a : u"", -1, b ? b : u"", -1);
}

int wcstr_compare(const char16_t* a, const char16_t* b)
{
    return generic_compare(a, b);
}
bool cstr_equal(const char* a, const char* b)
{
    return generic_compare(a, b) == 0;
}
bool wcstr_equal(const char16_t* a, const char16_t* b)
{
    return generic_compare(a, b) == 0;
}

bool wcstr_equal_n(const char16_t* a, const char16_t* b, int n)
{
    if (n <= 0)
        return true;
    // Looks at no more than one unit of each side: a null text equals another null text or an
    // empty one, and nothing else.
    if (!a || !b)
        return wcstr_length_max(a, 1) == 0 && wcstr_length_max(b, 1) == 0;
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
        // Both texts end here together, so n may be larger than either length without reading
        // beyond the terminators.
        if (a[i] == 0)
            return true;
    }
    return true;
}

bool cstr_equal_nocase(const char* a, const char* b)
{
    return narrow_compare_nocase(a, b) == 0;
}
bool wcstr_equal_nocase(const char16_t* a, const char16_t* b)
{
    return wcstr_compare_nocase_full(a, b) == 0;
}

// The candidates must be C strings followed by a null pointer, which is the only thing that ends
// the walk.
bool cstr_equals_any_nocase(const char* text, ...)
{
    va_list candidates;
    va_start(candidates, text);
    bool found = cstr_equals_any_nocase_v(text, candidates);
    va_end(candidates);
    return found;
}

bool cstr_equals_any_nocase_v(const char* text, va_list candidates)
{
    if (!text)
        return false;
    va_list walk;
    // Walking a copy leaves the caller's list where it was. The caller can use it again and still
    // has to end it.
    va_copy(walk, candidates);
    bool found = false;
    while (const char* candidate = va_arg(walk, const char*)) {
        if (cstr_equal_nocase(text, candidate)) {
            found = true;
            break;
        }
    }
    va_end(walk);
    return found;
}

// Compares at most n units with ASCII folding only, not the full folding of wcstr_equal_nocase.
// "abc" and "ABD" agree for n of 2. Texts that end together before n also agree, but a text that
// ends alone does not.
bool wcstr_starts_with_nocase(const char16_t* a, const char16_t* b, int n)
{
    if (n <= 0)
        return true;
    if (!a)
        a = u"";
    if (!b)
        b = u"";
    for (int i = 0; i < n; ++i) {
        if (fold_ascii(a[i]) != fold_ascii(b[i]))
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

// Returns the number of equal leading bytes, ignoring ASCII case: "Hello" and "help" give 3.
int cstr_common_prefix_nocase(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    int n = 0;
    while (a[n] && b[n] && fold_ascii(code_of(a[n])) == fold_ascii(code_of(b[n])))
        ++n;
    return n;
}

// Counts the fewest single-byte insertions, removals and replacements that turn one text into the
// other. Only two rows of the table are kept, as each row depends on the one before. For "ab" and
// "b" the rows are 0 1 2 and then 1 1 1, so the distance is 1.
int text_edit_distance(const char* a, int length_a, const char* b, int length_b)
{
    if (length_a == CSTR_TO_ZERO)
        length_a = cstr_length(a);
    if (length_b == CSTR_TO_ZERO)
        length_b = cstr_length(b);
    // With one text missing or empty, each byte of the other is one edit. Handling this first also
    // guarantees at least one row and one column below.
    if (!a)
        return length_b > 0 ? length_b : 0;
    if (!b)
        return length_a > 0 ? length_a : 0;
    if (length_a <= 0)
        return length_b > 0 ? length_b : 0;
    if (length_b <= 0)
        return length_a;
    // Two rows of length_a + 1 cells; short texts keep them on the stack.
    int stack_rows[2 * 625];
    int* heap_rows = nullptr;
    int* rows = stack_rows;
    // 624 bytes need 625 cells per row, which the stack array just holds. The heap size is
    // computed in size_t so that a large length does not overflow int.
    if (length_a > 624) {
        heap_rows = static_cast<int*>(
            memory_reallocate(nullptr, sizeof(int) * 2 * (static_cast<size_t>(length_a) + 1)));
        rows = heap_rows;
    }
    int* previous = rows;
    int* current = rows + length_a + 1;
    // The row for an empty b: reaching it from the first i bytes of a takes i removals.
    for (int i = 0; i <= length_a; ++i)
        previous[i] = i;
    for (int j = 1; j <= length_b; ++j) {
        current[0] = j;
        for (int i = 1; i <= length_a; ++i) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // Three ways lead to a cell: leaving b[j - 1] unpaired (from the row above), leaving
            // a[i - 1] unpaired (from the left), or pairing the two, which is free when they are
            // equal. The cheapest one is kept.
            int best = previous[i] + 1;
            if (current[i - 1] + 1 < best)
                best = current[i - 1] + 1;
            if (previous[i - 1] + cost < best)
                best = previous[i - 1] + cost;
            current[i] = best;
        }
        int* swap = previous;
        previous = current;
        current = swap;
    }
    // The rows were swapped after the last pass, so the finished one is now previous.
    int result = previous[length_a];
    // heap_rows is still null if the stack was used, which free accepts; rows itself must not be
    // freed.
    std::free(heap_rows);
    return result;
}

int text_edit_distance_nocase(const char* a, int length_a, const char* b, int length_b)
{
    if (length_a == CSTR_TO_ZERO)
        length_a = cstr_length(a);
    if (length_b == CSTR_TO_ZERO)
        length_b = cstr_length(b);
    // The lowering is done on copies, so the caller's texts stay unchanged and need no terminator
    // when a length is given. Negative lengths give an empty copy.
    std::string lower_a = a && length_a > 0 ? std::string(a, static_cast<size_t>(length_a)) : std::string();
    std::string lower_b = b && length_b > 0 ? std::string(b, static_cast<size_t>(length_b)) : std::string();
    cstr_lowercase_ascii(lower_a.data(), static_cast<int>(lower_a.size()));
    cstr_lowercase_ascii(lower_b.data(), static_cast<int>(lower_b.size()));
    return text_edit_distance(a ? lower_a.data() : nullptr, static_cast<int>(lower_a.size()),
        b ? lower_b.data() : nullptr, static_cast<int>(lower_b.size()));
}

// ---- Copying and filling ----

void memory_copy(void* destination, const void* source, int n)
{
    // A count of 0 or less does nothing, and the pointers are then not used. The ranges must not
    // overlap; memory_move is there for that.
    if (n > 0)
        std::memcpy(destination, source, static_cast<size_t>(n));
}

void wmemory_copy(char16_t* destination, const char16_t* source, int n)
{
    // n counts units. It is widened before the doubling, so a count above 0x3FFFFFFF does not
    // overflow int.
    if (n > 0)
        std::memcpy(destination, source, static_cast<size_t>(n) * 2);
}

void memory_move(void* destination, const void* source, int n)
{
    if (n > 0)
        std::memmove(destination, source, static_cast<size_t>(n));
}

void wmemory_move(char16_t* destination, const char16_t* source, int n)
{
    if (n > 0)
        std::memmove(destination, source, static_cast<size_t>(n) * 2);
}

void memory_fill(void* pointer, int n, int byte)
{
    if (pointer && n > 0)
        std::memset(pointer, byte, static_cast<size_t>(n));
}

void wmemory_fill(char16_t* pointer, int n, int unit)
{
    if (!pointer)
        return;
    for (int i = 0; i < n; ++i)
        pointer[i] = static_cast<char16_t>(unit);
}

// The destination needs n + 1 bytes: strncpy fills up to n with zeros but adds none when the
// source is as long or longer, so the terminator is set separately. A null source or n of 0 or
// less leaves an empty text.
void cstr_copy_n(char* destination, const char* source, int n)
{
    if (!destination)
        return;
    if (!source || n <= 0) {
        destination[0] = 0;
        return;
    }
    std::strncpy(destination, source, static_cast<size_t>(n));
    destination[n] = 0;
}

// Unlike cstr_copy_n, a null source or negative n leaves the destination untouched. It needs room
// for n + 1 units: "ab" with n of 4 writes a, b and three zeros.
void wcstr_copy_n(char16_t* destination, const char16_t* source, int n)
{
    if (!destination || !source || n < 0)
        return;
    int i = 0;
    for (; i < n && source[i]; ++i)
        destination[i] = source[i];
    for (; i < n; ++i)
        destination[i] = 0;
    destination[n] = 0;
}

void memory_reverse(void* pointer, int n)
{
    if (!pointer || n <= 1)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(pointer);
    // Swaps from both ends inwards; with an odd count the middle byte stays. It works on bytes, so
    // wide units would come out with their two halves exchanged as well.
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        unsigned char swap = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = swap;
    }
}

void memory_repeat(void* destination, const void* block, int size, int count)
{
    if (!destination || !block || size <= 0)
        return;
    unsigned char* out = static_cast<unsigned char*>(destination);
    // The destination must hold size times count bytes and not overlap the block. The offset is
    // computed in size_t, as the total may exceed int.
    for (int i = 0; i < count; ++i)
        std::memcpy(out + static_cast<size_t>(i) * size, block, static_cast<size_t>(size));
}

void memory_swap_bytes(void* destination, const void* source, int units)
{
    if (!destination || !source)
        return;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    unsigned char* out = static_cast<unsigned char*>(destination);
    for (int i = 0; i < units; ++i) {
        // Both bytes are read before either is written, so source and destination may be the same
        // buffer. Bytes 41 00 become 00 41, and no alignment is needed.
        unsigned char low = in[2 * i];
        unsigned char high = in[2 * i + 1];
        out[2 * i] = high;
        out[2 * i + 1] = low;
    }
}

// Each byte becomes the unit of the same value, 0xE9 giving U+00E9; the cast prevents sign
// extension. The destination needs n units, twice the bytes of the source.
void widen_bytes(const char* source, char16_t* destination, int n)
{
    if (!source || !destination)
        return;
    // Backwards, so a destination that begins at the source widens in place.
    for (int i = n - 1; i >= 0; --i)
        destination[i] = static_cast<unsigned char>(source[i]);
}

// Keeps only the low byte, so U+0141 becomes 0x41, the letter A. Going forwards allows narrowing
// in place, since the write position does not overtake the read position.
void narrow_units(const char16_t* source, char* destination, int n)
{
    if (!source || !destination)
        return;
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<char>(source[i] & 0xFF);
}

bool bool_xor(bool a, bool b)
{
    return a != b;
}

// ---- Searching ----

const char* cstr_find(const char* text, const char* pattern, bool case_sensitive)
{
    return generic_find_n(text, cstr_length(text), pattern, cstr_length(pattern), case_sensitive);
}

const char16_t* wcstr_find(const char16_t* text, const char16_t* pattern, bool case_sensitive)
{
    return generic_find_n(text, wcstr_length(text), pattern, wcstr_length(pattern), case_sensitive);
}

const char16_t* wcstr_find_n(
    const char16_t* text, int text_length, const char16_t* pattern, int pattern_length, bool case_sensitive)
{
    // The lengths are resolved one by one, so a counted text can be searched for a zero-terminated
    // pattern and the reverse.
    if (text_length == CSTR_TO_ZERO)
        text_length = wcstr_length(text);
    if (pattern_length == CSTR_TO_ZERO)
        pattern_length = wcstr_length(pattern);
    return generic_find_n(text, text_length, pattern, pattern_length, case_sensitive);
}

int cstr_index_of(const char* text, const char* pattern, bool case_sensitive)
{
    return index_in(text, cstr_find(text, pattern, case_sensitive));
}

// An empty or null pattern gives false, as the search finds none.
bool cstr_contains(const char* text, const char* pattern)
{
    return cstr_find(text, pattern, true) != nullptr;
}
bool cstr_contains_nocase(const char* text, const char* pattern)
{
    return cstr_find(text, pattern, false) != nullptr;
}

bool wcstr_contains(const char16_t* text, const char16_t* pattern, bool case_sensitive)
{
    return wcstr_find(text, pattern, case_sensitive) != nullptr;
}

const char* cstr_find_char(const char* text, int ch)
{
    // A caller may pass a plain char that was sign-extended: -23 masked is 233, the code that
    // code_of gives for the same byte. Without the mask it would match nothing.
    return generic_find_char(text, ch & 0xFF, true);
}
const char* cstr_find_char_nocase(const char* text, int ch)
{
    return generic_find_char(text, ch & 0xFF, false);
}
const char16_t* wcstr_find_char(const char16_t* text, int unit)
{
    return generic_find_char(text, unit & 0xFFFF, true);
}

const char16_t* wcstr_find_char_nocase(const char16_t* text, int unit)
{
    return generic_find_char(text, unit & 0xFFFF, false);
}

int cstr_index_of_char(const char* text, int ch)
{
    return index_in(text, cstr_find_char(text, ch));
}
int wcstr_index_of_char(const char16_t* text, int unit)
{
    return index_in(text, wcstr_find_char(text, unit));
}
const char* cstr_find_last_char(const char* text, int ch)
{
    return generic_find_last_char(text, ch & 0xFF);
}

const char16_t* wcstr_find_last_char(const char16_t* text, int unit)
{
    return generic_find_last_char(text, unit & 0xFFFF);
}

int cstr_last_index_of_char(const char* text, int ch)
{
    return index_in(text, cstr_find_last_char(text, ch));
}

int wcstr_last_index_of_char(const char16_t* text, int unit)
{
    return index_in(text, wcstr_find_last_char(text, unit));
}

bool cstr_contains_char(const char* text, int ch)
{
    return cstr_find_char(text, ch) != nullptr;
}
bool wcstr_contains_char(const char16_t* text, int unit)
{
    return wcstr_find_char(text, unit) != nullptr;
}

// A null text or a null set gives false. The time grows with the product of both lengths.
bool wcstr_contains_any_of(const char16_t* text, const char16_t* set)
{
    for (const char16_t* p = text; p && *p; ++p) {
        if (wcstr_contains_char(set, *p))
            return true;
    }
    return false;
}

const char* cstr_next_line(const char* text)
{
    return generic_next_line(text);
}
const char16_t* wcstr_next_line(const char16_t* text)
{
    return generic_next_line(text);
}

// Moves the caller's pointer itself. It stops at the terminator at the latest, so the pointer can
// be read afterwards.
void cstr_skip_blanks(const char** cursor)
{
    if (!cursor || !*cursor)
        return;
    while (**cursor && is_whitespace(code_of(**cursor)))
        ++*cursor;
}

void wcstr_skip_blanks(const char16_t** cursor)
{
    if (!cursor || !*cursor)
        return;
    while (**cursor && is_whitespace(**cursor))
        ++*cursor;
}

// Sets the cursor just behind the next double quote. If there is none, the cursor stays where it
// was and the result is false.
bool cstr_skip_past_quote(const char** cursor)
{
    if (!cursor || !*cursor)
        return false;
    const char* quote = cstr_find_char(*cursor, '"');
    if (!quote)
        return false;
    *cursor = quote + 1;
    return true;
}

// Looks at all n bytes, past zeros too; null bytes give false.
bool memory_contains_line_break(const char* bytes, int n)
{
    for (int i = 0; bytes && i < n; ++i) {
        if (char_is_line_break(code_of(bytes[i])))
            return true;
    }
    return false;
}

bool wmemory_contains_line_break(const char16_t* units, int n)
{
    for (int i = 0; units && i < n; ++i) {
        if (char_is_line_break(units[i]))
            return true;
    }
    return false;
}

// Takes the rest of the line behind the first place where key occurs, which need not be the start
// of a line. In "Name:  Bob \nAge: 5" the key "Name:" gives "Bob". Without a match output is left
// alone; a match with nothing behind it gives true and an empty text.
bool cstr_value_after(const char* text, const char* key, String& output, int flags)
{
    const char* found = cstr_find(text, key, (flags & VALUE_AFTER_NOCASE) == 0);
    if (!found)
        return false;
    const char* start = found + cstr_length(key);
    // Moves on to the line after the one with the key; on the last line this is the terminator and
    // the value is empty.
    if (flags & VALUE_AFTER_NEXT_LINE)
        start = cstr_next_line(start);
    const char* end = start;
    while (*end && !char_is_line_break(code_of(*end)))
        ++end;
    if ((flags & VALUE_AFTER_NO_TRIM) == 0) {
        // Both loops stop where start and end meet, so a line of blanks yields a length of 0 and
        // not a negative one.
        while (start < end && is_whitespace(code_of(*start)))
            ++start;
        while (end > start && is_whitespace(code_of(end[-1])))
            --end;
    }
    output.assign_bytes(start, static_cast<int32_t>(end - start));
    return true;
}

// ---- Prefixes, suffixes and kinds of text ----

bool cstr_starts_with(const char* text, const char* prefix)
{
    int n = cstr_length(prefix);
    // An empty prefix gives false. The length test looks at no more than n bytes of text and must
    // come before memcmp, which could otherwise read past the end of a shorter text.
    return n > 0 && cstr_length_max(text, n) == n && std::memcmp(text, prefix, static_cast<size_t>(n)) == 0;
}

bool cstr_starts_with_nocase(const char* text, const char* prefix)
{
    int n = cstr_length(prefix);
    return n > 0 && cstr_length_max(text, n) == n && memory_compare_nocase(text, prefix, n) == 0;
}

bool cstr_ends_with(const char* text, const char* suffix)
{
    int n = cstr_length(text);
    int m = cstr_length(suffix);
    // m must not exceed n, or the comparison would begin before the text. An empty suffix gives
    // false, in line with cstr_starts_with.
    return n > 0 && m > 0 && m <= n && std::memcmp(text + n - m, suffix, static_cast<size_t>(m)) == 0;
}

bool cstr_is_url(const char* text)
{
    static const char* const schemes[] = { "http://", "https://", "ftp://", "mailto:", "file:///" };
    for (const char* scheme : schemes) {
        if (cstr_starts_with_nocase(text, scheme))
            return true;
    }
    return false;
}

// ---- Counting in buffers ----

int memory_count_lines(const char* bytes, int n)
{
    return generic_count_lines(bytes, n);
}
int wmemory_count_lines(const char16_t* units, int n)
{
    return generic_count_lines(units, n);
}
int memory_count_words(const char* bytes, int n)
{
    return generic_count_words(bytes, n, char_is_letter);
}
int wmemory_count_words(const char16_t* units, int n)
{
    // Uses wchar_is_letter alone, which is narrower than the letter test in WideRules.
    return generic_count_words(units, n, wchar_is_letter);
}

// ---- Splitting ----

int cstr_split(const char* text, int separator, Collection<String>& receiver)
{
    if (cstr_is_empty(text))
        return 0;
    int pieces = 0;
    const char* start = text;
    for (const char* p = text;; ++p) {
        // The separator is cast to char so that codes from 0x80 match even where char is signed.
        // The terminator is handled as a separator as well, which delivers the last piece.
        if (*p == static_cast<char>(separator) || !*p) {
            String piece;
            piece.assign_bytes(start, static_cast<int32_t>(p - start));
            receiver.add_ptr(&piece);
            ++pieces;
            // Leaves only after the last piece was added: "a,,b" gives 3 pieces with an empty one
            // in the middle, and "a," gives 2. An empty text gives none. Pieces are added to the
            // receiver, which is not emptied first.
            if (!*p)
                break;
            start = p + 1;
        }
    }
    return pieces;
}

// ---- Template filling ----

void cstr_fill_template(
    char* output, const char* replacement, const char* pattern, const char* matched, int length)
{
    generic_fill_template(output, replacement, pattern, matched, length);
}

void wcstr_fill_template(char16_t* output, const char16_t* replacement, const char16_t* pattern,
    const char16_t* matched, int length)
{
    generic_fill_template(output, replacement, pattern, matched, length);
}
