/*
 * Works out the answer to a message box, either from an installed display function or, when none
 * can show it, from the type word and time-out. The narrow entry points convert their texts and
 * end in message_box_wide, which checks the button set before anything is shown. The display
 * pointer is the only shared state and is swapped atomically.
 */
#include "framework/platform/message_box.h"

#include "framework/core/code_page.h"
#include "framework/os/text_shown.h"
#include "framework/platform/last_error.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<MessageBoxDisplay> g_display { nullptr };

// The position in BUTTON_SETS is the button-set number itself, so rows must stay in the order of
// the constants 0 to 6. Slots beyond count hold 0, which is no valid answer.
struct ButtonSet {
    int32_t answers[3];
    int32_t count;
    int32_t dismissed;
    bool closable;
};

// By the low four bits of the type word.
constexpr ButtonSet BUTTON_SETS[] = {
    { { IDOK, 0, 0 }, 1, IDOK, true }, // MB_OK
    { { IDOK, IDCANCEL, 0 }, 2, IDCANCEL, true }, // MB_OKCANCEL
    { { IDABORT, IDRETRY, IDIGNORE }, 3, IDABORT, false }, // MB_ABORTRETRYIGNORE
    { { IDYES, IDNO, IDCANCEL }, 3, IDCANCEL, true }, // MB_YESNOCANCEL
    { { IDYES, IDNO, 0 }, 2, IDNO, false }, // MB_YESNO
    { { IDRETRY, IDCANCEL, 0 }, 2, IDCANCEL, true }, // MB_RETRYCANCEL
    { { IDCANCEL, IDTRYAGAIN, IDCONTINUE }, 3, IDCANCEL, true }, // MB_CANCELTRYCONTINUE
};

bool has_timeout(uint32_t timeout_ms)
{
    return timeout_ms != 0 && timeout_ms != MESSAGE_BOX_NO_TIMEOUT;
}

// The text of a box nobody sees, for whoever reads the program's standard error.
void unseen_box_write(const String& text, const String& caption)
{
    String caption_bytes;
    String text_bytes;
    (void)string_wide_to_multibyte(caption, caption_bytes, CODE_PAGE_UTF8, nullptr, 0);
    (void)string_wide_to_multibyte(text, text_bytes, CODE_PAGE_UTF8, nullptr, 0);
    // On one line, whatever values it holds shown as text (their control characters as escapes).
    const std::string line
        = os::text_line_shown(std::string_view(caption_bytes.data(), size_t(caption_bytes.length()))) + ": "
        + os::text_line_shown(
            std::string_view(text_bytes.data(), size_t(text_bytes.length())), os::LineBreaks::Joined);
    // The line is passed as an argument and not as the format, so a percent sign in a message
    // prints as itself.
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

bool message_box_buttons_get(uint32_t type, MessageBoxButtons& out)
{
    const uint32_t set = type & MB_TYPEMASK;
    // Sets 7 to 15 have no row. The caller's out is left untouched in that case.
    if (set >= std::size(BUTTON_SETS)) {
        last_error_set(ERROR_INVALID_MSGBOX_STYLE);
        return false;
    }
    const ButtonSet& buttons = BUTTON_SETS[set];
    out = MessageBoxButtons();
    for (int32_t i = 0; i < buttons.count; ++i)
        out.answers[i] = buttons.answers[i];
    out.count = buttons.count;
    const int32_t default_index = int32_t((type & MB_DEFMASK) >> 8);
    // Type 0x104 is Yes/No with the second button as default, giving index 1, No. Type 0x201 asks
    // for a third button that OK/Cancel lacks, so the index falls back to 0.
    out.default_index = default_index < buttons.count ? default_index : 0;
    out.dismissed = buttons.dismissed;
    out.closable = buttons.closable;
    return true;
}

MessageBoxDisplay message_box_display_set(MessageBoxDisplay display)
{
    // A call that has already loaded the old pointer still uses it, so a replaced display must
    // remain callable for a while.
    return g_display.exchange(display);
}

int32_t message_box_wide(
    os::WindowHandle owner, const String& text, const String& caption, uint32_t type, uint32_t timeout_ms)
{
    MessageBoxButtons buttons;
    if (!message_box_buttons_get(type, buttons))
        return 0;
    if (const MessageBoxDisplay display = g_display.load()) {
        // Both ways of saying "no time-out" reach the display as 0, so it has one value to test
        // for.
        const int32_t answer = display(owner, text, caption, type, has_timeout(timeout_ms) ? timeout_ms : 0);
        if (answer != MESSAGE_BOX_NOT_SHOWN)
            return answer;
    }
    unseen_box_write(text, caption);
    // Unseen, a Yes/No box answers IDNO without a time-out and MB_TIMEDOUT with one of 5,000 ms;
    // the time-out is not waited for.
    return has_timeout(timeout_ms) ? MB_TIMEDOUT : buttons.dismissed;
}

int32_t message_box_narrow(os::WindowHandle owner, const String& text, const String& caption, uint32_t type,
    uint32_t timeout_ms, int code_page)
{
    String text_wide;
    String caption_wide;
    (void)string_multibyte_to_wide(text, text_wide, code_page);
    (void)string_multibyte_to_wide(caption, caption_wide, code_page);
    return message_box_wide(owner, text_wide, caption_wide, type, timeout_ms);
}

int32_t message_box_plain(os::WindowHandle owner, const String& text, const String& caption, uint32_t type)
{
    return message_box_narrow(owner, text, caption, type, MESSAGE_BOX_NO_TIMEOUT, CP_ACP);
}
