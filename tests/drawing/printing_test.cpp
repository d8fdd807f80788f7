// Printing text and images to the PDF printer: pagination, page ranges, headers and footers read back
// from the PDF (pdftotext), the reported failure of a printer that cannot start, image fitting, paper
// by locale and the preview on a bitmap.

#include "framework/drawing/printing.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/printer.h"
#include "tests/os/fake_lp.h"
#include "tests/os/pdf_text_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace printing_test {

namespace {

    // Every call in one process returns the same folder and creates it when it is gone. A test can
    // thus call it twice and still mean one place, and removing it at the end does not hinder the
    // next test.
    std::filesystem::path scratch()
    {
        auto dir = std::filesystem::temp_directory_path() / ("cv_printing_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }

    using pdf_test::pdf_text;

    String wide(const char16_t* text)
    {
        return String(text);
    }

    // Numbers start at 1 and each line ends in CR LF, the last one included.
    std::string numbered_lines(int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "Line " + std::to_string(i) + " of the song list\r\n";
        return text;
    }

    // Collects printer errors that would otherwise be displayed. Caption and text are added
    // together, so the same index in both lists belongs to one report. The hook points at this
    // object, so it has to be removed in the destructor.
    struct Reports {
        Reports()
        {
            printer_error_display_set([this](os::WindowHandle, const String& caption, const String& text) {
                captions.emplace_back(caption.data());
                texts.emplace_back(text.data());
            });
        }
        ~Reports() { printer_error_display_set(nullptr); }
        std::vector<std::string> captions;
        std::vector<std::string> texts;
    };

    TEST(Pagination, LinesFillPagesAndTheLastTakesTheRest)
    {
        // 45 x 20 + 19 = 919 dots hold 45 whole lines of 20, the 19 left over being too little for
        // another. 100 lines then fill two pages and put 10 on a third.
        EXPECT_EQ(print_page_count(100, print_lines_per_page(45 * 20 + 19, 20)), 3);
        // An exact fit adds no empty page at the end.
        EXPECT_EQ(print_page_count(90, 45), 2);
        EXPECT_EQ(print_page_count(0, 45), 0);
        // A page lower than one line still takes a line; a count of 0 would leave the page count
        // dividing by zero.
        EXPECT_EQ(print_lines_per_page(10, 20), 1);
        // A line height of 0 is treated like 1, so 100 dots give 100 lines.
        EXPECT_EQ(print_lines_per_page(100, 0), 100);
    }

    TEST(HeaderFooter, PositionsTakeTheirRoomOffTheArea)
    {
        // Rectangles include their last row and column. With a line of 50 dots, a band at the top
        // moves the upper edge from 100 to 200 and one at the bottom moves the lower edge from
        // 6499 to 6399. Two bands on the same side share one strip of 100.
        struct Case {
            int32_t header;
            int32_t footer;
            const char* header_template;
            Rect area;
            int32_t header_flags;
        } const cases[] = {
            { PRINT_TOP_CENTRE, PRINT_BOTTOM_RIGHT, "Page ?", Rect(100, 200, 4899, 6399), 0x8 },
            { PRINT_TOP_LEFT, PRINT_TOP_RIGHT, "Page ?", Rect(100, 200, 4899, 6499), 0 }, // one 2c at the top
            { PRINT_TOP_RIGHT, PRINT_NONE, "No number", Rect(100, 100, 4899, 6499),
                0 }, // no page mark: no header
        };
        for (const Case& c : cases) {
            TextPrintJob job;
            job.header_position = c.header;
            job.footer_position = c.footer;
            job.header_template = String(c.header_template);
            job.footer_template = wide(u"{page}");
            // The area is set up again for each case because the layout shrinks it in place.
            Rect area(100, 100, 4899, 6499);
            FontSpec font;
            font.size = 6; // c = ceil(6 x 600 / 72) = 50
            job.header_footer_layout(area, font, 600);
            EXPECT_EQ(area, c.area) << c.header << "," << c.footer;
            EXPECT_EQ(job.header_flags, c.header_flags);
        }
        TextPrintJob job;
        job.header_position = PRINT_TOP_LEFT;
        job.header_template = String("50% of ? pages");
        Rect area(0, 0, 999, 999);
        job.header_footer_layout(area, FontSpec {}, 600);
        // The header becomes a printf format, so a percent sign of the user's is doubled to print
        // as itself, while the question mark turns into %d.
        EXPECT_STREQ(job.header_format.data(), "50%% of %d pages");
        // 84 rows, counted from 0, end at 83.
        EXPECT_EQ(job.header_rect, Rect(0, 0, 999, 83)); // c = ceil(10 x 600 / 72) = 84
        EXPECT_EQ(job.footer_position, PRINT_NONE); // an empty footer
    }

    TEST(HeaderFooter, PageNumberTemplatesBecomeFormats)
    {
        // The layout writes its results back into the job: the finished format, and the position,
        // which becomes PRINT_NONE when the template has no place for a number. A second question
        // mark stays text, since another %d would call for a second number.
        struct Case {
            const char* page_template;
            const char* format;
            int32_t position_after;
        } const cases[] = {
            { "Page ?", "Page %d", PRINT_BOTTOM_CENTRE },
            { "? of ?", "%d of ?", PRINT_BOTTOM_CENTRE }, // only the first question mark is the number
            { "100% ?", "100%% %d", PRINT_BOTTOM_CENTRE }, // percent signs stay themselves
            { "%d", "%%d", PRINT_NONE }, // no question mark: no page-number band
            { "", "", PRINT_NONE },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.page_template);
            TextPrintJob job;
            job.header_position = PRINT_BOTTOM_CENTRE;
            job.header_template = String(c.page_template);
            Rect page(0, 0, 4999, 6599);
            job.header_footer_layout(page, FontSpec {}, 600);
            EXPECT_STREQ(job.header_format.data(), c.format);
            EXPECT_EQ(job.header_position, c.position_after);
        }
    }

    TEST(HeaderFooter, ABottomBandTakesTwoLinesOffTheFoot)
    {
        // 10 points at 600 dots per inch: a line is 84 dots; the band is the page's last line and the
        // page gives up two lines at the bottom, none at the top.
        TextPrintJob job;
        job.header_position = PRINT_BOTTOM_CENTRE;
        job.header_template = String("?");
        Rect page(100, 100, 4899, 6499);
        job.header_footer_layout(page, FontSpec(String("Arial"), 10, 0), 600);
        // The last line is 84 rows with both ends counted: 6499 - 84 + 1 = 6416.
        EXPECT_EQ(job.header_rect, Rect(100, 6416, 4899, 6499));
        EXPECT_EQ(job.header_flags, 0x8);
        EXPECT_EQ(job.footer_position, PRINT_NONE);
        EXPECT_EQ(page, Rect(100, 100, 4899, 6499 - 168));
    }

    TEST(HeaderFooter, FieldsAreFilledIn)
    {
        TextPrintJob job;
        job.file_name = String("songs.txt");
        job.file_path = String("/music/songs.txt");
        job.current_page = 7;
        // A name in braces that is not a known field stays in the text with its braces.
        const String out = job.fields_replace(wide(u"{filename} ({filepath}) p. {page} {unknown}"));
        EXPECT_EQ(std::u16string(out.data_wide(), size_t(out.length_wide())),
            u"songs.txt (/music/songs.txt) p. 7 {unknown}");
    }

    TEST(TextPrinting, APageRangeWithHeadersAndFootersReadsBackFromThePdf)
    {
        const auto dir = scratch();
        const std::string pdf = (dir / "range.pdf").string();
        TextPrintJob job;
        job.output_path = String(pdf.c_str());
        job.font_size = 12;
        job.header_position = PRINT_TOP_CENTRE;
        job.header_template = String("Song list - page ?");
        job.footer_position = PRINT_BOTTOM_RIGHT;
        job.footer_template = wide(u"Footer {page} of {filename}");
        job.file_name = String("songs.txt");
        job.document_name = wide(u"Songs");
        job.first_page = 2;
        job.last_page = 3;
        ASSERT_TRUE(text_print(String(numbered_lines(300).c_str()), job));
        // The count covers the whole text, not just the two pages printed. The range is cut out
        // after pagination, so page 2 keeps its number and its lines.
        EXPECT_GE(job.page_count, 5);
        const std::string text = pdf_text(pdf);
        // pdftotext ends each page with a form feed, so two of them mean two pages.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
        for (const char* want : { "Song list - page 2", "Footer 2 of songs.txt", "Footer 3 of songs.txt" })
            EXPECT_NE(text.find(want), std::string::npos) << want;
        for (const char* unwanted : { "Footer 1 of", "page 1\n", "Footer 4 of", "Line 1 of" })
            EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
        std::filesystem::remove_all(dir);
    }

    TEST(TextPrinting, LongLinesWrapAtWords)
    {
        const auto dir = scratch();
        const std::string pdf = (dir / "wrap.pdf").string();
        TextPrintJob job;
        job.output_path = String(pdf.c_str());
        // One line without a break, too long for the paper's width, so line ends in the PDF can
        // come only from wrapping.
        std::string line;
        for (int i = 0; i < 60; ++i)
            line += "word" + std::to_string(i) + " ";
        ASSERT_TRUE(text_print(String(line.c_str()), job));
        EXPECT_EQ(job.page_count, 1);
        const std::string text = pdf_text(pdf);
        // The first and last words are both looked for, to show that wrapping lost neither end of
        // the line.
        EXPECT_NE(text.find("word0"), std::string::npos);
        EXPECT_NE(text.find("word59"), std::string::npos);
        EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 2);
        std::filesystem::remove_all(dir);
    }

