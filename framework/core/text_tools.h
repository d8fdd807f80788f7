#pragma once

#include <cstdint>

class String;

// The editbox's text tools: each adaptor applies one operation to a String and returns 0 or the
// operation's count. The table holds them in pairs, narrow and UTF-16; a tool without a UTF-16 form
// has a null wide entry.
using TextToolFunction = int32_t (*)(String& text);

struct TextToolPair {
    TextToolFunction narrow = nullptr;
    TextToolFunction wide = nullptr;
};

enum class TextTool : int32_t {
    LowerCase,
    UpperCase,
    SentenceCase,
    TitleCase,
    SwapCase,
    RemoveDuplicateLines,
    SortAscending,
    SortDescending,
    IndentTab,
    IndentSpace,
    Unindent,
    SentenceSpacing,
    TrimLineEnds,
    ReverseLines,
    ToHex, // text to hexadecimal digits, no separator
    FromHex, // hexadecimal digits, blanks between them, back to text
    ShuffleLines,
    ReverseCharacters,
};

constexpr int32_t TEXT_TOOL_COUNT = 18;

const TextToolPair& text_tool(TextTool tool);
