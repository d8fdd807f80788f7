// A caption button's tip: shown by whoever installed the hook (the balloon help), else nothing.

#include "framework/window/window_base.h"

namespace {

WindowBase::CaptionTipHook g_caption_tip = nullptr;

} // namespace

void WindowBase::caption_tip_hook_set(CaptionTipHook hook)
{
    g_caption_tip = hook;
}

void WindowBase::caption_tip_show(const String& text, const os::Rect& button)
{
    if (g_caption_tip && !text.is_empty())
        g_caption_tip(*this, text, button);
}
