// The framework commands' message display, kept apart from the control headers (whose command ids the
// command dispatch names too).

#include "framework/controls/error_box.h"
#include "framework/window/command_dispatch.h"

void message_windows_command_hooks_fill(FrameworkCommandHooks& hooks) { hooks.message_show = framework_command_message_show; }
