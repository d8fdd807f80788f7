// Where a window goes: its stored position (one text value, "WindowPosition" by default, written when
// it closes and read back when it opens, fitted onto the monitors there are then), its default
// placement when nothing is stored, centring, moving to another monitor, and the options stored
// beside the position.
//
// Rectangles of the stored text and of the default placement are inclusive (the framework's Rect);
// the platform layer's are exclusive, converted at the calls.

#include "framework/os/window/window_placement.h"

#include "framework/core/settings_archive.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/os/window/capabilities.h"
#include "framework/os/window/screen.h"
#include "framework/platform/registry_key.h"
#include "framework/window/window_arithmetic.h"
#include "framework/window/window_base.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char POSITION_NAME_DEFAULT[] = "WindowPosition";

// Every rectangle handed to a platform call has to pass through here. Without the added pixel a
// window would lose one column and one row each time it is saved and placed again.
os::Rect to_os(const Rect& r)
{
    return os::Rect { r.left, r.top, r.right + 1, r.bottom + 1 };
}
Rect from_os(const os::Rect& r)
{
    return Rect { r.left, r.top, r.right - 1, r.bottom - 1 };
}

// The blank at the end belongs to the word and must be present in the text for it to match.
// mode_word_of() writes the same words, so the two have to be changed together.
struct ModeWord {
    const char* word;
    uint32_t mode;
};
// In the order they are read: "horizontal " before any shorter word it could start with.
constexpr ModeWord MODE_WORDS[] = {
    { "max ", 0 },
    { "left ", SHOW_FLAG_LEFT_HALF },
    { "right ", SHOW_FLAG_RIGHT_HALF },
    { "horizontal ", SHOW_FLAG_FULL_WIDTH },
    { "vertical ", SHOW_FLAG_FULL_HEIGHT },
};

// The first bit found decides when several are set. With none of them the window is plainly
// maximised, which is "max ".
const char* mode_word_of(uint32_t mode)
{
    if (mode & SHOW_FLAG_LEFT_HALF)
        return "left ";
    if (mode & SHOW_FLAG_RIGHT_HALF)
        return "right ";
    if (mode & SHOW_FLAG_FULL_WIDTH)
        return "horizontal ";
    if (mode & SHOW_FLAG_FULL_HEIGHT)
        return "vertical ";
    return "max ";
}

// One parsed position. The rectangle is the normal one, also for a maximised window, and mode
// counts only when maximized is set.
struct PositionText {
    bool maximized = false;
    uint32_t mode = 0;
    Rect rect;
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads an optional mode word and four integers separated by commas; false when one is missing or the
// rectangle is inverted.
bool position_text_parse(const String& text, PositionText& out)
{
    // Worked example: "max 100,50,899,649" sets maximized with mode 0, reading goes on at index 4,
    // and the rectangle is 800 by 600 pixels. When the result is false, maximized and mode may
    // already have been filled in, so callers must drop the whole structure.
    std::string s(text.data(), size_t(text.length()));
    size_t begin = 0, end = s.size();
    while (begin < end && is_blank(s[begin]))
        ++begin;
    while (end > begin && is_blank(s[end - 1]))
        --end;
    s = s.substr(begin, end - begin);
    if (s.empty())
        return false;
    size_t at = 0;
    for (const ModeWord& m : MODE_WORDS) {
        // The comparison is exact, upper and lower case included.
        if (s.compare(0, std::char_traits<char>::length(m.word), m.word) == 0) {
            out.maximized = true;
            out.mode = m.mode;
            at = std::char_traits<char>::length(m.word);
            break;
        }
    }
    // Whatever stands before the first digit or minus sign is skipped, so text with an unknown
    // word is still read, as a normal position.
    while (at < s.size() && s[at] != '-' && !(s[at] >= '0' && s[at] <= '9'))
        ++at;
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // The comma must follow the number directly and the next number the comma: "10, 20" is
            // refused because of the blank. Text after the fourth number is ignored.
            if (at >= s.size() || s[at] != ',')
                return false;
            ++at;
        }
        bool negative = false;
        if (at < s.size() && s[at] == '-') {
            negative = true;
            ++at;
        }
        if (at >= s.size() || s[at] < '0' || s[at] > '9')
            return false;
        // Collected in 64 bits so that the limit is tested before anything overflows: 2147483648
        // is refused, and so is -2147483648, since the sign is applied only afterwards.
        int64_t v = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            v = v * 10 + (s[at] - '0');
            if (v > INT32_MAX)
                return false;
            ++at;
        }
        values[i] = int32_t(negative ? -v : v);
    }
    out.rect = Rect { values[0], values[1], values[2], values[3] };
    // Right equal to left is allowed, as an inclusive rectangle is then one pixel wide.
    return out.rect.right >= out.rect.left && out.rect.bottom >= out.rect.top;
}

