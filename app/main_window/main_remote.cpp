// The main window's side of the remote control.
//
// Server Mode: the main thread sits in server_loop under the "Server Mode" wait window, starts the
// listener (RemoteServer), and takes and runs the queued commands one by one while pumping its messages.
// The listener never touches a window: when its socket will not bind or listen it leaves a question
// here and waits; the loop shows the Retry/Cancel box on the main thread and hands back the answer.
// Timer 1099 checks the machine's address every minute; a change rewrites the address file and makes
// the loop start the listener again on the new address.

#include "app/main_window/main_remote.h"

#include "app/library/song_text.h"
#include "app/main_window/command_images.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_toolbar.h"
#include "app/playlist/playing.h"
#include "app/remote/media_player_keys.h"
#include "app/remote/media_players.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/scrollbar.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/bars/toolbar.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/table_window.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/drawing/font_spec.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/network_startup.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/message_box.h"
#include "framework/platform/sound.h"
#include "framework/platform/thread.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// When this time runs out the box returns something other than IDCANCEL, which
// listener_question_answer takes as Retry. An unattended server so keeps trying to bind.
constexpr uint32_t RETRY_BOX_TIMEOUT_MS = 5000;
// Used twice in server_loop: as the sleep after a round that found no command, and as the length
// of one pump while the listener winds down.
constexpr int32_t LOOP_IDLE_MS = 25;
// The slider runs from 0 to 65535, so one step is about half a percent and going from silence to
// full takes 188 steps.
constexpr int32_t VOLUME_STEP = 350;
constexpr uint32_t VOLUME_FETCH_LIMIT_MS = 4000;
// The time in which the test's progress bar fills. It does not limit the test itself, which goes
// on with a full bar until it is done or aborted.
constexpr uint32_t TEST_PROGRESS_SPAN_MS = 20000;

// Lets the plain function play_request_send reach the object. Set by the constructor and cleared
// by the destructor.
MainRemote* s_active = nullptr;

std::string utf8_of(const String& text)
{
    return std::string(text.data(), size_t(text.length()));
}

// The text of an option control as UTF-8 (its value read as text).
std::string option_text(const MainApp& app, const char* key)
{
    Control* control = app.option_controls.control_get(key);
    // Edit boxes are read as wide text and converted; other controls go through a Var. The cast of
    // a missing control gives null, so the test for a missing control can follow and yields an
    // empty string.
    if (dynamic_cast<EditboxControl*>(control))
        return utf8_from_wide(app.option_controls.value_text_wide(key));
    if (!control)
        return {};
    Var value;
    control->value_get(value);
    return utf8_of(value.to_string());
}

// A missing control counts as unchecked, so a feature whose option is not there stays off.
bool option_checked(const MainApp& app, const char* key)
{
    const Control* control = app.option_controls.control_get(key);
    return control && control->checked_is();
}

// Shows a message at an option control (focus and balloon); in a box when the control is missing.
void option_message(MainApp& app, const char* key, const std::string& message)
{
    Control* control = app.option_controls.control_get(key);
    if (control)
        app.control_error_show(
            control, int32_t(message_flags::ICON_ERROR), String(message.c_str()), String());
    else
        app.message_show(String("Error"), String(message.c_str()), 0, message_flags::ICON_ERROR);
}

// Posts instead of calling, so the command is run later by the thread that owns the window. The id
// goes in the low word of the parameter, as WM_COMMAND expects, and the high word stays zero. A
// window that is gone by now gets nothing.
void post_to(os::WindowHandle window, int32_t id)
{
    if (os::window_is_valid(window))
        os::message_post(window, os::WM_COMMAND, os::WParam(uint32_t(id) & 0xFFFF), 0);
}

// The play path hands its requests to the remote control through this.
bool play_request_send(const char* tag, const String& payload)
{
    // With no MainRemote alive the request is refused. Otherwise true means that the request was
    // queued, not that it arrived.
    if (!s_active)
        return false;
    return s_active->send_async(tag, std::string_view(payload.data(), size_t(payload.length())));
}

// Work for a thread of its own while the main thread pumps its messages. The state is shared, so a
// task given up on can still finish and free it.
struct PumpedTask {
    std::function<void()> work;
    // Set after work() has returned, so a thread that reads true here may also read the results
    // that the work has written.
    std::atomic<bool> done { false };
};

// Takes over the heap-allocated holder: the shared pointer is copied to this thread's stack and
// the holder deleted. The task then lives at least until this function returns, even if the main
// thread has dropped its own reference.
uint32_t pumped_task_entry(void* argument)
{
    auto* holder = static_cast<std::shared_ptr<PumpedTask>*>(argument);
    std::shared_ptr<PumpedTask> task = *holder;
    delete holder;
    task->work();
    task->done.store(true);
    return 0;
}

// Starts the task; false when no thread could be made (the work then has not run).
bool pumped_task_start(const std::shared_ptr<PumpedTask>& task, int priority)
{
    // The thread takes a plain pointer, so a shared pointer is put on the heap to carry a
    // reference across. pumped_task_entry frees it.
    auto* holder = new std::shared_ptr<PumpedTask>(task);
    ThreadHandle thread = thread_create(pumped_task_entry, holder, priority, 0);
    if (!thread) {
        // The entry function did not run, so the holder has to be freed here.
        delete holder;
        return false;
    }
    // Closing the handle does not end the thread. Its completion is seen through the task's done
    // flag.
    thread_handle_close(thread);
    return true;
}

// The dialog of the Test Server result: a "Copy" button copies the field before it and leaves the dialog
// open.
class ServerTestDialog : public DialogWindow {
public:
    std::vector<std::pair<int32_t, Control*>> copies; // button index, field
    std::function<void(DialogWindow&)> on_start;
    // Runs the on_start callback, which server_test_show takes from test_dialog_shown, just before
    // the modal loop.
    void before_modal() override
    {
        if (on_start)
            on_start(*this);
    }
    // A Copy button returns before the base class sees the press, and that is what keeps the
    // dialog open. Other buttons, such as OK and Retry, go on to DialogWindow.
    void button_index_pressed(int32_t index) override
    {
        for (const auto& [button, field] : copies)
            if (button == index) {
                (void)wnd::clipboard_text_set(field->text_get(), 0);
                return;
            }
        DialogWindow::button_index_pressed(index);
    }
};

} // namespace

