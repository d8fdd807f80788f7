#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/core/string.h"

#include <cstdint>

// Wildcard patterns: a pattern is split at '*' into portions that must occur in the text in order
// ("**" stands for a literal star). A '*' never spans a line break unless FIND_ACROSS_LINES is given.
// A '*' at the start of a pattern matches from where the search stands (on the line of the rest of the
// match); a '*' at its end matches to the end of that line (to the end of the text across lines).

// One portion of a narrow pattern and where the last successful search found it (a byte index).
struct WildcardA_Portion {
    String text;
    int32_t position = 0;
};

// One portion of a UTF-16 pattern; its position is a unit index.
struct WildcardW_Portion {
    String text;
    int32_t position = 0;
};

CONTAINER_ELEMENT_NAME(WildcardA_Portion, "struct WildcardA_Portion");
CONTAINER_ELEMENT_NAME(WildcardW_Portion, "struct WildcardW_Portion");

// A compiled narrow pattern: its portions in pattern order. parse appends, so empty it before reuse.
class WildcardA : public Deque<WildcardA_Portion> {
public:
    void parse(const char* pattern, int32_t length = 0x7fffffff);
    int32_t match_start();
    int32_t match_end();
    int32_t match_length();
};

// The UTF-16 twin: positions and lengths in 16-bit units.
class WildcardW : public Deque<WildcardW_Portion> {
public:
    void parse(const char16_t* pattern, int32_t length = 0x7fffffff);
    int32_t match_start();
    int32_t match_end();
    int32_t match_length();
};

// One match collected by find and replace: the pattern's portions with their positions in that match.
using WildcardA_Occurrence = WildcardA;
using WildcardW_Occurrence = WildcardW;

// The wildcard search behind text_find's FIND_WILDCARD: the position of the first portion or -1. A
// pattern of length 0 or less, or FIND_BACKWARD, gives -1. With a portion list given, the portions and
// their positions stay in it for the caller (the parse appends to what it holds).
int32_t wildcard_find(const char* text, int32_t length, const char* pattern, int32_t pattern_length,
    int32_t start, FindFlags flags, WildcardA* portions = nullptr);
int32_t wildcard_find_wide(const char16_t* text, int32_t length, const char16_t* pattern,
    int32_t pattern_length, int32_t start, FindFlags flags, WildcardW* portions = nullptr);
