// The About box: its button row by the product's addresses, the command each button posts to the owner,
// and Ctrl+C on the copyable line. The box is driven from inside its modal loop.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/about_window.h"
#include "framework/os/window/messages.h"
#include "framework/platform/product_identity.h"
#include "framework/window/message_table.h"
#include "tests/window/window_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace about_window_test {

namespace {

    // Private to these tests: TestAbout posts it to itself in before_modal and catches it in
    // command, so that the press happens while the modal loop is running.
    constexpr int32_t COMMAND_TEST_PRESS = 30001;

    // An About box that operates itself. The run blocks its caller until the box closes, so
    // before_modal notes the button captions and queues one input beforehand: Escape, or the press
    // of the button named in press.
    class TestAbout : public AboutWindow {
    public:
        std::string press; // the caption of the button pressed from inside the loop; empty: Escape
        std::vector<std::string> buttons;

        void before_modal() override
        {
            // Captions are collected in control order, the order in which the tests compare them.
            for (int32_t i = 0; i < builder_get().control_count(); ++i)
                if (auto* button = dynamic_cast<ButtonControl*>(builder_get().control_at(i)))
                    buttons.push_back(button->text_get().data());
            // Escape is posted as a key message to the window and so takes the keyboard's path; a
            // button press goes through command below.
            if (press.empty())
                os::message_post(handle_get(), os::WM_KEYDOWN, os::WParam(KEY_ESCAPE), 0);
            else
                command_post(COMMAND_TEST_PRESS, 0);
        }
        bool command(int32_t id, os::LParam argument) override
        {
            // Other ids must reach the base class, or the commands of the box itself would be
            // lost.
            if (id != COMMAND_TEST_PRESS)
                return AboutWindow::command(id, argument);
            // The whole caption has to match; with no match nothing is fired.
            for (int32_t i = 0; i < builder_get().control_count(); ++i)
                if (auto* button = dynamic_cast<ButtonControl*>(builder_get().control_at(i)))
                    if (press == button->text_get().data())
                        button->fire(0);
            return true;
        }
    };

    // The product identity is reached by reference and outlives a test, so the fixture saves the
    // two fields that the tests change and puts them back. The owner window logs the commands it
    // receives.
    class AboutWindowTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            ProductIdentity& identity = product_identity();
            // Saved before the assertion below: when SetUp fails there, GoogleTest still calls
            // TearDown, which writes these values back.
            saved_information = identity.product_information_file;
            saved_form = identity.feedback_form;
            ASSERT_TRUE(owner.open());
        }
        void TearDown() override
        {
            ProductIdentity& identity = product_identity();
            identity.product_information_file = saved_information;
            identity.feedback_form = saved_form;
            owner.handle_destroy();
            WindowLayerTest::TearDown();
        }
        // The box posts its command, so the queue is pumped before the log is read. The whole log
        // is then cleared, so each call tells only of what came since the last one.
        std::vector<std::string> owner_commands()
        {
            wnd::messages_pump();
            std::vector<std::string> out;
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            for (const std::string& line : owner.log)
                if (line.rfind("command ", 0) == 0)
                    out.push_back(line);
            owner.log.clear();
            return out;
        }

        RecordingWindow owner;
        const char* saved_information = nullptr;
        const char* saved_form = nullptr;
    };

    TEST_F(AboutWindowTest, WithoutAddressesOnlyOk)
    {
        product_identity().product_information_file = nullptr;
        product_identity().feedback_form = "";
        TestAbout box;
        box.press = "OK";
        EXPECT_EQ(about_box_run(&owner, box), 0);
        EXPECT_EQ(box.buttons, std::vector<std::string> { "OK" });
        EXPECT_TRUE(owner_commands().empty());
    }

    // A command has to arrive twice: as the result of the run and as a logged line at the owner.
    // OK and Escape give 0 and post nothing.
    TEST_F(AboutWindowTest, EachButtonPostsItsCommand)
    {
        product_identity().product_information_file = "https://example.invalid/product.txt";
        product_identity().feedback_form = "https://example.invalid/form";
        struct Case {
            const char* press;
            int32_t command;
        };
        for (const Case& c : { Case { "Update", ABOUT_COMMAND_UPDATE },
                 Case { "Contact Us", ABOUT_COMMAND_CONTACT }, Case { "OK", 0 }, Case { "", 0 } }) {
            SCOPED_TRACE(c.press);
            // A fresh box for each case, as the captions are appended to its list.
            TestAbout box;
            box.press = c.press;
            EXPECT_EQ(about_box_run(&owner, box), c.command);
            EXPECT_EQ(box.buttons, (std::vector<std::string> { "OK", "Update", "Contact Us" }));
            const std::vector<std::string> posted = owner_commands();
            if (c.command == 0)
                EXPECT_TRUE(posted.empty());
            else
                EXPECT_EQ(posted, std::vector<std::string> { "command " + std::to_string(c.command) });
        }
    }

    // Runs without a modal loop: the key is handed straight to the box, and the result tells
    // whether the box took it.
    TEST_F(AboutWindowTest, CtrlCCopiesOnlyASelectionOfTheCopyableLine)
    {
        AboutWindow box;
        EXPECT_FALSE(box.key_unhandled('C', INPUT_CTRL)) << "no copyable line";
        StaticEditbox* line = box.text_add(String("Tembrola 24.0 build 7"));
        ASSERT_EQ(box.copy_text_get(), line);
        EXPECT_TRUE(line->selection_allowed());
        EXPECT_FALSE(box.key_unhandled('C', INPUT_CTRL)) << "nothing selected";
        line->select_all(true);
        EXPECT_TRUE(line->selection_exists());
        // The selection exists by now, so only the added Shift can be the reason for the refusal.
        EXPECT_FALSE(box.key_unhandled('C', INPUT_CTRL | INPUT_SHIFT));
        EXPECT_TRUE(box.key_unhandled('C', INPUT_CTRL));
    }

} // namespace

} // namespace about_window_test
