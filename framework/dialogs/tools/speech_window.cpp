// The speech window over the platform's voice: its buttons, the poll that closes it when the voice is
// done, pause and sentence skipping, and the stop on every close.

#include "framework/dialogs/tools/speech_window.h"

#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/core/code_page.h"
#include "framework/dialogs/bars/tool_icons.h"
#include "framework/platform/speech.h"
#include "framework/window/keyboard.h"

namespace {

// Starts the voice and then shows a small wait window for as long as it speaks. A repeating timer
// asks the voice whether it is still busy and closes the window when it is not, while clicks and
// hotkeys meet in one command handler that pauses, skips or closes. The close handler stops the
// voice and lifts the pause, so the speech service does not carry state over into the next window.
// The runner fixes the order: speak, open, widen to fit the buttons, call the hook, then run.
SpeechWindowStartHook g_speech_window_start_hook = nullptr;

constexpr int32_t GLYPH_SKIP_BACK = 33;
constexpr int32_t GLYPH_PAUSE = 16;
constexpr int32_t GLYPH_PAUSED = 23;
constexpr int32_t GLYPH_STOP = 8;
constexpr int32_t GLYPH_SKIP_AHEAD = 34;
constexpr int32_t SPEECH_WAIT_FLAGS = wait_flags::OWN_CLOSE | wait_flags::ABORT_AT_ONCE;

void entry_add(ControlPositionList& list, Control* control, uint32_t flags)
{
    ControlPosition entry;
    entry.control = control;
    entry.flags = flags;
    list.add(entry);
}

void button_make(ButtonControl& button, int32_t glyph, int32_t id, const char* tip)
{
    button.setup("", nullptr, id, nullptr);
    button.icon_set(glyph);
    button.balloon_help_set(nullptr, tip, nullptr, 0);
}

} // namespace

void speech_window_start_hook_set(SpeechWindowStartHook hook)
{
    g_speech_window_start_hook = hook;
}

SpeechWindow::SpeechWindow()
{
    icon_set(&tool_icon_get(ToolIcon::Speech));
    button_make(
        m_skip_back, GLYPH_SKIP_BACK, speech_command::SKIP_BACK, "Skip back to the previous sentence.");
    button_make(m_pause, GLYPH_PAUSE, speech_command::PAUSE, "Pause/unpause the speech.");
    button_make(m_stop, GLYPH_STOP, speech_command::STOP, "Stop speaking.");
    button_make(
        m_skip_ahead, GLYPH_SKIP_AHEAD, speech_command::SKIP_AHEAD, "Skip ahead to the next sentence.");
    for (ButtonControl* button : { &m_skip_back, &m_pause, &m_stop, &m_skip_ahead })
        button->font_scale_set(3.0);
    // Both hotkeys send the same command ids that the command handler serves for the buttons,
    // apart from abort, which has no button of its own.
    hotkey_add(KEY_ESCAPE, 0, COMMAND_ABORT);
    hotkey_add(KEY_PAUSE, 0, speech_command::PAUSE);
}

SpeechWindow::~SpeechWindow() = default;

void SpeechWindow::build()
{
    WaitWindow::build();
    for (ButtonControl* button : { &m_skip_back, &m_pause, &m_stop, &m_skip_ahead })
        button->window_set(this);
    // The poll starts with the window and runs until on_close kills it.
    timer_set(SPEECH_POLL_MS, TIMER_SPEECH_POLL);
}

void SpeechWindow::after_layout()
{
    if (!has_handle())
        return;
    ControlPositionList list;
    entry_add(list, &text_pane(), ROW_NEW | ROW_STRETCH_VERTICAL);
    // Skip back opens the second row; the next three lack ROW_NEW and so follow it on the same
    // line, below the text pane that takes the spare height.
    entry_add(list, &m_skip_back, ROW_NEW | ROW_FIXED_WIDTH | ROW_NO_WRAP);
    for (ButtonControl* button : { &m_pause, &m_stop, &m_skip_ahead })
        entry_add(list, button, ROW_FIXED_WIDTH | ROW_NO_WRAP);
    controls_arrange_list(ARRANGE_GROW_WINDOW, list);
}