String position_name(const String& name)
{
    return name.length() > 0 ? name : String(POSITION_NAME_DEFAULT);
}

// The index counts from 0 in the order of monitors_get(), as monitor_index_get() returns it. An
// index out of range gives an empty rectangle, which monitor_move() takes as a reason to stop.
os::Rect monitor_work_area_at(int32_t index)
{
    std::vector<os::Monitor> monitors = os::monitors_get();
    if (index < 0 || size_t(index) >= monitors.size())
        return {};
    return monitors[size_t(index)].work_area;
}

} // namespace

// ---- The position text ----

String WindowBase::position_text_get()
{
    // A maximised or minimised window is written with the rectangle it would return to, and a word
    // in front records the maximised state. An ordinary window is written with its current
    // rectangle and no word.
    if (!has_handle())
        return String();
    os::Rect rect = os::window_rect_get(m_handle);
    const char* mode = "";
    if (is_maximized() || m_open_maximized || os::window_is_maximized(m_handle)
        || os::window_is_minimized(m_handle)) {
        // The window's own maximised state comes before the system's, because only it knows a half
        // or full-width mode. A window that is merely minimised gets no word and so opens at its
        // normal place.
        if (is_maximized() || m_open_maximized) {
            mode = mode_word_of(m_maximize_mode);
            if (is_maximized())
                rect = m_normal_rect;
        } else if (os::window_is_maximized(m_handle)) {
            mode = "max ";
        }
        // A window maximised by the framework already has its normal rectangle in m_normal_rect,
        // in screen coordinates, and needs no conversion.
        if (!is_maximized()) {
            // The system keeps the normal rectangle of a minimised or maximised window in workspace
            // coordinates of its monitor.
            os::WindowPlacement placement;
            if (os::window_placement_get(m_handle, placement)) {
                os::Point offset;
                std::vector<os::Monitor> monitors = os::monitors_get();
                if (!monitors.empty()) {
                    os::Monitor m = os::monitor_from_rect(placement.normal_rect);
                    // A taskbar 60 pixels wide on the left puts the work area at 60 and the
                    // monitor at 0, so 60 is added to go from workspace to screen coordinates.
                    offset = { m.work_area.left - m.area.left, m.work_area.top - m.area.top };
                }
                rect = placement.normal_rect;
                rect.left += offset.x;
                rect.right += offset.x;
                rect.top += offset.y;
                rect.bottom += offset.y;
            }
        }
    }
    // The longest text is the 11 characters of "horizontal ", four numbers of up to 11 and three
    // commas, 58 in all, which fits with its end mark.
    char text[96];
    std::snprintf(
        text, sizeof text, "%s%d,%d,%d,%d", mode, rect.left, rect.top, rect.right - 1, rect.bottom - 1);
    return String(text);
}

