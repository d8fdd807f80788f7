// Dates and times in the user's locale format: the locale's formats are turned into picture tokens, and
// one interpreter writes caller pictures and locale formats alike with the locale's names.

#include "framework/core/date_locale.h"

#include "framework/core/code_page.h"
#include "framework/core/date_time.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A result over its limit is not cut short: deliver returns an empty text instead.
constexpr int32_t NARROW_RESULT_LIMIT = 1023; // bytes, without the terminating zero
constexpr int32_t WIDE_RESULT_LIMIT = 511; // UTF-16 units

// Atomic because date_text may load a getter on one thread while date_format_setting_getters_set
// stores another; null means no setting.
std::atomic<DateFormatSettingGetter> g_setting_first { nullptr };
std::atomic<DateFormatSettingGetter> g_setting_second { nullptr };

// The LC_TIME locale of a name: the first nonempty of LC_ALL, LC_TIME and LANG for the user's locale, LANG
// for the system default, "C" when none is set or the named locale is not installed. Locale objects are
// made once per name and kept for the life of the program; they are only read, so any thread may use them.
std::string time_locale_name(bool system_default)
{
    // The order is the precedence, and an empty value counts as unset: LC_ALL="" with
    // LC_TIME="de_DE.UTF-8" gives "de_DE.UTF-8". The environment is read again for each
    // TimeLocale, so a changed variable takes effect at the next call.
    const char* const user_variables[] = { "LC_ALL", "LC_TIME", "LANG" };
    const char* const system_variables[] = { "LANG" };
    const char* const* first = system_default ? system_variables : user_variables;
    const size_t count = system_default ? 1 : 3;
    for (size_t i = 0; i < count; ++i) {
        const char* value = std::getenv(first[i]);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return "C";
}

// The lock covers both the search and the insertion, so two threads asking for a new name cannot
// both create it.
locale_t time_locale_get(const std::string& name)
{
    // Never destroyed: the locale objects stay valid until the very end of the program.
    static std::mutex* const lock = new std::mutex;
    static auto* const made = new std::vector<std::pair<std::string, locale_t>>;
    const std::lock_guard<std::mutex> guard(*lock);
    for (const auto& entry : *made) {
        if (entry.first == name)
            return entry.second;
    }
    locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    // The fallback is stored under the name that was asked for, so a locale that is not installed
    // is tried once and then found here as "C". The entry is null if even "C" could not be made,
    // which TimeLocale allows for.
    made->emplace_back(name, locale);
    return locale;
}

// Borrows a locale object from time_locale_get and gives access to its items and to their
// conversion to UTF-16. There is no destructor because the list in time_locale_get keeps the
// object; freeing it here would break later users of the same name.
class TimeLocale {
public:
    explicit TimeLocale(bool system_default)
        : m_locale(time_locale_get(time_locale_name(system_default)))
    {
        // The character set of the LC_TIME data itself, whatever LC_CTYPE says.
        const char* codeset = m_locale ? nl_langinfo_l(_NL_TIME_CODESET, m_locale) : "";
        m_codeset = codeset != nullptr ? codeset : "";
    }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    locale_t get() const { return m_locale; }

    // A locale item as raw text in the locale's character set; "" when there is no locale.
    const char* item(nl_item what) const
    {
        if (!m_locale)
            return "";
        const char* text = nl_langinfo_l(what, m_locale);
        return text != nullptr ? text : "";
    }

    // Locale text to UTF-16.
    std::u16string wide(const char* text) const
    {
        std::u16string result;
        const size_t length = std::strlen(text);
        if (length == 0)
            return result;
        // Pure ASCII is widened unit by unit, with no converter opened. This is the path for the
        // fixed formats that tokens_from_strftime passes to itself and for many locale formats.
        bool ascii = true;
        for (size_t i = 0; i < length; ++i)
            ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
        if (ascii) {
            result.assign(text, text + length);
            return result;
        }
        if (m_codeset == "UTF-8" || m_codeset == "utf8" || m_codeset.empty()) {
            String converted;
            multibyte_to_wide(text, static_cast<int>(length), converted, CODE_PAGE_UTF8);
            result.assign(converted.data_wide(), static_cast<size_t>(converted.length_wide()));
            return result;
        }
        iconv_t converter = iconv_open("UTF-16LE", m_codeset.c_str());
        // With no converter for the character set, the ASCII bytes are kept and every other byte
        // becomes "?", so a multibyte character turns into several.
        if (converter == reinterpret_cast<iconv_t>(-1)) {
            for (size_t i = 0; i < length; ++i)
                result.push_back(
                    static_cast<unsigned char>(text[i]) < 0x80 ? static_cast<char16_t>(text[i]) : u'?');
            return result;
        }
        // Four output bytes for each input byte plus 8 spare: 10 bytes of text get 48, room for 24
        // units.
        std::vector<char> buffer(length * 4 + 8);
        char* in = const_cast<char*>(text);
        size_t in_left = length;
        char* out = buffer.data();
        size_t out_left = buffer.size();
        while (in_left > 0) {
            // iconv moves in and out and lowers both counts itself, so after an error they stand
            // at the byte it could not convert and the work before it is kept.
            if (iconv(converter, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1))
                break;
            // Without room for one more unit the loop ends with what was converted so far; going
            // on would write past the buffer.
            if (errno == E2BIG || out_left < 2)
                break;
            // A byte the character set cannot read: U+FFFD, then go on.
            *out++ = static_cast<char>(0xFD);
            *out++ = static_cast<char>(0xFF);
            out_left -= 2;
            ++in;
            --in_left;
        }
        iconv_close(converter);
        const size_t bytes = buffer.size() - out_left;
        // The units are built low byte first, as UTF-16LE lays them out, so the result does not
        // depend on the byte order of the machine.
        for (size_t i = 0; i + 1 < bytes; i += 2)
            result.push_back(static_cast<char16_t>(
                static_cast<unsigned char>(buffer[i]) | (static_cast<unsigned char>(buffer[i + 1]) << 8)));
        return result;
    }

private:
    locale_t m_locale = static_cast<locale_t>(nullptr);
    std::string m_codeset;
};

// One element of a picture: a code (a letter and how many times it stands) or literal text.
struct Token {
    char16_t letter = 0; // 0: literal
    int count = 0;
    std::u16string literal;
};
using Tokens = std::vector<Token>;

// Selects which letters of a caller's picture are codes. In Date mode "h" or "m" is plain text,
// and in Time mode "d" or "M" is.
enum class Mode { Date, Time, Both };

bool is_date_letter(char16_t c)
{
    return c == u'd' || c == u'M' || c == u'y' || c == u'g';
}

bool is_time_letter(char16_t c)
{
    return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't';
}

bool is_date_code(const Token& token)
{
    return token.letter != 0 && is_date_letter(token.letter);
}

// Neighbouring literals are joined, so a separator is one token however it was pieced together.
// apply_time_flags relies on this when it removes the separator of a dropped code with a single
// pop.
void push_literal(Tokens& tokens, const std::u16string& text)
{
    if (text.empty())
        return;
    if (!tokens.empty() && tokens.back().letter == 0)
        tokens.back().literal += text;
    else
        tokens.push_back(Token { 0, 0, text });
}

void push_code(Tokens& tokens, char16_t letter, int count)
{
    tokens.push_back(Token { letter, count, {} });
}

// A caller's picture.
Tokens tokens_from_picture(const std::u16string& picture, Mode mode)
{
    // Quoted text and characters that are no codes become literals, and a run of one code letter
    // becomes one code: "dMMM" gives d with count 1 and M with count 3. A quote that is not closed
    // runs to the end of the picture.
    Tokens tokens;
    size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            std::u16string text;
            ++i;
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    // Inside quoted text a doubled quote stands for one quote and does not close
                    // it: 'o''clock' reads as o'clock.
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        text.push_back(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text.push_back(picture[i++]);
            }
            // For '' the first quote opens and the second closes at once, leaving the text empty.
            // Both characters before i must be quotes, so a lone quote at the end of the picture
            // adds nothing.
            if (text.empty() && i >= 2 && picture[i - 1] == u'\'' && picture[i - 2] == u'\'')
                text.push_back(u'\''); // '' outside quoted text is one quote
            push_literal(tokens, text);
            continue;
        }
        const bool code
            = (mode != Mode::Time && is_date_letter(c)) || (mode != Mode::Date && is_time_letter(c));
        if (!code) {
            push_literal(tokens, std::u16string(1, c));
            ++i;
            continue;
        }
        int count = 0;
        while (i < picture.size() && picture[i] == c) {
            ++count;
            ++i;
        }
        push_code(tokens, c, count);
    }
    return tokens;
}