// m_server gets this object as its host, so what the listener needs from the main window comes
// back through the methods below. The play path and the keystroke buttons are then connected to
// send_async.
MainRemote::MainRemote(MainApp& app)
    : m_app(app)
    , m_server(*this)
{
    s_active = this;
    remote_play_sender_set(play_request_send);
    // The main window's keystroke buttons and -keys send through the server while the remote is used.
    m_app.keystrokes_remote_send
        = [this](const std::string& argument) { (void)send_async(TAG_KEYSTROKE, argument); };
}

// The keystroke hook is cut first, because its lambda holds this object. The play sender is
// removed only if it is still this object's, so that a newer MainRemote keeps its registration.
MainRemote::~MainRemote()
{
    m_app.keystrokes_remote_send = nullptr;
    window_closing();
    if (s_active == this) {
        s_active = nullptr;
        remote_play_sender_set(nullptr);
    }
}

// Ends the listener and then the senders. A listener thread waiting in socket_failure_retry has to
// be released before stop() is called, so the answer is set to 0 (give up) and the wait is
// notified first.
void MainRemote::window_closing()
{
    m_server.stop_request();
    {
        std::lock_guard guard(m_question_lock);
        m_question_answer = 0;
    }
    m_question_done.notify_all();
    m_server.stop();
    m_senders.reset();
    m_volume_sender.reset();
}

// Runs on the main thread, for menu choices as well as for commands posted by the sender and
// listener threads. Returns false for an id that is not handled here, so the caller can look
// elsewhere.
bool MainRemote::command(int32_t id)
{
    using namespace remote_command;
    switch (id) {
    case SEND_FAILED:
        m_remote_failed.store(true);
        send_failure_tell();
        return true;
    case SENT:
        m_send_failure_told = false;
        // The exchange reads and clears the flag in one step, so the volume is fetched again after
        // the first success that follows a failure and not after each send.
        if (m_remote_failed.exchange(false))
            volume_refresh();
        return true;
    case SERVER_MODE_ASK:
        if (m_in_server_mode)
            return true;
        // This is the difference from SERVER_MODE: an open project gets its close query first, and
        // a refusal there keeps the program out of Server Mode.
        if (m_app.project.project_open_flag && !m_app.project.project_close_query())
            return true;
        server_mode_enter(false);
        return true;
    case SERVER_MODE:
        server_mode_enter(false);
        return true;
    case VOLUME_LOCAL:
        // The second half of volume_fetch_post: the level is read here on the main thread and left
        // where the server can pick it up.
        m_server.volume_exchange_store(volume_local_get());
        return true;
    case VOLUME_FETCH:
        volume_fetch();
        return true;
    case VOLUME_REFRESH:
        volume_refresh();
        return true;
    case MUTE:
        mute_toggle();
        return true;
    case VOLUME_DOWN:
        volume_step(-VOLUME_STEP);
        return true;
    case VOLUME_UP:
        volume_step(VOLUME_STEP);
        return true;
    case SHUTDOWN:
    case REBOOT:
    case HIBERNATE:
    case SUSPEND:
    case TERMINATE:
        power_command(id);
        return true;
    case TEST_SERVER:
        server_test(true);
        return true;
    case MAC_ADDRESSES:
        // With remote use switched off, no server is contacted and the dialog lists this
        // computer's addresses alone.
        server_test(remote_on());
        return true;
    case SERVER_NAME_TEST:
        server_name_test();
        return true;
    case FREE_SPACE_LOCAL:
        free_space_local();
        return true;
    case FREE_SPACE_SERVER:
        free_space_remote();
        return true;
    case WAKE:
        server_wake();
        return true;
    default:
        return false;
    }
}

void MainRemote::timer(uint32_t id)
{
    if (id == TIMER_IP_WATCH)
        server_ip_watch();
}

// ---- Server Mode ----

void MainRemote::server_mode_enter(bool minimized)
{
    // server_loop pumps messages, so the command can arrive again while the mode is already
    // running.
    if (m_in_server_mode)
        return;
    if (!m_app.project.project_open_flag
        && !m_app.project_required_prompt(String("Server Mode"), 0, message_flags::ICON_QUESTION))
        return;
    // Checked again because the prompt can be accepted and still leave no project open.
    if (!m_app.project.project_open_flag)
        return;
    // Both the control and the stored option are switched off: remote_on() reads the control,
    // other code reads project.options. A serving machine then acts on its own player and does not
    // send commands on.
    if (Control* use_remote = m_app.option_controls.control_get("UseRemote"))
        use_remote->value_set(Var(false));
    m_app.project.options.use_remote = false;
    // Must be set before server_ip_watch, which does nothing outside Server Mode.
    m_in_server_mode = true;
    // The address is stored before the listener starts, then by timer 1099.
    server_ip_watch();
    m_app.timer_set(IP_WATCH_PERIOD_MS, TIMER_IP_WATCH);
    m_unplugged = false;
    server_loop(minimized);
    // The loop has pumped messages and the main window may have been destroyed meanwhile, so it is
    // tested before it is touched.
    if (Window::is_valid(&m_app) && m_app.has_handle())
        m_app.timer_kill(TIMER_IP_WATCH);
    m_in_server_mode = false;
    // "<UNPLUG>" ends the program.
    if (m_unplugged && Window::is_valid(&m_app) && m_app.has_handle())
        (void)m_app.close(0);
}