bool WindowBase::position_text_apply(const String& text)
{
    if (!has_handle() || text.length() == 0 || state_has(WINDOW_STATE_PINNED))
        return false;
    PositionText parsed;
    // Parsing comes before any change, so text that cannot be read leaves the window as it was.
    if (!position_text_parse(text, parsed))
        return false;
    // The maximised state is left first, so that the move below sets the normal rectangle. Leaving
    // it can run code that ends the window, hence the check after it.
    if (is_maximized()) {
        maximize_set(false, SHOW_FLAG_QUIET);
        if (!is_valid(this) || !has_handle())
            return false;
    }
    os::Rect rect = to_os(parsed.rect);
    // A dialog goes onto its owner's monitor; other windows onto the monitor nearest the rectangle
    // (a monitor that is gone gives way to one that is there).
    os::Rect area = m_owner && is_valid(m_owner) && m_owner->has_handle()
        ? monitor_work_area_of(os::window_rect_get(m_owner->handle_get()))
        : monitor_work_area_of(rect);
    if (!area.is_empty())
        rect = rect_fit_inside(rect, area);
    os::window_move(m_handle, rect);
    // The window is moved before it is maximised, so that it already stands on the intended
    // monitor. The fitted rectangle is kept as the one to return to.
    if (parsed.maximized && is_valid(this) && has_handle()) {
        m_normal_rect = rect;
        maximize_set(true, SHOW_FLAG_QUIET | parsed.mode);
    }
    return is_valid(this);
}

// ---- Saving and loading ----

bool WindowBase::position_exchange(SettingsArchive& archive, const String& name)
{
    // One entry point serves both directions; the archive itself knows whether it is being written
    // or read.
    return archive.is_storing() ? position_save(archive, name) : position_load(archive, name);
}

bool WindowBase::position_save(SettingsArchive& archive, const String& name)
{
    // At the default position the text stays empty but is still written, which replaces an older
    // stored position. Read back, position_text_apply() refuses it and position_restore() falls
    // through to the default placement.
    String text;
    if (has_handle()) {
        // At the default position nothing is kept, so that the default placement applies next time.
        if (!is_at_default_position())
            text = position_text_get();
    } else {
        // With the handle gone the position can no longer be asked for, so the last one remembered
        // is written. If there is none, what is stored stays untouched.
        if (m_last_position.length() == 0)
            return false;
        text = m_last_position;
    }
    return archive.string_write(position_name(name).data(), text);
}

bool WindowBase::position_load(SettingsArchive& archive, const String& name)
{
    String text;
    const bool applied = archive.string_read(position_name(name).data(), text) && position_text_apply(text);
    // Applying the text can end the window, so the result is recorded only while it still exists,
    // though it is returned in either case.
    if (is_valid(this))
        m_position_restored = applied;
    return applied;
}

bool WindowBase::position_save_path(const String& path, const String& name)
{
    RegistryKey key;
    // A result of 0 means that the key could not be opened, and nothing is saved then.
    if (key.open_path(path, 0, REGISTRY_READ_WRITE) == 0)
        return false;
    return position_save(key, name);
}

bool WindowBase::position_load_path(const String& path, const String& name)
{
    RegistryKey key;
    // Loading asks only for read access to a key that is already there. When there is none, false
    // leads the caller to the default placement.
    if (key.open_path(path, REGISTRY_OPEN_EXISTING, REGISTRY_READ) == 0)
        return false;
    return position_load(key, name);
}

void WindowBase::position_restore()
{
    if (!has_handle())
        return;
    if (m_position_section.length() > 0 && position_load_path(m_position_section, m_position_key))
        return;
    // A false result above can also mean that the window ended while its position was applied, so
    // it is checked before the default is tried.
    if (is_valid(this) && has_handle())
        placement_default_apply();
}

String window_position_text_get(WindowBase& window)
{
    return window.position_text_get();
}

void window_position_save(WindowBase& window)
{
    // A window without a section has nowhere to store its position and is skipped.
    if (window.position_section_get().length() > 0)
        window.position_save_path(window.position_section_get(), window.position_key_get());
}

