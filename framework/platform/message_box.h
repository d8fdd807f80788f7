#pragma once

#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>

// The system message box: a caption, a text, a set of answer buttons and an icon chosen by a type word,
// and the answer the user gave, optionally ending by itself after a time-out. The box itself is the
// framework's own message window, which the controls layer installs as the display at start-up
// (message_windows_install). Without a display installed, or before the window system runs, nobody can
// see the box: the text goes to standard error and the call answers at once as a box left alone would,
// MB_TIMEDOUT when a time-out was given, else the answer of closing it without a choice (see
// MessageBoxButtons::dismissed).

// The type word: the button set in the low four bits, the icon in the next four, the default button
// in the next four.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONHAND = 0x10; // also the error and stop icon
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30; // also the warning icon
inline constexpr uint32_t MB_ICONASTERISK = 0x40; // also the information icon
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x0;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFMASK = 0xF00;

// The answers.
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;
inline constexpr int32_t IDABORT = 3;
inline constexpr int32_t IDRETRY = 4;
inline constexpr int32_t IDIGNORE = 5;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;
inline constexpr int32_t IDTRYAGAIN = 10;
inline constexpr int32_t IDCONTINUE = 11;
inline constexpr int32_t MB_TIMEDOUT = 32000; // nobody answered before the time-out

// No time-out: 0 or this.
inline constexpr uint32_t MESSAGE_BOX_NO_TIMEOUT = 0xFFFFFFFF;

// The buttons of a type word, left to right, as their answers.
struct MessageBoxButtons {
    int32_t answers[3] {};
    int32_t count = 0;
    int32_t default_index = 0; // the default button (the first when the type names one it lacks)
    // The answer of a box closed without a choice: Esc and the Close button on the boxes that allow it
    // (closable: those with a Cancel button, and the OK box); for the others, the refusing answer
    // (No, Abort), which is also what a box that nobody can see gives.
    int32_t dismissed = 0;
    bool closable = false;
};
// False, with ERROR_INVALID_MSGBOX_STYLE, for a type word whose button set is unknown.
bool message_box_buttons_get(uint32_t type, MessageBoxButtons& out);

// Shows the box (UTF-16 texts) and gives the answer; the time-out in milliseconds. 0, with the last
// error, for an unknown button set.
int32_t message_box_wide(
    os::WindowHandle owner, const String& text, const String& caption, uint32_t type, uint32_t timeout_ms);
// The same for narrow texts in a code page.
int32_t message_box_narrow(os::WindowHandle owner, const String& text, const String& caption, uint32_t type,
    uint32_t timeout_ms, int code_page);
// Narrow texts in the ANSI code page, no time-out.
int32_t message_box_plain(os::WindowHandle owner, const String& text, const String& caption, uint32_t type);

// The display behind message_box_wide: shows the box and gives its answer, or MESSAGE_BOX_NOT_SHOWN
// when it cannot be shown now (the call then answers as the unseen box above). The type word it gets
// is known to be valid.
inline constexpr int32_t MESSAGE_BOX_NOT_SHOWN = -1;
using MessageBoxDisplay = int32_t (*)(
    os::WindowHandle owner, const String& text, const String& caption, uint32_t type, uint32_t timeout_ms);
// Null removes it; gives the previous one.
MessageBoxDisplay message_box_display_set(MessageBoxDisplay display);
