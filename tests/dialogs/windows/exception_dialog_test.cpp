// The exception dialog: its texts and controls in order, the result of each way it ends (only "Inform
// Us" gives 2700 and stores the user's texts), Copy Report, and "Inform Us" without a support address.
//
// The dialog is driven from inside its modal loop: before the loop starts, the test posts the inputs.

#include "framework/controls/divider.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/windows/exception_dialog.h"
#include "framework/os/window/messages.h"
#include "framework/platform/crash_report.h"
#include "framework/platform/product_identity.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace exception_dialog_test {

namespace {

    // Commands that exist only in this test and carry its inputs through the dialog's own message
    // queue. They must differ from every command the dialog handles itself, since
    // TestExceptionDialog takes them out first.
    constexpr int32_t COMMAND_TEST_PRESS = 30001;
    constexpr int32_t COMMAND_TEST_CHECK = 30002;
    const char* const REPORT
        = "Exception: Illegal memory access.\r\n\r\nProduct: Tembrola 24.0 Linux Edition\r\n";

    // One step of a test's script. Press and Type use id, Type also uses text, and the other two
    // kinds need neither.
    struct Input {
        enum Kind { Press, Type, CaptionClose, Check } kind;
        int32_t id = 0; // the control
        std::string text; // typed into an editbox
    };

    Input press(int32_t id)
    {
        return { Input::Press, id, {} };
    }
    Input type(int32_t id, std::string text)
    {
        return { Input::Type, id, std::move(text) };
    }
    Input caption_close()
    {
        return { Input::CaptionClose, 0, {} };
    }
    // Runs the dialog's check from inside the running loop.
    Input check()
    {
        return { Input::Check, 0, {} };
    }

    // The real dialog with a script. before_modal hands the inputs over just before the loop
    // begins, and command carries out the posted ones once the loop delivers them.
    class TestExceptionDialog : public ExceptionDialog {
    public:
        using ExceptionDialog::ExceptionDialog;
        std::vector<Input> inputs;
        std::function<void()> on_check;

        void before_modal() override
        {
            // Presses, closes and checks are posted and wait for the loop, where they run in the
            // order of the list. Typing is done here at once, so all typed text is in place before
            // the first press, wherever it stands in the list.
            for (const Input& input : inputs) {
                switch (input.kind) {
                case Input::Press:
                    command_post(COMMAND_TEST_PRESS, input.id);
                    break;
                case Input::Type:
                    static_cast<EditboxControl*>(control_by_id(input.id))->text_set(input.text.c_str());
                    break;
                case Input::CaptionClose:
                    // The system command a window gets when its Close is chosen, so this takes the
                    // window's own way of closing and not the Exit button.
                    os::message_post(handle_get(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
                    break;
                case Input::Check:
                    command_post(COMMAND_TEST_CHECK, 0);
                    break;
                }
            }
            // The script is used up by one run. Showing the same dialog again would post nothing.
            inputs.clear();
        }
        bool command(int32_t id, os::LParam argument) override
        {
            if (id == COMMAND_TEST_CHECK) {
                // on_check must be set whenever the script contains a check, because calling an
                // empty std::function throws.
                on_check();
                return true;
            }
            // Everything else goes to the real dialog, including the commands its buttons send
            // when they are fired below.
            if (id != COMMAND_TEST_PRESS)
                return ExceptionDialog::command(id, argument);
            // The argument carries the id that before_modal posted. The cast is unchecked, so
            // press may only be given ids of buttons.
            static_cast<ButtonControl*>(control_by_id(int32_t(argument)))->fire(0);
            return true;
        }
    };

    class ExceptionDialogTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            // Kept because one test replaces the address for the whole process. TearDown puts it
            // back before the window layer is taken down.
            m_support_mail = product_identity().technical_support_mail;
            // Marker texts: if they are still there after the dialog, it stored nothing, while an
            // empty text means it stored an empty field.
            crash_report_email = "before";
            crash_report_comments = "before";
        }
        void TearDown() override
        {
            product_identity().technical_support_mail = m_support_mail;
            WindowLayerTest::TearDown();
        }

    private:
        const char* m_support_mail = nullptr;
    };

    std::string text_of(Control* control)
    {
        return control->text_get().data();
    }