void WindowBase::options_exchange(SettingsArchive& archive)
{
    const bool storing = archive.is_storing();
    // Above-all and transparency pass through local copies, because a loaded value has to be
    // applied to the window and not merely stored. An option that is not offered keeps its present
    // value in the copy and so changes nothing below.
    bool above_all = m_above_all;
    if (!state2_has(WINDOW_STATE2_NO_ABOVE_ALL_OFFER))
        archive.bool_exchange("AboveAll", above_all);
    if (!state2_has(WINDOW_STATE2_NO_BALLOON_OFFER))
        archive.bool_exchange("BalloonDisabled", m_balloon_disabled);
    // Written only for a window without an owner that has a tray image, but always read, as the
    // image may not be set yet when the options are loaded.
    if (!storing || (!m_owner && (m_tray_image || m_tray_image_list)))
        archive.bool_exchange("MinimizeToTray", m_minimize_to_tray);
    if (m_edge_gap_offered)
        archive.bool_exchange("EdgeGapDisabled", m_edge_gap_disabled);
    int32_t transparency = m_transparency;
    if (m_transparency_offered && (os::display_capabilities_get() & os::DISPLAY_OPACITY))
        archive.int_exchange("Transparency", transparency);
    if (storing)
        return;
    above_all_set(above_all);
    // Only 0 to 99 is accepted. Any other stored value, such as 150, becomes 0.
    if (transparency > 99 || transparency < 0)
        transparency = 0;
    // The transparency is applied only when it differs from the present one.
    if (transparency != m_transparency) {
        m_transparency = transparency;
        transparency_apply();
    }
}

// ---- The default placement ----

void WindowBase::size_default_set(double width_em, double height_em)
{
    // A width of 1 or less is ignored and leaves the earlier placement in force. The setters here
    // only record a wish; placement_default_apply() carries it out.
    if (width_em <= 1)
        return;
    m_placement.kind = PLACEMENT_EM;
    m_placement.value_x = width_em;
    m_placement.value_y = height_em;
}

void WindowBase::size_default_fractions_set(double fx, double fy)
{
    m_placement.kind = PLACEMENT_FRACTION;
    m_placement.value_x = fx;
    m_placement.value_y = fy;
}

// The anchor is kept in screen coordinates, because it is later compared with the work area.
void WindowBase::placement_anchor_set(const Rect& rect, uint32_t anchor_flags)
{
    m_placement.kind = PLACEMENT_ANCHOR;
    m_placement.anchor = rect;
    m_placement.anchor_flags = anchor_flags;
}

Rect WindowBase::work_area_get()
{
    os::Rect area;
    // The owner's monitor comes first, so that a dialog opens where its owner is, then the
    // window's own, then the primary one.
    if (m_owner && is_valid(m_owner) && m_owner->has_handle())
        area = monitor_work_area_of(os::window_rect_get(m_owner->handle_get()));
    else if (has_handle())
        area = monitor_work_area_of(os::window_rect_get(m_handle));
    else
        area = primary_work_area();
    // A monitor that yields no area is replaced by the primary one, so callers can divide up and
    // clamp to the result.
    if (area.is_empty())
        area = primary_work_area();
    return from_os(area);
}

