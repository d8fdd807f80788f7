/*
 * Tests and changes letter case in text held in a code page, and reverses UTF-16 text without
 * splitting characters. Each operation on bytes builds a ByteCharacters for its code page; the
 * text functions hand it to walk together with a lambda, which decides about one single-byte
 * character at a time. Case is judged on the UTF-16 unit of a byte, and a changed letter goes back
 * through wide_to_multibyte. Edits replace one byte by one byte, so text never grows or shrinks,
 * and the result is the number of bytes that changed. The reversal works separately, on clusters
 * of units.
 */
#include "framework/core/code_page_case.h"

#include "framework/core/c_string.h"
#include "framework/core/char_class.h"
#include "framework/core/code_page.h"

#include <string>
#include <unicode/uchar.h>

namespace {

constexpr int CODE_PAGE_CASE_TO_ZERO = 0x7fffffff;

// In these encodings the meaning of a byte depends on the escape or shift sequences before it. A
// byte that looks like an ASCII letter may be part of another character, so walk leaves such text
// untouched.
bool is_stateful(int code_page)
{
    switch (code_page) {
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936:
    case CODE_PAGE_UTF7:
        return true;
    default:
        return false;
    }
}

// What a text operation needs of its code page, worked out once per call: the unit of each byte (on
// first use) and the lead bytes of a double-byte code page.
class ByteCharacters {
public:
    explicit ByteCharacters(int code_page)
        : m_code_page(code_page)
    {
        // Must come first: the lead-byte lookup and the comparison with 54936 need a real code
        // page number, not a pseudo one such as CP_ACP.
        code_page_resolve(&m_code_page);
        CodePageInfo info;
        if (code_page_info_get(m_code_page, &info) && info.max_char_size == 2) {
            // Ranges are pairs of first and last byte, ended by a zero.
            for (int i = 0; i + 1 < 12 && info.lead_byte[i]; i += 2) {
                // An int counter can pass 255, so a range ending at 0xFF still ends the loop.
                for (int b = info.lead_byte[i]; b <= info.lead_byte[i + 1]; ++b)
                    m_lead[b] = true;
            }
        }
        // GB18030 also has four-byte characters, so the two-byte test above does not cover it.
        // Their third byte lies in 0x81..0xFE as well, so walk passes over them as two pairs.
        if (m_code_page == 54936) {
            for (int b = 0x81; b <= 0xFE; ++b)
                m_lead[b] = true;
        }
    }

    int code_page() const { return m_code_page; }
    bool is_lead(unsigned char byte) const { return m_lead[byte]; }
    bool is_frozen() const { return is_stateful(m_code_page); }

    int unit(unsigned char byte)
    {
        if (!m_known[byte]) {
            char16_t unit = 0;
            // A byte that is not a whole character gets 0 instead of the '?' that
            // char_to_wide_char stores, so it is not taken for a question mark.
            m_units[byte] = char_to_wide_char(byte, &unit, m_code_page) ? unit : 0;
            m_known[byte] = true;
        }
        return m_units[byte];
    }

    bool is_letter(unsigned char byte)
    {
        return wchar_is_letter(unit(byte)) || is_lower(byte) || is_upper(byte);
    }
    bool is_lower(unsigned char byte) { return wchar_is_lower(unit(byte)); }
    bool is_upper(unsigned char byte) { return wchar_is_upper(unit(byte)); }

