/*
 * Prints text boxes and images as PDF documents through a modelled printer device, or paints the
 * same pages on a preview canvas. A print runs in a fixed order: job_begin makes the device and
 * starts the document, pages are painted, document_end finishes it, the device is released, and
 * spool_submit hands a spool file to the print system. A failure while the document is being
 * printed goes to job_abandon, which drops the device, the spool file and a file chosen just for
 * this print. A preview needs a device made beforehand, because layout is measured on it, and
 * leaves that device open.
 */
#include "framework/drawing/printing.h"

#include "framework/core/code_page.h"
#include "framework/core/date_locale.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/text_box.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/drawing/printer.h"
#include "framework/os/text_shown.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Both hooks may stay empty: errors then go to stderr, and print_destination_choose asks nothing
// and reports success with an empty path.
PrinterErrorDisplay g_error_display;
PrintFileChooser g_file_chooser;

std::u16string u16_of(const String& wide)
{
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

String wide_string_of(const std::u16string& text)
{
    String out;
    // set_length counts bytes, so the number of 16-bit units is doubled.
    if (!text.empty())
        std::memcpy(out.set_length(int32_t(text.size() * 2)), text.data(), text.size() * 2);
    return out;
}

// Narrow (ANSI) text as UTF-16.
std::u16string printing_wide_of(const String& text)
{
    String wide;
    multibyte_to_wide(text.data(), text.length(), wide, 0);
    return u16_of(wide);
}

std::u16string ascii16(const std::string& text)
{
    // Widens byte by byte, which is right only for ASCII, such as the digits of a page number.
    return std::u16string(text.begin(), text.end());
}

void replace_all(std::u16string& text, const std::u16string& field, const std::u16string& value)
{
    // The search goes on behind the inserted value, so a value that contains its own field cannot
    // loop for ever. The field must not be empty, since an empty one is found at every position.
    for (size_t at = text.find(field); at != std::u16string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
}

void preview_begin(PrintJobBase& job)
{
    Canvas& preview = *job.preview_canvas;
    const os::DeviceContextHandle dc = preview.hdc_get();
    const os::DeviceContextHandle printer_dc = job.printer_canvas.hdc_get();
    const Size printer_dpi { os::device_caps_get(printer_dc, os::LOGPIXELSX),
        os::device_caps_get(printer_dc, os::LOGPIXELSY) };
    // Printer pixels become the logical units of the preview, so layout made for the printer can
    // be painted unchanged. With a 600 dpi printer, a 96 dpi preview and scale 0.5, 600 units
    // cover 48 preview pixels.
    const Size viewport { int32_t(std::lround(os::device_caps_get(dc, os::LOGPIXELSX) * job.preview_scale)),
        int32_t(std::lround(os::device_caps_get(dc, os::LOGPIXELSY) * job.preview_scale)) };
    const Point origin { int32_t(job.preview_origin.x * preview.scale_x_get()),
        int32_t(job.preview_origin.y * preview.scale_y_get()) };
    // The caller must balance this push with mapping_pop once the page is painted, as pages_print
    // and image_print do.
    preview.mapping_push();
    preview.mapping_anisotropic_set();
    preview.extents_set(viewport, printer_dpi);
    // Fonts are sized as on the printer: logical units are the printer's pixels.
    preview.point_scale_set(job.printer_canvas.point_scale_get());
    os::window_origin_set(dc, os::Point { 0, 0 });
    os::viewport_origin_set(dc, os::Point { origin.x, origin.y });
    const Size page = job.printer_canvas.page_size_get();
    const os::BrushHandle white = os::brush_solid_create(0xFFFFFF);
    os::fill_rect(dc, os::Rect { 0, 0, page.width, page.height }, white);
    os::object_delete(os::object_of(white));
    job.page_size = page;
    // Keeps text from filling its background over what is already on the page.
    os::bk_mode_set(dc, os::TRANSPARENT);
}

void margins_draw(const PrintJobBase& job, os::DeviceContextHandle dc)
{
    auto outline = [&](const Rect& r, int style, os::Color colour) {
        const os::PenHandle pen = os::pen_create(style, 1, colour);
        const os::ObjectHandle old_pen = os::object_select(dc, os::object_of(pen));
        // The null brush leaves the inside unfilled, so the outline does not cover the page.
        const os::ObjectHandle old_brush = os::object_select(dc, os::stock_object_get(os::NULL_BRUSH));
        // The platform's rectangle leaves out its right and bottom edges while Rect includes them,
        // hence the + 1.
        os::rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
        os::object_select(dc, old_brush);
        // The old pen goes back before the new one is deleted, because a pen must not be deleted
        // while it is selected into a context.
        os::object_select(dc, old_pen);
        os::object_delete(os::object_of(pen));
    };
    const Rect area = print_area_get(job);
    outline(area, 1, 0x0000FF);
    const Rect printable = job.printer_canvas.printable_rect_get();
    // The two differ when at least one margin reaches further in than the unprintable edge; when
    // they are equal a second outline would only cover the first.
    if (!(printable == area))
        outline(printable, 2, 0xFF0000);
}

void spool_file_remove(PrintJobBase& job)
{
    if (!job.spool_path.is_empty())
        ::unlink(job.spool_path.data());
    // Clearing the path makes a second call do nothing. Only the job's own spool file is deleted
    // here, never a file named in output_path.
    job.spool_path.empty();
}

// A file chosen for the print that ended is not the job's for the next one.
void output_chosen_forget(PrintJobBase& job)
{
    if (job.output_chosen)
        job.output_path.empty();
    job.output_chosen = false;
}

bool spool_submit(PrintJobBase& job)
{
    output_chosen_forget(job);
    // Without a spool file the document has already been written to the output file, so there is
    // nothing to submit and the print counts as done.
    if (job.spool_path.is_empty())
        return true;
    std::string error;
    const bool done = os::print_file_submit(job.spool_path.data(), job.printer_name.data(), &error);
    // The file goes whether or not the submission worked, so the print system must be finished
    // with it when print_file_submit returns. A failed print cannot be submitted again from it.
    spool_file_remove(job);
    if (!done) {
        const std::string message = "Error submitting printer job.\r\n\r\n" + error;
        printer_error_show(job.owner, message.c_str(), true);
    }
    return done;
}

} // namespace

// ---- The printer error report
// ------------------------------------------------------------------------------

void printer_error_display_set(PrinterErrorDisplay display)
{
    g_error_display = std::move(display);
}

bool printer_error_show(os::WindowHandle owner, const char* message, bool always)
{
    // With always false this is a check as well as a report: when the last error has no text,
    // nothing is shown and the result is false.
    const String system_text = error_text_get(last_error_get());
    if (system_text.is_empty() && !always)
        return false;
    std::string text = message != nullptr ? message : "";
    text.append(system_text.data(), size_t(system_text.length()));
    // Messages end in a blank line that separates them from the system text. When that text is
    // empty the trailing breaks are removed here, as are any that end the system text itself.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (g_error_display)
        g_error_display(owner, String("Printer Error"), String(text.c_str()));
    else
        std::fprintf(
            stderr, "Printer Error: %s\n", os::text_line_shown(text, os::LineBreaks::Joined).c_str());
    return true;
}

// ---- Printing without a print system
// --------------------------------------------------------------------------

void print_file_chooser_set(PrintFileChooser chooser)
{
    g_file_chooser = std::move(chooser);
}

bool print_destination_choose(os::WindowHandle owner, const String& document_name_wide, String& path)
{
    path.empty();
    // True with an empty path means that no file needs naming. Callers must therefore look at the
    // path as well as the result; false means the user was asked and gave none.
    if (os::print_system_present() || !g_file_chooser)
        return true;
    return g_file_chooser(owner, document_name_wide, path) && !path.is_empty();
}

// ---- The modelled device
// -------------------------------------------------------------------------------------

PaperSize paper_for_locale(const char* locale_name)
{
    static const char* const LETTER_TERRITORIES[] = { "_US", "_CA", "_MX", "_CL", "_CO", "_VE", "_PH", "_PR",
        "_GT", "_SV", "_CR", "_PA", "_NI", "_DO", "_BZ" };
    const std::string name = locale_name != nullptr ? locale_name : "";
    for (const char* territory : LETTER_TERRITORIES) {
        const size_t at = name.find(territory);
        // The territory must end the name or stand before '.' or '@'. In "en_US.UTF-8" it is found
        // at 2 and position 5 holds '.', so the paper is Letter; a longer word that merely starts
        // with the same letters does not match.
        if (at != std::string::npos && (at + 3 == name.size() || name[at + 3] == '.' || name[at + 3] == '@'))
            return PaperSize { 8.5, 11.0, "Letter" };
    }
    return PaperSize {};
}

PaperSize paper_default()
{
    // The usual locale precedence: LC_ALL overrides the category, and LANG is the last resort. The
    // first variable that is not empty decides alone, even when it does not lead to Letter.
    for (const char* variable : { "LC_ALL", "LC_PAPER", "LANG" }) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0)
            return paper_for_locale(value);
    }
    return PaperSize {};
}

