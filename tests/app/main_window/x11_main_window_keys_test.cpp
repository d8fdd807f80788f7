// The main window typed at as people type, on an X server of the test's own, with a window manager
// (openbox, which binds Alt+F4 and Alt+Tab itself) and without one. A hand of its own connection presses
// and lets go of the keys with real pauses between them while the program runs its loop:
// - Alt+F4 on a project with changes, in each order a hand lets go of the keys, asks "Save changes?",
//   and every answer (Return, keypad Enter, Y, N, Escape, a click on Yes, No or Cancel) does what it says;
// - after the question, after its caption's close button, after Alt+Tab away and back, letters typed
//   into the quick search go there and open no menu: Alt is not left held;
// - AltGr on a German and a French keyboard types the character of its level and opens no menu.
// - F10 in the quick search (US, German and French keyboards) or in the Song Table continues the quick
//   search and opens no menu, so the keys typed next go where they did; Shift+F10 opens the field's own
//   menu alone, whichever key is let go first; Alt alone still opens the window menu.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/os/utf.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/menu_window.h"
#include "framework/window/window_frame.h"
#include "tests/app/x11_key_log_client.h"
#include "tests/app/x11_managed_app_fixture.h"
#include "tests/app/x11_window_manager.h"
#include "tests/controls/x11_typist.h"
#include "tests/os/x11_private_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <tuple>
#include <vector>

namespace x11_main_window_keys_test {

namespace {

    using x11_managed::picture_keep;
    using x11_managed::settle;

    std::string file_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // One key pressed or let go, then a pause before the next. A key that the window manager takes (the
    // Tab of Alt+Tab) is held until it has read it, as a person holds it until the list of windows shows:
    // a window manager that reads its keys late and finds Alt let go before it took the keyboard keeps
    // its list open and the keyboard with it.
    struct Step {
        const char* key;
        bool down;
        int pause_ms;
        bool manager_reads = false;
    };

    struct KeyOrder {
        const char* name;
        std::vector<Step> steps;
    };

    // Alt+F4 as hands type it: Alt let go before F4 or after it, and as xdotool's "key alt+F4" sends it
    // (each key pressed in turn, then each let go in the same order, 6 ms apart).
    const KeyOrder ALT_F4_ORDERS[] = {
        { "Alt let go before F4",
            { { "Alt_L", true, 80 }, { "F4", true, 80 }, { "Alt_L", false, 60 }, { "F4", false, 0 } } },
        { "F4 let go before Alt",
            { { "Alt_L", true, 80 }, { "F4", true, 80 }, { "F4", false, 60 }, { "Alt_L", false, 0 } } },
        { "xdotool key alt+F4",
            { { "Alt_L", true, 6 }, { "F4", true, 6 }, { "Alt_L", false, 6 }, { "F4", false, 6 } } },
    };

    // The framework's Calculator command (command_dispatch.h, whose names clash with the controls').
    constexpr int32_t CALCULATOR_COMMAND = 11155;

    // Alt+Tab as a hand switches windows: Tab let go first, then Alt.
    const std::vector<Step> ALT_TAB
        = { { "Alt_L", true, 80 }, { "Tab", true, 80, true }, { "Tab", false, 60 }, { "Alt_L", false, 0 } };

    // A hand on a connection of its own: it plays its keys with their pauses on a thread of its own, while
    // the program's loop runs on the test's.
    class Hand {
    public:
        Hand(const std::string& display_name, std::vector<Step> steps)
            : m_thread([this, display_name, steps = std::move(steps)] {
                x11_typist::Typist typist(display_name);
                bool all = typist.is_open();
                for (const Step& step : steps) {
                    all = all && typist.key_hold(step.key, step.down);
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
                    if (step.manager_reads)
                        all = all && x11_window_manager::caught_up(display_name);
                }
                m_played = all;
                m_done = true;
            })
        {
        }
        ~Hand() { m_thread.join(); }
        Hand(const Hand&) = delete;
        Hand& operator=(const Hand&) = delete;
        bool done() const { return m_done; }
        bool played() const { return m_played; }

    private:
        std::atomic<bool> m_done { false };
        std::atomic<bool> m_played { false };
        std::thread m_thread;
    };

    // Runs the program's loop until the hand is done.
    bool hand_play(os::WindowHandle ticker, const std::string& display_name, std::vector<Step> steps)
    {
        Hand hand(display_name, std::move(steps));
        x11_dialog::await(
            ticker, [&] { return hand.done(); }, 10000);
        return hand.played();
    }

