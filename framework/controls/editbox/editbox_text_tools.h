#pragma once
// The editbox's text tools: each rewrites a work text (UTF-16 when `wide`, else bytes in a code page)
// and answers a count, negative on failure. The editbox runs them through text_tool_apply.

#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editbox_tools {

// Case changes (argument unused).
int32_t lower_case(String& text, bool wide, int32_t);
int32_t upper_case(String& text, bool wide, int32_t);
int32_t toggle_case(String& text, bool wide, int32_t);
int32_t sentence_case(String& text, bool wide, int32_t);
int32_t title_case(String& text, bool wide, int32_t);

// Paragraph tools: a paragraph is a line with its line break.
int32_t paragraphs_alphabetize(String& text, bool wide, int32_t);
int32_t paragraphs_discard_duplicates(String& text, bool wide, int32_t);
int32_t paragraphs_reverse(String& text, bool wide, int32_t);
int32_t paragraphs_randomize(String& text, bool wide, int32_t);
int32_t spaces_normalize(String& text, bool wide, int32_t);
int32_t trailing_spaces_trim(String& text, bool wide, int32_t);
int32_t characters_reverse(String& text, bool wide, int32_t);
int32_t indent_space(String& text, bool wide, int32_t);

// The tests of Discard paragraphs containing.
enum DiscardTest : int32_t {
    DISCARD_CONTAINS = 0,
    DISCARD_NOT_CONTAINS = 1,
    DISCARD_PREFIX = 2,
    DISCARD_SUFFIX = 3,
    DISCARD_CONTAINS_MEMBER = 4,
    DISCARD_LONGER = 5,
    DISCARD_SHORTER = 6,
};
struct DiscardRequest {
    int32_t test = DISCARD_CONTAINS;
    std::u16string search; // tests 0-4
    bool case_sensitive = false;
    bool whole_word = false;
    int32_t length = 100; // tests 5 and 6
};
// Deletes the paragraphs of UTF-16 units that meet the request; answers how many went.
int32_t paragraphs_discard(std::u16string& text, const DiscardRequest& request);

// Encodings by command id (decode and encode), the argument the control's code page. The flags
// text_tool_apply needs for an id; 0 when the id is not an encoding.
uint32_t encoding_flags(int32_t id);
using Tool = int32_t (*)(String& text, bool wide, int32_t argument);
Tool encoding_tool(int32_t id);

// Splits units into paragraphs, each keeping its line break (CR LF, LF CR, CR or LF).
std::vector<std::u16string> paragraphs_split(const std::u16string& text);

} // namespace editbox_tools