// A C library format of the locale (strftime conversions).
void tokens_from_strftime(const TimeLocale& locale, const char* format, Tokens& tokens, int depth)
{
    // Appends to tokens rather than replacing them, so that a composite conversion such as %T can
    // expand in the middle of a format. The text is converted to UTF-16 first, because literals
    // may hold characters of the locale's own character set.
    const std::u16string text = locale.wide(format);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            push_literal(tokens, std::u16string(1, text[i]));
            ++i;
            continue;
        }
        ++i;
        bool unpadded = false;
        // Flags and width digits are skipped; of these, "-" and "_" alone have an effect, choosing
        // the form without a leading zero. %-d and %_d both give "d", where %d gives "dd".
        while (i < text.size()
            && (text[i] == u'-' || text[i] == u'_' || text[i] == u'0' || text[i] == u'^' || text[i] == u'#'
                || (text[i] >= u'1' && text[i] <= u'9'))) {
            unpadded = unpadded || text[i] == u'-' || text[i] == u'_';
            ++i;
        }
        // The E and O modifiers are dropped, so %Ey is read as %y and %Od as %d.
        if (i < text.size() && (text[i] == u'E' || text[i] == u'O'))
            ++i;
        // A "%" with no conversion after it is left out of the result.
        if (i >= text.size())
            break;
        const char16_t c = text[i++];
        const int two = unpadded ? 1 : 2;
        switch (c) {
        case u'a':
            push_code(tokens, u'd', 3);
            break;
        case u'A':
            push_code(tokens, u'd', 4);
            break;
        case u'b':
        case u'h':
            push_code(tokens, u'M', 3);
            break;
        case u'B':
            push_code(tokens, u'M', 4);
            break;
        case u'd':
            push_code(tokens, u'd', two);
            break;
        case u'e':
            push_code(tokens, u'd', 1);
            break;
        case u'm':
            push_code(tokens, u'M', two);
            break;
        case u'y':
            push_code(tokens, u'y', two);
            break;
        case u'Y':
            push_code(tokens, u'y', 4);
            break;
        // %C and %EC both arrive here because the modifier was skipped. era_name writes the code,
        // as nothing when the locale has no eras.
        case u'C':
            push_code(tokens, u'g', 2);
            break;
        case u'H':
            push_code(tokens, u'H', two);
            break;
        case u'k':
            push_code(tokens, u'H', 1);
            break;
        case u'I':
            push_code(tokens, u'h', two);
            break;
        case u'l':
            push_code(tokens, u'h', 1);
            break;
        case u'M':
            push_code(tokens, u'm', two);
            break;
        case u'S':
            push_code(tokens, u's', two);
            break;
        // Both cases of the letter give the same code, so the marker is written as the locale
        // spells it in AM_STR and PM_STR.
        case u'p':
        case u'P':
            push_code(tokens, u't', 2);
            break;
        case u'n':
            push_literal(tokens, u"\n");
            break;
        case u't':
            push_literal(tokens, u"\t");
            break;
        case u'%':
            push_literal(tokens, u"%");
            break;
        case u'D':
            tokens_from_strftime(locale, "%m/%d/%y", tokens, depth + 1);
            break;
        case u'F':
            tokens_from_strftime(locale, "%Y-%m-%d", tokens, depth + 1);
            break;
        case u'T':
            tokens_from_strftime(locale, "%H:%M:%S", tokens, depth + 1);
            break;
        case u'R':
            tokens_from_strftime(locale, "%H:%M", tokens, depth + 1);
            break;
        case u'r':
        case u'x':
        case u'X':
        case u'c': {
            // These four read another format of the locale, which could name itself. A D_T_FMT
            // holding %c expands at depths 0, 1 and 2 and stops at 3, which ends the recursion.
            // %D, %F, %T and %R expand to fixed text without further nesting and need no test.
            if (depth >= 3)
                break;
            const nl_item item = c == u'r' ? T_FMT_AMPM : c == u'x' ? D_FMT : c == u'X' ? T_FMT : D_T_FMT;
            const char* inner = locale.item(item);
            // An empty item is replaced by a 12-hour time, which matters for %r in locales that
            // define no 12-hour format.
            tokens_from_strftime(locale, inner[0] != '\0' ? inner : "%I:%M:%S %p", tokens, depth + 1);
            break;
        }
        default:
            break; // zones, day of the year, week numbers: no picture counterpart
        }
    }
}

