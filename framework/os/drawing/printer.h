#pragma once
// A printer device that renders pages to a PDF file.
//
// The printer context has a page of `dpi` pixels per inch with an unprintable margin on every side.
// Each page is drawn like any other context (shapes, fills and bitmaps into a white page of pixels);
// text goes into the PDF as text, so the document stays searchable and its text can be extracted.
// When the page ends, the inked part of its pixels and then its text are written to the PDF page.

#include "framework/os/drawing/gdi.h"

#include <string>
#include <vector>

namespace os {

struct PrinterSetup {
    std::string pdf_path; // where the document is written (UTF-8)
    double page_width_inches = 8.5;
    double page_height_inches = 11.0;
    int dpi = 300;
    double unprintable_inches = 0.25;
    // A spooling device sends each finished document to the print system itself (print_file_submit
    // to `queue`, empty: the default): its PDF is a file of its own made in `spool_folder` when the
    // document starts (pdf_path is not used), and removed once submitted, aborted or left behind.
    bool spool = false;
    std::string queue;
    std::string spool_folder;
};

DeviceContextHandle printer_dc_create(const PrinterSetup& setup);

// Each returns a positive value on success and 0 on failure, as the print spooler's calls do. On a
// spooling device print_doc_end also fails when the print system refuses the document.
int print_doc_start(DeviceContextHandle dc, const std::u16string& document_name);
int print_page_start(DeviceContextHandle dc);
int print_page_end(DeviceContextHandle dc);
int print_doc_end(DeviceContextHandle dc);
int print_doc_abort(DeviceContextHandle dc); // the partly written file is removed

// Whether the print system's `lp` (CUPS) is there to take documents: an executable of that name in a
// folder of PATH, where print_file_submit looks for it. Without it no document reaches a printer.
bool print_system_present();

// Hands a finished PDF to the print system with `lp` (CUPS), started with an argument vector, to the
// named printer or, for an empty name, the default one. False when lp cannot be started or reports
// failure; `error` (may be null) then gets a short reason.
bool print_file_submit(
    const std::string& pdf_path, const std::string& printer_name, std::string* error = nullptr);

// A printer the print system knows.
struct PrinterInfo {
    std::string name; // the queue name, as print_file_submit takes it (UTF-8)
    std::string description;
    std::string location;
    bool is_default = false;
};

// The printers of the print system (CUPS: its queues and the user's default); empty when no print
// system answers. Asks only the scheduler that CUPS is set up to use (CUPS_SERVER, client.conf).
std::vector<PrinterInfo> printers_get();

} // namespace os
