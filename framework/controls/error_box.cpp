// Error boxes, the system error box and the message windows behind the lower layers' displays.

#include "framework/controls/error_box.h"

#include "framework/controls/message_window.h"
#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/core/format.h"
#include "framework/drawing/gdi_object.h"
#include "framework/drawing/printing.h"
#include "framework/os/text_shown.h"
#include "framework/platform/last_error.h"
#include "framework/platform/product_identity.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_class.h"

// The platform's system message box joins the displays installed here.
#include "framework/controls/system_message_box.h"

#include <atomic>
#include <cstdio>

using namespace message_flags;

namespace {

// The two flag sets differ in one bit, 0x80000, which only the long form carries. Whatever icon
// bits they hold are masked out in error_show and replaced by the caller's, so changing those bits
// here has no effect on the boxes.
constexpr uint32_t ERROR_BOX_FLAGS = 0x801014;
constexpr uint32_t LONG_ERROR_BOX_FLAGS = 0x881014;
constexpr uint32_t SYSTEM_ERROR_FLAGS = 0x800004;
constexpr uint32_t SHOW_QUIETLY = 0x1;

// Counts every system error that had a text, including those no longer displayed once the limit is
// reached. It is atomic, so concurrent reports each get a distinct number.
std::atomic<int32_t> g_system_errors { 0 };

// Converts from the system ANSI code page, so literals passed through here should stay plain ASCII
// to read the same on every machine. Null is treated as an empty string.
String error_box_wide_of(const char* text)
{
    String wide;
    string_multibyte_to_wide(String(text ? text : ""), wide, CP_ACP);
    return wide;
}

// Counts UTF-16 units up to the terminating zero, not characters: a surrogate pair adds two to n.
// Null gives an empty String.
String wide_of_units(const char16_t* text)
{
    String wide;
    if (text) {
        int32_t n = 0;
        while (text[n])
            ++n;
        wide.assign_wide(text, n);
    }
    return wide;
}

// The caller must say which form the text is in; the flag has to match how the String was filled,
// as nothing here checks it.
int32_t length_of(const String& text, bool wide)
{
    return wide ? text.length_wide() : text.length();
}

// Turns the requested owner into the window the box is attached to. A null or no longer valid
// owner gives null, and the box then runs without an owner.
WindowBase* owner_of(WindowBase* owner)
{
    if (!owner || !WindowBase::is_valid(owner))
        return nullptr;
    if (owner->is_minimized())
        owner->minimize_set(false, SHOW_QUIETLY);
    // Validity is tested a second time because the pointer may have gone stale while the window
    // was being restored. The box is attached to the owner's modal child, not to the owner itself.
    return WindowBase::is_valid(owner) ? owner->modal_child_get() : nullptr;
}

// Common end of all error box functions, narrow and wide. message and caption must both be in the
// form that wide names, since the flag picks the length test as well as the run method.
void error_show(WindowBase* owner, uint32_t icon, const String& message, const String& caption, bool wide)
{
    WindowBase* chain = owner_of(owner);
    // A message of exactly ERROR_BOX_SHORT_LIMIT units still gets the plain box; one unit more
    // moves it to the long window, where a fixed sentence takes the message place and the real
    // text is passed separately.
    if (length_of(message, wide) > ERROR_BOX_SHORT_LIMIT) {
        LongMessageWindow window;
        window.answer_ok_add(ANSWER_STYLE_IMAGE);
        // Only the icon bits of the caller's value get through, so stray bits cannot alter the
        // box's behaviour. An icon of 0 leaves the icon bits clear; it does not bring back a
        // default.
        const uint32_t flags = (LONG_ERROR_BOX_FLAGS & ~ICON_MASK) | (icon & ICON_MASK);
        if (wide)
            window.run_wide(chain, caption, error_box_wide_of("An error has occurred."), message, flags);
        else
            window.run(chain, caption, String("An error has occurred."), message, flags);
        return;
    }
    MessageWindow window;
    window.state_set(WINDOW_STATE_NO_EXIT, false);
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    const uint32_t flags = (ERROR_BOX_FLAGS & ~ICON_MASK) | (icon & ICON_MASK);
    if (wide)
        window.run_wide(chain, caption, message, flags);
    else
        window.run(chain, caption, message, flags);
}

} // namespace

// ---- Error boxes ----

void error_box_show(WindowBase* owner, uint32_t icon, const String& message, const char* caption)
{
    // An empty caption counts as missing, just like null, and becomes "Error".
    error_show(owner, icon, message, String(caption && *caption ? caption : "Error"), false);
}

