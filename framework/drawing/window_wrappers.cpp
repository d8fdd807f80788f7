/*
 * Wraps the os window layer in functions that use the framework's own strings, rectangles and
 * points. Most of them check the handle first and answer a dead window with false, zero or an
 * empty result, so callers can pass on what a search returned. Narrow text is converted to UTF-16
 * on its way to a window and back on its way out. Larger operations are built from the smaller
 * ones: moving and measuring a minimized window go through its restored placement, and the dialog
 * item functions look up a child by its id and hand it to the window functions. Services without
 * an implementation fail with ERROR_CALL_NOT_IMPLEMENTED.
 */
#include "framework/drawing/window_wrappers.h"

#include "framework/core/code_page.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/display_monitors.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/drawing/icon.h"
#include "framework/os/drawing/system_colors.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/notify_icon.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_placement.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/last_error.h"

#include <cctype>
#include <filesystem>
#include <string>

namespace wnd {

namespace {

    using drawing_internal::os_rect_of;
    using drawing_internal::rect_of;

    // The null test comes first, so the os layer is not asked about a null handle.
    bool is_window(WindowHandle window)
    {
        return window != WindowHandle {} && os::window_is_valid(window);
    }

    // Copies by length and not up to a terminator, so zero characters within the text are kept.
    std::u16string u16_of_wide(const String& text)
    {
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    }

    // A narrow text in a code page (0 for ANSI) as UTF-16; false when it does not convert.
    bool u16_of_narrow(const String& text, int code_page, std::u16string& out)
    {
        String wide;
        if (!multibyte_to_wide(text.data(), text.length(), wide, code_page))
            return false;
        out = u16_of_wide(wide);
        return true;
    }

    // Note that empty() clears the string, while is_empty() is the question. An empty text leaves
    // out cleared, without a conversion.
    void narrow_of(const std::u16string& text, String& out)
    {
        out.empty();
        if (!text.empty())
            wide_to_multibyte(text.data(), int(text.size()), out, 0, nullptr, 0);
    }

    // Converts before touching the window, so a text that does not convert leaves the old one in
    // place.
    bool text_set(WindowHandle window, const String& narrow, int code_page)
    {
        if (!is_window(window))
            return false;
        std::u16string text;
        if (!u16_of_narrow(narrow, code_page, text))
            return false;
        return os::window_text_set(window, text);
    }

    // Keeps the high byte and sets bit 0 if the key is down, replacing the toggle bit the system
    // puts there: 0x8000 becomes 0x8001 and 0x0001 becomes 0. Callers can then test bit 0 for a
    // pressed key.
    uint16_t packed_state(int16_t state)
    {
        return uint16_t(((uint16_t(state) >> 8) << 8) | ((state & 0x8000) ? 1 : 0));
    }

