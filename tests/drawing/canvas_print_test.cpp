// Print jobs on a printer canvas: pages into a PDF, aborting, and the reports of a printer that fails.

#include "framework/drawing/canvas.h"
#include "framework/drawing/printing.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/printer.h"
#include "tests/os/pdf_text_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace canvas_print_test {

namespace {

    // The process id in the name keeps test processes running side by side apart. Tests within one
    // process share the folder, so each removes it at its end; creating it again when it exists is
    // no error.
    std::filesystem::path scratch()
    {
        auto dir
            = std::filesystem::temp_directory_path() / ("cv_canvas_print_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }

    // Collects printer error reports for as long as it lives. Entry i of the three lists belongs
    // to the same report.
    struct Reports {
        Reports()
        {
            printer_error_display_set(
                [this](os::WindowHandle owner, const String& caption, const String& text) {
                    owners.push_back(owner);
                    captions.emplace_back(caption.data());
                    texts.emplace_back(text.data());
                });
        }
        // The installed callback holds a pointer to this object, so it has to be removed before
        // the object goes away.
        ~Reports() { printer_error_display_set(nullptr); }
        std::vector<os::WindowHandle> owners;
        std::vector<std::string> captions;
        std::vector<std::string> texts;
    };

    // A printer canvas writing to the PDF file.
    void printer_open(PrinterCanvas& canvas, const std::filesystem::path& pdf)
    {
        os::PrinterSetup setup;
        setup.pdf_path = pdf.string();
        setup.dpi = 150;
        // The canvas takes ownership of the context. Nothing is checked here; callers test the
        // handle where it matters.
        canvas.dc_attach_owned(os::printer_dc_create(setup));
    }

    // Reads the document title with the pdfinfo tool. An empty result means that the tool could
    // not be started or printed no title line.
    std::string pdf_title(const std::filesystem::path& pdf)
    {
        const std::string command = "pdfinfo '" + pdf.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return {};
        std::string out;
        char buffer[256];
        // Reads in pieces of up to 255 characters; a longer line arrives in several pieces that
        // join up again here.
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
        const size_t at = out.find("Title:");
        if (at == std::string::npos)
            return {};
        // Skips the 6 characters of the label and the padding spaces, then takes the text up to
        // the end of the line.
        const size_t start = out.find_first_not_of(' ', at + 6);
        return out.substr(start, out.find('\n', start) - start);
    }

    TEST(CanvasPrint, ThreePagesMakeAThreePagePdf)
    {
        Reports reports;
        const auto dir = scratch();
        const auto pdf = dir / "three.pdf";
        PrinterCanvas p;
        printer_open(p, pdf);
        ASSERT_FALSE(os::is_null(p.hdc_get()));
        // A narrow name in the ANSI code page: 0xE9 is e acute.
        ASSERT_TRUE(p.print_start(String("Song list \xE9t\xE9"), true));
        for (int page = 1; page <= 3; ++page) {
            // The order is fixed: start the job, then start and end each page, then end the
            // document. The font is pushed and popped within its page.
            ASSERT_TRUE(p.page_start(true, true));
            // Page coordinates start at the paper's corner.
            EXPECT_EQ(p.window_origin_device_get(),
                (Point { p.printable_rect_get().left, p.printable_rect_get().top }));
            ASSERT_NE(p.font_push(FontSpec(String("Liberation Serif"), 12, 0), true), nullptr);
            const std::string line = "Canvas page " + std::to_string(page);
            EXPECT_TRUE(p.text_out_plain(200, 200, line.c_str(), int32_t(line.size())));
            p.font_pop();
            ASSERT_TRUE(p.page_end(true, true));
        }
        ASSERT_TRUE(p.document_end(true));
        // The device context is let go before the file is read.
        p.release();
        const std::string text = pdf_test::pdf_text(pdf);
        // The extracted text has one form feed per page, so counting them counts the pages.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3) << text;
        for (const char* want : { "Canvas page 1", "Canvas page 2", "Canvas page 3" })
            EXPECT_NE(text.find(want), std::string::npos) << want;
        // The title comes back as UTF-8, where the single byte 0xE9 has become the pair C3 A9. The
        // letter t is no hex digit, so it ends the escape before it.
        EXPECT_EQ(pdf_title(pdf), "Song list \xC3\xA9t\xC3\xA9");
        EXPECT_TRUE(reports.texts.empty());
        std::filesystem::remove_all(dir);
    }

    TEST(CanvasPrint, AnAbortedJobLeavesNoFile)
    {
        const auto dir = scratch();
        const auto pdf = dir / "aborted.pdf";
        PrinterCanvas p;
        printer_open(p, pdf);
        ASSERT_TRUE(p.print_start_wide(String(u"Aborted"), false));
        // The abort comes with a page still open, so it has to end both the page and the job.
        ASSERT_TRUE(p.page_start(false, false));
        EXPECT_TRUE(p.print_abort());
        EXPECT_FALSE(std::filesystem::exists(pdf));
        EXPECT_FALSE(p.print_abort()); // nothing left to abort
        std::filesystem::remove_all(dir);
    }

    TEST(CanvasPrint, WithoutAContextNothingHappensAndNothingIsReported)
    {
        Reports reports;
        PrinterCanvas p;
        // Reporting is asked for here, yet a canvas without a device context fails silently.
        EXPECT_FALSE(p.print_start(String("x"), true));
        EXPECT_FALSE(p.print_start_wide(String(u"x"), true));
        EXPECT_FALSE(p.page_start(true, true));
        EXPECT_FALSE(p.page_end(true, true));
        EXPECT_FALSE(p.document_end(true));
        EXPECT_FALSE(p.print_abort());
        EXPECT_TRUE(reports.texts.empty());
    }

    TEST(CanvasPrint, FailuresAreReportedOnlyWhenAskedAndAFailedPageEndsTheJobWhenAsked)
    {
        Reports reports;
        const auto dir = scratch();
        {
            // A printer that cannot start: its error is shown, never swallowed.
            PrinterCanvas p;
            // The folders do not exist, so the file cannot be created. The context is still made;
            // the failure only appears when the job starts.
            printer_open(p, dir / "missing" / "folder" / "x.pdf");
            ASSERT_FALSE(os::is_null(p.hdc_get()));
            p.owner_set(os::WindowHandle(0x5150)); // no such window
            EXPECT_FALSE(p.print_start(String("x"), false));
            EXPECT_TRUE(reports.texts.empty());
            EXPECT_FALSE(p.print_start(String("x"), true));
            // A fatal check, because the lines below index into the lists.
            ASSERT_EQ(reports.texts.size(), 1u);
            EXPECT_EQ(reports.captions[0], "Printer Error");
            // Searching backwards from position 0 can only match at the start, so this tests the
            // prefix and leaves the rest of the message free.
            EXPECT_EQ(reports.texts[0].rfind("Error starting printer job.", 0), 0u) << reports.texts[0];
            EXPECT_TRUE(os::is_null(reports.owners[0])); // the owner is gone: no owner
        }
        {
            // Ending a page that never started fails; with the abort flag the job goes with its file.
            const auto pdf = dir / "ended.pdf";
            PrinterCanvas p;
            printer_open(p, pdf);
            ASSERT_TRUE(p.print_start(String("x"), true));
            // With both flags off the failure is neither reported nor ends the job, which leaves a
            // live job for the next call. The count stays at 1 from the block above.
            EXPECT_FALSE(p.page_end(false, false));
            EXPECT_EQ(reports.texts.size(), 1u);
            EXPECT_FALSE(p.page_end(true, true));
            ASSERT_EQ(reports.texts.size(), 2u);
            EXPECT_EQ(reports.texts[1].rfind("Error ending printer page.", 0), 0u) << reports.texts[1];
            EXPECT_FALSE(std::filesystem::exists(pdf));
            // The context is still attached, so unlike on a canvas without one this failure is
            // reported.
            EXPECT_FALSE(p.document_end(true)); // the job is gone
            ASSERT_EQ(reports.texts.size(), 3u);
            EXPECT_EQ(reports.texts[2].rfind("Error ending printer job.", 0), 0u) << reports.texts[2];
        }
        std::filesystem::remove_all(dir);
    }

} // namespace

} // namespace canvas_print_test
