// The print options window: its defaults with nothing stored, values kept in the caller's group, the
// enabled states that follow "Nowhere", the title's place opposite the page number, the field ranges,
// and the printer step's refusal.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/dialogs/print/print_options.h"
#include "framework/drawing/printer_choice.h"
#include "framework/persistence/ini_archive.h"
#include "tests/controls/controls_fixture.h"
#include "tests/controls/home_folder.h"

#include <gtest/gtest.h>
#include <memory>

namespace print_options_test {

namespace {

    // A missing field yields "(none)", so it shows up as a failed comparison and not as a crash on
    // a null pointer.
    std::string text_of(const Control* control)
    {
        return control ? control->text_get().data() : "(none)";
    }

    // The home folder is a plain member, so it exists before SetUp creates the window, and it
    // outlasts the window because TearDown resets that first.
    class PrintOptionsTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            options = std::make_unique<PrintOptionsWindow>();
        }
        void TearDown() override
        {
            options.reset();
            FrameworkTest::TearDown();
        }
        // The tests set these flags before they call prepare, which makes the window's fields
        // according to them.
        void show_all()
        {
            options->show_font_face = options->show_font_size = options->show_line_spacing = true;
            options->show_number_format = options->show_number_position = true;
            options->show_title_position = options->show_title_text = true;
            options->show_preview = true;
        }
        HomeFolder home;
        std::unique_ptr<PrintOptionsWindow> options;
    };

    TEST_F(PrintOptionsTest, NothingStoredGivesTheDefaults)
    {
        show_all();
        // Each test that prepares the window names a group of its own, so values stored by one
        // cannot turn up in another.
        options->prepare("PrintOptionsDefaults");
        // Margins are numbered left 0, top 1, right 2, bottom 3, and not in the order checked
        // here.
        EXPECT_EQ(text_of(options->margin_field_get(1)), "0.50") << "top";
        EXPECT_EQ(text_of(options->margin_field_get(3)), "0.50") << "bottom";
        EXPECT_EQ(text_of(options->margin_field_get(0)), "0.25") << "left";
        EXPECT_EQ(text_of(options->margin_field_get(2)), "0.25") << "right";
        EXPECT_EQ(text_of(options->font_size_field_get()), "10.0");
        EXPECT_EQ(text_of(options->line_spacing_field_get()), "1.0");
        EXPECT_EQ(text_of(options->number_format_field_get()), "-?-");
        EXPECT_EQ(options->number_position_get(), 3) << "Top Right";
        EXPECT_EQ(options->title_position_get(), 1) << "Top Left";
        EXPECT_EQ(options->title_text_get(), String(u"{filename}"));
        EXPECT_TRUE(options->preview_get());
        // The getter gives the number behind the field's text, "0.50" here.
        EXPECT_DOUBLE_EQ(options->margin_get(1), 0.5);
    }

    TEST_F(PrintOptionsTest, ValuesAreKeptInTheCallersGroup)
    {
        INI_Archive archive;
        // Without a file behind the archive the values below would have nowhere to go, so the test
        // stops here.
        ASSERT_FALSE(archive.file().is_empty());
        ASSERT_TRUE(archive.enter_path("PrintOptionsStored"));
        // The same exchange call reads or writes depending on this switch, so it has to be set
        // before the two calls below for them to store the strings.
        archive.storing_set(true);
        String top("1.25"), format("Page ?");
        ASSERT_TRUE(archive.string_exchange("MarginY1", top));
        ASSERT_TRUE(archive.string_exchange("NumberFormat", format));
        // The margins need no flag of their own: they are checked below although only the number
        // format is switched on.
        options->show_number_format = true;
        options->prepare("PrintOptionsStored");
        EXPECT_EQ(text_of(options->margin_field_get(1)), "1.25");
        // Nothing was stored for the bottom margin, so it keeps its default beside the stored top
        // one.
        EXPECT_EQ(text_of(options->margin_field_get(3)), "0.50");
        EXPECT_EQ(text_of(options->number_format_field_get()), "Page ?");
        EXPECT_EQ(options->number_position_get(), 3) << "only the format shown: Top Right";
    }

    TEST_F(PrintOptionsTest, NowhereDisablesWhatItPlaces)
    {
        show_all();
        options->prepare("PrintOptionsNowhere");
        // The field starts enabled, so the later check shows a real change.
        EXPECT_TRUE(options->number_format_field_get()->enabled_get());
        // Entry 0 is "Nowhere" in both position lists.
        options->number_position_field_get()->entry_select_by_id(0);
        options->title_position_field_get()->entry_select_by_id(0);
        // The enabled states are worked out from the two selected entries, so this comes after
        // both selections.
        options->controls_enable_update();
        EXPECT_FALSE(options->number_format_field_get()->enabled_get());
        EXPECT_FALSE(options->title_text_field_get()->enabled_get());
    }

    TEST_F(PrintOptionsTest, TheTitleAloneGoesOppositeThePageNumber)
    {
        // Left and right swap within a row, 1 with 3 and 4 with 6, while 2 and 5 swap with each
        // other. A page number placed nowhere (0) sends the title to 5.
        const std::pair<int32_t, int32_t> rows[]
            = { { 1, 3 }, { 3, 1 }, { 4, 6 }, { 6, 4 }, { 5, 2 }, { 0, 5 }, { 2, 5 } };
        for (const auto& [number, title] : rows)
            EXPECT_EQ(title_position_opposite(number), title) << number;
        // The title's text is shown but its position is not, so the position has to be derived
        // from the page number's.
        options->show_number_position = true;
        options->show_title_text = true;
        options->prepare("PrintOptionsOpposite");
        // The choice is made after prepare, so the title's place must follow the field's current
        // entry: 4 gives 6.
        options->number_position_field_get()->entry_select_by_id(4);
        EXPECT_EQ(options->title_position_get(), 6) << "page number Bottom Left, title Bottom Right";
    }

    TEST_F(PrintOptionsTest, FieldsOfferTheirRangesAndSteps)
    {
        show_all();
        options->prepare("PrintOptionsRanges");
        EditboxControl* margin = options->margin_field_get(0);
        EXPECT_DOUBLE_EQ(margin->minimum, 0);
        EXPECT_DOUBLE_EQ(margin->maximum, 5);
        EXPECT_DOUBLE_EQ(margin->step, 0.25);
        EditboxControl* spacing = options->line_spacing_field_get();
        // Unlike a margin, line spacing cannot go down to 0; its lowest value equals one step.
        EXPECT_DOUBLE_EQ(spacing->minimum, 0.1);
        EXPECT_DOUBLE_EQ(spacing->maximum, 25);
        EXPECT_DOUBLE_EQ(spacing->step, 0.1);
    }

    // A negative result from the flags hook means refusal, and printer_choose then returns false.
    class RefusingOptions : public PrintOptionsWindow {
    public:
        int32_t printer_dialog_flags() override { return -1; }
    };

    TEST_F(PrintOptionsTest, APrinterStepTheHookRefusesFails)
    {
        RefusingOptions refusing;
        EXPECT_FALSE(refusing.printer_choose());
    }

    TEST_F(PrintOptionsTest, TheDefaultPrinterNeedsNoDialog)
    {
        // The job is declared before the window that is built on it, so it is destroyed after it.
        TextPrintJob job;
        PrintTextWindow window(job);
        window.job_flags = PRINT_JOB_DEFAULT_PRINTER;
        EXPECT_TRUE(window.printer_choose());
        // An empty name stands for the default printer, so success does not fill one in.
        EXPECT_TRUE(window.printer_name.is_empty());
    }

} // namespace

} // namespace print_options_test
