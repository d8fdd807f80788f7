#pragma once

#include "framework/core/string.h"

#include <cstdint>

class MemoryStream;

// Transfer encodings over String: Base64, quoted-printable, UU, URL percent-encoding, the seven-bit
// symbol packing of the help compiler, and whole-text UTF-7 and UTF-8 conversions.
//
// Narrow operations treat the String as bytes, _wide ones as UTF-16 units. In-place operations report
// true unless said otherwise. Decoders take any bytes: what they cannot read they skip or keep as the
// comments say, never read past the text, and never make the text longer than the input.

// ---- Base64 (RFC 4648 alphabet, "=" padding) ----
enum class Base64Lines {
    Unbroken,
    Every72, // a CR LF after every 72 output characters, also after a last full line
};
// Resets the stream and writes the encoding from position 0; the stream's text ends with the encoding.
void base64_encode_to_stream(const String& source, MemoryStream& stream, Base64Lines lines);
// Appends the encoding at the stream's end and moves its position there.
void base64_encode_append(const void* bytes, int32_t length, MemoryStream& stream, Base64Lines lines);
void base64_encode_in_place(String& text, Base64Lines lines);
// Skips every byte outside the alphabet and stops at the first "="; a final group of two or three
// symbols gives one or two bytes, a lone final symbol nothing.
bool base64_decode_in_place(String& text);

// ---- Quoted-printable ----
enum class QuotedPrintableMode {
    Body, // CR and LF kept, lines broken with "=\r\n" to at most 76 characters
    Header, // CR, LF, "?" and "_" encoded too, no line breaking
};
void quoted_printable_encode(String& text, QuotedPrintableMode mode);
// "=" and two hexadecimal digits become the byte, "=" before a line break is a soft break and goes with
// it; any other "=" stays.
bool quoted_printable_decode_in_place(String& text);

// ---- UU lines (without "begin" and "end") ----
void uu_encode(String& text);
// False, with the text unchanged, when a line is not followed by CR, LF or the end of the text.
bool uu_decode(String& text);

// ---- URL percent-encoding ----
inline constexpr uint32_t URL_KEEP_SLASH = 0x40;
void url_encode_in_place(String& text, uint32_t flags);
String url_encode(const String& source, uint32_t flags);
// As url_encode, but ":" and "\" are kept too (file paths in URLs).
String url_path_encode(const void* bytes, int32_t length);
void url_path_encode_in_place(String& text);
// UTF-16 text: to UTF-8 ("?" for what cannot be converted), then url_path_encode_in_place.
void url_path_encode_utf8_in_place(String& text);
// Every byte outside 0x21..0x7E becomes "%XX".
void url_encode_unprintable_in_place(String& text);
// "%XX" becomes the byte, "+" a blank; anything else, also a "%" without two hexadecimal digits, stays.
bool url_decode_in_place(String& text);
String url_decode(const char* text);
void url_decode_wide_in_place(String& text); // per 16-bit unit
// Cleans a typed or pasted link (UTF-16): character references decoded, URL escapes read (as UTF-8 when
// the text is ASCII), blanks and line breaks removed from the ends, line breaks from the inside; the
// result is a narrow String of printable ASCII (UTF-8 with every other byte as "%XX").
void url_text_normalize(String& text, int code_page);

// ---- Seven-bit symbol packing ----
// Symbols are the bytes 0x80..0xFF (their low seven bits); other bytes are skipped; "=" ends the data.
bool high_bit_text_decode_in_place(String& text);

// ---- Character sets ----
bool charset_is_utf7(const char* name);
bool charset_is_utf8(const char* name);
bool text_to_utf7_in_place(String& text, int code_page);
bool text_from_utf7_in_place(String& text, int code_page);
bool text_to_utf8_in_place(String& text, int code_page);
// URL-decodes the bytes and reads them as UTF-8 into UTF-16.
void utf8_decode_wide_in_place(String& text);

// Well-formed lead and continuation bytes, sequences of at most four bytes, none cut off by the end.
// Overlong forms and surrogate code points are NOT refused: callers that only split or measure text
// rely on that. Whatever goes to a file must pass utf8_is_well_formed instead.
bool utf8_is_valid(const String& text);
// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_is_well_formed(const void* bytes, int32_t length);