    // The byte of a case partner; the byte itself when there is none in one byte.
    unsigned char partner(unsigned char byte, bool to_upper)
    {
        // The partner must fit the slot of the original byte. One that needs two bytes, or that
        // comes back as the default "?", is refused: code page 1252 has no U+039C, for example, so
        // a byte with that partner would stay as it is.
        int from = unit(byte);
        int to = to_upper ? wchar_to_upper(from) : wchar_to_lower(from);
        if (to == from || to == 0)
            return byte;
        char16_t wide = static_cast<char16_t>(to);
        String narrow;
        // No best fit: a partner the code page lacks must not be replaced by a look-alike.
        if (!wide_to_multibyte(&wide, 1, narrow, m_code_page, "?", WIDE_NO_BEST_FIT) || narrow.length() != 1
            || narrow.data()[0] == '?')
            return byte;
        return static_cast<unsigned char>(narrow.data()[0]);
    }

private:
    int m_code_page = 0;
    bool m_lead[256] = {};
    bool m_known[256] = {};
    char16_t m_units[256] = {};
};

// Reports whether the byte really differed, which keeps cased letters without a partner out of the
// counts.
bool change(char* slot, unsigned char value)
{
    if (static_cast<unsigned char>(*slot) == value)
        return false;
    *slot = static_cast<char>(value);
    return true;
}

// Walks the text character by character, giving single-byte characters to `step` (text, index) and
// passing over double-byte ones; `step` may advance the index itself.
template <typename Step> int walk(char* text, int length, ByteCharacters& characters, Step step)
{
    if (!text)
        return 0;
    if (length == CODE_PAGE_CASE_TO_ZERO)
        length = cstr_length(text);
    // Checked before any byte is touched; the count is then 0.
    if (characters.is_frozen())
        return 0;
    int changed = 0;
    for (int i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        // The trail byte may have the value of an ASCII letter and must not reach the step. A lead
        // byte at the very end has no trail and is handed over as a single byte.
        if (characters.is_lead(byte) && i + 1 < length) {
            ++i;
            continue;
        }
        changed += step(text, i);
    }
    return changed;
}

int convert_case(char* text, int length, int code_page, bool to_upper)
{
    ByteCharacters characters(code_page);
    return walk(text, length, characters, [&](char* t, int& i) {
        unsigned char byte = static_cast<unsigned char>(t[i]);
        bool cased = to_upper ? characters.is_lower(byte) : characters.is_upper(byte);
        return cased && change(&t[i], characters.partner(byte, to_upper)) ? 1 : 0;
    });
}

bool is_blank_or_break(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

bool is_surrogate_high(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_surrogate_low(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

bool is_combining(char16_t u)
{
    return (U_GET_GC_MASK(u) & (U_GC_MN_MASK | U_GC_ME_MASK | U_GC_MC_MASK)) != 0;
}

// wide_cluster_length over a counted text.
int cluster_length(const char16_t* text, int left)
{
    // The result is at least 1 and, for a positive count, at most left, so callers always advance
    // and stay inside the text.
    if (left <= 1)
        return 1;
    if (is_surrogate_high(text[0]))
        return is_surrogate_low(text[1]) ? 2 : 1;
    int n = 1;
    // The first unit is taken whatever it is, so a mark at the start of the text opens a cluster
    // itself.
    while (n < left && !is_surrogate_high(text[n]) && !is_surrogate_low(text[n]) && is_combining(text[n]))
        ++n;
    return n;
}

} // namespace

bool char_is_letter_cp(int byte, int code_page)
{
    ByteCharacters characters(code_page);
    // The cast maps a negative value from a signed char to 128..255: -28 becomes 0xE4.
    return characters.is_letter(static_cast<unsigned char>(byte));
}

bool char_is_lower_cp(int byte, int code_page)
{
    ByteCharacters characters(code_page);
    return characters.is_lower(static_cast<unsigned char>(byte));
}

bool char_is_upper_cp(int byte, int code_page)
{
    ByteCharacters characters(code_page);
    return characters.is_upper(static_cast<unsigned char>(byte));
}

int char_to_lower_cp(int byte, int code_page)
{
    ByteCharacters characters(code_page);
    return characters.partner(static_cast<unsigned char>(byte), false);
}

int char_to_upper_cp(int byte, int code_page)
{
    ByteCharacters characters(code_page);
    return characters.partner(static_cast<unsigned char>(byte), true);
}

int text_lower_cp(char* text, int length, int code_page)
{
    return convert_case(text, length, code_page, false);
}

int text_upper_cp(char* text, int length, int code_page)
{
    return convert_case(text, length, code_page, true);
}

int text_toggle_case_cp(char* text, int length, int code_page)
{
    ByteCharacters characters(code_page);
    return walk(text, length, characters, [&](char* t, int& i) {
        unsigned char byte = static_cast<unsigned char>(t[i]);
        if (characters.is_upper(byte))
            return change(&t[i], characters.partner(byte, false)) ? 1 : 0;
        if (characters.is_lower(byte))
            return change(&t[i], characters.partner(byte, true)) ? 1 : 0;
        return 0;
    });
}

int text_title_case_cp(char* text, int length, int code_page)
{
    ByteCharacters characters(code_page);
    // Lives outside the lambda because it carries over from one character to the next; double-byte
    // characters leave it unchanged.
    bool word_start = true;
    return walk(text, length, characters, [&](char* t, int& i) {
        unsigned char byte = static_cast<unsigned char>(t[i]);
        if (characters.is_lower(byte)) {
            if (!word_start)
                return 0;
            word_start = false;
            return change(&t[i], characters.partner(byte, true)) ? 1 : 0;
        }
        if (characters.is_upper(byte)) {
            if (word_start) {
                word_start = false;
                return 0;
            }
            return change(&t[i], characters.partner(byte, false)) ? 1 : 0;
        }
        // Cased letters have returned above, so this sees digits, spaces and punctuation. The
        // apostrophe does not open a word: "don't 3rd" becomes "Don't 3Rd", with 2 changes.
        if ((byte >= 32 && byte <= 127 && byte != '\'') || byte == '\r' || byte == '\n')
            word_start = true;
        return 0;
    });
}

int text_sentence_case_cp(char* text, int length, int code_page)
{
    ByteCharacters characters(code_page);
    // The lambda looks ahead against this length, while walk replaces only its own copy of the
    // special value.
    if (text && length == CODE_PAGE_CASE_TO_ZERO)
        length = cstr_length(text);
    bool sentence_start = true;
    return walk(text, length, characters, [&](char* t, int& i) {
        unsigned char byte = static_cast<unsigned char>(t[i]);
        if (sentence_start) {
            // Quotes, digits and blanks before the first letter keep the sentence start pending.
            if (!characters.is_letter(byte))
                return 0;
            sentence_start = false;
            return characters.is_lower(byte) && change(&t[i], characters.partner(byte, true)) ? 1 : 0;
        }
        if (byte == '\t' || byte == '\r' || byte == '\n') {
            sentence_start = true;
            return 0;
        }
        // The blank is required so that "3.5" does not start a sentence; it is then skipped as
        // already seen. "HI. yOU" becomes "Hi. You", with 4 changes.
        if ((byte == '.' || byte == '?' || byte == '!') && i + 1 < length
            && is_blank_or_break(static_cast<unsigned char>(t[i + 1]))) {
            sentence_start = true;
            ++i;
            return 0;
        }
        if (characters.is_upper(byte))
            return change(&t[i], characters.partner(byte, false)) ? 1 : 0;
        return 0;
    });
}

int string_lower_cp(String& text, int code_page)
{
    // The counted length is passed, so a zero byte inside the String does not end the work.
    return text_lower_cp(text.buffer(), text.length(), code_page);
}

int string_upper_cp(String& text, int code_page)
{
    return text_upper_cp(text.buffer(), text.length(), code_page);
}

int string_toggle_case_cp(String& text, int code_page)
{
    return text_toggle_case_cp(text.buffer(), text.length(), code_page);
}

int string_title_case_cp(String& text, int code_page)
{
    return text_title_case_cp(text.buffer(), text.length(), code_page);
}

int string_sentence_case_cp(String& text, int code_page)
{
    return text_sentence_case_cp(text.buffer(), text.length(), code_page);
}

int wide_cluster_length(const char16_t* text)
{
    // Gives 1 even at the terminating zero, so a caller stepping through text must test for the
    // end itself.
    if (!text || !text[0])
        return 1;
    return cluster_length(text, wcstr_length(text));
}

void string_reverse_wide(String& text)
{
    int units = text.length_wide();
    if (units < 2)
        return;
    char16_t* data = text.buffer_wide();
    // Filled from the back, each cluster keeping its inner order. For e, U+0301, x the first
    // cluster goes to positions 1 and 2, then x to 0, so the mark stays on its e. A separate
    // buffer is needed because writing in place would overwrite units not yet read.
    std::u16string reversed(static_cast<size_t>(units), u'\0');
    int write = units;
    for (int i = 0; i < units;) {
        int n = cluster_length(data + i, units - i);
        write -= n;
        for (int k = 0; k < n; ++k)
            reversed[static_cast<size_t>(write + k)] = data[i + k];
        i += n;
    }
    for (int i = 0; i < units; ++i)
        data[i] = reversed[static_cast<size_t>(i)];
}
