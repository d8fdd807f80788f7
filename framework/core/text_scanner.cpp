// The text scanner: MemoryStream operations that test and take bytes at the read position.
//
// Map of the pattern matcher (read_pattern):
//   read_pattern -> Matcher::alternatives (the whole pattern is one group's alternatives)
//   alternatives -> element, one after the other; a failed element moves on to the next '|'
//   element      -> prefixes (o, !, :), then test_body of the element, then its suffix
//                   (* and + repeat, & tests the next element from the same place)
//   test_body    -> literals, groups (back to alternatives), byte codes and the class letters
// Reading past the end of the data gives a zero byte and takes nothing. A repetition ends as soon as
// one round takes nothing, so no pattern can loop without end, at the end of the data or elsewhere.

#include "framework/core/fatal_error.h"
#include "framework/core/memory_stream.h"
#include "framework/core/text_search.h"

#include <cstring>

namespace {

// The blank set shared by '$', '_' and skip_blanks. It holds both line break bytes, so a run of
// blanks can cross lines; a zero byte is not blank.
bool is_blank(uint8_t b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

// A plain ASCII range test, like is_letter below: no locale takes part, and bytes from 128 up are
// neither digits nor letters.
bool is_digit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

bool is_letter(uint8_t b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// The 's' class of a pattern, and the characters after the first in read_name_like.
bool is_name_char(uint8_t b)
{
    return b == '_' || is_letter(b) || is_digit(b);
}

// A pattern is written by the program itself: a broken one is a programming error.
[[noreturn]] void pattern_error(int line)
{
    // The number passed on is the source line of the check that failed, not an index into the
    // pattern.
    internal_fatal_error_raise("cv_core", line);
}

// Backtracking matcher that works directly on the stream's read position and the caller's text.
// Whatever a failed attempt took has to be undone in both. They are saved and restored as a pair,
// because the bytes passed and the bytes put out can differ: test_delimited steps over the second
// half of a doubled delimiter without storing it.
class Matcher {
public:
    Matcher(const uint8_t* data, int32_t size, int32_t& position, String& out, const char* pattern)
        : m_data(data)
        , m_size(size)
        , m_position(position)
        , m_out(out)
        , m_pattern(pattern)
    {
    }

    // Matches a sequence of alternatives at i. On success i stands on the '|', ')' or zero that ends
    // the matched alternative; on failure on the ')' or zero that ends the group.
    bool alternatives(int32_t& i)
    {
        // Each alternative has to begin from the same position and output length, so both are
        // saved once for the whole group.
        const int32_t start_position = m_position;
        const int32_t start_length = m_out.length();
        for (;;) {
            bool matched = true;
            // An empty alternative takes no round of this loop and matches at once, so "'a'|"
            // accepts an 'a' or nothing.
            while (!ends_alternative(m_pattern[i])) {
                if (!element(i)) {
                    matched = false;
                    break;
                }
            }
            if (matched)
                return true;
            // Undo what the failed alternative took before the next one is tried, or before the
            // group reports failure.
            restore(start_position, start_length);
            // element leaves i behind the element that failed, which is a token boundary. Going on
            // by whole tokens keeps a '|' or ')' inside a literal or nested group from being taken
            // for the end of this alternative.
            while (!ends_alternative(m_pattern[i]))
                i = skip_token(i);
            if (m_pattern[i] != '|')
                return false;
            ++i;
        }
    }

private:
    static bool ends_alternative(char c) { return c == 0 || c == ')' || c == '|'; }

    // Goes back to a saved state. The output has only grown since the state was saved, so
    // set_length cuts off its tail.
    void restore(int32_t position, int32_t length)
    {
        m_position = position;
        if (m_out.length() != length)
            m_out.set_length(length);
    }

    // Reads one byte, taking it into the output; at the end of the data a zero byte, nothing taken.
    uint8_t take(bool& taken)
    {
        // Tells a real zero byte in the data from the zero returned at the end, which the return
        // value alone cannot do.
        taken = m_position < m_size;
        if (!taken)
            return 0;
        const uint8_t b = m_data[m_position++];
        m_out.append_bytes(&b, 1);
        return b;
    }

    // Undoes exactly one successful take, so it may only follow one directly.
    void give_back()
    {
        --m_position;
        m_out.set_length(m_out.length() - 1);
    }

    // Index behind a literal that opens at i.
    int32_t literal_end(int32_t i) const
    {
        // Starts behind the opening quote. A doubled quote is text, not the end: for 'it''s' the
        // quotes at 3 and 4 are passed as a pair, the one at 6 closes the literal, and the result
        // is 7.
        for (++i;; ++i) {
            if (m_pattern[i] == 0)
                pattern_error(__LINE__);
            if (m_pattern[i] == '\'') {
                if (m_pattern[i + 1] != '\'')
                    return i + 1;
                ++i;
            }
        }
    }

    // Index behind the ')' that closes a group whose first alternative starts at i.
    int32_t group_end(int32_t i) const
    {
        // Works together with skip_token, which calls back here for a nested group. A ')' inside a
        // literal or an inner group therefore does not end the outer one.
        while (m_pattern[i] != ')') {
            if (m_pattern[i] == 0)
                pattern_error(__LINE__);
            i = skip_token(i);
        }
        return i + 1;
    }

    // Steps over one token of the pattern without matching it.
    int32_t skip_token(int32_t i) const
    {
        // Looser than body_end: prefixes, suffixes, '|' and digits each count as one token, and
        // unknown letters are passed without an error.
        switch (m_pattern[i]) {
        case '\'':
            return literal_end(i);
        case '(':
            return group_end(i + 1);
        // The character behind 'd' is its delimiter and may itself be a quote, ')' or '|', so both
        // are stepped over together.
        case 'd':
            if (m_pattern[i + 1] == 0)
                pattern_error(__LINE__);
            return i + 2;
        default:
            return i + 1;
        }
    }

    // Index behind the body of the element that starts at i (its suffix not included).
    int32_t body_end(int32_t i) const
    {
        // Also checks the pattern: a character that starts no known element ends in pattern_error,
        // so the callers can rely on a valid kind.
        switch (m_pattern[i]) {
        case '\'':
            return literal_end(i);
        case '(':
            return group_end(i + 1);
        case 'c':
            ++i;
            // The code runs up to the first non-digit, so c13c10 is two elements, a CR followed by
            // an LF.
            while (is_digit(static_cast<uint8_t>(m_pattern[i])))
                ++i;
            return i;
        case 'd':
            if (m_pattern[i + 1] == 0)
                pattern_error(__LINE__);
            return i + 2;
        case '#':
        case '$':
        case '?':
        case 'a':
        case 'l':
        case 'u':
        case 's':
        case 'e':
        case 'n':
        case 'N':
        case '_':
            return i + 1;
        default:
            pattern_error(__LINE__);
        }
    }

    // Updates the caller's flags and does not reset them. Each '!' flips negate, so two of them
    // cancel out, while ':' can only switch look_ahead on.
    static void read_modifiers(const char* pattern, int32_t& i, bool& negate, bool& look_ahead)
    {
        for (;; ++i) {
            if (pattern[i] == '!')
                negate = !negate;
            else if (pattern[i] == ':')
                look_ahead = true;
            else
                return;
        }
    }

    // Index behind an element's suffix and any elements joined to it by '&'.
    int32_t skip_suffix(int32_t i) const
    {
        // A repeat sign ends the element. Behind '&' the next element's prefixes and body are
        // passed and the function calls itself, so a chain such as a&s&l* is skipped as a whole.
        if (m_pattern[i] == '*' || m_pattern[i] == '+')
            return i + 1;
        if (m_pattern[i] != '&')
            return i;
        ++i;
        // Both flags are thrown away; the call is only needed to move i past the prefixes.
        bool negate = false;
        bool look_ahead = false;
        read_modifiers(m_pattern, i, negate, look_ahead);
        return skip_suffix(body_end(i));
    }

    // Keeps two saved states. The first is the place before the element, to which a look-ahead
    // returns; the restart state follows the last completed round, so a failed round of a
    // repetition loses only its own bytes. On each return i stands behind the element with its
    // suffix and joined elements.
    bool element(int32_t& i)
    {
        const int32_t first_position = m_position;
        const int32_t first_length = m_out.length();
        int32_t restart_position = first_position;
        int32_t restart_length = first_length;
        bool optional = false;
        bool negate = false;
        bool look_ahead = false;
        // The 'o' is accepted once and only in front of the '!' and ':' prefixes.
        if (m_pattern[i] == 'o') {
            optional = true;
            ++i;
        }
        read_modifiers(m_pattern, i, negate, look_ahead);
        int32_t start = i;
        bool repeated = false;
        for (;;) {
            const int32_t end = body_end(start);
            const char kind = m_pattern[start];
            const char suffix = m_pattern[end];
            // Literals, groups and byte codes deal with the end of the data in test_body. The
            // other kinds need a byte to look at and are decided here, so a negated class such as
            // !# does not match at the end either.
            const bool is_class = kind != '\'' && kind != '(' && kind != 'c';
            if (is_class && m_position >= m_size) {
                bool result = optional;
                // '?' gets no help from its suffix here: ?* that runs into the end of the data
                // fails unless 'o' stands in front. For other classes '*' succeeds, and '+' does
                // so after at least one round.
                if (kind != '?') {
                    if (suffix == '*')
                        result = true;
                    else if (suffix == '+')
                        result = repeated;
                }
                i = skip_suffix(end);
                if (result && look_ahead)
                    restore(first_position, first_length);
                return result;
            }
            // Takes the whole run of blanks at once and accepts an empty run, so there is nothing
            // to repeat. It still needs a byte left in the data, because the test above comes
            // first.
            if (kind == '_') {
                while (m_position < m_size && is_blank(m_data[m_position])) {
                    m_out.append_bytes(&m_data[m_position], 1);
                    ++m_position;
                }
                i = skip_suffix(end);
                return true;
            }
            bool zero_byte = false;
            bool matched = test_body(start, end, zero_byte);
            // A zero byte fails '?' and its negation as well. A negated element keeps what its
            // body took before failing: one byte for a simple class, the bytes up to and including
            // the first difference for a literal, nothing for a group.
            if (negate)
                matched = !matched && !(kind == '?' && zero_byte);
            if (!matched) {
                // Gives back the failed round only. For #+ on "12a" the third round takes the 'a'
                // and fails; the position returns to 2, and the two digits make the element
                // succeed.
                restore(restart_position, restart_length);
                i = skip_suffix(end);
                bool result = optional;
                if (suffix == '*')
                    result = true;
                else if (suffix == '+')
                    result = repeated;
                if (result && look_ahead)
                    restore(first_position, first_length);
                return result;
            }
            if (suffix == '&') {
                // The element before '&' is only a condition: its bytes are given back and the
                // next element reads the same place. On "a1", s&!# first accepts 'a' as a name
                // character, then takes it as a non-digit.
                restore(restart_position, restart_length);
                start = end + 1;
                // The flags carry over, so a '!' from before the '&' stays in force unless another
                // one flips it. Because start has moved, a following '*' or '+' repeats the last
                // element only.
                read_modifiers(m_pattern, start, negate, look_ahead);
                repeated = false;
                continue;
            }
            if (suffix == '*' || suffix == '+') {
                repeated = true;
                if (m_position == restart_position) {
                    // A round that took nothing would be repeated without end.
                    i = end + 1;
                    break;
                }
                // This round is now final; a later failure returns to this point.
                restart_position = m_position;
                restart_length = m_out.length();
                continue;
            }
            i = end;
            break;
        }
        // The element matched, but a look-ahead must leave neither a moved position nor output
        // behind.
        if (look_ahead)
            restore(first_position, first_length);
        return true;
    }

    // Tests the element body [start, end) at the position, taking bytes as it goes.
    bool test_body(int32_t start, int32_t end, bool& zero_byte)
    {
        bool taken = false;
        const char kind = m_pattern[start];
        if (kind == '\'') {
            // The last character before end is the closing quote, so the loop stops in front of
            // it.
            for (int32_t k = start + 1; k < end - 1; ++k) {
                if (m_pattern[k] == '\'')
                    ++k; // a doubled quote stands for one
                if (take(taken) != static_cast<uint8_t>(m_pattern[k]) || !taken)
                    return false;
            }
            return true;
        }
        if (kind == '(') {
            // alternatives moves its index, so it gets a copy. Where the group ends is already
            // known from body_end.
            int32_t k = start + 1;
            return alternatives(k);
        }
        if (kind == 'c') {
            int32_t code = 0;
            // Builds the decimal code digit by digit: c13 gives 1, then 13. The mask bounds the
            // sum for long digit runs, and codes above 255 match no byte. c0 also accepts the end
            // of the data, where take returns zero.
            for (int32_t k = start + 1; k < end; ++k)
                code = (code * 10 + (m_pattern[k] - '0')) & 0xFFFF;
            return take(taken) == code;
        }
        // The byte is taken before it is judged; after a mismatch element puts the position and
        // output back.
        const uint8_t b = take(taken);
        zero_byte = b == 0;
        switch (kind) {
        case '#':
            return is_digit(b);
        case '$':
            return is_blank(b);
        case '?':
            return b != 0;
        case 'a':
            return is_letter(b);
        case 'l':
            return b >= 'a' && b <= 'z';
        case 'u':
            return b >= 'A' && b <= 'Z';
        case 's':
            return is_name_char(b);
        case 'e':
            return b >= 128 || b == 0;
        case 'n':
        case 'N':
            return test_number(b, kind == 'N');
        case 'd':
            return test_delimited(b, static_cast<uint8_t>(m_pattern[start + 1]));
        default:
            pattern_error(__LINE__);
        }
    }

    // A sign counts only as the first byte, one point is allowed, and at least one digit is
    // needed. From "-1.5.2" it takes "-1.5". With commas set, "1,234" is taken whole; without,
    // only "1".
    bool test_number(uint8_t first, bool commas)
    {
        bool point = first == '.';
        bool digit = is_digit(first);
        if (!digit && !point && first != '+' && first != '-')
            return false;
        while (m_position < m_size) {
            bool taken = false;
            const uint8_t b = take(taken);
            if (is_digit(b)) {
                digit = true;
            } else if (b == '.' && !point) {
                point = true;
            } else if (!(commas && b == ',')) {
                // The byte that ends the number had to be taken to be seen, so it is returned for
                // the next element.
                give_back();
                break;
            }
        }
        return digit;
    }

    bool test_delimited(uint8_t first, uint8_t delimiter)
    {
        // In a pattern, d` means text delimited by single quotes.
        if (delimiter == '`')
            delimiter = '\'';
        if (first != delimiter)
            return false;
        while (m_position < m_size) {
            bool taken = false;
            if (take(taken) != delimiter)
                continue;
            // A doubled delimiter is data: from "a""b" in double quotes the output gets "a"b",
            // with the outer quotes kept. Text without a closing delimiter fails at the end of the
            // data.
            if (m_position < m_size && m_data[m_position] == delimiter) {
                ++m_position; // a doubled delimiter stands for one
                continue;
            }
            return true;
        }
        return false;
    }

    const uint8_t* m_data;
    int32_t m_size;
    // A reference to the stream's own read position, so progress shows there at once.
    int32_t& m_position;
    String& m_out;
    const char* m_pattern;
};

} // namespace

// A negative position counts as the end too. The members below test this before they index data()
// with the position.
bool MemoryStream::at_end() const
{
    return m_position < 0 || m_position >= size();
}

bool MemoryStream::match_char(uint8_t value)
{
    if (at_end() || data()[m_position] != value)
        return false;
    ++m_position;
    return true;
}

bool MemoryStream::match_bytes(const void* bytes, int32_t length, CompareFunction compare)
{
    // Comparing the remaining size with length avoids the sum of position and length, which could
    // overflow. An empty text never matches, and the position moves only after a full match.
    if (!bytes || length <= 0 || at_end() || size() - m_position < length)
        return false;
    if (compare(data() + m_position, bytes, length) != 0)
        return false;
    m_position += length;
    return true;
}

bool MemoryStream::match_cstr(const char* text)
{
    if (!text)
        return false;
    // Adapts memcmp, which takes a size_t count, to the int32_t length of the compare function.
    const auto exact
        = [](const void* a, const void* b, int32_t n) { return std::memcmp(a, b, static_cast<size_t>(n)); };
    return match_bytes(text, static_cast<int32_t>(std::strlen(text)), exact);
}

bool MemoryStream::match_line_break()
{
    if (at_end())
        return false;
    const uint8_t b = data()[m_position];
    if (b != '\r' && b != '\n')
        return false;
    ++m_position;
    // A second break byte joins the first only if it differs. CR LF and LF CR are one break, while
    // LF LF is two, so empty lines are not lost.
    if (m_position < size()) {
        const uint8_t next = data()[m_position];
        if ((next == '\r' || next == '\n') && next != b)
            ++m_position;
    }
    return true;
}

// The result tells whether there was data at the start, not whether a blank was skipped.
bool MemoryStream::skip_blanks()
{
    if (at_end())
        return false;
    while (m_position < size() && is_blank(data()[m_position]))
        ++m_position;
    return true;
}

// Returns the character, so '7' gives 55 and not 7. Zero means that no digit was there and nothing
// was taken.
uint8_t MemoryStream::read_digit()
{
    if (at_end() || !is_digit(data()[m_position]))
        return 0;
    return data()[m_position++];
}

// Appends to text and does not replace it. Only '-' is taken as a sign.
bool MemoryStream::read_number_text(String& text, bool sign_allowed)
{
    const int32_t start = m_position;
    const int32_t old_length = text.length();
    if (at_end())
        return false;
    if (sign_allowed && data()[m_position] == '-')
        ++m_position;
    const int32_t digits_start = m_position;
    while (m_position < size() && is_digit(data()[m_position]))
        ++m_position;
    if (m_position == digits_start) {
        // A '-' without digits behind it is not a number, so the position goes back in front of
        // the sign.
        m_position = start;
        text.set_length(old_length);
        return false;
    }
    text.append_bytes(data() + start, m_position - start);
    return true;
}

bool MemoryStream::read_int(int32_t& value, bool sign_allowed)
{
    // Starts empty because read_number_text appends. On failure value keeps what it held.
    String work;
    if (!read_number_text(work, sign_allowed))
        return false;
    value = work.to_int();
    return true;
}

namespace {

// Scans ahead with a local end, so text and position change only on success. A dash is allowed
// behind the first character but cannot start a name.
bool read_name_like(MemoryStream& stream, int32_t& position, String& text, bool dashes)
{
    const uint8_t* data = stream.data();
    const int32_t size = stream.size();
    if (position < 0 || position >= size)
        return false;
    const uint8_t first = data[position];
    if (!is_letter(first) && first != '_')
        return false;
    int32_t end = position + 1;
    while (end < size && (is_name_char(data[end]) || (dashes && data[end] == '-')))
        ++end;
    text.assign_bytes(data + position, end - position);
    position = end;
    return true;
}

} // namespace

// Stops at a dash: from "a-b" it takes "a", where read_name takes all three characters.
bool MemoryStream::read_identifier(String& text)
{
    return read_name_like(*this, m_position, text, false);
}

bool MemoryStream::read_name(String& text)
{
    return read_name_like(*this, m_position, text, true);
}

// Copies the text between the two bytes in runs. An open byte met inside is ordinary data, so
// delimiters do not nest and "(a(b)c)" ends at the first ')'.
bool MemoryStream::read_delimited(uint8_t open, uint8_t close, String& text, uint32_t flags)
{
    text.clear();
    if (at_end() || data()[m_position] != open)
        return false;
    ++m_position;
    const bool keep_delimiters = !(flags & DELIMITED_STRIP);
    if (keep_delimiters)
        text.append_bytes(&open, 1);
    // Where the position stays when no closing byte follows: behind the opening byte, not in front
    // of it.
    const int32_t after_open = m_position;
    int32_t run_start = m_position;
    while (m_position < size()) {
        const uint8_t b = data()[m_position];
        if (b != close) {
            ++m_position;
            continue;
        }
        text.append_bytes(data() + run_start, m_position - run_start);
        // With doubled closing bytes allowed, a pair stands for one byte of text. The data "a""b"
        // in double quotes, read with DELIMITED_STRIP, gives a"b. The next run starts behind the
        // pair.
        if ((flags & DELIMITED_DOUBLED_CLOSE) && m_position + 1 < size() && data()[m_position + 1] == close) {
            text.append_bytes(&close, 1);
            m_position += 2;
            run_start = m_position;
            continue;
        }
        ++m_position;
        if (keep_delimiters)
            text.append_bytes(&close, 1);
        return true;
    }
    m_position = after_open;
    text.clear();
    return false;
}

bool MemoryStream::read_quoted(uint8_t delimiter, String& text, uint32_t flags)
{
    return read_delimited(delimiter, delimiter, text, flags);
}

bool MemoryStream::find(const char* text, String* collected, uint32_t flags)
{
    if (at_end() || !text || !*text)
        return false;
    // The search runs forwards from the position; the position flags are read here, not by the engine.
    const FindFlags search_flags
        = flags & ~(FIND_BACKWARD | FIND_RETURN_END | FIND_TO_MATCH_START | FIND_INCLUDE_MATCH);
    const int32_t match = text_find(
        reinterpret_cast<const char*>(data()), size(), text, 0x7fffffff, m_position, search_flags);
    // Covers the -1 of a failed search as well, since at_end has ruled out a negative position.
    if (match < m_position)
        return false;
    int32_t new_position = 0;
    if (flags & FIND_TO_MATCH_START)
        new_position = match;
    else if (flags & FIND_SET_MODE)
        new_position = match + 1;
    else
        new_position = match + static_cast<int32_t>(std::strlen(text));
    if (new_position > size())
        new_position = size();
    if (collected) {
        // Must run before the position moves, because the collected bytes start at the old one.
        // Searching "=" in "key=value" from 0 collects "key" and leaves the position at 4; with
        // FIND_INCLUDE_MATCH it collects "key=".
        const int32_t end = (flags & FIND_INCLUDE_MATCH) ? new_position : match;
        collected->assign_bytes(data() + m_position, end - m_position);
    }
    m_position = new_position;
    return true;
}

// Matches at the read position only and does not search ahead. The pattern need not reach the end
// of the data, and it may succeed without taking a byte, as 'x'* does on "a".
bool MemoryStream::read_pattern(String& text, const char* pattern)
{
    text.empty();
    if (!pattern)
        return false;
    const int32_t start = m_position;
    Matcher matcher(data(), size(), m_position, text, pattern);
    int32_t i = 0;
    if (matcher.alternatives(i))
        return true;
    m_position = start;
    text.empty();
    return false;
}
