/*
 * Shows a wait cursor during long work on the user-interface thread and runs loops that dispatch
 * queued messages meanwhile. The cursor calls change two counters and a remembered cursor, and a
 * single helper decides from these what to show. The pumps share one step that takes a message and
 * one bounded round that dispatches; the timed pumps repeat that round with pauses between idle
 * ones. State is held in plain globals without locks, so the calls belong on one thread.
 * key_messages_register has to run before forwarded keys are recognised as input.
 */
#include "framework/desktop/message_pumps.h"

#include "framework/os/window/window_system.h"
#include "framework/platform/ticks.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace wnd {

namespace {

    // Waits and holds are counted apart so that nested begin and end calls balance: with 2 waits
    // and 1 hold the normal cursor shows, and ending the hold brings the hourglass back.
    int32_t g_wait_count = 0;
    int32_t g_hold_count = 0;
    // The cursor to return to. It is kept up to date during a wait, so a change made then appears
    // once the wait ends.
    os::CursorHandle g_current_cursor {};
    os::WindowHandle g_main_window {};
    bool g_pump_quit = false;
    // Both ids are 0 until registration, and the code tests for 0 before using them.
    uint32_t g_key_up_message = 0;
    uint32_t g_key_down_message = 0;

    // Handlers may post further messages while they run, so a round without a bound might not end.
    constexpr int32_t PUMP_ROUND_LIMIT = 100;

    void cursor_show()
    {
        if (!os::window_system_is_running())
            return;
        if (g_wait_count > 0 && g_hold_count <= 0)
            os::cursor_set(os::cursor_load(os::IDC_WAIT));
        else
            os::cursor_set(g_current_cursor);
    }

    // Takes the next message; a WM_QUIT goes back for the loop that owns it and ends the round. With
    // input_waits, keys and clicks are not taken: they stay queued, in their order, for a later loop.
    bool take(os::Message& message, os::WindowHandle window, bool& quit, bool input_waits = false)
    {
        quit = false;
        const uint32_t flags = os::PM_REMOVE | (input_waits ? os::PM_QS_NONINPUT | os::PM_INPUT_WAITS : 0);
        if (!os::window_system_is_running() || !os::message_peek(message, window, 0, 0, flags))
            return false;
        // The quit message is posted again with its exit code so that the outer loop still sees
        // it. Callers stop on quit, because their next peek could return the same message.
        if (message.message == os::WM_QUIT) {
            os::quit_post(static_cast<int>(message.wparam));
            quit = true;
            return false;
        }
        return true;
    }

    // A pumping round. The non-input rounds keep the program's windows painted and its timers and
    // messages going while it waits (a window opening or closing, a worker, a pressed look) without
    // acting on a person's keys and clicks then; those wait for the loop that runs next, which gives
    // them to the window that holds the focus by then. Keys forwarded by the keyboard hook (posted
    // as "Corvane KeyDown" and "Corvane KeyUp") are taken out and posted again after the round.
    int32_t pump_round(bool input_waits, bool& quit)
    {
        int32_t dispatched = 0;
        quit = false;
        std::vector<os::Message> held;
        while (dispatched < PUMP_ROUND_LIMIT && !g_pump_quit) {
            os::Message message;
            if (!take(message, {}, quit, input_waits))
                break;
            if (input_waits && message_is_input(message.message)) {
                held.push_back(message);
                continue;
            }
            os::message_translate(message);
            os::message_dispatch(message);
            ++dispatched;
        }
        // Posting back waits until the loop has ended; done inside it, the round would take the
        // same keys again and again. Held messages do not count as dispatched, so a round that met
        // nothing else returns 0 and pump_for pauses.
        for (const os::Message& message : held)
            (void)os::message_post(message.window, message.message, message.wparam, message.lparam);
        return dispatched;
    }

