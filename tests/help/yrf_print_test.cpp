/*
 * Checks printing from the page breaks of a single topic up to whole documents. The first tests
 * call the pagination, settings and format functions directly on values built in place. The others
 * compile markup, print it to a PDF in a folder of their own and turn that file back into text
 * with the pdftotext program, which must be installed. That text is cut at its form feeds, so the
 * pages are compared in the order they were printed, which differs from their numbers when
 * printing in reverse.
 */
#include "framework/drawing/printing.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_print.h"
#include "tests/help/yrf_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace yrf_print_test {

namespace {

    DrawItem text_item(int32_t top, int32_t bottom, int32_t kind = DRAW_TEXT)
    {
        DrawItem item;
        item.kind = kind;
        item.rect = Rect(0, top, 100, bottom);
        return item;
    }

    TEST(YRFPrint, PagesEndAboveLinesTheyWouldCutInTheirLowerHalf)
    {
        // The expected pages are heights, not positions. In the first case 896 units go on page
        // one and 404 of the 1300 remain, yet the second entry is the full 1000. In the kept
        // block, the item at 600 to 799 would fit on the first page but moves with the one that
        // crosses 1000, so the page ends at a height of 596.
        struct Row {
            const char* name;
            std::vector<DrawItem> items;
            int32_t height;
            std::vector<int32_t> pages;
        } const rows[] = {
            // The line at 900 goes down: the page ends one pixel (5 units) above it. The last page is whole.
            { "lines of 200 on pages of 1000",
                { text_item(0, 199), text_item(900, 1099), text_item(1100, 1299) }, 1300, { 896, 1000 } },
            { "a line starting in the upper half is cut", { text_item(400, 1499) }, 1500, { 1000, 1000 } },
            { "shapes outside a kept block may be cut", { text_item(900, 1099, DRAW_RECT) }, 1100,
                { 1000, 1000 } },
            { "a kept block moves down whole",
                { text_item(0, 0, DRAW_KEEP_ON), text_item(600, 799), text_item(800, 1099),
                    text_item(0, 0, DRAW_KEEP_OFF) },
                1100, { 596, 1000 } },
            { "nothing to print", {}, 0, {} },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            RecordedDrawing page;
            for (const DrawItem& item : row.items) {
                // The keep marks are recorded through their own call and their rectangle is
                // dropped; they only switch keeping on or off for the shapes added between them.
                if (item.kind == DRAW_KEEP_ON || item.kind == DRAW_KEEP_OFF)
                    page.keep_add(item.kind == DRAW_KEEP_ON);
                else
                    page.shape_add(item.kind, item.rect);
            }
            EXPECT_EQ(yrf_topic_paginate(page, row.height, 1000, 5), row.pages);
        }
    }

