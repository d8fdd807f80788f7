/*
 * Shows a print job page by page in a window and prints pages from it. The window keeps page, zoom
 * and scroll values; a paint hands them to the job's page_render, which points the borrowed
 * TextPrintJob at the screen canvas and calls job_run, the same step that real printing uses.
 * Toolbar buttons, keys and the page and zoom fields go through the window's command, which
 * changes those values and invalidates the pane. Printing everything is left to the caller of run,
 * as in the tree's dialog at work here: options, then the preview if chosen, then the printing.
 */
#include "framework/dialogs/print/print_preview.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/controls/window.h"
#include "framework/core/number_text.h"
#include "framework/core/settings_archive.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/print/print_options.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/messages.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

namespace cmd = print_preview_command;

// Fills the parts of the pane without a page: the corner between the bars, and the page area while
// no job is set.
constexpr Color NO_PAGE_COLOR = 0x000000;
constexpr uint32_t ROW_LABEL = 0x410000;
constexpr int32_t PAGE_DIGITS = 5;

// Reads the number at the start of the text and ignores the rest, so the page field's own "3/12"
// gives 3. strtod leaves `end` at the start when it finds no number; ok is then false, which tells
// an empty text from a typed 0.
double text_number(const String& text, bool& ok)
{
    char* end = nullptr;
    const double value = std::strtod(text.data(), &end);
    ok = end != text.data();
    return value;
}

} // namespace

// ---- The text job ----

PagesPrintPreviewJob::PagesPrintPreviewJob(TextPrintJob& job, PrintPages* pages)
    : m_job(job)
    , m_pages(pages)
{
}

// Without pages this answers false. The text and tree jobs pass null pages to the constructor and
// override this method instead.
bool PagesPrintPreviewJob::job_run()
{
    return m_pages && ::pages_print(*m_pages, m_job);
}

Size PagesPrintPreviewJob::page_render(Canvas& canvas, int32_t page, double zoom, bool outline, Point origin)
{
    // The preview lays the pages out on the job's own printer device.
    if (os::is_null(m_job.printer_canvas.hdc_get()) && !print_device_create(m_job))
        return Size { 0, 0 };
    const int32_t first = m_job.first_page, last = m_job.last_page;
    m_job.first_page = m_job.last_page = page;
    m_job.preview_canvas = &canvas;
    m_job.preview_scale = zoom;
    m_job.preview_origin = origin;
    m_job.draw_margins = outline;
    (void)job_run();
    // The canvas belongs to the current paint, so the job must not keep pointing at it. A set
    // preview canvas is also what makes job_run preview instead of print.
    m_job.preview_canvas = nullptr;
    m_job.first_page = first;
    m_job.last_page = last;
    // Converts page_size from printer dots to canvas pixels. With a 600 dpi printer, a 96 dpi
    // canvas and zoom 0.5 the factor is 96 * 0.5 / 600 = 0.08, so a page 5100 dots wide becomes
    // 408 pixels wide. The max prevents a division by zero for a device that reports 0.
    const int32_t printer_dpi
        = std::max(1, os::device_caps_get(m_job.printer_canvas.hdc_get(), os::LOGPIXELSX));
    const double factor = canvas.dpi_x_get() * zoom / printer_dpi;
    return Size { int32_t(std::lround(m_job.page_size.width * factor)),
        int32_t(std::lround(m_job.page_size.height * factor)) };
}

int32_t PagesPrintPreviewJob::page_count_get() const
{
    return m_job.page_count > 0 ? m_job.page_count : PRINT_PREVIEW_PAGES_UNKNOWN;
}

// Works on the same job as the preview, so the preview canvas and the margin outline are switched
// off first. The caller's page range is put back whether or not printing worked.
bool PagesPrintPreviewJob::pages_print(int32_t from, int32_t to)
{
    const int32_t first = m_job.first_page, last = m_job.last_page;
    m_job.first_page = from;
    m_job.last_page = to;
    m_job.preview_canvas = nullptr;
    m_job.draw_margins = false;
    // The preview's device is given up: printing makes the device of the chosen printer afresh.
    m_job.printer_canvas.release();
    const bool ok = job_run();
    m_job.first_page = first;
    m_job.last_page = last;
    return ok;
}

