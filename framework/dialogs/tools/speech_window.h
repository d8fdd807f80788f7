#pragma once
// The speech window: reads a text aloud through the system's voice (espeak-ng behind the platform's
// speech service) while a small wait window shows "Speaking..." with skip back, pause, stop and skip
// ahead. It closes by itself when the voice has finished; closing it early stops the voice at once.

#include "framework/controls/push_button.h"
#include "framework/dialogs/windows/wait_window.h"

#include <cstdint>

namespace speech_command {
inline constexpr int32_t SKIP_BACK = 11179;
inline constexpr int32_t PAUSE = 11166;
inline constexpr int32_t STOP = 11140;
inline constexpr int32_t SKIP_AHEAD = 11180;
} // namespace speech_command

inline constexpr uint32_t TIMER_SPEECH_POLL = 11407;
inline constexpr uint32_t SPEECH_POLL_MS = 333;

class SpeechWindow : public WaitWindow {
public:
    SpeechWindow();
    ~SpeechWindow() override;

    bool paused_get() const { return m_paused; }
    // Four button widths and six gaps.
    int32_t width_wanted();
    ButtonControl& pause_button_get() { return m_pause; }
    ButtonControl& stop_button_get() { return m_stop; }
    ButtonControl& skip_back_button_get() { return m_skip_back; }
    ButtonControl& skip_ahead_button_get() { return m_skip_ahead; }

    bool command(int32_t id, os::LParam argument) override;
    void timer(uint32_t id) override;
    void build() override;
    void after_layout() override;
    bool button_pressed(Control* control) override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    void on_close() override;

private:
    ButtonControl m_skip_back;
    ButtonControl m_pause;
    ButtonControl m_stop;
    ButtonControl m_skip_ahead;
    bool m_paused = false;
};

// A hook called with each speech window once it is open (tests drive it from there).
using SpeechWindowStartHook = void (*)(SpeechWindow& window);
void speech_window_start_hook_set(SpeechWindowStartHook hook);

// Speaks a UTF-16 text with the speech window open until the voice is done or the user stops it. When
// the system cannot speak, says so ("Speak") and answers false without opening the window.
bool speech_window_run(WindowBase* caller, const String& text);
// The same for narrow text (the ANSI code page); false when it cannot be converted.
bool speech_window_run_narrow(WindowBase* caller, const String& text);
