// A project from elsewhere opened in the window on the X server: its settings that run a program, let
// other computers in or aim keystrokes are named in one question, answered with a click or the keyboard
// as a person answers it; the answer holds, and the question is not asked again when the project opens
// again. The question is kept as a PNG.

#include "app/library/project_consent.h"
#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_remote.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/os/utf.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <cstdio>
#include <filesystem>

namespace x11_main_app_consent_test {

namespace {

    enum class Answer { ClickAllow, ClickDecline, EnterKey };

    struct Shown {
        std::vector<std::string> texts;
        std::vector<std::string> captions;
        Answer answer = Answer::EnterKey;
        std::string png; // where the picture of the question goes (empty: none)
        bool painted = false;
        bool on_screen = false; // the window and every answer wholly on the screen
    };

    // Whether a rectangle (right and bottom excluded) lies wholly inside another.
    bool inside(const os::Rect& part, const os::Rect& whole)
    {
        return part.left >= whole.left && part.top >= whole.top && part.right <= whole.right
            && part.bottom <= whole.bottom && part.right > part.left && part.bottom > part.top;
    }
    Shown g_shown;

    // Answers the question as a person would, once it is on the screen with the focus.
    void question_answered(MessageWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        const String text = window.message_pane().text_get();
        g_shown.texts.push_back(
            window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
        g_shown.captions.push_back(os::utf16_to_utf8(os::window_text_get(handle)));
        g_shown.painted = x11_dialog::await(
            handle,
            [&] {
                if (!x11_dialog::server_focus_in(handle) || !x11_dialog::paint_settled(window))
                    return false;
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(os::window_rect_get(handle));
                return image.colours_in(image.rect) > 4;
            },
            20000);
        const os::Size screen_size = os::screen_size_get();
        const os::Rect screen { 0, 0, screen_size.width, screen_size.height };
        const os::Rect client = x11_dialog::client_screen_rect(handle);
        g_shown.on_screen = inside(client, screen);
        for (int32_t i = 0; i < window.answer_count(); ++i) {
            const os::Rect answer = x11_dialog::screen_rect_of(handle, window.answer_get(i)->bounds_get());
            g_shown.on_screen = g_shown.on_screen && inside(answer, client);
        }
        if (!g_shown.png.empty()) {
            EXPECT_TRUE(x11_dialog::window_png_write(handle, g_shown.png));
        }
        ButtonControl* decline = window.answer_get(0);
        ButtonControl* allow = window.answer_get(1);
        ASSERT_NE(allow, nullptr);
        ASSERT_NE(decline, nullptr);
        EXPECT_EQ(allow->text_get(), String(CONSENT_ALLOW_TEXT));
        EXPECT_EQ(decline->text_get(), String(CONSENT_DECLINE_TEXT));
        switch (g_shown.answer) {
        case Answer::ClickAllow:
            EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *allow)));
            break;
        case Answer::ClickDecline:
            EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *decline)));
            break;
        case Answer::EnterKey:
            // The answer with the focus, and the default, is the careful one.
            EXPECT_TRUE(x11_dialog::type(handle, "Enter"));
            break;
        }
    }

    class X11MainAppConsentTest : public X11AppTest {
    protected:
        // A project made elsewhere: every such setting away from its default, and no answer of this user
        // for it.
        void project_from_elsewhere_make(const std::string& path)
        {
            project_from_elsewhere_make(path,
                {
                    { "UsePlayer", Var(true) },
                    { "Player", Var(String("/bin/sh")) },
                    { "ListenImmediately", Var(true) },
                    { "RemotePort", Var(String("0")) },
                    { "AllowedPeers", Var(String("0.0.0.0/0")) },
                    { "AllowPowerCommands", Var(true) },
                    { "UsePlayerClass", Var(true) },
                    { "PlayerClass", Var(String("XTerm")) },
                });
        }
        void project_from_elsewhere_make(
            const std::string& path, const std::vector<std::pair<const char*, Var>>& options)
        {
            MainApp maker;
            ASSERT_TRUE(maker.main_window_open());
            ASSERT_TRUE(maker.project.project_new());
            for (const auto& [key, value] : options) {
                Control* control = maker.option_controls.control_get(key);
                // Texts are typed into their boxes, which keep UTF-16.
                if (value.kind() == VAR_STRING)
                    ASSERT_TRUE(control->text_set_wide(wide_from_utf8(value.to_string().data()).data_wide()));
                else
                    control->value_set(value);
            }
            ASSERT_TRUE(maker.project.project_save_to(String(path.c_str()), PROJECT_SILENT));
            maker.project.globals_save_skipped = true;
            maker.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            maker.close(0);
            std::filesystem::remove(home.at(".config/Corvane/registry/HKEY_CURRENT_USER"));
        }

        // Where the picture goes: TEMBROLA_SCREENSHOT's folder when set (kept), else the test's home.
        std::string picture_path(const char* name)
        {
            const char* shot = getenv("TEMBROLA_SCREENSHOT");
            return shot ? std::string(shot) + "." + name : home.at(name);
        }
    };

} // namespace

