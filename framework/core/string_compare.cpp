// String: comparison, case and character classes.

#include "framework/core/c_string.h"
#include "framework/core/char_class.h"
#include "framework/core/string.h"
#include "framework/core/string_internal.h"

#include <cstring>

namespace {

// Length or count argument that means "up to the terminating zero" or "no limit".
constexpr int32_t TO_END = 0x7fffffff;
// Result of compare_at and compare_at_wide for a range outside the text. It has the same value as
// TO_END but another role; being positive, it can be taken neither for "equal" nor for "less".
constexpr int32_t OUT_OF_RANGE = 0x7fffffff;

int32_t min32(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// The shared rule of the three-way comparisons, given the other text's length: an empty other text
// decides by this String's emptiness; a String without a block sorts first; otherwise `compare_units`
// runs over min(lengths) + 1 characters (the terminating zero of the shorter text included), cut to
// max_count when one is given (0 or below then gives -1).
template <typename Compare>
int32_t compare_by_rule(
    int32_t my_length, bool has_block, int32_t other_length, int32_t max_count, Compare compare_units)
{
    // Comes before the block test, so a String without a block equals an empty text instead of
    // sorting before it. A max_count plays no part in this case.
    if (other_length <= 0)
        return my_length == 0 ? 0 : 1;
    if (!has_block)
        return -1;
    // The extra character lets the shorter text's zero decide: "ab" against "abc" compares 3
    // characters, and the zero meets 'c', so "ab" sorts first.
    int32_t n = min32(my_length, other_length) + 1;
    if (max_count != TO_END) {
        if (max_count <= 0)
            return -1;
        // With max_count 3, "foobar" against "foo" drops from 4 characters to 3 and counts as
        // equal; without the limit 'b' would meet the zero and "foobar" would be greater.
        n = min32(n, max_count);
    }
    return compare_units(n);
}

// A null text has length 0 whatever units says, so the callers never read through it.
int32_t wide_length_of(const char16_t* text, int32_t units)
{
    if (!text)
        return 0;
    return units == TO_END ? wcstr_length(text) : units;
}

// Counts ch outside double quotes: a,"b,c",d holds two unquoted commas. Each quote mark flips the
// state and is never counted itself, even when ch is the quote mark. An unclosed quote hides the
// rest of the text, and a backslash has no special meaning.
template <typename Char> int32_t count_unquoted(const Char* text, int32_t n, int ch)
{
    int32_t found = 0;
    bool quoted = false;
    for (int32_t i = 0; i < n; ++i) {
        // ch is cast to the text's own character type so that bytes from 0x80 up compare equal
        // whether or not char is signed.
        if (text[i] == '"')
            quoted = !quoted;
        else if (!quoted && text[i] == static_cast<Char>(ch))
            ++found;
    }
    return found;
}

// The set ends at its zero, so a zero character in the text is never a member.
template <typename Char> bool in_set(const Char* set, Char ch)
{
    for (const Char* p = set; *p; ++p) {
        if (*p == ch)
            return true;
    }
    return false;
}

// Length of the run at the start whose characters all belong to set: "  ab" with a set of space
// and tab gives 2. A null or empty set gives 0, and a text made up wholly of such characters gives
// n.
template <typename Char> int32_t leading_span_of(const Char* text, int32_t n, const Char* set)
{
    if (!set || !*set)
        return 0;
    int32_t i = 0;
    while (i < n && in_set(set, text[i]))
        ++i;
    return i;
}

template <typename Char>
int32_t count_in_set(const Char* text, int32_t n, const Char* set, int32_t pos, int32_t count)
{
    if (!set || !*set || pos < 0 || pos >= n)
        return 0;
    // Comparing count with n - pos avoids the sum pos + count, which could overflow for a large
    // count. For n 10, pos 4 and count 20 the end is 10. A negative count puts the end before pos,
    // so nothing is counted.
    int32_t end = (count == TO_END || count > n - pos) ? n : pos + count;
    int32_t found = 0;
    for (int32_t i = pos; i < end; ++i) {
        if (in_set(set, text[i]))
            ++found;
    }
    return found;
}

// Counts the sentences and finds the longest and shortest length, without the end character. Both
// outputs are optional; with no sentence found, longest is 0 and shortest stays 0x7fffffff.
template <typename Char>
int32_t sentence_stats_of(const Char* text, int32_t n, int32_t* longest, int32_t* shortest)
{
    if (longest)
        *longest = 0;
    if (shortest)
        *shortest = 0x7fffffff;
    int32_t sentences = 0;
    int32_t start = 0;
    // Runs one step past the last character, so that a final sentence without an end character is
    // closed as well.
    for (int32_t i = 0; i <= n; ++i) {
        if (i < n && !char_is_sentence_end(text[i]))
            continue;
        int32_t length = i - start;
        // Pieces of one or two characters, such as those between the dots of an ellipsis, are not
        // sentences. The next piece then starts right after the end character, and any space there
        // counts in its length.
        if (length > 2) {
            if (longest && length > *longest)
                *longest = length;
            if (shortest && length < *shortest)
                *shortest = length;
            ++sentences;
            int32_t next = i + 1;
            while (next < n && char_is_space(text[next]))
                ++next;
            start = next;
            // The loop's ++i brings i back to next. If '.' and '!' are ends, "Hello. Bye!" closes
            // at 5 with length 5, goes on at 7 and closes at 10 with length 3: 2 sentences,
            // longest 5, shortest 3.
            i = next - 1;
        } else {
            start = i + 1;
        }
    }
    return sentences;
}

// Tests first and then each argument up to the null that ends the list, stopping at the first
// match. A null first means an empty list, and more is not read at all.
template <typename Test> bool equals_any(Test matches, const void* first, va_list more)
{
    if (!first)
        return false;
    if (matches(first))
        return true;
    va_list walk;
    // Walks a copy, so the caller's va_list keeps its position and stays the caller's to end.
    va_copy(walk, more);
    bool found = false;
    while (const void* candidate = va_arg(walk, const void*)) {
        if (matches(candidate)) {
            found = true;
            break;
        }
    }
    va_end(walk);
    return found;
}

} // namespace

// ---- Case ----

int32_t String::lowercase_ascii()
{
    // The case methods change the text in place and pass on the result of the C string helper. The
    // _ascii forms carry no CV_TEXT_READS line, unlike the others.
    return cstr_lowercase_ascii(m_data, m_length);
}
int32_t String::uppercase_ascii()
{
    return cstr_uppercase_ascii(m_data, m_length);
}
int32_t String::to_lower()
{
    CV_TEXT_READS(narrow);
    return cstr_to_lower(m_data, m_length);
}
int32_t String::to_upper()
{
    CV_TEXT_READS(narrow);
    return cstr_to_upper(m_data, m_length);
}
int32_t String::to_lower_wide()
{
    CV_TEXT_READS(wide);
    // Passes CSTR_TO_ZERO in place of a unit count, where the sentence, title and swap forms pass
    // m_length / 2. The test here makes a String without a block give 0.
    return m_data ? wcstr_to_lower(buffer_wide(), CSTR_TO_ZERO) : 0;
}
int32_t String::to_upper_wide()
{
    CV_TEXT_READS(wide);
    return m_data ? wcstr_to_upper(buffer_wide(), CSTR_TO_ZERO) : 0;
}
int32_t String::sentence_case_ascii()
{
    return cstr_sentence_case_ascii(m_data, m_length);
}
int32_t String::sentence_case()
{
    CV_TEXT_READS(narrow);
    return cstr_sentence_case(m_data, m_length);
}
int32_t String::sentence_case_wide()
{
    CV_TEXT_READS(wide);
    // The halving drops an odd last byte, which is not a whole unit.
    return wcstr_sentence_case(buffer_wide(), m_length / 2);
}
int32_t String::title_case_ascii()
{
    return cstr_title_case_ascii(m_data, m_length);
}
int32_t String::title_case()
{
    CV_TEXT_READS(narrow);
    return cstr_title_case(m_data, m_length);
}
int32_t String::title_case_wide()
{
    CV_TEXT_READS(wide);
    return wcstr_title_case(buffer_wide(), m_length / 2);
}
int32_t String::swap_case()
{
    CV_TEXT_READS(narrow);
    return cstr_swap_case(m_data, m_length);
}
int32_t String::swap_case_wide()
{
    CV_TEXT_READS(wide);
    return wcstr_swap_case(buffer_wide(), m_length / 2);
}

// Chooses the conversion by number, for callers that hold it as a value. A kind outside 1 to 4
// leaves the text as it is and gives 0; swapping case has no number.
int32_t String::change_case_wide(int32_t kind)
{
    CV_TEXT_READS(wide);
    switch (kind) {
    case 1:
        return to_upper_wide();
    case 2:
        return to_lower_wide();
    case 3:
        return title_case_wide();
    case 4:
        return sentence_case_wide();
    default:
        return 0;
    }
}

bool String::capitalize_first_ascii()
{
    // The length is tested first because an empty String may have no m_data to look at. The result
    // is true only if the first byte was a lowercase ASCII letter and has been changed.
    if (m_length < 1 || !char_is_lower_ascii(static_cast<unsigned char>(m_data[0])))
        return false;
    m_data[0] = static_cast<char>(char_to_upper_ascii(static_cast<unsigned char>(m_data[0])));
    return true;
}

// True when the ASCII letters are all upper or all lower case: "ABC1" passes, "aB" does not. A
// text without such letters, like "123", gives false because both flags stay equal. Bytes from
// 0x80 up are handed over as 128 to 255, not as negative numbers.
bool String::is_single_case() const
{
    bool upper = false;
    bool lower = false;
    for (int32_t i = 0; i < m_length; ++i) {
        int ch = static_cast<unsigned char>(m_data[i]);
        upper = upper || char_is_upper_ascii(ch);
        lower = lower || char_is_lower_ascii(ch);
    }
    return upper != lower;
}

// ---- Three-way comparison ----

int32_t String::compare(const String& other) const
{
    CV_TEXT_READS_BOTH(other);
    // The lambda runs only when other is not empty and this String has a block. n can reach one
    // byte past the shorter text, so both buffers need their terminating zero.
    return compare_by_rule(m_length, m_data != nullptr, other.m_length, TO_END,
        [&](int32_t n) { return memory_compare(data(), other.data(), n); });
}

int32_t String::compare_nocase(const String& other) const
{
    CV_TEXT_READS_BOTH(other);
    return compare_by_rule(m_length, m_data != nullptr, other.m_length, TO_END,
        [&](int32_t n) { return memory_compare_nocase(data(), other.data(), n); });
}

int32_t String::compare_cstr_exact(const char* text) const
{
    CV_TEXT_READS(narrow);
    return compare_cstr(text, true, TO_END);
}

int32_t String::compare_cstr_nocase(const char* text) const
{
    CV_TEXT_READS(narrow);
    return compare_cstr(text, false, TO_END);
}

// The narrow C string comparisons end up here. max_count limits the comparison to a prefix: "abc"
// against "abd" with max_count 2 gives 0.
int32_t String::compare_cstr(const char* text, bool case_sensitive, int32_t max_count) const
{
    CV_TEXT_READS(narrow);
    return compare_by_rule(m_length, m_data != nullptr, cstr_length(text), max_count, [&](int32_t n) {
        return case_sensitive ? memory_compare(data(), text, n) : memory_compare_nocase(data(), text, n);
    });
}

// compare or compare_nocase with a limit on the characters looked at. The limit does not apply
// when other is empty; then only this String's emptiness decides.
int32_t String::compare_n(const String& other, bool case_sensitive, int32_t max_count) const
{
    CV_TEXT_READS_BOTH(other);
    if (m_length == 0 && other.m_length == 0)
        return 0;
    return compare_by_rule(m_length, m_data != nullptr, other.m_length, max_count, [&](int32_t n) {
        return case_sensitive ? memory_compare(data(), other.data(), n)
                              : memory_compare_nocase(data(), other.data(), n);
    });
}

int32_t String::compare_wide(const String& other) const
{
    CV_TEXT_READS(wide);
    CV_TEXT_READS_IN(other, wide);
    // The wide forms pass the length in units along with the pointer, so the other text is not
    // measured again.
    return compare_wcstr_flag(other.data_wide(), true, other.length_wide());
}

int32_t String::compare_wcstr(const char16_t* text, int32_t units) const
{
    CV_TEXT_READS(wide);
    return compare_wcstr_flag(text, true, units);
}

int32_t String::compare_wide_nocase(const String& other) const
{
    CV_TEXT_READS(wide);
    CV_TEXT_READS_IN(other, wide);
    return compare_wcstr_flag(other.data_wide(), false, other.length_wide());
}

int32_t String::compare_wcstr_nocase(const char16_t* text, int32_t units) const
{
    CV_TEXT_READS(wide);
    return compare_wcstr_flag(text, false, units);
}

int32_t String::compare_wide_flag(const String& other, bool case_sensitive) const
{
    CV_TEXT_READS(wide);
    CV_TEXT_READS_IN(other, wide);
    return compare_wcstr_flag(other.data_wide(), case_sensitive, other.length_wide());
}

int32_t String::compare_wcstr_flag(const char16_t* text, bool case_sensitive, int32_t units) const
{
    CV_TEXT_READS(wide);
    int32_t other_units = wide_length_of(text, units);
    int32_t my_units = length_wide();
    return compare_by_rule(my_units, m_data != nullptr, other_units, TO_END, [&](int32_t n) {
        // The unit behind either text reads as its terminating zero.
        const char16_t* mine = data_wide();
        if (case_sensitive) {
            for (int32_t i = 0; i < n; ++i) {
                // An index at or past a length reads as 0 without touching memory, so a text given
                // with its unit count needs no terminating zero. Units compare by number, which
                // places surrogate pairs below U+E000 to U+FFFF.
                char16_t a = i < my_units ? mine[i] : 0;
                char16_t b = i < other_units ? text[i] : 0;
                if (a != b)
                    return a < b ? -1 : 1;
            }
            return 0;
        }
        // n is the shorter length plus one, so this is the number of units both texts have. If
        // they agree that far, the shorter text sorts first.
        int32_t common = n - 1;
        int32_t result = wcstr_compare_nocase(mine, text, common);
        if (result != 0)
            return result;
        return my_units == other_units ? 0 : (my_units < other_units ? -1 : 1);
    });
}

int32_t String::compare_at(int32_t pos, int32_t count, const char* text, bool case_sensitive) const
{
    CV_TEXT_READS(narrow);
    // Written as a subtraction because pos + count could overflow; count is positive at this
    // point. With length 5, pos 3 and count 3, 3 is greater than 2 and the range is refused.
    if (count <= 0 || pos < 0 || pos > m_length - count)
        return OUT_OF_RANGE;
    return case_sensitive ? memory_compare(m_data + pos, text, count)
                          : memory_compare_nocase(m_data + pos, text, count);
}

int32_t String::compare_at_wide(int32_t pos, int32_t count, const char16_t* text, bool case_sensitive) const
{
    CV_TEXT_READS(wide);
    // pos and count are in units here, and the pointer below advances in units too.
    if (count <= 0 || pos < 0 || pos > length_wide() - count)
        return OUT_OF_RANGE;
    const char16_t* mine = data_wide() + pos;
    return case_sensitive ? wmemory_compare(mine, text, count) : wcstr_compare_nocase(mine, text, count);
}

// ---- Equality ----

bool String::equals(const String& other) const
{
    CV_TEXT_READS_BOTH(other);
    return equals_bytes(other.data(), other.m_length);
}

bool String::equals_nocase(const String& other) const
{
    CV_TEXT_READS_BOTH(other);
    return equals_bytes_nocase(other.data(), other.m_length);
}

bool String::equals_cstr(const char* text) const
{
    CV_TEXT_READS(narrow);
    return equals_bytes(text, cstr_length(text));
}

bool String::equals_cstr_nocase(const char* text) const
{
    CV_TEXT_READS(narrow);
    return equals_bytes_nocase(text, cstr_length(text));
}

// Equal means the same length and the same bytes, so zeros inside the text count as content. A
// null text equals an empty String, and a negative n matches nothing.
bool String::equals_bytes(const void* text, int32_t n) const
{
    if (n == TO_END)
        n = cstr_length(static_cast<const char*>(text));
    if (!text)
        n = 0;
    // The length test settles unequal sizes without reading the texts, and the test for 0 keeps
    // memcmp away from the null m_data of a String without a block.
    return n == m_length && (n == 0 || std::memcmp(m_data, text, static_cast<size_t>(n)) == 0);
}

bool String::equals_bytes_nocase(const void* text, int32_t n) const
{
    if (n == TO_END)
        n = cstr_length(static_cast<const char*>(text));
    if (!text)
        n = 0;
    return n == m_length && memory_compare_nocase(m_data, text, n) == 0;
}

bool String::equals_wide(const String& other) const
{
    CV_TEXT_READS(wide);
    CV_TEXT_READS_IN(other, wide);
    return equals_wide_n(other.data_wide(), other.length_wide());
}

bool String::equals_wide_nocase(const String& other) const
{
    CV_TEXT_READS(wide);
    CV_TEXT_READS_IN(other, wide);
    return equals_wide_n_nocase(other.data_wide(), other.length_wide());
}

bool String::equals_wcstr(const char16_t* text) const
{
    CV_TEXT_READS(wide);
    return equals_wide_n(text, TO_END);
}

bool String::equals_wcstr_nocase(const char16_t* text) const
{
    CV_TEXT_READS(wide);
    return equals_wide_n_nocase(text, TO_END);
}

bool String::equals_wide_n(const char16_t* text, int32_t units) const
{
    CV_TEXT_READS(wide);
    units = wide_length_of(text, units);
    // Both lengths are in units. Equal lengths of 0 end the test before either pointer is used.
    return units == length_wide() && (units == 0 || wmemory_compare(data_wide(), text, units) == 0);
}

bool String::equals_wide_n_nocase(const char16_t* text, int32_t units) const
{
    CV_TEXT_READS(wide);
    units = wide_length_of(text, units);
    return units == length_wide() && (units == 0 || wcstr_compare_nocase(data_wide(), text, units) == 0);
}

// The arguments end with a null pointer. An empty list gives false even for an empty String, while
// an empty text in the list does match one.
bool String::equals_any_cstr(const char* text, ...) const
{
    CV_TEXT_READS(narrow);
    va_list more;
    va_start(more, text);
    bool found = equals_any_cstr_v(text, more);
    va_end(more);
    return found;
}

bool String::equals_any_cstr_v(const char* text, va_list more) const
{
    CV_TEXT_READS(narrow);
    // The lambda turns the untyped pointer back into the text type this list holds; the nocase and
    // wide forms differ only in that cast and in the equality they call.
    return equals_any([this](const void* t) { return equals_cstr(static_cast<const char*>(t)); }, text, more);
}

bool String::equals_any_cstr_nocase(const char* text, ...) const
{
    CV_TEXT_READS(narrow);
    va_list more;
    va_start(more, text);
    bool found = equals_any_cstr_nocase_v(text, more);
    va_end(more);
    return found;
}

bool String::equals_any_cstr_nocase_v(const char* text, va_list more) const
{
    CV_TEXT_READS(narrow);
    return equals_any(
        [this](const void* t) { return equals_cstr_nocase(static_cast<const char*>(t)); }, text, more);
}

bool String::equals_any_wcstr(const char16_t* text, ...) const
{
    CV_TEXT_READS(wide);
    va_list more;
    va_start(more, text);
    bool found = equals_any_wcstr_v(text, more);
    va_end(more);
    return found;
}

bool String::equals_any_wcstr_v(const char16_t* text, va_list more) const
{
    CV_TEXT_READS(wide);
    return equals_any(
        [this](const void* t) { return equals_wcstr(static_cast<const char16_t*>(t)); }, text, more);
}

bool String::equals_any_wcstr_nocase(const char16_t* text, ...) const
{
    CV_TEXT_READS(wide);
    va_list more;
    va_start(more, text);
    bool found = equals_any_wcstr_nocase_v(text, more);
    va_end(more);
    return found;
}

bool String::equals_any_wcstr_nocase_v(const char16_t* text, va_list more) const
{
    CV_TEXT_READS(wide);
    return equals_any(
        [this](const void* t) { return equals_wcstr_nocase(static_cast<const char16_t*>(t)); }, text, more);
}

// ---- Character classes of the content ----

bool String::has_high_bytes(int32_t pos, int32_t count) const
{
    int32_t start = pos < 0 ? 0 : pos;
    // Counted from pos as given, even if negative: pos -2 with count 5 looks at bytes 0 to 2. The
    // 64-bit sum lets a count of 0x7fffffff mean the rest of the text.
    int64_t end = static_cast<int64_t>(pos) + count;
    if (end > m_length)
        end = m_length;
    for (int32_t i = start; i < end; ++i) {
        if (static_cast<unsigned char>(m_data[i]) & 0x80)
            return true;
    }
    return false;
}

bool String::all_bytes_match(CharTest predicate, int32_t pos, int32_t count) const
{
    int32_t start = pos < 0 ? 0 : pos;
    // Counted from the corrected start, unlike in has_high_bytes: pos -2 with count 5 tests bytes
    // 0 to 4. An empty range gives true, since no byte fails the test.
    int64_t end = count == TO_END ? m_length : static_cast<int64_t>(start) + count;
    if (end > m_length)
        end = m_length;
    for (int32_t i = start; i < end; ++i) {
        if (!predicate(static_cast<unsigned char>(m_data[i])))
            return false;
    }
    return true;
}

// An empty text passes, as it has no unit above 127.
bool String::is_ascii_wide() const
{
    CV_TEXT_READS(wide);
    const char16_t* units = data_wide();
    for (int32_t i = 0; i < length_wide(); ++i) {
        if (units[i] > 127)
            return false;
    }
    return true;
}

bool String::is_narrow_wide() const
{
    CV_TEXT_READS(wide);
    const char16_t* units = data_wide();
    for (int32_t i = 0; i < length_wide(); ++i) {
        // True when every unit fits in one byte, as in the texts assign_widened makes, so each
        // high byte can be dropped without loss.
        if (units[i] > 0xFF)
            return false;
    }
    return true;
}

// Counts bytes, not characters: in UTF-8 an accented letter of two bytes adds 2.
int32_t String::count_high_bytes() const
{
    int32_t found = 0;
    for (int32_t i = 0; i < m_length; ++i)
        found += (static_cast<unsigned char>(m_data[i]) & 0x80) ? 1 : 0;
    return found;
}

int32_t String::count_non_ascii_wide() const
{
    CV_TEXT_READS(wide);
    const char16_t* units = data_wide();
    int32_t found = 0;
    for (int32_t i = 0; i < length_wide(); ++i)
        found += units[i] >= 128 ? 1 : 0;
    return found;
}

int32_t String::count_char_unquoted(char ch) const
{
    CV_TEXT_READS(narrow);
    return count_unquoted(data(), m_length, ch);
}

int32_t String::count_wide_char_unquoted(char16_t unit) const
{
    CV_TEXT_READS(wide);
    return count_unquoted(data_wide(), length_wide(), unit);
}

// Counts each occurrence, those inside quotes too, unlike count_wide_char_unquoted.
int32_t String::count_wide_char(char16_t unit) const
{
    CV_TEXT_READS(wide);
    const char16_t* units = data_wide();
    int32_t found = 0;
    for (int32_t i = 0; i < length_wide(); ++i)
        found += units[i] == unit ? 1 : 0;
    return found;
}

int32_t String::leading_span(const char* set) const
{
    CV_TEXT_READS(narrow);
    return leading_span_of(data(), m_length, set);
}

int32_t String::leading_span_wide(const char16_t* set) const
{
    CV_TEXT_READS(wide);
    return leading_span_of(data_wide(), length_wide(), set);
}

int32_t String::count_chars_in_set(const char* set, int32_t pos, int32_t count) const
{
    CV_TEXT_READS(narrow);
    return count_in_set(data(), m_length, set, pos, count);
}

int32_t String::count_chars_in_set_wide(const char16_t* set, int32_t pos, int32_t count) const
{
    CV_TEXT_READS(wide);
    return count_in_set(data_wide(), length_wide(), set, pos, count);
}

int32_t String::sentence_stats(int32_t* longest, int32_t* shortest) const
{
    CV_TEXT_READS(narrow);
    // Read as unsigned so that bytes from 0x80 up reach the character tests as 128 to 255.
    return sentence_stats_of(reinterpret_cast<const unsigned char*>(data()), m_length, longest, shortest);
}

int32_t String::sentence_stats_wide(int32_t* longest, int32_t* shortest) const
{
    CV_TEXT_READS(wide);
    return sentence_stats_of(data_wide(), length_wide(), longest, shortest);
}

// ---- Byte tools ----

void String::fill(uint8_t byte)
{
    // Overwrites the content and keeps the length; a String without text is left alone.
    if (m_data && m_length > 0)
        std::memset(m_data, byte, static_cast<size_t>(m_length));
}

// Applying the same value twice restores the content, and 0 changes nothing. A byte equal to value
// becomes 0, so afterwards the text must be handled by its length and not as a C string.
void String::xor_bytes(uint8_t value)
{
    for (int32_t i = 0; i < m_length; ++i)
        m_data[i] = static_cast<char>(static_cast<uint8_t>(m_data[i]) ^ value);
}

int32_t String::edit_distance_nocase(const String& other) const
{
    // The lengths are passed in bytes, so a character stored in several bytes can count more than
    // once in the distance.
    return text_edit_distance_nocase(data(), m_length, other.data(), other.m_length);
}
