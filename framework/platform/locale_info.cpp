/*
 * Answers questions about the locale by taking apart the date and time pictures that
 * locale_picture_get supplies, and by asking the C library for the language name.
 * locale_info_get_for is the centre: the shorter getters call it, and the functions that build
 * framework patterns ask it for separator, order and time picture and then rewrite these in the
 * framework's letters. Nothing is cached here, so each call derives its answer anew. Results are
 * written to the caller's String, whose earlier content is dropped.
 */
#include "framework/platform/locale_info.h"

#include "framework/core/code_page.h"
#include "framework/core/date_locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

bool is_picture_letter(char c)
{
    return c == 'd' || c == 'M' || c == 'y' || c == 'g' || c == 'h' || c == 'H' || c == 'm' || c == 's'
        || c == 't';
}

// Only LOCALE_SYSTEM_DEFAULT selects the system locale; every other number, known or not, means
// the user's locale.
uint32_t picture_flags(int32_t locale)
{
    return locale == LOCALE_SYSTEM_DEFAULT ? DATE_TEXT_SYSTEM_LOCALE : 0;
}

// The order and separator of the locale's short date: 0 month first, 1 day first, 2 year first.
struct DateOrder {
    int32_t order = 0;
    String separator;
};

DateOrder date_order_get(int32_t locale)
{
    DateOrder result;
    const String picture = locale_picture_get(LocalePicture::ShortDate, picture_flags(locale));
    const char* p = picture.data();
    char first = 0;
    bool in_first = false;
    // Finds the first date letter and gathers what stands between its run and the next different
    // date letter. "dd.MM.yyyy" gives order 1 and ".", "yyyy-MM-dd" gives 2 and "-", and "d. M.
    // yyyy" gives the two-character separator ". ". An empty picture leaves order 0 and no
    // separator.
    for (; *p; ++p) {
        const char c = *p;
        if (c == 'd' || c == 'M' || c == 'y') {
            if (first == 0) {
                first = c;
                in_first = true;
            } else if (c != first) {
                break;
            }
            continue;
        }
        if (in_first && c != '\'' && !is_picture_letter(c)) {
            char text[2] = { c, 0 };
            result.separator.append_cstrs(text, nullptr);
        }
    }
    result.order = first == 'd' ? 1 : first == 'y' ? 2 : 0;
    return result;
}

// The locale's name for language items: the one of its identification data ("English"), with the
// territory in parentheses when there is one.
String language_name(int32_t locale)
{
    const char* name = nullptr;
    // For the user the order is LC_ALL, LC_MESSAGES, LANG; the system default looks at LANG alone.
    // An empty variable counts as unset, and "C" is the last resort.
    if (locale != LOCALE_SYSTEM_DEFAULT) {
        name = std::getenv("LC_ALL");
        if (!name || !*name)
            name = std::getenv("LC_MESSAGES");
    }
    if (!name || !*name)
        name = std::getenv("LANG");
    String out;
    if (!name || !*name)
        name = "C";
    locale_t handle = newlocale(LC_IDENTIFICATION_MASK, name, static_cast<locale_t>(nullptr));
    // newlocale fails for a name whose locale data is not installed; the language name is then
    // empty.
    if (handle == static_cast<locale_t>(nullptr))
        return out;
    const char* language = nl_langinfo_l(_NL_IDENTIFICATION_LANGUAGE, handle);
    const char* territory = nl_langinfo_l(_NL_IDENTIFICATION_TERRITORY, handle);
    // The language and territory strings belong to the locale handle, so they are copied before
    // freelocale releases it.
    std::string text = language ? language : "";
    if (territory && *territory && !text.empty())
        text += std::string(" (") + territory + ")";
    freelocale(handle);
    String wide;
    multibyte_to_wide(text.data(), int(text.size()), wide, CODE_PAGE_UTF8);
    string_wide_to_multibyte(wide, out, CP_ACP, "?", 0);
    return out;
}

String marker_name(int32_t locale, bool afternoon)
{
    String out;
    // The picture holds nothing but the marker, so any hour of the right half of the day will do:
    // 1 for the morning, 13 for the afternoon.
    time_text_format(out, afternoon ? 13 : 1, 0, 0, "tt", picture_flags(locale));
    return out;
}

} // namespace

