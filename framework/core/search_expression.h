#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/core/string.h"

#include <cstdint>

class MemoryStream;
class SearchExpression;
CONTAINER_ELEMENT_NAME(SearchExpression, "class SearchExpression");

// Three-valued logic shared with the ternary kind of Var: 0 false, 1 unknown, 2 true.
int32_t ternary_and(int32_t a, int32_t b);
int32_t ternary_or(int32_t a, int32_t b);
int32_t ternary_not(int32_t a);
int32_t ternary_normalize(int32_t a);

// One node of a search expression: words and quoted phrases combined with AND (the default), OR,
// exclusion ('-'), requirement ('+') and parentheses. A node is at the same time the list of its
// children (a parenthesised group; the root holds the top-level terms). Evaluation runs strictly left
// to right, with no precedence of AND over OR.
class SearchExpression : public Deque<SearchExpression> {
public:
    static constexpr int32_t MODE_EXCLUDE = 0;
    static constexpr int32_t MODE_PLAIN = 1;
    static constexpr int32_t MODE_REQUIRE = 2;

    // Empties the node, then reads terms up to the end of the text or a ')' (which is taken); true when
    // at least one term was read.
    bool parse(MemoryStream& scanner);
    // The node's ternary value for a narrow text (length 0x7fffffff: up to the terminator); a term is
    // true when it occurs anywhere ignoring case.
    int32_t evaluate(const char* text, int32_t length);
    // The children's values combined in order (an empty group gives 1).
    int32_t evaluate_group(const char* text, int32_t length);

    String text;
    int32_t mode = MODE_PLAIN;
    int32_t or_flag = 0; // 1: the next sibling is combined with OR
};
