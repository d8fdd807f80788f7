/*
 * Connects the window layer to the framework by storing its functions in the caller's hook table;
 * the menu window's own hooks are installed in the same call.
 */
#include "framework/window/window_layer.h"

#include "framework/window/command_dispatch.h"
#include "framework/window/framework_gui.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu_window.h"

namespace {

void key_tables_and_hotkeys_fill()
{
    // Both steps share one hook, with the key tables filled first.
    key_tables_fill();
    hotkeys_default_add();
}

} // namespace

void window_layer_hooks_fill(FrameworkGuiHooks& hooks)
{
    hooks.key_tables_fill = key_tables_and_hotkeys_fill;
    hooks.keyboard_hook = keyboard_hook_proc;
    hooks.command_handler_add = interface_command_handler_add;
    hooks.framework_worker_stop = framework_worker_stop_and_wait;
    menu_window_shutdown_hook_fill(hooks);
    menu_window_hooks_install();
}