    // How a person answers the question: a key, or a click on one of its answers.
    enum class Outcome { Saved, Discarded, StaysOpen };
    struct Answer {
        const char* key; // nullptr: a click
        int button; // the answer clicked: 0 Yes, 1 No, 2 Cancel
        Outcome outcome;
        const char* name;
    };
    const Answer ANSWERS[] = {
        { "Return", -1, Outcome::Saved, "Return" },
        { "KP_Enter", -1, Outcome::Saved, "keypad Enter" },
        { "y", -1, Outcome::Saved, "Y" },
        { "n", -1, Outcome::Discarded, "N" },
        { "Escape", -1, Outcome::StaysOpen, "Escape" },
        { nullptr, 0, Outcome::Saved, "a click on Yes" },
        { nullptr, 1, Outcome::Discarded, "a click on No" },
        { nullptr, 2, Outcome::StaysOpen, "a click on Cancel" },
    };

    // What happens while the question waits: the hand ends its keys, the question gets the server's
    // focus, its picture is kept, and the person answers it (or closes it with its caption's button).
    struct QuestionVisit {
        std::string display_name;
        Hand* hand = nullptr;
        const Answer* answer = nullptr; // nullptr: the caption's close button
        std::string picture;
        bool shown = false;
        bool focused = false;
        bool active = false; // the window the program takes for active
        bool answered = false;
    };
    QuestionVisit g_visit;

    void question_visit(MessageWindow& question)
    {
        const os::WindowHandle handle = question.handle_get();
        if (g_visit.shown || os::utf16_to_utf8(os::window_text_get(handle)) != "Save changes?")
            return;
        g_visit.shown = true;
        x11_dialog::await(
            handle, [&] { return g_visit.hand->done() && x11_dialog::server_focus_in(handle); }, 10000);
        // A person looks at the question before answering.
        settle(handle, 300);
        g_visit.focused = x11_dialog::server_focus_in(handle);
        g_visit.active = os::window_active_get() == handle;
        if (!g_visit.picture.empty() && question.owner_get())
            picture_keep(question.owner_get()->handle_get(), g_visit.picture);
        x11_typist::Typist person(g_visit.display_name);
        const Answer* answer = g_visit.answer;
        if (!answer) {
            const CaptionLayout layout = question.caption_layout_get();
            const os::Rect frame = os::window_rect_get(handle);
            (void)person.click(frame.left + (layout.close.left + layout.close.right) / 2,
                frame.top + (layout.close.top + layout.close.bottom) / 2);
        } else if (answer->key) {
            (void)person.key_hold(answer->key, true);
            (void)person.key_hold(answer->key, false);
        } else {
            const os::Point centre
                = x11_dialog::control_centre_screen(question, *question.answer_get(answer->button));
            (void)person.click(centre.x, centre.y);
        }
        g_visit.answered = x11_dialog::await(
            handle, [&] { return !question.has_handle() || question.is_closing(); }, 5000);
        if (!g_visit.answered && question.has_handle())
            question.answer_close(MESSAGE_ANSWER_CANCELLED); // the answer did not reach it
    }

    // The main window on an X server of the test's own, with openbox or without a window manager.
    class X11MainWindowKeysBase : public X11ManagedAppTest {
    protected:
        X11MainWindowKeysBase()
            : X11ManagedAppTest("1600x1000x24")
        {
        }
        void SetUp() override
        {
            X11ManagedAppTest::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;
            // The program's questions show as windows, as they do for a person.
            user_notices_display_install();
        }
        void TearDown() override
        {
            if (server_name().empty())
                return;
            message_window_shown_hook_set(nullptr);
            user_notice_hook_set(&NoticeSpy::hook, &notices);
            X11ManagedAppTest::TearDown();
        }
        const std::string& display_name() const { return server_name(); }
        std::string manager_name() const { return managed() ? "openbox" : "no window manager"; }

        // The main window with a project saved to a file of its own, then changed (a song added).
        ::testing::AssertionResult changed_project_ready(MainApp& app, const std::string& path)
        {
            if (!main_window_ready(app))
                return ::testing::AssertionFailure() << "the main window did not come up";
            app.project.auto_save_project = false;
            app.project.project_set_current(String(path.c_str()), true);
            if (!app.project.project_save(0))
                return ::testing::AssertionFailure() << "the project was not saved";
            if (!songs_shown_first_focused(app, { "/music/Björk/Jóga.mp3" }))
                return ::testing::AssertionFailure() << "no song shown";
            if (!app.project.project_is_modified())
                return ::testing::AssertionFailure() << "the project has no changes";
            return ::testing::AssertionSuccess();
        }

