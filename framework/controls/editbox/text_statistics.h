#pragma once
// TextStatistics: the counts of one text or selection (characters, lines, paragraphs, sentences and
// words) and the report lines built from them ("All/Characters:\t1,234\r\n"), as the editbox's
// statistics window shows them: a name, a tab and the value on each line.

#include "framework/core/string.h"

#include <cstdint>

class TextStatistics {
public:
    // Count the text from start (units: bytes of narrow text, or 16-bit units of UTF-16 text).
    void count_narrow(const char* text, int32_t start, int32_t length);
    void count_wide(const char16_t* text, int32_t start, int32_t length);
    // Appends the report lines, each name led by the prefix ("All/", "Selection/"); narrow text.
    void report(String& out, const char* prefix) const;

    int32_t non_ascii = 0;
    int32_t characters = 0;
    int32_t characters_without_breaks = 0;
    int32_t lines = 0; // logical lines of the text; the editbox puts its own count here
    int32_t paragraphs = 0;
    int32_t longest_paragraph_characters = 0;
    int32_t longest_paragraph_words = 0;
    int32_t sentences = 0;
    int32_t longest_sentence = 0;
    int32_t shortest_sentence = 2147483647;
    int32_t words = 0;
    int32_t word_characters = 0;
    String characters_present; // narrow codes 32-255 that occur, in code order
    bool wide = false;
    bool skip_characters_present = true;

private:
    template <typename Unit> void count(const Unit* text, int32_t length);
};

// The reading time of a word count at 200 words a minute, in the framework's duration words with the
// fraction of seconds left out ("30 seconds", "1 minute, 3 seconds").
String reading_time_text(int32_t words);