void locale_info_get_for(String& out, uint32_t item, int32_t locale)
{
    // Clearing first is what makes an unknown item come out empty, and it lets the LOCALE_IDATE
    // case append its digit to an empty text.
    out.clear();
    const uint32_t flags = picture_flags(locale);
    switch (item) {
    case LOCALE_SLANGUAGE:
        out = language_name(locale);
        break;
    case LOCALE_SDATE:
        out = date_order_get(locale).separator;
        break;
    case LOCALE_STIME: {
        const String picture = locale_picture_get(LocalePicture::Time, flags);
        // Takes the first character that is neither a picture letter nor a quote: "H:mm:ss" gives
        // ":".
        for (const char* p = picture.data(); *p; ++p) {
            if (!is_picture_letter(*p) && *p != '\'') {
                char text[2] = { *p, 0 };
                out = text;
                break;
            }
        }
        break;
    }
    case LOCALE_SSHORTDATE:
        out = locale_picture_get(LocalePicture::ShortDate, flags);
        break;
    case LOCALE_SLONGDATE:
        out = locale_picture_get(LocalePicture::LongDate, flags);
        break;
    case LOCALE_IDATE:
        out.append_int(date_order_get(locale).order);
        break;
    case LOCALE_S1159:
        out = marker_name(locale, false);
        break;
    case LOCALE_S2359:
        out = marker_name(locale, true);
        break;
    case LOCALE_STIMEFORMAT:
        out = locale_picture_get(LocalePicture::Time, flags);
        break;
    case LOCALE_SYEARMONTH:
        out = locale_picture_get(LocalePicture::YearMonth, flags);
        break;
    default:
        break;
    }
    if (out.length() > 1023)
        out.set_length(1023);
}

void locale_info_get(String& out, uint32_t item)
{
    locale_info_get_for(out, item, LOCALE_USER_DEFAULT);
}

// An answer of 0 is ambiguous: it stands for an empty item, for text that does not begin with a
// number, and for a real 0 such as the month-first order.
int32_t locale_info_number_get(uint32_t item)
{
    String text;
    locale_info_get(text, item);
    if (text.is_empty())
        return 0;
    return std::atoi(text.data());
}

void locale_language_name_get(String& out)
{
    locale_info_get(out, LOCALE_SLANGUAGE);
}

void locale_language_name_get_for(String& out, int32_t locale)
{
    locale_info_get_for(out, LOCALE_SLANGUAGE, locale);
}

void locale_date_format_get(String& out)
{
    String separator;
    locale_info_get(separator, LOCALE_SDATE);
    if (separator.is_empty())
        separator = "/";
    const char* const orders[3][3] = { { "m", "d", "yy" }, { "d", "m", "yy" }, { "yy", "m", "d" } };
    const int32_t order = locale_info_number_get(LOCALE_IDATE);
    // The check keeps the index within the three rows. Order 1 with "." gives "d.m.yy", and order
    // 2 with "-" gives "yy-m-d".
    const char* const* parts = orders[order == 1 || order == 2 ? order : 0];
    out.clear();
    out.append_cstrs(parts[0], nullptr);
    out.append(separator);
    out.append_cstrs(parts[1], nullptr);
    out.append(separator);
    out.append_cstrs(parts[2], nullptr);
}

bool locale_date_is_day_first()
{
    return locale_info_number_get(LOCALE_IDATE) == 1;
}

void locale_time_format_get(String& out)
{
    String picture;
    locale_info_get(picture, LOCALE_STIMEFORMAT);
    out.clear();
    if (picture.is_empty()) {
        out = "h:ii:ss AP";
        return;
    }
    std::string text(picture.data(), size_t(picture.length()));
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // In framework patterns m is the month, so minutes must become i before the time is joined
        // to a date: "h:mm:ss tt" turns into "h:ii:ss AP". Other characters, H among them, pass
        // unchanged.
        if (c == 'm') {
            result.push_back('i');
        } else if (c == 't' && i + 1 < text.size() && text[i + 1] == 't') {
            // The pair is tested before the single t and both letters are consumed; otherwise "tt"
            // would come out as "apap".
            result += "AP";
            ++i;
        } else if (c == 't') {
            result += "ap";
        } else {
            result.push_back(c);
        }
    }
    out.assign_bytes(result.data(), int32_t(result.size()));
}

void locale_datetime_format_get(String& out)
{
    // Both pattern getters clear their argument, so the time needs a String of its own and the
    // date must be written to out before anything is appended.
    String time;
    locale_date_format_get(out);
    locale_time_format_get(time);
    out.append_cstrs(" ", nullptr);
    out.append(time);
}

void date_formats_enumerate(Deque<String>& list, uint32_t flags)
{
    list.clear();
    LocalePicture which = LocalePicture::ShortDate;
    // Long wins when both kinds are asked for, so 0xC gives the long date. DATE_FORMATS_SHORT is
    // never tested, because short is what remains without the other two.
    if (flags & DATE_FORMATS_LONG)
        which = LocalePicture::LongDate;
    else if (flags & DATE_FORMATS_YEAR_MONTH)
        which = LocalePicture::YearMonth;
    uint32_t picture = (flags & DATE_FORMATS_SYSTEM_LOCALE) ? DATE_TEXT_SYSTEM_LOCALE : 0;
    if (flags & DATE_FORMATS_WIDE)
        picture |= DATE_TEXT_WIDE;
    String text = locale_picture_get(which, picture);
    if (!text.is_empty())
        list.add(text);
}
