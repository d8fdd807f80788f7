// The editbox's text tools: case changes, paragraph tools, space tools and the encodings.

#include "framework/controls/editbox/editbox_text_tools.h"

#include "framework/controls/editbox/editbox_units.h"
#include "framework/core/code_page.h"
#include "framework/core/number_text.h"
#include "framework/core/random.h"
#include "framework/net/mime_header.h"
#include "framework/platform/codecs/markup_escape.h"
#include "framework/platform/codecs/transfer_encoding.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace units = editbox_units;

namespace editbox_tools {

namespace {

    // ---- Letters: A-Z, a-z and the Latin-1 letters (Ÿ is 159 in narrow text, U+0178 in UTF-16) ----

    char16_t y_diaeresis_upper(bool wide)
    {
        return wide ? char16_t(0x178) : char16_t(159);
    }

    bool upper_is(char16_t c, bool wide)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215) || c == y_diaeresis_upper(wide);
    }

    bool lower_is(char16_t c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 223 && c <= 255 && c != 247);
    }

    bool letter_is(char16_t c, bool wide)
    {
        return upper_is(c, wide) || lower_is(c);
    }

    char16_t to_upper(char16_t c, bool wide)
    {
        if (c == 255)
            return y_diaeresis_upper(wide);
        if (c == 223) // ß has no upper-case form of its own
            return c;
        return lower_is(c) ? char16_t(c - 32) : c;
    }

    char16_t to_lower(char16_t c, bool wide)
    {
        if (c == y_diaeresis_upper(wide))
            return 255;
        return upper_is(c, wide) ? char16_t(c + 32) : c;
    }

    int32_t units_store(String& text, const std::u16string& before, const std::u16string& after, bool wide)
    {
        int32_t changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            changed += before[i] != after[i];
        text = units::to_string(after, wide);
        return changed;
    }

    template <typename Step> int32_t case_tool(String& text, bool wide, Step step)
    {
        const std::u16string in = units::of(text, wide);
        std::u16string out = in;
        step(out, wide);
        return units_store(text, in, out, wide);
    }

    bool blank_or_break(char16_t c)
    {
        return c == u' ' || c == u'\t' || units::is_break(c);
    }

    std::u16string without_break(const std::u16string& paragraph)
    {
        size_t n = paragraph.size();
        while (n > 0 && units::is_break(paragraph[n - 1]))
            --n;
        return paragraph.substr(0, n);
    }

    std::u16string joined(const std::vector<std::u16string>& paragraphs)
    {
        std::u16string out;
        for (const std::u16string& p : paragraphs)
            out += p;
        return out;
    }

    // The last paragraph without a break takes one so that reordering keeps every paragraph apart; the
    // break is the text's first one.
    void final_break_add(std::vector<std::u16string>& paragraphs)
    {
        if (paragraphs.size() < 2 || units::is_break(paragraphs.back().back()))
            return;
        const std::u16string& first = paragraphs.front();
        const std::u16string body = without_break(first);
        paragraphs.back() += first.substr(body.size());
    }

    void final_break_drop(std::u16string& text, bool had_break)
    {
        while (!had_break && !text.empty() && units::is_break(text.back()))
            text.pop_back();
    }

    char16_t fold(char16_t c)
    {
        return to_lower(c, true);
    }

    int compare_nocase(const std::u16string& a, const std::u16string& b)
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const char16_t x = fold(a[i]), y = fold(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }

} // namespace

std::vector<std::u16string> paragraphs_split(const std::u16string& text)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!units::is_break(text[i]))
            continue;
        if (i + 1 < text.size() && units::is_break(text[i + 1]) && text[i + 1] != text[i])
            ++i;
        out.push_back(text.substr(start, i + 1 - start));
        start = i + 1;
    }
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

// ---- Case ----------------------------------------------------------------------------------------------

int32_t lower_case(String& text, bool wide, int32_t)
{
    return case_tool(text, wide, [](std::u16string& u, bool w) {
        for (char16_t& c : u)
            c = to_lower(c, w);
    });
}

int32_t upper_case(String& text, bool wide, int32_t)
{
    return case_tool(text, wide, [](std::u16string& u, bool w) {
        for (char16_t& c : u)
            c = to_upper(c, w);
    });
}

