// Whether the clipboard's owner answers in time: the bounded wait of readers that must not hang on a
// program that holds the clipboard without serving it.

#include "framework/os/window/clipboard.h"
#include "framework/os/window/window_system_internal.h"

namespace os {

using namespace detail;

bool clipboard_owner_answers(int timeout_ms)
{
    State* s = state_get();
    return s != nullptr && s->backend->clipboard_owner_answers(timeout_ms);
}

} // namespace os