namespace {

// Next to the anchor: below it (or right of it with ANCHOR_RIGHT_OF), on the other side when that
// has more room than a side too small; ANCHOR_SWAP exchanges the horizontal and vertical roles.
Rect anchor_place(Rect anchor, Rect area, int32_t width, int32_t height, uint32_t flags)
{
    // Swapping x and y of the input, and of the result at the end, lets one set of rules serve
    // both directions: "below the anchor" in swapped coordinates is "right of it" on the screen.
    const bool swap = (flags & WindowBase::ANCHOR_SWAP) != 0;
    auto transpose = [](Rect r) { return Rect { r.top, r.left, r.bottom, r.right }; };
    if (swap) {
        anchor = transpose(anchor);
        area = transpose(area);
        std::swap(width, height);
    }
    int32_t x = 0, y = 0;
    if (flags & WindowBase::ANCHOR_RIGHT_OF) {
        x = anchor.right + 1;
        y = anchor.top;
        const int32_t room_right = area.right - anchor.right, room_left = anchor.left - area.left;
        // Example: with an area of columns 0 to 1919, an anchor from 1700 to 1800 and a width of
        // 300, the right side has 119 free columns and the left 1700, so x becomes 1400 and the
        // window ends at 1699, next to the anchor. When neither side is wide enough, the one with
        // more room is taken.
        if (room_right < width && room_left > room_right)
            x = anchor.left - width;
    } else {
        y = anchor.bottom + 1;
        if (flags & WindowBase::ANCHOR_CENTRED)
            x = anchor.left + (anchor.width() - width) / 2;
        else if (flags & WindowBase::ANCHOR_RIGHT_ALIGNED)
            x = anchor.right + 1 - width;
        else
            x = anchor.left;
        const int32_t room_below = area.bottom - anchor.bottom, room_above = anchor.top - area.top;
        // The same rule for the vertical direction, with the bottom edge ending one row above the
        // anchor.
        if (room_below < height && room_above > room_below)
            y = anchor.top - height;
    }
    // The outer max has the last word, so a window wider than the area starts at the area's left
    // edge and runs over on the right.
    if (flags & WindowBase::ANCHOR_KEEP_HORIZONTAL)
        x = std::max(area.left, std::min(x, area.right + 1 - width));
    if (flags & WindowBase::ANCHOR_KEEP_VERTICAL)
        y = std::max(area.top, std::min(y, area.bottom + 1 - height));
    Rect placed { x, y, x + width - 1, y + height - 1 };
    return swap ? transpose(placed) : placed;
}

// rect_fit_inside() expects exclusive rectangles, so both are converted for the call and the
// result is converted back.
Rect fitted(const Rect& rect, const Rect& area)
{
    return from_os(rect_fit_inside(to_os(rect), to_os(area)));
}

Rect centred(int32_t width, int32_t height, const Rect& area)
{
    // A window of 800 by 600 in an area of 1920 by 1040 starts at 560,220. The lower bound of 0
    // keeps the start inside the area when the window is larger than it.
    const int32_t left = area.left + std::max(0, (area.width() - width) / 2);
    const int32_t top = area.top + std::max(0, (area.height() - height) / 2);
    return fitted(Rect { left, top, left + width - 1, top + height - 1 }, area);
}

} // namespace

Rect WindowBase::placement_default_compute()
{
    const Rect area = work_area_get();
    const DefaultPlacement& p = m_placement;
    os::Size screen = os::screen_size_get();
    // Without a size in pixels, half the screen is the starting point.
    int32_t width = p.pixel_size.width > 0 ? p.pixel_size.width : screen.width / 2;
    int32_t height = p.pixel_size.height > 0 ? p.pixel_size.height : screen.height / 2;
    // The minimum is applied first and the two limits after it, so the maximum size and the work
    // area win over a minimum that is larger. The fraction and em cases below replace these values
    // altogether.
    width = std::min({ std::max(width, m_minimum_size.width), p.maximum_size.width, area.width() });
    height = std::min({ std::max(height, m_minimum_size.height), p.maximum_size.height, area.height() });
    switch (p.kind) {
    case PLACEMENT_FRACTION:
        // The fraction is taken of at least 1280 by 1024: half of an area 1000 wide gives 640 and
        // not 500. The rectangle is fitted into the real area later.
        width = int32_t(std::max(area.width(), 1280) * p.value_x);
        height = int32_t(std::max(area.height(), 1024) * p.value_y);
        break;
    case PLACEMENT_RECT:
        // Only the left and top of the stored rectangle are used; the size is the one worked out
        // above.
        return fitted(
            Rect { p.anchor.left, p.anchor.top, p.anchor.left + width - 1, p.anchor.top + height - 1 }, area);
    case PLACEMENT_ANCHOR:
        return fitted(anchor_place(p.anchor, area, width, height, p.anchor_flags), area);
    case PLACEMENT_TEXT: {
        PositionText parsed;
        // Only the rectangle of the text counts here. Its mode word is handled when
        // position_text_apply() places the window. Unreadable text falls back to the size above,
        // centred.
        if (position_text_parse(p.position_text, parsed))
            return fitted(parsed.rect, area);
        break;
    }
    case PLACEMENT_EM: {
        // The control font's average character width, a little over a third of its em.
        width = std::max(1, em_pixels_get(p.value_x * 0.38, this));
        height = std::max(1, em_pixels_get(p.value_y, this));
        break;
    }
    default:
        break;
    }
    return centred_rect_get(std::max(width, 1), std::max(height, 1), area);
}