        // Shows the Songs tab and clicks into its quick search, emptied, as a person does before typing.
        bool quick_search_clicked(MainApp& app)
        {
            app.drawer.folder_set(TAB_SONGS);
            if (!x11_dialog::await(app.handle_get(), [&] {
                    return app.drawer.current_get() == TAB_SONGS && app.quick_search.visible_get()
                        && x11_dialog::paint_settled(app);
                }))
                return false;
            app.quick_search.text_set_wide(u"");
            // The focus starts elsewhere, so that the wait below ends when the click has come, not at
            // once when the field kept the focus from an earlier round.
            app.control_focus(&app.song_table);
            if (!x11_dialog::await(
                    app.handle_get(), [&] { return app.focus_control_get() == &app.song_table; }))
                return false;
            const os::Point field = x11_dialog::control_centre_screen(app, app.quick_search);
            x11_typist::Typist person(display_name());
            if (!person.click(field.x, field.y))
                return false;
            return x11_dialog::await(
                app.handle_get(), [&] { return app.focus_control_get() == &app.quick_search; });
        }

        std::u16string quick_search_text(MainApp& app)
        {
            String text;
            app.quick_search.text_wide_get(text);
            return std::u16string(text.data_wide(), size_t(text.length_wide()));
        }

        // Types letters into the quick search as a person does: a click into it, then the keys. True when
        // the letters arrived there and no menu opened.
        ::testing::AssertionResult quick_search_takes(MainApp& app, const std::string& letters)
        {
            if (!quick_search_clicked(app))
                return ::testing::AssertionFailure() << "the quick search did not take the focus";
            for (const char letter : letters) {
                const std::string key(1, letter);
                std::vector<Step> tap = { { key.c_str(), true, 40 }, { key.c_str(), false, 40 } };
                if (!hand_play(app.handle_get(), display_name(), tap))
                    return ::testing::AssertionFailure() << "no key for " << key;
            }
            const std::u16string wanted = os::utf8_to_utf16(letters);
            std::u16string got;
            x11_dialog::await(app.handle_get(), [&] { return (got = quick_search_text(app)) == wanted; });
            const KeyPopupHooks& popups = key_popup_hooks_get();
            const bool menu_open = popups.popup_menu_target && popups.popup_menu_target();
            if (menu_open) {
                const auto close = window_base_hooks_get().popup_menu_close;
                if (close)
                    close();
            }
            if (got != wanted || menu_open)
                return ::testing::AssertionFailure()
                    << "the quick search holds \"" << os::utf16_to_utf8(got) << "\""
                    << (menu_open ? " and a menu opened" : "") << "; Alt is "
                    << ((os::key_async_state_get(os::VK_MENU) & 0x8000) ? "held" : "up");
            return ::testing::AssertionSuccess();
        }
    };

    class X11MainWindowKeysTest : public X11MainWindowKeysBase, public ::testing::WithParamInterface<bool> {
    protected:
        bool managed() const override { return GetParam(); }
    };

    // A run of the program ends when its main window closes: each key order and answer is a test of its
    // own, with or without the window manager. Each starts the program afresh; they take turns on one
    // server and window manager, which they leave as they found them.
    class X11AltF4QuestionTest : public X11MainWindowKeysBase,
                                 public ::testing::WithParamInterface<std::tuple<bool, int, int>> {
    protected:
        bool managed() const override { return std::get<0>(GetParam()); }
        bool server_shared() const override { return true; }
        const KeyOrder& order() const { return ALT_F4_ORDERS[std::get<1>(GetParam())]; }
        const Answer& answer() const { return ANSWERS[std::get<2>(GetParam())]; }
    };

