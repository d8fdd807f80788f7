// Text view windows on the headless window system: empty texts, the UTF-16 mark, owned and modal
// windows, the buttons of the flags, saving through the file dialog hook and printing to a PDF file.

#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/text_view_window.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/shell.h"
#include "framework/window/menu.h"
#include "tests/controls/controls_fixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace text_view_window_test {

namespace {

    std::vector<std::string> g_messages;

    // Records the text of each message window as it is shown and posts its first answer, so a
    // message raised during a modal run does not wait for a user.
    void answer_shown(MessageWindow& window)
    {
        g_messages.emplace_back(window.message_pane().text_get().data());
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    // Runs the given commands once the window is set up and open, then closes it with Exit.
    class ScriptedTextView : public TextViewWindow {
    public:
        // Filled before the run. They are posted in this order, so a test that leaves the list
        // empty runs with Exit alone.
        std::vector<int32_t> commands;
        // Taken while the window runs, because the handle is already gone when text_report_show
        // returns.
        bool was_open = false;
        // Used only as a point in the set-up where commands can be queued; the size is left as it
        // came.
        void size_adjust(Size&) override
        {
            was_open = has_handle();
            for (int32_t id : commands)
                command_post(id, 0);
            // Exit is posted last so that the scripted commands are ahead of it in the queue.
            // Without it nothing in the script would end the modal run.
            command_post(COMMAND_TEXT_EXIT, 0);
        }
    };

    std::string g_save_path;

    // Takes the place of the file dialog: it checks that the title "Report" was turned into the
    // suggestion "Report.txt", then accepts with whatever path the test put in g_save_path.
    bool save_dialog(WindowBase*, const String& suggested, String& path)
    {
        EXPECT_STREQ(suggested.data(), "Report.txt");
        path = String(g_save_path.c_str());
        return true;
    }

    // Reads in binary so that "\r\n" is compared byte for byte. A file that cannot be opened gives
    // an empty string, which the callers' comparisons then reject.
    std::string file_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::vector<std::string> g_run;

    // Keeps the arguments and reports success without starting a program.
    bool record_run(const std::vector<std::string>& arguments, const std::string&)
    {
        g_run = arguments;
        return true;
    }

    class TextViewTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            g_messages.clear();
            message_window_shown_hook_set(answer_shown);
            // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not
            // a string literal.
            char pattern[] = "/tmp/textviewXXXXXX";
            folder = ::mkdtemp(pattern);
        }
        void TearDown() override
        {
            // Both hooks are global and would outlast the fixture, so they are cleared before the
            // next test can meet them.
            text_view_save_dialog_set(nullptr);
            message_window_shown_hook_set(nullptr);
            std::system(("rm -rf '" + folder + "'").c_str());
            WindowLayerTest::TearDown();
        }
        std::string folder;
    };

} // namespace

// With or without the wide flag an empty text yields a null window, so there is nothing to delete
// here.
TEST_F(TextViewTest, EmptyTextShowsNothing)
{
    EXPECT_EQ(
        text_view_show(nullptr, String("Log"), String(), nullptr, text_view_flags::LEAVE_OPEN), nullptr);
    EXPECT_EQ(text_view_show(nullptr, String("Log"), String(), nullptr, text_view_flags::WIDE_TEXT), nullptr);
}

TEST_F(TextViewTest, MarkedNarrowTextIsUtf16WithoutTheMark)
{
    // The mark comes first, so three of the four units are text. WIDE_TEXT is not passed below;
    // the mark alone has to make the pane wide.
    const char16_t units[] = { 0xFEFF, u'H', u'\u00e9', u'!' };
    String text;
    // The length is in bytes: 4 units of 2 bytes give 8.
    text.append_bytes(units, int32_t(sizeof(units)));
    TextViewWindow* window
        = text_view_show(nullptr, String("Log"), text, nullptr, text_view_flags::LEAVE_OPEN);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->has_handle());
    EXPECT_TRUE(os::window_is_visible(window->handle_get()));
    EXPECT_TRUE(window->pane().wide_is());
    const String shown = window->pane().text_get();
    EXPECT_EQ(std::u16string(shown.data_wide(), size_t(shown.length_wide())), u"H\u00e9!");
    EXPECT_TRUE(window->pane().read_only_is());
    // With LEAVE_OPEN the call returns while the window is still open, and the test has to delete
    // it.
    delete window;
}