// Called for each start of the listener, so a restart picks up options as they stand at that
// moment.
RemoteServerSettings MainRemote::server_settings_get()
{
    RemoteServerSettings settings;
    settings.port = remote_port_parse(option_text(m_app, "RemotePort"));
    // A list of clients or power commands that came with the project take effect once this user allowed
    // them; till then the server keeps to its defaults (this computer's own networks, no power commands).
    const ConsentOptions now = m_app.consent_options_get();
    if (m_app.consent.is_allowed(ConsentKind::Peers, now))
        settings.allowed_peers = option_text(m_app, "AllowedPeers");
    else
        event_log("the project's \"Accept clients from\" list is not allowed on this computer: only this "
                  "computer's own networks are served");
    // Power commands need both the project's tick and this user's consent; the check below takes
    // back a tick without consent.
    settings.power_commands_allowed = option_checked(m_app, "AllowPowerCommands");
    if (settings.power_commands_allowed && !m_app.consent.is_allowed(ConsentKind::Power, now)) {
        settings.power_commands_allowed = false;
        event_log("the project's power commands are not allowed on this computer: they stay off");
    }
    return settings;
}

// The callback runs while the start is in progress. If the socket fails, the listener thread waits
// in socket_failure_retry for an answer that only the main thread can give, so messages are pumped
// and the question is answered here.
bool MainRemote::listener_start()
{
    return m_server.start(server_settings_get(), [this] {
        messages_pump(100);
        listener_question_answer();
    });
}

// Opens the window whose Abort button ends server_loop. A null result is passed on, and the loop
// runs without the window's extras.
WaitWindow* MainRemote::server_wait_open(bool minimized)
{
    const int32_t flags = wait_flags::ABORT_BUTTON | wait_flags::ABORT_AT_ONCE | wait_flags::ESCAPE_ABORTS
        | (minimized ? wait_flags::MINIMIZED : 0);
    WaitWindow* wait = wait_window_open(
        &m_app, String("Server Mode"), String("Listening for remote commands..."), flags, nullptr);
    if (wait) {
        wait->abort_balloon_set(String("Stop listening and resume normal operation."));
        // The program's Exit (Alt+F4 as in the main window) ends Server Mode like Abort.
        wait->hotkey_add(key_function(4), INPUT_ALT, remote_command::EXIT);
        // Exit marks the window as aborted, which ends the loop, and posts the real exit command
        // so that it is handled later and not inside this callback. Other ids are left to the
        // window.
        wait->command_take = [](WaitWindow& window, int32_t id) {
            if (id != remote_command::EXIT)
                return false;
            window.aborted_set(true);
            window.command_post(main_command::EXIT, 0);
            return true;
        };
    }
    return wait;
}

// One pass of the outer loop is one life of the listener; the inner loop serves commands until a
// stop or restart is asked for. A restart goes round again with fresh settings, a stop or a failed
// start leaves. Commands run here on the main thread, one in each round.
void MainRemote::server_loop(bool minimized)
{
    (void)server_wait_open(minimized);
    m_start_failed = false;
    // Window::is_valid comes first, because the other tests need a main window that still exists.
    auto aborted = [&] { return !Window::is_valid(&m_app) || m_app.is_closing() || wait_window_aborted(0); };
    m_app.stop_flag = false;
    // Commands left from an earlier session must not run in this one.
    m_server.queue_clear();
    for (;;) {
        {
            std::lock_guard guard(m_question_lock);
            // -1 means no answer yet. A 0 left by an earlier Cancel would make
            // socket_failure_retry give up at once, without asking.
            m_question_answer = -1;
        }
        if (!listener_start()) {
            m_start_failed = true;
            m_app.stop_flag = true;
            break;
        }
        m_app.startup_sound_play();
        while (m_server.is_listening()) {
            // An optional callback, run once in each round before the loop does its own work.
            if (server_round)
                server_round(*this);
            listener_question_answer();
            if (m_app.stop_flag || m_server.is_restart_requested()) {
                // A restart has already been requested from the listener, so only a stop still has
                // to be passed on.
                if (m_app.stop_flag)
                    m_server.stop_request();
                // Waits for the listener to finish while still answering its questions, since it
                // may be held up by one. An abort during this wait turns a restart into a stop.
                while (m_server.is_listening()) {
                    wnd::messages_pump_for(LOOP_IDLE_MS);
                    listener_question_answer();
                    if (aborted()) {
                        m_app.stop_flag = true;
                        m_server.stop_request();
                    }
                }
                break;
            }
            if (aborted()) {
                m_app.stop_flag = true;
                // Goes back to the top instead of leaving, so that the branch above asks the
                // listener to stop and waits for it.
                continue;
            }
            const bool taken = m_server.run_pending();
            messages_pump(100);
            if (m_server.is_stopping() || aborted()) {
                m_app.stop_flag = true;
                continue;
            }
            // The loop sleeps only when the queue was empty, so waiting commands follow one
            // another without this delay.
            if (!taken)
                std::this_thread::sleep_for(std::chrono::milliseconds(LOOP_IDLE_MS));
        }
        // The restart request is read before stop() is called. A stop wins over a restart when
        // both are set.
        const bool again = m_server.is_restart_requested() && !m_app.stop_flag;
        m_server.stop();
        if (!again) {
            m_app.stop_flag = true;
            break;
        }
    }
    m_server.stop();
    wait_window_close();
}

// The main thread's half of socket_failure_retry. It takes the text under the lock, shows the box
// with the lock released, then stores 1 for retry or 0 for giving up and wakes the listener.
// Returns true if a box was shown.
bool MainRemote::listener_question_answer()
{
    std::string text;
    {
        std::lock_guard guard(m_question_lock);
        // A question already answered waits for the listener to take the answer: it is not asked twice.
        if (!m_question || m_question_showing || m_question_answer >= 0)
            return false;
        text = *m_question;
        // The box lets messages through, so this method can be entered again while it is open; the
        // flag prevents a second box. It also tells the waiting listener not to withdraw the
        // question.
        m_question_showing = true;
    }
    const os::WindowHandle owner = Window::is_valid(&m_app) ? m_app.handle_get() : os::WindowHandle {};
    const int32_t answer = message_box_wide(owner, wide_from_utf8(text), wide_from_utf8("Server Mode"),
        MB_RETRYCANCEL | MB_ICONHAND, RETRY_BOX_TIMEOUT_MS);
    // A box left alone tries again; Cancel, or a program on its way out, gives up.
    const bool retry
        = answer != IDCANCEL && !m_app.stop_flag && Window::is_valid(&m_app) && !m_app.is_closing();
    {
        std::lock_guard guard(m_question_lock);
        m_question_answer = retry ? 1 : 0;
        m_question_showing = false;
    }
    m_question_done.notify_all();
    return true;
}