// Each answer, given as a person gives it: the question names every setting with its value; "Allow"
// lets them take effect (the project asks for Server Mode as it opens), "Do not allow" and Enter keep
// them from it (no Server Mode); opened again, the project asks nothing and the answer still holds.
TEST_F(X11MainAppConsentTest, QuestionNamesEachSettingAndItsAnswerHoldsWithoutAskingAgain)
{
    struct Row {
        const char* project;
        Answer answer;
        bool allowed;
    };
    const Row rows[] = {
        { "allowed.qvp", Answer::ClickAllow, true },
        { "declined.qvp", Answer::ClickDecline, false },
        { "entered.qvp", Answer::EnterKey, false },
    };
    MainApp app;
    ASSERT_TRUE(main_window_ready(app));
    // Opens the project with the question answered as given; whether Server Mode was asked for (its
    // command is taken out of the queue, so it does not run).
    const auto opened_enters_server_mode = [&](const std::string& path, Answer answer,
                                               const std::string& png) {
        g_shown = Shown {};
        g_shown.answer = answer;
        g_shown.png = png;
        message_window_shown_hook_set(question_answered);
        EXPECT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
        message_window_shown_hook_set(nullptr);
        os::Message message;
        bool posted = false;
        while (os::message_peek(message, app.handle_get(), os::WM_COMMAND, os::WM_COMMAND, os::PM_REMOVE))
            posted = posted || (message.wparam & 0xFFFF) == uint32_t(remote_command::SERVER_MODE);
        return posted;
    };
    const std::string png = picture_path("consent-question.png");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.project);
        const std::string path = home.at(row.project);
        ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(path));
        EXPECT_EQ(
            opened_enters_server_mode(path, row.answer, &row == rows ? png : std::string()), row.allowed);
        ASSERT_EQ(g_shown.texts.size(), 1u);
        EXPECT_TRUE(g_shown.painted);
        EXPECT_EQ(g_shown.captions[0], CONSENT_CAPTION);
        for (const char* setting : { "Use non-default media player: /bin/sh",
                 "Enter server mode when project is opened", "Accept clients from: 0.0.0.0/0",
                 "Clients may shut down, reboot, suspend or hibernate this computer",
                 "Keystrokes go to the media player window class: XTerm" })
            EXPECT_NE(g_shown.texts[0].find(setting), std::string::npos) << setting << "\n"
                                                                         << g_shown.texts[0];
        EXPECT_NE(g_shown.texts[0].find(path), std::string::npos) << g_shown.texts[0];
        EXPECT_EQ(app.consent.refused_get(app.consent_options_get()).empty(), row.allowed);

        // Opened again: nothing is asked, the answer holds.
        EXPECT_EQ(opened_enters_server_mode(path, Answer::ClickAllow, std::string()), row.allowed);
        EXPECT_TRUE(g_shown.texts.empty()) << "asked again";
        EXPECT_EQ(app.consent.is_allowed(ConsentKind::Player, app.consent_options_get()), row.allowed);
    }
    if (!getenv("TEMBROLA_SCREENSHOT"))
        std::remove(png.c_str());
    app.project.globals_save_skipped = true;
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.close(0);
}

// A value made to hide its end: a network, then 30,000 blanks before ",0.0.0.0/0" (every computer), and a
// player whose name holds an override of the writing direction, a tag character, a variation selector and
// a Hangul filler. The question shows each value whole on a line: the blanks counted, the other characters
// as escapes, the end of the value there to read; the window and both answers lie on the screen, and Enter
// answers "Do not allow".
TEST_F(X11MainAppConsentTest, QuestionShowsEachValueWholeWithItsAnswersOnTheScreen)
{
    MainApp app;
    ASSERT_TRUE(main_window_ready(app));
    const std::string path = home.at("hidden-end.qvp");
    const std::string peers = "192.168.1.0/24" + std::string(30000, ' ') + ",0.0.0.0/0";
    ASSERT_NO_FATAL_FAILURE(project_from_elsewhere_make(path,
        { { "UsePlayer", Var(true) },
            { "Player",
                Var(String("/usr/bin/mpv\xe2\x80\xae"
                           "vlc\xf3\xa0\x81\x81\xef\xb8\x8f\xe3\x85\xa4")) },
            { "RemotePort", Var(String("0")) }, { "AllowedPeers", Var(String(peers.c_str())) } }));
    g_shown = Shown {};
    g_shown.answer = Answer::EnterKey;
    g_shown.png = picture_path("consent-long-value.png");
    message_window_shown_hook_set(question_answered);
    EXPECT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
    message_window_shown_hook_set(nullptr);
    ASSERT_EQ(g_shown.texts.size(), 1u);
    const std::string& text = g_shown.texts[0];
    EXPECT_TRUE(g_shown.painted);
    EXPECT_TRUE(g_shown.on_screen) << "the question or an answer lies off the screen";
    for (const char* line : { "    Accept clients from: 192.168.1.0/24[30,000 blanks],0.0.0.0/0\r\n",
             "    Use non-default media player: /usr/bin/mpv\\u202evlc\\U000e0041\\ufe0f\\u3164\r\n" })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("     "), std::string::npos) << "a run of blanks is shown";
    EXPECT_LT(text.size(), 1000u);
    EXPECT_FALSE(app.consent.is_allowed(ConsentKind::Peers, app.consent_options_get()));
    if (!getenv("TEMBROLA_SCREENSHOT"))
        std::remove(g_shown.png.c_str());
    app.project.globals_save_skipped = true;
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.close(0);
}

} // namespace x11_main_app_consent_test
