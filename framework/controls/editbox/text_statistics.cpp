// text_statistics: counting a text and writing the statistics report.

#include "framework/controls/editbox/text_statistics.h"

#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/platform/operation_log.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename Unit> bool line_break_is(Unit c)
{
    return c == '\r' || c == '\n';
}

template <typename Unit> bool word_separator_is(Unit c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '.';
}

template <typename Unit> bool sentence_end_is(Unit c)
{
    return c == '.' || c == '?' || c == '!' || c == '\r' || c == '\n' || c == '\t';
}

String grouped(int64_t value)
{
    return string_from_int64_grouped(value);
}

} // namespace

template <typename Unit> void TextStatistics::count(const Unit* text, int32_t length)
{
    *this = TextStatistics { .wide = sizeof(Unit) == 2, .skip_characters_present = skip_characters_present };
    characters = length;
    bool present[256] = {};
    int32_t breaks = 0;
    int32_t logical_lines = length > 0 ? 1 : 0;
    int32_t paragraph_length = 0;
    int32_t paragraph_words = 0;
    int32_t sentence_length = 0;
    int32_t word_length = 0;
    const auto word_end = [&] {
        if (word_length > 0) {
            ++words;
            ++paragraph_words;
            word_characters += word_length;
        }
        word_length = 0;
    };
    const auto sentence_end = [&] {
        if (sentence_length > 2) {
            ++sentences;
            longest_sentence = std::max(longest_sentence, sentence_length);
            shortest_sentence = std::min(shortest_sentence, sentence_length);
        }
        sentence_length = 0;
    };
    const auto paragraph_end = [&] {
        if (paragraph_length > 0) {
            ++paragraphs;
            longest_paragraph_characters = std::max(longest_paragraph_characters, paragraph_length);
            longest_paragraph_words = std::max(longest_paragraph_words, paragraph_words);
        }
        paragraph_length = 0;
        paragraph_words = 0;
    };
    for (int32_t i = 0; i < length; ++i) {
        const Unit c = text[i];
        const uint32_t code = uint32_t(std::make_unsigned_t<Unit>(c));
        if (sizeof(Unit) == 1 && code >= 0x80)
            ++non_ascii;
        if (sizeof(Unit) == 1 && code >= 32)
            present[code] = true;
        if (word_separator_is(c))
            word_end();
        else
            ++word_length;
        if (sentence_end_is(c))
            sentence_end();
        else
            ++sentence_length;
        if (line_break_is(c)) {
            ++breaks;
            // A CR LF pair is one line break.
            if (!(c == '\n' && i > 0 && text[i - 1] == '\r'))
                ++logical_lines;
            word_end();
            paragraph_end();
        } else {
            ++paragraph_length;
        }
    }
    word_end();
    sentence_end();
    paragraph_end();
    characters_without_breaks = length - breaks;
    lines = logical_lines;
    if (sizeof(Unit) == 1 && !skip_characters_present) {
        for (int32_t code = 32; code < 256; ++code) {
            if (present[code]) {
                const char byte = char(code);
                characters_present.append_bytes(&byte, 1);
            }
        }
    }
}

void TextStatistics::count_narrow(const char* text, int32_t start, int32_t length)
{
    count(text + start, length);
}

void TextStatistics::count_wide(const char16_t* text, int32_t start, int32_t length)
{
    count(text + start, length);
}

String reading_time_text(int32_t words)
{
    String text = duration_text_format(int64_t(words) * 60000 / 200);
    // "30.3 seconds" -> "30 seconds"
    const char* data = text.data();
    const char* point = data ? std::strchr(data, '.') : nullptr;
    if (!point)
        return text;
    const char* end = point + 1;
    while (*end >= '0' && *end <= '9')
        ++end;
    String cut;
    cut.append_bytes(data, int32_t(point - data));
    cut.append_bytes(end, int32_t(std::strlen(end)));
    return cut;
}

void TextStatistics::report(String& out, const char* p) const
{
    const auto line = [&](const char* name, const String& value) {
        out.append(string_format("%s%s:\t%s\r\n", p, name, value.data() ? value.data() : ""));
    };
    const auto decimal = [](double value) { return string_format("%.2f", value); };
    line("Characters", grouped(characters));
    line("Characters/Minus line-breaks", grouped(characters_without_breaks));
    if (!wide && characters_without_breaks > 0 && characters_without_breaks < characters) {
        out.append(string_format("%sCharacters/Non-ASCII:\t%s", p, grouped(non_ascii).data()));
        if (non_ascii > 0)
            out.append(string_format(" (%.1f%%)", non_ascii * 100.0 / characters_without_breaks));
        out.append(String("\r\n"));
    }
    if (!skip_characters_present && !characters_present.is_empty()) {
        out.append(string_format("%sCharacters/Present:\t", p));
        out.append(characters_present);
        out.append(String("\r\n"));
    }
    line("Lines", grouped(lines));
    if (paragraphs > 0) {
        line("Paragraphs", grouped(paragraphs));
        if (paragraphs > 1) {
            line("Paragraphs/Average length", decimal(double(characters_without_breaks) / paragraphs));
            if (sentences > 0)
                line("Paragraphs/Average sentences", decimal(double(sentences) / paragraphs));
            line("Paragraphs/Average words", decimal(double(words) / paragraphs));
            line("Paragraphs/Longest/Characters", grouped(longest_paragraph_characters));
            line("Paragraphs/Longest/Words", grouped(longest_paragraph_words));
        }
    }
    if (words > 100)
        line("Reading Time", reading_time_text(words));
    if (sentences > 0) {
        line("Sentences", grouped(sentences));
        if (sentences > 1) {
            line("Sentences/Average length", decimal(double(characters_without_breaks) / sentences));
            line("Sentences/Average words", decimal(double(words) / sentences));
        }
        line("Sentences/Longest", grouped(longest_sentence));
        line("Sentences/Shortest", grouped(shortest_sentence));
    }
    if (words >= 2) {
        line("Words", grouped(words));
        line("Words/Average length", decimal(double(word_characters) / words));
    }
}