// Runs on the listener's thread: leaves the question for the main thread and waits for the answer.
// m_question_answer is -1 while open, 0 for giving up and 1 for trying again.
bool MainRemote::socket_failure_retry(const std::string& text)
{
    std::unique_lock lock(m_question_lock);
    if (m_question_answer == 0)
        return false; // the main window is closing
    m_question = text;
    m_question_answer = -1;
    while (m_question_answer < 0) {
        // A stopping server withdraws a question that is not yet on the screen. One already shown
        // is waited for, since the main thread will still write its answer.
        if (m_server.is_stopping() && !m_question_showing) {
            m_question.reset();
            return false;
        }
        // The short timeout lets the loop notice is_stopping(), which is not announced through
        // this condition variable.
        m_question_done.wait_for(lock, std::chrono::milliseconds(20));
    }
    m_question.reset();
    const bool retry = m_question_answer == 1 && !m_server.is_stopping();
    // A 1 is used up, so the next failure asks again. A 0 stays, and later calls return false at
    // once until server_loop sets -1 for a new start.
    if (m_question_answer == 1)
        m_question_answer = -1;
    return retry;
}

// Compares the machine's address with the last one known, has the address file written and asks
// for a restart after a change. Called once on entering Server Mode and then by the timer.
void MainRemote::server_ip_watch()
{
    // "Store IP address to file:" belongs to Server Mode: outside it the file is left alone.
    if (!m_in_server_mode || !option_checked(m_app, "StoreIP") || !m_app.project.project_open_flag)
        return;
    // Made at the first check and kept, because a change can only be seen against the earlier
    // checks.
    if (!m_watch)
        m_watch = std::make_unique<RemoteAddressWatch>(address_source);
    const bool changed = m_watch->check(option_text(m_app, "StoreIPFile"));
    // A file that could not be written is told once for each reason, not at every check.
    const std::string& error = m_watch->write_error_get();
    if (!error.empty() && error != m_watch_error_told)
        event_log(error);
    // Assigned even when empty. The same error at two checks running is logged once, but if a good
    // check comes between them it is logged again.
    m_watch_error_told = error;
    // At the first check, made before the listener starts, there is nothing to restart.
    if (changed && m_server.is_listening())
        m_server.restart_request();
}

// ---- The server's host: the main thread's side ----

int32_t MainRemote::volume_read()
{
    return volume_local_get();
}

// Called on behalf of the server, which must not read the mixer itself. It posts VOLUME_LOCAL to
// the main thread; false means there is no window to post to and no value will come.
bool MainRemote::volume_fetch_post()
{
    if (!Window::is_valid(&m_app) || !m_app.has_handle())
        return false;
    return m_app.command_post(remote_command::VOLUME_LOCAL, 0);
}

void MainRemote::volume_set(int32_t volume)
{
    (void)device_volume_write(volume);
    if (ScrollbarControl* slider = volume_slider_get()) {
        // The level is read back, because the device may settle on a slightly different one. If it
        // cannot be read, the slider shows the requested value.
        const int32_t now = ::volume_get(uint32_t(m_app.volume_device_get()));
        slider->value_set(now >= 0 ? now : volume, false);
    }
}

// Works on a copy of the options, so that running_as_server and the consent callback do not get
// into the project. options_collect comes first to bring in what the controls show now.
AppOptions MainRemote::play_options_get()
{
    m_app.options_collect();
    AppOptions options = m_app.project.options;
    options.running_as_server = true;
    // Nobody answers a message while serving: a player that is not allowed is logged.
    options.player_allowed = [this] {
        if (m_app.consent.is_allowed(ConsentKind::Player, m_app.consent_options_get()))
            return true;
        event_log("play refused: the project's media player is not allowed on this computer");
        return false;
    };
    return options;
}

// The bytes are passed on with their length and without conversion; play_text is the counterpart
// for UTF-16 text. Both use m_player, so successive requests share one player group although each
// Playback is local.
void MainRemote::play_text_ansi(const std::string& text)
{
    AppOptions options = play_options_get();
    Playback playback(m_app.project.library, options);
    playback.player_group = &m_player;
    String narrow;
    narrow.assign_bytes(text.data(), int32_t(text.size()));
    playback.play_text_ansi(narrow);
}

void MainRemote::play_text(const std::u16string& text)
{
    AppOptions options = play_options_get();
    Playback playback(m_app.project.library, options);
    playback.player_group = &m_player;
    playback.play_text(wide_string(text));
}

// Sends the keys to the player window set in this machine's options. With no user at hand, a
// refusal or failure is written in the wait window instead of opening a box.
void MainRemote::keystrokes_send(const std::string& keys)
{
    if (!m_app.consent.is_allowed(ConsentKind::PlayerWindow, m_app.consent_options_get())) {
        event_log("keystrokes refused: the project's media player window is not allowed on this computer");
        (void)wait_window_text_set(0, String("The media player's window was not allowed on this computer."));
        return;
    }
    // The window is this machine's own player, never one the client named.
    const bool by_class = option_checked(m_app, "UsePlayerClass");
    const std::string window = option_text(m_app, by_class ? "PlayerClass" : "PlayerCaption");
    std::string message;
    // The callback supplies the pauses, so other messages are still handled while the keys are
    // being sent.
    const KeystrokeResult result = media_player_keystrokes_send(
        window, by_class, keys, message, [](uint32_t ms) { wnd::messages_pump_noninput_for(ms); });
    if (result != KeystrokeResult::Sent) {
        if (result == KeystrokeResult::NoKeys)
            message = "No keystrokes specified!";
        (void)wait_window_text_set(0, String(message.c_str()));
    }
}

