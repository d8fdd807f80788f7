#pragma once

#include <cstdint>

class String;

// C-style backslash quoting of narrow text, in place, in a double-quote style and a single-quote style.
// Settings values, VarList texts and header lists are written and read with them. Each returns true.
//
// Flags:
inline constexpr uint32_t C_ESCAPE_ENCLOSE = 0x4; // enclose the result in quotes
inline constexpr uint32_t C_ESCAPE_STRIP_QUOTES = 0x8; // unescaping: first remove one enclosing pair
inline constexpr uint32_t C_ESCAPE_LINE_BREAKS = 0x20; // escaping: LF as \0A and CR as \0D

// Double-quote style. A zero byte becomes \00, a double quote and a backslash get a backslash in front.
// A text that begins or ends with a blank, CR, LF or tab, or holds a double quote or a comma, is enclosed
// in double quotes even without C_ESCAPE_ENCLOSE.
bool c_string_escape(String& text, uint32_t flags);
// A backslash and two hexadecimal digits become that byte; any other backslash is dropped and the
// character after it taken as it is.
bool c_string_unescape(String& text, uint32_t flags);

// Single-quote style: a zero byte becomes \00, a double quote \", and a single quote and a backslash get
// a backslash in front; quotes are added only under C_ESCAPE_ENCLOSE.
bool c_string_escape_single(String& text, uint32_t flags);
// A backslash before a double quote, a single quote or a backslash is dropped; a backslash and two
// hexadecimal digits become that byte; any other backslash is no escape and stays, with what follows it
// (nothing is lost from a text that was not written by c_string_escape_single).
bool c_string_unescape_single(String& text, uint32_t flags);
