// Printing to PDF through Cairo. A page's pixels are drawn by the raster code into a white page
// bitmap, its text into a Cairo recording surface; ending the page writes the inked bounding box of
// the pixels as an image and then replays the recording on top, which keeps the text as text.

#include "framework/os/drawing/printer.h"

#include "framework/os/drawing/gdi_internal.h"
#include "framework/os/utf.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Turns a device context into a printer whose pages end up in a PDF, and hands finished files to
// `lp`. The job attached to the context carries the state: a document start opens the PDF, a page
// start gives the context a white bitmap and a recording, a page end merges both into the PDF, and
// a document end or abort closes it. The calls must come in that order, and each returns 0 when
// the step it builds on is missing. A spooling job writes to a temporary file that is submitted
// and then deleted.
extern char** environ;

namespace os {

using namespace gdi;

namespace gdi {

    struct PrintJob {
        PrinterSetup setup;
        cairo_surface_t* pdf = nullptr;
        cairo_t* pdf_cr = nullptr;
        cairo_surface_t* recording = nullptr;
        // The last page's pixels, white again, for the next page of the same size: a page of 600 dpi is
        // over 100 MB, which is cheaper to clean where it was inked than to allocate anew.
        std::shared_ptr<BitmapObject> spare_page;
        bool page_open = false;
        int pages = 0;
        std::string spool_path; // the spool file of a spooling device's current document

        // A job dropped in mid-document still gives its Cairo objects back and leaves no spool
        // file behind.
        ~PrintJob()
        {
            close();
            spool_remove();
        }
        void spool_remove()
        {
            if (!spool_path.empty())
                std::remove(spool_path.c_str());
            spool_path.clear();
        }
        // Can be called repeatedly, since each pointer is nulled once released. It does not touch
        // the context's own `vector`, so print_doc_end and print_doc_abort deal with an open page
        // first.
        void close()
        {
            if (recording)
                cairo_surface_destroy(recording);
            recording = nullptr;
            if (pdf_cr)
                cairo_destroy(pdf_cr);
            pdf_cr = nullptr;
            if (pdf)
                cairo_surface_destroy(pdf);
            pdf = nullptr;
        }
    };

} // namespace gdi

namespace {

    Dc* printer_find(DeviceContextHandle handle)
    {
        Dc* dc = dc_find(handle);
        return dc && dc->kind == DcKind::Printer && dc->job ? dc : nullptr;
    }

