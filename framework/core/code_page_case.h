#pragma once

#include "framework/core/string.h"

// Letter case of narrow text in a code page. Each byte is read as its UTF-16 character in the code page
// (a byte that is no whole character reads as 0), classified or changed with the UTF-16 character
// functions of char_class.h, and written back only when the code page has the new character as one
// byte. In double-byte code pages a lead byte and the byte after it form one character that is left as
// it is, so that a trail byte that looks like an ASCII letter is never changed; the stateful code pages
// (ISO-2022, HZ, UTF-7) have no byte-wise case and are left alone.

bool char_is_letter_cp(int byte, int code_page);
bool char_is_lower_cp(int byte, int code_page);
bool char_is_upper_cp(int byte, int code_page);
// The byte of the case partner, or the byte itself when the code page has no one-byte partner.
int char_to_lower_cp(int byte, int code_page);
int char_to_upper_cp(int byte, int code_page);

// On a text in place (length 0x7fffffff: up to the terminating zero); each returns the bytes changed.
int text_lower_cp(char* text, int length, int code_page);
int text_upper_cp(char* text, int length, int code_page);
int text_toggle_case_cp(char* text, int length, int code_page);
int text_title_case_cp(char* text, int length, int code_page);
int text_sentence_case_cp(char* text, int length, int code_page);

int string_lower_cp(String& text, int code_page);
int string_upper_cp(String& text, int code_page);
int string_toggle_case_cp(String& text, int code_page);
int string_title_case_cp(String& text, int code_page);
int string_sentence_case_cp(String& text, int code_page);

// The length in units of the character that starts at `text`: 2 for a surrogate pair, 1 for a lone
// surrogate, else 1 plus the combining marks that follow (stopping before a surrogate).
int wide_cluster_length(const char16_t* text);
// Reverses the order of the characters of a UTF-16 String, keeping surrogate pairs and combining
// sequences in their own order.
void string_reverse_wide(String& text);
