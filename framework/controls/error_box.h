#pragma once
// Errors that reach the user, shown in the framework's message windows: the error boxes (narrow and
// UTF-16, with a ready text or a printf-style format), the system error box with the thread's last
// error, and the installation of the message windows behind the lower layers' displays (fatal errors,
// printer errors, the low-resources warning, WindowBase::message_show and the framework commands).
//
// `icon` is an icon kind of the message-window flags (message_flags::ICON_..., 0 for none). These
// routines never fail toward their caller.

#include "framework/core/string.h"

#include <cstdarg>
#include <cstdint>

class WindowBase;

// Messages longer than this go to the long message window.
inline constexpr int32_t ERROR_BOX_SHORT_LIMIT = 1024;
// The system error box is shown at most this many times in the life of the process.
inline constexpr int32_t SYSTEM_ERROR_BOX_LIMIT = 15;

void error_box_show(WindowBase* owner, uint32_t icon, const String& message, const char* caption);
void error_box_text_show(WindowBase* owner, const String& message, const char* caption);
void error_box_format(WindowBase* owner, uint32_t icon, const char* format, ...);
void error_box_format_v(WindowBase* owner, uint32_t icon, const char* format, va_list arguments);
void error_box_printf(WindowBase* owner, const char* format, ...);
void error_box_printf_v(WindowBase* owner, const char* format, va_list arguments);
void error_box_show_wide(
    WindowBase* owner, uint32_t icon, const String& message_wide, const char16_t* caption);
void error_box_text_show_wide(WindowBase* owner, const String& message_wide, const char16_t* caption);
void error_box_format_wide(WindowBase* owner, uint32_t icon, const char16_t* format, ...);
void error_box_format_wide_v(WindowBase* owner, uint32_t icon, const char16_t* format, va_list arguments);
void error_box_printf_wide(WindowBase* owner, const char16_t* format, ...);
void error_box_printf_wide_v(WindowBase* owner, const char16_t* format, va_list arguments);

// The thread's last system error in a message window; false (nothing shown) when its text is empty.
bool system_error_show(const char* caption, WindowBase* owner, uint32_t icon);
// How many system error boxes were asked for so far (for tests).
int32_t system_error_show_count_get();

// Installs the message windows behind the displays of the lower layers: the fatal-error displays, the
// printer error display, the low-resources warning, the system message box and WindowBase::message_show.
// dialogs_install calls it with the dialogs' own installs; the application's start-up calls that before
// framework_gui_init.
void message_windows_install();

// The installed displays, for callers that show them directly.
void fatal_error_message_show(const char* text);
void fatal_error_message_show_wide(const char16_t* text);
void resources_low_message_show(const char* title, const char* text);
