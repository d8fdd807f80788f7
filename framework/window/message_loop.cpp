// The modal message loop: the program's main loop and every modal window's loop.
//
//   idle phase:     take any waiting message and dispatch it; with none waiting, call the window's idle
//                   operation; when it reports no more work, block.
//   blocking phase: wait for the next message and dispatch it; "Corvane End-Idle Message" is not
//                   dispatched but sends the loop back to the idle phase, and so does the window's
//                   idle_request (seen before the next message, whichever loop ran meanwhile).
//
// The loop never sleeps or polls on a timer of its own: once idle work is done it waits in the window
// system until a message comes. Whoever hands a window work that needs idle processing posts the
// End-Idle message (idle_resume_post). Before every message the loop checks that its window still
// lives, has its handle and is not closing, and that the framework is not shutting down.

#include "framework/core/fatal_error.h"
#include "framework/window/framework_gui.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base.h"

#include <algorithm>

namespace {

constexpr int32_t FIRST_RUN_PUMP_LIMIT = 100;
uint32_t g_startup_duration_ms = 0;
int32_t g_loops_running = 0;

// Counts a running loop for as long as it runs.
class LoopCount {
public:
    LoopCount() { ++g_loops_running; }
    ~LoopCount() { --g_loops_running; }
    LoopCount(const LoopCount&) = delete;
    LoopCount& operator=(const LoopCount&) = delete;
};

bool loop_must_end(const WindowBase* window)
{
    return !WindowBase::is_valid(window) || !window->has_handle() || window->is_closing()
        || framework_shutting_down_get();
}

void dispatch(const os::Message& message)
{
    os::message_translate(message);
    os::message_dispatch(message);
}

// The first run in the process: what start-up left waiting is handled before the time is taken.
void first_run_pump()
{
    os::Message message;
    for (int32_t i = 0; i < FIRST_RUN_PUMP_LIMIT && os::message_peek(message, {}, 0, 0, os::PM_REMOVE); ++i) {
        if (message.message == os::WM_QUIT) {
            os::quit_post(int(message.wparam));
            break;
        }
        dispatch(message);
    }
}

} // namespace

uint32_t startup_duration_get()
{
    return g_startup_duration_ms;
}

int32_t WindowBase::message_loops_running_get()
{
    return g_loops_running;
}

int32_t WindowBase::message_loop_run()
{
    if (!has_handle())
        return 0;
    if (framework_unattended_get()) {
        // Nobody can answer it: the window closes as if cancelled.
        framework_unattended_report(*this, "a window that waits for the user, closed unanswered");
        (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
        return 0;
    }
    const LoopCount counted;
    if (g_startup_duration_ms == 0) {
        first_run_pump();
        g_startup_duration_ms = std::max<uint32_t>(1, os::tick_count_get() - start_tick_get());
        if (!is_valid(this))
            return 0;
    }
    // A fade begun before the loop runs ends first.
    fade_wait();
    if (!is_valid(this))
        return 0;
    const uint32_t end_idle = end_idle_message_get();
    bool idling = true;
    os::Message message;
    for (;;) {
        if (loop_must_end(this))
            return 0;
        // Idle work asked for while another loop ran (or during the last message).
        if (m_idle_requested) {
            m_idle_requested = false;
            idling = true;
        }
        if (idling && !fatal_error_active()) {
            if (os::message_peek(message, {}, 0, 0, os::PM_REMOVE)) {
                if (message.message == os::WM_QUIT)
                    return int32_t(message.wparam);
                if (end_idle == 0 || message.message != end_idle)
                    dispatch(message);
                continue;
            }
            if (!idle())
                idling = false;
            continue;
        }
        int got = os::message_get(message);
        if (got <= 0)
            return int32_t(message.wparam);
        if (end_idle != 0 && message.message == end_idle) {
            idling = true;
            continue;
        }
        dispatch(message);
    }
}
