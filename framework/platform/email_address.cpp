/*
 * Takes e-mail addresses apart, splits lists of them and finds them in running text. The parser
 * works outward from an at-sign: it lifts the address out, then reads query parameters, comment
 * and display name from what is left, and lets the split function validate the two halves. The
 * finder is separate, one template for narrow and UTF-16 text that returns positions and applies
 * looser rules. Most UTF-16 forms convert to UTF-8, run the narrow code and then check the local
 * part again in UTF-16, because a byte test cannot see characters above 255.
 */
#include "framework/platform/email_address.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/domain_name.h"
#include "framework/platform/std_text_internal.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace {

using platform_text::is_blank;
using platform_text::std_of;
using platform_text::string_of;
using platform_text::trimmed;

constexpr int32_t PARAMETER_BUCKETS = 11;
constexpr size_t LOCAL_PART_MAX = 64;
// Refused in a local part, and also the set that stops the finder when its caller passes no
// delimiters.
constexpr char SPECIALS[] = "<>@[](),;:\"\\";

bool starts_with_nocase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && memory_compare_nocase(text.data(), prefix, int(length)) == 0;
}

bool ends_with_nocase(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length
        && memory_compare_nocase(text.data() + text.size() - length, suffix, int(length)) == 0;
}

// Takes off one enclosing pair; a quote on one side only, as in "O'", stays.
void strip_single_quotes(std::string& text)
{
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = text.substr(1, text.size() - 2);
}

// The first at-sign outside double quotes, or npos.
size_t at_sign_outside_quotes(const std::string& text)
{
    bool inside = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            inside = !inside;
        else if (text[i] == '@' && !inside)
            return i;
    }
    return std::string::npos;
}

bool is_address_boundary(unsigned char c)
{
    return is_blank(c) || c == '<' || c == '>' || c == '?' || c == 0xA0;
}

bool is_label_char(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c > 127 || c == '_';
}

// First and last name from the display name, without titles and suffixes.
void names_split(const std::string& display, String& first, String& last)
{
    std::string copy = display;
    // Each title is tried once, in this order: "Dr. Mr. Ann Fox" loses both, while "Mr. Dr. Ann
    // Fox" keeps "Dr.".
    for (const char* prefix : { "dr. ", "mr. ", "ms. ", "mrs. ", "sir " }) {
        if (starts_with_nocase(copy, prefix))
            copy.erase(0, std::strlen(prefix));
    }
    for (const char* suffix : { ", jr.", ", sr.", ", phd.", ", cpa" }) {
        if (ends_with_nocase(copy, suffix))
            copy.erase(copy.size() - std::strlen(suffix));
    }
    const size_t first_blank = copy.find(' ');
    const size_t last_blank = copy.rfind(' ');
    std::string first_text;
    std::string last_text;
    // Whatever lies between the first and the last blank is dropped: "Ann Lee Fox" gives "Ann" and
    // "Fox". A name of one word has no blank and leaves both parts empty.
    if (first_blank != std::string::npos && first_blank > 0)
        first_text = copy.substr(0, first_blank);
    if (last_blank != std::string::npos && last_blank > 0)
        last_text = copy.substr(last_blank + 1);
    // A comma after the first word means that the last name came first: "Fox, Ann" splits into
    // "Fox," and "Ann", loses the comma and is swapped to first "Ann", last "Fox".
    if (!first_text.empty() && first_text.back() == ',') {
        first_text.pop_back();
        std::swap(first_text, last_text);
    }
    first = string_of(first_text);
    last = string_of(last_text);
}

} // namespace

bool email_char_is_valid_for_set(int c, const char* excluded)
{
    // The range test also keeps 0 away from strchr, which would find the terminating zero of the
    // set and count it as a match.
    if (c <= 32 || c >= 256)
        return false;
    return !std::strchr(excluded, c);
}

bool email_char_is_valid(int c)
{
    return email_char_is_valid_for_set(c, SPECIALS);
}

