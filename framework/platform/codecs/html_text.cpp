/*
 * Scans HTML text tag by tag, finds a declared character set and turns plain text into HTML.
 * Scanning goes through html_tag_text_next, which cuts out the raw text of one tag and moves the
 * caller's position past it; html_tag_next hands that text to HtmlTag::parse. The conversion has a
 * fixed order: escape, keep blanks, link URLs, link e-mail addresses, then wrap the result in
 * elements from the inside out. The two link steps share one counter. The file-name replacement at
 * the end stands apart from both.
 */
#include "framework/platform/codecs/html_text.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/platform/codecs/markup_escape.h"
#include "framework/platform/email_address.h"
#include "framework/platform/message_digest.h"
#include "framework/platform/std_text_internal.h"
#include "framework/platform/text_links.h"

#include <cstring>
#include <string>

namespace {

using platform_text::is_blank;
using platform_text::std_of;
using platform_text::string_of;
using platform_text::trimmed;

constexpr int32_t TAG_ATTRIBUTE_BUCKETS = 21;
// Applies under TEXT_HTML_LINK_LIMIT to URL and e-mail links together, because both steps count in
// the same variable.
constexpr int32_t LINK_LIMIT = 100;
// The font names use single quotes, so the attribute that carries this text has to be enclosed in
// double quotes.
constexpr char MONOSPACED_FONTS[]
    = "font-family: Consolas, 'Lucida Console', 'Courier New', Courier, monospace";

// Attribute names are stored and looked up through this one function, which is what makes the
// lookup ignore ASCII case.
String lower_ascii(const char* bytes, int32_t length)
{
    String out;
    out.assign_bytes(bytes, length);
    cstr_lowercase_ascii(out.buffer(), out.length());
    return out;
}

bool ends_with(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Step 2: blanks at the start of a line, and all but the last of every later run, become "&nbsp;".
std::string blanks_keep(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool line_start = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // line_start stays true while leading blanks are replaced. In "a   b" the first two blanks
        // have a blank after them and become "&nbsp;"; the third stays plain, so a browser can
        // still break the line there.
        if (c == ' ' && (line_start || (i + 1 < text.size() && text[i + 1] == ' '))) {
            out += "&nbsp;";
            continue;
        }
        if (c != ' ')
            line_start = c == '\n';
        else
            line_start = false;
        out.push_back(c);
    }
    return out;
}

// Step 3: every URL becomes a link.
std::string urls_link(const std::string& text, uint32_t flags, int32_t& links)
{
    const String source = string_of(text);
    std::string out;
    int32_t copied = 0;
    int32_t position = 0;
    String url;
    while (!((flags & TEXT_HTML_LINK_LIMIT) && links >= LINK_LIMIT)
        && text_url_next_find(source, position, &url, URL_FIND_DECODE_REFERENCES)) {
        std::string link = std_of(url);
        // Trailing pieces can hide one another, so the trimming repeats until a round changes
        // nothing: "x.&gt;" loses "&gt;" in the first round and the dot in the second. The
        // "&nbsp;" comes from step 2, which puts it right behind a URL followed by two blanks. A
        // dot stays when the URL has a "?", as it may belong to the query.
        for (bool changed = true; changed;) {
            changed = false;
            if (!link.empty() && link.back() == '.' && link.find('?') == std::string::npos) {
                link.pop_back();
                changed = true;
            }
            for (const char* tail : { "&nbsp;", "&gt;" }) {
                if (ends_with(link, tail)) {
                    link.erase(link.size() - std::strlen(tail));
                    changed = true;
                }
            }
        }
        // Nothing is left after trimming: go on one byte further, or the same place would be found
        // again.
        if (link.empty()) {
            ++position;
            continue;
        }
        // copied marks how much of the source has reached the output; this adds the plain text
        // between the previous link and this one.
        out.append(text, size_t(copied), size_t(position - copied));
        out += "<a href=\"" + link + "\"" + ((flags & TEXT_HTML_NEW_WINDOW) ? " target=\"_blank\"" : "")
            + ">";
        out += link + "</a>";
        // Moves by the trimmed length, so what was cut off the end of the URL follows "</a>" as
        // plain text.
        position += int32_t(link.size());
        copied = position;
        ++links;
    }
    out.append(text, size_t(copied), std::string::npos);
    return out;
}

// Step 4: every valid e-mail address outside the links made so far becomes a mailto link.
std::string emails_link(const std::string& text, uint32_t flags, int32_t& links)
{
    std::string out;
    int32_t copied = 0;
    int32_t position = 0;
    const int32_t length = int32_t(text.size());
    while (!((flags & TEXT_HTML_LINK_LIMIT) && links >= LINK_LIMIT)) {
        int32_t start = position;
        int32_t end = 0;
        if (!text_email_address_find(text.data(), length, start, end, 0, nullptr))
            break;
        // Inside an anchor made in step 3: go on after its end.
        const size_t anchor = text.find("<a href=", size_t(position));
        if (anchor != std::string::npos && int32_t(anchor) < start) {
            const size_t anchor_end = text.find("</a>", anchor);
            if (anchor_end != std::string::npos && int32_t(anchor_end) > start) {
                // Skips the four characters of "</a>". copied stays where it is, so the anchor
                // goes out unchanged with the next piece.
                position = int32_t(anchor_end + 4);
                continue;
            }
        }
        // end is the index of the last character of the address, not one past it, hence the + 1
        // here and in the two steps below.
        const std::string address = text.substr(size_t(start), size_t(end - start + 1));
        // Moves on before the validity test, so a rejected candidate is not found again; its text
        // still goes out later because copied has not moved.
        position = end + 1;
        if (!email_address_text_is_valid(address.c_str()))
            continue;
        out.append(text, size_t(copied), size_t(start - copied));
        out += "<a href=\"mailto:" + address + "\">" + address + "</a>";
        copied = end + 1;
        ++links;
    }
    out.append(text, size_t(copied), std::string::npos);
    return out;
}

// Each call encloses all that was built so far, so the order of the calls in text_to_html is the
// nesting from the inside out.
void wrap(std::string& text, const std::string& opening, const char* closing)
{
    text = opening + text + closing;
}

} // namespace

