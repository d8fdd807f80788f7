#pragma once
// Rich text (RTF) read into paragraphs of styled runs, and laid out as a rendition for the rich edit
// control. The reader knows the part of RTF that a viewer shows: paragraphs and line breaks, bold,
// italic and underline, font sizes, the colour table and text colours, tabs, the special characters and
// escaped bytes; destinations it does not show (font table, style sheet, pictures, document
// information, "\*" groups) are skipped. Text is kept as UTF-16 ("\u" escapes, and escaped bytes read
// in Windows-1252) beside a narrow copy of it, unit for unit, in which a character outside Windows-1252
// reads as '?'. Links are found in each paragraph's text by the links finder (web and mail addresses).
//
// The reader trusts nothing: groups nest at most RTF_MAX_DEPTH deep, numbers are capped, and a text
// longer than RTF_MAX_INPUT is refused; on failure the document is left empty.

#include "framework/core/string.h"
#include "framework/drawing/color.h"
#include "framework/drawing/recorded_drawing.h"

#include <cstdint>
#include <string>
#include <vector>

class Canvas;

inline constexpr int32_t RTF_MAX_DEPTH = 256;
inline constexpr int32_t RTF_MAX_INPUT = 16 * 1024 * 1024;
inline constexpr int32_t RICH_TEXT_NO_LINK = -1;
inline constexpr Color RICH_TEXT_LINK_COLOR = 0xCC0000; // blue (0x00BBGGRR)

struct RichTextRun {
    String text; // narrow: `wide` in Windows-1252, '?' for each unit it lacks
    std::u16string wide; // the characters shown
    uint32_t font_flags = 0; // FONT_BOLD, FONT_ITALIC, FONT_UNDERLINE
    double size_points = 12.0;
    Color color = Color(0);
    int32_t link = RICH_TEXT_NO_LINK; // index into RichTextDocument::links
};

struct RichTextParagraph {
    std::vector<RichTextRun> runs;
    String text_get() const;
    std::u16string text_wide_get() const;
};

struct RichTextDocument {
    std::vector<RichTextParagraph> paragraphs;
    std::vector<String> links; // the addresses, as found in the text
    void clear()
    {
        paragraphs.clear();
        links.clear();
    }
    // The plain text: paragraphs joined by "\r\n"; narrow, and as UTF-16.
    String text_get() const;
    std::u16string text_wide_get() const;
};

// Reads an RTF text ("{\rtf..."); false, with the document empty, when it is not RTF or breaks a limit.
[[nodiscard]] bool rtf_read(const String& rtf, RichTextDocument& out);

// Lays the document out into the rendition for a width in rendition units (1,440 per inch), words
// wrapped at blanks, `margin_left` and `margin_right` kept free, as UTF-16 text items. Text runs of a link
// get the link's index + 2 as their link number (1 is no link). `measure` is a canvas on the twips mapping.
void rich_text_layout(const RichTextDocument& document, Rendition& rendition, int32_t width,
    int32_t margin_left, int32_t margin_right, Canvas& measure, const String& face);