bool email_local_part_is_valid(const char* text)
{
    // The length limit counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the
    // 64.
    if (!text || !*text || text[0] == '.' || std::strstr(text, "..") || std::strlen(text) > LOCAL_PART_MAX)
        return false;
    for (const char* p = text; *p; ++p) {
        if (!email_char_is_valid(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

bool email_address_parts_split(const String& address, String& local_part, String& domain)
{
    const std::string text = trimmed(std_of(address));
    const size_t at = text.find('@');
    if (at == std::string::npos)
        return false;
    std::string local = text.substr(0, at);
    const size_t cut = local.find_last_of("< \t\r\n");
    if (cut != std::string::npos)
        local.erase(0, cut + 1);
    if (!email_local_part_is_valid(local.c_str()))
        return false;
    std::string host = text.substr(at + 1);
    // The counterpart on the right: "example.com> (Sales)" ends at the '>' and leaves
    // "example.com".
    const size_t host_end = host.find_first_of("> \t\r\n;");
    if (host_end != std::string::npos)
        host.erase(host_end);
    if (!domain_name_is_valid(string_of(host), 0))
        return false;
    // The outputs are written only after both halves passed, so a failed call leaves the caller's
    // strings as they were.
    local_part = string_of(local);
    domain = string_of(host);
    return true;
}

EmailAddress::EmailAddress()
{
    parameters.set_bucket_count(PARAMETER_BUCKETS);
}

void EmailAddress::clear()
{
    display_name.clear();
    first_name.clear();
    last_name.clear();
    address.clear();
    local_part.clear();
    domain.clear();
    comment.clear();
    parameters.clear();
    parameters.set_bucket_count(PARAMETER_BUCKETS);
}

// Reads name=value pairs up to a blank, a '>' or the end of the text and returns the index where
// it stopped, which lets parse erase the part that was read. A negative start counts as 0.
int32_t EmailAddress::mailto_parameters_parse(const String& text, int32_t start)
{
    const std::string s = std_of(text);
    size_t end = start < 0 ? 0 : size_t(start);
    while (end < s.size() && !is_blank(s[end]) && s[end] != '>')
        ++end;
    size_t pos = size_t(start < 0 ? 0 : start);
    while (pos < end) {
        const size_t equals = s.find('=', pos);
        if (equals == std::string::npos || equals >= end)
            break;
        // A '?' separates pairs just like '&'. In "subject=Hi&cc=bob" the first value runs from
        // index 8 to the '&' at 10, and the next name starts at 11.
        size_t value_end = s.find_first_of("&?", equals + 1);
        if (value_end == std::string::npos || value_end > end)
            value_end = end;
        std::string name = s.substr(pos, equals - pos);
        if (!name.empty()) {
            for (char& c : name)
                c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            String value = string_of(s.substr(equals + 1, value_end - equals - 1));
            // Decoded only after the split, so an encoded "%26" becomes an '&' inside the value
            // and does not end it.
            url_decode_in_place(value);
            parameters.set(string_of(name), value);
        }
        pos = value_end + 1;
    }
    return int32_t(end);
}

// Fills the fields step by step and may return false with some of them set; callers that need a
// valid address must check the result.
bool EmailAddress::parse(String input)
{
    clear();
    std::string text = trimmed(std_of(input));
    // Only the first line is read; the trim before this has already removed leading line breaks.
    const size_t line_end = text.find_first_of("\r\n");
    if (line_end != std::string::npos)
        text = trimmed(text.substr(0, line_end));
    if (starts_with_nocase(text, "mailto:"))
        text.erase(0, 7);

    const size_t at = at_sign_outside_quotes(text);
    if (at == std::string::npos || at == 0)
        return false;
    size_t start = at;
    // Widens from the at-sign to a blank, an angle bracket or a '?' on each side. A ':' is no
    // boundary, so "mailto:" inside angle brackets stays with the address until it is removed near
    // the end.
    while (start > 0 && !is_address_boundary(static_cast<unsigned char>(text[start - 1])))
        --start;
    size_t end = at + 1;
    while (end < text.size() && !is_address_boundary(static_cast<unsigned char>(text[end])))
        ++end;
    std::string bare = text.substr(start, end - start);
    text.erase(start, end - start);
    strip_single_quotes(bare);
    // With the address erased, start is the gap where it stood, so a '?' at this index is one that
    // followed the address directly and begins its query.
    size_t cut = start;
    if (cut < text.size() && text[cut] == '?') {
        const int32_t parameters_end = mailto_parameters_parse(string_of(text), int32_t(cut + 1));
        text.erase(cut, size_t(parameters_end) - cut);
    }
    std::string rest;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' || text[i] == '>') {
            if (i < start)
                --cut;
            continue;
        }
        rest.push_back(text[i]);
    }
    const size_t open = rest.rfind('(');
    if (open != std::string::npos && open >= cut) {
        std::string note = trimmed(rest.substr(open + 1));
        rest.erase(open);
        const size_t close = note.rfind(')');
        if (close != std::string::npos) {
            // Text behind the closing parenthesis goes back to the rest and can still become part
            // of the display name.
            rest += note.substr(close + 1);
            note.erase(close);
        }
        comment = string_of(trimmed(note));
    }
    bool accepted = true;
    if (at_sign_outside_quotes(rest) != std::string::npos && rest.find(bare) == std::string::npos)
        accepted = false;
    if (accepted) {
        std::string display = trimmed(rest);
        if (!display.empty() && display.front() == '"') {
            std::string quoted;
            size_t i = 1;
            for (; i < display.size(); ++i) {
                if (display[i] == '"') {
                    // A doubled quote stands for one quote and does not end the name: "\"Lee
                    // \"\"Bo\"\" Fox\"" gives Lee "Bo" Fox. Text behind the closing quote is
                    // dropped.
                    if (i + 1 < display.size() && display[i + 1] == '"') {
                        quoted.push_back('"');
                        ++i;
                        continue;
                    }
                    break;
                }
                if (display[i] != '\\')
                    quoted.push_back(display[i]);
            }
            if (!quoted.empty())
                display = quoted;
        }
        display = trimmed(display);
        strip_single_quotes(display);
        const size_t paren = display.find('(');
        if (paren != std::string::npos)
            display.erase(paren);
        display = trimmed(display);
        // A display name that only repeats the address says nothing new and is emptied, whatever
        // its letter case.
        if (display.size() == bare.size()
            && memory_compare_nocase(display.data(), bare.data(), int(bare.size())) == 0)
            display.clear();
        display_name = string_of(display);
        names_split(display, first_name, last_name);
    }
    if (starts_with_nocase(bare, "mailto:"))
        bare.erase(0, 7);
    address = string_of(trimmed(bare));
    // The split stands first so that local part and domain are filled even when the rest was not
    // accepted.
    return email_address_parts_split(address, local_part, domain) && accepted;
}

bool email_address_text_is_valid(const char* text)
{
    EmailAddress parsed;
    return text && parsed.parse(String(text));
}

bool email_address_is_bare(const char* text)
{
    // Bare means that the parse gives back exactly the input, so a display name, angle brackets, a
    // "mailto:" or outer blanks make this false.
    EmailAddress parsed;
    return text && parsed.parse(String(text)) && std::strcmp(parsed.address.data(), text) == 0
        && int32_t(std::strlen(text)) == parsed.address.length();
}

String email_address_extract(const char* text)
{
    EmailAddress parsed;
    if (!text || !parsed.parse(String(text)))
        return String();
    return parsed.address;
}

String email_address_domain_get(const char* text)
{
    if (!text)
        return String();
    const char* p = text;
    while (*p) {
        if (*p == '"') {
            const char* close = std::strchr(p + 1, '"');
            // An unclosed quote ends the search, as the rest of the text counts as quoted.
            if (!close)
                break;
            p = close + 1;
            continue;
        }
        if (*p == '@') {
            const char* end = p + 1;
            while (*end && is_label_char(static_cast<unsigned char>(*end)))
                ++end;
            return string_of(std::string(p + 1, end));
        }
        ++p;
    }
    return String();
}

void email_address_list_split(const String& list, Deque<String>& receiver)
{
    const std::string text = std_of(list);
    std::string token;
    bool inside = false;
    bool ended = false; // a NUL byte ends the token
    auto flush = [&] {
        const std::string item = trimmed(token);
        if (!item.empty())
            receiver.add(string_of(item));
        token.clear();
        ended = false;
    };
    for (char c : text) {
        if (c == '"')
            inside = !inside;
        if (!inside && (c == ',' || c == ';' || c == '\r' || c == '\n')) {
            flush();
            continue;
        }
        // What follows the NUL is discarded up to the next separator, though its quotes still
        // count towards inside.
        if (c == '\0')
            ended = true;
        if (!ended)
            token.push_back(c);
    }
    // The last item has no separator behind it.
    flush();
}

namespace {

template <typename Unit> unsigned unit_of(Unit u)
{
    // Goes through the unsigned type of the same width, because char may be signed: the byte 0xE9
    // must become 233, not 4294967273.
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(u));
}

template <typename Unit> bool unit_is_blank(Unit u)
{
    const unsigned c = unit_of(u);
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename Unit> bool unit_is_label(Unit u)
{
    const unsigned c = unit_of(u);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c > 127 || c == '_';
}

// Moves the start back over a '<' and the display name before the address.
template <typename Unit> int32_t start_extend(const Unit* p, int32_t begin, uint32_t flags)
{
    if (begin > 0 && unit_of(p[begin - 1]) == '<')
        --begin;
    if (flags & EMAIL_FIND_QUOTED_NAME) {
        // Expects a closing quote and one space right before the '<' or the address, then looks
        // back over at most 100 units for the opening quote. If there is none, the start stays
        // where it is.
        if (begin >= 2 && unit_of(p[begin - 1]) == ' ' && unit_of(p[begin - 2]) == '"') {
            const int32_t limit = begin - 2 - 100 < 0 ? 0 : begin - 2 - 100;
            for (int32_t j = begin - 3; j >= limit; --j) {
                if (unit_of(p[j]) == '"')
                    return j;
            }
        }
        return begin;
    }
    int32_t j = begin;
    bool inside = false;
    int32_t open_quote = -1;
    while (j > 0) {
        const unsigned c = unit_of(p[j - 1]);
        if (c == '\r' || c == '\n')
            break;
        if (c == '"') {
            inside = !inside;
            open_quote = j - 1;
        } else if (!inside && (c == '\t' || c == ',' || c == ';' || c == '>')) {
            break;
        }
        --j;
    }
    // An odd number of quotes leaves the leftmost one unpaired, and the name then starts just
    // behind it rather than at the beginning of the line.
    if (inside && open_quote >= 0)
        j = open_quote + 1;
    while (j < begin && unit_is_blank(p[j]))
        ++j;
    return j;
}

// Moves the end over a '>' and a " (comment)" that follow.
template <typename Unit> int32_t end_extend(const Unit* p, int32_t length, int32_t end)
{
    // Here end is the index of the last unit of the address, not one past it, so the unit that
    // follows is at end + 1.
    if (end + 1 < length && unit_of(p[end + 1]) == '>')
        ++end;
    if (end + 2 < length && unit_of(p[end + 1]) == ' ' && unit_of(p[end + 2]) == '(') {
        // The comment is included only if its closing parenthesis is found; otherwise the end
        // stays at the address.
        for (int32_t j = end + 3; j < length; ++j) {
            if (unit_of(p[j]) == ')')
                return j;
        }
    }
    return end;
}

// On entry start is where the search begins; on success start and end are the first and last unit
// of the match, both included. A caller that looks for the next address continues at end + 1. On
// failure both keep their values.
template <typename Unit>
bool address_find(
    const Unit* p, int32_t length, int32_t& start, int32_t& end, uint32_t flags, const char* delimiters)
{
    if (!p || length <= 0)
        return false;
    if (!delimiters)
        delimiters = SPECIALS;
    constexpr bool narrow = sizeof(Unit) == 1;
    const int32_t from = start < 0 ? 0 : start;
    int32_t rejected_end = 0; // a candidate never reaches back past a rejected one
    bool inside = false;
    // Quotes before the starting point are counted too, so a search resumed in the middle of a
    // text still knows whether it is inside a quoted part.
    for (int32_t i = 0; i < from && (flags & EMAIL_FIND_SKIP_QUOTED); ++i)
        inside ^= unit_of(p[i]) == '"';
    for (int32_t at = from; at < length; ++at) {
        if ((flags & EMAIL_FIND_SKIP_QUOTED) && unit_of(p[at]) == '"')
            inside = !inside;
        if (unit_of(p[at]) != '@' || inside || at == 0)
            continue;
        int32_t begin = at;
        // In UTF-16 text a unit of 256 or more also ends the local part, as the character test
        // refuses it.
        while (begin > rejected_end && email_char_is_valid_for_set(int(unit_of(p[begin - 1])), delimiters))
            --begin;
        while (begin < at && (unit_of(p[begin]) == '-' || unit_of(p[begin]) == '.'))
            ++begin;
        // Nothing usable stands before this at-sign; the search goes on behind it.
        if (begin == at) {
            rejected_end = at + 1;
            continue;
        }
        int32_t finish = at + 1;
        while (finish < length && unit_is_label(p[finish])) {
            if (narrow && unit_of(p[finish]) == '.' && finish + 2 < length && unit_of(p[finish + 1]) == '.'
                && unit_of(p[finish + 2]) == '.')
                break;
            ++finish;
        }
        if (finish < length && unit_of(p[finish]) == '?' && (flags & EMAIL_FIND_QUERY)) {
            static constexpr char NBSP_ENTITY[] = "&nbsp;";
            auto at_entity = [&](int32_t i) {
                if (length - i < 6)
                    return false;
                for (int k = 0; k < 6; ++k) {
                    if (unit_of(p[i + k]) != unsigned(NBSP_ENTITY[k]))
                        return false;
                }
                return true;
            };
            // The query becomes part of the match and runs to a blank, a no-break space or its
            // HTML entity, which may follow an address in page source.
            while (finish < length && !unit_is_blank(p[finish]) && unit_of(p[finish]) != 0xA0
                && !at_entity(finish))
                ++finish;
        } else {
            while (finish > at + 1 && (unit_of(p[finish - 1]) == '-' || unit_of(p[finish - 1]) == '.'))
                --finish;
        }
        if (finish - at - 1 <= 3) {
            rejected_end = finish;
            // The loop's own increment then lands on finish, the first unit that was not looked
            // at.
            at = finish - 1;
            continue;
        }
        int32_t last = finish - 1;
        if (flags & EMAIL_FIND_EXTEND) {
            begin = start_extend(p, begin, flags);
            last = end_extend(p, length, last);
        }
        start = begin;
        end = last;
        return true;
    }
    return false;
}

} // namespace

bool text_email_address_find(
    const char* text, int32_t length, int32_t& start, int32_t& end, uint32_t flags, const char* delimiters)
{
    return address_find(text, length, start, end, flags, delimiters);
}

bool text_email_address_find_wide(const char16_t* text, int32_t length, int32_t& start, int32_t& end,
    uint32_t flags, const char* delimiters)
{
    return address_find(text, length, start, end, flags, delimiters);
}

bool text_email_address_find_string_wide(const String& text, int32_t& start, int32_t& end, uint32_t flags)
{
    return address_find(text.data_wide(), text.length_wide(), start, end, flags, nullptr);
}

// ---- UTF-16 forms: the narrow grammar over the UTF-8 form of the text, with the UTF-16 rules checked on
// the parts ----

namespace {

String utf8_of_wide(const char16_t* text, int32_t units)
{
    String out;
    wide_to_multibyte(text, units, out, CODE_PAGE_UTF8, "?", 0);
    return out;
}

String wide_of_utf8(const String& text)
{
    String out;
    multibyte_to_wide(text.data(), text.length(), out, CODE_PAGE_UTF8);
    return out;
}

int32_t wide_length(const char16_t* text)
{
    int32_t n = 0;
    // A null pointer counts as an empty text.
    while (text && text[n])
        ++n;
    return n;
}

// Needed beside the narrow test, which sees UTF-8 bytes that are each below 256: a letter such as
// U+0416 would pass there as two acceptable bytes.
bool units_below_256(const String& wide)
{
    for (int32_t i = 0; i < wide.length_wide(); ++i) {
        if (wide.wide_at(i) >= 256)
            return false;
    }
    return true;
}

} // namespace

bool email_local_part_is_valid_wide(const char16_t* text)
{
    if (!text)
        return false;
    String wide;
    wide.assign_wide(text, wide_length(text));
    // The length limit is applied to the UTF-8 form: 33 letters U+00E9 take 66 bytes and are
    // refused, although they are only 33 units.
    return units_below_256(wide) && email_local_part_is_valid(utf8_of_wide(text, wide.length_wide()).data());
}

bool email_address_parts_split_wide(const String& address, String& local_part, String& domain)
{
    // Local copies take the narrow result, so the caller's strings stay untouched when the later
    // UTF-16 check fails.
    String local;
    String host;
    if (!email_address_parts_split(utf8_of_wide(address.data_wide(), address.length_wide()), local, host))
        return false;
    const String local_wide = wide_of_utf8(local);
    if (!units_below_256(local_wide))
        return false;
    local_part = local_wide;
    domain = wide_of_utf8(host);
    return true;
}

bool EmailAddress::parse_wide(String text)
{
    const bool narrow_result = parse(utf8_of_wide(text.data_wide(), text.length_wide()));
    // Converted whether or not the parse succeeded, so that after a failure too the text fields
    // hold the same form as after a success.
    for (String* field : { &display_name, &first_name, &last_name, &address, &local_part, &domain, &comment })
        *field = wide_of_utf8(*field);
    // Must follow the conversion, since it counts UTF-16 units of the local part.
    return narrow_result && units_below_256(local_part);
}

bool email_address_text_is_valid_wide(const char16_t* text)
{
    if (!text)
        return false;
    String wide;
    wide.assign_wide(text, wide_length(text));
    EmailAddress parsed;
    return parsed.parse_wide(wide);
}

bool email_address_is_bare_wide(const char16_t* text)
{
    if (!text)
        return false;
    String wide;
    wide.assign_wide(text, wide_length(text));
    EmailAddress parsed;
    // Equal lengths rule out anything around the address; the byte comparison then makes sure that
    // nothing inside it was changed.
    return parsed.parse_wide(wide) && parsed.address.length_wide() == wide.length_wide()
        && std::memcmp(parsed.address.data(), wide.data(), size_t(wide.length())) == 0;
}

// The same walk as the narrow form but directly over UTF-16 units, so start and the returned index
// count units and fit the caller's text without conversion. parse_wide does not come through here;
// it uses the narrow form.
int32_t EmailAddress::mailto_parameters_parse_wide(const String& text, int32_t start)
{
    const std::u16string s(text.data_wide(), size_t(text.length_wide()));
    auto is_blank_unit = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t end = start < 0 ? 0 : size_t(start);
    while (end < s.size() && !is_blank_unit(s[end]) && s[end] != u'>')
        ++end;
    size_t pos = size_t(start < 0 ? 0 : start);
    while (pos < end) {
        const size_t equals = s.find(u'=', pos);
        if (equals == std::u16string::npos || equals >= end)
            break;
        size_t value_end = s.find_first_of(u"&?", equals + 1);
        if (value_end == std::u16string::npos || value_end > end)
            value_end = end;
        std::u16string name = s.substr(pos, equals - pos);
        if (!name.empty()) {
            for (char16_t& c : name)
                c = char16_t(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
            String key;
            key.assign_wide(name.data(), int32_t(name.size()));
            String value;
            const std::u16string raw = s.substr(equals + 1, value_end - equals - 1);
            value.assign_wide(raw.data(), int32_t(raw.size()));
            url_decode_wide_in_place(value);
            parameters.set(key, value);
        }
        // If the value ran to the end, this puts pos past end and the loop stops.
        pos = value_end + 1;
    }
    return int32_t(end);
}