void error_box_text_show(WindowBase* owner, const String& message, const char* caption)
{
    error_box_show(owner, 0, message, caption);
}

void error_box_format_v(WindowBase* owner, uint32_t icon, const char* format, va_list arguments)
{
    // A null format is never handed to the formatter; it yields a box with an empty message. The
    // null caption selects the default.
    error_box_show(owner, icon, format ? string_format_v(format, arguments) : String(), nullptr);
}

void error_box_format(WindowBase* owner, uint32_t icon, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    error_box_format_v(owner, icon, format, arguments);
    // The list has been consumed by the call above and may only be ended here, not read again.
    va_end(arguments);
}

void error_box_printf_v(WindowBase* owner, const char* format, va_list arguments)
{
    error_box_format_v(owner, 0, format, arguments);
}

void error_box_printf(WindowBase* owner, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    error_box_printf_v(owner, format, arguments);
    va_end(arguments);
}

void error_box_show_wide(
    WindowBase* owner, uint32_t icon, const String& message_wide, const char16_t* caption)
{
    // The caption has to be converted even for the default, because error_show passes message and
    // caption to the same wide run method.
    const String caption_wide = caption && *caption ? wide_of_units(caption) : error_box_wide_of("Error");
    error_show(owner, icon, message_wide, caption_wide, true);
}

void error_box_text_show_wide(WindowBase* owner, const String& message_wide, const char16_t* caption)
{
    error_box_show_wide(owner, 0, message_wide, caption);
}

void error_box_format_wide_v(WindowBase* owner, uint32_t icon, const char16_t* format, va_list arguments)
{
    error_box_show_wide(owner, icon, format ? string_format_wide_v(format, arguments) : String(), nullptr);
}

void error_box_format_wide(WindowBase* owner, uint32_t icon, const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    error_box_format_wide_v(owner, icon, format, arguments);
    va_end(arguments);
}

void error_box_printf_wide_v(WindowBase* owner, const char16_t* format, va_list arguments)
{
    error_box_format_wide_v(owner, 0, format, arguments);
}

void error_box_printf_wide(WindowBase* owner, const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    error_box_printf_wide_v(owner, format, arguments);
    va_end(arguments);
}

// ---- The system error box ----

bool system_error_show(const char* caption, WindowBase* owner, uint32_t icon)
{
    // Fetched before any window work, since later system calls could replace the last error.
    const String text = last_error_text_get();
    if (text.is_empty())
        return false;
    // fetch_add returns the count before this call. With a limit of 3, calls one to three see 0, 1
    // and 2 and are shown; the fourth sees 3 and is dropped, yet the counter still rises to 4.
    if (g_system_errors.fetch_add(1) >= SYSTEM_ERROR_BOX_LIMIT)
        return true;
    const char* shown_caption = caption && *caption ? caption : "System Error";
    if (!framework_gui_is_started()) {
        // Without the window system the report goes to the standard error stream.
        std::fprintf(stderr, "%s: %s\n", shown_caption,
            os::text_line_shown(text.data(), os::LineBreaks::Joined).c_str());
        return true;
    }
    MessageWindow window;
    window.above_all_set(true);
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    // Unlike error_show, this uses a valid owner directly: it neither restores a minimized one nor
    // looks for its modal child.
    window.run(owner && WindowBase::is_valid(owner) ? owner : nullptr, String(shown_caption), text,
        (SYSTEM_ERROR_FLAGS & ~ICON_MASK) | (icon & ICON_MASK));
    return true;
}

int32_t system_error_show_count_get()
{
    // May exceed SYSTEM_ERROR_BOX_LIMIT, as suppressed reports are counted too.
    return g_system_errors.load();
}

// ---- The displays of the lower layers ----

