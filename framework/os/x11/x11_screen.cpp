// The screen and the desktop settings on X11: monitors from RandR (with the window manager's work
// area), the logical resolution from the Xft.dpi resource (XSETTINGS' Xft/DPI next, else 96), the
// depth from the server's pixmap format, settings from the pointer mapping, XSETTINGS, the Xft
// resources and a compositing manager's presence; window regions through the Shape extension.
//
// The monitors are read once and kept until RandR's events or a new _NET_WORKAREA on the root window
// say they changed.
//
// Change notices: RandR's screen and output events mean a display change; a new RESOURCE_MANAGER or
// _CORVANE_SETTINGS property on the root window, a settings manager that starts, new XSETTINGS or a new
// pointer mapping mean a settings change. The
// _CORVANE_SETTINGS property is how framework processes announce settings to each other: every one
// of them watches the root window's properties.

#include "framework/os/drawing/gdi.h"
#include "framework/os/x11/backend_x11_internal.h"
#include "framework/os/x11/xsettings.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace os::detail {

namespace {

    // The X resources hold at most this much that we read.
    constexpr long RESOURCES_BYTES_MAX = 1 << 20;
    constexpr int DPI_MIN = 24;
    constexpr int DPI_MAX = 960;

    // The value of "name:" in resource lines ("Xft.dpi:\t144"), without surrounding blanks.
    std::optional<std::string> resource_value(std::string_view resources, std::string_view name)
    {
        std::size_t at = 0;
        while (at < resources.size()) {
            std::size_t end = resources.find('\n', at);
            if (end == std::string_view::npos)
                end = resources.size();
            std::string_view line = resources.substr(at, end - at);
            at = end + 1;
            if (line.size() > name.size() && line.substr(0, name.size()) == name
                && line[name.size()] == ':') {
                std::string_view value = line.substr(name.size() + 1);
                while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                    value.remove_prefix(1);
                while (
                    !value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
                    value.remove_suffix(1);
                return std::string(value);
            }
        }
        return std::nullopt;
    }

    std::optional<bool> resource_bool(std::string_view resources, std::string_view name)
    {
        std::optional<std::string> value = resource_value(resources, name);
        if (!value)
            return std::nullopt;
        std::string v = *value;
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (v == "1" || v == "true" || v == "on" || v == "yes")
            return true;
        if (v == "0" || v == "false" || v == "off" || v == "no")
            return false;
        return std::nullopt;
    }

} // namespace

void X11Backend::screen_open()
{
    int error_base = 0;
    if (m_has_randr && XRRQueryExtension(m_display, &m_randr_event_base, &error_base))
        XRRSelectInput(
            m_display, m_root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    int shape_event_base = 0;
    m_has_shape = XShapeQueryExtension(m_display, &shape_event_base, &error_base) != 0;
    xsettings_owner();
}

std::optional<std::string> X11Backend::root_resources()
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> out;
    if (XGetWindowProperty(m_display, m_root, XA_RESOURCE_MANAGER, 0, RESOURCES_BYTES_MAX / 4, False,
            XA_STRING, &type, &format, &items, &after, &data)
            == Success
        && data && format == 8)
        out = std::string(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return out;
}

// The XSETTINGS manager's window, watched for new settings; 0 when none runs.
::Window X11Backend::xsettings_owner()
{
    std::string name = "_XSETTINGS_S" + std::to_string(m_screen);
    ::Window owner = XGetSelectionOwner(m_display, atom_named(name.c_str()));
    if (owner != m_xsettings_window) {
        m_xsettings_window = owner;
        if (owner) {
            g_last_error = 0;
            XSelectInput(m_display, owner, PropertyChangeMask | StructureNotifyMask);
            XSync(m_display, False);
            if (g_last_error)
                m_xsettings_window = 0; // it went away meanwhile
        }
    }
    return m_xsettings_window;
}

// The desktop's settings as the manager publishes them; nothing when none runs or the property cannot
// be read whole.
std::optional<XSettings> X11Backend::xsettings_read()
{
    if (!xsettings_owner())
        return std::nullopt;
    const Atom property = atom_named("_XSETTINGS_SETTINGS");
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* bytes = nullptr;
    std::string data;
    {
        std::lock_guard guard(m_table_lock);
        g_last_error = 0;
        if (XGetWindowProperty(m_display, m_xsettings_window, property, 0, long(XSETTINGS_SIZE_MAX / 4),
                False, property, &type, &format, &items, &after, &bytes)
                == Success
            && !g_last_error && bytes && format == 8 && after == 0)
            data.assign(reinterpret_cast<const char*>(bytes), items);
        if (bytes)
            XFree(bytes);
    }
    if (data.empty())
        return std::nullopt;
    return xsettings_parse(data);
}

std::vector<Monitor> X11Backend::monitors()
{
    const int dpi = screen_dpi_get(); // as last read: the resources are not read for every question
    if (m_monitors) {
        std::vector<Monitor> out = *m_monitors;
        for (Monitor& m : out)
            m.dpi = { dpi, dpi };
        return out;
    }
    std::vector<Monitor> out;
    if (m_has_randr) {
        int count = 0;
        XRRMonitorInfo* list = XRRGetMonitors(m_display, m_root, True, &count);
        for (int i = 0; list && i < count; ++i) {
            Monitor m;
            m.area = { list[i].x, list[i].y, list[i].x + list[i].width, list[i].y + list[i].height };
            m.work_area = m.area;
            m.primary = list[i].primary != 0;
            if (char* name = list[i].name ? XGetAtomName(m_display, list[i].name) : nullptr) {
                m.device_name = utf8_to_utf16(name);
                XFree(name);
            }
            if (list[i].mwidth > 0 && list[i].mheight > 0)
                m.dpi_raw = { int(std::lround(list[i].width * 25.4 / list[i].mwidth)),
                    int(std::lround(list[i].height * 25.4 / list[i].mheight)) };
            out.push_back(std::move(m));
        }
        if (list)
            XRRFreeMonitors(list);
    }
    if (out.empty()) {
        Monitor m;
        m.area = { 0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen) };
        m.work_area = m.area;
        m.primary = true;
        m.device_name = u"SCREEN" + utf8_to_utf16(std::to_string(m_screen));
        const int mm_width = DisplayWidthMM(m_display, m_screen),
                  mm_height = DisplayHeightMM(m_display, m_screen);
        if (mm_width > 0 && mm_height > 0)
            m.dpi_raw = { int(std::lround(m.area.width() * 25.4 / mm_width)),
                int(std::lround(m.area.height() * 25.4 / mm_height)) };
        out.push_back(std::move(m));
    }
    for (Monitor& m : out)
        m.dpi = { dpi, dpi };
    // The desktop's work area (less panels) from the window manager, when it publishes one.
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, m_root, atom(Atom_NET_WORKAREA), 0, 4, False, XA_CARDINAL, &type,
            &format, &items, &after, &data)
            == Success
        && data && format == 32 && items >= 4) {
        const long* values = reinterpret_cast<const long*>(data);
        Rect work { std::int32_t(values[0]), std::int32_t(values[1]), std::int32_t(values[0] + values[2]),
            std::int32_t(values[1] + values[3]) };
        for (Monitor& m : out) {
            Rect inside = rect_intersect(m.area, work);
            if (!inside.is_empty())
                m.work_area = inside;
        }
    }
    if (data)
        XFree(data);
    if (std::none_of(out.begin(), out.end(), [](const Monitor& m) { return m.primary; }))
        out.front().primary = true;
    m_monitors = out;
    return out;
}