TextPrintPreviewJob::TextPrintPreviewJob(TextPrintJob& job, const String& text)
    : PagesPrintPreviewJob(job, nullptr)
    , m_text(text)
{
}

bool TextPrintPreviewJob::has_content() const
{
    return m_job.text_encoding == 2 ? m_text.length_wide() > 0 : m_text.length() > 0;
}

bool TextPrintPreviewJob::job_run()
{
    return text_print(m_text, m_job);
}

// ---- The tree's "Print tree" ----

namespace {

// The text print options titled "Print Tree", without a line spacing, and for a tree that can collapse
// the choice of its collapsed branches.
class TreePrintWindow final : public PrintTextWindow {
public:
    // The base constructor has already run, so these lines replace its caption, settings group and
    // line spacing choice. They must be set before run builds the controls.
    TreePrintWindow(TextPrintJob& job, TreeControl& tree)
        : PrintTextWindow(job)
        , m_tree(tree)
    {
        caption = String("Print Tree");
        group = "PrintTree";
        show_line_spacing = false;
    }
    // A tree that cannot collapse gets no checkbox; m_all then stays null and all_get answers
    // false.
    void controls_add(DialogBuilder& builder) override
    {
        if (!m_tree.collapsable_get())
            return;
        m_all = builder.checkbox_add(ROW_NEW, String("Print collapsed branches too"));
        m_all->balloon_help_set("Collapsed Branches",
            "If checked, the branches inside collapsed branches are printed as well, as if every branch were "
            "expanded.",
            nullptr, 0);
        m_all->checked_set(m_tree.print_all_get(), 0);
    }
    bool all_get() const { return m_all && m_all->checked_get(); }

private:
    TreeControl& m_tree;
    CheckboxControl* m_all = nullptr;
};

// The tree's pages in the preview.
class TreePreviewJob final : public PagesPrintPreviewJob {
public:
    TreePreviewJob(TextPrintJob& job, TreeControl& tree)
        : PagesPrintPreviewJob(job, nullptr)
        , m_tree(tree)
    {
    }

protected:
    // page_render and pages_print set m_job up before they call this, so the same call to the tree
    // draws a preview page or prints.
    bool job_run() override { return m_tree.print(m_job); }

private:
    TreeControl& m_tree;
};

} // namespace

// The checkbox value goes to the tree before either path, so the preview and the printing cover
// the same branches. With a preview, the && lets the printing start only after "Print All";
// leaving by Exit returns false, as a failed print does.
bool tree_print_dialog_run(TreeControl& tree, TextPrintJob& job)
{
    WindowBase* const owner = tree.window_get();
    TreePrintWindow options(job, tree);
    if (!options.run(owner))
        return false;
    tree.print_all_set(options.all_get());
    if (!options.preview_get())
        return tree.print(job);
    // The preview first; closing it ends the printing, "Print All" prints the whole tree.
    TreePreviewJob preview_job(job, tree);
    PrintPreviewWindow preview;
    return preview.run(owner, preview_job) && preview_job.pages_print(job.first_page, job.last_page);
}

// ---- The page range ----

const char* page_range_complaint(int32_t first, int32_t last, int32_t count)
{
    // The first failed test decides the text. For 5 pages, 0 to 9 complains of the beginning page
    // only, 2 to 9 of the ending page, and 4 to 2 of the order.
    if (first < 1 || first > count)
        return "The beginning page number is illegal.";
    if (last < 1 || last > count)
        return "The ending page number is illegal.";
    if (first > last)
        return "The beginning page number cannot be greater than the ending page number.";
    return nullptr;
}

