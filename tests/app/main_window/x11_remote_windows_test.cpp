// The remote control's windows on the X server: the window chooser of the Keystroke tab lists the
// program's own main window among the display's windows and a click on OK puts the chosen class into
// "PlayerClass"; a media player's default keys chosen from the tab's list and taken in with a click,
// and the balloon at the Key cell of a row without keys; the Test Server dialog against a loopback
// server shows the server's address and its status icon and is closed with a click; the power
// question's "Always ask this question" box; Alt+F4 in the Server Mode window. Pictures are kept as
// PNGs.

#include "app/main_window/main_app.h"
#include "app/main_window/main_remote.h"
#include "app/remote/remote_server.h"
#include "framework/controls/balloon_help.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/windows/table_window.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/os/utf.h"
#include "framework/platform/product_identity.h"
#include "framework/window/menu_window.h"
#include "tests/app/remote_test_host.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace x11_remote_windows_test {

namespace {

    class X11RemoteWindowsTest : public X11AppTest {
    protected:
        static void window_ready(MainApp& app)
        {
            ASSERT_TRUE(app.main_window_open());
            const os::WindowHandle handle = app.handle_get();
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return app.project.project_open_flag; }, 20000));
            os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 650, 0);
            app.activate();
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
        }

        // Where the picture goes: TEMBROLA_SCREENSHOT's folder when set (kept), else the test's home.
        std::string picture_path(const char* name)
        {
            const char* shot = getenv("TEMBROLA_SCREENSHOT");
            return shot ? std::string(shot) + "." + name : home.at(name);
        }

        // A server on loopback at a port of the system's choice (serving the peers of the setting), and
        // the client's options pointing at it.
        static bool loopback_started(RemoteServer& server, const char* allowed_peers = "")
        {
            RemoteServerSettings settings;
            settings.bind_address.bytes_set(127, 0, 0, 1);
            settings.port = 0;
            settings.allowed_peers = allowed_peers;
            return server.start(settings);
        }
        static void client_options_set(MainApp& app, const RemoteServer& server)
        {
            for (auto [key, value] : { std::pair<const char*, Var> { "UseRemote", Var(true) },
                     { "UseStaticIP", Var(true) }, { "RemoteIP", Var(String("127.0.0.1")) },
                     { "RemotePort", Var(String(std::to_string(server.port_get()).c_str())) } })
                app.option_controls.control_get(key)->value_set(value);
        }

        static void finish(MainApp& app)
        {
            app.project.globals_save_skipped = true;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.close(0);
        }
    };

    // The chooser of window classes: the main window's class is among the rows, chosen and confirmed with a
    // click on OK; the Keystroke tab's class field then holds it.
    TEST_F(X11RemoteWindowsTest, WindowChooserPutsTheChosenClassIntoTheKeystrokeTab)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(window_ready(app));
        bool listed = false, painted = false;
        size_t colours = 0;
        const std::string png = picture_path("window-chooser.png");
        app.window_chooser_started = [&](TableWindow& chooser) {
            TableControl& table = chooser.table_get();
            for (int32_t row = 0; row < table.row_count_get(); ++row)
                if (utf8_from_wide(table.cell_text_get_wide(row, 0)) == MAIN_WINDOW_CLASS) {
                    listed = true;
                    table.row_selected_set(row, true);
                    break;
                }
            const os::WindowHandle handle = chooser.handle_get();
            // The screen is read only once the chooser painted (reading it is slow, and its paint waits
            // for the main window's layout).
            painted = x11_dialog::await(
                handle,
                [&] {
                    if (!x11_dialog::server_focus_in(handle) || !x11_dialog::paint_settled(chooser))
                        return false;
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, table.bounds_get()));
                    colours = image.colours_in(image.rect);
                    return colours > 4;
                },
                20000);
            EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
            ButtonControl* ok = nullptr;
            for (Control* control : chooser.controls_get())
                if (auto* button = dynamic_cast<ButtonControl*>(control);
                    button && button->text_get() == String("OK"))
                    ok = button;
            ASSERT_NE(ok, nullptr);
            EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(chooser, *ok)));
        };
        EXPECT_TRUE(app.command(remote_command::LIST_CLASSES, 0));
        EXPECT_TRUE(listed) << "the main window's class is listed";
        EXPECT_TRUE(painted) << "the table's rows are on the screen (" << colours << " colours)";
        auto* field = dynamic_cast<EditboxControl*>(app.option_controls.control_get("PlayerClass"));
        ASSERT_NE(field, nullptr);
        String chosen;
        field->text_wide_get(chosen);
        EXPECT_EQ(utf8_from_wide(chosen), MAIN_WINDOW_CLASS);
        if (!getenv("TEMBROLA_SCREENSHOT"))
            std::remove(png.c_str());
        finish(app);
    }

    // What the message windows of a test showed, each answered with a click on its first answer.
    std::vector<std::string> g_messages;
    void message_first_answer_clicked(MessageWindow& window)
    {
        g_messages.push_back(os::utf16_to_utf8(os::window_text_get(window.handle_get())));
        if (ButtonControl* first = window.answer_get(0))
            (void)x11_dialog::click_at(x11_dialog::control_centre_screen(window, *first));
    }

    // The main window that clicks the option of a text in each popup menu it shows.
    class MenuClickingApp : public MainApp {
    public:
        std::string option_text;
        std::string options_seen;
        void menu_shown(MenuWindow* popup) override
        {
            Menu* menu = popup->menu_get();
            for (int32_t i = 0; menu && i < menu->count(); ++i) {
                const std::string text = menu->option_get(i)->text_get().data();
                options_seen += text + "|";
                if (text != option_text)
                    continue;
                const Rect option = popup->option_rect_get(i);
                EXPECT_TRUE(x11_dialog::click_at(os::window_client_to_screen(popup->handle_get(),
                    os::Point { (option.left + option.right) / 2, (option.top + option.bottom) / 2 })));
            }
        }
    };

    // "Use default settings for:": the player list opens with the players of the file, one is chosen by
    // keys, a click on the button shows the player's comments and fills the tab (window caption, the keys
    // of the three-field entries); the list's context menu opens the file for editing. A row without keys
    // then gets a balloon pointing at its Key cell when its button is clicked.
    TEST_F(X11RemoteWindowsTest, DefaultKeysOfTheChosenPlayerFillTheTabAndAKeylessRowGetsABalloon)
    {
        const std::string players = home.at("Media Players.INI");
        std::ofstream(players)
            << "[Players]\nNumPlayers=2\nPlayer1=Other Player\nPlayer2=Key Log Player\n\n"
               "[Other Player]\nNumKeys=1\nKey1=Play;p;1\n\n"
               "[Key Log Player]\nComments=Keys as the player has them.\nWindowCaption=key log\n"
               "NumKeys=4\nKey1=Next;x,End;2\nKey2=Broken;y\nKey3=Stop;Ctrl+S;4\nKey4=Silent;;5\n";
        balloon_help_install(); // as the program's start-up does
        MenuClickingApp app;
        app.media_players_path = players;
        ASSERT_NO_FATAL_FAILURE(window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        const Rect tab = app.drawer.folder_get(TAB_KEYSTROKE)->tab.rect;
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(
            handle,
            [&] {
                return app.drawer.current_get() == TAB_KEYSTROKE && app.player_list.visible_get()
                    && app.player_list.bounds_get().width() > 10 && app.player_keys_button.visible_get();
            },
            20000));
        // The list is read from the file as it opens; Down and Enter choose the first player, Down again
        // (the list open once more) the second.
        for (int32_t wanted : { 0, 1 }) {
            ASSERT_TRUE(x11_dialog::click_at(
                x11_dialog::control_centre_screen(app, app.player_list.drop_button_get())));
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return app.player_list.list_shown(); }, 20000));
            EXPECT_EQ(app.player_names, (std::vector<std::string> { "Other Player", "Key Log Player" }));
            ASSERT_TRUE(x11_dialog::type(handle, "Down, Enter"));
            ASSERT_TRUE(x11_dialog::await(
                handle,
                [&] {
                    return !app.player_list.list_shown() && app.player_list.current_index_get() == wanted;
                },
                20000))
                << "chosen " << app.player_list.current_index_get();
        }
        g_messages.clear();
        message_window_shown_hook_set(message_first_answer_clicked);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.player_keys_button)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.keystroke_table.row_count_get() == 3; }, 20000));
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(g_messages, (std::vector<std::string> { "Comments - Key Log Player" }));
        String caption;
        static_cast<EditboxControl*>(app.option_controls.control_get("PlayerCaption"))
            ->text_wide_get(caption);
        EXPECT_EQ(utf8_from_wide(caption), "key log");
        EXPECT_TRUE(app.option_controls.control_get("UsePlayerCaption")->checked_is());
        EXPECT_FALSE(app.option_controls.control_get("UsePlayerClass")->checked_is());
        const std::vector<std::pair<std::string, std::string>> expected
            = { { "Next", "x,End" }, { "Stop", "Ctrl+S" }, { "Silent", "" } };
        for (int32_t row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(
                utf8_from_wide(app.keystroke_table.cell_text_get_wide(row, 0)), expected[size_t(row)].first);
            EXPECT_EQ(
                utf8_from_wide(app.keystroke_table.cell_text_get_wide(row, 1)), expected[size_t(row)].second);
        }
        ASSERT_EQ(app.keystroke_buttons.size(), 3u);
        ButtonControl& silent = *app.keystroke_buttons[2];
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return silent.visible_get() && silent.bounds_get().width() > 0; }, 20000));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return x11_dialog::paint_settled(app); }, 20000));
        const std::string tab_png = picture_path("default-keys.png");
        EXPECT_TRUE(x11_dialog::window_png_write(handle, tab_png));

        // "Edit configuration file" in the list's context menu opens the file.
        static std::string opened;
        opened.clear();
        app.option_text = "Edit configuration file";
        shell_open_hook_set([](const String& target, const String&) {
            opened = utf8_from_wide(target);
            return true;
        });
        const os::Point list_centre = x11_dialog::control_centre_screen(app, app.player_list);
        ASSERT_TRUE(os::input_mouse_move_send(list_centre) && os::input_mouse_button_send(1, false)
            && os::input_mouse_button_send(1, true));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return opened == players && !menu_window_open_get(); }, 20000))
            << opened << " from " << app.options_seen;
        shell_open_hook_set(nullptr);

        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, silent)));
        ASSERT_TRUE(x11_dialog::await(
            handle,
            [&] {
                const BalloonHelpWindow* balloon = balloon_help_window_get();
                return balloon_help_is_up() && balloon && balloon->has_handle();
            },
            20000));
        const BalloonHelpWindow& balloon = *balloon_help_window_get();
        EXPECT_EQ(utf8_from_wide(balloon.text_get()), "No keystrokes are defined for that function.");
        // The balloon lies against the cell (just above or below it) and over its columns.
        const os::Rect cell = x11_dialog::screen_rect_of(handle, app.keystroke_table.cell_rect_get(2, 1));
        const Rect placed = balloon.placed_get();
        EXPECT_TRUE(placed.top >= cell.bottom - 2 || placed.bottom <= cell.top + 2)
            << x11_dialog::describe(placed);
        EXPECT_LT(
            std::abs(std::min(std::abs(placed.top - cell.bottom), std::abs(placed.bottom - cell.top))), 40)
            << x11_dialog::describe(placed);
        EXPECT_TRUE(placed.left < cell.right && placed.right > cell.left) << x11_dialog::describe(placed);
        // Inside the balloon (below its tail when it hangs under the cell): the text on its own background.
        const os::Rect inside { placed.left + 8, (placed.top + placed.bottom) / 2 - 4, placed.right - 8,
            placed.bottom - 4 };
        bool painted = x11_dialog::await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(inside);
                return image.colours_in(image.rect) > 2 && image.dominant(image.rect) != 0;
            },
            20000);
        EXPECT_TRUE(painted) << "the balloon's text is on the screen";
        const std::string balloon_png = picture_path("key-cell-balloon.png");
        EXPECT_TRUE(x11_dialog::window_png_write(handle, balloon_png));
        if (!getenv("TEMBROLA_SCREENSHOT")) {
            std::remove(tab_png.c_str());
            std::remove(balloon_png.c_str());
        }
        balloon_help_hide();
        finish(app);
        balloon_help_destroy();
    }

    // Test Server against a loopback server: "Success", the address and the MAC address are painted; a
    // click on OK closes the dialog.
    TEST_F(X11RemoteWindowsTest, TestServerDialogIsShownAndClosedWithAClick)
    {
        RemoteTestHost host;
        RemoteServer server(host);
        ASSERT_TRUE(loopback_started(server));
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(window_ready(app));
        client_options_set(app, server);
        bool painted = false, closed_by_click = false, status_icon = false;
        size_t icon_colours = 0;
        const std::string png = picture_path("test-server.png");
        app.remote->test_dialog_shown = [&](DialogWindow& dialog) {
            const os::WindowHandle handle = dialog.handle_get();
            painted = x11_dialog::await(
                handle,
                [&] {
                    if (!x11_dialog::server_focus_in(handle) || !x11_dialog::paint_settled(dialog))
                        return false;
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(os::window_rect_get(handle));
                    return image.colours_in(image.rect) > 4;
                },
                20000);
            EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
            const DialogBuilder& b = dialog.builder_get();
            // The status line's icon is drawn before "Success".
            for (int32_t i = 0; i < b.control_count(); ++i)
                if (Control* control = b.control_at(i);
                    control && control->name_get() == String("StatusIcon")) {
                    status_icon = true;
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control->bounds_get()));
                    icon_colours = image.colours_in(image.rect);
                }
            for (int32_t i = 0; i < b.control_count(); ++i)
                if (auto* button = dynamic_cast<ButtonControl*>(b.control_at(i));
                    button && button->is_default_button()) {
                    closed_by_click
                        = x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *button));
                    break;
                }
        };
        EXPECT_TRUE(app.command(remote_command::TEST_SERVER, 0));
        EXPECT_TRUE(painted);
        EXPECT_TRUE(closed_by_click);
        EXPECT_TRUE(status_icon);
        EXPECT_GT(icon_colours, 3u) << "the icon is painted";
        EXPECT_TRUE(app.remote->last_test.success) << app.remote->last_test.status;
        EXPECT_EQ(app.remote->last_test.address, "127.0.0.1");
        if (!getenv("TEMBROLA_SCREENSHOT"))
            std::remove(png.c_str());
        finish(app);
    }

    // Answers the power question: its "Always ask this question" box, ticked, is cleared by a click, then
    // Yes is clicked.
    bool g_box_cleared = false;
    std::string g_power_png;
    void power_question_answered(MessageWindow& window)
    {
        g_messages.push_back(os::utf16_to_utf8(os::window_text_get(window.handle_get())));
        const os::WindowHandle handle = window.handle_get();
        CheckboxControl* box = window.check_box_get(0);
        ButtonControl* yes = window.answer_get(0);
        if (!box || !yes)
            return;
        EXPECT_EQ(box->text_get(), String("Always ask this question"));
        EXPECT_TRUE(box->checked_is());
        EXPECT_TRUE(x11_dialog::await(
            handle,
            [&] {
                if (!x11_dialog::server_focus_in(handle))
                    return false;
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(os::window_rect_get(handle));
                return image.colours_in(image.rect) > 4;
            },
            20000));
        EXPECT_TRUE(x11_dialog::window_png_write(handle, g_power_png));
        EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *box)));
        g_box_cleared = x11_dialog::await(
            handle, [&] { return !box->checked_is(); }, 20000);
        EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *yes)));
    }

    // The power question while "Confirm server shutdown" is on: a click clears its "Always ask this
    // question" box and Yes sends the command; the setting is then off and the next command is not asked.
    TEST_F(X11RemoteWindowsTest, PowerQuestionsAlwaysAskBoxIsTheConfirmSetting)
    {
        RemoteTestHost host;
        RemoteServer server(host);
        ASSERT_TRUE(loopback_started(server));
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(window_ready(app));
        client_options_set(app, server);
        app.project.user.confirm_shutdown = true;
        g_messages.clear();
        g_box_cleared = false;
        g_power_png = picture_path("power-question.png");
        message_window_shown_hook_set(power_question_answered);
        EXPECT_TRUE(app.command(remote_command::SUSPEND, 0));
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(g_messages, (std::vector<std::string> { "Suspend Server" }));
        EXPECT_TRUE(g_box_cleared);
        EXPECT_FALSE(app.project.user.confirm_shutdown) << "the box's tick is the setting";
        // The next message the server queued, waiting for it as long as the test's bound allows.
        auto next = [&] {
            std::string message;
            x11_dialog::await(
                app.handle_get(), [&] { return server.message_take(message); }, 20000);
            return message;
        };
        EXPECT_EQ(next(), "<SUSPEND>");
        // Now it is not asked again.
        g_messages.clear();
        message_window_shown_hook_set(message_first_answer_clicked);
        EXPECT_TRUE(app.command(remote_command::HIBERNATE, 0));
        message_window_shown_hook_set(nullptr);
        EXPECT_TRUE(g_messages.empty());
        EXPECT_EQ(next(), "<HIBERNATE>");
        if (!getenv("TEMBROLA_SCREENSHOT"))
            std::remove(g_power_png.c_str());
        finish(app);
    }

    // "Use remote tembrola" on with none of its three ways chosen (a project edited by hand): Test Server
    // says so at the check box in a message, which a click on OK closes.
    std::string g_no_way_png;
    void no_way_message_answered(MessageWindow& window)
    {
        g_messages.push_back(utf8_from_wide(window.message_pane().text_get()));
        const os::WindowHandle handle = window.handle_get();
        ButtonControl* ok = window.answer_get(0);
        if (!ok)
            return;
        EXPECT_TRUE(x11_dialog::await(
            handle,
            [&] {
                if (!x11_dialog::server_focus_in(handle))
                    return false;
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(os::window_rect_get(handle));
                return image.colours_in(image.rect) > 4;
            },
            20000));
        EXPECT_TRUE(x11_dialog::window_png_write(handle, g_no_way_png));
        EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *ok)));
    }

    TEST_F(X11RemoteWindowsTest, NoWayToTheServerChosenIsToldAtTheRemoteCheckBox)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(window_ready(app));
        for (auto [key, value] :
            { std::pair<const char*, Var> { "UseRemote", Var(true) }, { "UseStaticIP", Var(false) },
                { "ResolveServer", Var(false) }, { "UseIPFile", Var(false) } })
            app.option_controls.control_get(key)->value_set(value);
        g_messages.clear();
        g_no_way_png = picture_path("no-way-to-server.png");
        message_window_shown_hook_set(no_way_message_answered);
        EXPECT_TRUE(app.command(remote_command::TEST_SERVER, 0));
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(g_messages, (std::vector<std::string> { REMOTE_NO_WAY_TEXT }));
        if (!getenv("TEMBROLA_SCREENSHOT"))
            std::remove(g_no_way_png.c_str());
        finish(app);
    }

    // Server Mode's window takes the program's Exit key (Alt+F4) and ends Server Mode as Abort does.
    TEST_F(X11RemoteWindowsTest, ExitKeyInTheServerModeWindowEndsServerMode)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(window_ready(app));
        app.option_controls.control_get("RemotePort")->value_set(Var(String("0")));
        bool typed = false, listening = false;
        const std::string png = picture_path("server-mode.png");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        app.remote->server_round = [&](MainRemote& remote) {
            if (std::chrono::steady_clock::now() > deadline) {
                app.stop_flag = true; // the key never came through: end the test's Server Mode anyway
                return;
            }
            WaitWindow* wait = wait_window_get();
            if (typed || !wait || !wait->has_handle() || !remote.server_get().is_listening())
                return;
            listening = true;
            const os::WindowHandle handle = wait->handle_get();
            if (!os::window_is_visible(handle))
                return;
            if (!x11_dialog::server_focus_in(handle)) {
                wait->activate();
                return;
            }
            const x11_dialog::ScreenImage image = x11_dialog::screen_read(os::window_rect_get(handle));
            if (image.colours_in(image.rect) <= 4)
                return;
            EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
            typed = x11_dialog::type(handle, "Alt+F4");
        };
        EXPECT_TRUE(app.command(remote_command::SERVER_MODE, 0));
        EXPECT_TRUE(listening);
        EXPECT_TRUE(typed);
        EXPECT_LT(std::chrono::steady_clock::now(), deadline)
            << "Server Mode ended by the key, not by the test";
        EXPECT_FALSE(app.remote->in_server_mode());
        EXPECT_EQ(wait_window_get(), nullptr);
        EXPECT_FALSE(app.remote->server_get().is_listening());
        if (!getenv("TEMBROLA_SCREENSHOT"))
            std::remove(png.c_str());
        finish(app);
    }

    // Tells what the box shows and closes it with a click on its answer.
    std::string g_refusal_png;
    bool g_refusal_painted = false;
    void refusal_shown(MessageWindow& window)
    {
        g_messages.push_back(os::utf16_to_utf8(os::window_text_get(window.handle_get())));
        const os::WindowHandle handle = window.handle_get();
        g_refusal_painted = x11_dialog::await(
            handle,
            [&] {
                if (!x11_dialog::server_focus_in(handle))
                    return false;
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(os::window_rect_get(handle));
                return image.colours_in(image.rect) > 4;
            },
            20000);
        EXPECT_TRUE(x11_dialog::window_png_write(handle, g_refusal_png));
        ButtonControl* first = window.answer_get(0);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *first)));
    }

    // A command the server refused (this machine is not among its clients) went by without a word: the
    // person is told, once for a run of failures.
    TEST_F(X11RemoteWindowsTest, ACommandTheServerRefusesIsTold)
    {
        RemoteTestHost host;
        RemoteServer server(host);
        ASSERT_TRUE(loopback_started(server, "10.0.0.7"));
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(window_ready(app));
        client_options_set(app, server);
        app.project.user.confirm_shutdown = false;
        g_messages.clear();
        g_refusal_painted = false;
        g_refusal_png = picture_path("command-refused.png");
        message_window_shown_hook_set(refusal_shown);
        for (int32_t command : { remote_command::SUSPEND, remote_command::HIBERNATE }) {
            EXPECT_TRUE(app.command(command, 0));
            // The send ends, and its outcome, posted to the main window, is taken there.
            app.remote->sends_finish();
        }
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(g_messages, (std::vector<std::string> { "Error" })) << "told once";
        EXPECT_TRUE(g_refusal_painted);
        std::string none;
        EXPECT_FALSE(server.message_take(none)) << none;
        if (!getenv("TEMBROLA_SCREENSHOT"))
            std::remove(g_refusal_png.c_str());
        finish(app);
    }

} // namespace

} // namespace x11_remote_windows_test
