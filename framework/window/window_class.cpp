/*
 * Registers window classes and routes the messages of all framework windows. Both registration
 * functions go through one helper that differs only in the unicode flag, and that helper either
 * registers, reports an existing class or ends the program. For a message, the procedure first
 * finds the object behind the handle, then tries the table's handler, then the object's catch-all,
 * then its default processing. Handlers can destroy the object, so it is validated again before it
 * is used after the catch-all.
 */
#include "framework/window/window_class.h"

#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/platform/last_error.h"
#include "framework/window/message_table.h"
#include "framework/window/window_base.h"

namespace {

constexpr uint32_t CLASS_STYLE_DEFAULT_BITS = os::CS_OWNDC | os::CS_HREDRAW | os::CS_VREDRAW; // 0x23

std::u16string class_name_wide(const char* name)
{
    String wide;
    // A failed conversion gives an empty name, which registration treats as fatal and the lookup
    // as not registered.
    if (!multibyte_to_wide(name, 0x7fffffff, wide, 1252))
        return {};
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

// The system's application icon stands for a class without one; the platform layer draws no class
// icons of its own, so none is the same thing here.
bool class_register(
    os::WindowProcedure procedure, const char* name, os::IconHandle icon, int32_t style, bool unicode)
{
    std::u16string wide_name = class_name_wide(name);
    if (wide_name.empty())
        fatal_error_raise("Failed to register window class '%s', code %d: %s", name,
            int(ERROR_INVALID_PARAMETER), last_error_text(ERROR_INVALID_PARAMETER).data());
    if (os::window_class_find(wide_name))
        return false;
    // The default is a marker of -1, not a set of bits; cast directly it would turn on every
    // style.
    uint32_t bits = style == CLASS_STYLE_DEFAULT ? CLASS_STYLE_DEFAULT_BITS : uint32_t(style);
    os::WindowClass window_class;
    window_class.name = wide_name;
    window_class.procedure = procedure;
    window_class.style = bits;
    window_class.icon = icon;
    window_class.unicode = unicode;
    // Cleared so that a code read after a failure does not stem from an earlier call.
    last_error_clear();
    if (os::window_class_register(window_class))
        return true;
    // A second try without the drop shadow: CLASS_STYLE_POPUP, 0x20023, becomes 0x23. A class then
    // works without its shadow instead of ending the program.
    if (bits & os::CS_DROPSHADOW) {
        window_class.style = bits & ~os::CS_DROPSHADOW;
        if (os::window_class_register(window_class))
            return true;
    }
    // A failure that left no error code is reported as an invalid parameter, so the message does
    // not carry code 0.
    uint32_t code = last_error_get() ? last_error_get() : uint32_t(ERROR_INVALID_PARAMETER);
    fatal_error_raise(
        "Failed to register window class '%s', code %d: %s", name, int(code), last_error_text(code).data());
}

} // namespace

bool window_class_register(
    os::WindowProcedure procedure, const char* name, os::IconHandle icon, int32_t style)
{
    return class_register(procedure, name, icon, style, false);
}

bool window_class_register_wide(
    os::WindowProcedure procedure, const char* name, os::IconHandle icon, int32_t style)
{
    return class_register(procedure, name, icon, style, true);
}

bool window_class_is_registered(const char* name)
{
    std::u16string wide_name = class_name_wide(name);
    return !wide_name.empty() && os::window_class_find(wide_name).has_value();
}

os::LResult default_window_procedure(
    os::WindowHandle window, uint32_t message, os::WParam wparam, os::LParam lparam)
{
    // The platform layer keeps one default procedure for both kinds of window.
    return os::default_window_procedure(window, message, wparam, lparam);
}

WindowBase* window_from_handle(os::WindowHandle window)
{
    if (os::is_null(window) || !os::window_is_local(window))
        return nullptr;
    auto* candidate = reinterpret_cast<WindowBase*>(os::window_long_get(window, os::GWL_USERDATA));
    // The order matters: the pointer is checked against the live windows before handle_get reads
    // through it.
    if (!candidate || !WindowBase::is_valid(candidate) || candidate->handle_get() != window)
        return nullptr;
    return candidate;
}

os::LResult window_procedure(os::WindowHandle window, uint32_t message, os::WParam wparam, os::LParam lparam)
{
    // Creation goes straight to the default procedure, without a look at the user data.
    if (message == os::WM_CREATE)
        return ::default_window_procedure(window, message, wparam, lparam);
    WindowBase* object = window_from_handle(window);
    if (!object)
        return ::default_window_procedure(window, message, wparam, lparam);
    // A handler from the table has the final say: its result is returned and the object is not
    // used afterwards.
    if (MessageHandler handler = message_handler_find(message))
        return handler(*object, wparam, lparam);
    if (object->message_other(message, wparam, lparam))
        return 0;
    // The catch-all may have destroyed the window even though it did not claim the message.
    if (!WindowBase::is_valid(object))
        return 0;
    return object->default_process(message, wparam, lparam);
}
