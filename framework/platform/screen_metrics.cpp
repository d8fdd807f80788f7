/*
 * Caches the screen's resolution and colour depth in atomics and derives from them the pixel sizes
 * that layout code asks for. The first getter call fills the cache through read_once, and
 * screen_metrics_refresh fills it again on demand; theme sizes are computed on each call, so they
 * follow a refresh at once. Monitor sizes and work areas are not cached but asked of the window
 * system each time. The default window title is separate state under its own mutex.
 */
#include "framework/platform/screen_metrics.h"

#include "framework/core/numeric.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/os_version.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

constexpr std::uint32_t EM_SETMARGINS = 0x00D3;
constexpr std::uint32_t EC_LEFTMARGIN = 0x1;
constexpr std::uint32_t EC_RIGHTMARGIN = 0x2;

// The theme's window parts at 96 dpi.
constexpr int32_t THEME_DPI = 96;
constexpr int32_t THEME_FRAME = 4;
constexpr int32_t THEME_DIALOG_FRAME = 3;
constexpr int32_t THEME_CAPTION = 19;
constexpr int32_t THEME_SMALL_ICON = 16;
constexpr int32_t THEME_SCROLL_BAR = 17;

std::atomic<bool> g_read { false };
std::atomic<int32_t> g_dpi_x { THEME_DPI };
std::atomic<int32_t> g_dpi_y { THEME_DPI };
std::atomic<int32_t> g_bits_per_pixel { 32 };

std::mutex g_title_lock;
String g_default_title;

// A refresh that gets no device context leaves g_read false, so the next getter tries again and
// meanwhile answers with the initial 96 dpi and 32 bits.
void read_once()
{
    if (!g_read)
        screen_metrics_refresh();
}

int32_t theme_x(int32_t value)
{
    return round_to_int(double(value) * screen_dpi_x_get() / THEME_DPI);
}

int32_t theme_y(int32_t value)
{
    // Working in double keeps the fraction for the rounding: the caption's 19 at 120 dpi is 23.75
    // and gives 24, where integer division would give 23.
    return round_to_int(double(value) * screen_dpi_y_get() / THEME_DPI);
}

// The monitor a rectangle lies on most (the primary when on none), or false without monitors.
bool monitor_of(const Rect& rect, os::Monitor& out)
{
    const std::vector<os::Monitor> monitors = os::monitors_get();
    // Starts below zero so that a monitor without overlap can still be taken; only an empty
    // monitor list leaves it at -1.
    int64_t best = -1;
    for (const os::Monitor& monitor : monitors) {
        // The rectangle's right and bottom are inclusive and the monitor's exclusive, hence the +
        // 1: 0..99 on a monitor from 0 to 1920 overlaps by 100.
        const int64_t width
            = std::min<int64_t>(rect.right + 1, monitor.area.right) - std::max(rect.left, monitor.area.left);
        const int64_t height
            = std::min<int64_t>(rect.bottom + 1, monitor.area.bottom) - std::max(rect.top, monitor.area.top);
        // Both extents must be positive, as two negative ones would multiply to a positive area.
        const int64_t overlap = width > 0 && height > 0 ? width * height : 0;
        // Ties, among them a rectangle on no monitor, go to the primary monitor.
        if (overlap > best || (overlap == best && monitor.primary)) {
            best = overlap;
            out = monitor;
        }
    }
    return best >= 0;
}

void rect_offset(Rect& rect, int32_t dx, int32_t dy)
{
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

} // namespace

void screen_metrics_refresh()
{
    const os::DeviceContextHandle dc = os::dc_create_screen();
    if (!os::dc_is_valid(dc))
        return;
    g_dpi_x = os::device_caps_get(dc, os::LOGPIXELSX);
    g_dpi_y = os::device_caps_get(dc, os::LOGPIXELSY);
    g_bits_per_pixel = os::device_caps_get(dc, os::BITSPIXEL);
    os::dc_delete(dc);
    // Set last, so a thread that sees true in read_once finds the measured values already stored.
    g_read = true;
}

int32_t screen_dpi_x_get()
{
    read_once();
    return g_dpi_x;
}

int32_t screen_dpi_y_get()
{
    read_once();
    return g_dpi_y;
}

void screen_dpi_get(int32_t& x, int32_t& y)
{
    x = screen_dpi_x_get();
    y = screen_dpi_y_get();
}

int32_t screen_bits_per_pixel_get()
{
    read_once();
    return g_bits_per_pixel;
}