PrintJobBase::~PrintJobBase()
{
    // Covers a job that made a device and never submitted its file, as after a preview.
    spool_file_remove(*this);
}

bool print_device_create(PrintJobBase& job)
{
    // A device made earlier is kept, so a caller can create it for a preview and let a later print
    // use the same one.
    if (!os::is_null(job.printer_canvas.hdc_get()))
        return true;
    // An earlier device of the job (a preview's) left its spool file unused.
    spool_file_remove(job);
    os::PrinterSetup setup;
    if (job.output_path.is_empty()) {
        // The spool file is made here, unguessable and ours alone, before the device writes to it.
        const String folder = temp_directory_get();
        std::string name = std::string(folder.data(), size_t(folder.length())) + "/cvprint-XXXXXX.pdf";
        // The six X's are replaced in place, so the name is usable only after this call; 4 is the
        // length of the ".pdf" suffix. The file stays behind when the descriptor is closed and so
        // keeps the name reserved.
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0) {
            // Taken from errno straight away, before another call can change it;
            // printer_error_show adds its text to the message.
            last_error_set_from_errno();
            printer_error_show(job.owner, "Error creating the printer device.\r\n\r\n", true);
            return false;
        }
        ::close(fd);
        // Recorded before the device is made, so that the failure path below and the destructor
        // can both find the file to delete.
        job.spool_path = String(name.c_str());
        setup.pdf_path = name;
    } else {
        setup.pdf_path = std::string(job.output_path.data(), size_t(job.output_path.length()));
    }
    const PaperSize paper = paper_default();
    setup.page_width_inches = paper.width_inches;
    setup.page_height_inches = paper.height_inches;
    setup.dpi = PRINTER_DPI;
    setup.unprintable_inches = PRINTER_UNPRINTABLE_INCHES;
    // Clears an older error, so that the message below does not blame it for a device that could
    // not be made.
    last_error_clear();
    const os::DeviceContextHandle dc = os::printer_dc_create(setup);
    if (os::is_null(dc)) {
        spool_file_remove(job);
        printer_error_show(job.owner, "Error creating the printer device.\r\n\r\n", true);
        return false;
    }
    job.printer_canvas.hdc_adopt(dc);
    return true;
}