    // Lets go of the open page without writing it. print_page_end calls it too, once the page is
    // in the PDF, to bring the context back to its state between pages.
    void page_discard(Dc& dc)
    {
        if (dc.vector)
            cairo_destroy(dc.vector);
        dc.vector = nullptr;
        if (dc.job->recording)
            cairo_surface_destroy(dc.job->recording);
        dc.job->recording = nullptr;
        dc.state.bitmap.reset();
        dc.job->page_open = false;
    }

} // namespace

DeviceContextHandle printer_dc_create(const PrinterSetup& setup)
{
    if ((setup.pdf_path.empty() && !setup.spool) || setup.dpi < 36 || setup.dpi > 1200
        || setup.page_width_inches <= 0 || setup.page_height_inches <= 0 || setup.page_width_inches > 50
        || setup.page_height_inches > 50)
        return DeviceContextHandle {};
    DeviceContextHandle screen = dc_create_screen();
    Dc* dc = dc_find(screen);
    dc->kind = DcKind::Printer;
    dc->dpi_x = dc->dpi_y = setup.dpi;
    // Adding 0.5 rounds to the nearest pixel: 8.5 x 11 inches at 300 dpi give 2550 x 3300, and a
    // 0.25 inch margin gives 75.
    dc->page_width = int(setup.page_width_inches * setup.dpi + 0.5);
    dc->page_height = int(setup.page_height_inches * setup.dpi + 0.5);
    dc->offset_x = dc->offset_y = std::max(0, int(setup.unprintable_inches * setup.dpi + 0.5));
    dc->job = std::make_shared<PrintJob>();
    dc->job->setup = setup;
    return screen;
}

int print_doc_start(DeviceContextHandle handle, const std::u16string& document_name)
{
    Dc* dc = printer_find(handle);
    if (!dc || dc->job->pdf)
        return 0;
    const PrinterSetup& s = dc->job->setup;
    std::string path = s.pdf_path;
    if (s.spool) {
        // Made here, unguessable and ours alone, before Cairo writes to it.
        path = (s.spool_folder.empty() ? std::string("/tmp") : s.spool_folder) + "/cvprint-XXXXXX.pdf";
        // Fills in the X's in place and creates the file; 4 is the length of the ".pdf" suffix it
        // must leave alone.
        const int fd = ::mkstemps(path.data(), 4);
        if (fd < 0)
            return 0;
        ::close(fd);
        // Noted before Cairo opens the file, so that a failure below or the job's destructor
        // removes it.
        dc->job->spool_path = path;
    }
    cairo_surface_t* pdf
        = cairo_pdf_surface_create(path.c_str(), s.page_width_inches * 72, s.page_height_inches * 72);
    // Cairo reports failure through a surface in an error state rather than null, hence the status
    // test.
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pdf);
        dc->job->spool_remove();
        return 0;
    }
    if (!document_name.empty())
        cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, utf16_to_utf8(document_name).c_str());
    dc->job->pdf = pdf;
    dc->job->pdf_cr = cairo_create(pdf);
    dc->job->pages = 0;
    return 1;
}

int print_page_start(DeviceContextHandle handle)
{
    Dc* dc = printer_find(handle);
    if (!dc || !dc->job->pdf || dc->job->page_open)
        return 0;
    // Moving it out leaves the job without a share, so a use count of 1 means nobody else holds
    // the old pixels. Otherwise, or when the size differs, a new white page is made.
    std::shared_ptr<BitmapObject> page = std::move(dc->job->spare_page);
    if (!page || page.use_count() != 1 || page->width != dc->page_width || page->height != dc->page_height) {
        page = std::make_shared<BitmapObject>();
        page->width = dc->page_width;
        page->height = dc->page_height;
        page->pixels.assign(std::size_t(page->width) * std::size_t(page->height), 0x00FFFFFF);
    }
    dc->state.bitmap = page;
    const cairo_rectangle_t extents { 0, 0, double(page->width), double(page->height) };
    dc->job->recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    dc->vector = cairo_create(dc->job->recording);
    dc->job->page_open = true;
    return 1;
}

int print_page_end(DeviceContextHandle handle)
{
    Dc* dc = printer_find(handle);
    if (!dc || !dc->job->page_open)
        return 0;
    BitmapObject& page = *dc->state.bitmap;
    // The inked part of the page's pixels: rows are first tested whole (a white row ANDs to white).
    int top = page.height, bottom = -1, left = page.width, right = -1;
    for (int y = 0; y < page.height; ++y) {
        const std::uint32_t* row = page.row(y);
        std::uint32_t all = 0xFFFFFFFF;
        for (int x = 0; x < page.width; ++x)
            all &= row[x];
        if ((all & 0xFFFFFF) == 0xFFFFFF)
            continue;
        top = std::min(top, y);
        bottom = y;
        // Each scan stops at its first inked pixel; over all rows this gives the box left..right,
        // top..bottom, both ends included. On a blank page `bottom` stays -1 and no image is
        // written.
        for (int x = 0; x < page.width; ++x)
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x);
                break;
            }
        for (int x = page.width - 1; x >= 0; --x)
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
                right = std::max(right, x);
                break;
            }
    }
    cairo_t* cr = dc->job->pdf_cr;
    cairo_save(cr);
    // From here one unit is a device pixel: at 300 dpi, pixel 300 lands at 72 points, one inch.
    cairo_scale(cr, 72.0 / dc->dpi_x, 72.0 / dc->dpi_y);
    if (bottom >= 0) {
        const int w = right - left + 1, h = bottom - top + 1;
        // Wraps the page's own memory without copying, with the full page width as stride, so the
        // pixels must stay unchanged until Cairo is done with them; they are whitened only after
        // cairo_show_page.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(page.row(top) + left), CAIRO_FORMAT_RGB24, w, h, page.width * 4);
        cairo_set_source_surface(cr, image, left, top);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_surface_destroy(image);
    }
    cairo_destroy(dc->vector);
    dc->vector = nullptr;
    cairo_set_source_surface(cr, dc->job->recording, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
    ++dc->job->pages;
    // White again where it was inked, and kept for the next page.
    if (bottom >= 0 && page.external == nullptr) {
        for (int y = top; y <= bottom; ++y)
            std::fill(page.row(y) + left, page.row(y) + right + 1, 0x00FFFFFFu);
    }
    // page_discard then drops the context's share, so that the next print_page_start can find this
    // one alone and reuse it.
    if (page.external == nullptr)
        dc->job->spare_page = dc->state.bitmap;
    page_discard(*dc);
    // A Cairo context keeps its first error, so this one test covers the calls made on `cr` above.
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? 1 : 0;
}