// The count is raised to at least 1 so that 1..m_count is a proper range even for a count of 0.
// The fields start out covering the whole document, 1 to 12 for 12 pages.
PageRangeDialog::PageRangeDialog(int32_t page_count)
    : m_count(std::max(1, page_count))
    , m_last_value(std::max(1, page_count))
{
    DialogBuilder& b = builder_get();
    b.text_add(ROW_NEW, String("Enter the beginning and ending page numbers that you want to print."));
    b.label_add(ROW_LABEL, String("First page:"));
    m_first = b.editbox_add(0);
    m_first->limit_set(PAGE_DIGITS);
    m_first->number_range_set(1, m_count);
    m_first->text_set("1");
    b.label_add(ROW_LABEL, String("Last page:"));
    m_last = b.editbox_add(0);
    m_last->limit_set(PAGE_DIGITS);
    m_last->number_range_set(1, m_count);
    m_last->text_set(std::to_string(m_count).c_str());
    b.buttons_standard_add(standard_buttons::OK_DEFAULT);
    b.focus_control_set(m_first);
}

// atoi gives 0 for an empty field or one without a number, and the range test refuses 0, so a
// missing number needs no test of its own. The values read here are the ones first_get and
// last_get return after the dialog closes.
bool PageRangeDialog::ok_pressed()
{
    m_first_value = std::atoi(m_first->text_get().data());
    m_last_value = std::atoi(m_last->text_get().data());
    const char* complaint = page_range_complaint(m_first_value, m_last_value, m_count);
    if (!complaint)
        return false;
    // The tests run in the order of page_range_complaint, so the text lands on the field it speaks
    // of. When only the order is wrong, as in 4 to 2, neither field is singled out and a message
    // box shows the text.
    if (m_first_value < 1 || m_first_value > m_count)
        m_first->error_report(String(complaint), String());
    else if (m_last_value < 1 || m_last_value > m_count)
        m_last->error_report(String(complaint), String());
    else
        message_box_show(String("Error"), String(complaint), 0, this, 0);
    return true; // the dialog stays open
}

bool PageRangeDialog::run_for(WindowBase* owner)
{
    return run_modal(owner, String("Print Page Range")) == DIALOG_RESULT_OK;
}

// ---- The window ----

PrintPreviewWindow::PrintPreviewWindow()
{
    m_vertical.vertical_set(true);
    m_horizontal.vertical_set(false);
    m_pane.on_paint = [this](Canvas& canvas, const Rect& area) { page_paint(canvas, area); };
    m_pane.on_button = [this](int32_t x, int32_t y, bool down) {
        m_dragging = down;
        m_drag_start = Point { x, y };
        if (down)
            capture_push(&m_pane);
        else
            capture_pop();
        return true;
    };
    m_pane.on_move = [this](int32_t x, int32_t y, uint32_t flags) {
        if (!m_dragging || !(flags & INPUT_LEFT_BUTTON))
            return false;
        // The page follows the pointer: both bars move by the pointer's travel.
        m_horizontal.value_set(m_horizontal.value_get() - (x - m_drag_start.x), false);
        m_vertical.value_set(m_vertical.value_get() - (y - m_drag_start.y), false);
        // The start moves along with the pointer, so a move counts only its own travel. Dragging
        // from x = 100 to 110 lowers the horizontal value by 10, and going on to 115 lowers it by
        // 5 more, not by 15.
        m_drag_start = Point { x, y };
        m_pane.invalidate();
        return true;
    };
    // The bars lie inside the pane's rectangle, so the pointer is compared with the horizontal
    // bar's bounds here; anywhere else the wheel scrolls vertically.
    m_pane.on_wheel = [this](int32_t x, int32_t y, double delta) {
        const Rect h = m_horizontal.bounds_get();
        const bool over_horizontal = x >= h.left && x <= h.right && y >= h.top && y <= h.bottom;
        return (over_horizontal ? m_horizontal : m_vertical).wheel(x, y, delta);
    };
    m_pane.cursor_set(os::IDC_SIZEALL);
    control_attach(&m_pane);
    control_attach(&m_vertical);
    control_attach(&m_horizontal);
}

