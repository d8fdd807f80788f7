#pragma once

#include "framework/core/string.h"

#include <cstdint>

// The message boxes and questions of the persistence layer, shown by whoever draws windows. The window
// layer installs its display at start-up; until then (and in programs without a display) an error or
// notice goes to the standard error stream and a question takes its cautious answer (Cancel).
enum UserNoticeKind : int32_t {
    NOTICE_ERROR = 0, // OK button, error icon
    NOTICE_INFORMATION = 1, // OK button
    NOTICE_OK_CANCEL = 2, // a question
    NOTICE_YES_NO_CANCEL = 3, // a question
    // Whether to save over what another program saved in the file since it was read or saved here:
    // NOTICE_SAVE_OVER_TEXT (NOTICE_ANSWER_YES), NOTICE_OPEN_THEIRS_TEXT (NOTICE_ANSWER_NO) or Cancel,
    // the default answer, which loses nothing.
    NOTICE_SAVE_OVER_OPEN_CANCEL = 4,
};

// The answers of NOTICE_SAVE_OVER_OPEN_CANCEL (a backquote marks the mnemonic).
inline constexpr const char* NOTICE_SAVE_OVER_TEXT = "`Save over it";
inline constexpr const char* NOTICE_OPEN_THEIRS_TEXT = "`Open their version";

enum UserNoticeAnswer : int32_t {
    NOTICE_ANSWER_OK = 1,
    NOTICE_ANSWER_CANCEL = 2,
    NOTICE_ANSWER_YES = 6,
    NOTICE_ANSWER_NO = 7,
};

// text and caption are UTF-8.
using UserNoticeHook
    = int32_t (*)(const String& text, const String& caption, UserNoticeKind kind, void* data);

// Null goes back to the standard error stream.
void user_notice_hook_set(UserNoticeHook hook, void* data);
int32_t user_notice_show(const String& text, const String& caption, UserNoticeKind kind);
