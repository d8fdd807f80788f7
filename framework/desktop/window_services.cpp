/*
 * Routes hotkeys and commands to windows, handles the start of a drag and the choice at its drop,
 * computes interface measures and deletes leftover files at shutdown. Hotkeys become posted
 * WM_COMMAND messages, and command hooks get a chance to take a command when their runner is
 * called. A press fills a DragState, which later mouse moves are checked against until the drag
 * begins. The registered hotkeys, hooks and pending deletions live in unlocked globals, so access
 * from several threads would need guarding.
 */
#include "framework/desktop/window_services.h"

#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/display_monitors.h"
#include "framework/drawing/interface_measures.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/paint_buffer.h"
#include "framework/drawing/program_resources.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/drag.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/file_operations.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct GlobalHotkey {
    uint32_t key = 0;
    uint32_t modifiers = 0;
    int32_t command = 0;
};

std::vector<GlobalHotkey> g_global_hotkeys;
std::vector<CommandHook> g_command_hooks;
PopupMenuHook g_popup_menu;
std::vector<String> g_shutdown_deletes;
std::vector<String> g_shutdown_deletes_wide;

// The copy, move and link bits, replaced together so that one action remains. With effect 0x3,
// choosing Move leaves 0x2, and higher bits are kept.
constexpr uint32_t EFFECT_BITS = 0x7;

} // namespace

// ---- Commands and hotkeys -------------------------------------------------------------------------------

bool command_id_valid(int32_t id)
{
    return id >= 1 && id <= COMMAND_ID_MAX;
}

// The key takes the upper 32 bits and the modifiers the lower, so different pairs cannot collide:
// key 0x41 with modifiers 2 gives 0x4100000002.
uint64_t hotkey_key(uint32_t key, uint32_t modifiers)
{
    return (uint64_t { key } << 32) | modifiers;
}

// Command 0 is refused as out of range, which lets find use 0 for no entry. Adding the same key
// and modifiers again replaces the earlier command.
bool HotkeyTable::add(uint32_t key, uint32_t modifiers, int32_t command)
{
    if (!command_id_valid(command))
        return false;
    if (m_table.empty())
        m_table.reserve(32);
    m_table[hotkey_key(key, modifiers)] = command;
    return true;
}

int32_t HotkeyTable::find(uint32_t key, uint32_t modifiers) const
{
    const auto it = m_table.find(hotkey_key(key, modifiers));
    return it != m_table.end() ? it->second : 0;
}

void global_hotkey_add(uint32_t key, uint32_t modifiers, int32_t command)
{
    g_global_hotkeys.push_back(GlobalHotkey { key, modifiers, command });
}

// A linear search in the order of adding, so the first of two equal hotkeys wins, unlike in
// HotkeyTable. A result of 0 means none.
int32_t global_hotkey_find(uint32_t key, uint32_t modifiers)
{
    for (const GlobalHotkey& h : g_global_hotkeys)
        if (h.key == key && h.modifiers == modifiers)
            return h.command;
    return 0;
}

bool global_hotkey_dispatch(os::WindowHandle window, uint32_t key, uint32_t modifiers)
{
    const int32_t command = global_hotkey_find(key, modifiers);
    if (command == 0)
        return false;
    command_post(window, command, 0);
    return true;
}

void global_hotkeys_clear()
{
    g_global_hotkeys.clear();
}

// Posting returns before the command is handled, whereas command_send waits for the handler's
// result. A null window is refused in both.
bool command_post(os::WindowHandle window, int32_t id, intptr_t lparam)
{
    return window != os::WindowHandle {}
    && os::message_post(window, os::WM_COMMAND, os::WParam(uint32_t(id)), lparam);
}

intptr_t command_send(os::WindowHandle window, int32_t id, intptr_t lparam)
{
    return window != os::WindowHandle {}
        ? os::message_send(window, os::WM_COMMAND, os::WParam(uint32_t(id)), lparam)
        : 0;
}

void command_hook_add(CommandHook hook)
{
    g_command_hooks.push_back(std::move(hook));
}

// Hooks run in the order they were added until one returns true, and later ones then do not see
// the command. A hook must not add or clear hooks, as that would invalidate the loop over the
// vector.
bool command_hooks_run(int32_t id, intptr_t lparam)
{
    for (const CommandHook& hook : g_command_hooks)
        if (hook(id, lparam))
            return true;
    return false;
}

void command_hooks_clear()
{
    g_command_hooks.clear();
}

// ---- Drag and drop ------------------------------------------------------------------------------------

void popup_menu_hook_set(PopupMenuHook hook)
{
    g_popup_menu = std::move(hook);
}

