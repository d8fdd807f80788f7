/*
 * Takes waiting window messages off the queue one by one, translates and dispatches them, and
 * stops at a fixed limit so that a steady stream cannot hold the caller.
 */
#include "framework/os/window/window_system.h"
#include "framework/platform/message_pump_internal.h"

namespace {

constexpr int32_t PUMP_ROUND_LIMIT = 100;

} // namespace

int32_t messages_pump_pending(bool input_waits)
{
    if (!os::window_system_is_running())
        return 0;
    const uint32_t flags = os::PM_REMOVE | (input_waits ? os::PM_QS_NONINPUT | os::PM_INPUT_WAITS : 0);
    int32_t dispatched = 0;
    os::Message message;
    while (dispatched < PUMP_ROUND_LIMIT && os::message_peek(message, {}, 0, 0, flags)) {
        if (message.message == os::WM_QUIT) {
            // Leaves at once after posting, since another peek could fetch the same quit again
            // without ever counting towards the limit.
            os::quit_post(static_cast<int>(message.wparam));
            break;
        }
        os::message_translate(message);
        os::message_dispatch(message);
        ++dispatched;
    }
    return dispatched;
}
