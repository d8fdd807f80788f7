#pragma once

#include <cstdint>

// Keeping the window alive while the GUI thread waits for something (a worker, a child process):
// dispatches the calling thread's pending window messages, at most 100 per call, without waiting for
// more. With drop_input, keyboard and mouse messages are taken and thrown away. A WM_QUIT met on the way
// is put back for the loop that owns it and ends the round. Nothing (0) on a thread other than the GUI
// thread or without a running window system. Gives the number dispatched.
int32_t messages_pump_pending(bool drop_input);