    TEST(TextPrinting, APrinterThatCannotStartReportsAnError)
    {
        Reports reports;
        TextPrintJob job;
        // The folder does not exist, so the PDF cannot be created and the print fails at its
        // start.
        job.output_path = String("/nonexistent-folder/for/sure/out.pdf");
        EXPECT_FALSE(text_print(String("text"), job));
        ASSERT_EQ(reports.captions.size(), 1u);
        EXPECT_EQ(reports.captions[0], "Printer Error");
        // rfind with position 0 tests for a prefix. Just the fixed beginning is compared, because
        // the rest of the message can vary.
        EXPECT_EQ(reports.texts[0].rfind("Error ", 0), 0u) << reports.texts[0];
    }

    // The job names no output path, so the pages go to a spool file that is handed to lp with the
    // printer's name as the queue.
    TEST(TextPrinting, AJobWithoutOutputFileGoesToLpAndItsSpoolFileGoes)
    {
        Reports reports;
        const auto dir = scratch();
        os::test::FakeLp lp(dir);
        TextPrintJob job;
        job.printer_name = String("Office");
        ASSERT_TRUE(text_print(String("To the printer"), job));
        std::string queue;
        ASSERT_TRUE(lp.last_spool_job(queue)); // and the spool file is gone
        EXPECT_EQ(queue, "Office");
        EXPECT_TRUE(reports.texts.empty());

        // Without lp the submission fails and says so.
        lp.unavailable();
        TextPrintJob failing;
        // No file chooser is installed here, so nobody can be asked for a PDF path. The job is
        // drawn to its spool file and fails when it is submitted, with exactly one report.
        EXPECT_FALSE(text_print(String("To the printer"), failing));
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(reports.texts[0].rfind("Error submitting printer job.", 0), 0u) << reports.texts[0];
        std::filesystem::remove_all(dir);
    }

