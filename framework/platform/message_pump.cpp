#include "framework/os/window/window_system.h"
#include "framework/platform/message_pump_internal.h"

namespace {

constexpr int32_t PUMP_ROUND_LIMIT = 100;

bool is_input(std::uint32_t message)
{
    return (message >= os::WM_KEYFIRST && message <= os::WM_KEYLAST)
        || (message >= os::WM_MOUSEFIRST && message <= os::WM_MOUSELAST);
}

} // namespace

int32_t messages_pump_pending(bool drop_input)
{
    if (!os::window_system_is_running())
        return 0;
    int32_t dispatched = 0;
    os::Message message;
    while (dispatched < PUMP_ROUND_LIMIT && os::message_peek(message, {}, 0, 0, os::PM_REMOVE)) {
        if (message.message == os::WM_QUIT) {
            os::quit_post(static_cast<int>(message.wparam));
            break;
        }
        if (drop_input && is_input(message.message))
            continue;
        os::message_translate(message);
        os::message_dispatch(message);
        ++dispatched;
    }
    return dispatched;
}