int32_t toggle_case(String& text, bool wide, int32_t)
{
    return case_tool(text, wide, [](std::u16string& u, bool w) {
        for (char16_t& c : u)
            c = upper_is(c, w) ? to_lower(c, w) : to_upper(c, w);
    });
}

int32_t sentence_case(String& text, bool wide, int32_t)
{
    return case_tool(text, wide, [](std::u16string& u, bool w) {
        bool capital = true;
        for (size_t i = 0; i < u.size(); ++i) {
            char16_t& c = u[i];
            if (letter_is(c, w)) {
                c = capital ? to_upper(c, w) : to_lower(c, w);
                capital = false;
            } else if (units::is_break(c)) {
                capital = true;
            } else if ((c == u'.' || c == u'?' || c == u'!') && i + 1 < u.size()
                && blank_or_break(u[i + 1])) {
                capital = true;
            }
        }
    });
}

int32_t title_case(String& text, bool wide, int32_t)
{
    return case_tool(text, wide, [](std::u16string& u, bool w) {
        bool in_word = false;
        for (char16_t& c : u) {
            const bool letter = letter_is(c, w);
            if (letter)
                c = in_word ? to_lower(c, w) : to_upper(c, w);
            in_word = letter || c == u'\'' || c == 223;
        }
    });
}

// ---- Paragraphs ----------------------------------------------------------------------------------------

int32_t paragraphs_alphabetize(String& text, bool wide, int32_t)
{
    const std::u16string in = units::of(text, wide);
    std::vector<std::u16string> paragraphs = paragraphs_split(in);
    const bool had_break = !in.empty() && units::is_break(in.back());
    final_break_add(paragraphs);
    // Stable: paragraphs equal with case keep their order, which is the final tie-break.
    std::stable_sort(
        paragraphs.begin(), paragraphs.end(), [](const std::u16string& a, const std::u16string& b) {
            const std::u16string x = without_break(a), y = without_break(b);
            const int nocase = compare_nocase(x, y);
            if (nocase != 0)
                return nocase < 0;
            return x < y;
        });
    std::u16string out = joined(paragraphs);
    final_break_drop(out, had_break);
    text = units::to_string(out, wide);
    return int32_t(paragraphs.size());
}

int32_t paragraphs_discard_duplicates(String& text, bool wide, int32_t)
{
    const std::u16string in = units::of(text, wide);
    std::vector<std::u16string> paragraphs = paragraphs_split(in);
    std::unordered_set<std::u16string> seen;
    seen.reserve(size_t((in.size() / 16 + 1) * 5 / 4));
    std::u16string out;
    out.reserve(in.size());
    int32_t discarded = 0;
    for (const std::u16string& p : paragraphs) {
        const std::u16string body = without_break(p);
        if (!body.empty() && !seen.insert(body).second) {
            ++discarded;
            continue;
        }
        out += p;
    }
    text = units::to_string(out, wide);
    return discarded;
}

int32_t paragraphs_reverse(String& text, bool wide, int32_t)
{
    const std::u16string in = units::of(text, wide);
    std::vector<std::u16string> paragraphs = paragraphs_split(in);
    const bool had_break = !in.empty() && units::is_break(in.back());
    final_break_add(paragraphs);
    std::reverse(paragraphs.begin(), paragraphs.end());
    std::u16string out = joined(paragraphs);
    final_break_drop(out, had_break);
    text = units::to_string(out, wide);
    return int32_t(paragraphs.size());
}

int32_t paragraphs_randomize(String& text, bool wide, int32_t)
{
    std::u16string in = units::of(text, wide);
    std::u16string mark;
    const bool wide_mark = wide && !in.empty() && in[0] == 0xFEFF;
    const bool narrow_mark = !wide && in.size() >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF;
    if (wide_mark || narrow_mark) {
        mark = in.substr(0, wide_mark ? 1 : 3);
        in.erase(0, mark.size());
    }
    std::vector<std::u16string> paragraphs = paragraphs_split(in);
    const bool had_break = !in.empty() && units::is_break(in.back());
    final_break_add(paragraphs);
    const int32_t n = int32_t(paragraphs.size());
    for (int32_t i = 0; i < n; ++i)
        std::swap(paragraphs[size_t(i)], paragraphs[size_t(random_below(n))]);
    std::u16string out = mark + joined(paragraphs);
    final_break_drop(out, had_break);
    text = units::to_string(out, wide);
    return n;
}

