#pragma once

#include "framework/core/c_string_escape.h"
#include "framework/core/string.h"
#include "framework/platform/codecs/escape_style.h"

#include <cstdint>

// Escapes for HTML, XML, quoted settings values, SQL texts and menus, in both directions. All work on
// String, in place unless said otherwise. The C-style backslash escapes live in core
// (c_string_escape.h) and are reached from here through text_escape_by_kind.

// ---- Named character references (the 252 of HTML 4.01) ----
// An unknown name gives "?" (63) and false.
bool html_entity_code_get(const char* name, uint32_t* code_point);
const char* html_entity_name_get(uint32_t code_point); // null when the code point has no name

// Reads a reference from just after its "&": "#" is optional before a number; "x" or "X" and a
// hexadecimal digit start a hexadecimal number, a decimal digit a decimal one; otherwise up to eight
// ASCII letters and digits form a name. The position is left after what was read (not after a ";").
// False for an unknown name, no name, or a number above U+10FFFF.
bool html_entity_parse(const String& text, int32_t& position, uint32_t& code_point);
bool html_entity_parse_wide(const String& text, int32_t& position, uint32_t& code_point);

// Every readable reference becomes its character (above U+FFFF as a surrogate pair) and loses a ";" that
// follows it; anything else stays. Code page 1200: the source is UTF-16 (count in units); otherwise it
// is text in the code page (count in bytes). The result is UTF-16.
String html_entities_decode_to_wide(const void* text, int32_t count, int code_page);
void html_entities_decode_wide_in_place(String& text, int code_page);
// Narrow, in place: numeric references become the character in the code page (0: the ANSI code page;
// -1: values below 256 as the byte, others "?"); of the named ones only quot, amp, lt, gt and apos.
bool html_entities_decode(String& text, int code_page);

// ---- HTML escaping ----
inline constexpr uint32_t HTML_KEEP_QUOTES = 0x1;
inline constexpr uint32_t HTML_LINE_BREAKS = 0x20; // every line break becomes "<br>\r\n"
inline constexpr uint32_t HTML_KEEP_DOUBLE_BLANK = 0x80; // ".  " becomes ".&nbsp; "
// Bytes 9, 10, 13 and 32..127 stay, except "&", "<", ">" and the double quote; every other byte is read
// alone in the code page and written as "&name;" (below 256, with a name) or "&#n;".
String html_escape(const char* text, int32_t length, uint32_t flags, int code_page);
void html_escape_in_place(String& text, uint32_t flags, int code_page);
// UTF-16 in, narrow ASCII out: units below 128 stay (control characters too) except the four; a
// surrogate pair is "&#n;" of the combined code point; any other unit "&name;" below 256 or "&#n;".
String html_escape_wide(const char16_t* text, int32_t count, uint32_t flags);
void html_escape_wide_in_place(String& text, uint32_t flags);

// ---- XML ----
inline constexpr uint32_t XML_ESCAPE_CONTROLS = 0x2;
// Control characters other than tab, LF and CR are left out in both forms: XML 1.0 holds none of them,
// not even as a reference. With XML_ESCAPE_CONTROLS: the five special characters their entities, all else
// stays. Without it: xml_escape_cp with code page -1.
bool xml_escape(String& text, uint32_t flags);
// The five entities; LF, CR and 32..127 stay; tab and every byte from 0x80 becomes "&#n;" with its UTF-16
// value in the code page (0: ANSI; -1: the byte's value). A byte from 0x80 up that is no whole character
// alone in the code page (the lead and trail bytes of UTF-8 and the multi-byte code pages) stays as it is, so
// such text is kept rather than turned into "?".
bool xml_escape_cp(String& text, int code_page);

// ---- Quoting ----
bool sql_quotes_double(String& text); // every ' becomes ''
bool sql_quotes_undouble(String& text); // every '' becomes '
void ampersands_double_wide(String& text); // UTF-16: every & becomes &&

// ---- Dispatcher ----
inline constexpr uint32_t TEXT_ESCAPE_DECODE = 0x10;
// Kinds 6 URL, 8 single-quote C escapes, 9 SQL quotes, 12 XML, 13 double-quote C escapes; the encoder,
// or the decoder under TEXT_ESCAPE_DECODE. Any other kind gives false and leaves the text alone.
bool text_escape_by_kind(int kind, String& text, uint32_t flags);
