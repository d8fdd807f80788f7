#pragma once

// Text from outside (a project's values, file names, a peer's words) shown where a person reads it as
// text: on a terminal, in a log, in a message. What would act instead of being read is shown as an
// escape, everything else as it is:
//
// - control characters: a tab, a line feed and a carriage return as "\t", "\n" and "\r", the others
//   (C0, DEL, C1) as "\x" and two hex digits ("\x1b"), so that nothing moves the cursor, ends the line,
//   sets a terminal's title or clipboard, or hides what comes after;
// - the characters that draw nothing or change the writing direction of the text around them: the soft
//   hyphen U+00AD, the combining grapheme joiner U+034F, the Arabic letter mark U+061C, the Hangul fillers
//   U+115F, U+1160, U+3164 and U+FFA0, the Khmer vowels U+17B4 and U+17B5, the Mongolian selectors and
//   vowel separator U+180B-U+180F, the zero-width characters and direction marks U+200B-U+200F, the line
//   and paragraph separators and direction embeddings and overrides U+2028-U+202E, the word joiner,
//   invisible operators and direction isolates U+2060-U+206F, the variation selectors U+FE00-U+FE0F and
//   U+E0100-U+E01EF, the byte order mark U+FEFF, the interlinear annotation marks U+FFF9-U+FFFB, the
//   musical formatting characters U+1D173-U+1D17A and the tag characters U+E0000-U+E007F: as "\u" and four
//   hex digits ("\u202e"), or "\U" and eight beyond U+FFFF ("\U000e0041");
// - a surrogate that pairs with nothing as "\u" and its four hex digits, and (in UTF-8 text) a byte that
//   is not part of a UTF-8 sequence as "\x" and its two hex digits.

#include <string>
#include <string_view>

namespace os {

// Whether a character (a code point) is one of those that draw nothing or change the writing direction.
bool char_is_unseen(char32_t c);

// The text (UTF-16) with each of those characters and each control character as its escape.
std::u16string text_escaped(std::u16string_view text);

// How a line for standard error or a log treats the line breaks of its text: Escaped for a text meant as
// one line (a log line, a value), Joined for a message of several lines whose own line breaks lay it out
// (each run of CR and LF becomes one blank, and those at its ends go).
enum class LineBreaks { Escaped, Joined };

// The text (UTF-8, bytes that are not UTF-8 kept as escapes) as one line of standard error or a log, its
// values' characters escaped as text_escaped does; without a line end.
std::string text_line_shown(std::string_view utf8, LineBreaks breaks = LineBreaks::Escaped);

} // namespace os