// Keeps the codes that pass the filter. Literal text stays only between two kept codes that nothing
// dropped separates; where dropped codes stood between them, one blank joins them.
template <typename Keep> Tokens filter_codes(const Tokens& tokens, Keep keep)
{
    Tokens result;
    // Holds the literal text since the last kept code. It is written when the next kept code
    // arrives, so text before the first kept code and after the last one is lost.
    std::u16string pending;
    bool dropped_since_code = false;
    bool have_code = false;
    for (const Token& token : tokens) {
        if (token.letter == 0) {
            pending += token.literal;
            continue;
        }
        // keep receives a copy that it may change, which is how the callers lengthen codes while
        // they filter.
        Token kept = token;
        if (!keep(kept)) {
            dropped_since_code = true;
            continue;
        }
        // From "ddd MMM d HH:mm:ss yyyy", dropping the time codes leaves " " before yyyy in place
        // of " ::" and the blanks around it. Conversions without a picture counterpart made no
        // token and so do not count as dropped.
        if (have_code)
            push_literal(result, dropped_since_code ? std::u16string(u" ") : pending);
        result.push_back(kept);
        have_code = true;
        pending.clear();
        dropped_since_code = false;
    }
    return result;
}

// The locale's long date: the date conversions of its date-and-time format with names written out.
Tokens long_date_tokens(const TimeLocale& locale)
{
    // A date-and-time format "%a %b %e %H:%M:%S %Y" becomes "dddd MMMM d yyyy". Short names grow
    // to full ones and a year of any length to four letters, while a numeric month keeps its
    // count.
    Tokens all;
    tokens_from_strftime(locale, locale.item(D_T_FMT), all, 0);
    Tokens result = filter_codes(all, [](Token& token) {
        if (!is_date_code(token) || token.letter == u'g')
            return false;
        if ((token.letter == u'd' || token.letter == u'M') && token.count == 3)
            token.count = 4;
        if (token.letter == u'y')
            token.count = 4;
        return true;
    });
    // The date-and-time format held no usable date code, so the short date format is used as it
    // stands, without the lengthening above.
    if (result.empty())
        tokens_from_strftime(locale, locale.item(D_FMT), result, 0);
    return result;
}

