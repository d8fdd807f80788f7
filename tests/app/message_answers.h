#pragma once
// Messages no test waits for: each message window shown is written down (as UTF-8) and answered with
// its first answer, so a test goes on as if a user had pressed the default button.

#include "app/library/song_text.h"
#include "framework/controls/message_window.h"

#include <string>
#include <vector>

namespace message_answers {

inline std::vector<std::string>*& target()
{
    static std::vector<std::string>* into = nullptr;
    return into;
}

// From now on every message shown lands in `into` and is answered; `stop` ends it.
inline void answer_first(std::vector<std::string>& into)
{
    target() = &into;
    message_window_shown_hook_set([](MessageWindow& window) {
        const String text = window.message_pane().text_get();
        if (std::vector<std::string>* seen = target())
            seen->push_back(
                window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    });
}

inline void stop()
{
    message_window_shown_hook_set(nullptr);
    target() = nullptr;
}

} // namespace message_answers
