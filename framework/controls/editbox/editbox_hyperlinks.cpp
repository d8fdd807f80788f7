// editbox_hyperlinks: finding and opening the hyperlink at the caret or in the selection.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/last_error.h"
#include "framework/platform/shell.h"
#include "framework/platform/text_links.h"

#include <string>

namespace {

// Finds a hyperlink in the selection or at the caret and passes it to the desktop. hyperlink_visit
// takes the selected text if there is a selection, otherwise it asks hyperlink_at about the caret
// position, and hands what it found to hyperlink_open. hyperlink_at_caret runs the same caret test
// without opening anything. The search works on UTF-16 text, and the 0x40 bit in the flags tells
// hyperlink_at that its text is already wide.
constexpr uint32_t NARROW_LINK_FLAGS = 0x2E;
constexpr uint32_t WIDE_LINK_FLAGS = 0x6E;
constexpr uint32_t TEXT_IS_WIDE = 0x40;

// ASCII only, so a domain written with accented letters does not count as a bare domain.
bool domain_char(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// "example.com": labels of letters, digits and hyphens with at least one dot between them.
bool bare_domain_is(const std::u16string& text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find(u'.') == std::u16string::npos
        || text.find(u"..") != std::u16string::npos)
        return false;
    for (char16_t c : text)
        if (!domain_char(c))
            return false;
    return true;
}

bool bare_email_is(const std::u16string& text)
{
    const size_t at = text.find(u'@');
    if (at == std::u16string::npos || at == 0 || text.find(u'@', at + 1) != std::u16string::npos)
        return false;
    for (size_t i = 0; i < at; ++i)
        if (!domain_char(text[i]) && text[i] != '_' && text[i] != '+')
            return false;
    return bare_domain_is(text.substr(at + 1));
}

} // namespace

bool EditboxControl::hyperlink_starts_at(const String& wide_text, int32_t position, uint32_t flags)
{
    return text_url_starts_at_wide(wide_text, position, flags & ~TEXT_IS_WIDE);
}

bool EditboxControl::hyperlink_at(const String& text, int32_t position, String* out, uint32_t flags)
{
    String wide = text;
    if (!(flags & TEXT_IS_WIDE)) {
        wide.clear();
        narrow_to_wide(text, wide);
        // Position counts units of the narrow text. If widening changes the length, it would point
        // at another character, so the search gives up.
        if (wide.length_wide() != text.length() && !text.is_empty())
            return false;
    }
    const int32_t length = wide.length_wide();
    if (length == 0)
        return false;
    // A caret behind the last character is pulled back onto it: position 10 in a text of 10
    // becomes 9.
    position = std::min(position, length - 1);
    const int32_t start = text_url_start_find(wide, position);
    if (!hyperlink_starts_at(wide, start, flags))
        return false;
    if (out) {
        const int32_t end = text_url_end_find(wide, start);
        std::u16string link(wide.data_wide() + start, size_t(end - start));
        if ((flags & 0x4) && bare_email_is(link))
            link = u"mailto:" + link;
        out->clear();
        out->assign_wide(link.data(), int32_t(link.size()));
    }
    return true;
}

// Returns whether the desktop took the link. Bit 0x1 keeps a failure silent; without it, the error
// is shown through the window, if there is one.
bool EditboxControl::hyperlink_open(const String& link, uint32_t flags)
{
    // The link as the desktop's handler takes it: UTF-8, with what is not printable escaped.
    String address;
    string_wide_to_multibyte(link, address, CODE_PAGE_UTF8, nullptr, 0);
    url_encode_unprintable_in_place(address);
    if (shell_open(address))
        return true;
    if (!(flags & 0x1) && window_get()) {
        String narrow;
        wide_to_narrow(link, narrow);
        window_get()->control_error_show(this, 0,
            string_format(
                "Failed to open hyperlink \"%s\"\r\n\r\n%s", narrow.data(), last_error_text_get().data()),
            String());
    }
    return false;
}

bool EditboxControl::hyperlink_at_caret()
{
    if (length_get() == 0)
        return false;
    String text;
    text_wide_get(text);
    // text_wide_get delivers wide text for either kind of editbox, so the wide bit has to be set
    // in both cases: 0x2E with 0x40 is 0x6E.
    const uint32_t flags = wide_is() ? WIDE_LINK_FLAGS : (NARROW_LINK_FLAGS | TEXT_IS_WIDE);
    // The second try covers a caret just behind a link: for a link at 0 to 9 and the caret at 10,
    // it looks at position 9.
    return hyperlink_at(text, caret, nullptr, flags)
        || (caret > 0 && hyperlink_at(text, caret - 1, nullptr, flags));
}

bool EditboxControl::hyperlink_visit(uint32_t flags)
{
    String text;
    text_wide_get(text);
    String link;
    bool found = false;
    const bool selected = stream_selection_exists();
    if (selected) {
        int32_t first = 0, last = 0;
        selection_ordered_get(first, last);
        // The selection's last position is inclusive, hence the + 1. Blanks around the link and
        // line ends behind it are trimmed, since the tests that follow look at the piece from its
        // first character.
        std::u16string part(text.data_wide() + first, size_t(last - first + 1));
        while (!part.empty() && (part.back() == ' ' || part.back() == '\r' || part.back() == '\n'))
            part.pop_back();
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        String piece;
        piece.assign_wide(part.data(), int32_t(part.size()));
        if (hyperlink_starts_at(piece, 0, WIDE_LINK_FLAGS)) {
            link = piece;
            found = true;
        } else if (bare_email_is(part)) {
            part = u"mailto:" + part;
            found = true;
        } else if (bare_domain_is(part)) {
            part = u"http://" + part;
            found = true;
        }
        if (found && link.is_empty())
            link.assign_wide(part.data(), int32_t(part.size()));
    } else {
        found = hyperlink_at(
                    text, caret, &link, wide_is() ? WIDE_LINK_FLAGS : (NARROW_LINK_FLAGS | TEXT_IS_WIDE))
            || (caret > 0
                && hyperlink_at(text, caret - 1, &link,
                    wide_is() ? WIDE_LINK_FLAGS : (NARROW_LINK_FLAGS | TEXT_IS_WIDE)));
    }
    if (found)
        return hyperlink_open(link, flags);
    if (!(flags & 0x1) && window_get())
        window_get()->control_error_show(this, 0,
            String(selected ? "The selected text does not contain a hyperlink."
                            : "No hyperlink was detected at the current caret position."),
            String());
    return false;
}
