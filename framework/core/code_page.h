#pragma once

#include "framework/core/string.h"

#include <string>

// Code pages and the conversions between them and UTF-16.
//
// Code page numbers are Windows numbers. On this system the "ANSI" code page is Windows-1252 and the OEM
// code page 437. Which code pages are converted by what:
//   - 1252 (also the reading side of 20127 US-ASCII), 437 and 28591 (ISO-8859-1): our own tables;
//   - 65001 UTF-8 and 1200/1201 UTF-16: our own codecs;
//   - every other code page that iconv knows (the other Windows and DOS code pages, the East Asian multi-
//     byte code pages, ISO-8859-x, KOI8, Mac, EBCDIC, UTF-7 ...): glibc's iconv, where a table of our own
//     would be large. A code page iconv does not know is refused (false, empty result).
//
// Bad input never ends the program and is never dropped silently: a malformed UTF-8 sequence (each
// maximal ill-formed part) and a byte a multi-byte code page cannot read become U+FFFD; an unpaired
// surrogate becomes U+FFFD in UTF-8 and the default character in other code pages; a character that a
// code page lacks becomes the default character ("?" unless the caller gives another), after a best-fit
// attempt (its compatibility decomposition without marks) unless WIDE_NO_BEST_FIT is set.
//
// Every conversion replaces the content of its output String; the output may be the input String itself.
// Any thread may convert; the functions keep no state apart from constant tables.

// Pseudo and special code pages.
inline constexpr int CODE_PAGE_SYSTEM_ANSI = -1; // becomes CP_ACP before it is resolved
inline constexpr int CP_ACP = 0;
inline constexpr int CP_OEMCP = 1;
inline constexpr int CP_MACCP = 2;
inline constexpr int CP_THREAD_ACP = 3;
inline constexpr int CODE_PAGE_OEM_US = 437;
inline constexpr int CODE_PAGE_UTF16_LE = 1200;
inline constexpr int CODE_PAGE_UTF16_BE = 1201;
inline constexpr int CODE_PAGE_WINDOWS_1252 = 1252;
inline constexpr int CODE_PAGE_MACINTOSH = 10000;
inline constexpr int CODE_PAGE_US_ASCII = 20127;
inline constexpr int CODE_PAGE_LATIN_1 = 28591;
inline constexpr int CODE_PAGE_UTF7 = 65000;
inline constexpr int CODE_PAGE_UTF8 = 65001;

// Bit 0 of the flags of the conversions from UTF-16: no best-fit mapping, only exact counterparts or the
// default character.
inline constexpr int WIDE_NO_BEST_FIT = 0x1;

// ---- To UTF-16 ----
// byte_count 0x7fffffff means up to the terminating zero; 0 or less gives an empty out and true.
bool multibyte_to_wide(const char* text, int byte_count, String& out, int code_page);
bool string_multibyte_to_wide(const String& source, String& out, int code_page);
bool string_multibyte_to_wide_in_place(String& text, int code_page);
// Honours a leading byte-order mark (FF FE, FE FF, EF BB BF); other text goes through the code page.
bool bom_text_to_wide(const char* bytes, int byte_count, String& out, int code_page);
bool string_bom_text_to_wide(const String& text, String& out, int code_page);
// One byte to one unit; false (and '?' stored) when the byte is not one whole character.
bool char_to_wide_char(int byte, char16_t* out, int code_page);

// ---- From UTF-16 ----
// unit_count 0x7fffffff means up to the terminating zero. default_character is the replacement text of
// a character that the code page lacks; null means "?". UTF-7 and UTF-8 use neither it nor the flags.
bool wide_to_multibyte(const char16_t* text, int unit_count, String& out, int code_page,
    const char* default_character, int flags);
bool string_wide_to_multibyte(
    const String& source, String& out, int code_page, const char* default_character, int flags);
bool string_wide_to_multibyte_in_place(String& text, int code_page, const char* default_character, int flags);
// Converts by the byte-order mark of the source (UTF-16 LE, UTF-16 BE or UTF-8, each without its mark);
// without a mark the bytes are copied unchanged.
bool string_any_to_multibyte(
    const String& source, String& out, int code_page, const char* default_character, int flags);
// Appends the UTF-8 form of UTF-16 units to out, as wide_to_multibyte gives it for CODE_PAGE_UTF8 (an
// unpaired surrogate becomes U+FFFD).
void utf8_append(std::string& out, const char16_t* units, int32_t n);
// Decodes the String as UTF-8 and converts it to the code page in place.
bool utf8_to_code_page(String& text, int code_page, const char* default_character);
// One unit to one byte; false (and '?' stored) when the code page has no exact single-byte counterpart.
bool wide_char_to_char(int unit, char* out, int code_page);

// ---- Code pages ----
// The system's answers: ANSI 1252, OEM 437, Mac 10000, thread 1252.
int ansi_code_page_get();
int oem_code_page_get();
// 0 and -1 become the ANSI code page, 1 the OEM one, 2 the Mac one, 3 the thread's; others stay.
void code_page_resolve(int* code_page);

// What the system knows of a code page.
struct CodePageInfo {
    int max_char_size = 0; // bytes of the longest character
    char default_char[2] = {}; // the default character in the code page
    unsigned char lead_byte[12] = {}; // ranges of lead bytes of a double-byte code page, zero-terminated
    char16_t unicode_default_char = 0; // what an unreadable byte becomes
    int code_page = 0;
    char16_t code_page_name[260] = {}; // e.g. u"1252 (windows-1252)"
};

// False for a code page this system cannot convert, and for UTF-16 (which is no code page of the system).
bool code_page_info_get(int code_page, CodePageInfo* info);
int mac_code_page_get();
int thread_code_page_get();
// The system's name of the code page; u"Unicode LE" / u"Unicode BE" for 1200 / 1201, else empty.
String code_page_name_get_wide(int code_page);
String code_page_name_get(int code_page);
// The ANSI code page of a Windows locale identifier (by its primary language); 0 when it has none.
int locale_ansi_code_page_get(int locale);

struct CodePageName {
    int code_page = 0;
    const char* name = nullptr;
};
inline constexpr int CODE_PAGE_TABLE_SIZE = 141;
const CodePageName* code_page_table_entry_get(int index);
const CodePageName* code_page_table_find(int code_page);
const char* code_page_web_name_get(int code_page);
const char* ansi_code_page_web_name_get();

// GDI character sets (LOGFONT charset numbers).
int gdi_charset_code_page_get(int charset);
int code_page_gdi_charset_get(int code_page);
int gdi_charset_language_get(int charset);

// The character-set table, walked in table order.
struct CharsetRecord {
    const char* name = nullptr; // the MIME name
    const char* description = nullptr; // shown to the user
    int gdi_charset = 0;
    int code_page = 0; // -1 when none
    int flags = 0; // CHARSET_OFFERED_FOR_FONTS
};
inline constexpr int CHARSET_OFFERED_FOR_FONTS = 0x1;
inline constexpr int CHARSET_TABLE_SIZE = 81;
struct CharsetIterator {
    int index = -1;
};
const CharsetRecord* charset_table_first(CharsetIterator* iterator);
const CharsetRecord* charset_table_next(CharsetIterator* iterator);
// The record of a name, ignoring ASCII case; null when none.
const CharsetRecord* charset_table_find(const char* name);

// Blocks of the Basic Multilingual Plane as the character map names them.
struct UnicodeBlock {
    char16_t first = 0;
    char16_t last = 0;
    const char* name = nullptr;
};
inline constexpr int UNICODE_BLOCK_COUNT = 148;
const UnicodeBlock* unicode_block_get(int index);