Rect print_area_get(const PrintJobBase& job)
{
    const PrinterCanvas& canvas = job.printer_canvas;
    const os::DeviceContextHandle dc = canvas.hdc_get();
    const double dx = os::device_caps_get(dc, os::LOGPIXELSX);
    const double dy = os::device_caps_get(dc, os::LOGPIXELSY);
    const Rect printable = canvas.printable_rect_get();
    const Size page = canvas.page_size_get();
    // Margins are in inches, and on each side the one that reaches further in wins. At 600 dpi a
    // left margin of 0.5 inch is 300 pixels, which beats an unprintable edge of 150; a margin of 0
    // falls back to that edge. The printer device must exist by now.
    return Rect(std::max(printable.left, int32_t(std::lround(dx * job.margin_left))),
        std::max(printable.top, int32_t(std::lround(dy * job.margin_top))),
        std::min(printable.right, page.width - int32_t(std::lround(dx * job.margin_right))),
        std::min(printable.bottom, page.height - int32_t(std::lround(dy * job.margin_bottom))));
}

namespace {

// A job that cannot go on: its device goes, and its spool file.
void job_abandon(PrintJobBase& job)
{
    job.printer_canvas.release();
    spool_file_remove(job);
    output_chosen_forget(job);
}

// The device, made when needed (a preview needs the job's own), and the job started unless previewing.
// A print without an output file asks for one where there is no print system.
bool job_begin(PrintJobBase& job, const String& document_name_wide, bool& preview)
{
    // Set before any return, so the caller can rely on it even when the job does not start.
    preview = job.preview_canvas != nullptr && !os::is_null(job.preview_canvas->hdc_get());
    if (os::is_null(job.printer_canvas.hdc_get())) {
        if (preview)
            return false;
        if (job.output_path.is_empty()) {
            String chosen;
            if (!print_destination_choose(job.owner, document_name_wide, chosen))
                return false;
            if (!chosen.is_empty()) {
                job.output_path = chosen;
                // Marks the path as borrowed for this print. output_chosen_forget clears it on
                // success and on failure, so the next print asks again, while a path set by the
                // caller stays.
                job.output_chosen = true;
            }
        }
        if (!print_device_create(job)) {
            output_chosen_forget(job);
            return false;
        }
    }
    job.printer_canvas.owner_set(job.owner);
    // A preview stops here with the device ready and no document started, so it must not end a
    // page or a document later.
    if (preview || job.printer_canvas.print_start_wide(document_name_wide, true))
        return true;
    job_abandon(job);
    return false;
}

} // namespace