int32_t dpi_x_scale(double x)
{
    // The value counts inches, not pixels at 96 dpi as in theme_x: 0.5 at 96 dpi gives 48.
    return round_to_int(screen_dpi_x_get() * x);
}

int32_t dpi_y_scale(double y)
{
    return round_to_int(screen_dpi_y_get() * y);
}

os::DeviceContextHandle screen_dc_get()
{
    return os::dc_create_screen();
}

void screen_dc_release(os::DeviceContextHandle dc)
{
    if (os::dc_is_valid(dc))
        os::dc_delete(dc);
}

void screen_size_get(Size& out)
{
    for (const os::Monitor& monitor : os::monitors_get()) {
        if (monitor.primary) {
            out.width = monitor.area.width();
            out.height = monitor.area.height();
            return;
        }
    }
    // Reached when no monitor is marked primary; the window system's overall size is used instead.
    const os::Size all = os::screen_size_get();
    out.width = all.width;
    out.height = all.height;
}

int32_t screen_width_get()
{
    Size size;
    screen_size_get(size);
    return size.width;
}

int32_t screen_height_get()
{
    Size size;
    screen_size_get(size);
    return size.height;
}

void screen_rect_get(Rect& out)
{
    Size size;
    screen_size_get(size);
    out.left = 0;
    out.top = 0;
    out.right = size.width - 1;
    out.bottom = size.height - 1;
}

int32_t frame_width_get()
{
    return theme_x(THEME_FRAME);
}

int32_t frame_height_get()
{
    return theme_y(THEME_FRAME);
}

int32_t dialog_frame_width_get()
{
    return theme_x(THEME_DIALOG_FRAME);
}

int32_t dialog_frame_height_get()
{
    return theme_y(THEME_DIALOG_FRAME);
}

int32_t caption_height_get()
{
    return theme_y(THEME_CAPTION);
}

void small_icon_size_get(Size& out)
{
    out.width = theme_x(THEME_SMALL_ICON);
    out.height = theme_y(THEME_SMALL_ICON);
}

int32_t vscroll_width_get()
{
    return theme_x(THEME_SCROLL_BAR);
}

int32_t hscroll_height_get()
{
    return theme_y(THEME_SCROLL_BAR);
}

bool drop_shadow_enabled()
{
    return false;
}

bool translucency_available()
{
    const bool composition_version = os_is_windows7_workstation() || os_is_vista_workstation();
    return screen_bits_per_pixel_get() == 32 && composition_version;
}

void edit_margins_set(os::WindowHandle editbox, int32_t left, int32_t right)
{
    std::uint32_t sides = 0;
    std::uint32_t left_value = 0;
    std::uint32_t right_value = 0;
    if (left != EDIT_MARGIN_KEEP) {
        sides |= EC_LEFTMARGIN;
        left_value = std::uint32_t(left) & 0xFFFF;
    }
    if (right != EDIT_MARGIN_KEEP) {
        sides |= EC_RIGHTMARGIN;
        right_value = std::uint32_t(right) & 0xFFFF;
    }
    // Left goes in the low 16 bits and right in the high: margins 3 and 5 send 0x00050003 with
    // both side flags. A kept side has no flag, so its zero is not applied.
    os::message_send(editbox, EM_SETMARGINS, sides, os::LParam(left_value | (right_value << 16)));
}

void rect_work_to_screen(Rect& rect)
{
    os::Monitor monitor;
    // With a 30-pixel panel along the top of a monitor at 0, the work area begins at 30 and the
    // rectangle moves down by 30. Without monitors it stays as it was.
    if (monitor_of(rect, monitor))
        rect_offset(
            rect, monitor.work_area.left - monitor.area.left, monitor.work_area.top - monitor.area.top);
}

void rect_screen_to_work(Rect& rect)
{
    // The monitor is picked afresh from where the rectangle is now, so this undoes
    // rect_work_to_screen only when both calls settle on the same monitor.
    os::Monitor monitor;
    if (monitor_of(rect, monitor))
        rect_offset(
            rect, monitor.area.left - monitor.work_area.left, monitor.area.top - monitor.work_area.top);
}

String default_window_title_get()
{
    // The returned copy is made while the lock is held, so a title set from another thread cannot
    // change it midway.
    std::lock_guard<std::mutex> guard(g_title_lock);
    return g_default_title;
}

void default_window_title_set(const char* text)
{
    std::lock_guard<std::mutex> guard(g_title_lock);
    g_default_title = text ? text : "";
}
