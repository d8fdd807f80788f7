/*
 * Hands a notice and the stored data pointer to the installed hook, or, when there is none, prints
 * caption and text on stderr and picks the answer by the kind.
 */
#include "framework/persistence/user_notice.h"

#include "framework/os/text_shown.h"

#include <cstdio>

namespace {

UserNoticeHook g_hook = nullptr;
void* g_data = nullptr;

} // namespace

void user_notice_hook_set(UserNoticeHook hook, void* data)
{
    g_hook = hook;
    g_data = data;
}

int32_t user_notice_show(const String& text, const String& caption, UserNoticeKind kind)
{
    if (g_hook)
        return g_hook(text, caption, kind, g_data);
    std::fprintf(stderr, "%s: %s\n", os::text_line_shown(caption.data()).c_str(),
        os::text_line_shown(text.data(), os::LineBreaks::Joined).c_str());
    return kind == NOTICE_ERROR || kind == NOTICE_INFORMATION ? NOTICE_ANSWER_OK : NOTICE_ANSWER_CANCEL;
}