    // A job whose device is made (as a preview makes it) and made again for printing, and then never
    // printed, leaves none of its spool files behind.
    TEST(TextPrinting, SpoolFilesOfAJobNeverPrintedGo)
    {
        // The folder has to be found before TMPDIR changes, because the temporary path is itself
        // looked up through TMPDIR.
        const auto dir = scratch();
        // The temporary folder is the scratch folder while the test runs.
        struct TmpdirSet {
            // `had` is declared before `saved` because members are initialized in that order and
            // `saved` depends on it. The old value is copied, since the pointer from getenv may
            // not survive setenv.
            explicit TmpdirSet(const std::string& path)
                : had(std::getenv("TMPDIR") != nullptr)
                , saved(had ? std::getenv("TMPDIR") : "")
            {
                setenv("TMPDIR", path.c_str(), 1);
            }
            // Restoring in a destructor also works when an ASSERT leaves the test early. A
            // variable that was not set before is removed, not set to an empty string.
            ~TmpdirSet()
            {
                if (had)
                    setenv("TMPDIR", saved.c_str(), 1);
                else
                    unsetenv("TMPDIR");
            }
            bool had;
            std::string saved;
        } tmpdir(dir.string());
        std::string first;
        std::string second;
        {
            // The inner block ends the job's life before the last checks, as destroying the job is
            // what removes its current spool file.
            TextPrintJob job;
            ASSERT_TRUE(print_device_create(job));
            first = job.spool_path.data();
            // The spool file is created in the folder TMPDIR names, which makes the final check
            // for an empty folder meaningful.
            EXPECT_EQ(std::filesystem::path(first).parent_path(), dir);
            EXPECT_TRUE(std::filesystem::exists(first));
            job.printer_canvas.release();
            // Making the device a second time gives the job a new spool file and deletes the one
            // it replaces; otherwise each preview would leave a file behind.
            ASSERT_TRUE(print_device_create(job));
            second = job.spool_path.data();
            EXPECT_FALSE(std::filesystem::exists(first));
            EXPECT_TRUE(std::filesystem::exists(second));
        }
        EXPECT_FALSE(std::filesystem::exists(second));
        // An empty folder also rules out files that the job never recorded in `spool_path`.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
        std::filesystem::remove_all(dir);
    }