    // Works byte by byte. The cast is needed because tolower is undefined for negative values,
    // which a plain char may hold.
    std::string lower(const String& text)
    {
        std::string s(text.data(), size_t(text.length()));
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // Shared ending of the functions below that have no implementation: callers see false and find
    // the reason in the last error.
    bool not_implemented()
    {
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }

} // namespace

// ---- Styles and data ---------------------------------------------------------------------------------

uint32_t window_style_get(WindowHandle window)
{
    return is_window(window) ? uint32_t(os::window_long_get(window, os::GWL_STYLE)) : 0;
}
void window_style_set(WindowHandle window, uint32_t style)
{
    if (is_window(window))
        os::window_long_set(window, os::GWL_STYLE, intptr_t(style));
}
uint32_t window_exstyle_get(WindowHandle window)
{
    return is_window(window) ? uint32_t(os::window_long_get(window, os::GWL_EXSTYLE)) : 0;
}
void window_exstyle_set(WindowHandle window, uint32_t style)
{
    if (is_window(window))
        os::window_long_set(window, os::GWL_EXSTYLE, intptr_t(style));
}
// mask names the bits to replace and value gives their new content. As value is added, it must not
// have bits outside mask: style 0x14 with mask 0x0F and value 0x03 gives 0x13. Nothing is written
// if the bits already match.
void window_style_change(WindowHandle window, uint32_t value, uint32_t mask)
{
    const uint32_t style = wnd::window_style_get(window);
    if ((style & mask) != value)
        wnd::window_style_set(window, (style & ~mask) + value);
}
void window_exstyle_change(WindowHandle window, uint32_t value, uint32_t mask)
{
    const uint32_t style = wnd::window_exstyle_get(window);
    if ((style & mask) != value)
        wnd::window_exstyle_set(window, (style & ~mask) + value);
}
// True if at least one of the bits is set. A style made of several bits needs a comparison with
// the whole value, as in window_has_caption.
bool window_style_has(WindowHandle window, uint32_t bits)
{
    return (wnd::window_style_get(window) & bits) != 0;
}
bool window_is_child(WindowHandle window)
{
    return wnd::window_style_has(window, os::WS_CHILD);
}
bool window_is_disabled(WindowHandle window)
{
    return wnd::window_style_has(window, os::WS_DISABLED);
}
// WS_CAPTION consists of two bits, one of which is the plain border, so both must be present for a
// caption.
bool window_has_caption(WindowHandle window)
{
    return (wnd::window_style_get(window) & os::WS_CAPTION) == os::WS_CAPTION;
}
int32_t window_id_get(WindowHandle window)
{
    return is_window(window) ? int32_t(os::window_long_get(window, os::GWL_ID)) : 0;
}
intptr_t window_user_data_get(WindowHandle window)
{
    return is_window(window) ? os::window_long_get(window, os::GWL_USERDATA) : 0;
}
void window_user_data_set(WindowHandle window, intptr_t data)
{
    if (is_window(window))
        os::window_long_set(window, os::GWL_USERDATA, data);
}
bool window_is_unicode(WindowHandle window)
{
    return is_window(window) && os::window_is_unicode(window);
}

// ---- Text and class ----------------------------------------------------------------------------------

void window_text_get(String& out, WindowHandle window)
{
    out.empty();
    if (is_window(window))
        narrow_of(os::window_text_get(window), out);
}
bool window_text_set(WindowHandle window, const String& text)
{
    return text_set(window, text, 0);
}
// The text must already be wide; it is passed on without a code page.
bool window_text_set_wide(WindowHandle window, const String& text)
{
    return is_window(window) && os::window_text_set(window, u16_of_wide(text));
}
// Falls back to the ANSI code page when the first attempt fails, be it in the conversion or in
// setting the text.
bool window_text_set_in_code_page(WindowHandle window, const String& text, int code_page)
{
    return text_set(window, text, code_page) || text_set(window, text, 0);
}
void window_class_get(String& out, WindowHandle window)
{
    out.empty();
    if (!is_window(window))
        return;
    std::u16string name = os::window_class_name_get(window);
    // The limit counts UTF-16 units and is applied before the conversion, so the narrow result may
    // have another length.
    if (name.size() > 255)
        name.resize(255);
    narrow_of(name, out);
}

// ---- Position, size and show state -------------------------------------------------------------------

bool window_rect_get(WindowHandle window, Rect& rect)
{
    // On failure the rectangle is marked as unset, so old values in it cannot be taken for a
    // position.
    if (!is_window(window)) {
        rect = Rect(MONITOR_UNSET, MONITOR_UNSET, MONITOR_UNSET, MONITOR_UNSET);
        return false;
    }
    // A minimized window is reported where it would be restored to, not where its minimized form
    // is.
    if (os::window_is_minimized(window))
        return wnd::window_normal_rect_get(window, rect);
    rect = rect_of(os::window_rect_get(window));
    return true;
}

bool window_rect_in_parent_get(WindowHandle window, Rect& rect)
{
    if (!wnd::window_rect_get(window, rect))
        return false;
    const WindowHandle parent = os::window_parent_get(window);
    // A child's rectangle is made relative to its parent's client area: a left edge at 110 with
    // the client area starting at 100 gives 10. Other windows keep their screen coordinates.
    if (wnd::window_is_child(window) && parent != WindowHandle {}) {
        const os::Point origin = os::window_client_to_screen(parent, os::Point { 0, 0 });
        rect.offset(-origin.x, -origin.y);
    }
    return true;
}

bool window_normal_rect_get(WindowHandle window, Rect& rect)
{
    os::WindowPlacement placement;
    if (!is_window(window) || !os::window_placement_get(window, placement)) {
        rect = Rect(0, 0, 0, 0);
        return false;
    }
    // The placement holds its rectangle relative to the work area; adding the offset gives screen
    // coordinates. window_normal_rect_set takes the same offset off again, so the two must change
    // together.
    rect = rect_of(placement.normal_rect);
    const Point offset = work_area_offset_get(rect);
    rect.offset(offset.x, offset.y);
    return true;
}

bool window_normal_rect_set(WindowHandle window, const Rect& rect)
{
    // The present placement is read first and written back with a new rectangle, so its other
    // fields, such as the show state, stay as they were.
    os::WindowPlacement placement;
    if (!is_window(window) || !os::window_placement_get(window, placement))
        return false;
    Rect r = rect;
    const Point offset = work_area_offset_get(rect);
    r.offset(-offset.x, -offset.y);
    placement.normal_rect = os_rect_of(r);
    return os::window_placement_set(window, placement);
}

bool window_move(WindowHandle window, const Rect& rect)
{
    if (!is_window(window))
        return false;
    // For a minimized window just the rectangle it restores to is changed.
    if (os::window_is_minimized(window))
        return wnd::window_normal_rect_set(window, rect);
    return os::window_move(window, os_rect_of(rect));
}

void window_center_on_screen(WindowHandle window)
{
    Rect rect;
    if (!wnd::window_rect_get(window, rect))
        return;
    const Rect screen = primary_monitor_rect();
    // A window larger than the screen is cut to the screen's size. One 800 wide on a screen 1920
    // wide starting at 0 gets a left edge of 560 and an inclusive right edge of 1359.
    const int32_t width = std::min(rect.width(), screen.width());
    const int32_t height = std::min(rect.height(), screen.height());
    const int32_t left = std::max(0, screen.left + (screen.width() - width) / 2);
    const int32_t top = std::max(0, screen.top + (screen.height() - height) / 2);
    wnd::window_move(window, Rect(left, top, left + width - 1, top + height - 1));
}

bool client_rect_get(WindowHandle window, Rect& rect)
{
    if (!is_window(window))
        return false;
    rect = rect_of(os::window_client_rect_get(window));
    return true;
}

bool client_origin_get(WindowHandle window, Point& point)
{
    if (!is_window(window))
        return false;
    const os::Point p = os::window_client_to_screen(window, os::Point { 0, 0 });
    point = Point { p.x, p.y };
    return true;
}

bool window_show(WindowHandle window, int command)
{
    return is_window(window) && os::window_show(window, command);
}
void window_restore(WindowHandle window)
{
    wnd::window_show(window, os::SW_RESTORE);
}
// A plain SW_SHOW is used unless the window is maximized; then the maximized form of the command
// keeps it so.
void window_show_keeping_zoom(WindowHandle window)
{
    wnd::window_show(window, wnd::window_is_maximized(window) ? os::SW_SHOWMAXIMIZED : os::SW_SHOW);
}
bool window_is_maximized(WindowHandle window)
{
    return is_window(window) && os::window_is_maximized(window);
}
bool window_is_minimized(WindowHandle window)
{
    return is_window(window) && os::window_is_minimized(window);
}

bool window_maximize(WindowHandle window, bool maximize)
{
    if (!is_window(window))
        return false;
    // Already in the wanted state, which counts as success without sending a command.
    if (wnd::window_is_maximized(window) == maximize)
        return true;
    if (maximize) {
        wnd::window_show(window, os::SW_SHOWMAXIMIZED);
        return true;
    }
    wnd::window_restore(window);
    // Unlike maximizing, which answers true without looking, restoring is checked: a window that
    // is still maximized gives false.
    return !wnd::window_is_maximized(window);
}

void window_minimize(WindowHandle window, bool minimize)
{
    // With minimize false, a window that is not minimized is left alone; restoring it regardless
    // would undo a maximized state.
    if (minimize)
        wnd::window_show(window, os::SW_MINIMIZE);
    else if (wnd::window_is_minimized(window))
        wnd::window_restore(window);
}

// Restores a minimized window first, then shows it and brings it to the foreground. Bit 0x1 in
// flags leaves out the showing and the WM_SHOWWINDOW message, but not the restoring.
void window_bring_to_front(WindowHandle window, uint32_t flags)
{
    if (!is_window(window))
        return;
    if (wnd::window_is_minimized(window))
        wnd::window_restore(window);
    if ((flags & 0x1) == 0) {
        wnd::window_show_keeping_zoom(window);
        os::message_send(window, os::WM_SHOWWINDOW, 1, 0);
    }
    os::window_foreground_set(window);
}

void window_invalidate(WindowHandle window, const Rect* rect, bool erase)
{
    if (!is_window(window))
        return;
    // A null rectangle means the whole window, whereas an invalid one means nothing to repaint.
    // Keeping the cases apart stops an empty area from causing a full repaint.
    if (rect == nullptr) {
        os::window_invalidate(window, nullptr, erase);
        return;
    }
    if (!rect->is_valid())
        return;
    const os::Rect r = os_rect_of(*rect);
    os::window_invalidate(window, &r, erase);
}

void window_update(WindowHandle window)
{
    if (is_window(window))
        os::window_update(window);
}

// ---- Finding, activating and ending ------------------------------------------------------------------

WindowHandle window_find(const String& class_name, const String& title)
{
    std::u16string c;
    std::u16string t;
    if (!u16_of_narrow(class_name, 0, c) || !u16_of_narrow(title, 0, t))
        return WindowHandle {};
    // An empty name is passed as null, which leaves that criterion out of the search instead of
    // looking for an empty name.
    return os::window_find(
        class_name.is_empty() ? nullptr : c.c_str(), title.is_empty() ? nullptr : t.c_str());
}

// If nothing is found, the null handle goes through window_bring_to_front without effect and is
// returned.
WindowHandle window_find_and_raise(const String& class_name, const String& title, uint32_t flags)
{
    const WindowHandle window = wnd::window_find(class_name, title);
    wnd::window_bring_to_front(window, flags);
    return window;
}

// Tries an exact search first, then goes through the top-level windows and takes the first that
// fits. Case is ignored; the title may be any part of the window's text, so "note" finds "My
// Notebook", but the class must match whole. An empty title or class fits every window.
WindowHandle window_find_loose(const String& class_name, const String& title)
{
    if (const WindowHandle found = wnd::window_find(class_name, title); found != WindowHandle {})
        return found;
    const std::string wanted_class = lower(class_name);
    const std::string wanted_title = lower(title);
    for (WindowHandle window : os::windows_top_level_get()) {
        String text;
        String name;
        wnd::window_text_get(text, window);
        wnd::window_class_get(name, window);
        if (lower(text).find(wanted_title) != std::string::npos
            && (wanted_class.empty() || lower(name) == wanted_class))
            return window;
    }
    return WindowHandle {};
}

void window_active_set(WindowHandle window)
{
    if (is_window(window))
        os::window_active_set(window);
}
bool window_is_active(WindowHandle window)
{
    return window != WindowHandle {} && os::window_active_get() == window;
}
// The handle is not checked here, so a null one is passed on as well.
void window_focus_set(WindowHandle window)
{
    os::window_focus_set(window);
}
void window_capture_set(WindowHandle window)
{
    if (is_window(window))
        os::mouse_capture_set(window);
}
void window_foreground_set(WindowHandle window)
{
    if (is_window(window))
        os::window_foreground_set(window);
}
WindowHandle window_parent_get(WindowHandle window)
{
    return is_window(window) ? os::window_parent_get(window) : WindowHandle {};
}
WindowHandle window_last_popup_get(WindowHandle window)
{
    if (!is_window(window))
        return WindowHandle {};
    const WindowHandle popup = os::window_last_active_popup_get(window);
    // The system answers with the window itself when it has no popup; that is turned into a null
    // handle.
    return popup != window ? popup : WindowHandle {};
}
bool window_destroy(WindowHandle window)
{
    return is_window(window) && os::window_destroy(window);
}

// The result is the earlier state and not a sign of success: true means the window was enabled
// before the call, whichever way it is being set.
bool window_disable(WindowHandle window, bool disable)
{
    if (!is_window(window))
        return false;
    // window_enable answers whether the window was disabled before.
    return !os::window_enable(window, !disable);
}

bool window_visible_get(WindowHandle window)
{
    return is_window(window) && os::window_is_visible(window);
}
int32_t window_process_id_get(WindowHandle window)
{
    return is_window(window) ? os::window_process_id_get(window) : 0;
}

// Follows the link that Linux keeps under /proc for the program of a process. If it cannot be
// read, as when the process has ended or access is denied, the error code keeps it from throwing
// and out stays empty.
void window_process_path_get(String& out, WindowHandle window)
{
    out.empty();
    const int32_t pid = wnd::window_process_id_get(window);
    if (pid <= 0)
        return;
    std::error_code error;
    const std::filesystem::path path
        = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error)
        out = String(path.string().c_str());
}

namespace {

