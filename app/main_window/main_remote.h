#pragma once
// The main window's side of the remote control: Server Mode with its wait window, the listener's
// Retry/Cancel question and the address watch of timer 1099; the client's commands (volume slider,
// Mute, the power commands, Wake, Test Server, the free-space reports); and the window chooser of the
// Keystroke tab's "List" buttons.

#include "app/remote/remote_client.h"
#include "app/remote/remote_server.h"
#include "framework/platform/process.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DialogWindow;
class MainApp;
class ScrollbarControl;
class TableWindow;

namespace remote_command {
inline constexpr int32_t SEND_FAILED = 1003;
inline constexpr int32_t SENT = 1004;
inline constexpr int32_t SERVER_MODE_ASK = 1027; // asks to save a changed project first
inline constexpr int32_t SERVER_MODE = 1028;
inline constexpr int32_t SHUTDOWN = 1039;
inline constexpr int32_t LIST_CAPTIONS = 1047;
inline constexpr int32_t LIST_CLASSES = 1049;
inline constexpr int32_t TEST_SERVER = 1055;
inline constexpr int32_t FREE_SPACE_LOCAL = 1061;
inline constexpr int32_t FREE_SPACE_SERVER = 1063;
inline constexpr int32_t WAKE = 1079;
inline constexpr int32_t REBOOT = 1095;
inline constexpr int32_t TERMINATE = 1097;
inline constexpr int32_t SERVER_NAME_TEST = 1119;
inline constexpr int32_t MAC_ADDRESSES = 1120;
inline constexpr int32_t VOLUME_FETCH = 1122;
inline constexpr int32_t VOLUME_REFRESH = 1123;
inline constexpr int32_t HIBERNATE = 1127;
inline constexpr int32_t SUSPEND = 1128;
inline constexpr int32_t MUTE = 1132;
inline constexpr int32_t VOLUME_LOCAL = 1145;
inline constexpr int32_t EXIT = 1153; // the program's Exit, taken by the Server Mode window
inline constexpr int32_t COPY = 1166;
inline constexpr int32_t VOLUME_DOWN = 1174;
inline constexpr int32_t VOLUME_UP = 1175;
inline constexpr int32_t RETRY = 11022;
} // namespace remote_command

inline constexpr uint32_t TIMER_IP_WATCH = 1099;
inline constexpr uint32_t IP_WATCH_PERIOD_MS = 60000;

// What the Test Server dialog shows.
struct ServerTestResult {
    bool tested = false; // the server part is shown
    bool success = false;
    std::string address; // the server's dotted address after a successful test
    std::vector<RemoteInterface> server;
    bool local_shown = false; // this computer's addresses are listed too
    std::vector<RemoteInterface> local;
    std::string status; // why a test failed
};

class WaitWindow;
struct AppOptions;

class MainRemote : public RemoteServerHost {
public:
    explicit MainRemote(MainApp& app);
    ~MainRemote() override;
    MainRemote(const MainRemote&) = delete;
    MainRemote& operator=(const MainRemote&) = delete;

    // Runs a remote-control command of the main window; false for any other id.
    bool command(int32_t id);
    void timer(uint32_t id);
    // The main window is going away: Server Mode ends and the senders stop.
    void window_closing();

    // ---- Server Mode ----
    // Does nothing while in Server Mode; needs an open project (offers one otherwise).
    void server_mode_enter(bool minimized);
    bool in_server_mode() const { return m_in_server_mode; }
    // Whether the last Server Mode ended because its listener could not start (a port in use, a list of
    // allowed clients that is not valid).
    bool server_start_failed() const { return m_start_failed; }
    RemoteServer& server_get() { return m_server; }
    // In Server Mode with "StoreIP" on: a changed address is written to "StoreIPFile" (see
    // RemoteAddressWatch; a file that may not be written is logged) and makes the listener bind again.
    void server_ip_watch();
    // The question the listener waits on is answered here (the main thread); false when none waits.
    bool listener_question_answer();