    TEST(ImagePrinting, AWideImageIsFittedToTheWidthAndCentred)
    {
        const Rect area(150, 300, 4949, 6299); // 4800 x 6000
        // The scale is the smaller of 4800 / 400 = 12 and 6000 / 100 = 60, giving 4800 x 1200. The
        // 4800 rows left over are halved, so the image starts at 300 + 2400 = 2700.
        EXPECT_EQ(image_fit_rect(area, 400, 100), Rect(150, 2700, 4949, 3899));
        // The height limits here: 6000 / 400 = 15 gives 1500 x 6000, and half of the spare 3300
        // columns puts the left edge at 150 + 1650 = 1800.
        EXPECT_EQ(image_fit_rect(area, 100, 400), Rect(1800, 300, 3299, 6299));
        // An image without width has no proportions to keep, so an invalid rectangle comes back
        // and no scale is computed from zero.
        EXPECT_FALSE(image_fit_rect(area, 0, 100).is_valid());
    }

    TEST(ImagePrinting, AnImageGoesOnOnePage)
    {
        const auto dir = scratch();
        const std::string pdf = (dir / "image.pdf").string();
        ImagePrintJob job;
        job.output_path = String(pdf.c_str());
        job.document_name = String("Cover");
        DibBitmap bitmap;
        ASSERT_TRUE(bitmap.create(4, 1, 32));
        for (int32_t x = 0; x < 4; ++x)
            bitmap.pixel_set(x, 0, 0x40404040);
        job.image.bitmap_set(bitmap);
        ASSERT_TRUE(image_print(job));
        EXPECT_GT(std::filesystem::file_size(pdf), 100u);
        // A job without an image is turned down with false.
        ImagePrintJob empty;
        EXPECT_FALSE(image_print(empty));
        std::filesystem::remove_all(dir);
    }

    // The file chooser the dialog layer puts behind a print without a print system: it writes down the
    // document names it was asked for and answers the path it holds (none: cancelled).
    struct FileChooser {
        // The question is recorded before the answer is looked at, so cancelled questions count in
        // `asked` too. The hook keeps a pointer to this object, which must not move while
        // installed.
        FileChooser()
        {
            print_file_chooser_set([this](os::WindowHandle, const String& name, String& path) {
                asked.push_back(std::u16string(name.data_wide(), size_t(name.length_wide())));
                if (answer.empty())
                    return false;
                path = String(answer.c_str());
                return true;
            });
        }
        ~FileChooser() { print_file_chooser_set(nullptr); }
        std::vector<std::u16string> asked;
        std::string answer;
    };

    // Each way of printing, by the job it makes.
    struct PrintWay {
        // The name labels the trace and also becomes part of the PDF's file name, so the ways
        // write to separate files.
        const char* name;
        std::u16string document; // the name the chooser is asked with
        // A plain function pointer can be compared, which the test uses to tell the image job from
        // those that print text.
        bool (*print)();
    };

    // The job is given no output path, which leaves the choice between lp and the file question to
    // the printing code.
    bool text_way()
    {
        TextPrintJob job;
        job.document_name = wide(u"Print Song List");
        return text_print(String("Printed without a printer\r\n"), job);
    }

    bool image_way()
    {
        ImagePrintJob job;
        job.document_name = String("Cover");
        DibBitmap bitmap;
        if (!bitmap.create(4, 1, 32))
            return false;
        for (int32_t x = 0; x < 4; ++x)
            bitmap.pixel_set(x, 0, 0x40404040);
        job.image.bitmap_set(bitmap);
        return image_print(job);
    }