// The three controls are members and are destroyed before the ToolFrameWindow base, so they are
// detached while they still exist.
PrintPreviewWindow::~PrintPreviewWindow()
{
    control_detach(&m_horizontal);
    control_detach(&m_vertical);
    control_detach(&m_pane);
}

// A toolbar that already has items is left alone, so single_page and no_navigation must be set
// before the first call. With no_navigation m_page_field stays null, which is why its users test
// it.
void PrintPreviewWindow::toolbar_build()
{
    Toolbar& bar = toolbar();
    if (bar.item_count() > 0)
        return;
    auto image_button = [&](const char* image, int32_t command, const char* tip, const char* caption) {
        if (!bar.button_add(stock_image_shared(image), command, 0, String(tip), String(caption), 0))
            bar.item_add(ToolItem::KIND_BUTTON, command, 0, String(tip), String(caption), 0);
    };
    auto glyph_button
        = [&](int32_t glyph, int32_t command, const char* tip, const char* caption, bool repeat) {
              ToolItem* item = bar.button_add_glyph(glyph, command, 0, String(tip), String(caption), 0);
              if (item && repeat)
                  item->repeat_interval = PRINT_PREVIEW_REPEAT_MS;
          };
    image_button("Accept", cmd::PRINT_ALL, "Print the entire document.", "Print All");
    if (!single_page) {
        bar.gap_after_last();
        bar.item_add(ToolItem::KIND_BUTTON, cmd::PRINT_PAGE, 0, String("Print just the current page."),
            String("Print Page"), 0);
        bar.item_add(ToolItem::KIND_BUTTON, cmd::PRINT_RANGE, 0,
            String("Print a page range of your choosing."), String("Print Page Range"), 0);
    }
    bar.gap_after_last();
    image_button("Exit", cmd::EXIT, "Exit without printing.", "Exit");
    if (!no_navigation) {
        bar.gap_after_last();
        bar.text_add(String(" Page: "), 0);
        glyph_button(64, cmd::FIRST_PAGE, "Go to the first page.", "First Page", false);
        glyph_button(27, cmd::PREVIOUS_PAGE, "Go to the previous page.", "Previous Page", true);
        m_page_field = static_cast<ComboboxControl*>(
            bar.combobox_add(15, cmd::PAGE_FIELD, String("Page"), String("Page"), 0)->control.get());
        glyph_button(23, cmd::NEXT_PAGE, "Go to the next page.", "Next Page", true);
        glyph_button(62, cmd::LAST_PAGE, "Go to the last page.", "Last Page", false);
    }
    bar.gap_after_last();
    bar.text_add(String(" Zoom: "), 0);
    glyph_button(3, cmd::ZOOM_OUT, "Make the page appear smaller.", "Zoom Out", true);
    m_zoom_field = static_cast<ComboboxControl*>(
        bar.combobox_add(10, cmd::ZOOM_FIELD, String("Zoom"), String("Zoom"), 0)->control.get());
    glyph_button(2, cmd::ZOOM_IN, "Make the page appear larger.", "Zoom In", true);
    page_field_update();
    zoom_field_update();
}

bool PrintPreviewWindow::run(WindowBase* owner, PrintPreviewJob& job)
{
    if (!job.has_content())
        return false;
    toolbar_build();
    job_set(&job);
    size_default_fraction_set(0.85);
    const int32_t result = frame_run(owner, String("Print Preview"), "PrintPreview");
    // The job belongs to the caller and may be gone after run returns. Without a job, page_paint
    // draws no page and pages_print does nothing.
    m_job = nullptr;
    return result == DIALOG_RESULT_OK;
}