int32_t SpeechWindow::width_wanted()
{
    int32_t buttons = 0;
    for (ButtonControl* button : { &m_skip_back, &m_pause, &m_stop, &m_skip_ahead })
        buttons += button->width_preferred_get();
    // With buttons 40 wide and a gap of 8 this gives 160 + 48 = 208.
    return buttons + 6 * gap_get();
}

bool SpeechWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case speech_command::PAUSE:
        // The flag flips first, so one command both pauses and resumes, and the voice and the icon
        // are then set from the same new value.
        m_paused = !m_paused;
        speech_pause_set(m_paused);
        m_pause.icon_set(m_paused ? GLYPH_PAUSED : GLYPH_PAUSE);
        m_pause.invalidate();
        return true;
    case speech_command::SKIP_BACK:
    case speech_command::SKIP_AHEAD:
        speech_skip(id == speech_command::SKIP_AHEAD ? 1 : -1);
        return true;
    case speech_command::STOP:
        (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
        return true;
    case COMMAND_ABORT:
        // The mark is set before the close, so that an abort can be told from Stop, which closes
        // in the same way without it.
        aborted_set(true);
        (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
        return true;
    default:
        return WaitWindow::command(id, argument);
    }
}

void SpeechWindow::timer(uint32_t id)
{
    if (id != TIMER_SPEECH_POLL) {
        WaitWindow::timer(id);
        return;
    }
    // A paused voice keeps its queue: the window stays until the text has been spoken.
    if (!speech_is_busy())
        (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
}

bool SpeechWindow::button_pressed(Control* control)
{
    for (ButtonControl* button : { &m_skip_back, &m_pause, &m_stop, &m_skip_ahead })
        if (control == button) {
            // The click takes the id given in button_make and goes through command, so mouse and
            // keyboard share one path. Stop closes the window in there, so nothing of the window
            // is touched afterwards.
            command(button->command_get(BUTTON_CLICK), 0);
            return true;
        }
    return WaitWindow::button_pressed(control);
}

bool SpeechWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    if (key == KEY_ESCAPE && (modifiers & KEY_MODIFIER_MASK) == 0) {
        command(COMMAND_ABORT, 0);
        return true;
    }
    return WaitWindow::key_unhandled(key, modifiers);
}

void SpeechWindow::on_close()
{
    // The order matters: the poll ends first so it cannot ask for another close, and the voice is
    // stopped before the pause is lifted, or a paused text could be heard again for a moment. A
    // pause left set would disagree with the next window, which starts with m_paused false.
    timer_kill(TIMER_SPEECH_POLL);
    speech_stop();
    speech_pause_set(false);
    WaitWindow::on_close();
}

bool speech_window_run(WindowBase* caller, const String& text)
{
    // Speaking begins before the window exists, so the first poll finds a voice already at work,
    // and a failure needs nothing but the message.
    if (!speech_speak(text)) {
        message_box_show(
            String("Speak"), String("The operating system is not capable of speaking."), 0, caller, 0);
        return false;
    }
    SpeechWindow window;
    window.open(caller, String("Speak"), String("Speaking..."), SPEECH_WAIT_FLAGS);
    // The four buttons stand in one row: the window is as wide as they are with their gaps.
    if (window.has_handle()) {
        const Size client = window.client_size_get();
        if (client.width < window.width_wanted())
            window.client_size_set(Size { window.width_wanted(), client.height });
    }
    if (g_speech_window_start_hook && window.has_handle())
        g_speech_window_start_hook(window);
    // The hook may have closed the window, so the handle is checked again. The answer is true even
    // after an abort: it says that speaking began.
    if (window.has_handle())
        window.run();
    return true;
}

bool speech_window_run_narrow(WindowBase* caller, const String& text)
{
    String wide;
    // A failed conversion returns before anything is spoken or shown, without a message.
    if (!string_multibyte_to_wide(text, wide, CP_ACP))
        return false;
    return speech_window_run(caller, wide);
}