    // A job that draws its own pages, as the help viewer's printing does.
    bool own_pages_way()
    {
        PrintJobBase job;
        // The order matters: begin the job, start a page, draw, end the page, end the job. Each
        // step is tried only after the one before it succeeded, and a failure ends the function
        // with false.
        if (!print_job_begin(job, wide(u"YRF Document")))
            return false;
        Canvas& canvas = job.printer_canvas;
        if (!canvas.page_start(true, true))
            return false;
        const String text("Printed without a printer");
        canvas.text_draw(Rect(300, 300, 4000, 600), text.data(), 0, text.length(), nullptr);
        if (!canvas.page_end(true, true))
            return false;
        return print_job_end(job);
    }

    // Without lp on the PATH, a print that names no file asks where its PDF goes and writes the pages
    // there, for every kind of job; nothing goes to a print system and nothing is reported. A cancelled
    // question prints nothing and says nothing. With lp, nobody is asked.
    TEST(PrintingWithoutAPrintSystem, EveryPrintAsksForThePdfFileAndWritesItThere)
    {
        // The second column has to match the document name each function gives its job, since the
        // chooser is expected to receive just that.
        const PrintWay ways[] = {
            { "text", u"Print Song List", text_way },
            { "image", u"Cover", image_way },
            { "own pages", u"YRF Document", own_pages_way },
        };
        const auto dir = scratch();
        os::test::FakeLp lp(dir);
        // Saved after the fake lp is in place and before it is made unavailable, so the saved path
        // includes it.
        const std::string with_lp = std::getenv("PATH");
        for (const PrintWay& way : ways) {
            SCOPED_TRACE(way.name);
            Reports reports;
            FileChooser chooser;
            ASSERT_TRUE(os::print_system_present());
            ASSERT_TRUE(way.print());
            EXPECT_TRUE(chooser.asked.empty()) << "asked although lp is there";
            // The job reached the fake lp, which shows that an installed chooser is ignored while
            // a print system is present.
            std::string queue;
            EXPECT_TRUE(lp.last_spool_job(queue));
            // Clearing the log here makes the later check for an empty one cover just the prints
            // without lp.
            lp.log_clear();

            lp.unavailable();
            EXPECT_FALSE(os::print_system_present());
            const std::filesystem::path pdf = dir / (std::string(way.name) + " printed.pdf");
            chooser.answer = pdf.string();
            // The result is kept and asserted only after PATH is restored. An ASSERT at this point
            // would return from the test and leave the path without lp and pdftotext.
            const bool printed = way.print();
            // Cancelled: nothing printed, nothing said.
            const std::filesystem::path not_printed = dir / (std::string(way.name) + " cancelled.pdf");
            chooser.answer.clear();
            const bool cancelled_printed = way.print();
            ::setenv("PATH", with_lp.c_str(), 1); // lp back, and pdftotext

            ASSERT_TRUE(printed);
            EXPECT_FALSE(cancelled_printed);
            // Two questions, one for the print that was answered and one for the print that was
            // cancelled.
            ASSERT_EQ(chooser.asked.size(), 2u);
            EXPECT_EQ(chooser.asked[0], way.document);
            ASSERT_TRUE(std::filesystem::exists(pdf));
            // An image leaves no text to read back, so its file is judged by size alone.
            if (way.print != image_way)
                EXPECT_NE(pdf_text(pdf).find("Printed without a printer"), std::string::npos)
                    << pdf_text(pdf);
            else
                EXPECT_GT(std::filesystem::file_size(pdf), 100u);
            EXPECT_FALSE(std::filesystem::exists(not_printed));
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
            EXPECT_TRUE(lp.arguments().empty()) << "lp ran";
        }
        std::filesystem::remove_all(dir);
    }

