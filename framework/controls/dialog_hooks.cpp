// The hooks through which the controls open the dialogs above them.

#include "framework/controls/dialog_hooks.h"

#include "framework/window/decoration.h"

namespace {

// Keeps the one table of dialog functions that the controls share. A null entry means that no such
// dialog is installed, and the two helpers then return an empty pointer.
ControlDialogHooks g_hooks;

} // namespace

void control_dialog_hooks_set(const ControlDialogHooks& hooks)
{
    // Replaces the whole table, so entries left null are cleared too.
    g_hooks = hooks;
}

const ControlDialogHooks& control_dialog_hooks()
{
    return g_hooks;
}

std::unique_ptr<WaitScope> wait_scope_open(WindowBase* owner, const String& caption, const String& text)
{
    return g_hooks.wait_open ? g_hooks.wait_open(owner, caption, text) : nullptr;
}

std::unique_ptr<Decoration> busy_animation_start(WindowBase* window)
{
    return window && g_hooks.busy_animation_start ? g_hooks.busy_animation_start(*window) : nullptr;
}