ScreenFacts X11Backend::screen_facts()
{
    ScreenFacts facts;
    std::optional<std::string> resources = root_resources();
    std::optional<double> dpi;
    if (resources) {
        if (std::optional<std::string> value = resource_value(*resources, "Xft.dpi")) {
            char* end = nullptr;
            double parsed = std::strtod(value->c_str(), &end);
            if (end != value->c_str() && std::isfinite(parsed))
                dpi = parsed;
        }
    }
    if (!dpi) {
        if (std::optional<XSettings> settings = xsettings_read()) {
            if (std::optional<std::int32_t> value = xsetting_integer(*settings, "Xft/DPI");
                value && *value > 0)
                dpi = *value / 1024.0;
        }
    }
    if (dpi && *dpi >= DPI_MIN && *dpi <= DPI_MAX)
        facts.dpi = int(std::lround(*dpi));
    const int depth = DefaultDepth(m_display, m_screen);
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(m_display, &count)) {
        for (int i = 0; i < count; ++i) {
            if (formats[i].depth == depth)
                facts.bits_per_pixel = formats[i].bits_per_pixel;
        }
        XFree(formats);
    }
    return facts;
}

DesktopSettings X11Backend::desktop_settings()
{
    DesktopSettings out;
    unsigned char map[16] = {};
    const int buttons = XGetPointerMapping(m_display, map, int(sizeof map));
    out.buttons_swapped = buttons >= 3 && map[0] == 3;

    std::optional<XSettings> settings = xsettings_read();
    if (settings) {
        if (std::optional<std::int32_t> v = xsetting_integer(*settings, "Net/DoubleClickTime");
            v && *v > 0 && *v <= 5000)
            out.double_click_ms = *v;
        if (std::optional<std::int32_t> v = xsetting_integer(*settings, "Net/DoubleClickDistance");
            v && *v >= 0 && *v <= 100)
            out.double_click_distance = *v;
        if (std::optional<std::int32_t> v = xsetting_integer(*settings, "Xft/Antialias"); v && *v >= 0)
            out.font_smoothing = *v != 0;
        if (std::optional<std::string> v = xsetting_string(*settings, "Xft/RGBA"))
            out.font_smoothing_subpixel = *v != "none" && !v->empty();
    }
    if (std::optional<std::string> resources = root_resources()) {
        if (std::optional<bool> v = resource_bool(*resources, "Xft.antialias"))
            out.font_smoothing = *v;
        if (std::optional<std::string> v = resource_value(*resources, "Xft.rgba"))
            out.font_smoothing_subpixel = *v != "none" && !v->empty();
    }
    // Windows cast shadows only where a compositing manager draws them.
    std::string compositor = "_NET_WM_CM_S" + std::to_string(m_screen);
    out.drop_shadow = XGetSelectionOwner(m_display, atom_named(compositor.c_str())) != None;
    return out;
}