    // Alt+F4 with changes, in each key order, and each answer to "Save changes?": the question takes the
    // keys and the clicks, and what it says is done. Where the program stays open, Alt is not left held.
    TEST_P(X11AltF4QuestionTest, AltF4WithChangesAsksAndTheAnswerWorks)
    {
        const KeyOrder& order = this->order();
        const Answer& answer = this->answer();
        SCOPED_TRACE(manager_name() + ", " + order.name + ", " + answer.name);
        message_window_shown_hook_set(question_visit);
        const std::string path = home.at("changed.qvp");
        MainApp app;
        ASSERT_TRUE(changed_project_ready(app, path));
        const std::string before = file_text(path);
        g_visit = {};
        g_visit.display_name = display_name();
        g_visit.answer = &answer;
        if (&order == &ALT_F4_ORDERS[0] && &answer == &ANSWERS[0])
            g_visit.picture = std::string("alt-f4-alt-first-question-") + (managed() ? "openbox" : "plain");
        {
            Hand hand(display_name(), order.steps);
            g_visit.hand = &hand;
            x11_dialog::await(
                app.handle_get(), [&] { return hand.done() && (!app.has_handle() || g_visit.answered); },
                20000);
            ASSERT_TRUE(hand.played());
        }
        ASSERT_TRUE(g_visit.shown) << "no question";
        EXPECT_TRUE(g_visit.focused) << "the question has no keyboard focus";
        EXPECT_TRUE(g_visit.active) << "the program takes another window for active";
        EXPECT_TRUE(g_visit.answered) << "the answer did not reach the question";
        if (answer.outcome == Outcome::StaysOpen) {
            ASSERT_TRUE(app.has_handle()) << "the main window closed on Cancel";
            EXPECT_EQ(file_text(path), before) << "the project was saved";
            EXPECT_TRUE(app.project.project_is_modified()) << "the changes are gone";
            EXPECT_TRUE(quick_search_takes(app, "bjo"));
            main_window_close(app);
            return;
        }
        EXPECT_TRUE(x11_dialog::await(
            app.handle_get(), [&] { return !app.has_handle(); }, 10000))
            << "the main window stayed";
        if (answer.outcome == Outcome::Saved)
            EXPECT_NE(file_text(path), before) << "the changes were not saved";
        else
            EXPECT_EQ(file_text(path), before) << "the project was saved";
        if (app.has_handle())
            main_window_close(app);
    }

    // Alt+F4 with Alt let go first, then the question closed with its caption's close button: the
    // program stays with its changes, and letters typed into the quick search go there.
    TEST_P(X11MainWindowKeysTest, AfterTheQuestionClosedByItsCaptionLettersAreTyped)
    {
        message_window_shown_hook_set(question_visit);
        const std::string path = home.at("changed.qvp");
        MainApp app;
        ASSERT_TRUE(changed_project_ready(app, path));
        g_visit = {};
        g_visit.display_name = display_name();
        {
            Hand hand(display_name(), ALT_F4_ORDERS[0].steps);
            g_visit.hand = &hand;
            x11_dialog::await(
                app.handle_get(), [&] { return hand.done() && g_visit.answered; }, 20000);
        }
        ASSERT_TRUE(g_visit.shown) << "no question";
        EXPECT_TRUE(g_visit.answered) << "the close button did not close the question";
        ASSERT_TRUE(app.has_handle());
        EXPECT_TRUE(app.project.project_is_modified());
        EXPECT_TRUE(quick_search_takes(app, "obj"));
        main_window_close(app);
    }

    // Holds the window manager still from now on for a while, as a machine under load keeps it from
    // reading its events; it reads them all when it goes on.
    class ManagerPause {
    public:
        ManagerPause(pid_t manager, int ms)
        {
            kill(manager, SIGSTOP);
            m_thread = std::thread([manager, ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                kill(manager, SIGCONT);
            });
        }
        ~ManagerPause() { m_thread.join(); }
        ManagerPause(const ManagerPause&) = delete;
        ManagerPause& operator=(const ManagerPause&) = delete;

    private:
        std::thread m_thread;
    };

    // Alt+Tab to another program's window and back, Tab let go before Alt as hands do: the letters typed
    // afterwards go into the quick search. Once with the window manager keeping up with the keys, once
    // with it held still while they come.
    TEST_P(X11MainWindowKeysTest, AfterAltTabAwayAndBackLettersAreTyped)
    {
        if (!GetParam())
            GTEST_SKIP() << "Alt+Tab switches windows under a window manager";
        KeyLogClient other("Another Program");
        ASSERT_TRUE(other.is_valid());
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle main = app.handle_get();
        for (const bool busy : { false, true }) {
            SCOPED_TRACE(busy ? "the window manager busy" : "the window manager keeping up");
            for (const bool away : { true, false }) {
                std::optional<ManagerPause> pause;
                if (busy)
                    pause.emplace(m_manager, 400);
                ASSERT_TRUE(hand_play(main, display_name(), ALT_TAB));
                EXPECT_TRUE(x11_dialog::await(
                    main, [&] { return x11_dialog::server_focus_in(main) != away; }, 5000))
                    << (away ? "Alt+Tab did not go to the other window" : "Alt+Tab did not come back");
                settle(main, 300);
            }
            EXPECT_TRUE(quick_search_takes(app, "bjo"));
        }
        main_window_close(app);
    }

