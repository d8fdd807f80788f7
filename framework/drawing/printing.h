#pragma once
// Printing text and single images page by page, and the print preview that replays the same pages on a
// scaled canvas.
//
// The printer is the platform layer's PDF printer device: a job renders its pages into a PDF, which
// goes to the print system with lp (CUPS) when the job names no output file, or stays in the output
// file otherwise. The device is modelled as 600 dots per inch on the paper of the user's locale
// (Letter in the Americas and the Philippines, A4 elsewhere) with a quarter inch it cannot print on.
// Every failure of the printer is reported to the user ("Printer Error") and answered false.

#include "framework/core/date_time.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/font_spec.h"
#include "framework/os/types.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

class TextBox;

// ---- The printer error report
// ------------------------------------------------------------------------------

// Shows a message box (caption "Printer Error") over `owner`; the window system installs it. Without
// one the report is written to the standard error stream.
using PrinterErrorDisplay
    = std::function<void(os::WindowHandle owner, const String& caption, const String& text)>;
void printer_error_display_set(PrinterErrorDisplay display);
// The message followed by the system's text of the last error. Without such a text nothing is shown,
// unless `always`; true when something was shown.
bool printer_error_show(os::WindowHandle owner, const char* message, bool always = false);

// ---- Printing without a print system
// --------------------------------------------------------------------------

// Where the machine has no print system (no lp), Print writes the pages to a PDF file that the user
// names instead. The dialog layer installs the question (the program's own file chooser): it gets the
// owner and the document's name (UTF-16) and answers the chosen path (UTF-8), false when the user
// cancels. Without one, pages still go to the print system, which then reports that it is missing.
using PrintFileChooser
    = std::function<bool(os::WindowHandle owner, const String& document_name_wide, String& path)>;
void print_file_chooser_set(PrintFileChooser chooser);
// Where the pages of a print that names no output file go: true with `path` empty for the print
// system; without a print system, true with the PDF file the user chose, false when the user
// cancelled (nothing is reported then).
bool print_destination_choose(os::WindowHandle owner, const String& document_name_wide, String& path);

// ---- The modelled device
// -------------------------------------------------------------------------------------

inline constexpr int32_t PRINTER_DPI = 600;
inline constexpr double PRINTER_UNPRINTABLE_INCHES = 0.25;

struct PaperSize {
    double width_inches = 8.27;
    double height_inches = 11.69;
    const char* name = "A4";
};
// Letter for a locale of the Americas that uses it (en_US, es_MX, fr_CA ...) and the Philippines, else A4.
PaperSize paper_for_locale(const char* locale_name);
// From LC_ALL, LC_PAPER or LANG.
PaperSize paper_default();

// ---- Jobs
// ----------------------------------------------------------------------------------------------------

// Header and footer positions.
enum PrintPosition : int32_t {
    PRINT_NONE = 0,
    PRINT_TOP_LEFT = 1,
    PRINT_TOP_CENTRE = 2,
    PRINT_TOP_RIGHT = 3,
    PRINT_BOTTOM_LEFT = 4,
    PRINT_BOTTOM_CENTRE = 5,
    PRINT_BOTTOM_RIGHT = 6,
};

struct PrintJobBase {
    double margin_left = 0.25; // inches
    double margin_top = 0.5;
    double margin_right = 0.25;
    double margin_bottom = 0.5;
    // Where the pages go: the print system's queue (empty: its default) unless an output file is named.
    String printer_name;
    String output_path; // a PDF file (UTF-8); empty: a temporary file handed to lp
    // The output file was chosen for the print under way (no print system): it is forgotten when that
    // print ends, so that the next print of the job asks again.
    bool output_chosen = false;
    os::WindowHandle owner {};
    bool draw_margins = false;
    PrinterCanvas printer_canvas;
    // The preview: pages are drawn on this canvas scaled instead of printed.
    Canvas* preview_canvas = nullptr;
    double preview_scale = 1.0;
    Point preview_origin;
    Size page_size; // output of a preview
    String spool_path; // the temporary PDF of a job for the print system

    // A spool file the job made but never handed to the print system (a job only previewed, or given
    // up) goes with the job.
    ~PrintJobBase();
};