// ---- Tags ----

HtmlTag::HtmlTag()
{
    attributes.set_bucket_count(TAG_ATTRIBUTE_BUCKETS);
}

// One cursor, i, runs over the name and then over the attributes. All fields but position are
// reset first, since callers reuse one object in a loop; position is set by html_tag_next.
void HtmlTag::parse(const String& tag_text)
{
    name.clear();
    attributes.clear();
    attributes.set_bucket_count(TAG_ATTRIBUTE_BUCKETS);
    self_closing = false;
    const char* p = tag_text.data();
    const int32_t n = tag_text.length();
    int32_t i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    // A comment is kept whole as the name. It starts with "!--", so it cannot equal an element
    // name that a caller tests for.
    if (n - i >= 3 && std::memcmp(p + i, "!--", 3) == 0) {
        name.assign_bytes(p + i, n - i);
        return;
    }
    // A slash is the self-closing mark only as the very last character: "br/" gives the name "br"
    // and self_closing, while the slash of "/head" stays in the name.
    const auto last_slash = [&](int32_t k) { return k == n - 1 && p[k] == '/'; };
    int32_t start = i;
    while (i < n && p[i] != ' ' && p[i] != '>' && !last_slash(i))
        ++i;
    name = lower_ascii(p + start, i - start);
    if (i < n && last_slash(i)) {
        self_closing = true;
        return;
    }
    while (i < n && p[i] != '>') {
        while (i < n && p[i] == ' ')
            ++i;
        if (i >= n || p[i] == '>')
            break;
        if (last_slash(i)) {
            self_closing = true;
            return;
        }
        start = i;
        while (i < n && p[i] != ' ' && p[i] != '=' && p[i] != '>' && !last_slash(i))
            ++i;
        const String attribute_name = lower_ascii(p + start, i - start);
        const bool ends_here = i < n && last_slash(i);
        // look peeks past blanks for a "=" without moving i. "a = 1" thus gets its value, while in
        // "checked name=x" the cursor stays before "name" and "checked" is stored with an empty
        // value.
        int32_t look = i;
        while (look < n && p[look] == ' ')
            ++look;
        String value;
        if (!ends_here && look < n && p[look] == '=') {
            i = look + 1;
            while (i < n && p[i] == ' ')
                ++i;
            if (i < n && (p[i] == '"' || p[i] == '\'')) {
                const char quote = p[i++];
                for (; i < n; ++i) {
                    if (p[i] == quote) {
                        // Inside quotes a doubled quote stands for one: "a""b" is read as a"b.
                        // Without a closing quote the value runs to the end of the text.
                        if (i + 1 < n && p[i + 1] == quote) {
                            value.append_bytes(&quote, 1);
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value.append_bytes(p + i, 1);
                }
            } else {
                start = i;
                while (i < n && p[i] != ' ' && !last_slash(i))
                    ++i;
                value.assign_bytes(p + start, i - start);
            }
        }
        // The name is empty when a "=" stands where a name should begin. Its value is still read,
        // which moves the cursor on, and is then dropped.
        if (!attribute_name.is_empty())
            attributes.set(attribute_name, value);
        if (ends_here) {
            self_closing = true;
            return;
        }
    }
}

// The next parse clears the table, so use the result before the tag is filled again.
const String* HtmlTag::attribute_get(const char* attribute_name)
{
    return attributes.find(lower_ascii(attribute_name, int32_t(std::strlen(attribute_name))));
}

bool html_tag_text_next(
    const String& text, int32_t& position, String& before, String& tag_text, int32_t& tag_position)
{
    const int32_t n = text.length();
    if (position < 0 || position >= n)
        return false;
    const char* p = text.data();
    const void* open = std::memchr(p + position, '<', size_t(n - position));
    tag_text.clear();
    // Text after the last tag is still delivered once; position at n makes the following call
    // return false.
    if (!open) {
        before.assign_bytes(p + position, n - position);
        tag_position = -1;
        position = n;
        return true;
    }
    const int32_t at = int32_t(static_cast<const char*>(open) - p);
    before.assign_bytes(p + position, at - position);
    tag_position = at;
    const bool comment = n - at >= 4 && std::memcmp(p + at + 1, "!--", 3) == 0;
    int32_t end = at + 1;
    if (comment) {
        const std::string rest(p + at + 4, size_t(n - at - 4));
        const size_t close = rest.find("-->");
        // For "<!--x-->" at offset 0, rest is "x-->", close is 1 and end is 7, the index of ">",
        // so tag_text becomes "!--x--". Searching for the full "-->" lets a comment hold ">"
        // characters.
        end = close == std::string::npos ? n : at + 4 + int32_t(close) + 2; // keeps the closing "--"
    } else {
        const void* close = std::memchr(p + at + 1, '>', size_t(n - at - 1));
        end = close ? int32_t(static_cast<const char*>(close) - p) : n;
    }
    tag_text.assign_bytes(p + at + 1, end - at - 1);
    // A tag that is never closed takes the rest of the text, and position then stops at n.
    position = end < n ? end + 1 : n;
    return true;
}

bool html_tag_next(const String& text, int32_t& position, String& before, HtmlTag& tag)
{
    String tag_text;
    int32_t tag_position = -1;
    if (!html_tag_text_next(text, position, before, tag_text, tag_position))
        return false;
    if (tag_position < 0) {
        // Parsing an empty text clears what the previous tag left behind. The result is still true
        // because before may hold text, so a loop has to test the tag's position as well.
        tag.parse(String());
        tag.position = -1;
        return true;
    }
    tag.parse(tag_text);
    tag.position = tag_position;
    return true;
}

void html_attribute_value_quote(String& value)
{
    const char* quote = std::memchr(value.data(), '"', size_t(value.length())) ? "'" : "\"";
    String out;
    out.append_cstrs(quote, nullptr);
    out.append(value);
    out.append_cstrs(quote, nullptr);
    value.take(out);
}

// Trailing blanks go first, so an existing ";" is seen and not doubled: "color: red; " and "color:
// red" both give "color: red; margin: 0" for "margin: 0". An empty style becomes the declaration
// alone, and a null or empty declaration changes nothing.
void css_declaration_append(String& style, const char* declaration)
{
    if (!declaration || !*declaration)
        return;
    std::string text = std_of(style);
    while (!text.empty() && is_blank(text.back()))
        text.pop_back();
    if (!text.empty()) {
        if (text.back() != ';')
            text.push_back(';');
        text.push_back(' ');
    }
    text += declaration;
    style = string_of(text);
}

String html_meta_charset_find(const String& html)
{
    int32_t position = 0;
    String before;
    HtmlTag tag;
    // The position test ends the loop at the text after the last tag, where html_tag_next still
    // returns true.
    while (html_tag_next(html, position, before, tag) && tag.position >= 0) {
        const std::string name = std_of(tag.name);
        // A closing tag keeps its slash in the name, hence "/head". The declaration counts only in
        // the head, so the body is not scanned.
        if (name == "/head" || name == "body")
            break;
        if (name != "meta")
            continue;
        const String* equiv = tag.attribute_get("http-equiv");
        const String* content = tag.attribute_get("content");
        if (!equiv || !content || !cstr_equal_nocase(equiv->data(), "content-type"))
            continue;
        const std::string text = std_of(*content);
        // The part before the first ";" is the media type and is skipped. In "text/html;
        // charset=utf-8" the piece is " charset=utf-8", which is split at "=" and trimmed to
        // "charset" and "utf-8". When no piece names a charset, the scan goes on with the next
        // tag.
        size_t part = text.find(';');
        while (part != std::string::npos) {
            const size_t next = text.find(';', part + 1);
            const std::string piece
                = text.substr(part + 1, next == std::string::npos ? std::string::npos : next - part - 1);
            const size_t equals = piece.find('=');
            if (equals != std::string::npos
                && cstr_equal_nocase(trimmed(piece.substr(0, equals)).c_str(), "charset")) {
                std::string value = trimmed(piece.substr(equals + 1));
                // Only a matching pair of quotes is removed; the size test keeps a single quote
                // character from counting as both ends.
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
                    && value.back() == value.front())
                    value = value.substr(1, value.size() - 2);
                return string_of(value);
            }
            part = next;
        }
    }
    return String();
}

// ---- Plain text to HTML ----

void text_to_html(String& text, uint32_t flags, const char* style_text)
{
    // A pre element shows line breaks as they are, so "<br>" is written only outside of it; with
    // both, each break would show twice.
    const bool preformatted = flags & (TEXT_HTML_PRE | TEXT_HTML_PRE_WRAP);
    // Escaping comes first: done later, it would turn the "<" of the added links and elements into
    // text. UTF-16 input is converted even under TEXT_HTML_ESCAPED, as the steps below work on
    // narrow text.
    if (flags & TEXT_HTML_WIDE) {
        html_escape_wide_in_place(text, HTML_KEEP_QUOTES | (preformatted ? 0 : HTML_LINE_BREAKS));
    } else if (!(flags & TEXT_HTML_ESCAPED)) {
        html_escape_in_place(text, HTML_KEEP_DOUBLE_BLANK | (preformatted ? 0 : HTML_LINE_BREAKS), CP_ACP);
    }
    std::string html = blanks_keep(std_of(text));
    int32_t links = 0;
    if (!(flags & TEXT_HTML_NO_URL_LINKS))
        html = urls_link(html, flags, links);
    if (!(flags & TEXT_HTML_NO_EMAIL_LINKS))
        html = emails_link(html, flags, links);

    // style is the look for the next element to be written. After a pre or monospaced element has
    // taken it, the outer ones mostly get "margin: 0" instead: with TEXT_HTML_PRE and "color:
    // red", the pre element gets the color and the body gets "margin: 0".
    std::string style = style_text ? style_text : "";
    // Captures by reference, so each call sees the style as it is at that moment.
    const auto style_attribute = [&] { return style.empty() ? std::string() : " style='" + style + "'"; };
    if (flags & TEXT_HTML_DIV)
        wrap(html, "<div" + style_attribute() + ">\r\n", "\r\n</div>");
    if (flags & TEXT_HTML_PRE) {
        wrap(html, "<pre" + style_attribute() + ">\r\n", "\r\n</pre>");
        style = "margin: 0";
    }
    if (flags & TEXT_HTML_PRE_WRAP) {
        String declared = string_of(style);
        css_declaration_append(declared, "white-space: pre-wrap");
        wrap(html, "<pre style='" + std_of(declared) + "'>\r\n", "\r\n</pre>");
        style = "margin: 0";
    }
    if (flags & TEXT_HTML_MONOSPACED) {
        String declared(MONOSPACED_FONTS);
        css_declaration_append(declared, style.c_str());
        wrap(html, "<div style=\"" + std_of(declared) + "\">\r\n", "\r\n</div>");
        // Under TEXT_HTML_BODY_STYLE the style is kept, so that the body receives it too.
        if (!(flags & TEXT_HTML_BODY_STYLE))
            style = "margin: 0";
    }
    if (!(flags & TEXT_HTML_NO_BODY)) {
        // The body margin is appended last because in CSS the later of two equal declarations
        // wins: "margin: 0; margin: .2em .4em" shows the second.
        String declared = string_of(style);
        if (flags & TEXT_HTML_BODY_STYLE)
            css_declaration_append(declared, "margin: .2em .4em");
        std::string opening = "<body";
        if (!declared.is_empty()) {
            html_attribute_value_quote(declared);
            opening += " style=" + std_of(declared);
        }
        wrap(html, opening + ">\r\n", "\r\n</body>");
    }
    if (!(flags & TEXT_HTML_NO_HTML))
        wrap(html, "<html>\r\n", "\r\n</html>");
    text = string_of(html);
}

// ---- File names ----

void file_name_make_safe_wide(String& name)
{
    // p points into the buffer of name and is used again for the extension, so name is replaced
    // only at the very end.
    const char16_t* p = name.data_wide();
    const int32_t n = name.length_wide();
    bool safe = true;
    int32_t last_dot = -1;
    // The loop goes on after the first unsafe unit, since the last dot is needed as well.
    for (int32_t i = 0; i < n; ++i) {
        // The range test runs first, so the cast to char loses nothing and strchr is not asked for
        // 0, which would match its terminator.
        const char16_t c = p[i];
        if (c < 33 || c > 126 || std::strchr("?%&_<>,:;'|", char(c)))
            safe = false;
        if (c == u'.')
            last_dot = i;
    }
    if (safe)
        return;
    // 32 digits and the terminator. The digest depends on the name alone, so equal names get equal
    // replacements; "a b.txt", unsafe for its blank, becomes 32 digits and ".txt".
    char hex[33];
    md5_hex_digest(name.data(), name.length(), hex);
    String out;
    out.assign_widened_cstr(hex);
    // A name without an extension becomes the digest alone (the unsafe name is not appended again).
    if (last_dot >= 0)
        out.append_wide(p + last_dot, n - last_dot);
    name.take(out);
}