void PrintPreviewWindow::job_set(PrintPreviewJob* job)
{
    m_job = job;
    m_page = 1;
    m_page_count = job ? job->page_count_get() : PRINT_PREVIEW_PAGES_UNKNOWN;
    page_field_update();
    m_pane.invalidate();
}

// Clamping comes before the comparison, so a step back from page 1 ends on page 1 again and
// returns false without a repaint.
bool PrintPreviewWindow::page_set(int32_t page)
{
    page = std::clamp(page, 1, std::max(1, m_page_count));
    if (page == m_page)
        return false;
    m_page = page;
    page_field_update();
    m_pane.invalidate();
    return true;
}

// Because of the clamp, a step down from 0.1 gives 0, comes back as 0.1 and returns false without
// a repaint.
bool PrintPreviewWindow::zoom_set(double zoom)
{
    // Steps of a tenth keep to two decimals, so that 9.95 + 0.1 reads 10 and not 10.05.
    zoom = std::clamp(std::round(zoom * 100) / 100, PRINT_PREVIEW_ZOOM_MIN, PRINT_PREVIEW_ZOOM_MAX);
    if (zoom == m_zoom)
        return false;
    m_zoom = zoom;
    zoom_field_update();
    m_pane.invalidate();
    return true;
}

void PrintPreviewWindow::page_field_update()
{
    if (!m_page_field)
        return;
    String text(std::to_string(m_page).c_str());
    if (m_page_count != PRINT_PREVIEW_PAGES_UNKNOWN)
        text.append(String(("/" + std::to_string(m_page_count)).c_str()));
    m_page_field->text_set(text.data());
}

void PrintPreviewWindow::zoom_field_update()
{
    if (m_zoom_field)
        m_zoom_field->text_set(decimal_text(m_zoom).data());
}

void PrintPreviewWindow::pages_print(int32_t from, int32_t to)
{
    if (to < from || !m_job)
        return;
    (void)m_job->pages_print(from, to);
    m_pane.invalidate();
}

// The dialog checks both numbers against the page count, so nothing is asked until page_paint has
// learned the count from the job.
void PrintPreviewWindow::page_range_print()
{
    if (m_page_count < 1 || m_page_count == PRINT_PREVIEW_PAGES_UNKNOWN)
        return;
    PageRangeDialog dialog(m_page_count);
    if (dialog.run_for(this))
        pages_print(dialog.first_get(), dialog.last_get());
}

bool PrintPreviewWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case cmd::ZOOM_IN:
        zoom_step(PRINT_PREVIEW_ZOOM_STEP);
        return true;
    case cmd::ZOOM_OUT:
        zoom_step(-PRINT_PREVIEW_ZOOM_STEP);
        return true;
    case cmd::REPAINT:
        m_pane.invalidate();
        return true;
    case cmd::PREVIOUS_PAGE:
        page_step(-1);
        return true;
    case cmd::NEXT_PAGE:
        page_step(1);
        return true;
    case cmd::FIRST_PAGE:
        page_set(1);
        return true;
    case cmd::LAST_PAGE:
        page_set(m_page_count);
        return true;
    case cmd::PRINT_PAGE:
        pages_print(m_page, m_page);
        return true;
    case cmd::PRINT_RANGE:
        page_range_print();
        return true;
    // Only ends the window. run then returns true, and its caller prints the job.
    case cmd::PRINT_ALL:
        frame_end(DIALOG_RESULT_OK);
        return true;
    case cmd::EXIT:
        frame_end(DIALOG_RESULT_CANCEL);
        return true;
    // An untouched "3/12" on page 3 asks for page 3 and changes nothing; a text without a number
    // leaves the page as it is.
    case cmd::PAGE_FIELD:
        if (m_page_field) {
            bool ok = false;
            const double page = text_number(m_page_field->text_get(), ok);
            if (ok)
                page_set(int32_t(page));
        }
        return true;
    case cmd::ZOOM_FIELD:
        if (m_zoom_field) {
            bool ok = false;
            const double zoom = text_number(m_zoom_field->text_get(), ok);
            if (ok)
                zoom_set(zoom);
        }
        return true;
    default:
        return ToolFrameWindow::command(id, argument);
    }
}