Rect WindowBase::centred_rect_get(int32_t width, int32_t height, const Rect& area)
{
    WindowBase* owner = m_owner && is_valid(m_owner) ? m_owner : nullptr;
    // An owner that is hidden or minimised is no use as a centre, so the window is then centred in
    // the area.
    if (!owner || !owner->has_handle() || !os::window_is_visible(owner->handle_get()) || owner->is_minimized()
        || os::window_is_minimized(owner->handle_get()))
        return centred(width, height, area);
    const Rect over = from_os(os::window_rect_get(owner->handle_get()));
    // With an owner 800 wide starting at 100, a window 400 wide starts at 300. A window larger
    // than its owner sticks out equally on both sides, until the fit moves it back into the area.
    const int32_t left = over.left + (over.width() - width) / 2;
    const int32_t top = over.top + (over.height() - height) / 2;
    return fitted(Rect { left, top, left + width - 1, top + height - 1 }, area);
}

void WindowBase::placement_default_apply()
{
    if (!has_handle())
        return;
    DefaultPlacement& p = m_placement;
    if (p.kind == PLACEMENT_TEXT) {
        if (position_text_apply(p.position_text))
            return;
        if (!is_valid(this) || !has_handle())
            return;
        // Text that could not be applied is given up for good: the stored kind itself changes to a
        // size in em, so is_at_default_position() later compares with the placement that was
        // really used.
        p.kind = PLACEMENT_EM;
        p.value_x = 104;
        p.value_y = 24;
    }
    if (p.kind != PLACEMENT_NONE) {
        // Computed before the maximised state is left and before the move, both of which can run
        // code that changes or ends the window. That is also why it is checked after each of them.
        const Rect rect = placement_default_compute();
        if (is_maximized())
            maximize_set(false, SHOW_FLAG_QUIET);
        if (!is_valid(this) || !has_handle())
            return;
        os::Rect target = to_os(rect);
        // The placement is computed on the screen, but a child window is moved in its parent's
        // client coordinates, so the parent's origin is taken off.
        if (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD) {
            os::Point origin = os::window_client_to_screen(os::window_parent_get(m_handle), { 0, 0 });
            target = { target.left - origin.x, target.top - origin.y, target.right - origin.x,
                target.bottom - origin.y };
        }
        os::window_move(m_handle, target);
        if (!is_valid(this) || !has_handle())
            return;
        // after_layout() may give the window another size than the one computed, so it is centred
        // again with the size it now has.
        if (p.kind == PLACEMENT_PIXELS || p.kind == PLACEMENT_FRACTION || p.kind == PLACEMENT_EM) {
            after_layout();
            if (is_valid(this))
                center_current();
        } else if (p.kind == PLACEMENT_ANCHOR) {
            after_layout();
            if (!is_valid(this) || !has_handle())
                return;
            os::Rect now = os::window_rect_get(m_handle);
            // An anchored window is placed a second time with its real size: its position depends
            // on that size when it is right-aligned or centred on the anchor, or lies above it.
            os::window_move(m_handle,
                to_os(
                    fitted(anchor_place(p.anchor, work_area_get(), now.width(), now.height(), p.anchor_flags),
                        work_area_get())));
        }
    }
    // Maximising comes last, so the window has its normal place to return to.
    if (is_valid(this) && has_handle() && p.maximize)
        maximize_set(true, SHOW_FLAG_QUIET);
}

bool WindowBase::is_at_default_position()
{
    // Without a default placement there is nothing to compare with, so the position counts as
    // chosen and position_save() stores it.
    if (!has_handle() || m_placement.kind == PLACEMENT_NONE)
        return false;
    if (is_maximized() != m_placement.maximize)
        return false;
    // The default is computed anew from the present work area and owner and must match to the
    // pixel. A maximised window is judged by the rectangle it would return to.
    os::Rect const now = is_maximized() ? m_normal_rect : os::window_rect_get(m_handle);
    return now == to_os(placement_default_compute());
}

// ---- Centring and monitors ----