    // An icon's pixels as a window or tray image (alpha from the mask when the icon has none).
    os::IconImage icon_image_of(os::IconHandle icon)
    {
        os::IconImage image;
        os::IconPixels pixels;
        if (os::is_null(icon) || !os::icon_pixels_get(icon, pixels))
            return image;
        image.width = pixels.width;
        image.height = pixels.height;
        image.pixels = pixels.image;
        // A nonzero mask entry makes the pixel transparent and zero makes it opaque, while the
        // colour bits are kept. Icons with their own alpha are left as they are.
        if (!pixels.has_alpha)
            for (size_t i = 0; i < image.pixels.size() && i < pixels.mask.size(); ++i)
                image.pixels[i] = (image.pixels[i] & 0xFFFFFF) | (pixels.mask[i] != 0 ? 0 : 0xFF000000u);
        return image;
    }

} // namespace

bool drop_target_register(WindowHandle window, os::DropTarget* target)
{
    const int32_t result = os::drop_target_register(window, target);
    // A window that is already registered counts as success, so registering twice does no harm to
    // the caller.
    return result == os::DROP_S_OK || result == os::DRAGDROP_E_ALREADYREGISTERED;
}

bool drop_target_revoke(WindowHandle window)
{
    return os::drop_target_revoke(window) == os::DROP_S_OK;
}

// A null icon, or one whose pixels cannot be read, is sent on as an empty image.
void window_icon_set(WindowHandle window, os::IconHandle icon)
{
    if (is_window(window))
        os::window_icon_set(window, icon_image_of(icon));
}

bool tray_icon_delete(WindowHandle window, uint32_t id)
{
    os::NotifyIconData data;
    // Window and id together identify the tray icon; no other field is needed to delete it.
    data.window = window;
    data.id = id;
    return os::notify_icon(os::NIM_DELETE, data);
}

bool tray_icon_change(WindowHandle window, uint32_t id, os::IconHandle icon)
{
    os::NotifyIconData data;
    data.window = window;
    data.id = id;
    // The flag limits the change to the picture.
    data.flags = os::NIF_ICON;
    data.icon = icon_image_of(icon);
    return os::notify_icon(os::NIM_MODIFY, data);
}

os::IconHandle icon_create(Size size, int32_t bits_per_pixel, const void* and_bits, const void* xor_bits)
{
    if (size.width <= 0 || size.height <= 0 || and_bits == nullptr || xor_bits == nullptr)
        return os::IconHandle {};
    // Rows of both bitmaps are padded to 16 bits: a mask 17 pixels wide takes 4 bytes a row, and
    // 32 pixels of 32 bits take 128. The caller's buffers must hold that many bytes for each row,
    // as their sizes are not passed in.
    const size_t and_length = size_t((size.width + 15) / 16 * 2) * size_t(size.height);
    const size_t xor_length = size_t((size.width * bits_per_pixel + 15) / 16 * 2) * size_t(size.height);
    return os::icon_create(
        size.width, size.height, bits_per_pixel, and_bits, and_length, xor_bits, xor_length);
}

os::IconHandle icon_load(int32_t id)
{
    IconResource icon;
    return icon.load(id) ? icon.handle : os::IconHandle {};
}

void icon_destroy(os::IconHandle icon)
{
    if (!os::is_null(icon))
        os::icon_destroy(icon);
}

intptr_t default_window_procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    return is_window(window) ? os::default_window_procedure(window, message, wparam, lparam) : 0;
}

