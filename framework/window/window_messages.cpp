// The window's own message display: handed to whatever the controls layer installed.

#include "framework/window/window_base.h"

namespace {
WindowBase::MessageShowDisplay g_display = nullptr;
} // namespace

void WindowBase::message_show_display_set(MessageShowDisplay display) { g_display = display; }

void WindowBase::message_show(String const& caption, String const& text, uint32_t flags, uint32_t icon)
{
    if (g_display && is_valid(this))
        g_display(*this, caption, text, flags, icon, false);
}

void WindowBase::message_show_wide(String const& caption_wide, String const& text_wide, uint32_t flags, uint32_t icon)
{
    if (g_display && is_valid(this))
        g_display(*this, caption_wide, text_wide, flags, icon, true);
}