int32_t spaces_normalize(String& text, bool wide, int32_t)
{
    const std::u16string in = units::of(text, wide);
    std::u16string out;
    out.reserve(in.size() + in.size() / 32);
    int32_t changes = 0;
    for (size_t i = 0; i < in.size();) {
        if (in[i] != u' ') {
            out += in[i++];
            continue;
        }
        size_t run = 0;
        while (i + run < in.size() && in[i + run] == u' ')
            ++run;
        const bool after_stop = !out.empty() && out.back() == u'.';
        const bool followed = i + run < in.size() && !blank_or_break(in[i + run]);
        size_t kept = run >= 2 ? 1 : run;
        if (after_stop && run >= 2)
            kept = 2;
        else if (after_stop && run == 1 && followed)
            kept = 2;
        if (kept != run)
            ++changes;
        out.append(kept, u' ');
        i += run;
    }
    text = units::to_string(out, wide);
    return changes;
}

int32_t trailing_spaces_trim(String& text, bool wide, int32_t)
{
    const std::u16string in = units::of(text, wide);
    std::u16string out;
    out.reserve(in.size());
    int32_t deleted = 0;
    size_t pending = 0; // blanks and tabs not yet known to be trailing
    for (char16_t c : in) {
        if (c == u' ' || c == u'\t') {
            ++pending;
            out += c;
            continue;
        }
        if (units::is_break(c) && pending > 0) {
            out.resize(out.size() - pending);
            deleted += int32_t(pending);
        }
        pending = 0;
        out += c;
    }
    if (pending > 0) {
        out.resize(out.size() - pending);
        deleted += int32_t(pending);
    }
    text = units::to_string(out, wide);
    return deleted;
}

int32_t characters_reverse(String& text, bool wide, int32_t)
{
    const std::u16string in = units::of(text, wide);
    std::u16string out;
    out.reserve(in.size());
    // Whole characters: a surrogate pair and a CR LF stay together in their order.
    for (size_t end = in.size(); end > 0;) {
        size_t start = end - 1;
        if (start > 0
            && ((wide && units::is_low_surrogate(in[start]) && units::is_high_surrogate(in[start - 1]))
                || (in[start] == u'\n' && in[start - 1] == u'\r')))
            --start;
        out.append(in, start, end - start);
        end = start;
    }
    text = units::to_string(out, wide);
    return int32_t(in.size());
}

int32_t indent_space(String& text, bool wide, int32_t)
{
    const std::u16string in = units::of(text, wide);
    std::u16string out;
    out.reserve(in.size() + in.size() / 8 + 1);
    bool line_start = true;
    int32_t changed = 0;
    for (char16_t u : in) {
        if (line_start && !units::is_break(u)) {
            out += u' ';
            ++changed;
        }
        line_start = units::is_break(u);
        out += u;
    }
    text = units::to_string(out, wide);
    return changed;
}

// ---- Discard paragraphs containing ---------------------------------------------------------------------

namespace {

    bool word_unit(char16_t c)
    {
        return (c >= '0' && c <= '9') || letter_is(c, true) || c == u'_' || (c >= 0x100 && c != 0xFEFF);
    }

    bool found_in(const std::u16string& body, const DiscardRequest& r)
    {
        const auto same
            = [&r](char16_t a, char16_t b) { return r.case_sensitive ? a == b : fold(a) == fold(b); };
        const std::u16string& s = r.search;
        if (r.test == DISCARD_CONTAINS_MEMBER) {
            for (char16_t c : body)
                for (char16_t m : s)
                    if (same(c, m))
                        return true;
            return false;
        }
        if (s.empty() || s.size() > body.size())
            return false;
        const auto match_at = [&](size_t at) {
            for (size_t k = 0; k < s.size(); ++k)
                if (!same(body[at + k], s[k]))
                    return false;
            if (r.whole_word) {
                if (at > 0 && word_unit(body[at - 1]) && word_unit(s.front()))
                    return false;
                const size_t end = at + s.size();
                if (end < body.size() && word_unit(body[end]) && word_unit(s.back()))
                    return false;
            }
            return true;
        };
        if (r.test == DISCARD_PREFIX)
            return match_at(0);
        if (r.test == DISCARD_SUFFIX)
            return match_at(body.size() - s.size());
        for (size_t at = 0; at + s.size() <= body.size(); ++at)
            if (match_at(at))
                return true;
        return false;
    }

} // namespace

