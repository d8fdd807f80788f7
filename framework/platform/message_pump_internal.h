#pragma once

#include <cstdint>

// Keeping the window alive while the GUI thread waits for something (a worker, a child process):
// dispatches the calling thread's pending window messages, at most 100 per call, without waiting for
// more. With input_waits, keyboard and mouse input stays in the queue, in its order, for the loop that
// runs once the wait is over: what a person types or clicks meanwhile acts only then, and is not lost.
// A WM_QUIT met on the way is put back for the loop that owns it and ends the round. Nothing (0) on a
// thread other than the GUI thread or without a running window system. Gives the number dispatched.
int32_t messages_pump_pending(bool input_waits);