    // ---- Client ----
    bool remote_on() const;
    // The server's endpoint from the Remote tab; messages at the controls concerned unless quiet.
    bool endpoint_get(RemoteEndpoint& out, bool quiet);
    // Queues a frame for a sender thread; false when there is no endpoint. A frame that does not reach
    // the server is told in a message (once, until a frame reaches it again).
    bool send_async(std::string_view tag, std::string_view argument);
    // Waits until every frame queued has reached the server or failed, and tells a failure (a job asks
    // this before it ends).
    void sends_finish();
    // The slider's value (0 while muted) to this machine's device or, in remote mode, to the server.
    void volume_apply();
    void volume_refresh();
    void volume_fetch();
    // A project was loaded: the initial volume when "InitializeVolume" asks for it, and the volume
    // display refreshed.
    void project_loaded();
    // A project opened (and its settings were asked about): Server Mode entered when "ListenImmediately"
    // asks for it and this user allowed that (not for a project a command line's action opened).
    void server_on_open();
    // The volume to this machine's chosen sound device, both channels; false when it cannot be set.
    bool device_volume_write(int32_t volume);
    // The program's message loop is about to run: the server's volume is fetched from now on, and at
    // once in remote mode so the slider shows it.
    void main_loop_start();
    int32_t volume_local_get();
    bool muted_get() const { return m_muted; }
    bool remote_failed_get() const { return m_remote_failed.load(); }
    ScrollbarControl* volume_slider_get();
    RemoteVolumeSender* volume_sender_get() { return m_volume_sender.get(); }
    RemoteSenderPool* sender_pool_get() { return m_senders.get(); }

    // The Test Server dialog (1055) or the MAC address list (1120).
    void server_test(bool server_part);
    // The dialog of a result; a Retry choice posts 1055 again.
    void server_test_show(const ServerTestResult& result);

    // ---- Keystroke buttons ----

    // ---- RemoteServerHost ----
    int32_t volume_read() override;
    bool volume_fetch_post() override;
    bool socket_failure_retry(const std::string& text) override;
    void volume_set(int32_t volume) override;
    void play_text_ansi(const std::string& text) override;
    void play_text(const std::u16string& text) override;
    void keystrokes_send(const std::string& keys) override;
    void power_prepare() override;
    void unplug() override;

    // The "Server Mode" wait window over the main window (minimized with it when asked); null when it
    // could not be opened.
    WaitWindow* server_wait_open(bool minimized);

    // ---- Seams for tests ----
    // Called on the main thread in every round of the Server Mode loop.
    std::function<void(MainRemote&)> server_round;
    // Called once a dialog of this part runs (the Test Server dialog).
    std::function<void(DialogWindow&)> test_dialog_shown;
    // The machine's address as the address watch sees it (null: the system's).
    RemoteAddressWatch::AddressSource address_source;
    // Called with every volume written to this machine's device.
    std::function<void(int32_t volume)> device_volume_written;
    // The last Test Server result shown.
    ServerTestResult last_test;

private:
    void server_loop(bool minimized);
    bool listener_start();
    RemoteServerSettings server_settings_get();
    // The options a client's play request is played with (this copy plays locally).
    AppOptions play_options_get();
    void power_command(int32_t id);
    // The question of a power command while "ConfirmShutdown" is on, with its "Always ask this
    // question" box bound to that setting; true for Yes (and at once while the setting is off).
    bool power_confirm(const char* caption, const char* question);
    void free_space_local();
    void free_space_remote();
    void server_wake();
    void server_name_test();
    void mute_toggle();
    void volume_step(int32_t delta);
    // The senders' report: the outcome posted to the main window, the reason of a failure kept.
    RemoteSendReport send_report_make();
    void send_failure_tell();

    MainApp& m_app;
    RemoteServer m_server;
    std::unique_ptr<RemoteAddressWatch> m_watch;
    std::string m_watch_error_told; // the address file's last write failure logged
    // The player the server started last: the next play replaces it.
    ProcessGroup m_player;
    bool m_in_server_mode = false;
    bool m_start_failed = false;
    bool m_unplugged = false; // "<UNPLUG>" came: the main window closes when Server Mode ends
    bool m_muted = false;
    bool m_fetching = false; // a volume fetch waits for its task
    bool m_main_loop_started = false;
    std::atomic<bool> m_remote_failed { true };
    std::mutex m_send_failure_lock;
    std::string m_send_failure; // the last failure's reason (under m_send_failure_lock)
    bool m_send_failure_told = false;
    std::unique_ptr<RemoteSenderPool> m_senders;
    std::unique_ptr<RemoteVolumeSender> m_volume_sender;
    // The listener's question for the main thread (a socket that would not bind or listen).
    std::mutex m_question_lock;
    std::condition_variable m_question_done;
    std::optional<std::string> m_question;
    bool m_question_showing = false;
    int32_t m_question_answer = -1; // -1 none yet, 0 give up, 1 try again
};
