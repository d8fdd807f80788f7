// The print preview: zoom and page limits, the page and zoom fields, the range check of the page range
// dialog, its refusal without pages, the stored scale, and the text job's pages.

#include "framework/controls/editbox/combobox.h"
#include "framework/dialogs/print/print_preview.h"
#include "tests/controls/controls_fixture.h"
#include "tests/controls/map_archive.h"

#include <gtest/gtest.h>
#include <vector>

namespace print_preview_test {

namespace {

    namespace cmd = print_preview_command;

    // A field that was not built reads as "(none)", which fails the comparison without touching a
    // null pointer.
    std::string field_text(ComboboxControl* field)
    {
        return field ? field->text_get().data() : "(none)";
    }

    // A job of a fixed number of pages that notes what it is asked to print.
    class FakeJob : public PrintPreviewJob {
    public:
        // The count never changes after construction; 0 makes a job without pages.
        explicit FakeJob(int32_t pages)
            : m_pages(pages)
        {
        }
        // The arguments are ignored and every page has the same size, so tests with this job do
        // not depend on drawing.
        Size page_render(Canvas&, int32_t, double, bool, Point) override { return Size { 100, 140 }; }
        int32_t page_count_get() const override { return m_pages; }
        // The range is noted as first and last page, both inclusive, and true reports success to
        // the caller.
        bool pages_print(int32_t from, int32_t to) override
        {
            printed.emplace_back(from, to);
            return true;
        }
        std::vector<std::pair<int32_t, int32_t>> printed;

    private:
        int32_t m_pages;
    };

