#pragma once
// The print preview: a print job shown page by page before it is printed, with a toolbar for printing
// (everything, the current page or a page range), page navigation and zoom; and PageRangeDialog, which
// asks for the first and last page of a range.
//
// What a page looks like is the job's business (PrintPreviewJob); the window keeps the page, the zoom,
// the scroll position and the "Outline printable area" option, and hands the job the pages to print.

#include "framework/controls/scrollbar.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/tool_frame_window.h"
#include "framework/drawing/printing.h"

#include <cstdint>
#include <memory>

class ComboboxControl;
class EditboxControl;

inline constexpr int32_t PRINT_PREVIEW_PAGES_UNKNOWN = 0x7fffffff;
inline constexpr double PRINT_PREVIEW_ZOOM_MIN = 0.1;
inline constexpr double PRINT_PREVIEW_ZOOM_MAX = 10.0;
inline constexpr double PRINT_PREVIEW_ZOOM_STEP = 0.1;
inline constexpr int32_t PRINT_PREVIEW_REPEAT_MS = 180;

namespace print_preview_command {
inline constexpr int32_t PRINT_ALL = 11021;
inline constexpr int32_t EXIT = 11022;
inline constexpr int32_t ZOOM_IN = 11013;
inline constexpr int32_t ZOOM_OUT = 11014;
inline constexpr int32_t REPAINT = 11016;
inline constexpr int32_t PREVIOUS_PAGE = 11179;
inline constexpr int32_t NEXT_PAGE = 11180;
inline constexpr int32_t FIRST_PAGE = 11368;
inline constexpr int32_t LAST_PAGE = 11369;
inline constexpr int32_t PRINT_PAGE = 11467;
inline constexpr int32_t PRINT_RANGE = 11520;
inline constexpr int32_t PAGE_FIELD = 11521; // the page drop-down's own command
inline constexpr int32_t ZOOM_FIELD = 11522; // the zoom drop-down's own command
} // namespace print_preview_command

// What the preview shows and prints.
class PrintPreviewJob {
public:
    virtual ~PrintPreviewJob() = default;
    // False for a job with nothing to print (the preview then does not open).
    virtual bool has_content() const { return true; }
    // Draws the page (1-based) at the zoom with its top left corner at `origin` (canvas pixels); the
    // page's size in pixels, (0, 0) when it has none.
    virtual Size page_render(Canvas& canvas, int32_t page, double zoom, bool outline, Point origin) = 0;
    // The page count once known, else PRINT_PREVIEW_PAGES_UNKNOWN.
    virtual int32_t page_count_get() const = 0;
    // Prints the pages from..to (1-based); false, reported, when printing fails.
    virtual bool pages_print(int32_t from, int32_t to) = 0;
};

// A document that paints its own pages (PrintPages of the drawing layer) as a print job: previewed on
// the screen on the job's own printer device, printed to the print system.
class PagesPrintPreviewJob : public PrintPreviewJob {
public:
    PagesPrintPreviewJob(TextPrintJob& job, PrintPages* pages);
    Size page_render(Canvas& canvas, int32_t page, double zoom, bool outline, Point origin) override;
    int32_t page_count_get() const override;
    bool pages_print(int32_t from, int32_t to) override;

protected:
    // Prints the job as it is set up, or previews it when it has a preview canvas.
    virtual bool job_run();
    TextPrintJob& m_job;

private:
    PrintPages* m_pages;
};

// A text as a print job (TextPrintJob of the drawing layer).
class TextPrintPreviewJob : public PagesPrintPreviewJob {
public:
    TextPrintPreviewJob(TextPrintJob& job, const String& text);
    bool has_content() const override;

protected:
    bool job_run() override;

private:
    String m_text;
};

// The complaint about a page range for a document of `count` pages; null when it is good.
const char* page_range_complaint(int32_t first, int32_t last, int32_t count);

class PageRangeDialog : public DialogWindow {
public:
    explicit PageRangeDialog(int32_t page_count);
    int32_t first_get() const { return m_first_value; }
    int32_t last_get() const { return m_last_value; }
    EditboxControl* first_field_get() const { return m_first; }
    EditboxControl* last_field_get() const { return m_last; }
    // Runs the dialog; true with a good range accepted.
    bool run_for(WindowBase* owner);

protected:
    bool ok_pressed() override;

private:
    int32_t m_count = 1;
    EditboxControl* m_first = nullptr;
    EditboxControl* m_last = nullptr;
    int32_t m_first_value = 1;
    int32_t m_last_value = 1;
};

class PrintPreviewWindow : public ToolFrameWindow {
public:
    PrintPreviewWindow();
    ~PrintPreviewWindow() override;

    bool single_page = false; // no "Print Page" and "Print Page Range"
    bool no_navigation = false; // no page controls
    bool outline = false; // "Outline printable area"

    int32_t page_get() const { return m_page; }
    int32_t page_count_get() const { return m_page_count; }
    double zoom_get() const { return m_zoom; }
    ComboboxControl* page_field_get() const { return m_page_field; }
    ComboboxControl* zoom_field_get() const { return m_zoom_field; }
    ScrollbarControl& vertical_bar_get() { return m_vertical; }
    ScrollbarControl& horizontal_bar_get() { return m_horizontal; }
    Rect page_area_get() const { return m_page_area; }

    // Shows the job; true when the window ended with "Print All". A job without content returns false
    // at once.
    bool run(WindowBase* owner, PrintPreviewJob& job);
    bool page_set(int32_t page);
    bool page_step(int32_t delta) { return page_set(m_page + delta); }
    bool zoom_set(double zoom);
    bool zoom_step(double delta) { return zoom_set(m_zoom + delta); }
    // Prints a range through the job (nothing for to < from).
    virtual void pages_print(int32_t from, int32_t to);
    // Asks for a page range and prints it; nothing while the count is below 1.
    void page_range_print();

    bool command(int32_t id, os::LParam argument) override;
    bool key_char(int32_t key, uint32_t modifiers) override;
    void frame_settings_exchange(SettingsArchive& archive) override;
    void frame_layout(const Rect& area) override;

    // Builds the toolbar (run does it too).
    void toolbar_build();
    // The job shown, for callers that drive the window without running it.
    void job_set(PrintPreviewJob* job);

private:
    void page_field_update();
    void zoom_field_update();
    void page_paint(Canvas& canvas, const Rect& area);

    int32_t m_page = 1;
    int32_t m_page_count = PRINT_PREVIEW_PAGES_UNKNOWN;
    double m_zoom = 1.0;
    PrintPreviewJob* m_job = nullptr;
    ComboboxControl* m_page_field = nullptr;
    ComboboxControl* m_zoom_field = nullptr;
    ScrollbarControl m_vertical;
    ScrollbarControl m_horizontal;
    FramePaneControl m_pane;
    Rect m_page_area;
    Rect m_corner;
    Point m_drag_start;
    bool m_dragging = false;
};
