#pragma once

#include "framework/core/string.h"

#include <cstdint>

// The search engine behind every text search of the framework, its flag words and the raw-buffer
// searches. Positions and lengths are bytes for narrow text and 16-bit units for UTF-16 text.

// FindFlags bits (bits not listed are ignored by the search engine).
constexpr FindFlags FIND_NOCASE = 0x1; // ASCII letters fold; UTF-16 compares ignoring case
constexpr FindFlags FIND_WHOLE_WORD = 0x2; // neither neighbour of a match may be a word character
constexpr FindFlags FIND_QUESTION_ANY = 0x4; // '?' in the pattern matches any one character
constexpr FindFlags FIND_SKIP_QUOTED = 0x10; // double-quoted parts of the text are never matched
constexpr FindFlags FIND_BACKWARD = 0x20; // a match must end at or before the start
constexpr FindFlags FIND_RETURN_END = 0x2000; // the index just behind the match
constexpr FindFlags FIND_SET = 0x4000; // the pattern is a set of characters
constexpr FindFlags FIND_WILDCARD = 0x80000; // the pattern is split at '*' (wildcard.h)
constexpr FindFlags FIND_HIGH_IS_WORD = 0x100000; // narrow whole-word test: bytes 128-255 are word characters
constexpr FindFlags FIND_ACROSS_LINES = 0x200000; // wildcard portions may be separated by line breaks

// SplitFlags bits of String::split.
constexpr SplitFlags SPLIT_KEEP_EMPTY = 0x1;
constexpr SplitFlags SPLIT_AT_ZERO = 0x2;
constexpr SplitFlags SPLIT_AT_LINE_BREAKS = 0x4;
constexpr SplitFlags SPLIT_TRIM = 0x8;
constexpr SplitFlags SPLIT_QUOTES = 0x10;
constexpr SplitFlags SPLIT_KEEP_DELIMITER = 0x20;
constexpr SplitFlags SPLIT_UNQUOTE = 0x100;
constexpr SplitFlags SPLIT_UNDOUBLE_QUOTES = 0x200;
constexpr SplitFlags SPLIT_REPEATED_DELIMITER_JOINS = 0x400;
constexpr SplitFlags SPLIT_BACKSLASH_ESCAPES = 0x800;

// Finds a pattern in a text: the index of the match or -1. A text length of -1 means up to the
// terminating zero, a pattern length of 0x7fffffff the same for the pattern; a null or empty text or
// pattern gives -1. portions is used only with FIND_WILDCARD (null: a temporary list).
int32_t text_find(const char* text, int32_t length, const char* pattern, int32_t pattern_length,
    int32_t start, FindFlags flags, WildcardA* portions = nullptr);
int32_t text_find_wide(const char16_t* text, int32_t length, const char16_t* pattern, int32_t pattern_length,
    int32_t start, FindFlags flags, WildcardW* portions = nullptr);

// Whether a character is a word character for the whole-word test of the given flags.
bool text_is_word_char(int ch, FindFlags flags);
bool text_is_word_char_wide(int unit);

// Raw buffers: the index of the first byte (unit) equal to the value or in a zero-terminated set;
// -1 for a null pointer, a length of 0 or less, or no hit.
int32_t memory_find_byte(const void* bytes, int32_t length, int value);
int32_t memory_find_wide(const char16_t* units, int32_t length, int value);
int32_t memory_find_any_of(const void* bytes, int32_t length, const char* set);
int32_t memory_find_any_of_wide(const char16_t* units, int32_t length, const char16_t* set);
