#pragma once

#include "framework/core/byte_stream.h"
#include "framework/core/string.h"

#include <cstdint>

// Header lines of a mail message: values written with RFC 2047 encoded words where needed, single
// encoded words written and read, UTF-16 names turned into header text, and fields found and removed in
// a MIME text. Header lines are never folded.

// Writes "name: value\r\n", encoding the value when charset_given is set, when it holds control
// characters, or (unless headers_8bit) bytes above 127; addresses stay readable. Nothing is written for
// an empty or blank value, or for a name that is empty or holds a blank, a colon or a control character.
// NUL, tab, CR and LF in the value become blanks, so a value can never start another header line.
void mime_header_write(ByteWriter& stream, const char* name, String value, const char* charset,
    bool charset_given, bool headers_8bit);
// The whole text as one "=?charset?B?...?=" (or "?Q?") word; empty text or text holding "=?" stays.
void mime_header_word_encode(String& text, bool base64, const char* charset);
// UTF-16 text in, a UTF-8 base64 word out (narrow).
void mime_header_encode_utf8(String& text);

// Flags of mime_header_word_decode.
inline constexpr uint32_t MIME_DECODE_KEEP_SPACE = 0x1; // white space between adjacent words stays
// Decodes every encoded word of a narrow header text into UTF-16 (text before the first word read in
// code_page); true when the first word was decoded. Texts over 16,384 bytes are left alone (false).
bool mime_header_word_decode(String& text, int code_page, String* charset_out, uint32_t flags);
bool mime_header_decode_ansi(String& text, uint32_t flags);
// UTF-16 header text to narrow: every non-ASCII run of display text as a UTF-8 base64 word, addresses
// and separators plain (unmappable characters '?').
void mime_header_text_encode_wide(const String& text, String& out);

// Index after the field starting at start and its continuation lines; -1 at the empty line.
int32_t mime_header_field_end(const String& text, int32_t start);
// The field of that name (any letter case) at or after *start (0 when null); its bounds are written.
bool mime_header_field_find(const String& text, const char* name, int32_t* start, int32_t* end);
bool mime_header_field_exists(const String& text, const char* name);
// Removes every header field with one of the names (a null-terminated array), with its continuation lines.
void mime_header_fields_remove(String& text, const char* const* names);
