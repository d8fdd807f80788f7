// Choosing a printer: the default without a dialog, the dialog's flags and page range, turned pages,
// and a chosen printer's documents going to the print system by themselves.

#include "framework/drawing/canvas.h"
#include "framework/drawing/printer_choice.h"
#include "framework/drawing/printing.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/printer.h"
#include "tests/os/fake_lp.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace printer_choice_test {

namespace {

    // Installs a dialog that records what it was asked and answers as told.
    struct FakeDialog {
        // The installed lambda keeps a pointer to this object and the bare `queue` pointer. The
        // object must therefore stay where it is while installed, and the string must outlive it,
        // as a literal does.
        explicit FakeDialog(bool accept, const char* queue = "", int32_t from = 0, int32_t to = 0)
        {
            printer_dialog_install([=, this](PrinterDialogRequest& request) {
                ++calls;
                // What was offered is recorded before the answer is given, so a cancelled dialog
                // can be examined too.
                flags = request.flags;
                offered_from = request.page_from;
                offered_to = request.page_to;
                // A refusal leaves the request as it came, with no printer name or page range
                // written.
                if (!accept)
                    return false;
                request.printer_name = String(queue);
                request.page_from = from;
                request.page_to = to;
                return true;
            });
        }
        // The hook would otherwise keep pointing at a destroyed object.
        ~FakeDialog() { printer_dialog_install(nullptr); }
        int calls = 0;
        uint32_t flags = 0;
        // -1 marks a dialog that was never asked; 0 could be a value really offered.
        int32_t offered_from = -1;
        int32_t offered_to = -1;
    };

    Size page_of(os::DeviceContextHandle dc)
    {
        return Size { os::device_caps_get(dc, os::PHYSICALWIDTH),
            os::device_caps_get(dc, os::PHYSICALHEIGHT) };
    }

    // A document of one page with a square on it, to its end.
    bool square_printed(os::DeviceContextHandle dc)
    {
        // Success is a result above zero. The checks short-circuit, so a page is started only in a
        // document that did start, and the document is ended only after its page ended.
        if (os::print_doc_start(dc, u"Songs") <= 0 || os::print_page_start(dc) <= 0)
            return false;
        os::rectangle(dc, 100, 100, 200, 200);
        return os::print_page_end(dc) > 0 && os::print_doc_end(dc) > 0;
    }

    TEST(PrinterChoice, TheDefaultPrinterNeedsNoDialogAndTurnsWhenAsked)
    {
        // A dialog that refuses makes the test strict: if it were consulted, the choice would fail
        // as well as be counted.
        FakeDialog dialog(false);
        for (const bool landscape : { false, true }) {
            SCOPED_TRACE(landscape);
            os::DeviceContextHandle dc {};
            // The old text shows that printer_choose empties the settings itself and does not
            // merely leave them alone.
            String settings("stale");
            const uint32_t flags = PRINTER_CHOOSE_DEFAULT | (landscape ? PRINTER_CHOOSE_LANDSCAPE : 0);
            ASSERT_TRUE(printer_choose(os::WindowHandle {}, flags, nullptr, nullptr, &dc, &settings));
            ASSERT_FALSE(os::is_null(dc));
            const Size page = page_of(dc);
            EXPECT_EQ(page.width > page.height, landscape) << page.width << " x " << page.height;
            EXPECT_TRUE(settings.is_empty()); // the print system's default
            os::dc_delete(dc);
        }
        EXPECT_EQ(dialog.calls, 0);
    }

    TEST(PrinterChoice, TheDialogIsAskedWithItsFlagsAndPageRange)
    {
        struct Case {
            // The expected flags differ by two bits. Without page-range pointers 0x8 is added to
            // 0x140084, giving 0x14008C; when a context is wanted 0x100 is added, giving 0x140184.
            bool page_range;
            bool want_dc;
            uint32_t flags;
        } const cases[] = {
            { true, false, 0x140084 },
            { false, false, 0x14008C },
            { true, true, 0x140184 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.flags);
            // A dialog for each case starts its counter at zero, which is why one call is expected
            // every time.
            FakeDialog dialog(true, "Office", 2, 3);
            int32_t from = 1;
            int32_t to = 9;
            os::DeviceContextHandle dc {};
            String settings;
            // The range travels both ways: the caller's 1 to 9 is offered to the dialog, and the
            // dialog's 2 to 3 comes back in the same variables.
            ASSERT_TRUE(printer_choose(os::WindowHandle {}, 0, c.page_range ? &from : nullptr,
                c.page_range ? &to : nullptr, c.want_dc ? &dc : nullptr, &settings));
            EXPECT_EQ(dialog.calls, 1);
            EXPECT_EQ(dialog.flags, c.flags);
            EXPECT_STREQ(settings.data(), "Office");
            if (c.page_range) {
                EXPECT_EQ(dialog.offered_from, 1);
                EXPECT_EQ(dialog.offered_to, 9);
                EXPECT_EQ(from, 2);
                EXPECT_EQ(to, 3);
            }
            // A context is made only when the caller passes a place for it, and the caller then
            // has to delete it.
            EXPECT_EQ(os::is_null(dc), !c.want_dc);
            if (c.want_dc)
                os::dc_delete(dc);
        }
    }

