#pragma once
// What long operations on the user-interface thread use to stay alive: the counted wait cursor with
// its holds, the WaitCursor and BusyIndicator tokens, the taskbar busy state, message pumps that
// dispatch everything or drop the user's input, and the program's main window and quit flag.
// All state belongs to the user-interface thread. The names live in namespace wnd beside the window
// wrappers, apart from the platform layer's own cursor and message calls.

#include "framework/os/types.h"

#include <cstdint>

namespace wnd {

// ---- Cursors ----------------------------------------------------------------------------------------------

void wait_cursor_begin();
// Nothing when no wait is counted; ending the last one puts back the cursor last asked for.
void wait_cursor_end();
bool wait_cursor_active();
int32_t wait_cursor_count();
// While a hold is active the normal cursor shows even though waits are counted.
void cursor_hold_begin();
void cursor_hold_end();
bool cursor_held();
// A null cursor means the current one; it is remembered, and shown unless a wait shows the hourglass.
void cursor_set(os::CursorHandle cursor);
void current_cursor_set(os::CursorHandle cursor);
os::CursorHandle current_cursor_get();
os::CursorHandle cursor_load(int standard_cursor);

class WaitCursor {
public:
    void start();
    // Safe to call twice.
    void stop();
    bool is_active() const { return m_active; }

private:
    bool m_active = false;
};

class BusyIndicator {
public:
    void start();
    void stop();
    bool is_busy() const { return m_busy; }
    // Set by the owner when the busy state is to show on the taskbar only.
    bool no_cursor = false;

private:
    bool m_busy = false;
};

// ---- The taskbar ------------------------------------------------------------------------------------------
// No Linux desktop shows progress on a taskbar button: these report false and change nothing.
bool taskbar_init();
bool taskbar_progress_state_set(int32_t state);
bool taskbar_progress_value_set(uint64_t done, uint64_t total);
bool taskbar_progress_fraction_set(double fraction);
// The value of a fraction out of 1000: (int)(fraction x 1000) clamped to 0..1000.
uint64_t taskbar_progress_thousandths(double fraction);

// ---- The main window and the quit flag --------------------------------------------------------------------

void main_window_handle_set(os::WindowHandle window);
os::WindowHandle main_window_handle_get();
// Set when the program closes down: every pump and loop stops.
void pump_quit_set(bool quit);
bool pump_quit_get();

// ---- Message pumps
// ------------------------------------------------------------------------------------------

// Registers "Corvane KeyUp" and "Corvane KeyDown", which count as input.
void key_messages_register();
bool message_is_input(uint32_t message);
// One message for the window (none: any window of the thread) translated and dispatched; false when none
// was waiting.
bool message_pump_one(os::WindowHandle window);
// Pumps until no message is left, the quit flag is set or 100 were dispatched; the number dispatched.
// The non-input pumps leave keys and clicks waiting in the queue, in their order, for the loop that
// runs next (they never throw a person's input away).
int32_t messages_pump();
int32_t messages_pump_noninput();
// Pumping rounds for `ms` milliseconds, pausing 25 ms (growing by 2 up to 100) after idle rounds.
int32_t messages_pump_for(uint32_t ms);
int32_t messages_pump_noninput_for(uint32_t ms);

// Removes queued messages in [first, last] without dispatching them; the number removed.
int32_t messages_discard(os::WindowHandle window, uint32_t first, uint32_t last);
void command_messages_discard();
int32_t key_messages_discard();
int32_t mouse_messages_discard();
int32_t input_messages_discard();

bool message_post(os::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Posts to every top-level framework window of every process (registered messages only elsewhere).
bool message_broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t message_send(os::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
uint32_t window_message_register(const char* name);

} // namespace wnd
