// The system message box as a message window.

#include "framework/controls/system_message_box.h"

#include "framework/controls/push_button.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_class.h"

using namespace message_flags;

namespace {

// Translates a message box type word into a message window and its result back into a standard
// answer code. The constructor decodes the word into m_buttons and adds one button per answer in
// the same order, so the index that run_wide returns also finds the answer in that array. With a
// time-out, build starts a timer whose handler sets a flag and closes the box, and answer_run
// tests that flag before the index.
uint32_t icon_kind_of(uint32_t type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return ICON_ERROR;
    case MB_ICONQUESTION:
        return ICON_QUESTION;
    case MB_ICONEXCLAMATION:
        return ICON_WARNING;
    case MB_ICONASTERISK:
        return ICON_INFORMATION;
    default:
        return 0;
    }
}

void answer_button_add(MessageWindow& window, int32_t answer)
{
    switch (answer) {
    case IDOK:
        window.answer_ok_add(ANSWER_STYLE_IMAGE);
        break;
    case IDCANCEL:
        window.answer_cancel_add(ANSWER_STYLE_IMAGE);
        break;
    case IDABORT:
        window.answer_abort_add(ANSWER_STYLE_IMAGE);
        break;
    case IDRETRY:
        window.answer_retry_add(ANSWER_STYLE_IMAGE);
        break;
    case IDIGNORE:
        window.answer_ignore_add(ANSWER_STYLE_IMAGE);
        break;
    case IDYES:
        window.answer_yes_add(ANSWER_STYLE_IMAGE);
        break;
    case IDNO:
        window.answer_no_add(ANSWER_STYLE_IMAGE);
        break;
    case IDCONTINUE:
        window.answer_continue_add(ANSWER_STYLE_IMAGE);
        break;
    case IDTRYAGAIN: {
        MessageAnswer again;
        again.label = String("`Try Again");
        window.answer_add(again);
        break;
    }
    default:
        // An answer without a case adds no button, which would shift the later buttons against
        // m_buttons.answers; a new answer code needs a case here.
        break;
    }
}

} // namespace

// MESSAGE_BOX_NO_TIMEOUT is stored as 0, and build starts no timer for 0.
SystemMessageWindow::SystemMessageWindow(uint32_t type, uint32_t timeout_ms)
    : m_type(type)
    , m_timeout_ms(timeout_ms == MESSAGE_BOX_NO_TIMEOUT ? 0 : timeout_ms)
{
    (void)message_box_buttons_get(type, m_buttons);
    for (int32_t i = 0; i < m_buttons.count; ++i)
        answer_button_add(*this, m_buttons.answers[i]);
    if (ButtonControl* chosen = answer_get(m_buttons.default_index))
        chosen->default_set(true);
}

SystemMessageWindow::~SystemMessageWindow() = default;

int32_t SystemMessageWindow::answer_run(WindowBase* owner, const String& caption, const String& text)
{
    uint32_t flags = icon_kind_of(m_type);
    if (m_buttons.closable)
        flags |= CANCELLABLE | CLOSE_ALLOWED;
    m_timed_out = false;
    const int32_t result = run_wide(owner, caption, text, flags);
    // Tested first, because the timer closes the box with the same cancelled answer as a
    // dismissal.
    if (m_timed_out)
        return MB_TIMEDOUT;
    // With the answers abort, retry and ignore, result 1 gives IDRETRY; a result outside the array
    // gives the dismissed answer.
    if (result >= 0 && result < m_buttons.count)
        return m_buttons.answers[result];
    return m_buttons.dismissed;
}

void SystemMessageWindow::build()
{
    MessageWindow::build();
    if (m_timeout_ms > 0)
        timer_set(m_timeout_ms, TIMER_MESSAGE_BOX_TIMEOUT);
}

void SystemMessageWindow::activate_on_open()
{
    MessageWindow::activate_on_open();
    // Done after the base class's activation, so that the default button ends up with the focus.
    if (ButtonControl* chosen = answer_get(m_buttons.default_index); chosen && is_valid(this))
        focus_set(chosen, true);
}

void SystemMessageWindow::timer(uint32_t id)
{
    if (id != TIMER_MESSAGE_BOX_TIMEOUT) {
        MessageWindow::timer(id);
        return;
    }
    // A timer repeats until it is killed, and this one must fire only once.
    timer_kill(TIMER_MESSAGE_BOX_TIMEOUT);
    m_timed_out = true;
    answer_close(MESSAGE_ANSWER_CANCELLED);
}

int32_t system_message_box_show(
    os::WindowHandle owner, const String& text, const String& caption, uint32_t type, uint32_t timeout_ms)
{
    // Tells the caller that nothing was displayed, as distinct from any answer.
    if (!framework_gui_is_started())
        return MESSAGE_BOX_NOT_SHOWN;
    WindowBase* owner_window = os::is_null(owner) ? nullptr : window_from_handle(owner);
    SystemMessageWindow window(type, timeout_ms);
    return window.answer_run(owner_window, caption, text);
}
