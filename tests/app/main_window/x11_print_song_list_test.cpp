// Print Song List on a machine without a print system (no lp on the PATH), as a person does it: the
// Tools menu's "Print song list" (its command), OK in its options, then Print in the list's window. The file
// chooser asks where the PDF goes, and the list is written there. Pictures go to TEMBROLA_SCREENSHOTS when it
// names a folder.

#include "app/commands/command_ids.h"
#include "app/main_window/main_app.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/platform/file_dialog.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_dpi_server.h"
#include "tests/os/pdf_text_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace x11_print_song_list_test {

namespace {

    using x11_dpi::picture_keep;
    using x11_dpi::settle;

    // What the person saw and did.
    struct Seen {
        std::string pdf; // the chooser's answer
        std::vector<std::vector<std::string>> choosers; // the chooser's arguments, each time it ran
        std::vector<std::string> messages; // the messages shown, as "caption: text"
        bool options_answered = false;
        bool print_clicked = false;
        bool list_closed = false;
    };
    Seen g_seen;

    bool chooser_answer(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
    {
        g_seen.choosers.push_back(arguments);
        output = g_seen.pdf + "\n";
        exit_code = 0;
        return true;
    }

    void message_answer(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_seen.messages.push_back(std::string(window.title_get().data()) + ": "
            + (window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data())));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    ButtonControl* button_of(TextViewWindow& window, int32_t command)
    {
        for (int32_t i = 0; i < window.button_count(); ++i)
            if (ButtonControl* button = window.button_get(i);
                button && button->command_get(BUTTON_CLICK) == command)
                return button;
        return nullptr;
    }

    // The options as a person meets them: OK.
    void options_visit(WindowBase& window, void*)
    {
        auto* options = dynamic_cast<OptionsWindow*>(&window);
        if (!options)
            return;
        const os::WindowHandle handle = window.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 8000))
            return;
        settle(handle, 300);
        picture_keep(handle, "print-song-list-options");
        g_seen.options_answered
            = x11_dialog::click_at(x11_dialog::control_centre_screen(*options, options->ok_get()));
    }

    // The list's window as a person meets it: Print, and once the print has ended, Exit.
    void list_visit(TextViewWindow& list)
    {
        const os::WindowHandle handle = list.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 8000))
            return;
        settle(handle, 300);
        picture_keep(handle, "print-song-list-window");
        ButtonControl* print = button_of(list, COMMAND_TEXT_PRINT);
        ButtonControl* exit = button_of(list, COMMAND_TEXT_EXIT);
        if (!print || !exit) {
            list.command_post(COMMAND_TEXT_EXIT, 0);
            return;
        }
        g_seen.print_clicked = x11_dialog::click_at(x11_dialog::control_centre_screen(list, *print));
        // The print has ended when the file is there or something was said.
        (void)x11_dialog::await(
            handle, [&] { return std::filesystem::exists(g_seen.pdf) || !g_seen.messages.empty(); }, 20000);
        settle(handle, 300);
        g_seen.list_closed = x11_dialog::click_at(x11_dialog::control_centre_screen(list, *exit));
    }

    class X11PrintSongListTest : public X11AppTest {
    protected:
        void TearDown() override
        {
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            text_view_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            chooser_runner_set(nullptr);
            X11AppTest::TearDown();
        }
    };

    TEST_F(X11PrintSongListTest, WithoutAPrintSystemPrintAsksWhereThePdfGoesAndWritesTheListThere)
    {
        const std::filesystem::path folder = home.at("printed");
        std::filesystem::create_directories(folder);
        g_seen = Seen {};
        g_seen.pdf = (folder / "song list.pdf").string();
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(songs_shown_first_focused(app,
            { "/music/Björk/Homogenic/01 Hunter.mp3", "/music/Björk/Homogenic/02 Joga.mp3",
                "/music/Nina Simone/Pastel Blues/01 Be My Husband.mp3" }));
        settle(handle, 300);

        // No lp anywhere on the PATH while the list is printed.
        const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        const std::filesystem::path empty = home.at("no-programs");
        std::filesystem::create_directories(empty);
        ::setenv("PATH", empty.string().c_str(), 1);
        (void)chooser_runner_set(chooser_answer);
        message_window_shown_hook_set(message_answer);
        WindowBase::modal_start_hook_set(options_visit, nullptr);
        text_view_shown_hook_set(list_visit);
        app.command_post(main_command::SONGS_PRINT, 0);
        const bool ended = x11_dialog::await(
            handle, [&] { return g_seen.list_closed; }, 40000);
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        text_view_shown_hook_set(nullptr);
        ::setenv("PATH", saved_path.c_str(), 1);

        EXPECT_TRUE(g_seen.options_answered) << "the options did not open";
        EXPECT_TRUE(g_seen.print_clicked) << "the list's window did not open";
        EXPECT_TRUE(ended) << "the list's window was not closed";
        EXPECT_TRUE(g_seen.messages.empty()) << g_seen.messages.front();
        ASSERT_EQ(g_seen.choosers.size(), 1u) << "the file chooser was not asked";
        const std::vector<std::string>& asked = g_seen.choosers.front();
        auto has = [&](const std::string& argument) {
            return std::find(asked.begin(), asked.end(), argument) != asked.end();
        };
        EXPECT_TRUE(has("--save"));
        EXPECT_TRUE(has("--title=Print To PDF File"));
        ASSERT_TRUE(std::filesystem::exists(g_seen.pdf)) << "no PDF was written";
        const std::string text = pdf_test::pdf_text(g_seen.pdf);
        for (const char* want : { "Björk", "Homogenic", "Hunter", "Joga", "Nina Simone", "Be My Husband" })
            EXPECT_NE(text.find(want), std::string::npos) << want << " is not in\n" << text;
        main_window_close(app);
    }

} // namespace

} // namespace x11_print_song_list_test
