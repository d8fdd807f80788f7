#pragma once

#include "framework/core/string.h"
#include "framework/drawing/recorded_drawing.h"

#include <cstdint>
#include <functional>
#include <vector>

class YRFDocument;
struct PrintJobBase;

// The printer settings of the help viewer (kept in the "Printer" section of its side file).
struct YRFPrintSettings {
    double font_size = 10.0; // points, kept within 2..200 when used
    double margin_left = 0.25; // inches from the paper's edge
    double margin_right = 0.25;
    double margin_top = 0.5;
    double margin_bottom = 0.5; // never less than half an inch
    String hardlink_format { "(page ?)" }; // after an internal link; '?' is the target's page number
    int32_t numbering_position = 5; // 0 nowhere, 1-3 top left/centre/right, 4-6 bottom left/centre/right
    String numbering_format { "Page ?" }; // '?' is the page number; without one no numbers are printed
    bool print_index = false;
    bool print_toc = false;
    bool reverse = false;
};

// Renews the progress window's status line and fraction; false when the user aborted.
using YRFPrintProgress = std::function<bool(const String& status, double fraction)>;

// The largest margin kept (inches).
inline constexpr double YRF_PRINT_MARGIN_MAX = 100.0;
// Keeps the settings to values printing can use, whatever a side file gave: a font size within
// 2..200 points, margins within 0..YRF_PRINT_MARGIN_MAX inches, a numbering position of 0..6; a number
// that is not finite, or a position outside its range, takes its default.
void yrf_print_settings_bound(YRFPrintSettings& settings);

// Where the pages' text and numbers go, in device pixels in page coordinates.
struct YRFPrintArea {
    Rect area; // the text, below or above the page-number band
    Rect number_rect; // the page numbers' band (when numbered)
    uint32_t number_flags = 0; // how the number is placed in its band (text-drawing flags)
    bool numbered = false;
};
// The print area of a page of the paper size whose printable part is given, at the resolution given,
// for the settings' margins, font size and page numbering; false when they leave no area.
bool yrf_print_area_get(const YRFPrintSettings& settings, const Rect& printable, const Size& paper,
    int32_t dpi_x, int32_t dpi_y, YRFPrintArea& out);

// Cuts a laid-out topic into pages of the height (layout units): a page ends above a line, picture or
// kept-together block that its bottom would cut in the lower half of the page; `pixel` is one device
// pixel in layout units. The heights of the pages, in order.
std::vector<int32_t> yrf_topic_paginate(
    const RecordedDrawing& page, int32_t height, int32_t page_height, int32_t pixel);

// A format text with '%' doubled and its first '?' replaced by the number, ready for a printf-style
// formatter; empty when the format holds no '?'.
String yrf_print_format(const String& format, const char* number);

// Prints the document as a book through the job's printer: every topic on pages of its own, page
// numbers in a band, internal links followed by the page number of their target. Topics marked
// noprint are left out; a topic that `selected` (when given) refuses is not printed but its pages are
// counted. Reverse prints the last page first, each page keeping its own number. The document is laid
// out for the printer: the caller lays it out again for the screen afterwards (and gives it back its
// canvas, layout width and base font size, which printing changes). False when the user aborted,
// the printer failed, the margins leave no print area or the document has no topics.
bool yrf_document_print(YRFDocument& document, const YRFPrintSettings& settings, PrintJobBase& job,
    const std::function<bool(int32_t topic)>& selected, const YRFPrintProgress& progress);