bool print_job_begin(PrintJobBase& job, const String& document_name_wide)
{
    // Such a job always prints: a preview shows its pages through the job's own drawing.
    bool preview = false;
    // The preview canvas is set aside for the call, so that job_begin finds none, and it is put
    // back whether or not the job started.
    Canvas* const saved_preview = job.preview_canvas;
    job.preview_canvas = nullptr;
    const bool started = job_begin(job, document_name_wide, preview);
    job.preview_canvas = saved_preview;
    return started;
}

bool print_job_end(PrintJobBase& job)
{
    if (!job.printer_canvas.document_end(true)) {
        job_abandon(job);
        return false;
    }
    // The document is complete and the device gone before spool_submit sends the file and deletes
    // it.
    job.printer_canvas.release();
    return spool_submit(job);
}

void print_job_abandon(PrintJobBase& job)
{
    job_abandon(job);
}

// ---- Text jobs
// ----------------------------------------------------------------------------------------------

TextPrintJob::TextPrintJob()
{
    font_face = interface_setting_text_get(SETTING_CONTROL_FONT_FACE);
    // Taken once, so the date and time fields read the same on every page however long the print
    // takes.
    job_time = DateTime::now();
}

String TextPrintJob::fields_replace(const String& text) const
{
    std::u16string out = u16_of(text);
    // Text without a brace can hold no field, so it is returned as it is and the date and path
    // work is skipped.
    if (out.find(u'{') == std::u16string::npos)
        return text;
    String name_wide;
    String path_wide;
    path_to_wide(file_name, name_wide, 0);
    path_to_wide(file_path, path_wide, 0);
    const Date& d = job_time.date;
    const TimeOfDay& t = job_time.time;
    String date_text;
    String time_text;
    String date_time_text;
    date_text_format(date_text, d.year, d.month, d.day, nullptr, 0);
    time_text_format(time_text, t.hour, t.minute, t.second, nullptr, 0);
    date_time_text_format(
        date_time_text, d.year, d.month, d.day, t.hour, t.minute, t.second, nullptr, nullptr, 0);
    // The closing brace belongs to the field, so {date} cannot match the start of {datetime}.
    replace_all(out, u"{filename}", u16_of(name_wide));
    replace_all(out, u"{filepath}", u16_of(path_wide));
    replace_all(out, u"{page}", ascii16(std::to_string(current_page)));
    replace_all(out, u"{datetime}", printing_wide_of(date_time_text));
    replace_all(out, u"{date}", printing_wide_of(date_text));
    replace_all(out, u"{time}", printing_wide_of(time_text));
    return wide_string_of(out);
}