// Called before a power command takes effect: the loop is told to stop, the project is saved, and
// then the window is closed. The final pump lets the messages caused by closing be processed.
void MainRemote::power_prepare()
{
    m_app.stop_flag = true;
    m_app.project.project_save(0);
    m_app.close(0);
    wnd::messages_pump_noninput();
}

void MainRemote::unplug()
{
    // The main window closes once Server Mode's loop has ended: its wait window, a modal child of the
    // main window, refuses to close while the loop runs, and so would the main window.
    m_app.stop_flag = true;
    (void)m_app.project_job_save(0);
    // Read by server_mode_enter after server_loop has returned, which then closes the main window.
    m_unplugged = true;
}

// ---- Client ----

bool MainRemote::remote_on() const
{
    return option_checked(m_app, "UseRemote");
}

// Finds the server's address and port for a send. With quiet set, neither the consent prompt nor
// an error box appears and the caller just gets false; that is for the volume fetch, which runs
// without the user asking. The field variable follows the chosen way, so a message stands at the
// option that caused it.
bool MainRemote::endpoint_get(RemoteEndpoint& out, bool quiet)
{
    // The server a project brought is used, and its address file read, only once this user allowed it.
    if (quiet ? !m_app.consent.is_allowed(ConsentKind::RemoteServer, m_app.consent_options_get())
              : !m_app.setting_allowed(ConsentKind::RemoteServer))
        return false;
    RemoteAddressChoice choice;
    // With none of the three ways chosen, the message stands at "Use remote tembrola".
    const char* field = "UseRemote";
    // The first ticked option wins, in the order static address, server name, address file.
    if (option_checked(m_app, "UseStaticIP")) {
        choice = { RemoteAddressKind::StaticIP, option_text(m_app, "RemoteIP") };
        field = "RemoteIP";
    } else if (option_checked(m_app, "ResolveServer")) {
        choice = { RemoteAddressKind::ServerName, option_text(m_app, "ServerName") };
        field = "ServerName";
    } else if (option_checked(m_app, "UseIPFile")) {
        choice = { RemoteAddressKind::IPFile, option_text(m_app, "IPFile") };
        field = "IPFile";
    }
    std::string message;
    if (!remote_server_address_get(choice, out.address, message)) {
        if (!quiet && !message.empty())
            option_message(m_app, field, message);
        return false;
    }
    out.port = remote_port_parse(option_text(m_app, "RemotePort"));
    // A port of zero or less counts as not specified, even if the address was found.
    if (out.port <= 0) {
        if (!quiet)
            option_message(m_app, "RemotePort", "The port number is not specified.");
        return false;
    }
    return true;
}

// Builds the callback with which the senders report an outcome. The window handle is taken now, on
// the main thread, so the callback need not ask m_app for it. The failure text is stored before
// SEND_FAILED is posted, so that send_failure_tell finds it.
RemoteSendReport MainRemote::send_report_make()
{
    const os::WindowHandle window = m_app.handle_get();
    return [this, window](bool sent, const std::string& message) {
        if (!sent) {
            std::lock_guard guard(m_send_failure_lock);
            m_send_failure = message;
        }
        post_to(window, sent ? remote_command::SENT : remote_command::SEND_FAILED);
    };
}

// Shows the last failure once. The flag is cleared by the next SENT command, so after a success a
// new failure is told again.
void MainRemote::send_failure_tell()
{
    // Once for a run of failures: a server that is down fails every send until it is back.
    if (m_send_failure_told)
        return;
    std::string reason;
    {
        std::lock_guard guard(m_send_failure_lock);
        reason = m_send_failure;
    }
    // Set before the box opens: the box pumps messages, and a further SEND_FAILED arriving
    // meanwhile would otherwise open a second one.
    m_send_failure_told = true;
    m_app.message_show(String("Error"),
        String(("The command did not reach the remote tembrola.\r\n\r\n" + reason).c_str()), 0,
        message_flags::ICON_ERROR);
}

// Waits until both senders have nothing left to send. The pump afterwards is needed because
// results are posted to the window and would otherwise be handled only after the caller had moved
// on.
void MainRemote::sends_finish()
{
    if (!m_senders && !m_volume_sender)
        return;
    if (m_senders)
        m_senders->wait_idle();
    if (m_volume_sender)
        m_volume_sender->wait_idle();
    // Their outcomes are posted: a failure is told before the caller goes on.
    (void)wnd::messages_pump_noninput();
}

// The endpoint is worked out anew for each send, so a changed option counts from the next command
// on. True means that the command was handed to the pool; whether it arrived is reported later by
// SENT or SEND_FAILED.
bool MainRemote::send_async(std::string_view tag, std::string_view argument)
{
    RemoteEndpoint endpoint;
    if (!endpoint_get(endpoint, false))
        return false;
    if (!m_senders)
        m_senders = std::make_unique<RemoteSenderPool>(send_report_make());
    m_senders->send(endpoint, tag, argument);
    return true;
}

// Returns the first slider on the toolbar, or null if there is none. Callers have to allow for
// null.
ScrollbarControl* MainRemote::volume_slider_get()
{
    Toolbar& bar = m_app.toolbar_window.toolbar();
    for (int32_t i = 0; i < bar.item_count(); ++i)
        if (ToolItem* item = bar.item_at(i); item && item->kind == ToolItem::KIND_SLIDER)
            return static_cast<ScrollbarControl*>(item->control.get());
    return nullptr;
}

int32_t MainRemote::volume_local_get()
{
    return ::volume_get(uint32_t(m_app.volume_device_get()));
}

// Sends the slider's level to the local device or to the server. While muted, or without a slider,
// the level is 0; the slider keeps its position, so unmuting brings the old level back.
void MainRemote::volume_apply()
{
    ScrollbarControl* slider = volume_slider_get();
    const int32_t value = m_muted || !slider ? 0 : slider->value_get();
    if (!remote_on() || m_in_server_mode) {
        (void)device_volume_write(value);
        return;
    }
    if (!m_volume_sender)
        m_volume_sender = std::make_unique<RemoteVolumeSender>(send_report_make());
    // A value equal to the last one sent is not sent again.
    if (m_volume_sender->last_value_get() == value)
        return;
    RemoteEndpoint endpoint;
    if (!endpoint_get(endpoint, false))
        return;
    (void)m_volume_sender->volume_send(endpoint, value);
}