// Creates the job's printer device (a PDF printer on the locale's paper). False, reported, on failure.
bool print_device_create(PrintJobBase& job);
// The printable rectangle of the page cut by the margins (page pixels).
Rect print_area_get(const PrintJobBase& job);
// For jobs that draw their own pages: makes the device when needed (asking for the PDF file where there
// is no print system) and starts the document under the name (UTF-16); false, reported, on failure, and
// false when the user cancels the question.
bool print_job_begin(PrintJobBase& job, const String& document_name_wide);
// Ends the document and hands the PDF to the print system unless the job names an output file; false,
// reported, on failure.
bool print_job_end(PrintJobBase& job);
// Gives up a job that failed or was aborted: the device is released and its spool file removed.
void print_job_abandon(PrintJobBase& job);

struct TextPrintJob : PrintJobBase {
    TextPrintJob();

    double font_size = 10.0; // points; 0 keeps the text's own
    int32_t first_page = INT32_MIN; // from the first
    int32_t last_page = INT_MAX;
    int32_t page_count = 0; // output
    int32_t header_position = PRINT_NONE;
    int32_t footer_position = PRINT_NONE;
    String header_template; // narrow; the first '?' stands for the page number
    String font_face; // empty keeps the text's own
    String document_name; // UTF-16
    String footer_template; // UTF-16, with {filename} {filepath} {page} {datetime} {date} {time}
    int32_t text_encoding = 1; // 1 narrow (ANSI), 2 UTF-16
    DateTime job_time;
    double line_spacing = 1.0;
    String file_name;
    String file_path;
    int32_t current_page = 0;

    // Made by header_footer_layout.
    String header_format;
    FontSpec header_footer_font;
    Rect header_rect;
    int32_t header_flags = 0;
    Rect footer_rect;
    int32_t footer_flags = 0;

    // The footer template with its fields filled in (UTF-16).
    String fields_replace(const String& text) const;
    // Places the header and footer in the area and takes their room off it; `dy` the vertical resolution.
    void header_footer_layout(Rect& area, const FontSpec& font, int32_t dy);
    // The current page's header and footer in their rectangles, in the header and footer font.
    void header_draw(Canvas& canvas) const;
    void footer_draw(Canvas& canvas) const;
};

// Lines per page (at least 1) and the pages that many lines take.
int32_t print_lines_per_page(int32_t area_height, int32_t line_height);
int32_t print_page_count(int32_t line_count, int32_t lines_per_page);

// A document's own font with the job's face and size (when the job names them), without styles: the
// font a document prints in.
FontSpec print_font_of(const FontSpec& own, const TextPrintJob& job);

// A document that lays out and paints its own pages (a text box's lines, a tree's branches).
class PrintPages {
public:
    virtual ~PrintPages() = default;
    // The font the pages print in (print_font_of the document's own); the header and footer take it too.
    virtual FontSpec print_font_get(const TextPrintJob& job) = 0;
    // Lays the document out for the printer's canvas (its units are the printer's pixels) and a page's
    // area, in the job's font; the number of pages.
    virtual int32_t pages_layout(TextPrintJob& job, Canvas& printer, const Rect& area) = 0;
    // Paints the page (1-based) into the area, on the printer's canvas or on a preview mapped to it.
    virtual void page_paint(Canvas& canvas, int32_t page, const Rect& area) = 0;
    // After the pages, printed or previewed, whether or not that went well.
    virtual void pages_done() { }
};

// Prints (or previews) the pages of the job's range, with the job's header and footer, into the area the
// margins leave; the job's page count is set.
bool pages_print(PrintPages& pages, TextPrintJob& job);

// Prints (or previews) a text box's text in the job's font and line spacing, its lines wrapped at words
// to the area; the box gets its own font, spacing, wrapping, canvas and width back afterwards.
bool text_box_print(TextBox& box, TextPrintJob& job);
// The same for a text, narrow or UTF-16 by the job's encoding, its trailing white space left out.
bool text_print(const String& text, TextPrintJob& job);

struct ImagePrintJob : PrintJobBase {
    String document_name; // narrow
    CommandImage image;
};

// The rectangle an image of w x h takes in the area: the area's width unless that makes it too tall,
// centred.
Rect image_fit_rect(const Rect& area, int32_t width, int32_t height);
// Prints (or previews) the image fitted into the area; false for an empty image.
bool image_print(ImagePrintJob& job);