    // A preview draws the pages without asking; the prints of one job each ask for their own file.
    TEST(PrintingWithoutAPrintSystem, APreviewAsksNothingAndEachPrintOfAJobAsksAgain)
    {
        const auto dir = scratch();
        os::test::FakeLp lp(dir);
        const std::string with_lp = std::getenv("PATH");
        lp.unavailable();
        Reports reports;
        FileChooser chooser;
        TextPrintJob job;
        job.document_name = wide(u"Songs");
        const String text(numbered_lines(3).c_str());

        const os::BitmapHandle bitmap = os::bitmap_create(300, 400, 32);
        const os::DeviceContextHandle dc = os::dc_create_for_bitmap(bitmap);
        Canvas preview;
        preview.hdc_set(dc);
        // The device is made before the preview is attached, as the preview lays out its pages by
        // the printer's measurements. No question may come up at this stage, although there is no
        // print system.
        ASSERT_TRUE(print_device_create(job)); // the preview's device
        job.preview_canvas = &preview;
        job.preview_scale = 0.25;
        ASSERT_TRUE(text_print(text, job));
        EXPECT_TRUE(chooser.asked.empty()) << "a preview asked for a file";
        // Taking the preview canvas away turns the same job back into one that prints. Its preview
        // device is released as well, so each print has to make its own.
        job.preview_canvas = nullptr;
        job.printer_canvas.release();
        // The canvas lets go of the context first, then the context is deleted, and the bitmap
        // last, because a bitmap must not be deleted while a context still has it selected.
        preview.release();
        os::dc_delete(dc);
        os::object_delete(os::object_of(bitmap));

        for (const char* name : { "first.pdf", "second.pdf" }) {
            // The answer changes between the prints, so a path remembered from the first would
            // show up as a missing second file.
            chooser.answer = (dir / name).string();
            EXPECT_TRUE(text_print(text, job)) << name;
        }
        ::setenv("PATH", with_lp.c_str(), 1); // pdftotext
        for (const char* name : { "first.pdf", "second.pdf" })
            EXPECT_NE(pdf_text(dir / name).find("Line 3 of the song list"), std::string::npos) << name;
        EXPECT_EQ(chooser.asked.size(), 2u);
        // The chosen path is not stored in the job. If it were, the second print would take it for
        // a named output file, ask nothing and write over the first PDF.
        EXPECT_TRUE(job.output_path.is_empty());
        EXPECT_TRUE(reports.texts.empty());
        std::filesystem::remove_all(dir);
    }

    TEST(Paper, TheLocaleChoosesLetterOrA4)
    {
        // The country decides, not the language: US and CA give Letter. The code has to match as a
        // whole, so "en_USX" falls to A4, as does a null locale.
        EXPECT_STREQ(paper_for_locale("en_US.UTF-8").name, "Letter");
        EXPECT_STREQ(paper_for_locale("fr_CA").name, "Letter");
        EXPECT_STREQ(paper_for_locale("de_DE.UTF-8").name, "A4");
        EXPECT_STREQ(paper_for_locale("en_USX").name, "A4");
        EXPECT_STREQ(paper_for_locale(nullptr).name, "A4");
    }

    TEST(Preview, ThePagesAreDrawnOnTheScaledCanvas)
    {
        TextPrintJob job;
        // With an output path the device can be made without lp or a file question.
        job.output_path = String((scratch() / "never.pdf").string().c_str());
        ASSERT_TRUE(print_device_create(job));
        const os::BitmapHandle bitmap = os::bitmap_create(300, 400, 32);
        const os::DeviceContextHandle dc = os::dc_create_for_bitmap(bitmap);
        const os::BrushHandle grey = os::brush_solid_create(0x808080);
        // The grey ground makes the edge of the page visible: what the preview paints turns white
        // and the rest stays grey.
        os::fill_rect(dc, os::Rect { 0, 0, 300, 400 }, grey);
        Canvas preview;
        preview.hdc_set(dc);
        job.preview_canvas = &preview;
        // At 24 pixels an inch Letter is 204 x 264 and A4 about 198 x 280. Both fit within the 300
        // x 400 bitmap, so its far corner lies off the page with either paper.
        job.preview_scale = 0.25; // 96 x 0.25 = 24 preview pixels an inch
        ASSERT_TRUE(text_print(String(numbered_lines(10).c_str()), job));
        EXPECT_EQ(job.page_count, 1);
        EXPECT_GT(job.page_size.width, 0);
        // The mask drops the top byte, so only the colour is compared.
        EXPECT_EQ(os::pixel_get(dc, 5, 5) & 0xFFFFFF, 0xFFFFFFu); // the page is white
        EXPECT_EQ(os::pixel_get(dc, 299, 399) & 0xFFFFFF, 0x808080u); // beyond the page
        preview.release();
        os::dc_delete(dc);
        os::object_delete(os::object_of(bitmap));
        os::object_delete(os::object_of(grey));
        // Calling scratch() again yields the same folder, so this removes the one the job was
        // pointed to.
        std::filesystem::remove_all(scratch());
    }

} // namespace

} // namespace printing_test