int print_doc_end(DeviceContextHandle handle)
{
    Dc* dc = printer_find(handle);
    if (!dc || !dc->job->pdf)
        return 0;
    // A page still open is finished and counted; a document without pages fails below.
    if (dc->job->page_open)
        print_page_end(handle);
    // Finishing writes out the rest of the file, so the status is read after it and before close()
    // drops the surface.
    cairo_surface_finish(dc->job->pdf);
    bool ok = cairo_surface_status(dc->job->pdf) == CAIRO_STATUS_SUCCESS && dc->job->pages > 0;
    dc->job->close();
    if (dc->job->setup.spool) {
        // Waits for lp to exit, so the file can be deleted next. A document that already failed is
        // not submitted, but its file is removed all the same.
        ok = ok && print_file_submit(dc->job->spool_path, dc->job->setup.queue);
        dc->job->spool_remove();
    }
    return ok ? 1 : 0;
}

int print_doc_abort(DeviceContextHandle handle)
{
    Dc* dc = printer_find(handle);
    if (!dc || !dc->job->pdf)
        return 0;
    // The open page is dropped unwritten, and the file is deleted only after Cairo has closed it.
    if (dc->job->page_open)
        page_discard(*dc);
    cairo_surface_finish(dc->job->pdf);
    dc->job->close();
    if (dc->job->setup.spool)
        dc->job->spool_remove();
    else
        std::remove(dc->job->setup.pdf_path.c_str());
    return 1;
}

bool print_system_present()
{
    // PATH as posix_spawnp reads it: unset, the system's default path; an empty entry, the working folder.
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "/bin:/usr/bin";
    size_t start = 0;
    // `<=` lets a trailing empty entry count: with "/bin:" the second turn starts at 5, the size,
    // and looks in ".".
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = end > start ? path.substr(start, end - start) : std::string(".");
        const std::string program = folder + "/lp";
        struct stat info { };
        if (::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && ::access(program.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool print_file_submit(const std::string& pdf_path, const std::string& printer_name, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (pdf_path.empty())
        return fail("no file");
    std::vector<std::string> args = { "lp" };
    if (!printer_name.empty()) {
        args.push_back("-d");
        args.push_back(printer_name);
    }
    args.push_back("--"); // the file name is never taken for an option
    args.push_back(pdf_path);
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must not change from here until lp is
    // started.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value here, not errno.
    const int rc = posix_spawnp(&pid, "lp", nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return fail(std::string("lp cannot be started: ") + std::strerror(rc));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return fail(std::string("lp did not finish: ") + std::strerror(errno));
    // A process killed by a signal has no exit status to read, so that case is tested first and
    // counts as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail("lp reported failure");
    return true;
}

} // namespace os
