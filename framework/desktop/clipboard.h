#pragma once
// All clipboard traffic of the framework: text in the ANSI and UTF-16 forms, packed DIB bitmaps, file
// lists, the locale of ANSI text and the registered formats exchanged with spreadsheets and browsers.
// Data read arrives as a String of bytes; data written is taken from one.
//
// The clipboard is the platform layer's (the X11 CLIPBOARD selection): setting takes the selection at
// once and reading asks its owner, so there is no lock to hold. clipboard_open checks that the owner
// answers within CLIPBOARD_OPEN_WAIT_MS (one of this process always does), so a program that holds
// the clipboard without serving it cannot hold up the interface; clipboard_open and clipboard_close
// bracket several settings that belong together (flag CLIPBOARD_ALREADY_OPEN). Data from other
// programs is bounded (CLIPBOARD_DATA_MAX) and bitmaps and file lists are checked before use.

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>
#include <functional>

namespace wnd {

// Standard format numbers.
inline constexpr uint32_t CLIPBOARD_TEXT = 1;
inline constexpr uint32_t CLIPBOARD_BITMAP = 2;
inline constexpr uint32_t CLIPBOARD_OEMTEXT = 7;
inline constexpr uint32_t CLIPBOARD_DIB = 8;
inline constexpr uint32_t CLIPBOARD_UNICODETEXT = 13;
inline constexpr uint32_t CLIPBOARD_HDROP = 15;
inline constexpr uint32_t CLIPBOARD_LOCALE = 16;
inline constexpr uint32_t CLIPBOARD_DIBV5 = 17;

// Write flags.
inline constexpr uint32_t CLIPBOARD_KEEP = 0x1; // add to what is there
inline constexpr uint32_t CLIPBOARD_ALREADY_OPEN = 0x2; // between clipboard_open and clipboard_close

// How long the clipboard's owner may take to answer before an operation gives up.
inline constexpr int CLIPBOARD_OPEN_WAIT_MS = 150;

// The largest block read.
inline constexpr int32_t CLIPBOARD_DATA_MAX = 99999999;

// False when the window system is not running.
bool clipboard_open();
void clipboard_close();

bool clipboard_format_available(uint32_t format);
bool clipboard_files_available();
bool clipboard_text_available();

// `out` is emptied first; false for format 0, an absent format or data over CLIPBOARD_DATA_MAX.
// CLIPBOARD_TEXT is cut at its first zero byte, CLIPBOARD_UNICODETEXT at its first 16-bit zero.
bool clipboard_get(String& out, uint32_t format);
// A packed DIB, checked: a known header whose pixels fit in the block; false otherwise.
bool clipboard_dib_get(String& out);
bool clipboard_dibv5_get(String& out);
// The locale of the ANSI text, 0 when none.
uint32_t clipboard_locale_get();
void clipboard_text_get(String& out);
void clipboard_unicode_text_get(String& out);
// Flag 0x2: UTF-16 names; without it narrow path forms. Flag 0x1: folders become the files in them.
bool clipboard_files_get(Deque<String>& list, uint32_t flags);

uint32_t clipboard_format_register(const String& name);
uint32_t clipboard_csv_format();
uint32_t clipboard_html_format();
uint32_t clipboard_rtf_format();
uint32_t clipboard_xml_spreadsheet_format();
// The registered name, else "CF_TEXT" .. "CF_DIBV5" for 1..17, else empty.
void clipboard_format_name(String& out, uint32_t format);
void clipboard_formats_enumerate(const std::function<void(uint32_t format)>& visitor);
void clipboard_clear();

bool clipboard_set(const String& data, uint32_t format, uint32_t flags);
bool clipboard_dib_set(const String& dib);
bool clipboard_text_set(const String& text, uint32_t flags, uint32_t locale = 0);
bool clipboard_locale_set(uint32_t locale, uint32_t flags);
bool clipboard_unicode_text_set(const String& text, uint32_t flags);
// UTF-16 names.
bool clipboard_files_set(const Deque<String>& names);
// One narrow path; nothing for an empty one.
bool clipboard_file_set(const String& path);
bool clipboard_listener_add(os::WindowHandle window);
// Bytes 150 and 173 become '-', 160 a space; blanks, CR, LF and tabs are trimmed; then CF_TEXT.
bool clipboard_text_clean_set(const String& text);

// The names of a DROPFILES block appended to `list` (flags as clipboard_files_get). False for a block
// that is empty or malformed.
bool drop_files_expand(const String& block, Deque<String>& list, uint32_t flags);
// Whether a packed DIB has a known header and holds its pixels.
bool packed_dib_is_sane(const char* data, int32_t length);

} // namespace wnd