void TextPrintJob::header_footer_layout(Rect& area, const FontSpec& font, int32_t dy)
{
    // (1) The header format: '%' doubled, the first '?' the page number.
    std::string format;
    bool has_page = false;
    // "5% of ?" becomes "5%% of %d". Only the first '?' is turned into the page number, later ones
    // stay as text, and a header without any is not printed at all.
    for (int32_t i = 0; i < header_template.length(); ++i) {
        const char c = header_template.data()[i];
        if (c == '%')
            format += "%%";
        else if (c == '?' && !has_page) {
            format += "%d";
            has_page = true;
        } else
            format += c;
    }
    header_format = String(format.c_str());
    if (!has_page)
        header_position = PRINT_NONE;
    // (2) A footer with nothing to show.
    if (fields_replace(footer_template).length_wide() == 0)
        footer_position = PRINT_NONE;
    // (3), (4)
    header_footer_font = font;
    // The height of one line in printer pixels, rounded up: 10 points at 600 dpi are 83.33, so 84.
    const int32_t c = int32_t(std::ceil(font.size * dy / 72.0));
    // (5)
    auto place = [&](int32_t position, Rect& rect, int32_t& flags) {
        // Positions 1 to 3 take the first c rows of the area and 4 to 6 the last c; the edges are
        // inclusive, hence the - 1 and + 1. Both rectangles are placed before the area shrinks
        // below, otherwise they would land in the body text.
        rect = area;
        if (position >= 1 && position <= 3)
            rect.bottom = area.top + c - 1;
        else if (position >= 4 && position <= 6)
            rect.top = area.bottom - c + 1;
        flags = position == 2 || position == 5 ? 0x8 : position == 3 || position == 6 ? 0x10 : 0;
    };
    place(header_position, header_rect, header_flags);
    place(footer_position, footer_rect, footer_flags);
    // (6)
    const auto at_top = [](int32_t p) { return p >= 1 && p <= 3; };
    const auto at_bottom = [](int32_t p) { return p >= 4 && p <= 6; };
    // Two line heights are taken from an edge, one for the text and one as a gap. They are taken
    // once even when header and footer share the edge.
    if (at_top(header_position) || at_top(footer_position))
        area.top += 2 * c;
    if (at_bottom(header_position) || at_bottom(footer_position))
        area.bottom -= 2 * c;
}

int32_t print_lines_per_page(int32_t area_height, int32_t line_height)
{
    // At least one line per page, even when a line is taller than the area, so that the page count
    // stays finite and printing moves forward.
    return std::max(1, area_height / std::max(1, line_height));
}

int32_t print_page_count(int32_t line_count, int32_t lines_per_page)
{
    // Rounds up: 101 lines at 50 per page give 150 / 50 = 3 pages. No lines give no pages.
    return lines_per_page > 0 ? (line_count + lines_per_page - 1) / lines_per_page : 0;
}

void TextPrintJob::header_draw(Canvas& canvas) const
{
    if (header_position == PRINT_NONE)
        return;
    // Expands the format from header_footer_layout by hand. On page 3 "5%% of %d" first becomes
    // "5%% of 3" and then "5% of 3".
    std::string header(header_format.data(), size_t(header_format.length()));
    const size_t at = header.find("%d");
    if (at != std::string::npos)
        header.replace(at, 2, std::to_string(current_page));
    // The search moves past the percent sign that was kept, so it is not paired again: "%%%%" ends
    // as "%%".
    for (size_t p = header.find("%%"); p != std::string::npos; p = header.find("%%", p + 1))
        header.erase(p, 1);
    if (header.size() > 127)
        header.resize(127);
    // Nothing was pushed when this returns null, so leaving without font_pop keeps the font stack
    // balanced.
    if (canvas.font_push(header_footer_font, false) == nullptr)
        return;
    canvas.text_draw(
        header_rect, header.c_str(), uint32_t(header_flags) | TEXT_NO_CLIP, int32_t(header.size()), nullptr);
    canvas.font_pop();
}

void TextPrintJob::footer_draw(Canvas& canvas) const
{
    if (footer_position == PRINT_NONE)
        return;
    // Filled again for every page, because {page} takes current_page, which pages_print sets
    // before it calls this.
    const String footer = fields_replace(footer_template);
    if (canvas.font_push(header_footer_font, false) == nullptr)
        return;
    canvas.text_draw_wide(footer_rect, footer.data_wide(), uint32_t(footer_flags) | TEXT_NO_CLIP,
        footer.length_wide(), nullptr);
    canvas.font_pop();
}

