#pragma once
// The window layer's own steps of start-up and shutdown: the key tables with the start-up hotkeys, the
// thread keyboard hook, the interface command handler and the framework worker's stop.

struct FrameworkGuiHooks;

// Fills the window layer's hooks; the caller installs them with framework_gui_hooks_set.
void window_layer_hooks_fill(FrameworkGuiHooks& hooks);