int32_t paragraphs_discard(std::u16string& text, const DiscardRequest& request)
{
    std::u16string out;
    out.reserve(text.size());
    int32_t discarded = 0;
    for (const std::u16string& p : paragraphs_split(text)) {
        const std::u16string body = without_break(p);
        bool drop = false;
        switch (request.test) {
        case DISCARD_CONTAINS:
        case DISCARD_PREFIX:
        case DISCARD_SUFFIX:
        case DISCARD_CONTAINS_MEMBER:
            drop = found_in(body, request);
            break;
        case DISCARD_NOT_CONTAINS:
            drop = !found_in(body, request);
            break;
        case DISCARD_LONGER:
            drop = int64_t(body.size()) > request.length;
            break;
        case DISCARD_SHORTER:
            drop = int64_t(body.size()) < request.length;
            break;
        default:
            break;
        }
        if (drop)
            ++discarded;
        else
            out += p;
    }
    if (discarded > 0)
        text = out;
    return discarded;
}

// ---- Encodings -----------------------------------------------------------------------------------------

namespace {

    constexpr uint32_t NO_FINAL_BREAK = 0x40;
    constexpr uint32_t TO_NARROW = 0x400;
    constexpr uint32_t TO_WIDE = 0x2000;

    enum Encoding { BASE64, HEX, HTML, MIME, QP, URL, UTF7, UTF8, UU };

    struct EncodingEntry {
        int32_t decode;
        int32_t encode;
        Encoding kind;
    };
    constexpr EncodingEntry ENCODINGS[] = {
        { 11481, 11482, BASE64 },
        { 11105, 11106, HEX },
        { 11490, 11489, HTML },
        { 11103, 11555, MIME },
        { 11483, 11484, QP },
        { 11492, 11491, URL },
        { 11485, 11486, UTF7 },
        { 11493, 11496, UTF8 },
        { 11487, 11488, UU },
    };

    const EncodingEntry* encoding_find(int32_t id)
    {
        for (const EncodingEntry& e : ENCODINGS)
            if (e.decode == id || e.encode == id)
                return &e;
        return nullptr;
    }

    int32_t hex_encode(String& text)
    {
        std::string out;
        out.reserve(size_t(text.length()) * 2);
        for (int32_t i = 0; i < text.length(); ++i) {
            const uint8_t b = uint8_t(text[i]);
            out += hex_digit_char(b >> 4);
            out += hex_digit_char(b & 15);
        }
        text.assign_bytes(out.data(), int32_t(out.size()));
        return text.length();
    }

    int32_t hex_decode(String& text)
    {
        std::string digits;
        for (int32_t i = 0; i < text.length(); ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            digits += c;
        }
        if (digits.size() % 2 != 0)
            return -1;
        std::string out;
        for (size_t i = 0; i < digits.size(); i += 2) {
            const int32_t value = hex_pair_value(uint8_t(digits[i]), uint8_t(digits[i + 1]));
            if (value < 0)
                return -1;
            out += char(value);
        }
        text.assign_bytes(out.data(), int32_t(out.size()));
        return text.length();
    }

    // Every line of uuencoded text: symbols 32-96 only, and as many as its length symbol announces.
    bool uu_lines_valid(const String& text)
    {
        const std::u16string u = units::of(text, false);
        size_t start = 0;
        while (start < u.size()) {
            size_t end = start;
            while (end < u.size() && !units::is_break(u[end]))
                ++end;
            if (end > start) {
                for (size_t i = start; i < end; ++i)
                    if (u[i] < 32 || u[i] > 96)
                        return false;
                const size_t count = size_t((u[start] - 32) & 63);
                if (end - start - 1 < (count + 2) / 3 * 4)
                    return false;
            }
            start = end + 1;
        }
        return true;
    }

    // UTF-16 work text as bytes (each unit one byte; false when a unit is above 255), and back.
    bool units_to_bytes(const String& wide, String& bytes)
    {
        const std::u16string u = units::of(wide, true);
        for (char16_t c : u)
            if (c > 255)
                return false;
        bytes = units::to_string(u, false);
        return true;
    }

    String bytes_to_units(const String& bytes)
    {
        return units::to_string(units::of(bytes, false), true);
    }