FontSpec print_font_of(const FontSpec& own, const TextPrintJob& job)
{
    FontSpec font = own;
    if (!job.font_face.is_empty())
        font.face = job.font_face;
    if (job.font_size > 0)
        font.size = std::clamp(job.font_size, FONT_SIZE_MIN, FONT_SIZE_MAX);
    // Bold, italic and the other style flags are dropped; what remains is the face and size, each
    // from the job if it gives one and otherwise from the source's own font.
    font.flags = 0;
    return font;
}

bool pages_print(PrintPages& pages, TextPrintJob& job)
{
    // 1. The device and the job.
    bool preview = false;
    if (!job_begin(job, job.document_name, preview))
        return false;
    Canvas& canvas = preview ? static_cast<Canvas&>(*job.preview_canvas) : job.printer_canvas;
    // The printer's resolution is used for a preview too, because the area and the layout are in
    // printer pixels in both cases.
    const int32_t dy = os::device_caps_get(job.printer_canvas.hdc_get(), os::LOGPIXELSY);

    // 2. The area, header and footer, and the pages laid out on the printer.
    Rect area = print_area_get(job);
    // Shrinks the area first, so that the pages are laid out in what header and footer leave free.
    // Layout runs on the printer canvas even for a preview, which gives both the same line and
    // page breaks.
    job.header_footer_layout(area, pages.print_font_get(job), dy);
    job.page_count = pages.pages_layout(job, job.printer_canvas, area);

    if (preview)
        preview_begin(job);

    // 3. The pages.
    bool ok = true;
    // Pages count from 1 and both ends of the range are included; a last_page beyond the count
    // does no harm. Skipped pages keep their numbers, so a print from page 3 shows 3 on its first
    // sheet. A preview whitens its sheet once, before the loop, so its range should hold a single
    // page.
    for (int32_t page = 1; page <= job.page_count && page <= job.last_page; ++page) {
        if (page < job.first_page)
            continue;
        job.current_page = page;
        if (preview) {
            os::text_color_set(canvas.hdc_get(), 0);
            if (job.draw_margins)
                margins_draw(job, canvas.hdc_get());
        } else if (!job.printer_canvas.page_start(true, true)) {
            // Leaves the loop and not the function, so that pages_done still runs and restores
            // what the layout changed.
            ok = false;
            break;
        }
        pages.page_paint(canvas, page, area);
        job.header_draw(canvas);
        job.footer_draw(canvas);
        if (!preview && !job.printer_canvas.page_end(true, true)) {
            ok = false;
            break;
        }
    }
    pages.pages_done();

    // 4. The end.
    if (preview) {
        // Undoes the push made in preview_begin. The printer device is kept, ready for the next
        // preview or for printing.
        job.preview_canvas->mapping_pop();
        return true;
    }
    // document_end is tried only when every page went through; after a failed page the whole job
    // is abandoned and nothing is submitted.
    if (ok)
        ok = job.printer_canvas.document_end(true);
    if (!ok) {
        job_abandon(job);
        return false;
    }
    job.printer_canvas.release();
    return spool_submit(job);
}

namespace {

// A text box's lines as pages: the box takes the job's font and spacing and wraps its words to the
// area's width, measuring on the printer; its own settings come back when the pages are done.
class TextBoxPages final : public PrintPages {
public:
    explicit TextBoxPages(TextBox& box)
        : m_box(box)
        , m_font(box.font_get())
        , m_spacing(box.line_spacing_get())
        , m_wrap(box.word_wrap_get())
        , m_canvas(box.canvas_get())
        , m_width(box.width_get())
    {
    }