// Returns true when no drop is to follow and false when an action was chosen, with that action
// written to effect.
bool drop_menu_show(os::WindowHandle window, Point screen, uint32_t& effect, bool shortcut_allowed)
{
    std::vector<PopupOption> options;
    options.push_back(PopupOption { String("&Copy here"), COMMAND_DROP_COPY });
    options.push_back(PopupOption { String("&Move here"), COMMAND_DROP_MOVE });
    if (shortcut_allowed)
        options.push_back(PopupOption { String("Create &shortcut"), COMMAND_DROP_SHORTCUT });
    options.push_back(PopupOption { String(), 0 });
    options.push_back(PopupOption { String("Cancel\tEsc"), COMMAND_CANCEL });
    // Without a hook the choice is 0, which ends in the default case: no drop, with effect left as
    // it was. Only an explicit Cancel clears the action bits.
    const int32_t choice = g_popup_menu ? g_popup_menu(window, screen, options) : 0;
    switch (choice) {
    case COMMAND_DROP_COPY:
        effect = (effect & ~EFFECT_BITS) | os::DROPEFFECT_COPY;
        return false;
    case COMMAND_DROP_MOVE:
        effect = (effect & ~EFFECT_BITS) | os::DROPEFFECT_MOVE;
        return false;
    case COMMAND_DROP_SHORTCUT:
        if (!shortcut_allowed)
            return true;
        effect = (effect & ~EFFECT_BITS) | os::DROPEFFECT_LINK;
        return false;
    case COMMAND_CANCEL:
        effect &= ~EFFECT_BITS;
        return true;
    default:
        return true;
    }
}

// The object is changed only at the end, after each step has succeeded, so a failure leaves its
// former picture in place.
bool drag_image_make(DragDataObject& object, const DibBitmap& bitmap, double size)
{
    if (bitmap.is_empty() || bitmap.height() == 0)
        return false;
    const int32_t height = em_pixels_get(size, nullptr);
    // Keeps the proportions, multiplying in 64 bits before dividing: a 24 x 32 picture drawn 40
    // high becomes 30 wide. A very narrow bitmap can round down to width 0, which is refused
    // below.
    const int32_t width = int32_t(int64_t(height) * bitmap.width() / bitmap.height());
    if (height <= 0 || width <= 0)
        return false;
    DibBitmap resampled;
    // Works on a copy, so the caller's bitmap keeps its size and pixels.
    if (!DibBitmap(bitmap).resample_argb(width, height, 1.0, &resampled, false)
        || !resampled.low_alpha_fill(Color(DRAG_IMAGE_KEY_COLOR), 0))
        return false;
    // Rows are stored top to bottom without padding, pixel (x, y) at y x width + x. The alpha byte
    // is masked off, so the key colour has to stand for transparency.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(resampled.pixel_get(x, y)) & 0xFFFFFFu;
    object.image_size = Size { width, height };
    object.image_pixels = std::move(pixels);
    return true;
}

bool drag_image_from_resource(DragDataObject& object, int32_t resource_id, double size)
{
    DibBitmap bitmap;
    return bitmap.bitmap_resource_load(resource_id) && drag_image_make(object, bitmap, size);
}

namespace {

// The default drag picture: a sheet of paper with its top right corner folded over, 24 x 32 pixels,
// 32-bit with alpha; the fold is shaded and the sheet has a thin grey outline. The sheet is off-white
// because pure white is the drag window's transparent key.
DibBitmap default_drag_picture_make()
{
    DibBitmap b;
    constexpr int32_t W = 24, H = 32, FOLD = 8;
    if (!b.create(W, H, 32))
        return b;
    b.pixels_clear();
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Distance in steps from the top right corner. At (23, 0) it is 0 and the pixel is
            // left out; at (16, 0) and (23, 7) it is 7, which draws the grey diagonal.
            const int32_t from_corner = (W - 1 - x) + y; // below the fold's diagonal when >= FOLD
            if (from_corner < FOLD - 1)
                continue; // cut away by the fold
            const bool outline = x == 0 || y == H - 1 || x == W - 1 || y == 0 || from_corner == FOLD - 1;
            const bool fold = x >= W - FOLD && y < FOLD && !outline;
            const uint32_t rgb = outline ? 0x808080u : fold ? 0xD8D8D8u : 0xF6F6F6u; // never the key colour
            (void)b.pixel_set(x, y, int64_t(0xFF000000u | rgb));
        }
    return b;
}

std::vector<ProgramResource>& default_drag_resource()
{
    static std::vector<ProgramResource> table;
    return table;
}

} // namespace

