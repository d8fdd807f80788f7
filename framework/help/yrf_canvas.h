#pragma once

#include "framework/core/string.h"

#include <cstdint>

class FontData;
struct FontSpec;
struct YRFCommand;

// Element kinds that the markup commands add to a topic's page (the drawing list's item codes).
enum YRFElementKind : int32_t {
    YRF_ELEMENT_PEN = 4,
    YRF_ELEMENT_BRUSH = 5,
    YRF_ELEMENT_KEEP_ON = 6,
    YRF_ELEMENT_KEEP_OFF = 7,
    YRF_ELEMENT_PICTURE = 101,
    YRF_ELEMENT_LINE = 102,
    YRF_ELEMENT_RECTANGLE = 103,
    YRF_ELEMENT_BLOCK = 104,
    YRF_ELEMENT_ELLIPSE = 105,
    YRF_ELEMENT_OVAL = 106,
};

// One element a command adds to the page: its kind, its rectangle in layout units (inclusive), and the
// values the kind uses: a pen's style, colour and width, a brush's type and colour, a picture's bitmap
// bytes or a pattern brush's bitmap bytes in data.
struct YRFElement {
    int32_t kind = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t style = 0;
    int32_t color = 0;
    int32_t width = 0;
    String data;
};

// Whether two font specs are the same font, faces compared exactly: cheaper than FontSpec's own
// comparison, which ignores the case of the face; a face that differs only in case is measured again.
bool yrf_same_font(const FontSpec& a, const FontSpec& b);

// Results of YRFCanvas::image_file_png.
enum YRFImageResult : int32_t {
    YRF_IMAGE_OK = 0,
    YRF_IMAGE_UNREADABLE = 1, // the file could not be loaded
    YRF_IMAGE_NOT_CONVERTED = 2, // loaded, but not saved as PNG
};

// The measuring canvas of a document: the facts about fonts and images that compiling and running
// markup need. The document borrows it; its owner (the viewer, or a test's fake) keeps it alive.
class YRFCanvas {
public:
    virtual ~YRFCanvas() = default;

    virtual bool font_face_installed(const String& face) = 0;
    // The horizontal resolution times the canvas's scale, in layout units per inch.
    virtual int32_t dpi_x_scaled() = 0;
    // A device-independent bitmap (with or without its file header) saved as PNG.
    virtual bool image_dib_to_png(const String& dib, String& png) = 0;
    // An image file loaded and saved as PNG; with reduce, scaled first to yrf_image_reduced_size.
    virtual YRFImageResult image_file_png(const String& path, bool reduce, String& png) = 0;
    // Image file bytes in memory (any format the image library reads) as bitmap bytes.
    virtual bool image_to_dib(const String& image, String& dib) = 0;
    // The font a spec describes, measured in layout units: the A/B/C widths of the 256 narrow characters,
    // kerning pairs, height and external leading. The canvas keeps it; it stays valid until the next call.
    // Null when no font can be made.
    virtual const FontData* font_measure(const FontSpec& spec) = 0;
};

// The layout engine's side of running a topic: the steps the commands ask of the line and the page.
// Commands change the formatting variables themselves; this interface lays out text and keeps the page.
class YRFPageBuilder {
public:
    virtual ~YRFPageBuilder() = default;

    // Lays out the pending text into the line with the current formatting.
    virtual void text_lay_out(const String& text) = 0;
    virtual void line_start() = 0; // indent and pending bullet, when the line has not started
    virtual void break_forget() = 0; // drop the break opportunity recorded between text runs
    virtual void line_restart() = 0; // back to the start of a new line at the same cy
    virtual void line_feed() = 0; // cy one line down, line counters advanced, cx kept
    virtual void line_end() = 0; // end the line
    virtual void paragraph_end() = 0; // end the paragraph
    virtual void tab_next() = 0; // cx to the next tab stop
    virtual int32_t element_add(const YRFElement& element) = 0; // the new element's index
    virtual int32_t element_count() = 0;
    virtual bool list_run(YRFCommand& command) = 0; // start or end a list
    virtual void list_item() = 0;
    virtual bool table_run(YRFCommand& command) = 0; // lay out a whole table
    virtual void error_show(const String& message) = 0; // a run-time error's marker in the page
};