// Takes month and year out of the long date, in the locale's order: "dddd MMMM d yyyy" becomes
// "MMMM yyyy", one blank standing for the dropped day. Setting the count to 4 writes a numeric
// month as a name too.
Tokens year_month_tokens(const TimeLocale& locale)
{
    Tokens result = filter_codes(long_date_tokens(locale), [](Token& token) {
        if (token.letter == u'M') {
            token.count = 4;
            return true;
        }
        return token.letter == u'y';
    });
    return result;
}

// Drops the codes of a time picture that the time flags remove, with the literal text just before each
// (the separator that belongs to it), or just after it when it leads.
Tokens apply_time_flags(const Tokens& tokens, uint32_t flags)
{
    // The flags build on each other: without minutes there are no seconds either, and a 24-hour
    // time has no marker.
    const bool no_minutes = (flags & TIME_TEXT_NO_MINUTES_OR_SECONDS) != 0;
    const bool no_seconds = no_minutes || (flags & TIME_TEXT_NO_SECONDS) != 0;
    const bool force_24 = (flags & TIME_TEXT_24_HOUR) != 0;
    const bool no_marker = force_24 || (flags & TIME_TEXT_NO_MARKER) != 0;
    Tokens result;
    // Set when a dropped code leads the picture: "tt h:mm" without its marker must lose the blank
    // after it too, giving "h:mm".
    bool drop_next_literal = false;
    for (const Token& token : tokens) {
        if (token.letter == 0) {
            if (drop_next_literal) {
                drop_next_literal = false;
                continue;
            }
            result.push_back(token);
            continue;
        }
        const bool drop = (token.letter == u'm' && no_minutes) || (token.letter == u's' && no_seconds)
            || (token.letter == u't' && no_marker);
        if (drop) {
            // From "hh:mm:ss tt" without seconds, the ":" before ss is popped and the blank after
            // it stays, giving "hh:mm tt". When a kept code stands directly before the dropped one
            // there is no separator to remove.
            if (!result.empty() && result.back().letter == 0)
                result.pop_back();
            else if (result.empty())
                drop_next_literal = true;
            continue;
        }
        drop_next_literal = false;
        Token kept = token;
        // "h" turns into "H" with its count kept, so "h:mm tt" becomes "H:mm" and 15:05 is written
        // as 15:05 and not 3:05.
        if (force_24 && kept.letter == u'h')
            kept.letter = u'H';
        result.push_back(kept);
    }
    return result;
}

