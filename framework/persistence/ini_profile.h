#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Single values of INI files, read and written by name. The files are Windows-1252 text; section and
// key names compare without regard to case; a value read loses its surrounding blanks and one pair of
// surrounding quotes (double or single) and is read whole, however long, so what a write stored comes
// back as it was. A name that would write a line reading back as other sections or keys is refused by
// writes (ERROR_INVALID_PARAMETER) and finds nothing in reads: a section or key name holding CR, LF or
// ']', a key name holding '=' or beginning with '[' or ';'. A file a write creates is readable and
// writable by its owner only.
//
// Several processes share these files. A write takes an exclusive lock on the file, reads it again
// under the lock, changes only its own line (an existing key keeps its place, a new key goes after the
// last line of its section, a missing section is added at the end, a missing file is created), writes
// the whole text into a temporary file in the same folder and renames it over the file. Other keys,
// their order and the other lines stay as they were, and a reader sees either the old or the new file.
//
// Narrow texts (section, key, value) are in the ANSI code page; paths are in the narrow path form
// (path.h). The _profile_ cores take UTF-16 Strings. An empty path names no file on this system: reads
// give their defaults and writes fail.
// ---- Narrow forms ----
// Empty section: the empty text; empty key: the default, nothing read.
String ini_read_string(const char* section, const char* key, const char* default_value, const String& path);
// False for an empty section or key or an absent key; otherwise the value goes into out (when given).
bool ini_read_string_if_present(String* out, const char* section, const char* key, const String& path);
// The same, then percent_decode of the value.
bool ini_read_string_unescaped(String* out, const char* section, const char* key, const String& path);
// The value's leading decimal number (optional sign); an empty key or an absent key gives the default.
int32_t ini_read_int(const char* section, const char* key, int32_t default_value, const String& path);
// True when the text read with the default "1" or "0" is exactly "1".
bool ini_read_bool(const char* section, const char* key, bool default_value, const String& path);
// A null value deletes the key.
bool ini_write_string(const char* section, const char* key, const char* value, const String& path);
// percent_encode of the value; a value that begins or ends with a blank, tab, CR or LF is written in
// double quotes, so that reading keeps those characters.
bool ini_write_string_escaped(const char* section, const char* key, const char* value, const String& path);
// The value as a plain read gives it back whole (line breaks aside, which become blanks): a value that
// begins or ends with a blank or tab, or that stands in a pair of quotes, is written in double quotes,
// which the read takes off again; any other value is written as it is.
bool ini_write_string_whole(const char* section, const char* key, const char* value, const String& path);
bool ini_write_int(const char* section, const char* key, int32_t value, const String& path);
bool ini_write_bool(const char* section, const char* key, bool value, const String& path);
// Sets several keys of one section in one locked rewrite of the file, so a reader sees all of them or
// none; each key as ini_write_string sets it. False for an empty section or key (nothing written).
bool ini_write_strings(const char* section, const char* const* keys, const char* const* values, int32_t count,
    const String& path);
bool ini_key_delete(const char* section, const char* key, const String& path);
// Every write reaches the file before it returns and nothing is cached, so there is nothing to drop:
// kept for callers that flush before they read a file as a whole.
void ini_flush(const String& path_wide);

// ---- UTF-16 cores ----
String ini_profile_string_get(
    const String& section, const String& key, const String& default_value, const String& path_wide);
bool ini_profile_string_probe(String* out, const String& section, const String& key, const String& path_wide);
int32_t ini_profile_int_get(
    const String& section, const String& key, int32_t default_value, const String& path_wide);
// A null key removes the whole section; a null value removes the key.
bool ini_profile_string_set(
    const String& section, const String* key, const String* value, const String& path_wide);
bool ini_profile_strings_set(
    const String& section, const String* keys, const String* values, int32_t count, const String& path_wide);

// ---- Escaping ----
// Every byte below 32 and every percent sign, double quote and apostrophe becomes "%XX" (upper case).
void percent_encode(String& text);
// Every percent sign followed by two hexadecimal digits (either case) becomes that byte; any other
// percent sign stays.
void percent_decode(String& text);