// m_muted must change before volume_apply, which reads it to choose between 0 and the slider's
// level.
void MainRemote::mute_toggle()
{
    m_muted = !m_muted;
    Toolbar& bar = m_app.toolbar_window.toolbar();
    bar.item_image_set(main_toolbar::MUTE, app_image_get(m_muted ? 1091 : 1090));
    volume_apply();
}

// The result is held within 0 to 65535: 65400 plus 350 becomes 65535, and 200 minus 350 becomes 0.
void MainRemote::volume_step(int32_t delta)
{
    if (ScrollbarControl* slider = volume_slider_get())
        slider->value_set(std::clamp(slider->value_get() + delta, 0, 65535), true);
}

// Brings the slider in line with the real level. For a remote server the fetch is posted and not
// run here, since it can take seconds.
void MainRemote::volume_refresh()
{
    if (remote_on()) {
        m_app.command_post(remote_command::VOLUME_FETCH, 0);
        return;
    }
    // The level is read for the toolbar's slider only: where nobody sees it (a job without a display),
    // the sound library is not opened for it.
    if (os::window_system_is_unseen())
        return;
    const int32_t volume = volume_local_get();
    // A negative level means that it could not be read, and the slider then stays where it is.
    if (ScrollbarControl* slider = volume_slider_get(); slider && volume >= 0)
        slider->value_set(volume, false);
}

// The common way to write this machine's volume. The optional callback is told the value before
// the device is set, whether or not that succeeds.
bool MainRemote::device_volume_write(int32_t volume)
{
    if (device_volume_written)
        device_volume_written(volume);
    return ::volume_set(uint32_t(m_app.volume_device_get()), volume, volume);
}

// The project's initial volume is written before volume_refresh, so that in local use the slider
// shows the new level.
void MainRemote::project_loaded()
{
    if (option_checked(m_app, "InitializeVolume")) {
        Var initial;
        if (Control* slider = m_app.option_controls.control_get("InitialVolume"))
            slider->value_get(initial);
        (void)device_volume_write(std::clamp(initial.to_int(), 0, 65535));
    }
    volume_refresh();
}

// Server Mode is posted and not entered here, because server_mode_enter returns only when serving
// ends and would hold up the opening of the project.
void MainRemote::server_on_open()
{
    // A command line's action decides what the project it named is opened for; the project's own wish
    // counts once this user allowed it.
    if (option_checked(m_app, "ListenImmediately") && !m_app.command_line_action
        && m_app.consent.is_allowed(ConsentKind::ServerOnOpen, m_app.consent_options_get()))
        m_app.command_post(remote_command::SERVER_MODE, 0);
}

// volume_fetch does nothing until this has been called, so a fetch requested during startup is
// made up for here.
void MainRemote::main_loop_start()
{
    m_main_loop_started = true;
    if (remote_on())
        m_app.command_post(remote_command::VOLUME_FETCH, 0);
}

// Asks the server for its level on a thread of its own while the main thread pumps messages. No
// box is shown on failure; m_remote_failed is set instead, so the next successful send refreshes
// the volume.
void MainRemote::volume_fetch()
{
    // The wait below pumps messages, so another VOLUME_FETCH can arrive before this one has ended;
    // m_fetching turns it away.
    if (!m_main_loop_started || !remote_on() || m_fetching)
        return;
    m_fetching = true;
    // Clears m_fetching on whichever return is taken. A flag left set would block later fetches.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { m_fetching };
    RemoteEndpoint endpoint;
    if (!endpoint_get(endpoint, true))
        return;
    // -1 stands for no value. The task holds its own copies of the endpoint and the shared result
    // and no pointer to this object, so it can finish after the wait has been given up.
    auto result = std::make_shared<std::atomic<int32_t>>(-1);
    auto task = std::make_shared<PumpedTask>();
    task->work = [endpoint, result] { result->store(remote_volume_fetch(endpoint).value_or(-1)); };
    if (!pumped_task_start(task, PRIORITY_LOW))
        return;
    const uint64_t start = os::clock_get().now_ms();
    while (!task->done.load()) {
        wnd::messages_pump_for(200);
        if (!Window::is_valid(&m_app))
            return;
        // Looked at after each pump of 200 ms, so the wait ends shortly after the limit. The task
        // is left to finish by itself.
        if (os::clock_get().now_ms() - start > VOLUME_FETCH_LIMIT_MS) {
            m_remote_failed.store(true);
            return;
        }
    }
    const int32_t volume = result->load();
    if (volume < 0) {
        m_remote_failed.store(true);
        return;
    }
    m_app.project.user.last_remote_volume = volume;
    if (ScrollbarControl* slider = volume_slider_get())
        slider->value_set(volume, false);
}

// Looks up the caption, question and tag for the id, asks the user and sends the tag. Terminating
// needs remote use to be on and asks each time; the others go through power_confirm, whose
// question can be switched off.
void MainRemote::power_command(int32_t id)
{
    struct Power {
        int32_t id;
        const char* caption;
        const char* question;
        std::string_view tag;
    };
    static const Power commands[] = {
        { remote_command::SHUTDOWN, "Shutdown Server", "Power down the server?", TAG_SHUTDOWN },
        { remote_command::REBOOT, "Reboot Server", "Reboot the server?", TAG_REBOOT },
        { remote_command::HIBERNATE, "Hibernate Server", "Hibernate the server?", TAG_HIBERNATE },
        { remote_command::SUSPEND, "Suspend Server", "Suspend the server?", TAG_SUSPEND },
        { remote_command::TERMINATE, "Terminate Server", "Terminate the server's copy of Tembrola?",
            TAG_UNPLUG },
    };
    const Power* power = nullptr;
    for (const Power& p : commands)
        if (p.id == id)
            power = &p;
    // An id that is not in the table sends nothing.
    if (!power || !m_app.project_check())
        return;
    if (id == remote_command::TERMINATE) {
        if (!remote_on()) {
            option_message(m_app, "UseRemote", "No remote server is specified.");
            return;
        }
        if (!m_app.message_box_yes_no(
                String(power->caption), String(power->question), 0, message_flags::ICON_QUESTION))
            return;
    } else if (!power_confirm(power->caption, power->question)) {
        return;
    }
    (void)send_async(power->tag, "");
}