bool PrintPreviewWindow::key_char(int32_t key, uint32_t modifiers)
{
    if ((modifiers & 0x7) == 0) {
        switch (key) {
        case '+':
            return command(cmd::ZOOM_IN, 0);
        case '-':
            return command(cmd::ZOOM_OUT, 0);
        case KEY_PAGE_UP:
            return command(cmd::PREVIOUS_PAGE, 0);
        case KEY_PAGE_DOWN:
            return command(cmd::NEXT_PAGE, 0);
        default:
            break;
        }
    }
    return ToolFrameWindow::key_char(key, modifiers);
}

// When storing, the current zoom is written. A loaded value goes through zoom_set, so a stored 25
// is limited to 10 and the zoom field follows.
void PrintPreviewWindow::frame_settings_exchange(SettingsArchive& archive)
{
    Var scale(m_zoom);
    if (archive.exchange("Scale", scale) && !archive.is_storing())
        zoom_set(scale.to_double());
    (void)archive.bool_exchange("Outline", outline);
}

// Edges are inclusive here: with a bar width of 17 and area.right at 799, the vertical bar takes
// 783 to 799 and the page area ends at 782. The pane covers the whole area, bars included, and
// page_paint fills the corner where the bars meet.
void PrintPreviewWindow::frame_layout(const Rect& area)
{
    const int32_t bar = m_vertical.width_preferred_get();
    m_vertical.rect_set(Rect(area.right - bar + 1, area.top, area.right, area.bottom - bar));
    m_horizontal.rect_set(Rect(area.left, area.bottom - bar + 1, area.right - bar, area.bottom));
    m_corner = Rect(area.right - bar + 1, area.bottom - bar + 1, area.right, area.bottom);
    m_page_area = Rect(area.left, area.top, area.right - bar, area.bottom - bar);
    m_pane.rect_set(Rect(area.left, area.top, area.right, area.bottom));
}

void PrintPreviewWindow::page_paint(Canvas& canvas, const Rect&)
{
    (void)rect_fill(canvas, m_corner, NO_PAGE_COLOR);
    const Rect area = m_page_area;
    if (!m_job) {
        (void)rect_fill(canvas, area, NO_PAGE_COLOR);
        return;
    }
    (void)rect_fill(canvas, area, Color(0x808080));
    canvas.clip_push_rect(area);
    // Scrolling moves the page's corner up and left of the area: a horizontal value of 100 starts
    // the page 100 pixels left of it, and the clip cuts off what lies outside.
    const Point origin { area.left - m_horizontal.value_get(), area.top - m_vertical.value_get() };
    const Size size = m_job->page_render(canvas, m_page, m_zoom, outline, origin);
    canvas.clip_pop();
    // The page's size is known only after it is drawn, so the bars are set up here. The min pulls
    // a scroll value back when a smaller zoom shrinks the page. A page 816 pixels wide scrolls by
    // 816 / 50 = 16 per line and 816 / 9 = 90 per page. A size of (0, 0) leaves the bars as they
    // were.
    if (size.width > 0 && size.height > 0) {
        m_horizontal.state_set(0, size.width, area.width(), std::min(m_horizontal.value_get(), size.width));
        m_vertical.state_set(0, size.height, area.height(), std::min(m_vertical.value_get(), size.height));
        m_horizontal.line_distance_set(std::max(1, size.width / 50));
        m_vertical.line_distance_set(std::max(1, size.height / 50));
        m_horizontal.page_distance_set(std::max(1, size.width / 9));
        m_vertical.page_distance_set(std::max(1, size.height / 9));
    }
    // Drawing a page can be what tells the job its page count, so the count is compared after
    // page_render.
    const int32_t count = m_job->page_count_get();
    if (count != m_page_count) {
        m_page_count = count;
        page_field_update();
    }
}