    TEST_F(ExceptionDialogTest, TextsAndControlsInOrder)
    {
        TestExceptionDialog dialog { String(REPORT) };
        // Opened without entering the modal loop, so the texts and states can be checked from
        // outside. The loop runs only with show at the end.
        ASSERT_TRUE(dialog.open(nullptr, String(EXCEPTION_DIALOG_TITLE)));
        EXPECT_EQ(std::string(dialog.title_get().data()), "Illegal Operation");

        // Taken from the product identity and not written out, so the expected sentence follows
        // the maker name in use.
        const std::string maker = product_identity().maker_name;
        EXPECT_EQ(text_of(dialog.control_by_id(EXCEPTION_DIALOG_APOLOGY)),
            "We apologize for the inconvenience, but the program has performed an illegal operation and must "
            "close.  "
            "Please report this problem to "
                + maker + " by clicking the \"Inform Us\" button below.");
        EXPECT_EQ(text_of(dialog.control_by_id(EXCEPTION_DIALOG_EMAIL_PROMPT)),
            "Please enter your email address.  This is optional but recommended because reproducing the "
            "crash may "
            "require a few questions.");
        EXPECT_EQ(text_of(dialog.control_by_id(EXCEPTION_DIALOG_COMMENTS_PROMPT)),
            "Comments / steps to reproduce:");
        EXPECT_EQ(text_of(dialog.inform_button()), "Inform Us");
        EXPECT_EQ(text_of(dialog.copy_button()), "Copy Report");
        EXPECT_EQ(text_of(dialog.exit_button()), "Exit");
        // Inform Us is the button that the Enter key stands for, and it is enabled because the
        // identity has a support address here.
        EXPECT_TRUE(dialog.inform_button()->is_default_button());
        EXPECT_TRUE(dialog.inform_button()->enabled_get());

        EditboxControl* report = dialog.report_box();
        EXPECT_EQ(text_of(report), REPORT);
        // The report can be read and copied but not edited. Of the two fields for the user, only
        // the comments take several lines.
        EXPECT_TRUE(report->read_only_is());
        EXPECT_TRUE(report->multi_line_is());
        EXPECT_FALSE(dialog.email_box()->multi_line_is());
        EXPECT_TRUE(dialog.comments_box()->multi_line_is());
        EXPECT_FALSE(dialog.comments_box()->read_only_is());
        EXPECT_NE(dynamic_cast<DividerControl*>(dialog.control_by_id(EXCEPTION_DIALOG_DIVIDER)), nullptr);

        // The builder made them in the order of the dialog, top to bottom.
        const std::vector<int32_t> order = { EXCEPTION_DIALOG_APOLOGY, EXCEPTION_DIALOG_REPORT,
            EXCEPTION_DIALOG_EMAIL_PROMPT, EXCEPTION_DIALOG_EMAIL, EXCEPTION_DIALOG_COMMENTS_PROMPT,
            EXCEPTION_DIALOG_COMMENTS, EXCEPTION_DIALOG_DIVIDER, EXCEPTION_DIALOG_INFORM,
            EXCEPTION_DIALOG_COPY, EXCEPTION_DIALOG_EXIT };
        // The count is compared first and ends the test on a difference. The loop then indexes the
        // builder within its range, and no additional control goes unnoticed.
        ASSERT_EQ(dialog.builder_get().control_count(), int32_t(order.size()));
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(dialog.builder_get().control_at(int32_t(i)), dialog.control_by_id(order[i])) << i;
        // Laid out: each row below the one before, the three buttons side by side in the last.
        dialog.on_check = [&] {
            EXPECT_EQ(std::string(report->font_get().face.data()), "Courier New");
            EXPECT_DOUBLE_EQ(report->font_get().size, 10);
            Rect previous = dialog.control_by_id(order[0])->bounds_get();
            // Entries 1 to 6 of order, from the report to the divider, are compared with the row
            // before. Entries 7 to 9 are the buttons, which share one row and would fail this
            // test.
            for (size_t i = 1; i < 7; ++i) {
                const Rect rect = dialog.control_by_id(order[i])->bounds_get();
                // Touching rows are allowed, overlapping ones are not. The line after it rejects a
                // row without height, which could otherwise pass as being in order.
                EXPECT_GE(rect.top, previous.bottom) << i;
                EXPECT_GT(rect.bottom, rect.top) << i;
                previous = rect;
            }
            // previous now holds the divider, the last row the loop visited, so the buttons must
            // begin at or below its bottom edge.
            const Rect inform = dialog.inform_button()->bounds_get();
            EXPECT_GE(inform.top, previous.bottom);
            EXPECT_EQ(dialog.copy_button()->bounds_get().top, inform.top);
            EXPECT_GT(dialog.copy_button()->bounds_get().left, inform.left);
            EXPECT_GT(dialog.exit_button()->bounds_get().left, dialog.copy_button()->bounds_get().left);
        };
        // The check is posted before Exit so that it runs while the window is still there. Without
        // the press the loop would not end.
        dialog.inputs = { check(), press(EXCEPTION_DIALOG_EXIT) };
        EXPECT_EQ(dialog.show(), EXCEPTION_DIALOG_EXIT);
    }