    FontSpec print_font_get(const TextPrintJob& job) override { return print_font_of(m_font, job); }
    int32_t pages_layout(TextPrintJob& job, Canvas& printer, const Rect& area) override
    {
        m_box.font_set(print_font_get(job));
        m_box.line_spacing_set(job.line_spacing);
        m_box.word_wrap_set(true);
        m_box.canvas_set(&printer);
        m_box.width_set(area.width());
        // Counted only after font, spacing, wrapping, canvas and width are set, since the line
        // breaks depend on them.
        m_lines = m_box.lines_count_trimmed();
        m_per_page = print_lines_per_page(area.height(), m_box.line_height_get());
        return print_page_count(m_lines, m_per_page);
    }
    void page_paint(Canvas& canvas, int32_t page, const Rect& area) override
    {
        const int32_t first_line = (page - 1) * m_per_page;
        m_box.visible_lines_draw(canvas, area.left, area.top, first_line,
            std::min(first_line + m_per_page, m_lines) - 1, Color(0), false);
    }
    void pages_done() override
    {
        m_box.font_set(m_font);
        m_box.line_spacing_set(m_spacing);
        m_box.word_wrap_set(m_wrap);
        m_box.canvas_set(m_canvas);
        m_box.width_set(m_width);
        // Drops the line breaks measured on the printer, which would not fit the restored canvas
        // and width.
        m_box.layout_clear();
    }

private:
    TextBox& m_box;
    const FontSpec m_font;
    const double m_spacing;
    const bool m_wrap;
    Canvas* const m_canvas;
    const int32_t m_width;
    int32_t m_lines = 0;
    int32_t m_per_page = 1;
};

} // namespace

bool text_box_print(TextBox& box, TextPrintJob& job)
{
    TextBoxPages pages(box);
    return pages_print(pages, job);
}

bool text_print(const String& text, TextPrintJob& job)
{
    TextBox box;
    // Any encoding other than TEXT_BOX_WIDE is handled as narrow text.
    box.encoding_set(job.text_encoding == TEXT_BOX_WIDE ? TEXT_BOX_WIDE : TEXT_BOX_NARROW);
    box.text_set(text);
    box.trim_end();
    return text_box_print(box, job);
}

// ---- Image jobs
// ----------------------------------------------------------------------------------------------

Rect image_fit_rect(const Rect& area, int32_t width, int32_t height)
{
    // An image without a size gives an empty rectangle, with right and bottom one less than left
    // and top, and the divisions below never see a zero.
    if (width <= 0 || height <= 0)
        return Rect(area.left, area.top, area.left - 1, area.top - 1);
    int32_t w = area.width();
    // Tries the full width first and turns to the full height if that is too tall. In an area of
    // 400 by 300, an 800 by 400 image becomes 400 by 200, and a 100 by 200 one would need 800
    // rows, so it becomes 150 by 300. The products are 64-bit to avoid overflow.
    int32_t h = int32_t(int64_t(w) * height / width);
    if (h > area.height()) {
        h = area.height();
        w = int32_t(int64_t(h) * width / height);
    }
    const int32_t left = area.left + (area.width() - w) / 2;
    const int32_t top = area.top + (area.height() - h) / 2;
    return Rect(left, top, left + w - 1, top + h - 1);
}

bool image_print(ImagePrintJob& job)
{
    // Loaded before job_begin, so an image that cannot be read neither asks for a file nor starts
    // a document.
    job.image.load();
    if (job.image.is_empty() || job.image.bitmap.height() == 0)
        return false;
    String name_wide;
    path_to_wide(job.document_name, name_wide, 0);
    bool preview = false;
    if (!job_begin(job, name_wide, preview))
        return false;
    Canvas& canvas = preview ? static_cast<Canvas&>(*job.preview_canvas) : job.printer_canvas;
    if (preview)
        preview_begin(job);
    else if (!job.printer_canvas.page_start(true, true)) {
        job_abandon(job);
        return false;
    }
    if (preview && job.draw_margins)
        margins_draw(job, canvas.hdc_get());
    // Computed in printer pixels for both targets; in a preview the mapping set by preview_begin
    // scales it down.
    const Rect fitted
        = image_fit_rect(print_area_get(job), job.image.bitmap.width(), job.image.bitmap.height());
    image_draw(canvas, job.image, fitted, 0, 0, 1.0);
    if (preview) {
        job.preview_canvas->mapping_pop();
        return true;
    }
    // The order matters: the document is ended only if its single page ended well, and a failure
    // of either abandons the job.
    if (!job.printer_canvas.page_end(true, true) || !job.printer_canvas.document_end(true)) {
        job_abandon(job);
        return false;
    }
    job.printer_canvas.release();
    return spool_submit(job);
}