    TEST(YRFPrint, SettingsFromASideFileAreHeldToValuesThePrintAreaCanTake)
    {
        // Before, a margin of 1e300 inches was turned into an int (undefined behaviour, reported by UBSan).
        const double huge = 1e300, nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
        struct Row {
            double margin, font_size;
            int32_t position;
        } rows[]
            = { { huge, huge, 4 }, { -huge, -5, 2 }, { nan, nan, 99 }, { inf, inf, -1 }, { 0.25, 12, 5 } };
        // At 300 dots per inch this is a sheet of 8.5 by 11 inches with a quarter inch that cannot
        // be printed on each side. The right and bottom edges are inclusive: 2550 - 75 - 1 = 2474.
        const Size paper { 2550, 3300 };
        const Rect printable(75, 75, 2474, 3224);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.margin);
            YRFPrintSettings settings;
            settings.margin_left = settings.margin_right = settings.margin_top = settings.margin_bottom
                = row.margin;
            settings.font_size = row.font_size;
            settings.numbering_position = row.position;
            YRFPrintArea placed;
            // The settings go in raw, before they are bounded, because the area function has to
            // cope with them by itself. Refusing them is allowed; an area that is returned must
            // lie within the printable one.
            if (yrf_print_area_get(settings, printable, paper, 300, 300, placed)) {
                EXPECT_GE(placed.area.left, printable.left);
                EXPECT_LE(placed.area.right, printable.right);
                EXPECT_GE(placed.area.top, printable.top);
                EXPECT_LE(placed.area.bottom, printable.bottom);
            }
            // Changes the settings in place. The checks below ask only for values in range, not
            // for particular ones, since the rows include huge, negative, infinite and
            // not-a-number input.
            yrf_print_settings_bound(settings);
            EXPECT_TRUE(std::isfinite(settings.margin_left) && settings.margin_left >= 0
                && settings.margin_left <= YRF_PRINT_MARGIN_MAX);
            EXPECT_TRUE(settings.font_size >= 2 && settings.font_size <= 200);
            EXPECT_TRUE(settings.numbering_position >= 0 && settings.numbering_position <= 6);
        }
        YRFPrintSettings unreadable;
        unreadable.margin_top = nan;
        unreadable.font_size = inf;
        yrf_print_settings_bound(unreadable);
        // Clamping cannot order a NaN, and an infinite font size is not cut to the largest size
        // either: both fields go back to their defaults.
        EXPECT_EQ(unreadable.margin_top, YRFPrintSettings().margin_top) << "not a number: the default";
        EXPECT_EQ(unreadable.font_size, YRFPrintSettings().font_size);
    }

    TEST(YRFPrint, FormatsKeepPercentSignsAndNeedAQuestionMark)
    {
        EXPECT_STREQ(yrf_print_format(String("Page ?"), "%d").data(), "Page %d");
        // The result is itself a printf format, so a percent sign from the user is doubled while
        // the "%d" put in for the question mark stays as it is. Only the first question mark is
        // replaced.
        EXPECT_STREQ(yrf_print_format(String("100% ? ?"), "99").data(), "100%% 99 ?");
        EXPECT_TRUE(yrf_print_format(String("Disabled"), "%d").is_empty());
    }

    // Returns all that the command writes to its standard output, or an empty string when it
    // cannot be started. The pipe is closed on every way out by the pointer's deleter.
    std::string command_output(const std::string& command)
    {
        std::string out;
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        if (!pipe)
            return out;
        std::array<char, 4096> buffer;
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
            out.append(buffer.data(), n);
        return out;
    }

    // Every page ends with a form feed, so text behind the last one is not a page and is dropped:
    // "a\fb\f" gives two pages, and empty output gives none.
    std::vector<std::string> pages_of(const std::string& text)
    {
        std::vector<std::string> pages;
        size_t start = 0;
        for (size_t form_feed = text.find('\f'); form_feed != std::string::npos;
             form_feed = text.find('\f', start)) {
            pages.push_back(text.substr(start, form_feed - start));
            start = form_feed + 1;
        }
        return pages;
    }

    // The line of the text that holds the word, without its trailing blanks; "?" when there is none.
    std::string line_with(const std::string& text, const char* word)
    {
        const size_t at = text.find(word);
        // The placeholder is never empty, so callers may take the last character of the result
        // without checking; a missing word then fails their comparison.
        if (at == std::string::npos)
            return "?";
        const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        // On the last line no newline follows and find gives npos. The length is then far too
        // large, which substr cuts to the end of the text.
        std::string line = text.substr(start, text.find('\n', at) - start);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }

    class YRFPrintJob : public testing::Test {
    protected:
        void SetUp() override
        {
            // The process number keeps test programs running at the same time from writing to or
            // deleting each other's PDF.
            m_folder
                = std::filesystem::temp_directory_path() / ("yrf_print_test_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
            m_pdf = (m_folder / "help.pdf").string();
            job.output_path = String(m_pdf.c_str());
        }
        void TearDown() override
        {
            // The overload with an error code does not throw when the folder cannot be removed.
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }
        // The text of every printed page.
        std::vector<std::string> printed()
        {
            // The layout option keeps what stands side by side on paper on one line of text, which
            // the checks of titles with their page numbers rely on. The final dash sends the text
            // to standard output.
            return pages_of(command_output("pdftotext -layout '" + m_pdf + "' -"));
        }

        MarkupFixture t;
        PrintJobBase job;
        std::filesystem::path m_folder;
        std::string m_pdf;
    };

    // Two topics of three and two pages: each paragraph is placed far enough down to start a page.
    const char* const BOOK
        = "First-A \\link\"topic:1\" see-second\\link\r\n\\sety20000 First-B\r\n\\sety40000 First-C"
          "\\topic\"\" Second-A\r\n\\sety20000 Second-B";

    TEST_F(YRFPrintJob, ReversePrintsTheLastPageFirstWithItsOwnNumber)
    {
        ASSERT_TRUE(t.compile(BOOK));
        YRFPrintSettings settings;
        settings.reverse = true;
        std::vector<std::string> statuses;
        const bool printed_ok
            = yrf_document_print(t.document, settings, job, nullptr, [&](const String& status, double) {
                  // Returning true lets the job go on; returning false cancels it.
                  statuses.push_back(std_string(status));
                  return true;
              });
        ASSERT_TRUE(printed_ok);
        const std::vector<std::string> pages = printed();
        // Must stop the test on a mismatch, because the loop below indexes the five expected rows
        // by page.
        ASSERT_EQ(pages.size(), 5u);
        const char* const expected[][2] = {
            { "Second-B", "Page 5" },
            { "Second-A", "Page 4" },
            { "First-C", "Page 3" },
            { "First-B", "Page 2" },
            { "First-A", "Page 1" },
        };
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(pages[i]);
            EXPECT_NE(pages[i].find(expected[i][0]), std::string::npos);
            EXPECT_NE(pages[i].find(expected[i][1]), std::string::npos);
        }
        // The link into the second topic names the page that topic starts on.
        EXPECT_NE(pages[4].find("see-second (page 4)"), std::string::npos);
        EXPECT_EQ(statuses.front(), "Initializing printer");
        // The document gets its own state back, with no pages laid out for the printer left.
        EXPECT_EQ(t.document.canvas(), &t.canvas);
        EXPECT_EQ(t.document.layout_width(), 1000);
        EXPECT_FALSE(t.document.topic_page_ready(0));
    }

    TEST_F(YRFPrintJob, UnselectedAndSuppressedTopicsKeepTheNumbering)
    {
        // The added \topic closes an empty topic in front of the book, so the book's two topics
        // become 1 and 2.
        ASSERT_TRUE(t.compile(std::string("\\topic\"suppress=1\" ") + BOOK));
        // Topic 0 is empty and prints no page; topic 1 (three pages) is not selected.
        YRFPrintSettings settings;
        settings.numbering_format = String("No. ? of 100%");
        // Skipped pages still count: topic 1 would take pages 1 to 3, so the first sheet printed
        // bears number 4.
        ASSERT_TRUE(yrf_document_print(
            t.document, settings, job, [](int32_t topic) { return topic != 1; }, nullptr));
        const std::vector<std::string> pages = printed();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_NE(pages[0].find("Second-A"), std::string::npos);
        EXPECT_NE(pages[0].find("No. 4 of 100%"), std::string::npos);
        EXPECT_NE(pages[1].find("No. 5 of 100%"), std::string::npos);
    }

    TEST_F(YRFPrintJob, TableOfContentsAndIndexFollowTheTopics)
    {
        // The first topic fills two pages, so the second starts on page 3. The ofptoc mark stands
        // behind "Third" and applies to the topic it closes, the one with the "Hidden" entry.
        ASSERT_TRUE(t.compile("\\toc\"Guide\\Start\" \\index\"apple\" First\r\n\\sety20000 More\\topic\"\" "
                              "\\toc\"Guide\\Next\" \\index\"banana, ripe\" Second\\topic\"\" "
                              "\\toc\"Hidden\" Third\\topic\"ofptoc=1\""));
        YRFPrintSettings settings;
        settings.print_toc = true;
        settings.print_index = true;
        ASSERT_TRUE(yrf_document_print(t.document, settings, job, nullptr, nullptr));
        const std::vector<std::string> pages = printed();
        ASSERT_EQ(pages.size(), 6u); // 2 + 1 + 1 pages of topics, then one each for the lists
        const std::string& contents = pages[4];
        EXPECT_NE(contents.find("Table Of Contents"), std::string::npos);
        // "Guide" once, its two topics below it with their first pages; the topic marked ofptoc is left out.
        EXPECT_EQ(contents.find("Guide"), contents.rfind("Guide"));
        // Trailing blanks are already cut, so the last character is the page number, which has a
        // single digit here.
        EXPECT_EQ(line_with(contents, "Start").back(), '1');
        EXPECT_EQ(line_with(contents, "Next").back(), '3');
        const std::string next = line_with(contents, "Next");
        EXPECT_GE(std::count(next.begin(), next.end(), '.'), 3); // the leaders
        EXPECT_EQ(contents.find("Hidden"), std::string::npos);
        const std::string& index = pages[5];
        EXPECT_NE(index.find("Index"), std::string::npos);
        // A word that is not found gives npos, the largest value. A missing "apple" fails this
        // check and a missing "banana" the next one; a missing "ripe" is caught by its line below.
        EXPECT_LT(index.find("apple"), index.find("banana"));
        EXPECT_LT(index.find("banana"), index.find("ripe"));
        EXPECT_EQ(line_with(index, "apple").back(), '1');
        EXPECT_EQ(line_with(index, "ripe").back(), '3');
    }

    TEST_F(YRFPrintJob, AbortAndMarginsWithoutAreaPrintNothing)
    {
        ASSERT_TRUE(t.compile(BOOK));
        // The callback refuses at its first call, so the job stops before any file is left at the
        // output path.
        EXPECT_FALSE(yrf_document_print(
            t.document, YRFPrintSettings(), job, nullptr, [](const String&, double) { return false; }));
        EXPECT_FALSE(std::filesystem::exists(m_pdf));

        PrintJobBase second;
        second.output_path = job.output_path;
        YRFPrintSettings settings;
        // Ten inches of side margins leave no width to print on, which makes the call fail instead
        // of laying out pages. The document must still have its own canvas back afterwards.
        settings.margin_left = 5;
        settings.margin_right = 5;
        EXPECT_FALSE(yrf_document_print(t.document, settings, second, nullptr, nullptr));
        EXPECT_EQ(t.document.canvas(), &t.canvas);
    }

} // namespace

} // namespace yrf_print_test
