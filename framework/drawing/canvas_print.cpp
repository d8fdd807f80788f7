// The print job on a canvas: the job, its pages and the report of a printer that fails.
//
// Each call clears the thread's last error first, so that a report names the failure of this call.
// A failure of the printer is always shown when a report is asked for, even when the platform left no
// error text behind: a job must never end without a word.

#include "framework/core/code_page.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/printing.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/printer.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/last_error.h"

#include <string>

namespace {

// One call of the printer; a failure is reported when asked and ends the job when asked.
bool printer_call(
    Canvas& canvas, int (*call)(os::DeviceContextHandle), const char* message, bool report, bool abort)
{
    const os::DeviceContextHandle dc = canvas.hdc_get();
    if (os::is_null(dc))
        return false;
    last_error_clear();
    if (call(dc) > 0)
        return true;
    if (report)
        canvas.printer_error_report(message);
    if (abort)
        canvas.print_abort();
    return false;
}

} // namespace

bool Canvas::print_start(const String& document_name, bool report)
{
    String wide;
    multibyte_to_wide(document_name.data(), document_name.length(), wide, 0);
    return print_start_wide(wide, report);
}

bool Canvas::print_start_wide(const String& document_name_wide, bool report)
{
    if (os::is_null(m_hdc))
        return false;
    last_error_clear();
    const std::u16string name(document_name_wide.data_wide(), size_t(document_name_wide.length_wide()));
    if (os::print_doc_start(m_hdc, name) > 0)
        return true;
    if (report)
        printer_error_report("Error starting printer job.\r\n\r\n");
    return false;
}

bool Canvas::page_start(bool report, bool abort)
{
    if (!printer_call(*this, os::print_page_start, "Error starting printer page.\r\n\r\n", report, abort))
        return false;
    // A new page starts from the printer's defaults: black text on no background, half-tone stretching.
    os::stretch_mode_set(m_hdc, os::HALFTONE);
    os::text_color_set(m_hdc, 0);
    os::bk_mode_set(m_hdc, os::TRANSPARENT);
    origin_reapply();
    return true;
}

bool Canvas::page_end(bool report, bool abort)
{
    return printer_call(*this, os::print_page_end, "Error ending printer page.\r\n\r\n", report, abort);
}

bool Canvas::document_end(bool report)
{
    return printer_call(*this, os::print_doc_end, "Error ending printer job.\r\n\r\n", report, false);
}

bool Canvas::print_abort()
{
    return !os::is_null(m_hdc) && os::print_doc_abort(m_hdc) > 0;
}

void Canvas::printer_error_report(const char* message) const
{
    os::WindowHandle owner {};
    if (const auto* printer = dynamic_cast<const PrinterCanvas*>(this))
        owner = printer->owner_get();
    if (!os::is_null(owner) && !os::window_is_valid(owner))
        owner = os::WindowHandle {};
    printer_error_show(owner, message, true);
}