    // Only the toolbar is built, not a running dialog: it supplies the page and zoom fields, and
    // the tests send commands straight to the window.
    class PrintPreviewTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            preview = std::make_unique<PrintPreviewWindow>();
            preview->toolbar_build();
        }
        void TearDown() override
        {
            preview.reset();
            FrameworkTest::TearDown();
        }
        std::unique_ptr<PrintPreviewWindow> preview;
    };

    TEST_F(PrintPreviewTest, ZoomStopsAtItsLimits)
    {
        // The start lies just below the upper limit, so a single step must land on 10.0 exactly
        // and not beyond it.
        preview->zoom_set(9.95);
        preview->command(cmd::ZOOM_IN, 0);
        EXPECT_DOUBLE_EQ(preview->zoom_get(), 10.0);
        EXPECT_EQ(field_text(preview->zoom_field_get()), "10");
        // The same at the lower end: one step down from 0.15 ends at 0.1.
        preview->zoom_set(0.15);
        preview->command(cmd::ZOOM_OUT, 0);
        EXPECT_DOUBLE_EQ(preview->zoom_get(), 0.1);
        EXPECT_EQ(field_text(preview->zoom_field_get()), "0.1");
        preview->zoom_field_get()->text_set("2.5");
        // Setting the text stands for typing; this command makes the preview read the field and
        // take over its value.
        preview->command(cmd::ZOOM_FIELD, 0);
        EXPECT_DOUBLE_EQ(preview->zoom_get(), 2.5);
    }

    TEST_F(PrintPreviewTest, PagesStayWithinTheCountOnceItIsKnown)
    {
        EXPECT_EQ(field_text(preview->page_field_get()), "1") << "no count yet";
        FakeJob job(4);
        // Handing over a job updates the page field at once, from "1" to "1/4".
        preview->job_set(&job);
        EXPECT_EQ(field_text(preview->page_field_get()), "1/4");
        preview->command(cmd::LAST_PAGE, 0);
        EXPECT_EQ(preview->page_get(), 4);
        preview->command(cmd::NEXT_PAGE, 0);
        EXPECT_EQ(preview->page_get(), 4) << "Next Page stops at the last page";
        preview->command(cmd::PREVIOUS_PAGE, 0);
        EXPECT_EQ(field_text(preview->page_field_get()), "3/4");
        // A typed page below the first is moved to 1 and not refused.
        preview->page_field_get()->text_set("0");
        preview->command(cmd::PAGE_FIELD, 0);
        EXPECT_EQ(preview->page_get(), 1);
        preview->command(cmd::PRINT_PAGE, 0);
        ASSERT_EQ(job.printed.size(), 1u);
        // Printing the current page is a range whose two ends are equal.
        EXPECT_EQ(job.printed[0], std::make_pair(1, 1));
        // The job is local to this test while the preview lives until TearDown, so the preview
        // must let go of it first.
        preview->job_set(nullptr);
    }

    TEST_F(PrintPreviewTest, APageRangeIsCheckedInOrder)
    {
        struct Row {
            int32_t first, last;
            const char* complaint;
        };
        // With five pages, each of the first three rows breaks one rule only: 3..2 is within the
        // count but reversed, 0 lies before the first page and 6 after the last. The range 2..5
        // passes because the last page may be included.
        const Row rows[] = {
            { 3, 2, "The beginning page number cannot be greater than the ending page number." },
            { 0, 2, "The beginning page number is illegal." },
            { 1, 6, "The ending page number is illegal." },
            { 2, 5, nullptr },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.first) + ".." + std::to_string(row.last));
            const char* complaint = page_range_complaint(row.first, row.last, 5);
            // A null complaint means the range is accepted; null becomes an empty string on both
            // sides so that the texts can be compared.
            EXPECT_STREQ(complaint ? complaint : "", row.complaint ? row.complaint : "");
        }
    }

    TEST_F(PrintPreviewTest, PrintPageRangeDoesNothingWithoutPages)
    {
        FakeJob job(0);
        preview->job_set(&job);
        preview->command(cmd::PRINT_RANGE, 0); // returns at once: no dialog opens
        EXPECT_TRUE(job.printed.empty());
        preview->job_set(nullptr);
    }

    TEST_F(PrintPreviewTest, TheStoredScaleSetsTheZoom)
    {
        MapArchive archive;
        archive.values["Scale"] = Var(2.5);
        // The archive is still loading here, so the exchange takes the scale from it and refreshes
        // the zoom field as well.
        preview->frame_settings_exchange(archive);
        EXPECT_DOUBLE_EQ(preview->zoom_get(), 2.5);
        EXPECT_EQ(field_text(preview->zoom_field_get()), "2.5");
        // From here on the same exchange writes, so the outline setting travels from the window
        // into the archive.
        archive.storing_set(true);
        preview->outline = true;
        preview->frame_settings_exchange(archive);
        EXPECT_TRUE(archive.values["Outline"].to_bool());
    }

    TEST_F(PrintPreviewTest, ATextJobReportsItsPagesAfterRendering)
    {
        TextPrintJob job;
        std::string text;
        // Two hundred lines are more than one page holds, which the page count at the end relies
        // on.
        for (int i = 0; i < 200; ++i)
            text += "Line " + std::to_string(i) + "\r\n";
        TextPrintPreviewJob preview_job(job, String(text.c_str()));
        EXPECT_TRUE(preview_job.has_content());
        MemoryCanvas canvas;
        // The canvas needs a device context and then a size before a page can be rendered on it.
        ASSERT_TRUE(canvas.dc_create_screen_compatible());
        ASSERT_TRUE(canvas.ensure_size(Size { 400, 500 }));
        const Size page = preview_job.page_render(canvas, 1, 0.5, false, Point { 0, 0 });
        EXPECT_GT(page.width, 100);
        EXPECT_GT(page.height, page.width) << "a portrait page";
        // The count is asked for only after page 1 has been rendered, since the job learns its
        // pages by laying out the text.
        EXPECT_GE(preview_job.page_count_get(), 2);
        // An empty text leaves nothing to print, even with the same print job.
        EXPECT_FALSE(TextPrintPreviewJob(job, String()).has_content());
    }

} // namespace

} // namespace print_preview_test