// ---- Desktop facilities --------------------------------------------------------------------------------

bool dwm_composition_enabled()
{
    return os::system_metrics_get().drop_shadow;
}
bool dwm_flush()
{
    return not_implemented();
}
bool window_nc_rendering_set(WindowHandle, bool)
{
    return not_implemented();
}
bool input_block(bool)
{
    return not_implemented();
}
// There is no result, so the failure shows just in the last error.
void monitor_power_set(int)
{
    not_implemented();
}

// ---- Dialog items ---------------------------------------------------------------------------------------

WindowHandle dialog_item_get(WindowHandle dialog, int32_t id)
{
    if (!is_window(dialog))
        return WindowHandle {};
    // The first child with the id is taken if several share it.
    for (WindowHandle child : os::window_children_get(dialog))
        if (os::window_long_get(child, os::GWL_ID) == id)
            return child;
    return WindowHandle {};
}

// Passes on the answer of window_disable, so true means the item was enabled before. A missing
// item gives false.
bool dialog_item_enable(WindowHandle dialog, int32_t id, bool enable)
{
    return wnd::window_disable(wnd::dialog_item_get(dialog, id), !enable);
}

intptr_t dialog_item_message_send(
    WindowHandle dialog, int32_t id, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    const WindowHandle item = wnd::dialog_item_get(dialog, id);
    // A missing item gives 0, which the caller cannot tell from a message answered with 0.
    return item != WindowHandle {} ? os::message_send(item, message, wparam, lparam) : 0;
}

