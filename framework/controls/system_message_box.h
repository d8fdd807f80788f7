#pragma once
// The system message box of the platform layer (message_box_wide and its narrow forms) shown as one of
// our own message windows: the type word's buttons, icon and default button, and a time-out carried
// out by a timer on the window. message_windows_install installs it.

#include "framework/controls/message_window.h"
#include "framework/platform/message_box.h"

// Closes a system message box that nobody answered in time.
inline constexpr uint32_t TIMER_MESSAGE_BOX_TIMEOUT = 11120;

class SystemMessageWindow : public MessageWindow {
public:
    // The answers, icon and default button of a valid type word.
    SystemMessageWindow(uint32_t type, uint32_t timeout_ms);
    ~SystemMessageWindow() override;

    // Runs it and gives the type word's answer: the chosen button's, MB_TIMEDOUT when the time ran
    // out, the dismissed answer when it was closed without a choice.
    int32_t answer_run(WindowBase* owner, const String& caption, const String& text);

    // Nobody to answer: the box is dismissed, which gives its refusing answer.
    int32_t unattended_answer_get() const override { return MESSAGE_ANSWER_CANCELLED; }
    void build() override;
    void activate_on_open() override;
    void timer(uint32_t id) override;

private:
    MessageBoxButtons m_buttons;
    uint32_t m_type = 0;
    uint32_t m_timeout_ms = 0;
    bool m_timed_out = false;
};

// The display of message_box_wide: MESSAGE_BOX_NOT_SHOWN before the window system runs.
int32_t system_message_box_show(
    os::WindowHandle owner, const String& text, const String& caption, uint32_t type, uint32_t timeout_ms);