// Returns true when the command may be sent. With the setting off it does so without asking;
// otherwise only the first button, Yes, gives true.
bool MainRemote::power_confirm(const char* caption, const char* question)
{
    bool& confirm = m_app.project.user.confirm_shutdown;
    if (!confirm)
        return true;
    // The box's tick is the per-user "ConfirmShutdown" (also the menu's "Confirm server shutdown").
    MessageWindow window;
    window.answer_yes_no_add();
    // The box writes its tick straight into the user's setting, so the choice counts from the next
    // power command on.
    window.check_box_add(String("Always ask this question"), &confirm, String());
    const int32_t answer = window.run(&m_app, String(caption), String(question),
        message_flags::FIRST_DEFAULT | message_flags::ICON_QUESTION);
    // The menu shows the same setting, so its state is renewed after the box may have changed it.
    m_app.command_states_refresh();
    return answer == 0;
}

void MainRemote::free_space_local()
{
    const std::string report = remote_drive_report_build(drives_get());
    m_app.message_show(String("Free Space Report (Local)"), String(report.c_str()), 0, 0);
}

// Fetches the report on another thread. Unlike volume_fetch, this sets no time limit of its own:
// it waits until the task is done or the main window is gone.
void MainRemote::free_space_remote()
{
    if (!m_app.project.project_open_flag
        && !m_app.project_required_prompt(
            String("Free Space Report (Server)"), 0, message_flags::ICON_QUESTION))
        return;
    if (!m_app.project.project_open_flag)
        return;
    RemoteEndpoint endpoint;
    if (!endpoint_get(endpoint, false))
        return;
    std::string report, message;
    const std::string host = host_name_get();
    auto task = std::make_shared<PumpedTask>();
    auto ok = std::make_shared<std::atomic<bool>>(false);
    // The first text is the report, the second the error message. They are shared with the task,
    // because this method may return before the task ends, and they are read only after done is
    // set.
    auto texts = std::make_shared<std::pair<std::string, std::string>>();
    task->work = [endpoint, host, ok, texts] {
        ok->store(remote_free_space_fetch(endpoint, host, texts->first, texts->second));
    };
    if (!pumped_task_start(task, PRIORITY_NORMAL))
        return;
    {
        // The inner scope ends the wait cursor before a message box opens.
        wnd::WaitCursor cursor;
        while (!task->done.load()) {
            wnd::messages_pump_noninput_for(50);
            if (!Window::is_valid(&m_app))
                return;
        }
    }
    if (!ok->load()) {
        m_remote_failed.store(true);
        m_app.message_show(String("Free Space Report (Server)"), String(texts->second.c_str()), 0,
            message_flags::ICON_ERROR);
        return;
    }
    m_app.message_show(String("Free Space Report (Server)"), String(texts->first.c_str()), 0, 0);
}

// remote_server_wake names the field it could not accept, and that is mapped to the option's key
// so the message appears at the control. Without such a field the message goes into a box.
void MainRemote::server_wake()
{
    if (!m_app.project_check())
        return;
    RemoteWakeRequest request;
    request.mac_address = option_text(m_app, "WOLAddress");
    request.password_used = option_checked(m_app, "WOLPasswordUsed");
    request.password = option_text(m_app, "WOLPassword");
    request.adapter_used = option_checked(m_app, "AdapterIPUsed");
    request.adapter = option_text(m_app, "AdapterIP");
    request.port = remote_port_parse(option_text(m_app, "WOLPort"));
    std::string message;
    RemoteWakeField field = RemoteWakeField::None;
    if (remote_server_wake(request, message, field))
        return;
    const char* key = field == RemoteWakeField::MacAddress ? "WOLAddress"
        : field == RemoteWakeField::Password               ? "WOLPassword"
        : field == RemoteWakeField::Adapter                ? "AdapterIP"
                                                           : nullptr;
    if (key)
        option_message(m_app, key, message);
    else
        m_app.message_show(String("Wake"), String(message.c_str()), 0, message_flags::ICON_ERROR);
}

// Resolves the name straight from its control, so it can be tested whichever way of finding the
// server is ticked.
void MainRemote::server_name_test()
{
    const std::string name = option_text(m_app, "ServerName");
    IP_Address address;
    std::string message;
    if (!remote_server_address_get({ RemoteAddressKind::ServerName, name }, address, message)) {
        option_message(m_app, "ServerName", message);
        return;
    }
    m_app.message_show(String("Test Server Name"),
        String(("The test was successful.  The server IP address is:\r\n" + utf8_of(address.text_get()))
                   .c_str()),
        0, message_flags::ICON_INFORMATION);
}

// ---- Test Server ----