// date_text fills the date fields and time_text the time fields; the others stay zero. month and
// weekday count from 1, so render subtracts 1 before adding them to a locale item.
struct Moment {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t weekday = 0; // 1 = Sunday
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// The format must take exactly one int. The result is widened byte by byte, which holds for the
// ASCII digits and sign it makes.
void locale_append_number(std::u16string& out, const char* format, int32_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

std::u16string era_name(const TimeLocale& locale, const Moment& moment)
{
    if (locale.item(ERA)[0] == '\0')
        return {};
    // struct tm counts years from 1900, months from 0 and weekdays from Sunday as 0, hence the
    // three shifts from the fields of Moment.
    std::tm fields {};
    fields.tm_year = moment.year - 1900;
    fields.tm_mon = moment.month - 1;
    fields.tm_mday = moment.day;
    fields.tm_wday = moment.weekday - 1;
    char text[128];
    const size_t n = strftime_l(text, sizeof text, "%EC", &fields, locale.get());
    // strftime_l returns 0 when the text does not fit, and the buffer's contents are then
    // undefined. Writing the terminator at n makes that case an empty name.
    text[n < sizeof text ? n : sizeof text - 1] = '\0';
    return locale.wide(text);
}

std::u16string render(const Tokens& tokens, const Moment& moment, const TimeLocale& locale)
{
    // Found in a pass of its own because the day may stand after the month: in "MMMM d" the choice
    // of month form needs to know of the "d" that follows. "ddd" and "dddd" are weekday names and
    // do not count.
    bool day_number = false;
    for (const Token& token : tokens)
        day_number = day_number || (token.letter == u'd' && token.count <= 2);
    std::u16string out;
    for (const Token& token : tokens) {
        const int n = token.count;
        switch (token.letter) {
        case 0:
            out += token.literal;
            break;
        case u'd':
            if (n <= 2)
                locale_append_number(out, n == 1 ? "%d" : "%02d", moment.day);
            else
                out += locale.wide(locale.item((n == 3 ? ABDAY_1 : DAY_1) + (moment.weekday - 1)));
            break;
        case u'M':
            if (n <= 2) {
                locale_append_number(out, n == 1 ? "%d" : "%02d", moment.month);
            } else {
                // The locale's form for dates beside a day number, else the form that stands alone.
                nl_item base
                    = n == 3 ? (day_number ? ABMON_1 : _NL_ABALTMON_1) : (day_number ? MON_1 : ALTMON_1);
                const char* name = locale.item(base + (moment.month - 1));
                // A locale may leave the chosen form empty; the ordinary month name then stands in
                // for it.
                if (name[0] == '\0')
                    name = locale.item((n == 3 ? ABMON_1 : MON_1) + (moment.month - 1));
                out += locale.wide(name);
            }
            break;
        case u'y':
            // Three or more letters write the whole year without padding. Shorter codes write its
            // last two digits: 2005 is "05" for yy and "5" for y.
            if (n >= 3)
                locale_append_number(out, "%d", moment.year);
            else
                locale_append_number(out, n == 1 ? "%d" : "%02d", moment.year % 100);
            break;
        case u'g':
            out += era_name(locale, moment);
            break;
        case u'h':
            // The 12-hour clock has no hour 0: hours 0 and 12 are both written as 12, and 13 as 1.
            locale_append_number(out, n == 1 ? "%d" : "%02d", moment.hour % 12 == 0 ? 12 : moment.hour % 12);
            break;
        case u'H':
            locale_append_number(out, n == 1 ? "%d" : "%02d", moment.hour);
            break;
        case u'm':
            locale_append_number(out, n == 1 ? "%d" : "%02d", moment.minute);
            break;
        case u's':
            locale_append_number(out, n == 1 ? "%d" : "%02d", moment.second);
            break;
        case u't': {
            const std::u16string marker = locale.wide(locale.item(moment.hour < 12 ? AM_STR : PM_STR));
            // A single "t" takes the first UTF-16 unit of the marker, "A" of "AM". Many locales
            // have no markers, and the empty one then adds nothing.
            out += n == 1 ? marker.substr(0, marker.empty() ? 0 : 1) : marker;
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// A caller's format: null, a style value (-1, -2, -3) or picture text.
struct Format {
    int32_t style = 0; // 0: none, else DATE_FORMAT_VALUE_*
    bool has_picture = false;
    std::u16string picture;
};

// The styles are small negative numbers passed in place of a pointer, so the value is compared
// before anything is read through it. Null leaves both style and has_picture unset, while an empty
// string counts as a picture and gives an empty result.
Format format_of(const char* format)
{
    Format result;
    const intptr_t value = reinterpret_cast<intptr_t>(format);
    if (value >= -3 && value <= -1) {
        result.style = static_cast<int32_t>(value);
    } else if (format != nullptr) {
        String wide;
        multibyte_to_wide(format, 0x7fffffff, wide, CP_ACP);
        result.has_picture = true;
        result.picture.assign(wide.data_wide(), static_cast<size_t>(wide.length_wide()));
    }
    return result;
}

// As for narrow text, but the picture is already UTF-16 and is copied up to its terminating zero.
// The copy lets the caller's buffer go once this returns.
Format format_of(const char16_t* format)
{
    Format result;
    const intptr_t value = reinterpret_cast<intptr_t>(format);
    if (value >= -3 && value <= -1) {
        result.style = static_cast<int32_t>(value);
    } else if (format != nullptr) {
        result.has_picture = true;
        result.picture = format;
    }
    return result;
}

// The last step for dates and times: DATE_TEXT_WIDE decides whether out receives UTF-16 or text in
// CP_ACP. The limit is tested on the form that is delivered, so the narrow one counts bytes after
// conversion, and 1023 bytes still pass where 1024 give an empty text.
void deliver(String& out, std::u16string text, bool abbreviation_dot, uint32_t flags)
{
    if (abbreviation_dot) {
        // "May" is a whole word even as a short name, so the dot that a picture like "d MMM. yyyy"
        // adds is taken out: "5 May. 2024" becomes "5 May 2024", while "5 Jun. 2024" keeps its
        // dot.
        for (size_t at = text.find(u"May."); at != std::u16string::npos; at = text.find(u"May.", at + 3))
            text.erase(at + 3, 1);
    }
    if ((flags & DATE_TEXT_WIDE) != 0) {
        if (text.size() > static_cast<size_t>(WIDE_RESULT_LIMIT))
            out.clear();
        else
            out.assign_wide(text.data(), static_cast<int32_t>(text.size()));
        return;
    }
    String narrow;
    wide_to_multibyte(text.data(), static_cast<int>(text.size()), narrow, CP_ACP, nullptr, 0);
    if (narrow.length() > NARROW_RESULT_LIMIT)
        out.clear();
    else
        out.assign(narrow);
}

void date_text(String& out, int32_t year, int32_t month, int32_t day, Format format, uint32_t flags)
{
    out.clear();
    if ((flags & (DATE_TEXT_SETTING_FIRST | DATE_TEXT_SETTING_SECOND)) != 0) {
        // The first setting wins when both flags are given. The getter runs on each call, so a
        // changed setting is seen at once.
        const DateFormatSettingGetter getter
            = (flags & DATE_TEXT_SETTING_FIRST) != 0 ? g_setting_first.load() : g_setting_second.load();
        const String setting = getter != nullptr ? getter() : String();
        // A nonempty setting replaces the caller's format, styles included; with no getter or an
        // empty setting the caller's format stays. format_of copies the picture, which therefore
        // outlives setting.
        if (!setting.is_empty())
            format = format_of(setting.data());
    }
    // The month is tested before days_in_month uses it. A date that does not exist, such as 29
    // February 2023, leaves out empty.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(month, year))
        return;
    Moment moment;
    moment.year = year;
    moment.month = month;
    moment.day = day;
    moment.weekday = weekday_from_day_number(julian_day_from_ymd(year, month, day));

    const TimeLocale locale((flags & DATE_TEXT_SYSTEM_LOCALE) != 0);
    Tokens tokens;
    int32_t style = format.style;
    // The flags choose a style when the caller gave neither a style nor a picture. With both flags
    // set the long date wins over year and month, and with neither the short date is used.
    if (style == 0 && !format.has_picture) {
        style = (flags & DATE_TEXT_LONG) != 0     ? DATE_FORMAT_VALUE_LONG
            : (flags & DATE_TEXT_YEAR_MONTH) != 0 ? DATE_FORMAT_VALUE_YEAR_MONTH
                                                  : DATE_FORMAT_VALUE_SHORT;
    }
    if (style == DATE_FORMAT_VALUE_LONG)
        tokens = long_date_tokens(locale);
    else if (style == DATE_FORMAT_VALUE_YEAR_MONTH)
        tokens = year_month_tokens(locale);
    else if (style == DATE_FORMAT_VALUE_SHORT)
        tokens_from_strftime(locale, locale.item(D_FMT), tokens, 0);
    else
        tokens = tokens_from_picture(format.picture, Mode::Date);
    // Looks for the dot in the picture and not in the finished text, so a dot that comes from a
    // locale format is left alone. "MMMM." contains "MMM." and counts as well.
    const bool abbreviation_dot = format.has_picture && format.picture.find(u"MMM.") != std::u16string::npos;
    deliver(out, render(tokens, moment, locale), abbreviation_dot, flags);
}

void time_text(
    String& out, int32_t hour, int32_t minute, int32_t second, const Format& format, uint32_t flags)
{
    out.clear();
    // The hour runs to 23 and the second to 59, so 24:00:00 and a leap second 23:59:60 give an
    // empty text.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return;
    Moment moment;
    moment.hour = hour;
    moment.minute = minute;
    moment.second = second;
    const TimeLocale locale((flags & DATE_TEXT_SYSTEM_LOCALE) != 0);
    Tokens tokens;
    // A style value has no meaning for times and, like null, leads to the locale's time format.
    if (format.has_picture)
        tokens = tokens_from_picture(format.picture, Mode::Time);
    else
        tokens_from_strftime(locale, locale.item(T_FMT), tokens, 0);
    // The flags work on the tokens, so they apply to a caller's picture in the same way as to the
    // locale's format.
    deliver(out, render(apply_time_flags(tokens, flags), moment, locale), false, flags);
}

} // namespace

void date_text_format(
    String& out, int32_t year, int32_t month, int32_t day, const char* format, uint32_t flags)
{
    date_text(out, year, month, day, format_of(format), flags);
}

// The type of the format decides how the picture is read, not what comes out: DATE_TEXT_WIDE alone
// selects a UTF-16 result.
void date_text_format(
    String& out, int32_t year, int32_t month, int32_t day, const char16_t* format, uint32_t flags)
{
    date_text(out, year, month, day, format_of(format), flags);
}

void time_text_format(
    String& out, int32_t hour, int32_t minute, int32_t second, const char* format, uint32_t flags)
{
    time_text(out, hour, minute, second, format_of(format), flags);
}

void time_text_format(
    String& out, int32_t hour, int32_t minute, int32_t second, const char16_t* format, uint32_t flags)
{
    time_text(out, hour, minute, second, format_of(format), flags);
}

// Both parts get the same flags, so they come back in the same width and can be joined. A part
// that is switched off, out of range or over the limit is empty and leaves the other to stand
// alone.
void date_time_text_format(String& out, int32_t year, int32_t month, int32_t day, int32_t hour,
    int32_t minute, int32_t second, const char* date_format, const char* time_format, uint32_t flags)
{
    String date;
    String time;
    if ((flags & DATE_TIME_TEXT_NO_DATE) == 0)
        date_text_format(date, year, month, day, date_format, flags);
    if ((flags & DATE_TIME_TEXT_NO_TIME) == 0)
        time_text_format(time, hour, minute, second, time_format, flags);
    out.assign(date);
    // The blank is added when there are two parts to separate, and it must have their width: a
    // single byte between two UTF-16 texts would shift the units after it.
    if (!date.is_empty() && !time.is_empty()) {
        if ((flags & DATE_TEXT_WIDE) != 0)
            out.append_wide_char(u' ');
        else
            out.append_bytes(" ", 1);
    }
    out.append(time);
}

void date_format_setting_getters_set(DateFormatSettingGetter first, DateFormatSettingGetter second)
{
    // Each store is atomic but the pair is not: another thread may briefly see the new first
    // getter together with the old second one.
    g_setting_first.store(first);
    g_setting_second.store(second);
}

// Turns the locale's tokens back into picture text, the reverse of tokens_from_picture, so that
// the result can be passed in again as a caller's format.
String locale_picture_get(LocalePicture which, uint32_t flags)
{
    const TimeLocale locale((flags & DATE_TEXT_SYSTEM_LOCALE) != 0);
    Tokens tokens;
    switch (which) {
    case LocalePicture::ShortDate:
        tokens_from_strftime(locale, locale.item(D_FMT), tokens, 0);
        break;
    case LocalePicture::LongDate:
        tokens = long_date_tokens(locale);
        break;
    case LocalePicture::YearMonth:
        tokens = year_month_tokens(locale);
        break;
    case LocalePicture::Time:
        tokens_from_strftime(locale, locale.item(T_FMT), tokens, 0);
        break;
    }
    std::u16string picture;
    for (const Token& token : tokens) {
        if (token.letter != 0) {
            picture.append(size_t(token.count), token.letter);
            continue;
        }
        // Literals with an ASCII letter or a quote must be quoted, or they would be read back as
        // codes: " de " is written as ' de ' with its blanks inside the quotes. Separators such as
        // "/" or ", " stay bare.
        bool has_letter = false;
        for (char16_t c : token.literal)
            has_letter = has_letter || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\'';
        if (!has_letter) {
            picture += token.literal;
            continue;
        }
        picture.push_back(u'\'');
        for (char16_t c : token.literal) {
            // A quote inside quoted text is doubled, the form that tokens_from_picture reads as
            // one.
            if (c == u'\'')
                picture.push_back(u'\'');
            picture.push_back(c);
        }
        picture.push_back(u'\'');
    }
    String out;
    out.assign_wide(picture.data(), int32_t(picture.size()));
    // The picture is built as UTF-16 in either case and converted to CP_ACP at the end, with "?"
    // as the replacement text, unless the caller asked for wide text.
    if ((flags & DATE_TEXT_WIDE) == 0)
        string_wide_to_multibyte_in_place(out, CP_ACP, "?", 0);
    return out;
}
