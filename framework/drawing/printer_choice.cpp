/*
 * Turns a choice of printer into a device context ready to print. The request goes through the
 * installed dialog unless the default printer is asked for; then, if the caller wants a context, a
 * destination is settled and a printer device is made for it. The caller's page range and settings
 * are written back only after all of that has succeeded.
 */
#include "framework/drawing/printer_choice.h"

#include "framework/drawing/canvas.h"
#include "framework/drawing/printing.h"
#include "framework/os/drawing/printer.h"
#include "framework/platform/last_error.h"

#include <string>
#include <utility>

namespace {

PrinterDialog g_dialog;

uint32_t dialog_flags_get(uint32_t flags, bool page_range, bool want_dc)
{
    uint32_t dialog = PRINT_DIALOG_COPIES_AND_COLLATE;
    // The default printer is taken without a question, so the bits that restrict what the dialog
    // offers are set only in the other branch.
    if (flags & PRINTER_CHOOSE_DEFAULT) {
        dialog |= PRINT_DIALOG_RETURN_DEFAULT;
    } else {
        dialog |= PRINT_DIALOG_HIDE_PRINT_TO_FILE | PRINT_DIALOG_NO_WARNING | PRINT_DIALOG_NO_SELECTION;
        if (!page_range)
            dialog |= PRINT_DIALOG_NO_PAGE_NUMBERS;
    }
    if (want_dc)
        dialog |= PRINT_DIALOG_RETURN_DC;
    return dialog;
}

// The printer device for the queue, on the locale's paper, turned when asked; with a PDF file named
// (no print system) the device writes its documents there instead.
os::DeviceContextHandle printer_device_create(const String& queue, const String& pdf_path, bool landscape)
{
    const PaperSize paper = paper_default();
    os::PrinterSetup setup;
    // Landscape swaps the two sides of the paper; the resolution and the unprintable edge stay the
    // same.
    setup.page_width_inches = landscape ? paper.height_inches : paper.width_inches;
    setup.page_height_inches = landscape ? paper.width_inches : paper.height_inches;
    setup.dpi = PRINTER_DPI;
    setup.unprintable_inches = PRINTER_UNPRINTABLE_INCHES;
    if (!pdf_path.is_empty()) {
        setup.pdf_path = std::string(pdf_path.data(), size_t(pdf_path.length()));
        return os::printer_dc_create(setup);
    }
    setup.spool = true;
    setup.queue = std::string(queue.data(), size_t(queue.length()));
    const String folder = temp_directory_get();
    setup.spool_folder = std::string(folder.data(), size_t(folder.length()));
    return os::printer_dc_create(setup);
}

} // namespace

void printer_dialog_install(PrinterDialog dialog)
{
    g_dialog = std::move(dialog);
}

bool printer_choose(os::WindowHandle owner, uint32_t flags, int32_t* page_from, int32_t* page_to,
    os::DeviceContextHandle* dc, String* settings)
{
    // Emptied before anything can fail, so a false return never leaves an old queue name behind.
    if (settings != nullptr)
        settings->empty();
    const bool page_range = page_from != nullptr && page_to != nullptr;
    PrinterDialogRequest request;
    request.owner = owner;
    request.flags = dialog_flags_get(flags, page_range, dc != nullptr);
    if (page_range) {
        request.page_from = *page_from;
        request.page_to = *page_to;
    }
    // The default printer is the print system's own choice: an empty queue name.
    if (!(flags & PRINTER_CHOOSE_DEFAULT) && (!g_dialog || !g_dialog(request)))
        return false;
    if (dc != nullptr) {
        // Without a print system the context's documents go to a PDF file the user names.
        String pdf_path;
        // The path stays empty when no file has to be named, and printer_device_create then spools
        // to the queue. False means the user gave no file, and nothing has been created yet.
        if (!print_destination_choose(owner, String(), pdf_path))
            return false;
        *dc = printer_device_create(request.printer_name, pdf_path, (flags & PRINTER_CHOOSE_LANDSCAPE) != 0);
        if (os::is_null(*dc))
            return false;
    }
    // A cancelled dialog or a failed device returns earlier, which leaves the caller's range as it
    // was.
    if (page_range) {
        *page_from = request.page_from;
        *page_to = request.page_to;
    }
    if (settings != nullptr)
        *settings = request.printer_name;
    return true;
}

bool printer_canvas_open(
    Canvas& canvas, os::WindowHandle owner, uint32_t flags, int32_t* page_from, int32_t* page_to)
{
    os::DeviceContextHandle dc {};
    if (!printer_choose(owner, flags, page_from, page_to, &dc, nullptr))
        return false;
    // printer_choose returns true only with a context that is not null, so the canvas adopts a
    // real one and no cleanup is needed here.
    canvas.hdc_adopt(dc);
    return true;
}