TEST_F(TextViewTest, FlagsAddTheButtonsAndTheModalRunEndsOnExit)
{
    ScriptedTextView window;
    using namespace text_view_flags;
    EXPECT_EQ(text_report_show(window, nullptr, String("Report"), String("line 1\r\nline 2"),
                  COPY_BUTTON | PRINT_BUTTON | SAVE_AS_BUTTON | EXIT_BUTTON),
        0);
    EXPECT_TRUE(window.was_open);
    // The run has closed the window, but the object lives on the stack, so its buttons and bounds
    // can still be read below.
    EXPECT_FALSE(window.has_handle());
    ASSERT_EQ(window.button_count(), 4);
    const char* captions[] = { "Copy", "Print", "Save As", "Exit" };
    const int32_t commands[]
        = { COMMAND_COPY_TEXT, COMMAND_TEXT_PRINT, COMMAND_TEXT_SAVE_AS, COMMAND_TEXT_EXIT };
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(window.button_get(i)->text_get().data(), captions[i]);
        EXPECT_EQ(window.button_get(i)->command_get(BUTTON_CLICK), commands[i]);
    }
    // The buttons sit in one row under the text, which takes the height above them.
    const Rect pane = window.pane().bounds_get();
    // A strict comparison: a button whose top equals the pane's bottom edge would fail.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_GT(window.button_get(i)->bounds_get().top, pane.bottom);
    EXPECT_EQ(window.button_get(0)->bounds_get().top, window.button_get(3)->bounds_get().top);
}

TEST_F(TextViewTest, SaveAsWritesTheTextWhereTheDialogSays)
{
    ScriptedTextView window;
    window.commands = { COMMAND_TEXT_SAVE_AS };
    // Without a file dialog the user hears that saving is not available.
    text_report_show(
        window, nullptr, String("Report"), String("alpha\r\nbeta"), text_view_flags::SAVE_AS_BUTTON);
    // Stops the test here if no message came, since the next line indexes the vector.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Sorry, this feature is not available.");

    g_save_path = folder + "/report.txt";
    // Stays installed for the third window as well; TearDown removes it.
    text_view_save_dialog_set(save_dialog);
    ScriptedTextView second;
    second.commands = { COMMAND_TEXT_SAVE_AS };
    // The flags are 0, so there is no Save As button; the posted command must work without one.
    text_report_show(second, nullptr, String("Report"), String("alpha\r\nbeta"), 0);
    EXPECT_EQ(file_text(g_save_path), "alpha\r\nbeta");

    // A folder that does not exist is reported and nothing is written.
    g_messages.clear();
    g_save_path = folder + "/missing/report.txt";
    ScriptedTextView third;
    third.commands = { COMMAND_TEXT_SAVE_AS };
    text_report_show(third, nullptr, String("Report"), String("alpha"), 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("Unable to save the text to:"), std::string::npos);
}

TEST_F(TextViewTest, PrintWritesThePages)
{
    ScriptedTextView window;
    // Set before the run, so that the Print command writes to this file.
    window.print_output_path = String((folder + "/report.pdf").c_str());
    window.commands = { COMMAND_TEXT_PRINT };
    text_report_show(
        window, nullptr, String("Report"), String("printed line"), text_view_flags::PRINT_BUTTON);
    const std::string pdf = file_text(folder + "/report.pdf");
    // A file that was never written reads as empty and fails here, before its first bytes are
    // compared.
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(pdf.substr(0, 4), "%PDF");
}

TEST_F(TextViewTest, ExternalEditorGetsTheTextInAFileOfItsOwn)
{
    Menu menu;
    // Never opened; its pane is only asked to fill the menu.
    TextViewWindow probe;
    probe.pane().context_menu_options(menu, Point {}, 0);
    ASSERT_GE(menu.count(), 2);
    EXPECT_STREQ(menu.option_get(0)->text_get().data(), "Open in external editor");

    const ShellRunner previous = shell_runner_set(record_run);
    g_run.clear();
    ScriptedTextView window;
    window.commands = { COMMAND_TEXT_EXTERNAL_EDITOR };
    const char16_t units[] = { 0xFEFF, u'\u00e9', u't', u'\u00e9' };
    String text;
    text.append_bytes(units, int32_t(sizeof(units)));
    text_report_show(window, nullptr, String("Report"), text, 0);
    // Put back before the assertions, because a failing ASSERT leaves the test at once and would
    // keep record_run installed.
    shell_runner_set(previous);
    ASSERT_EQ(g_run.size(), 2u);
    // The second argument is the path of the text file. The mark is dropped and each U+00E9
    // becomes the two bytes C3 A9, so the file holds 5 bytes.
    EXPECT_EQ(file_text(g_run[1]), "\xc3\xa9t\xc3\xa9"); // UTF-8
    ::unlink(g_run[1].c_str());
}

} // namespace text_view_window_test
