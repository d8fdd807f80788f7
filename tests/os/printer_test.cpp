/*
 * Prints through a printer device context to a PDF file and reads the text back, checks the order
 * in which document and page calls are accepted, and covers how a finished file is handed to the
 * lp command. The printing tests follow one path: a setup gives a context, a document is opened,
 * then pages, and ending or aborting the document settles what is left on disk. The lp tests share
 * the process's PATH, which FakeLp and the tests change, so they depend on it being put back.
 * Scratch files lie in a folder named after the process id.
 */
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/printer.h"
#include "tests/os/fake_lp.h"
#include "tests/os/pdf_text_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace printer_test {

using namespace os;

namespace {

    // The process id keeps test programs running side by side apart. Tests within one process get
    // the same folder, so each of them removes it at its end; create_directories accepts a folder
    // that is already there.
    std::filesystem::path scratch_dir()
    {
        auto dir = std::filesystem::temp_directory_path() / ("printer_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }

    using pdf_test::pdf_text;

} // namespace

TEST(Printer, ThreePagesOfTextReadBackFromThePdf)
{
    const auto dir = scratch_dir();
    const auto path = dir / "job.pdf";
    PrinterSetup setup;
    setup.pdf_path = path.string();
    setup.dpi = 150;
    DeviceContextHandle dc = printer_dc_create(setup);
    ASSERT_TRUE(dc_is_valid(dc));
    EXPECT_EQ(device_caps_get(dc, LOGPIXELSY), 150);
    // At 150 dpi, 1275 pixels are 8.5 inches. The margin of 38 is a quarter inch, 37.5 pixels,
    // rounded up, and it is taken off both sides to give the printable width of 1199.
    EXPECT_EQ(device_caps_get(dc, PHYSICALWIDTH), 1275);
    EXPECT_EQ(device_caps_get(dc, PHYSICALOFFSETX), 38);
    EXPECT_EQ(device_caps_get(dc, HORZRES), 1275 - 2 * 38);

    LogFont d;
    d.height = -40;
    std::u16string const face = u"Liberation Serif";
    // Copies the 16 characters without a terminator, so the end of the name rests on what
    // LogFont's own initialisation left in the array.
    std::copy(face.begin(), face.end(), d.face);
    FontHandle font = font_create(d);
    object_select(dc, object_of(font));
    BrushHandle grey = brush_solid_create(0xC0C0C0);

    ASSERT_GT(print_doc_start(dc, u"Song list"), 0);
    for (int page = 1; page <= 3; ++page) {
        ASSERT_GT(print_page_start(dc), 0);
        fill_rect(dc, { 100, 100, 600, 140 }, grey); // shapes go to the page's pixels
        // Adding the page number to u'0' gives one digit, which holds for pages 1 to 9. The
        // accented letters check that text beyond ASCII survives; they are looked for below as
        // UTF-8 bytes.
        std::u16string const line
            = u"Tembrola page " + std::u16string(1, char16_t(u'0' + page)) + u" \u00e9t\u00e9";
        ASSERT_TRUE(text_out(dc, 120, 200, line.data(), int(line.size())));
        ASSERT_GT(print_page_end(dc), 0);
    }
    ASSERT_GT(print_doc_end(dc), 0);
    // The context goes first because the font is still selected into it.
    dc_delete(dc);
    object_delete(object_of(font));
    object_delete(object_of(grey));

    std::string const text = pdf_text(path);
    for (const char* want : { "Tembrola page 1", "Tembrola page 2", "Tembrola page 3", "\xC3\xA9t\xC3\xA9" })
        EXPECT_NE(text.find(want), std::string::npos) << want << " in:\n" << text;
    // pdftotext ends every page with a form feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    std::filesystem::remove_all(dir);
}

TEST(Printer, CallsOutOfOrderFailAndAnAbortRemovesTheFile)
{
    const auto dir = scratch_dir();
    PrinterSetup setup;
    setup.pdf_path = (dir / "aborted.pdf").string();
    DeviceContextHandle dc = printer_dc_create(setup);
    EXPECT_EQ(print_page_start(dc), 0); // no document yet
    // Clipping set before a page applies to the page.
    EXPECT_EQ(clip_rect_intersect(dc, 10, 10, 100, 100), SIMPLEREGION);
    Rect box;
    EXPECT_EQ(clip_box_get(dc, box), SIMPLEREGION);
    EXPECT_EQ(box, (Rect { 10, 10, 100, 100 }));
    clip_select(dc, nullptr);
    ASSERT_GT(print_doc_start(dc, u"x"), 0);
    // A second start is refused while a document is open, and the first one stays usable: the page
    // start that follows succeeds.
    EXPECT_EQ(print_doc_start(dc, u"x"), 0);
    ASSERT_GT(print_page_start(dc), 0);
    EXPECT_EQ(print_page_start(dc), 0);
    // The abort comes while a page is still open, so it has to end both the page and the document.
    ASSERT_GT(print_doc_abort(dc), 0);
    EXPECT_FALSE(std::filesystem::exists(setup.pdf_path));
    dc_delete(dc);
    PrinterSetup bad;
    bad.pdf_path = (dir / "missing" / "folder" / "x.pdf").string();
    DeviceContextHandle dc2 = printer_dc_create(bad);
    EXPECT_EQ(print_doc_start(dc2, u"x"), 0);
    dc_delete(dc2);
    EXPECT_FALSE(dc_is_valid(printer_dc_create(PrinterSetup {})));
    std::filesystem::remove_all(dir);
}

TEST(Printer, SubmittingPassesTheFileAsOneArgument)
{
    const auto dir = scratch_dir();
    os::test::FakeLp lp(dir);
    // A shell would split this name at the spaces and the semicolon. Finding it whole as the last
    // argument shows that no shell reads it.
    std::string const file = (dir / "a file; rm -rf x.pdf").string();
    std::string error;
    EXPECT_TRUE(print_file_submit(file, "Office Printer", &error)) << error;
    EXPECT_EQ(lp.arguments(), (std::vector<std::string> { "-d", "Office Printer", "--", file }));
    // Without lp on the path the call fails with a reason.
    lp.unavailable();
    EXPECT_FALSE(print_file_submit(file, "", &error));
    EXPECT_NE(error.find("lp cannot be started"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// The print system is there when an executable lp is in a folder of PATH, as print_file_submit finds
// it: a file named lp that may not run, or a folder of that name, is no print system.
TEST(Printer, ThePrintSystemIsPresentWhenLpCanBeStarted)
{
    const auto dir = scratch_dir();
    os::test::FakeLp lp(dir);
    // Kept as a string of its own, since the pointer from getenv may not outlive the setenv below.
    const std::string with_lp = std::getenv("PATH");
    EXPECT_TRUE(print_system_present());
    lp.unavailable();
    EXPECT_FALSE(print_system_present());
    const auto plain = dir / "plain";
    // Also creates the folder plain itself, which the file written next needs.
    std::filesystem::create_directories(plain / "folder" / "lp");
    std::ofstream(plain / "lp") << "#!/bin/sh\n";
    // Replaces all permission bits, so no execute bit is left.
    std::filesystem::permissions(plain / "lp", std::filesystem::perms::owner_read);
    ::setenv("PATH", ((plain / "folder").string() + ":" + plain.string()).c_str(), 1);
    EXPECT_FALSE(print_system_present());
    ::setenv("PATH", with_lp.c_str(), 1);
    std::filesystem::remove_all(dir);
}

TEST(Printer, WithoutAPrintSystemThePrinterListIsEmpty)
{
    // A scheduler socket that does not exist: CUPS answers nothing and nothing leaves the machine.
    std::string socket = ::testing::TempDir() + "no-cups-scheduler.sock";
    ASSERT_EQ(setenv("CUPS_SERVER", socket.c_str(), 1), 0);
    EXPECT_TRUE(os::printers_get().empty());
    unsetenv("CUPS_SERVER");
}

} // namespace printer_test