void WindowBase::center(int32_t width, int32_t height)
{
    if (!has_handle() || state_has(WINDOW_STATE_PINNED) || is_maximized())
        return;
    const Rect area = work_area_get();
    // The lower bound is itself limited to the area, because std::clamp requires that it not
    // exceed the upper one: a minimum width of 2500 on an area 1920 wide gives 1920 for both.
    width = std::clamp(width, std::min(std::max(20, m_minimum_size.width), area.width()), area.width());
    height = std::clamp(height, std::min(std::max(10, m_minimum_size.height), area.height()), area.height());
    os::window_move(m_handle, to_os(centred_rect_get(width, height, area)));
}

void WindowBase::center_current()
{
    if (!has_handle())
        return;
    // Uses the size of the whole window, frame included, as center() expects.
    os::Rect const rect = os::window_rect_get(m_handle);
    center(rect.width(), rect.height());
}

int32_t WindowBase::monitor_index_get()
{
    if (!has_handle())
        return 0;
    std::vector<os::Monitor> monitors = os::monitors_get();
    os::Monitor const m = os::monitor_from_rect(os::window_rect_get(m_handle));
    for (size_t i = 0; i < monitors.size(); ++i) {
        // Monitors are recognised by their full area. When none matches, the result is 0, the same
        // as for the first monitor.
        if (monitors[i].area == m.area)
            return int32_t(i);
    }
    return 0;
}

void WindowBase::monitor_move(int32_t index)
{
    os::Rect const area = monitor_work_area_at(index);
    // Tested before anything is changed, so a wrong index leaves the window in its maximised or
    // minimised state.
    if (!has_handle() || area.is_empty())
        return;
    // Both states are left first, since the move is meant for the normal rectangle. Either call
    // can end the window, so it is checked again between the steps.
    if (is_maximized())
        maximize_set(false, SHOW_FLAG_QUIET);
    if (is_valid(this) && has_handle() && (is_minimized() || os::window_is_minimized(m_handle)))
        minimize_set(false, SHOW_FLAG_QUIET);
    if (!is_valid(this) || !has_handle())
        return;
    os::window_move(m_handle, rect_fit_inside(os::window_rect_get(m_handle), area));
    // The owner follows to the same monitor, and through this same call its own owner too, so a
    // dialog does not part from the windows behind it.
    if (is_valid(this) && m_owner && is_valid(m_owner))
        m_owner->monitor_move(index);
}

// ---- Setting the rectangle ----

void WindowBase::rect_set(const Rect& rect, uint32_t flags)
{
    if (!has_handle())
        return;
    os::Rect const target = to_os(rect);
    // While sizing_run() is at work, the wish goes into the rectangle being dragged and the window
    // is not moved, as the system will set that rectangle itself.
    if (m_sizing_rect) {
        *m_sizing_rect = target;
        return;
    }
    // A maximised window keeps its place and only remembers where to return to. Bit 1 in flags
    // overrides this, which pin() uses.
    if (is_maximized() && !(flags & 1)) {
        m_normal_rect = target;
        return;
    }
    if (os::window_is_minimized(m_handle)) {
        os::WindowPlacement placement;
        if (os::window_placement_get(m_handle, placement)) {
            // The restored place is kept in workspace coordinates of its monitor.
            os::Monitor const m = os::monitor_from_rect(target);
            // The reverse of the conversion in position_text_get(): the distance between work area
            // and monitor is taken off here.
            const int32_t dx = m.work_area.left - m.area.left, dy = m.work_area.top - m.area.top;
            placement.normal_rect
                = { target.left - dx, target.top - dy, target.right - dx, target.bottom - dy };
            os::window_placement_set(m_handle, placement);
        }
    } else {
        os::window_move(m_handle, target);
    }
    // The layout is only marked as pending, with no command posted; paint() finds the mark and
    // runs the pass.
    if (is_valid(this))
        m_state |= WINDOW_STATE_LAYOUT_PENDING;
}

void WindowBase::screen_rect_set(const Rect& rect)
{
    if (!has_handle())
        return;
    Rect r = rect;
    // A child window is placed in its parent's client coordinates, so the origin has to be taken
    // off the screen rectangle. The owner's origin is preferred, and the system's parent is asked
    // only without one.
    if (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_CHILD) {
        os::Point origin;
        if (m_owner && is_valid(m_owner) && m_owner->has_handle()) {
            Point p = m_owner->client_origin_screen_get();
            origin = { p.x, p.y };
        } else {
            origin = os::window_client_to_screen(os::window_parent_get(m_handle), { 0, 0 });
        }
        r = Rect { r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y };
    }
    rect_set(r, 0);
}

