#pragma once
// Window classes and the one window procedure every framework window shares. The procedure turns a
// window handle back into its `WindowBase` and hands the message to the handler the message table names
// for it, else to the window's catch-all operation, else to the default procedure.
//
// A handle is tied to its object through the window's user data, which is set right after the window
// was made; messages sent while it is being made reach the default procedure. The pointer found there is
// used only when the registry of live windows holds it and the object still names the same handle, so a
// stale handle or a freed object is never touched.

#include "framework/core/string.h"
#include "framework/os/types.h"
#include "framework/os/window/window_system.h"

#include <cstdint>

class WindowBase;

inline constexpr const char* FRAMEWORK_WINDOW_CLASS = "Corvane Window/W";
inline constexpr const char* BALLOON_HELP_CLASS = "Corvane Balloon Help";
inline constexpr const char* MENU_CLASS = "Corvane Menu";
inline constexpr const char* UNCLIPPED_CONTROL_CLASS = "Corvane Unclipped Control";
inline constexpr const char* WINDOWED_CONTROL_CLASS = "Corvane Windowed Control";

inline constexpr int32_t CLASS_STYLE_DEFAULT = -1; // CS_OWNDC | CS_HREDRAW | CS_VREDRAW
inline constexpr int32_t CLASS_STYLE_POPUP = 0x20023; // the default plus CS_DROPSHADOW

// Registers a class for narrow text under its narrow (code page 1252) name. True when it was registered
// now, false when a class of that name already existed (it stays as it was). A class that cannot be
// registered, even without the drop shadow, ends the program with a fatal error. A null icon gives the
// system's application icon.
bool window_class_register(
    os::WindowProcedure procedure, const char* name, os::IconHandle icon, int32_t style);
// The same for a class of UTF-16 windows.
bool window_class_register_wide(
    os::WindowProcedure procedure, const char* name, os::IconHandle icon, int32_t style);
// True when a class of that name is registered.
bool window_class_is_registered(const char* name);

// The procedure of every framework class.
os::LResult window_procedure(os::WindowHandle window, uint32_t message, os::WParam wparam, os::LParam lparam);
// The live framework window of a handle, or null.
WindowBase* window_from_handle(os::WindowHandle window);
// The system's default behaviour for a message.
os::LResult default_window_procedure(
    os::WindowHandle window, uint32_t message, os::WParam wparam, os::LParam lparam);