    // Alt+F4 with Alt let go first on a tool window (the Calculator) closes it; the letters typed
    // afterwards go into the quick search.
    TEST_P(X11MainWindowKeysTest, AfterAltF4OnAToolWindowLettersAreTyped)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle main = app.handle_get();
        std::atomic<bool> shown { false }, closed { false }, done { false };
        // The hand waits for the Calculator to hold the focus, types Alt+F4 at it and waits for it to go;
        // it ends it with Escape when Alt+F4 did not, so that the test goes on.
        std::thread hand([&] {
            x11_typist::Typist person(display_name());
            const auto waited = [&](bool on, int ms) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                while (person.focus_has_title("Calculator") != on) {
                    if (std::chrono::steady_clock::now() > deadline)
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                return true;
            };
            shown = waited(true, 10000);
            if (shown) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                for (const Step& step : ALT_F4_ORDERS[0].steps) {
                    (void)person.key_hold(step.key, step.down);
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
                }
                closed = waited(false, 5000);
                if (!closed) {
                    (void)person.key_hold("Escape", true);
                    (void)person.key_hold("Escape", false);
                }
            }
            done = true;
        });
        app.command_post(CALCULATOR_COMMAND, 0);
        x11_dialog::await(
            main, [&] { return done.load(); }, 30000);
        hand.join();
        ASSERT_TRUE(shown) << "the Calculator did not show";
        EXPECT_TRUE(closed) << "Alt+F4 did not close the Calculator";
        settle(main, 300);
        EXPECT_TRUE(quick_search_takes(app, "fx"));
        main_window_close(app);
    }

    // AltGr with a key types the character of the key's third level into the quick search, each time,
    // on a German and a French keyboard; AltGr opens no menu. xdotool-like text with those characters
    // arrives whole.
    TEST_P(X11MainWindowKeysTest, AltGrTypesItsCharactersAndOpensNoMenu)
    {
        struct Case {
            const char* layout;
            const char* typed; // ASCII letters typed plainly, the rest with AltGr
        };
        static const Case CASES[] = {
            { "de", "a@b~c|d\\e€f{g[h]i}" },
            { "fr", "a@b€c~d#e{f[g|h\\i]j}" },
        };
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        for (const Case& c : CASES) {
            SCOPED_TRACE(std::string(c.layout) + ": " + c.typed);
            ASSERT_TRUE(x11_typist::keyboard_layout_set(display_name(), c.layout));
            ASSERT_TRUE(quick_search_clicked(app));
            x11_typist::Typist person(display_name());
            const std::u16string wanted = os::utf8_to_utf16(c.typed);
            for (const char16_t character : wanted) {
                // Key symbols: Latin-1 by its code, the euro sign its own, the rest by code point.
                const uint32_t symbol = character < 0x100 ? uint32_t(character)
                    : character == u'€'                   ? 0x20AC
                                                          : 0x1000000 + uint32_t(character);
                if ((character >= u'a' && character <= u'z'))
                    ASSERT_TRUE(person.layout_type(symbol));
                else
                    ASSERT_TRUE(person.altgr_type(symbol)) << "no AltGr key for " << symbol;
                settle(app.handle_get(), 30);
            }
            std::u16string got;
            x11_dialog::await(app.handle_get(), [&] { return (got = quick_search_text(app)) == wanted; });
            EXPECT_EQ(os::utf16_to_utf8(got), c.typed);
            const KeyPopupHooks& popups = key_popup_hooks_get();
            EXPECT_FALSE(popups.popup_menu_target && popups.popup_menu_target()) << "a menu opened";
            EXPECT_FALSE(os::key_async_state_get(os::VK_MENU) & 0x8000) << "AltGr left Alt held";
            picture_keep(
                app.handle_get(), std::string("altgr-") + c.layout + (GetParam() ? "-openbox" : "-plain"));
        }
        main_window_close(app);
    }

    // The main window noting each menu it shows: the window menu, or a control's menu with the control.
    // A menu stays open until the hand has played all its keys (they go into the menu then, as they do
    // for a person), its picture is kept, and Escape closes it.
    class MenuNotingApp : public MainApp {
    public:
        struct Shown {
            bool window_menu;
            bool open_after_keys = false; // still open when the hand was done
        };
        std::vector<Shown> shown;
        std::function<bool()> hand_done;
        std::string picture;
        void menu_shown(MenuWindow* window) override
        {
            MainApp::menu_shown(window);
            Menu* menu = window->menu_get();
            shown.push_back({ menu == &window_menu_get() });
            const os::WindowHandle handle = window->handle_get();
            // The menu and the main window in one picture (a control's menu may hang below the window).
            const os::Rect menu_rect = os::window_rect_get(handle);
            os::Rect area = os::window_rect_get(handle_get());
            area = { std::min(area.left, menu_rect.left), std::min(area.top, menu_rect.top),
                std::max(area.right, menu_rect.right), std::max(area.bottom, menu_rect.bottom) };
            x11_dialog::await(
                handle, [&] { return !hand_done || hand_done(); }, 10000);
            settle(handle, 200);
            shown.back().open_after_keys = window->has_handle() && menu_window_open_get() == window;
            if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"); folder && !picture.empty())
                (void)x11_dialog::screen_png_write(area, std::string(folder) + "/" + picture + "-menu.png");
            if (shown.back().open_after_keys)
                (void)x11_dialog::type(handle, "Esc");
        }
        std::string said() const
        {
            std::string text;
            for (const Shown& menu : shown)
                text += std::string(menu.window_menu ? "the window menu" : "a control's menu")
                    + (menu.open_after_keys ? "; " : ", closed by the keys after it; ");
            return text;
        }
    };

    // A hand plays its keys while the program runs; a menu the program shows meanwhile waits for it.
    bool menu_noting_play(MenuNotingApp& app, const std::string& display_name, std::vector<Step> steps)
    {
        Hand hand(display_name, std::move(steps));
        app.hand_done = [&] { return hand.done(); };
        x11_dialog::await(
            app.handle_get(), [&] { return hand.done(); }, 20000);
        settle(app.handle_get(), 300);
        app.hand_done = nullptr;
        return hand.played();
    }

    // Each letter of a text (key symbol names) pressed and let go as a hand types it.
    void letters_add(std::vector<Step>& steps, std::initializer_list<const char*> keys)
    {
        for (const char* key : keys) {
            steps.push_back({ key, true, 50 });
            steps.push_back({ key, false, 70 });
        }
    }

    // F10 in the quick search continues the search, and only that: the next keys typed go on into the
    // field, and no menu opens, on a US, German and French keyboard. F10 with the focus in the Song
    // Table continues the quick search too (F10 is the window's key), without a menu. Shift+F10 opens
    // the field's own menu alone, Shift let go before F10 or after it; Alt pressed and let go alone
    // opens the window menu.
    TEST_P(X11MainWindowKeysTest, F10InTheQuickSearchSearchesAndOpensNoMenu)
    {
        MenuNotingApp app;
        ASSERT_TRUE(main_window_ready(app));
        ASSERT_TRUE(songs_shown_first_focused(app,
            { "/m/a/1 alpha.mp3", "/m/a/2 bravo one.mp3", "/m/a/3 bravo two.mp3", "/m/a/4 charlie.mp3" }));
        const std::string manager = GetParam() ? "openbox" : "plain";
        for (const char* layout : { "us", "de", "fr" }) {
            SCOPED_TRACE(std::string(layout) + " keyboard, " + manager_name());
            ASSERT_TRUE(x11_typist::keyboard_layout_set(display_name(), layout));
            app.song_table.focus_row_set(0);
            ASSERT_TRUE(quick_search_clicked(app));
            app.shown.clear();
            app.picture = std::string("f10-quick-search-") + layout + "-" + manager;
            std::vector<Step> steps;
            letters_add(steps, { "b", "r", "a", "v", "o" });
            steps.push_back({ "F10", true, 80 });
            steps.push_back({ "F10", false, 150 });
            letters_add(steps, { "space", "t" });
            ASSERT_TRUE(menu_noting_play(app, display_name(), steps));
            EXPECT_TRUE(app.shown.empty()) << app.said();
            EXPECT_EQ(os::utf16_to_utf8(quick_search_text(app)), "bravo t");
            EXPECT_EQ(app.focus_control_get(), &app.quick_search) << "the quick search lost the focus";
            EXPECT_EQ(app.song_table.focus_row_get(), 2) << "F10 did not go on to the next match";
            picture_keep(app.handle_get(), app.picture);
        }

        // F10 with the focus in the Song Table: the search goes on from the focus row, the table keeps
        // the focus, and the arrow key typed next moves its focus row.
        app.quick_search.text_set_wide(u"bravo");
        app.control_focus(&app.song_table);
        app.song_table.focus_row_set(0);
        ASSERT_TRUE(
            x11_dialog::await(app.handle_get(), [&] { return app.focus_control_get() == &app.song_table; }));
        app.shown.clear();
        app.picture = "f10-song-table-" + manager;
        ASSERT_TRUE(menu_noting_play(app, display_name(),
            { { "F10", true, 80 }, { "F10", false, 150 }, { "Down", true, 50 }, { "Down", false, 70 } }));
        EXPECT_TRUE(app.shown.empty()) << app.said();
        EXPECT_EQ(app.focus_control_get(), &app.song_table);
        EXPECT_EQ(app.song_table.focus_row_get(), 2) << "F10 finds row 1, Down goes on to row 2";

        // Shift+F10 in the quick search, in both orders of letting go: the field's menu and nothing else.
        for (const bool shift_up_first : { true, false }) {
            SCOPED_TRACE(shift_up_first ? "Shift let go first" : "F10 let go first");
            ASSERT_TRUE(quick_search_clicked(app));
            app.shown.clear();
            app.picture = std::string("shift-f10-") + (shift_up_first ? "shift-up-first-" : "f10-up-first-")
                + manager;
            std::vector<Step> steps = { { "Shift_L", true, 60 }, { "F10", true, 80 } };
            if (shift_up_first)
                steps.insert(steps.end(), { { "Shift_L", false, 60 }, { "F10", false, 150 } });
            else
                steps.insert(steps.end(), { { "F10", false, 60 }, { "Shift_L", false, 150 } });
            ASSERT_TRUE(menu_noting_play(app, display_name(), steps));
            ASSERT_EQ(app.shown.size(), 1u) << app.said();
            EXPECT_FALSE(app.shown[0].window_menu) << app.said();
            EXPECT_TRUE(app.shown[0].open_after_keys) << app.said();
        }

        // Alt pressed and let go alone: the window menu, as before.
        ASSERT_TRUE(quick_search_clicked(app));
        app.shown.clear();
        app.picture = "alt-alone-" + manager;
        ASSERT_TRUE(
            menu_noting_play(app, display_name(), { { "Alt_L", true, 80 }, { "Alt_L", false, 150 } }));
        ASSERT_EQ(app.shown.size(), 1u) << app.said();
        EXPECT_TRUE(app.shown[0].window_menu) << app.said();
        EXPECT_TRUE(app.shown[0].open_after_keys) << app.said();
        main_window_close(app);
    }

    std::string key_order_and_answer_name(const ::testing::TestParamInfo<std::tuple<bool, int, int>>& info)
    {
        static const char* const orders[] = { "AltUpFirst", "F4UpFirst", "AsXdotool" };
        static const char* const answers[]
            = { "Return", "KeypadEnter", "Y", "N", "Escape", "ClickYes", "ClickNo", "ClickCancel" };
        return std::string(std::get<0>(info.param) ? "Openbox_" : "NoWindowManager_")
            + orders[std::get<1>(info.param)] + "_" + answers[std::get<2>(info.param)];
    }

    INSTANTIATE_TEST_SUITE_P(KeyOrdersAndAnswers, X11AltF4QuestionTest,
        ::testing::Combine(::testing::Bool(), ::testing::Range(0, int(std::size(ALT_F4_ORDERS))),
            ::testing::Range(0, int(std::size(ANSWERS)))),
        key_order_and_answer_name);

    INSTANTIATE_TEST_SUITE_P(WindowManagers, X11MainWindowKeysTest, ::testing::Values(true, false),
        [](const ::testing::TestParamInfo<bool>& info) {
            return info.param ? "Openbox" : "NoWindowManager";
        });

} // namespace

} // namespace x11_main_window_keys_test