void X11Backend::settings_change_announce()
{
    // A new value each time, so that every watcher sees a change.
    static long serial = 0;
    long value = ++serial ^ long(getpid()) << 16;
    XChangeProperty(m_display, m_root, atom_named("_CORVANE_SETTINGS"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(m_display);
}

void X11Backend::window_shape_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native || !m_has_shape)
        return; // without the extension the window stays rectangular
    if (!record.shape) {
        XShapeCombineMask(m_display, native, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        for (const Rect& r : record.shape->rects_get()) {
            rects.push_back({ short(std::clamp(r.left, -32768, 32767)),
                short(std::clamp(r.top, -32768, 32767)), std::uint16_t(std::clamp(r.width(), 0, 65535)),
                std::uint16_t(std::clamp(r.height(), 0, 65535)) });
        }
        XShapeCombineRectangles(
            m_display, native, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
    }
    // A round trip: once the call returns the server has the new shape, for every client that asks.
    XSync(m_display, False);
}

bool X11Backend::screen_event(XEvent& event)
{
    if (m_randr_event_base
        && (event.type == m_randr_event_base + RRScreenChangeNotify
            || event.type == m_randr_event_base + RRNotify)) {
        XRRUpdateConfiguration(&event);
        m_monitors.reset();
        m_display_dirty = true;
        return true;
    }
    if (event.type == PropertyNotify) {
        const XPropertyEvent& p = event.xproperty;
        if (p.window == m_root && p.atom == atom(Atom_NET_WORKAREA)) {
            m_monitors.reset(); // a panel came or went: the work areas are read again
            return false;
        }
        if ((p.window == m_root
                && (p.atom == XA_RESOURCE_MANAGER || p.atom == atom_named("_CORVANE_SETTINGS")))
            || (p.window == m_xsettings_window && m_xsettings_window
                && p.atom == atom_named("_XSETTINGS_SETTINGS"))) {
            m_settings_dirty = true;
            return true;
        }
    }
    if (event.type == ClientMessage && event.xclient.window == m_root
        && event.xclient.message_type == atom_named("MANAGER")) {
        // A settings manager that starts announces itself; other managers (the tray's) are not ours.
        std::string name = "_XSETTINGS_S" + std::to_string(m_screen);
        if (Atom(event.xclient.data.l[1]) != atom_named(name.c_str()))
            return false;
        m_settings_dirty = true;
        return true;
    }
    if (event.type == MappingNotify && event.xmapping.request == MappingPointer) {
        m_settings_dirty = true; // the buttons may have been swapped
        return true;
    }
    if (event.type == DestroyNotify && m_xsettings_window
        && event.xdestroywindow.window == m_xsettings_window) {
        m_xsettings_window = 0;
        m_settings_dirty = true;
        return true;
    }
    return false;
}

void X11Backend::screen_events_flush()
{
    if (m_display_dirty) {
        m_display_dirty = false;
        system_display_changed();
    }
    if (m_settings_dirty) {
        m_settings_dirty = false;
        system_settings_changed();
    }
}

} // namespace os::detail
