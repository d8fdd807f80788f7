// The window capture's options dialog: the choice of an untouched dialog, each control's part in the
// choice, the checks that keep it open (with their messages), Cancel, the file chooser, and the
// installed dialog behind WindowBase::capture_show saving the window's image to a file.
//
// The dialog is driven from inside its modal loop: before the loop starts the test sets the controls
// and posts OK; a refusal's message window is answered by its own hook, which then applies the next
// step and posts OK again.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/error_box.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/tools/capture_dialog.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "framework/persistence/framework_folders.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "tests/controls/controls_fixture.h"
#include "tests/controls/home_folder.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace capture_dialog_test {

namespace {

    using Step = std::function<void(CaptureDialog&)>;

    // The queue of control changes for one run. on_dialog takes the first step and each refusal's
    // message takes the next, so a test lists them in the order in which the dialog will need
    // them.
    std::vector<Step> g_steps;
    // Index of the step to run next. It has to go back to 0 whenever g_steps is replaced, or the
    // new steps are skipped.
    size_t g_next_step = 0;
    // Set when a dialog is shown, so that on_message, which is handed just the message window, can
    // reach the dialog behind it.
    CaptureDialog* g_dialog = nullptr;
    // Each message is kept as its title, a colon and its text, so one comparison covers both.
    std::vector<std::string> g_messages;
    int32_t g_dialogs_shown = 0;
    bool g_cancel = false;

    // Runs the next step if there is one, then posts the closing command in either case, so an
    // empty queue still ends the dialog.
    void step_apply_and_ok(CaptureDialog& dialog)
    {
        // The index moves on before the step runs, so a message window raised from inside a step
        // would take the following step and not repeat this one.
        if (g_next_step < g_steps.size())
            g_steps[g_next_step++](dialog);
        // The command is posted, not executed, because the hook has to return before the dialog
        // can handle it.
        dialog.command_post(g_cancel ? COMMAND_CANCEL : COMMAND_DIALOG_OK, 0);
    }

    void on_dialog(CaptureDialog& dialog)
    {
        ++g_dialogs_shown;
        g_dialog = &dialog;
        step_apply_and_ok(dialog);
    }

    // Order matters here: the text is recorded while the window is open, its answer is posted
    // first, and then the dialog's next OK, so the message is dealt with before the dialog tries
    // again.
    void on_message(MessageWindow& window)
    {
        g_messages.push_back(
            std::string(window.title_get().data()) + ": " + window.message_pane().text_get().data());
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        // With no step left the dialog is not touched. That is the case for the success message
        // after a saved image, when g_dialog still holds the address from the earlier run.
        if (g_dialog && g_next_step < g_steps.size())
            step_apply_and_ok(*g_dialog);
    }

    // The edit box keeps either byte or UTF-16 text and is set in the form it uses. Widening goes
    // byte by byte, one UTF-16 unit for each, so the text has to be ASCII.
    void edit_set(EditboxControl* edit, const std::string& text)
    {
        if (edit->wide_is())
            edit->text_set_wide(String(std::u16string(text.begin(), text.end()).c_str()).data_wide());
        else
            edit->text_set(text.c_str());
    }

    // The path that fake_chooser reports; a test sets it before its dialog browses.
    std::string g_chosen;
    // Stands in for the file chooser program: it ignores its arguments and succeeds with the path
    // and a line feed as output. The line feed has to be gone from the path that the dialog takes
    // over, since the test compares it with g_chosen.
    bool fake_chooser(const std::vector<std::string>&, std::string& output, int32_t& exit_code)
    {
        output = g_chosen + "\n";
        exit_code = 0;
        return true;
    }