    TEST(PrinterChoice, ACancelledOrMissingDialogChoosesNothing)
    {
        String settings("stale");
        int32_t from = 1;
        int32_t to = 2;
        EXPECT_FALSE(
            printer_choose(os::WindowHandle {}, 0, &from, &to, nullptr, &settings)); // none installed
        // The settings are emptied even when the choice fails, so old text cannot pass for a
        // chosen printer.
        EXPECT_TRUE(settings.is_empty());
        FakeDialog dialog(false);
        os::DeviceContextHandle dc {};
        EXPECT_FALSE(printer_choose(os::WindowHandle {}, 0, &from, &to, &dc, &settings));
        EXPECT_TRUE(os::is_null(dc));
        // A cancelled dialog leaves the caller's range as it was.
        EXPECT_EQ(from, 1);
        Canvas canvas;
        EXPECT_FALSE(printer_canvas_open(canvas, os::WindowHandle {}, 0, nullptr, nullptr));
        EXPECT_TRUE(os::is_null(canvas.hdc_get()));
    }

    TEST(PrinterChoice, AChosenPrinterSendsItsDocumentsToItsQueue)
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        const auto dir
            = std::filesystem::temp_directory_path() / ("cv_printer_choice_" + std::to_string(getpid()));
        os::test::FakeLp lp(dir);
        FakeDialog dialog(true, "Office");
        Canvas canvas;
        ASSERT_TRUE(printer_canvas_open(canvas, os::WindowHandle {}, 0, nullptr, nullptr));
        EXPECT_EQ(canvas.dc_kind_get(), DC_KIND_CREATED);
        // One context serves three documents in turn: one printed, one aborted and one that cannot
        // be submitted.
        const os::DeviceContextHandle dc = canvas.hdc_get();
        EXPECT_TRUE(square_printed(dc));
        std::string queue;
        ASSERT_TRUE(lp.last_spool_job(queue)); // and the spool file is gone
        EXPECT_EQ(queue, "Office");

        // An aborted document leaves no spool file and reaches no queue.
        lp.log_clear();
        ASSERT_GT(os::print_doc_start(dc, u"Songs"), 0);
        EXPECT_GT(os::print_doc_abort(dc), 0);
        EXPECT_TRUE(lp.arguments().empty());

        // Without lp the document ends in failure.
        lp.unavailable();
        ASSERT_GT(os::print_doc_start(dc, u"Songs"), 0);
        ASSERT_GT(os::print_page_start(dc), 0);
        ASSERT_GT(os::print_page_end(dc), 0);
        // Starting the document and its page still succeeds without lp. The failure shows only at
        // the end, when the finished document has to be handed over, so callers must check this
        // result.
        EXPECT_EQ(os::print_doc_end(dc), 0);
        canvas.release();
        std::filesystem::remove_all(dir);
    }

    // Without lp on the PATH, choosing a printer for a context asks for a PDF file (the chooser of
    // printing.h) and the context writes its documents there; cancelling the question chooses nothing.
    TEST(PrinterChoice, WithoutAPrintSystemTheContextWritesToThePdfFileChosen)
    {
        const auto dir
            = std::filesystem::temp_directory_path() / ("cv_printer_choice_pdf_" + std::to_string(getpid()));
        os::test::FakeLp lp(dir);
        // The path is saved while the fake lp is still on it, so that restoring it later brings lp
        // back.
        const std::string with_lp = std::getenv("PATH");
        lp.unavailable();
        FakeDialog dialog(true);
        const std::filesystem::path pdf = dir / "chosen.pdf";
        std::string answer = pdf.string();
        int asked = 0;
        // The chooser refers to `answer` and `asked` on this stack frame, so it is taken out again
        // before the test ends. An empty answer stands for a cancelled question.
        print_file_chooser_set([&](os::WindowHandle, const String&, String& path) {
            ++asked;
            path = String(answer.c_str());
            return !answer.empty();
        });
        Canvas canvas;
        ASSERT_TRUE(printer_canvas_open(canvas, os::WindowHandle {}, 0, nullptr, nullptr));
        EXPECT_EQ(asked, 1);
        const os::DeviceContextHandle dc = canvas.hdc_get();
        EXPECT_TRUE(square_printed(dc));
        canvas.release();
        // The size is read after the canvas has let go of its context. A file of over 100 bytes
        // has more than a bare beginning in it.
        EXPECT_GT(std::filesystem::file_size(pdf), 100u);
        EXPECT_TRUE(lp.arguments().empty());

        answer.clear();
        EXPECT_FALSE(printer_canvas_open(canvas, os::WindowHandle {}, 0, nullptr, nullptr));
        // Two questions for two openings: printing the document in between did not ask again.
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(os::is_null(canvas.hdc_get()));
        print_file_chooser_set(nullptr);
        ::setenv("PATH", with_lp.c_str(), 1);
        std::filesystem::remove_all(dir);
    }

} // namespace

} // namespace printer_choice_test
