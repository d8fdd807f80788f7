// The main window's remote control on the headless window system: Server Mode serving a client over
// loopback until Abort, the address watch restarting the listener, the Retry/Cancel question of a port
// in use, and the client's volume slider, Mute, power commands and Test Server dialog against a loopback
// server.

#include "app/commands/command_line.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_remote.h"
#include "app/remote/remote_client.h"
#include "app/remote/remote_server.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/net/network_startup.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/message_box.h"
#include "framework/window/keyboard.h"
#include "tests/app/headless_app_fixture.h"
#include "tests/app/remote_test_host.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace main_remote_test {

namespace {

    class MainRemoteTest : public HeadlessAppTest {
    protected:
        static void opened(MainApp& app)
        {
            ASSERT_TRUE(app.main_window_open());
            ASSERT_TRUE(app.project.project_new());
        }
        // Saves the project under the path, closes it and opens it again (the project-loaded steps run).
        static void reopened(MainApp& app, const std::string& path)
        {
            ASSERT_TRUE(app.project.project_save_to(String(path.c_str()), 0));
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            ASSERT_EQ(app.project.project_open(String(path.c_str()), 0), PROJECT_OPENED);
        }
        static void finish(MainApp& app)
        {
            app.project.globals_save_skipped = true;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.close(0);
        }
    };

    void option_set(MainApp& app, const char* key, const Var& value)
    {
        Control* control = app.option_controls.control_get(key);
        ASSERT_NE(control, nullptr) << key;
        control->value_set(value);
    }

    // A server on loopback that only queues (and answers the three queries from fixed data).
    struct LoopbackServer {
        RemoteTestHost host;
        RemoteServer server { host };
        bool start()
        {
            RemoteServerSettings settings;
            settings.bind_address.bytes_set(127, 0, 0, 1);
            settings.port = 0;
            return server.start(settings);
        }
        // The next queued message, waiting up to 10 s for it.
        std::string next()
        {
            std::string message;
            for (int round = 0; round < 1000 && !server.message_take(message); ++round)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return message;
        }
    };

    // The client's options pointing at a loopback server's port.
    void client_options_set(MainApp& app, int port)
    {
        option_set(app, "UseRemote", Var(true));
        option_set(app, "UseStaticIP", Var(true));
        option_set(app, "RemoteIP", Var(String("127.0.0.1")));
        option_set(app, "RemotePort", Var(String(std::to_string(port).c_str())));
    }

    // Server Mode: a client's "<VOLUME>" reaches the slider, the address watch writes the file and the
    // listener binds again without leaving Server Mode, and Abort in the wait window ends it all.
    TEST_F(MainRemoteTest, ServerModeServesRestartsOnANewAddressAndEndsOnAbort)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        option_set(app, "UseRemote", Var(true));
        option_set(app, "RemotePort", Var(String("0")));
        option_set(app, "StoreIP", Var(true));
        const std::string address_file = home.at("server-address.txt");
        option_set(app, "StoreIPFile", Var(String(address_file.c_str())));
        MainRemote& remote = *app.remote;
        IP_Address watched;
        watched.bytes_set(10, 1, 2, 3);
        remote.address_source = [&] { return watched; };