void MainRemote::server_test(bool server_part)
{
    // The user is asked for a project if none is open, and the second check covers a prompt that
    // was accepted without opening one.
    if (!m_app.project.project_open_flag
        && !m_app.project_required_prompt(String("Test Server"), 0, message_flags::ICON_QUESTION))
        return;
    if (!m_app.project.project_open_flag)
        return;
    ServerTestResult result;
    result.tested = server_part;
    result.local_shown = true;
    if (server_part) {
        RemoteEndpoint endpoint;
        if (!endpoint_get(endpoint, false))
            return;
        const std::string host = host_name_get();
        // The task writes to this shared object and not to the local result, since an abort leaves
        // the task running after this method has returned. The fields are copied once the task is
        // done.
        auto outcome = std::make_shared<ServerTestResult>();
        auto task = std::make_shared<PumpedTask>();
        task->work = [endpoint, host, outcome] {
            outcome->success = remote_server_test(endpoint, host, outcome->server, outcome->status);
            if (outcome->success)
                outcome->address = utf8_of(endpoint.address.text_get());
        };
        ProgressWindow* progress
            = progress_window_open(&m_app, String("Test Server"), String("Testing..."), nullptr, 0);
        const uint64_t start = os::clock_get().now_ms();
        if (!pumped_task_start(task, PRIORITY_LOW)) {
            progress_window_close();
            return;
        }
        bool aborted = false;
        while (!task->done.load()) {
            wnd::messages_pump_for(100);
            if (!Window::is_valid(&m_app)) {
                progress_window_close();
                return;
            }
            if (progress) {
                const double elapsed = double(os::clock_get().now_ms() - start);
                // The bar shows elapsed time, not real progress: after 5 seconds it stands at
                // 0.25, and from 20 seconds on it stays at 1.0.
                progress_window_update(std::min(1.0, elapsed / TEST_PROGRESS_SPAN_MS));
            }
            if (progress_window_aborted_get()) {
                // An aborted test shows no result dialog, not even the local addresses.
                aborted = true;
                break;
            }
        }
        progress_window_close();
        if (aborted)
            return;
        result.success = outcome->success;
        result.address = outcome->address;
        result.server = outcome->server;
        result.status = outcome->status;
        if (!result.success)
            m_remote_failed.store(true);
    }
    // This computer's addresses from the interface table, once each.
    if (std::optional<std::vector<RemoteInterface>> local = interfaces_get()) {
        for (const RemoteInterface& entry : *local) {
            std::string lower = entry.description;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // Leaves out entries whose address is not 12 characters long and those whose
            // description contains "loopback" in upper or lower case.
            if (entry.physical_address.size() != 12 || lower.find("loopback") != std::string::npos)
                continue;
            // Entries are compared by address alone, so the first description found for an address
            // is the one shown.
            const bool listed = std::any_of(result.local.begin(), result.local.end(),
                [&](const RemoteInterface& e) { return e.physical_address == entry.physical_address; });
            if (!listed)
                result.local.push_back(entry);
        }
    }
    server_test_show(result);
}

// Builds the dialog from the result: the server part if a server was tested, then the local
// addresses. A copy is kept in last_test before the dialog opens.
void MainRemote::server_test_show(const ServerTestResult& result)
{
    last_test = result;
    ServerTestDialog dialog;
    dialog.on_start = test_dialog_shown;
    dialog.class_name_set(String(MAIN_WINDOW_CLASS));
    DialogBuilder& b = dialog.builder_get();
    // Adds one read-only address field with its Copy button and records the pair in dialog.copies,
    // where button_index_pressed looks it up.
    auto field_row = [&](const RemoteInterface& entry) {
        std::string text = entry.physical_address;
        if (!entry.description.empty())
            text += " " + entry.description;
        EditboxControl* field = b.editbox_add(ROW_NEW);
        field->text_set(text.c_str());
        field->edit_flags |= editbox_flags::READ_ONLY;
        ButtonControl* copy = b.button_add(0, String("Copy"));
        copy->balloon_help_set("Copy", "Copy the text to the clipboard.", nullptr, 0);
        dialog.copies.emplace_back(b.control_index(copy), field);
    };
    if (result.tested) {
        // The status line with its icon before it.
        CommandImage* icon = MessageWindow::icon_image_get(
            result.success ? message_flags::ICON_INFORMATION : message_flags::ICON_ERROR);
        if (icon)
            b.image_add(ROW_NEW | ROW_CENTER_VERTICAL, icon, 2.0, true)->name_set(String("StatusIcon"));
        // With an icon the status text continues the icon's row; without one it has to start a row
        // of its own.
        StaticEditbox* status
            = b.text_add(icon ? ROW_CENTER_VERTICAL : ROW_NEW, String(result.success ? "Success" : "Failed"));
        status->font_style_add(FONT_BOLD);
        b.text_add(ROW_NEW,
            String(result.success ? "A good connection was established with the server's tembrola."
                                  : "The tembrola server could not be reached."));
        if (result.success) {
            b.text_add(ROW_NEW, String("Server IP Address"))->font_style_add(FONT_BOLD);
            EditboxControl* address = b.editbox_add(ROW_NEW);
            address->text_set(result.address.c_str());
            address->edit_flags |= editbox_flags::READ_ONLY;
        }
        const std::vector<RemoteInterface> server = remote_interfaces_unique(result.server);
        // A failed test or a server that reports no interfaces gets no heading either.
        if (!server.empty()) {
            b.text_add(ROW_NEW, String("Server MAC Address"))->font_style_add(FONT_BOLD);
            for (const RemoteInterface& entry : server)
                field_row(entry);
        }
    }
    if (result.local_shown) {
        if (result.tested)
            b.text_add(ROW_NEW, String("Local MAC Address"))->font_style_add(FONT_BOLD);
        else
            b.text_add(ROW_NEW, String("The following MAC addresses were detected on this computer."));
        for (const RemoteInterface& entry : result.local)
            field_row(entry);
    }
    b.divider_add(ROW_NEW);
    ButtonControl* ok = b.ok_button_add(ROW_NEW | ROW_COLLECT_BUTTONS);
    ok->default_set(true);
    ButtonControl* retry = nullptr;
    // Offered only after a failed test of a server. A null retry makes the check after the dialog
    // skip it.
    if (result.tested && !result.success)
        retry = b.button_add(0, String("Retry"));
    b.focus_control_set(ok);
    const int32_t answer = dialog.run_modal(&m_app, String("Test Server"));
    // The dialog's answer is the button's index plus one: a Retry button with index 7 ends it with
    // 8. The new test is posted, so this dialog and the finished test are gone before it begins.
    if (retry && answer == b.control_index(retry) + 1 && Window::is_valid(&m_app))
        m_app.command_post(remote_command::TEST_SERVER, 0);
}