    // With ms 0 this is a single round without a pause. Otherwise rounds repeat until the time is
    // up, a quit message is met or the quit flag is set, and the result is the sum over the
    // rounds.
    int32_t pump_for(uint32_t ms, bool input_waits)
    {
        bool quit = false;
        if (ms == 0)
            return pump_round(input_waits, quit);
        const uint32_t start = tick_count_get();
        uint32_t pause = 25;
        int32_t total = 0;
        while (!g_pump_quit) {
            const int32_t n = pump_round(input_waits, quit);
            if (n == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                // Idle rounds pause 25, 27, 29 ms and so on, which keeps a long wait cheap; one
                // dispatched message returns the pause to 25 so that a busy queue is served
                // quickly.
                pause = std::min<uint32_t>(pause + 2, 100);
            } else {
                pause = 25;
                total += n;
            }
            // The time is checked after the round and its pause, so the call can overrun ms by a
            // pause or by a slow handler.
            if (quit || ticks_elapsed(start) >= ms)
                break;
        }
        return total;
    }

} // namespace

// ---- Cursors ----------------------------------------------------------------------------------------------

void wait_cursor_begin()
{
    ++g_wait_count;
    if (g_hold_count <= 0 && os::window_system_is_running())
        os::cursor_set(os::cursor_load(os::IDC_WAIT));
}

void wait_cursor_end()
{
    if (g_wait_count <= 0)
        return;
    // Inner ends of nested waits only count down; the last one passes a null cursor, which shows
    // the remembered one again.
    if (--g_wait_count == 0)
        wnd::cursor_set(os::CursorHandle {});
}

bool wait_cursor_active()
{
    return g_wait_count > 0;
}
int32_t wait_cursor_count()
{
    return g_wait_count;
}

void cursor_hold_begin()
{
    // The count is raised before the cursor is shown, because cursor_show reads it to pass over
    // the hourglass. Nested holds change nothing on screen.
    if (++g_hold_count == 1)
        wnd::cursor_set(os::CursorHandle {});
}

void cursor_hold_end()
{
    if (g_hold_count > 0 && --g_hold_count == 0)
        cursor_show();
}

bool cursor_held()
{
    return g_hold_count > 0;
}

void cursor_set(os::CursorHandle cursor)
{
    if (cursor != os::CursorHandle {})
        g_current_cursor = cursor;
    cursor_show();
}

// Only records the cursor; the screen changes at the next call that shows one.
void current_cursor_set(os::CursorHandle cursor)
{
    g_current_cursor = cursor;
}
os::CursorHandle current_cursor_get()
{
    return g_current_cursor;
}
os::CursorHandle cursor_load(int standard_cursor)
{
    return os::cursor_load(standard_cursor);
}

void WaitCursor::start()
{
    if (m_active)
        return;
    // The flag lets one token add at most 1 to the shared count, however often start is called,
    // and stop takes away only what this token added.
    m_active = true;
    wait_cursor_begin();
}

void WaitCursor::stop()
{
    if (!m_active)
        return;
    m_active = false;
    wait_cursor_end();
}

void BusyIndicator::start()
{
    if (m_busy)
        return;
    m_busy = true;
    // stop reads no_cursor again, so the owner must leave it unchanged while busy or the wait
    // count no longer balances.
    if (!no_cursor)
        wait_cursor_begin();
    taskbar_progress_state_set(1);
}

void BusyIndicator::stop()
{
    if (!m_busy)
        return;
    m_busy = false;
    if (!no_cursor)
        wait_cursor_end();
    taskbar_progress_state_set(0);
}

// ---- The taskbar ------------------------------------------------------------------------------------------

bool taskbar_init()
{
    return false;
}
bool taskbar_progress_state_set(int32_t)
{
    return false;
}
bool taskbar_progress_value_set(uint64_t, uint64_t)
{
    return false;
}
uint64_t taskbar_progress_thousandths(double fraction)
{
    const double scaled = fraction * 1000;
    // Written as a negated comparison so that NaN gives 0 as well. A fraction of 0.4567 scales to
    // 456.7 and gives 456.
    if (!(scaled > 0))
        return 0;
    return scaled >= 1000 ? 1000 : static_cast<uint64_t>(static_cast<int32_t>(scaled));
}
bool taskbar_progress_fraction_set(double fraction)
{
    return taskbar_progress_value_set(taskbar_progress_thousandths(fraction), 1000);
}