void WindowBase::pin(const Rect& rect)
{
    // The old pin is lifted for the move and set again with the new rectangle. While it is set,
    // center(), position_text_apply() and client_height_set() refuse to act and sizing_run()
    // answers with m_pinned_rect.
    state_set(WINDOW_STATE_PINNED, false);
    rect_set(rect, 1);
    if (!is_valid(this))
        return;
    state_set(WINDOW_STATE_PINNED, true);
    m_pinned_rect = rect;
}

void WindowBase::scale_by(double factor)
{
    if (!can_enlarge())
        return;
    os::Rect const rect = os::window_rect_get(m_handle);
    // The factor applies to each side: 0.1 on a width of 1000 adds 100 left and right, giving
    // 1200. A negative factor shrinks the window, and from -0.5 on nothing would be left, which
    // ends the call below.
    const int32_t dx = int32_t(factor * rect.width()), dy = int32_t(factor * rect.height());
    os::Rect scaled { rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy };
    if (scaled.is_empty())
        return;
    os::Rect const area = to_os(work_area_get());
    os::window_move(m_handle, area.is_empty() ? scaled : rect_fit_inside(scaled, area));
}

void WindowBase::minimum_size_set(int32_t width, int32_t height)
{
    // Passing this value leaves that side's minimum as it is, so width and height can be set
    // separately.
    constexpr int32_t KEEP = INT32_MIN; // 0x80000000
    const Rect area = work_area_get();
    if (width != KEEP)
        m_minimum_size.width = std::clamp(width, 0, std::max(0, area.width()));
    if (height != KEEP)
        m_minimum_size.height = std::clamp(height, 0, std::max(0, area.height()));
    if (!has_handle())
        return;
    os::Rect rect = os::window_rect_get(m_handle);
    // Only a window that is now too small is touched. It grows to the right and downwards, with
    // its top left corner in place.
    if (rect.width() >= m_minimum_size.width && rect.height() >= m_minimum_size.height)
        return;
    rect.right = rect.left + std::max(rect.width(), m_minimum_size.width);
    rect.bottom = rect.top + std::max(rect.height(), m_minimum_size.height);
    os::window_move(m_handle, rect);
}

void WindowBase::client_size_center(int32_t width, int32_t height)
{
    if (!has_handle())
        return;
    os::Rect const window = os::window_rect_get(m_handle);
    const Size client = client_size_get();
    // The frame is added to the wanted client size, and center() then applies the minimum size and
    // the work area to the sum.
    center(width + window.width() - client.width, height + window.height() - client.height);
}

bool WindowBase::sizing_run(int32_t edge, os::Rect& rect)
{
    // The earlier pointer is kept and put back, so a sizing run within another one does not leave
    // the outer one without its rectangle.
    os::Rect* const outer = m_sizing_rect;
    m_sizing_rect = &rect;
    const bool handled = sizing(edge, rect);
    if (!is_valid(this))
        return handled;
    m_sizing_rect = outer;
    // A pinned or maximised window overrules whatever sizing() has put into the rectangle.
    if (state_has(WINDOW_STATE_PINNED)) {
        rect = to_os(m_pinned_rect);
        return true;
    }
    if (is_maximized()) {
        rect = maximize_rect_current_get();
        return true;
    }
    // The edges being dragged give way; the opposite ones stay. The window keeps at least its frame.
    os::Size const frame = frame_size_get();
    // One pixel more than the frame, so at least one pixel of client area remains in each
    // direction.
    os::Size const minimum { std::max(m_minimum_size.width, frame.width + 1),
        std::max(m_minimum_size.height, frame.height + 1) };
    // Called on a line of its own so that the limits apply even when sizing() has already handled
    // the message.
    const bool limited = sizing_rect_clamp(rect, edge, minimum, m_maximum_size);
    return handled || limited;
}
