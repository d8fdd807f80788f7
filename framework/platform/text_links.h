#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Web and mail links in running text (narrow text). The text is never changed.
//
// Flags of text_url_starts_at and text_url_next_find:
inline constexpr uint32_t URL_FIND_DECODE_REFERENCES = 0x1; // "&..." references are read (HTML text)
inline constexpr uint32_t URL_FIND_MAILTO = 0x2; // "mailto:" starts a link
inline constexpr uint32_t URL_FIND_BARE_EMAIL = 0x4; // a bare e-mail address is a link
inline constexpr uint32_t URL_FIND_FILE = 0x8; // "file:///" starts a link
inline constexpr uint32_t URL_FIND_NO_FTP = 0x10; // "ftp://" does not
inline constexpr uint32_t URL_FIND_WWW = 0x20; // "www." (not right after "/") does

// True for characters that end a link: 0..32, [ ] < > ( ) " and 0xA0; nothing above 255.
bool url_char_is_terminator(int c);
bool text_url_starts_at(const String& text, int32_t position, uint32_t flags);
// The first position from position on where a link starts (left in position); with out, the link's text.
// False when no link starts before the end.
bool text_url_next_find(const String& text, int32_t& position, String* out, uint32_t flags);

// ---- UTF-16 text (a String holding UTF-16 units; positions count units) ----
// As text_url_starts_at; characters above 255 never belong to a prefix or a bare address.
bool text_url_starts_at_wide(const String& text, int32_t position, uint32_t flags);
// The index of the first terminator at or after position (the end of the text counts as one).
int32_t text_url_end_find(const String& text, int32_t position);
// The index just after the last terminator before position, or 0.
int32_t text_url_start_find(const String& text, int32_t position);