    // Decoded UTF-16 back into the work text's width.
    void wide_result_store(String& text, const String& decoded, bool wide, int code_page)
    {
        if (wide)
            text = decoded;
        else if (decoded.is_empty())
            text.clear();
        else
            string_wide_to_multibyte(decoded, text, code_page, "?", 0);
    }

    int32_t encoding_run(Encoding kind, bool decode, String& text, bool wide, int code_page)
    {
        switch (kind) {
        case BASE64:
            if (decode)
                return base64_decode_in_place(text) ? text.length() : -1;
            base64_encode_in_place(text, Base64Lines::Every72);
            return text.length();
        case HEX:
            return decode ? hex_decode(text) : hex_encode(text);
        case HTML:
            if (decode) {
                html_entities_decode_wide_in_place(text, CODE_PAGE_UTF16_LE);
            } else {
                html_escape_wide_in_place(text, 0);
                text = bytes_to_units(text); // the references come back as narrow ASCII
            }
            return text.length_wide();
        case QP:
            if (decode)
                return quoted_printable_decode_in_place(text) ? text.length() : -1;
            quoted_printable_encode(text, QuotedPrintableMode::Body);
            return text.length();
        case URL:
            if (decode)
                return url_decode_in_place(text) ? text.length() : -1;
            url_encode_in_place(text, 0);
            return text.length();
        case UU:
            if (decode)
                return uu_lines_valid(text) && uu_decode(text) ? text.length() : -1;
            uu_encode(text);
            return text.length();
        case MIME: {
            if (decode) {
                String ascii = text;
                if (wide && !units_to_bytes(text, ascii))
                    return -1;
                if (!mime_header_word_decode(ascii, 1252, nullptr, 0))
                    return -1;
                wide_result_store(text, ascii, wide, code_page);
                return 1;
            }
            String utf16 = text;
            if (!wide && !string_multibyte_to_wide(text, utf16, code_page))
                return -1;
            mime_header_encode_utf8(utf16);
            text = wide ? bytes_to_units(utf16) : utf16;
            return 1;
        }
        case UTF7:
        case UTF8: {
            const int target = kind == UTF7 ? CODE_PAGE_UTF7 : CODE_PAGE_UTF8;
            if (decode) {
                String bytes = text;
                if (wide && !units_to_bytes(text, bytes))
                    return -1;
                if (kind == UTF8 && !utf8_is_well_formed(bytes.data(), bytes.length()))
                    return -1;
                String decoded;
                if (!string_multibyte_to_wide(bytes, decoded, target))
                    return -1;
                wide_result_store(text, decoded, wide, code_page);
                return 1;
            }
            String utf16 = text;
            if (!wide && !string_multibyte_to_wide(text, utf16, code_page))
                return -1;
            String bytes;
            if (!string_wide_to_multibyte(utf16, bytes, target, nullptr, 0))
                return -1;
            text = wide ? bytes_to_units(bytes) : bytes;
            return 1;
        }
        }
        return -1;
    }

    template <int Index, bool Decode> int32_t encoding_entry_tool(String& text, bool wide, int32_t code_page)
    {
        return encoding_run(ENCODINGS[Index].kind, Decode, text, wide, code_page);
    }

    template <int... I>
    constexpr std::array<Tool, sizeof...(I) * 2> tools_make(std::integer_sequence<int, I...>)
    {
        return { encoding_entry_tool<I, true>..., encoding_entry_tool<I, false>... };
    }

    constexpr size_t ENCODING_COUNT = sizeof(ENCODINGS) / sizeof(ENCODINGS[0]);
    constexpr auto ENCODING_TOOLS = tools_make(std::make_integer_sequence<int, int(ENCODING_COUNT)>());

} // namespace

uint32_t encoding_flags(int32_t id)
{
    const EncodingEntry* e = encoding_find(id);
    if (!e)
        return 0;
    switch (e->kind) {
    case HTML:
        return NO_FINAL_BREAK | TO_WIDE;
    case MIME:
    case UTF7:
    case UTF8:
        return NO_FINAL_BREAK;
    default:
        return NO_FINAL_BREAK | TO_NARROW;
    }
}

Tool encoding_tool(int32_t id)
{
    const EncodingEntry* e = encoding_find(id);
    if (!e)
        return nullptr;
    const size_t index = size_t(e - ENCODINGS);
    return ENCODING_TOOLS[id == e->decode ? index : ENCODING_COUNT + index];
}

} // namespace editbox_tools