// ---- The main window and the quit flag --------------------------------------------------------------------

void main_window_handle_set(os::WindowHandle window)
{
    g_main_window = window;
}
os::WindowHandle main_window_handle_get()
{
    return g_main_window;
}
void pump_quit_set(bool quit)
{
    g_pump_quit = quit;
}
bool pump_quit_get()
{
    return g_pump_quit;
}

// ---- Message pumps
// ------------------------------------------------------------------------------------------

void key_messages_register()
{
    g_key_up_message = os::message_register("Corvane KeyUp");
    g_key_down_message = os::message_register("Corvane KeyDown");
}

// Covers the mouse, keyboard and non-client mouse ranges and the two registered key messages.
// Without the tests for 0, an unregistered id would make message 0 count as input.
bool message_is_input(uint32_t message)
{
    return (message >= os::WM_MOUSEFIRST && message <= os::WM_MOUSELAST)
        || (message >= os::WM_KEYFIRST && message <= os::WM_KEYLAST)
        || (message >= os::WM_NCMOUSEMOVE && message <= 0xAD)
        || (g_key_up_message != 0 && message == g_key_up_message)
        || (g_key_down_message != 0 && message == g_key_down_message);
}

bool message_pump_one(os::WindowHandle window)
{
    os::Message message;
    bool quit = false;
    // False also covers a quit message, which take has put back in the queue.
    if (!take(message, window, quit))
        return false;
    os::message_translate(message);
    os::message_dispatch(message);
    return true;
}

int32_t messages_pump()
{
    bool quit = false;
    return pump_round(false, quit);
}

int32_t messages_pump_noninput()
{
    bool quit = false;
    return pump_round(true, quit);
}

int32_t messages_pump_for(uint32_t ms)
{
    return pump_for(ms, false);
}
int32_t messages_pump_noninput_for(uint32_t ms)
{
    return pump_for(ms, true);
}

int32_t messages_discard(os::WindowHandle window, uint32_t first, uint32_t last)
{
    if (!os::window_system_is_running())
        return 0;
    int32_t count = 0;
    os::Message message;
    while (os::message_peek(message, window, first, last, os::PM_REMOVE)) {
        // A quit message is put back and not counted. The loop must end here, since the next peek
        // could fetch the same message again.
        if (message.message == os::WM_QUIT) {
            os::quit_post(static_cast<int>(message.wparam));
            break;
        }
        ++count;
    }
    return count;
}

void command_messages_discard()
{
    messages_discard({}, os::WM_COMMAND, os::WM_COMMAND);
}

int32_t key_messages_discard()
{
    int32_t n = messages_discard({}, os::WM_KEYFIRST, os::WM_KEYLAST);
    // An unregistered id must not reach the peek: take passes the range 0 to 0 to get any message,
    // so it would empty the whole queue.
    if (g_key_up_message != 0)
        n += messages_discard({}, g_key_up_message, g_key_up_message);
    if (g_key_down_message != 0)
        n += messages_discard({}, g_key_down_message, g_key_down_message);
    return n;
}

int32_t mouse_messages_discard()
{
    return messages_discard({}, os::WM_MOUSEFIRST, os::WM_MOUSELAST)
        + messages_discard({}, os::WM_NCMOUSEMOVE, os::WM_NCMBUTTONDBLCLK);
}

int32_t input_messages_discard()
{
    return key_messages_discard() + mouse_messages_discard();
}

bool message_post(os::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    return window != os::WindowHandle {} && os::window_system_is_running()
        && os::message_post(window, message, wparam, lparam);
}

bool message_broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    return wnd::message_post(os::HWND_BROADCAST, message, wparam, lparam);
}

// Returns the handler's result, so 0 can be its answer as well as the sign that nothing was sent.
intptr_t message_send(os::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    return window != os::WindowHandle {} && os::window_system_is_running()
        ? os::message_send(window, message, wparam, lparam)
        : 0;
}

uint32_t window_message_register(const char* name)
{
    return name != nullptr ? os::message_register(name) : 0;
}

} // namespace wnd