    TEST_F(ExceptionDialogTest, OnlyInformUsEndsWith2700AndStoresTheTexts)
    {
        struct Case {
            const char* name;
            std::vector<Input> inputs;
            int32_t result;
            const char* email; // crash_report_email afterwards
            const char* comments; // crash_report_comments afterwards
        };
        // The empty Inform Us case expects "" and not "before", which shows that empty fields are
        // stored too. The other three cases end with the Exit result and must leave both markers
        // alone, even where something was typed.
        const std::vector<Case> cases = {
            { "Inform Us",
                { type(EXCEPTION_DIALOG_EMAIL, "user@example.com"),
                    type(EXCEPTION_DIALOG_COMMENTS, "Opened a playlist.\r\nThen it closed."),
                    press(EXCEPTION_DIALOG_INFORM) },
                EXCEPTION_DIALOG_INFORM, "user@example.com", "Opened a playlist.\r\nThen it closed." },
            { "Inform Us with both fields empty", { press(EXCEPTION_DIALOG_INFORM) }, EXCEPTION_DIALOG_INFORM,
                "", "" },
            { "Exit", { type(EXCEPTION_DIALOG_EMAIL, "user@example.com"), press(EXCEPTION_DIALOG_EXIT) },
                EXCEPTION_DIALOG_EXIT, "before", "before" },
            { "the window's Close", { type(EXCEPTION_DIALOG_COMMENTS, "typed"), caption_close() },
                EXCEPTION_DIALOG_EXIT, "before", "before" },
            { "Copy Report keeps the dialog open",
                { press(EXCEPTION_DIALOG_COPY), press(EXCEPTION_DIALOG_EXIT) }, EXCEPTION_DIALOG_EXIT,
                "before", "before" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Set again for each case, because the Inform Us cases overwrite both texts and SetUp
            // runs only once for the whole test.
            crash_report_email = "before";
            crash_report_comments = "before";
            TestExceptionDialog dialog { String(REPORT) };
            dialog.inputs = c.inputs;
            EXPECT_EQ(dialog.show(), c.result);
            // show has to destroy the window before it returns, whichever way the dialog ended.
            EXPECT_FALSE(dialog.has_handle());
            EXPECT_EQ(std::string(crash_report_email.data()), c.email);
            EXPECT_EQ(std::string(crash_report_comments.data()), c.comments);
        }
    }

    TEST_F(ExceptionDialogTest, CopyReportPutsTheReportOnTheClipboard)
    {
        // Emptied first, so the report found at the end can only come from the press of Copy
        // Report and not from an earlier test.
        wnd::clipboard_clear();
        TestExceptionDialog dialog { String(REPORT) };
        dialog.inputs = { press(EXCEPTION_DIALOG_COPY), press(EXCEPTION_DIALOG_EXIT) };
        EXPECT_EQ(dialog.show(), EXCEPTION_DIALOG_EXIT);
        String clip;
        wnd::clipboard_text_get(clip);
        EXPECT_EQ(std::string(clip.data()), REPORT);
    }

    TEST_F(ExceptionDialogTest, WithoutASupportAddressInformUsIsDisabled)
    {
        // A null address and an empty one must act the same. The cast gives both list entries the
        // type const char*, without which the loop's list could not be deduced.
        for (const char* address : { static_cast<const char*>(nullptr), "" }) {
            // Set before the dialog is constructed, because the button's state is checked right
            // after construction, with no window opened yet.
            product_identity().technical_support_mail = address;
            TestExceptionDialog dialog { String(REPORT) };
            EXPECT_FALSE(dialog.inform_button()->enabled_get());
            // A press that reaches it anyway does nothing; the dialog stays until Exit.
            dialog.inputs = { type(EXCEPTION_DIALOG_EMAIL, "user@example.com"),
                press(EXCEPTION_DIALOG_INFORM), press(EXCEPTION_DIALOG_EXIT) };
            // If the press of Inform Us had worked, the dialog would have ended with that button's
            // id. The Exit result shows that it went on to the next input, and the marker below
            // that the typed address was not stored.
            EXPECT_EQ(dialog.show(), EXCEPTION_DIALOG_EXIT);
            EXPECT_EQ(std::string(crash_report_email.data()), "before");
        }
    }

} // namespace

} // namespace exception_dialog_test