// Built on the first call and then reused. The picture is registered as a bitmap resource, so it
// loads by the same route as a drag image from the program's resources.
const DragDataObject& drag_image_default_get()
{
    static DragDataObject object;
    static bool made = false;
    if (!made) {
        // Set before the work, so a failed attempt is not repeated and later calls return the
        // object without a new picture.
        made = true;
        // Static because the resource entry holds a bare pointer to these bytes, which must
        // outlive this call.
        static const DibBitmap picture = default_drag_picture_make();
        if (!picture.is_empty() && default_drag_resource().empty()) {
            default_drag_resource().push_back(
                ProgramResource { RESOURCE_TYPE_BITMAP, DRAG_IMAGE_DEFAULT_RESOURCE,
                    reinterpret_cast<const uint8_t*>(picture.dib().data()), size_t(picture.dib().length()) });
            program_resources_register(default_drag_resource().data(), default_drag_resource().size());
        }
        drag_image_from_resource(object, DRAG_IMAGE_DEFAULT_RESOURCE, 2);
    }
    return object;
}

void DragState::press(int32_t pressed_button, Point point, uint32_t time, uint32_t modifier_state)
{
    // At least 1, so the rectangle keeps some extent around the press point. With distance 4, a
    // press at (100, 50) gives 96 to 104 across and 46 to 54 down.
    const int32_t distance = std::max(1, os::system_metrics_get().drag_distance);
    button = pressed_button;
    press_time = time;
    press_point = point;
    drag_rect = Rect(point.x - distance, point.y - distance, point.x + distance, point.y + distance);
    modifiers = modifier_state;
    drag_permission_set(true);
}

// Meant to be called on mouse moves after DragState::press. It returns true once, when the drag
// begins; a released button drops the pending press.
bool drag_start_check(
    DragState& state, Point point, uint32_t now, bool button_down, bool allowed, const DragBegin& begin)
{
    if (!allowed || state.button < 0 || state.button > 2)
        return false;
    if (!button_down) {
        state.reset();
        return false;
    }
    const Rect& r = state.drag_rect;
    // The edges count as inside, so with a right edge of 104 the drag needs x of 105 or more.
    if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
        return false;
    // A quick flick within 200 ms does not start a drag, but the press is kept, so a later move
    // outside the rectangle still can.
    if (now - state.press_time < 200)
        return false;
    // Copied and reset before begin runs, so that a callback which handles messages itself does
    // not find the press still pending and start a second drag.
    const Point press_point = state.press_point;
    const int32_t button = state.button;
    const uint32_t modifiers = state.modifiers;
    state.reset();
    if (begin)
        begin(press_point, button, modifiers);
    return true;
}

// ---- Interface measures of a window -----------------------------------------------------------------------

int32_t border_thickness_compute(const Canvas& canvas)
{
    const double pixels = canvas.points_to_pixels(control_font_size_get());
    // Rounded down but at least 1 pixel: a 16 pixel font with a setting of 1 gives 6.56 and so 6.
    return std::max(1,
        static_cast<int32_t>(
            std::floor(pixels * interface_setting_number_get(SETTING_BORDER_THICKNESS) * 0.41)));
}

// The border and a padding of 0.09 em are counted twice, for top and bottom: font height 16,
// border 1 and padding 1 give 20.
int32_t control_height_compute(int32_t font_height, int32_t border, const Canvas* canvas)
{
    return font_height + 2 * (border + em_pixels_get(0.09, canvas));
}

namespace {

// Holds the value for 96 dpi, 24, until the first refresh; at 144 dpi a refresh makes it 36.
int32_t g_small_interface_unit = 96 / 4;

} // namespace

int32_t small_interface_unit_get()
{
    return g_small_interface_unit;
}

// To be called again when monitors or resolution change, since the unit above is stored and not
// computed on demand.
void interface_metrics_refresh()
{
    monitors_refresh();
    frame_heights_compute();
    g_small_interface_unit = std::max(1, os::screen_dpi_get() / 4);
    paint_buffer_free();
}

// ---- Files deleted at shutdown ---------------------------------------------------------------------------

void shutdown_delete_add(const String& path)
{
    if (!path.is_empty())
        g_shutdown_deletes.push_back(path);
}

void shutdown_delete_add_wide(const String& path)
{
    if (path.length_wide() > 0)
        g_shutdown_deletes_wide.push_back(path);
}

int32_t shutdown_delete_count()
{
    return int32_t(g_shutdown_deletes.size() + g_shutdown_deletes_wide.size());
}

// Both lists are emptied afterwards, so a second call deletes nothing. Results are not checked;
// the flag passed along tells the delete call what to do on failure.
void shutdown_deletes_run()
{
    for (const String& path : g_shutdown_deletes)
        file_delete(path, FILE_DELETE_RESTART_ON_FAILURE);
    for (const String& path : g_shutdown_deletes_wide)
        file_delete_wide(path, FILE_DELETE_RESTART_ON_FAILURE);
    g_shutdown_deletes.clear();
    g_shutdown_deletes_wide.clear();
}