        enum class Step { Send, AwaitVolume, Move, AwaitRestart, Abort } step = Step::Send;
        int first_port = 0;
        std::thread client;
        std::atomic<bool> sent { false };
        bool restarted_listening = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        remote.server_round = [&](MainRemote& r) {
            RemoteServer& server = r.server_get();
            if (std::chrono::steady_clock::now() > deadline)
                step = Step::Abort;
            switch (step) {
            case Step::Send: {
                first_port = server.port_get();
                RemoteEndpoint endpoint;
                endpoint.address.u32_set(server.address_get());
                endpoint.port = first_port;
                client = std::thread([endpoint, &sent] {
                    std::string message;
                    sent = remote_frame_send(endpoint, remote_frame_build(TAG_VOLUME, "12345"), message);
                });
                step = Step::AwaitVolume;
                break;
            }
            case Step::AwaitVolume:
                if (ScrollbarControl* slider = r.volume_slider_get(); slider && slider->value_get() != 0)
                    step = Step::Move;
                break;
            case Step::Move:
                // Timer 1099's work: the machine's address changed.
                watched.bytes_set(10, 1, 2, 4);
                r.server_ip_watch();
                EXPECT_TRUE(server.is_restart_requested() || !server.is_listening());
                step = Step::AwaitRestart;
                break;
            case Step::AwaitRestart:
                if (!server.is_restart_requested() && server.is_listening()) {
                    restarted_listening = true;
                    step = Step::Abort;
                }
                break;
            case Step::Abort:
                if (WaitWindow* wait = wait_window_get())
                    wait->aborted_set(true);
                break;
            }
        };
        EXPECT_TRUE(app.command(remote_command::SERVER_MODE, 0));
        if (client.joinable())
            client.join();
        EXPECT_TRUE(sent);
        EXPECT_TRUE(restarted_listening) << "the listener came back after the address changed";
        EXPECT_FALSE(remote.in_server_mode());
        EXPECT_FALSE(remote.server_get().is_listening());
        EXPECT_EQ(wait_window_get(), nullptr) << "the Server Mode window is closed";
        // Server Mode turned the remote option off; the slider shows the volume the client set (or the
        // device's own reading of it where there is a sound device).
        EXPECT_FALSE(app.option_controls.control_get("UseRemote")->checked_is());
        ASSERT_NE(remote.volume_slider_get(), nullptr);
        const int32_t device = remote.volume_local_get();
        EXPECT_EQ(remote.volume_slider_get()->value_get(), device >= 0 ? device : 12345);
        std::ifstream file(address_file);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), "10.1.2.4");
        finish(app);
    }

    std::vector<std::pair<std::string, std::string>> g_boxes;
    int32_t box_answer(
        os::WindowHandle, const String& text, const String& caption, uint32_t type, uint32_t timeout)
    {
        EXPECT_EQ(type & MB_TYPEMASK, MB_RETRYCANCEL);
        EXPECT_EQ(timeout, 5000u);
        g_boxes.emplace_back(utf8_from_wide(text), utf8_from_wide(caption));
        return g_boxes.size() == 1 ? MB_TIMEDOUT : IDCANCEL; // left alone once (a retry), then Cancel
    }

    // A port in use: the bind failure asks Retry/Cancel on the main thread; a box left alone tries again,
    // Cancel ends Server Mode.
    TEST_F(MainRemoteTest, PortInUseAsksRetryUntilCancel)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        // The port is taken on the address the listener binds to.
        IP_Address local;
        local_ip_address_refresh();
        local_ip_address_get(local);
        {
            const TakenPort taken(local.u32_get());
            ASSERT_GT(taken.port(), 0);
            option_set(app, "RemotePort", Var(String(std::to_string(taken.port()).c_str())));
            g_boxes.clear();
            MessageBoxDisplay previous = message_box_display_set(box_answer);
            EXPECT_TRUE(app.command(remote_command::SERVER_MODE, 0));
            message_box_display_set(previous);
        }
        ASSERT_EQ(g_boxes.size(), 2u);
        EXPECT_EQ(g_boxes[0].first, "Failed to bind socket!\r\nAddress already in use.");
        EXPECT_EQ(g_boxes[0].second, "Server Mode");
        EXPECT_FALSE(app.remote->in_server_mode());
        EXPECT_FALSE(app.remote->server_get().is_listening());
        finish(app);
    }

    int32_t g_messages = 0;
    void message_close(MessageWindow& window)
    {
        ++g_messages;
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    // The client: the same slider value twice sends one "<VOLUME>", Mute sends 0 and unmuting the slider's
    // value again; Shutdown without confirmation sends its tag; Terminate with the remote option off sends
    // nothing.
    TEST_F(MainRemoteTest, SliderMuteAndPowerCommandsReachTheServer)
    {
        LoopbackServer loopback;
        ASSERT_TRUE(loopback.start());
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        client_options_set(app, loopback.server.port_get());
        MainRemote& remote = *app.remote;
        ScrollbarControl* slider = remote.volume_slider_get();
        ASSERT_NE(slider, nullptr);
        auto settle = [&] {
            if (RemoteVolumeSender* sender = remote.volume_sender_get())
                sender->wait_idle();
        };
        slider->value_set(30000, true);
        settle();
        EXPECT_EQ(loopback.next(), "<VOLUME>30000");
        slider->value_set(30000, true);
        settle();
        EXPECT_TRUE(app.command(remote_command::MUTE, 0));
        EXPECT_TRUE(remote.muted_get());
        settle();
        EXPECT_EQ(loopback.next(), "<VOLUME>0") << "the same value twice was sent once";
        EXPECT_TRUE(app.command(remote_command::MUTE, 0));
        settle();
        EXPECT_EQ(loopback.next(), "<VOLUME>30000");
        // Volume up moves the slider by 350.
        EXPECT_TRUE(app.command(remote_command::VOLUME_UP, 0));
        settle();
        EXPECT_EQ(slider->value_get(), 30350);
        EXPECT_EQ(loopback.next(), "<VOLUME>30350");

        app.project.user.confirm_shutdown = false;
        EXPECT_TRUE(app.command(remote_command::SHUTDOWN, 0));
        ASSERT_NE(remote.sender_pool_get(), nullptr);
        remote.sender_pool_get()->wait_idle();
        EXPECT_EQ(loopback.next(), "<SHUTDOWN>");
        option_set(app, "UseRemote", Var(false));
        g_messages = 0;
        message_window_shown_hook_set(message_close);
        EXPECT_TRUE(app.command(remote_command::TERMINATE, 0));
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(g_messages, 1) << "\"No remote server is specified.\" and no question";
        remote.sender_pool_get()->wait_idle();
        std::string none;
        EXPECT_FALSE(loopback.server.message_take(none)) << none;
        finish(app);
    }

    // A keystroke button in remote mode sends the row's keys and this machine's player window to the
    // server; without a window text it says so and sends nothing.
    TEST_F(MainRemoteTest, KeystrokeButtonSendsItsKeysToTheServer)
    {
        LoopbackServer loopback;
        ASSERT_TRUE(loopback.start());
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        client_options_set(app, loopback.server.port_get());
        CellTable& keys = app.project.library.keystrokes;
        const int32_t row = keys.add();
        keys.text_set_wide(row, 0, W(u"Pause"));
        keys.text_set_wide(row, 1, W(u"Ctrl+P"));
        app.option_tables_show(); // the Keystroke tab's table shows what the project holds
        app.keystroke_buttons_rebuild();
        ASSERT_EQ(app.keystroke_buttons.size(), 1u);

        g_messages = 0;
        message_window_shown_hook_set(message_close);
        option_set(app, "UsePlayerClass", Var(true));
        EXPECT_TRUE(app.command(2000 + row, 0));
        EXPECT_EQ(g_messages, 1) << "No window class is defined.";
        option_set(app, "PlayerClass", Var(String("mpv")));
        EXPECT_TRUE(app.command(2000 + row, 0));
        message_window_shown_hook_set(nullptr);
        ASSERT_NE(app.remote->sender_pool_get(), nullptr);
        app.remote->sender_pool_get()->wait_idle();
        EXPECT_EQ(loopback.next(), "<KEYSTROKE><BY CLASS>Ctrl+P\nmpv\n");
        finish(app);
    }

    // Test Server: the dialog lists the server's address and its MAC address once (the shorter description
    // kept); against a port where nobody listens it says "Failed" and offers Retry.
    TEST_F(MainRemoteTest, TestServerDialogShowsTheServersAddresses)
    {
        LoopbackServer loopback;
        ASSERT_TRUE(loopback.start());
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        client_options_set(app, loopback.server.port_get());
        std::vector<std::string> texts, buttons;
        app.remote->test_dialog_shown = [&](DialogWindow& dialog) {
            texts.clear();
            buttons.clear();
            const DialogBuilder& b = dialog.builder_get();
            for (int32_t i = 0; i < b.control_count(); ++i) {
                Control* control = b.control_at(i);
                if (auto* button = dynamic_cast<ButtonControl*>(control))
                    buttons.push_back(utf8_from_wide(button->text_get_wide()));
                else if (auto* editbox = dynamic_cast<EditboxControl*>(control)) {
                    String text;
                    editbox->text_wide_get(text);
                    texts.push_back(utf8_from_wide(text));
                }
            }
            os::message_post(dialog.handle_get(), os::WM_KEYDOWN, os::WParam(KEY_ENTER), 0);
        };
        EXPECT_TRUE(app.command(remote_command::TEST_SERVER, 0));
        const ServerTestResult& result = app.remote->last_test;
        EXPECT_TRUE(result.success) << result.status;
        EXPECT_EQ(result.address, "127.0.0.1");
        ASSERT_GE(texts.size(), 4u);
        EXPECT_EQ(texts[0], "Success");
        EXPECT_EQ(texts[1], "A good connection was established with the server's tembrola.");
        EXPECT_NE(std::find(texts.begin(), texts.end(), "127.0.0.1"), texts.end());
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "0A1B2C3D4E5F eth0"), 1);
        EXPECT_EQ(std::find(buttons.begin(), buttons.end(), "Retry"), buttons.end());

        // Nobody listens on the port any more.
        const int port = loopback.server.port_get();
        loopback.server.stop();
        client_options_set(app, port);
        EXPECT_TRUE(app.command(remote_command::TEST_SERVER, 0));
        EXPECT_FALSE(app.remote->last_test.success);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], "Failed");
        EXPECT_EQ(texts[1], "The tembrola server could not be reached.");
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Retry"), buttons.end());
        EXPECT_TRUE(app.remote->remote_failed_get());
        finish(app);
    }

    // "Enter server mode when project is opened": a project opened with it on enters Server Mode, unless
    // a command line's action runs against it; the flag of that action ends as the message loop starts.
    TEST_F(MainRemoteTest, ListenImmediatelyEntersServerModeUnlessACommandLineActionOpenedTheProject)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        option_set(app, "ListenImmediately", Var(true));
        option_set(app, "RemotePort", Var(String("0")));
        const std::string path = home.at("listening.qvp");
        int32_t rounds = 0;
        app.remote->server_round = [&](MainRemote&) {
            ++rounds;
            app.stop_flag = true;
        };
        for (bool from_command_line : { true, false }) {
            SCOPED_TRACE(from_command_line);
            rounds = 0;
            app.command_line_action = from_command_line;
            ASSERT_NO_FATAL_FAILURE(reopened(app, path));
            messages_pump(100);
            EXPECT_EQ(rounds > 0, !from_command_line) << rounds << " rounds of Server Mode";
            EXPECT_FALSE(app.remote->in_server_mode());
            app.main_loop_start();
            EXPECT_FALSE(app.command_line_action);
        }
        finish(app);
    }

    // A project loaded with "Initialize volume:" on sets its initial volume on this machine's device; with it
    // off the device is left alone.
    TEST_F(MainRemoteTest, ProjectLoadedSetsTheInitialVolumeOnlyWhenAsked)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        std::vector<int32_t> written;
        app.remote->device_volume_written = [&](int32_t volume) { written.push_back(volume); };
        option_set(app, "InitialVolume", Var(int32_t(30000)));
        for (bool initialize : { true, false }) {
            SCOPED_TRACE(initialize);
            written.clear();
            option_set(app, "InitializeVolume", Var(initialize));
            ASSERT_NO_FATAL_FAILURE(
                reopened(app, home.at(initialize ? "initialized.qvp" : "left-alone.qvp")));
            EXPECT_EQ(written, initialize ? std::vector<int32_t> { 30000 } : std::vector<int32_t> {});
        }
        finish(app);
    }

    // The server's volume is fetched only once the message loop runs; starting it fetches at once in
    // remote mode, so the slider shows the server's volume.
    TEST_F(MainRemoteTest, ServerVolumeIsFetchedWhenTheMessageLoopStarts)
    {
        LoopbackServer loopback;
        ASSERT_TRUE(loopback.start());
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(opened(app));
        client_options_set(app, loopback.server.port_get());
        ScrollbarControl* slider = app.remote->volume_slider_get();
        ASSERT_NE(slider, nullptr);
        slider->value_set(1000, false);
        EXPECT_TRUE(app.command(remote_command::VOLUME_FETCH, 0));
        EXPECT_EQ(slider->value_get(), 1000) << "no fetch before the loop";
        app.main_loop_start();
        messages_pump(100);
        EXPECT_EQ(slider->value_get(), 20000);
        EXPECT_EQ(app.project.user.last_remote_volume, 20000);
        finish(app);
    }

    std::vector<std::string> g_texts;
    void message_noted(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_texts.push_back(window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    // "-l project.qvp": the project opens and Server Mode serves until Abort, after which the program goes
    // on. The project's "Enter server mode when project is opened" does not enter it a second time then,
    // but does when the project is opened later without the command line. "-l" without a project says
    // that one is needed.
    TEST_F(MainRemoteTest, ListenSwitchServesTheNamedProjectUntilAbort)
    {
        const std::string project = home.at("served.qvp");
        {
            MainApp app;
            ASSERT_NO_FATAL_FAILURE(opened(app));
            option_set(app, "RemotePort", Var(String("0")));
            option_set(app, "ListenImmediately", Var(true));
            ASSERT_TRUE(app.project.project_save_to(String(project.c_str()), PROJECT_SILENT));
            finish(app);
        }
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        bool served = false, project_open = false;
        int32_t rounds = 0;
        app.remote->server_round = [&](MainRemote& r) {
            ++rounds;
            served = served || r.server_get().is_listening();
            project_open = app.project.project_open_flag;
            if (WaitWindow* wait = wait_window_get(); wait && (served || rounds > 2000))
                wait->aborted_set(true);
        };
        g_texts.clear();
        message_window_shown_hook_set(message_noted);
        const CommandLine line = command_line_parse({ "-l", project }, home.at(""));
        ASSERT_TRUE(line.fatal.empty()) << line.fatal;
        EXPECT_TRUE(app.command_line_run(line)) << "the program goes on after Server Mode";
        EXPECT_TRUE(served);
        EXPECT_TRUE(project_open);
        EXPECT_FALSE(app.remote->in_server_mode());
        EXPECT_TRUE(app.startup_sound_done);
        // The project's own Server Mode request was not posted: the queue holds no 1028.
        auto server_mode_posted = [&] {
            os::Message message;
            bool posted = false;
            while (os::message_peek(message, app.handle_get(), os::WM_COMMAND, os::WM_COMMAND, os::PM_REMOVE))
                posted = posted || (message.wparam & 0xFFFF) == uint32_t(remote_command::SERVER_MODE);
            return posted;
        };
        EXPECT_FALSE(server_mode_posted());
        app.command_line_action = false;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(project), 0), PROJECT_OPENED);
        EXPECT_TRUE(server_mode_posted())
            << "opened without the command line, the project enters Server Mode";

        // Without a project the switch is refused with a message; the window stays.
        EXPECT_TRUE(app.command_line_run(command_line_parse({ "-l" }, home.at(""))));
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(
            g_texts, (std::vector<std::string> { "A project file must be specified with the /L switch." }));
        finish(app);
    }

} // namespace

} // namespace main_remote_test
