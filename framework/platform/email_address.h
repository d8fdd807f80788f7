#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <cstdint>

// The framework's grammar for e-mail addresses (narrow text): a line with a display name (quoted or
// not), an address in angle brackets and a comment in parentheses, or a "mailto:" link.
class EmailAddress {
public:
    EmailAddress();

    void clear();
    // True when an address was found, its local part and domain are valid and no second address stands
    // in the text; the fields are filled as far as parsing got.
    bool parse(String text);
    // The same on UTF-16 text; the fields are then UTF-16. A local part may hold no unit above 255.
    bool parse_wide(String text);
    // Reads name=value pairs joined by "&" from start into parameters; the index where they end.
    int32_t mailto_parameters_parse(const String& text, int32_t start);
    // The same over UTF-16 units (names and values stored as UTF-16).
    int32_t mailto_parameters_parse_wide(const String& text, int32_t start);

    String display_name;
    String first_name;
    String last_name;
    String address;
    String local_part;
    String domain;
    String comment;
    HashTable<String, String> parameters; // names lower-cased, values URL-decoded
};

// Any byte above 32 except the specials < > @ [ ] ( ) , ; : " and backslash (bytes from 0x80 count).
bool email_char_is_valid(int c);
bool email_char_is_valid_for_set(int c, const char* excluded);
// Not empty, no leading ".", no "..", every character allowed, at most 64 characters.
bool email_local_part_is_valid(const char* text);
// Both parts valid: the outs are written and the result is true.
bool email_address_parts_split(const String& address, String& local_part, String& domain);
bool email_address_text_is_valid(const char* text);
// UTF-16 forms: units of 256 and above are not allowed in a local part.
bool email_local_part_is_valid_wide(const char16_t* text);
bool email_address_parts_split_wide(const String& address, String& local_part, String& domain);
bool email_address_text_is_valid_wide(const char16_t* text);
bool email_address_is_bare_wide(const char16_t* text);
// The parse succeeds and the bare address is the whole text, byte for byte.
bool email_address_is_bare(const char* text);
// The bare address of a parsed text, or empty when the parse fails.
String email_address_extract(const char* text);
// The domain after the first at-sign outside double quotes (label characters and '_'), or empty; not
// validated.
String email_address_domain_get(const char* text);
// One element per recipient: split at ',', ';', CR and LF (never inside double quotes), trimmed, empty
// tokens dropped.
void email_address_list_split(const String& list, Deque<String>& receiver);

// Flags of text_email_address_find.
inline constexpr uint32_t EMAIL_FIND_EXTEND = 0x1; // take in the display name before, '>' and comment after
inline constexpr uint32_t EMAIL_FIND_QUOTED_NAME = 0x2; // (with 1) the name is a quoted name just before
inline constexpr uint32_t EMAIL_FIND_QUERY = 0x4; // an address may carry a "?" query
inline constexpr uint32_t EMAIL_FIND_SKIP_QUOTED = 0x10; // an at-sign inside double quotes does not count
// The next address in running text at or after start: start and end (the index of its last character)
// are written. delimiters null means the specials of email_char_is_valid.
bool text_email_address_find(
    const char* text, int32_t length, int32_t& start, int32_t& end, uint32_t flags, const char* delimiters);
// The same on UTF-16 units (no three-dot stop in the domain); delimiters are ASCII.
bool text_email_address_find_wide(const char16_t* text, int32_t length, int32_t& start, int32_t& end,
    uint32_t flags, const char* delimiters);
// text_email_address_find_wide over a whole UTF-16 String with the default delimiters.
bool text_email_address_find_string_wide(const String& text, int32_t& start, int32_t& end, uint32_t flags);