namespace {

// A topmost message window without an owner.
void unowned_topmost_show(const String& caption, const String& text, uint32_t flags, bool wide)
{
    // These reports can arrive before the window system is started, so both forms fall back to
    // standard error. The wide fallback prints the text alone, without the caption.
    if (!framework_gui_is_started()) {
        if (wide)
            fatal_error_stderr_show_wide(text.data_wide());
        else
            std::fprintf(stderr, "%s: %s\n", os::text_line_shown(caption.data()).c_str(),
                os::text_line_shown(text.data(), os::LineBreaks::Joined).c_str());
        return;
    }
    MessageWindow window;
    window.above_all_set(true);
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    if (wide)
        window.run_wide(nullptr, caption, text, flags);
    else
        window.run(nullptr, caption, text, flags);
}

// Maps a message kind to its box and passes the user's answer back. MESSAGE_OK has no answer to
// tell apart and returns 0, the same value as an unknown kind.
int32_t window_message_display(WindowBase& owner, WindowBase::MessageKind kind, const String& caption,
    const String& text, uint32_t flags, uint32_t icon, bool wide)
{
    switch (kind) {
    case WindowBase::MESSAGE_OK:
        if (wide)
            message_box_show_wide(caption, text, flags, &owner, icon);
        else
            message_box_show(caption, text, flags, &owner, icon);
        return 0;
    case WindowBase::MESSAGE_OK_CANCEL:
        // The OK/Cancel functions take the text before the caption, the reverse of the other boxes
        // here. Both are Strings, so the compiler will not notice a swap.
        return wide ? message_box_ok_cancel_wide(text, caption, flags, &owner, icon)
                    : message_box_ok_cancel(text, caption, flags, &owner, icon);
    case WindowBase::MESSAGE_RETRY_ABORT:
        return message_box_retry_abort(caption, text, flags, &owner, icon);
    case WindowBase::MESSAGE_YES_NO:
        return wide ? message_box_yes_no_wide(caption, text, flags, &owner, icon)
                    : message_box_yes_no(caption, text, flags, &owner, icon);
    case WindowBase::MESSAGE_YES_NO_CANCEL:
        return message_box_yes_no_cancel_wide(caption, text, flags, &owner, icon);
    }
    return 0;
}

} // namespace

void fatal_error_message_show(const char* text)
{
    // The framework's cursors are requested only once the window system is started; a fatal error
    // may come earlier.
    if (framework_gui_is_started())
        os::cursor_set(framework_cursor_get(CURSOR_ARROW));
    // A missing product name becomes an empty string, because passing null to a %s format is
    // undefined.
    const char* product = product_identity().product_name ? product_identity().product_name : "";
    const String caption = string_format("FATAL ERROR - %s", product);
    unowned_topmost_show(
        caption, String(text ? text : ""), ICON_ERROR | FIRST_DEFAULT | CLOSE_ALLOWED | CANCELLABLE, false);
}

void fatal_error_message_show_wide(const char16_t* text)
{
    if (framework_gui_is_started())
        os::cursor_set(framework_cursor_get(CURSOR_ARROW));
    unowned_topmost_show(error_box_wide_of("FATAL ERROR"), wide_of_units(text),
        ICON_ERROR | FIRST_DEFAULT | CLOSE_ALLOWED | CANCELLABLE, true);
}

void resources_low_message_show(const char* title, const char* text)
{
    unowned_topmost_show(String(title ? title : ""), String(text ? text : ""),
        ICON_WARNING | FIRST_DEFAULT | CLOSE_ALLOWED | CANCELLABLE, false);
}

// Registers the functions above with the lower layers, which can then show windows without calling
// the controls directly. Messages raised before this call do not reach these displays.
void message_windows_install()
{
    fatal_error_display_set(fatal_error_message_show);
    fatal_error_display_wide_set(fatal_error_message_show_wide);
    resources_low_show_install(resources_low_message_show);
    WindowBase::message_show_display_set(window_message_display);
    message_box_display_set(system_message_box_show);
    // The printing code knows its owner only as a system handle, so it is mapped back to a
    // framework window here; a null handle means no owner. The lambda captures nothing and depends
    // on no object's lifetime.
    printer_error_display_set([](os::WindowHandle owner, const String& caption, const String& text) {
        WindowBase* window = os::is_null(owner) ? nullptr : window_from_handle(owner);
        if (!framework_gui_is_started()) {
            std::fprintf(stderr, "%s: %s\n", os::text_line_shown(caption.data()).c_str(),
                os::text_line_shown(text.data(), os::LineBreaks::Joined).c_str());
            return;
        }
        message_box_show(caption, text, 0, window, ICON_ERROR);
    });
}

// ---- Messages about a control ----

int32_t Window::control_message_show(
    Control* control, const String& message, const String& second, int32_t icon, uint32_t flags)
{
    WindowBase* owner = modal_child_get();
    if (flags == 0) {
        // A notice about the control: the message under the given caption.
        message_box_show(second, message, 0, owner, uint32_t(icon) & ICON_MASK);
        return 0;
    }
    // An error report: UTF-16 message and details under the caption "Error".
    ControlMessageWindow window(control);
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    return window.run_wide(
        owner, error_box_wide_of("Error"), message, second, flags | (uint32_t(icon) & ICON_MASK));
}
