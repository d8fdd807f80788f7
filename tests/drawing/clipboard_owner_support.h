#pragma once

// A child process that owns the X clipboard answers the requests of others until its parent writes to
// `quit_fd`; then it ends.

#include "framework/os/window/window_system.h"

#include <poll.h>
#include <unistd.h>

namespace clipboard_test {

[[noreturn]] inline void serve_until_told(int quit_fd)
{
    for (;;) {
        os::Message m;
        while (os::message_peek(m, {}, 0, 0, os::PM_REMOVE))
            os::message_dispatch(m);
        pollfd fd { quit_fd, POLLIN, 0 };
        if (poll(&fd, 1, 2) > 0)
            break;
    }
    os::window_system_stop();
    _exit(0);
}

} // namespace clipboard_test
