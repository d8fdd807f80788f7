#pragma once

#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <cstdint>

// A small scanner for the tags of an HTML text, the character set an HTML document declares, and the
// conversion of plain text into an HTML document or fragment (links made clickable, blanks kept, a
// chosen look), as the mail client reads and writes HTML parts.

// One tag of an HTML text.
class HtmlTag {
public:
    HtmlTag();

    // Fills the tag from its text without "<" and ">".
    void parse(const String& tag_text);
    const String* attribute_get(const char* attribute_name); // the name is lower-cased first

    String name; // lower-case; for a comment the whole comment text
    HashTable<String, String> attributes; // lower-case name to value
    int32_t position = -1; // offset of the tag's "<" in the scanned text; -1 when there is no tag
    bool self_closing = false;
};

// The text from position to the next "<" goes to before; without a "<" the result is true with no tag
// (tag_position -1). Otherwise the tag runs to ">" (a comment to "-->"); tag_text is what lies between
// "<" and the final ">". The position is left after the tag. False when position is outside the text.
bool html_tag_text_next(
    const String& text, int32_t& position, String& before, String& tag_text, int32_t& tag_position);
bool html_tag_next(const String& text, int32_t& position, String& before, HtmlTag& tag);

// Encloses the value in double quotes, or in single quotes when it holds a double quote.
void html_attribute_value_quote(String& value);
// Appends a declaration to a style text, with ";" and a blank between.
void css_declaration_append(String& style, const char* declaration);
// The charset of the document's "meta http-equiv=content-type" tag in its head; empty when none.
String html_meta_charset_find(const String& html);

// Flags of text_to_html.
inline constexpr uint32_t TEXT_HTML_NO_BODY = 0x1;
inline constexpr uint32_t TEXT_HTML_NO_HTML = 0x2;
inline constexpr uint32_t TEXT_HTML_ESCAPED = 0x4;
inline constexpr uint32_t TEXT_HTML_NO_URL_LINKS = 0x8;
inline constexpr uint32_t TEXT_HTML_PRE = 0x10;
inline constexpr uint32_t TEXT_HTML_PRE_WRAP = 0x20;
inline constexpr uint32_t TEXT_HTML_NO_EMAIL_LINKS = 0x40;
inline constexpr uint32_t TEXT_HTML_LINK_LIMIT = 0x80; // at most 100 links
inline constexpr uint32_t TEXT_HTML_WIDE = 0x100; // the text is UTF-16
inline constexpr uint32_t TEXT_HTML_DIV = 0x200;
inline constexpr uint32_t TEXT_HTML_NEW_WINDOW = 0x400;
inline constexpr uint32_t TEXT_HTML_MONOSPACED = 0x800;
inline constexpr uint32_t TEXT_HTML_BODY_STYLE = 0x1000;
// Turns plain text into HTML in place; the result is narrow. style may be null.
void text_to_html(String& text, uint32_t flags, const char* style);

// A UTF-16 file name holding a unit outside 33..126 or any of ?%&_<>,:;'| becomes the 32 hexadecimal
// digits of the MD5 digest of its UTF-16 bytes followed by its extension (from the last "."); other
// names stay.
void file_name_make_safe_wide(String& name);
