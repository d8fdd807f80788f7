// The window's own message windows: handed to whatever the controls layer installed.

#include "framework/window/window_base.h"

namespace {

// Sends a window's message boxes to one display function shared by all windows. Each public method
// only fixes the button kind, whether the strings are wide, and the answer to give when nothing
// can be shown, then calls message_display_run.
WindowBase::MessageShowDisplay g_display = nullptr;

int32_t message_display_run(WindowBase& window, WindowBase::MessageKind kind, const String& caption,
    const String& text, uint32_t flags, uint32_t icon, bool wide, int32_t without)
{
    // With no display installed, or a window that is gone, the caller gets its fallback answer at
    // once and no message appears.
    if (!g_display || !WindowBase::is_valid(&window))
        return without;
    return g_display(window, kind, caption, text, flags, icon, wide);
}

} // namespace

// Replaces the display for all windows; null removes it.
void WindowBase::message_show_display_set(MessageShowDisplay display)
{
    g_display = display;
}

void WindowBase::message_show(const String& caption, const String& text, uint32_t flags, uint32_t icon)
{
    message_display_run(*this, MESSAGE_OK, caption, text, flags, icon, false, 0);
}

void WindowBase::message_show_wide(
    const String& caption_wide, const String& text_wide, uint32_t flags, uint32_t icon)
{
    message_display_run(*this, MESSAGE_OK, caption_wide, text_wide, flags, icon, true, 0);
}

bool WindowBase::message_box_ok_cancel(
    const String& message, const String& caption, uint32_t flags, uint32_t icon)
{
    // This method takes the message before the caption, but the display expects the caption first,
    // so the two change places here. The fallback 0 reads as cancel.
    return message_display_run(*this, MESSAGE_OK_CANCEL, caption, message, flags, icon, false, 0) != 0;
}

bool WindowBase::message_box_ok_cancel_wide(
    const String& message, const String& caption, uint32_t flags, uint32_t icon)
{
    return message_display_run(*this, MESSAGE_OK_CANCEL, caption, message, flags, icon, true, 0) != 0;
}

bool WindowBase::message_box_retry_abort(
    const String& caption, const String& message, uint32_t flags, uint32_t icon)
{
    return message_display_run(*this, MESSAGE_RETRY_ABORT, caption, message, flags, icon, false, 0) != 0;
}

bool WindowBase::message_box_yes_no(
    const String& caption, const String& message, uint32_t flags, uint32_t icon)
{
    return message_display_run(*this, MESSAGE_YES_NO, caption, message, flags, icon, false, 0) != 0;
}

bool WindowBase::message_box_yes_no_wide(
    const String& caption, const String& message, uint32_t flags, uint32_t icon)
{
    return message_display_run(*this, MESSAGE_YES_NO, caption, message, flags, icon, true, 0) != 0;
}

int32_t WindowBase::message_box_yes_no_cancel_wide(
    const String& caption, const String& message, uint32_t flags, uint32_t icon)
{
    // The display's answer is passed on unchanged, and -1 means that no question could be asked.
    return message_display_run(*this, MESSAGE_YES_NO_CANCEL, caption, message, flags, icon, true, -1);
}