void dialog_item_font_set(WindowHandle dialog, int32_t id, os::FontHandle font)
{
    const WindowHandle item = wnd::dialog_item_get(dialog, id);
    // The last argument of 0 tells the control not to redraw at once, so the new font shows at its
    // next repaint.
    if (!os::is_null(font) && item != WindowHandle {})
        os::message_send(item, os::WM_SETFONT, os::WParam(font), 0);
}

namespace {

    // a * b / c rounded half away from zero, as dialog units are mapped.
    int32_t scale_rounded(int32_t a, int32_t b, int32_t c)
    {
        // The product is formed in 64 bits so that it cannot overflow. Half the divisor is added
        // away from zero, because integer division cuts towards it: 5 * 6 / 4 gives 8 and -5 * 6 /
        // 4 gives -8.
        const int64_t product = int64_t(a) * b;
        const int64_t half = c / 2;
        return int32_t(product >= 0 ? (product + half) / c : (product - half) / c);
    }

    // The dialog's base units: the average width of the letters A-Z and a-z and the cell height of the
    // font the dialog was given (WM_SETFONT), or of the default interface font when it has none.
    bool dialog_font_units_get(WindowHandle dialog, int32_t& x, int32_t& y)
    {
        os::FontHandle font = os::FontHandle(os::message_send(dialog, os::WM_GETFONT, 0, 0));
        if (os::is_null(font))
            font = os::FontHandle(os::handle_value(os::stock_object_get(os::DEFAULT_GUI_FONT)));
        const os::DeviceContextHandle dc = os::dc_create_screen();
        if (os::is_null(dc))
            return false;
        // The font is selected just for measuring. The previous object must go back before the
        // context is deleted, so that the font is no longer in use by it.
        const os::ObjectHandle previous = os::object_select(dc, os::object_of(font));
        static constexpr char16_t LETTERS[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        os::TextMetrics metrics;
        os::Size extent;
        const bool measured
            = os::text_metrics_get(dc, metrics) && os::text_extent_get(dc, LETTERS, 52, extent);
        if (!os::is_null(previous))
            os::object_select(dc, previous);
        os::dc_delete(dc);
        if (!measured || metrics.height <= 0)
            return false;
        // 52 letters divided by 26 give twice the average width; adding 1 before halving rounds
        // it. An extent of 364 gives 14 and then 7, one of 390 gives 15 and then 8.
        x = (extent.width / 26 + 1) / 2;
        y = metrics.height;
        return x > 0;
    }

} // namespace

// Turns dialog units into pixels: horizontally 4 units are one average letter width, vertically 8
// units are one letter height. With base units of 7 by 16, a value of 50 becomes 88 across and 14
// becomes 28 down. The rectangle is unchanged on failure.
bool dialog_rect_map(WindowHandle dialog, Rect& rect)
{
    int32_t x = 0;
    int32_t y = 0;
    if (!is_window(dialog) || !dialog_font_units_get(dialog, x, y))
        return false;
    rect.left = scale_rounded(rect.left, x, 4);
    rect.right = scale_rounded(rect.right, x, 4);
    rect.top = scale_rounded(rect.top, y, 8);
    rect.bottom = scale_rounded(rect.bottom, y, 8);
    return true;
}

bool dialog_base_units_get(WindowHandle dialog, Size& units)
{
    // Gets the base units back from dialog_rect_map by mapping a value large enough to keep
    // rounding out of the result: a width of 7 maps 8192 to 14336, and 14336 * 4 / 8192 is 7
    // again.
    Rect rect { 8192, 8192, 0, 0 };
    if (!dialog_rect_map(dialog, rect))
        return false;
    units = Size { scale_rounded(rect.left, 4, 8192), scale_rounded(rect.top, 8, 8192) };
    return true;
}

void dialog_item_text_get(String& out, WindowHandle dialog, int32_t id)
{
    wnd::window_text_get(out, wnd::dialog_item_get(dialog, id));
}
bool dialog_item_text_set(WindowHandle dialog, int32_t id, const String& text)
{
    return wnd::window_text_set(wnd::dialog_item_get(dialog, id), text);
}
bool dialog_item_text_set_wide(WindowHandle dialog, int32_t id, const String& text)
{
    return wnd::window_text_set_wide(wnd::dialog_item_get(dialog, id), text);
}
bool dialog_item_text_set_in_code_page(WindowHandle dialog, int32_t id, const String& text, int code_page)
{
    const WindowHandle item = wnd::dialog_item_get(dialog, id);
    // Whether the dialog itself is a Unicode window decides if the code page is used. Otherwise,
    // or if that attempt fails, the text is set as ANSI.
    if (wnd::window_is_unicode(dialog) && text_set(item, text, code_page))
        return true;
    return wnd::window_text_set(item, text);
}

// ---- Caret, keyboard, mouse and desktop settings --------------------------------------------------------

bool caret_create(WindowHandle window, int32_t width, int32_t height)
{
    return is_window(window) && os::caret_create(window, width, height);
}
bool caret_destroy()
{
    return os::caret_destroy();
}
bool caret_hide(WindowHandle window)
{
    return os::caret_hide(window);
}
bool caret_show(WindowHandle window)
{
    return os::caret_show(window);
}
bool caret_position_get(int32_t& x, int32_t& y)
{
    const os::Point p = os::caret_position_get();
    x = p.x;
    y = p.y;
    return true;
}
bool caret_position_set(int32_t x, int32_t y)
{
    return os::caret_position_set(os::Point { x, y });
}

// Reads the key as it is at this moment, while key_state gives the state that goes with the
// messages the program has taken from its queue. Code handling a key message usually wants the
// latter.
uint16_t key_async_state(uint32_t key)
{
    return packed_state(os::key_async_state_get(key));
}
bool alt_down_async()
{
    return (wnd::key_async_state(os::VK_MENU) & 1) != 0;
}
bool ctrl_down_async()
{
    return (wnd::key_async_state(os::VK_CONTROL) & 1) != 0;
}
bool shift_down_async()
{
    return (wnd::key_async_state(os::VK_SHIFT) & 1) != 0;
}
bool modifier_down_async()
{
    return shift_down_async() || ctrl_down_async() || alt_down_async();
}
uint16_t key_state(uint32_t key)
{
    return packed_state(os::key_state_get(key));
}
bool alt_down()
{
    return (wnd::key_state(os::VK_MENU) & 1) != 0;
}
bool ctrl_down()
{
    return (wnd::key_state(os::VK_CONTROL) & 1) != 0;
}
bool shift_down()
{
    return (wnd::key_state(os::VK_SHIFT) & 1) != 0;
}
// Asks the os layer directly, because the toggle bit needed here is the one packed_state throws
// away.
bool num_lock_on()
{
    return (os::key_state_get(os::VK_NUMLOCK) & 1) != 0;
}
void key_press(uint32_t key, bool down)
{
    // The os function takes a flag for release, hence the negation.
    os::input_key_send(key, !down);
}
void key_tap(uint32_t key)
{
    wnd::key_press(key, true);
    wnd::key_press(key, false);
}

// Button 0 is the primary one as the user sees it, 1 the secondary and 2 the middle. The
// asynchronous state knows the physical buttons, so left and right are exchanged here when the
// user has swapped them. Other numbers give 0.
uint16_t mouse_button_state_get(int button)
{
    const bool swapped = os::system_metrics_get().mouse_buttons_swapped;
    switch (button) {
    case 0:
        return wnd::key_async_state(swapped ? os::VK_RBUTTON : os::VK_LBUTTON);
    case 1:
        return wnd::key_async_state(swapped ? os::VK_LBUTTON : os::VK_RBUTTON);
    case 2:
        return wnd::key_async_state(os::VK_MBUTTON);
    default:
        return 0;
    }
}
uint16_t mouse_primary_button_state_get()
{
    return mouse_button_state_get(0);
}
uint16_t mouse_secondary_button_state_get()
{
    return mouse_button_state_get(1);
}
Point mouse_position_get()
{
    const os::Point p = os::cursor_position_get();
    return Point { p.x, p.y };
}
bool mouse_in_rect(const Rect& rect)
{
    const Point p = mouse_position_get();
    // All four edges belong to the rectangle.
    return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
}
int32_t wheel_scroll_lines_get()
{
    const int lines = os::system_metrics_get().wheel_scroll_lines;
    // Falls back to 3 lines when the setting is zero or negative, so the wheel still scrolls.
    return lines > 0 ? lines : 3;
}
// Answers 0 with smoothing off, 2 for plain smoothing and 3 for subpixel smoothing.
int32_t font_smoothing_get()
{
    const os::SystemMetrics m = os::system_metrics_get();
    if (!m.font_smoothing)
        return 0;
    return m.font_smoothing_subpixel ? 3 : 2;
}
Color system_color_get(int index)
{
    return Color(os::sys_color_get(index));
}
bool system_colors_set(int32_t, const int32_t*, const Color*)
{
    return not_implemented();
}

} // namespace wnd