    // The hooks are plain functions that share the globals above, so SetUp resets those globals
    // before it installs the hooks.
    class CaptureDialogTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            // Made before the window layer starts and dropped after it has shut down, so the
            // folder is there for the layer's whole life.
            home = std::make_unique<HomeFolder>();
            WindowLayerTest::SetUp();
            owner = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(owner->open_visible());
            g_steps.clear();
            g_next_step = 0;
            g_dialog = nullptr;
            g_messages.clear();
            g_dialogs_shown = 0;
            g_cancel = false;
            capture_dialog_shown_hook_set(on_dialog);
            message_window_shown_hook_set(on_message);
            // Keeps the runner that was installed before, so that TearDown can put it back.
            m_runner = chooser_runner_set(fake_chooser);
        }
        void TearDown() override
        {
            chooser_runner_set(m_runner);
            message_window_shown_hook_set(nullptr);
            capture_dialog_shown_hook_set(nullptr);
            // dialogs_install in the last test fills these hooks; emptying them keeps the
            // installed dialog out of later tests.
            window_menu_hooks_set(WindowMenuHooks {});
            // The owner window has to go while the window layer is still up.
            owner.reset();
            WindowLayerTest::TearDown();
            home.reset();
        }

        std::unique_ptr<HomeFolder> home;
        // Declared before owner, which is built with it, so it is destroyed after owner.
        Journal journal;
        std::unique_ptr<HostWindow> owner;

    private:
        ChooserRunner m_runner = nullptr;
    };

    // Each case starts from the default choice, changes a few controls and compares the whole
    // resulting choice, so a control that changes a field it should not touch is caught too.
    TEST_F(CaptureDialogTest, EachControlHasItsPartInTheChoice)
    {
        const std::string path = home->at("capture.png");
        struct Case {
            const char* name;
            Step step;
            CaptureDestination destination;
            std::string path;
            bool no_cleartype;
            bool client_only;
            bool resize;
            double factor;
        };
        // The last case types a factor of 3 but leaves the check box alone: the text is ignored
        // and the choice carries 1.0.
        const std::vector<Case> cases = {
            { "untouched: the clipboard without ClearType", [](CaptureDialog&) {},
                CaptureDestination::Clipboard, "", true, false, false, 1.0 },
            { "print the client area with ClearType",
                [](CaptureDialog& d) {
                    d.destination_get(CaptureDestination::Print)->checked_set(true, 0);
                    d.no_cleartype_get()->checked_set(false, 0);
                    d.client_only_get()->checked_set(true, 0);
                },
                CaptureDestination::Print, "", false, true, false, 1.0 },
            { "a file, resized",
                [path](CaptureDialog& d) {
                    d.destination_get(CaptureDestination::File)->checked_set(true, 0);
                    edit_set(d.path_field_get(), path);
                    d.resize_get()->checked_set(true, 0);
                    // The blanks around the number are deliberate: they have to be skipped, giving
                    // 2.5.
                    edit_set(d.factor_field_get(), " 2.5 ");
                },
                CaptureDestination::File, path, true, false, true, 2.5 },
            { "a factor above the range is the maximum",
                [](CaptureDialog& d) {
                    d.resize_get()->checked_set(true, 0);
                    // Too large a factor is not refused but cut to 5.0, unlike a factor of 0,
                    // which raises a message.
                    edit_set(d.factor_field_get(), "9");
                },
                CaptureDestination::Clipboard, "", true, false, true, 5.0 },
            { "a factor without its check box counts as 1",
                [](CaptureDialog& d) { edit_set(d.factor_field_get(), "3"); }, CaptureDestination::Clipboard,
                "", true, false, false, 1.0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_steps = { c.step };
            g_next_step = 0;
            CaptureChoice choice = capture_choice_default();
            ASSERT_TRUE(capture_dialog_run(*owner, choice));
            EXPECT_EQ(choice.destination, c.destination);
            EXPECT_EQ(std::string(choice.path.data()), c.path);
            EXPECT_EQ(choice.no_cleartype, c.no_cleartype);
            EXPECT_EQ(choice.client_only, c.client_only);
            EXPECT_EQ(choice.resize, c.resize);
            EXPECT_DOUBLE_EQ(choice.factor, c.factor);
            // An accepted choice raises no message; without this check a refusal followed by an
            // accepted OK would pass.
            EXPECT_TRUE(g_messages.empty());
        }
    }

    // The wrong step's OK is refused with a message, on_message applies the mending step and posts
    // OK again, and that second try is accepted within the same capture_dialog_run call.
    TEST_F(CaptureDialogTest, AChoiceThatCannotBeCarriedOutKeepsTheDialogOpen)
    {
        const std::string path = home->at("later.bmp");
        struct Case {
            const char* name;
            Step wrong;
            Step mend;
            std::string message;
        };
        const std::vector<Case> cases = {
            { "a file without a path",
                [](CaptureDialog& d) {
                    d.destination_get(CaptureDestination::File)->checked_set(true, 0);
                    // A path of blanks counts as no path.
                    edit_set(d.path_field_get(), "  ");
                },
                [path](CaptureDialog& d) { edit_set(d.path_field_get(), path); },
                "Capture Window Image: The image filepath must be specified." },
            { "a factor of 0",
                [](CaptureDialog& d) {
                    d.resize_get()->checked_set(true, 0);
                    // Zero is refused while the 0.5 that mends it is accepted, so shrinking the
                    // image is allowed.
                    edit_set(d.factor_field_get(), "0");
                },
                [](CaptureDialog& d) { edit_set(d.factor_field_get(), "0.5"); },
                "Capture Window Image: The scale is invalid." },
            { "a factor that is no number",
                [](CaptureDialog& d) {
                    // The mending step for this case clears the check box and leaves the text
                    // "big" in place, which shows that the factor is judged just when resizing is
                    // chosen.
                    d.resize_get()->checked_set(true, 0);
                    edit_set(d.factor_field_get(), "big");
                },
                [](CaptureDialog& d) { d.resize_get()->checked_set(false, 0); },
                "Capture Window Image: The scale is invalid." },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_steps = { c.wrong, c.mend };
            g_next_step = 0;
            g_messages.clear();
            g_dialogs_shown = 0;
            CaptureChoice choice = capture_choice_default();
            ASSERT_TRUE(capture_dialog_run(*owner, choice));
            // One dialog for both tries: the refusal kept it open instead of showing a new one.
            EXPECT_EQ(g_dialogs_shown, 1);
            // Comparing the whole list also proves that the mended choice raised no second
            // message.
            EXPECT_EQ(g_messages, std::vector<std::string> { c.message });
            // A null result means that nothing is wrong with the choice; otherwise the function
            // returns something to report.
            EXPECT_EQ(capture_choice_check(choice), nullptr);
        }
    }

    TEST_F(CaptureDialogTest, ThePathIsUsableOnlyForAFileAndTheFactorOnlyWhenResizing)
    {
        g_steps = { [](CaptureDialog& d) {
            EXPECT_FALSE(d.path_field_get()->enabled_get());
            EXPECT_FALSE(d.browse_button_get()->enabled_get());
            EXPECT_FALSE(d.factor_field_get()->enabled_get());
            d.destination_get(CaptureDestination::File)->checked_set(true, 0);
            d.resize_get()->checked_set(true, 0);
            // The boxes are set from code, so the test asks for the update itself before it reads
            // the enabled states.
            d.controls_enable_update();
            EXPECT_TRUE(d.path_field_get()->enabled_get());
            EXPECT_TRUE(d.browse_button_get()->enabled_get());
            EXPECT_TRUE(d.factor_field_get()->enabled_get());
            d.destination_get(CaptureDestination::Print)->checked_set(true, 0);
            d.resize_get()->checked_set(false, 0);
            d.controls_enable_update();
            EXPECT_FALSE(d.path_field_get()->enabled_get());
            EXPECT_FALSE(d.factor_field_get()->enabled_get());
        } };
        CaptureChoice choice = capture_choice_default();
        EXPECT_TRUE(capture_dialog_run(*owner, choice));
        EXPECT_EQ(choice.destination, CaptureDestination::Print);
    }

    TEST_F(CaptureDialogTest, CancelLeavesTheChoiceAlone)
    {
        g_cancel = true;
        // Changes the destination before cancelling, so that a dialog which wrote its controls
        // back in spite of Cancel would be noticed.
        g_steps = { [](CaptureDialog& d) {
            d.destination_get(CaptureDestination::Print)->checked_set(true, 0);
        } };
        CaptureChoice choice;
        // A path that no control was given, to show that Cancel leaves the caller's value in
        // place.
        choice.path = String("/kept.png");
        EXPECT_FALSE(capture_dialog_run(*owner, choice));
        EXPECT_EQ(choice.destination, CaptureDestination::Clipboard);
        EXPECT_EQ(std::string(choice.path.data()), "/kept.png");
    }

    TEST_F(CaptureDialogTest, TheChooserFillsThePathAndChoosesTheFile)
    {
        g_chosen = home->at("chosen.jpg");
        // The step never checks the File button; browsing has to do that itself, which is why the
        // choice below ends up as File.
        g_steps = { [](CaptureDialog& d) { EXPECT_TRUE(d.path_browse()); } };
        CaptureChoice choice = capture_choice_default();
        ASSERT_TRUE(capture_dialog_run(*owner, choice));
        EXPECT_EQ(choice.destination, CaptureDestination::File);
        EXPECT_EQ(std::string(choice.path.data()), g_chosen);
    }

    TEST_F(CaptureDialogTest, TheInstalledDialogSavesTheWindowsImage)
    {
        // Needed because capture_show reaches the dialog through the installed menu hook, not by a
        // direct call.
        dialogs_install(); // installs the capture dialog with the other message windows
        ASSERT_NE(window_menu_hooks_get().capture_dialog_run, nullptr);
        const std::string path = home->at("window.png");
        // The starting path comes from the last capture.
        ASSERT_TRUE(global_ini_write_string("Capture", "Filepath", String(home->at("old.png").c_str())));
        const std::string old = home->at("old.png");
        g_steps = { [path, old](CaptureDialog& d) {
            String shown;
            // The field holds wide text, so it is converted to the form paths use before it is
            // compared.
            wide_to_path(d.path_field_get()->text_get(), shown, PATH_CODE_PAGE_MARKED);
            EXPECT_EQ(std::string(shown.data()), old);
            d.destination_get(CaptureDestination::File)->checked_set(true, 0);
            edit_set(d.path_field_get(), path);
        } };
        // Returns after the whole chain: the dialog, its posted OK, the saving and the success
        // message that on_message answers.
        owner->capture_show();
        EXPECT_EQ(g_dialogs_shown, 1);
        EXPECT_EQ(g_messages,
            std::vector<std::string> { "Save Window Image: The window's image was saved successfully." });
        DibBitmap saved;
        // Loading the file again proves that a readable image was written, not just that a file
        // exists.
        ASSERT_TRUE(image_load_file(String(path.c_str()), saved));
        // The image has the host window's size, 300 by 200, as no resizing was chosen.
        EXPECT_EQ(saved.width(), 300);
        EXPECT_EQ(saved.height(), 200);
        String remembered;
        // The new path has replaced old.png, so the next capture starts from it.
        ASSERT_TRUE(global_ini_read_string("Capture", "Filepath", remembered));
        EXPECT_EQ(std::string(remembered.data()), path);
    }

} // namespace

} // namespace capture_dialog_test
