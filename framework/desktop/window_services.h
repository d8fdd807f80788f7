#pragma once
// Small window-system services that sit beside the drawing code: window and global hotkeys, command
// posting and command hooks, the drop menu, drag images (the drag itself: drag_data_object.h), the
// start-of-drag test and files deleted at shutdown. The window classes hold the per-window parts (a
// HotkeyTable, a DragState) and call these.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/os/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class DibBitmap;

// ---- Commands and hotkeys -------------------------------------------------------------------------------

inline constexpr int32_t COMMAND_ID_MAX = 18025;
inline constexpr int32_t COMMAND_HELP = 11377;
// Key codes of the framework's own keys carry this bit (F1 is 0x1000000B).
inline constexpr uint32_t FRAMEWORK_KEY = 0x10000000;
inline constexpr uint32_t FRAMEWORK_KEY_F1 = 0x1000000B;
inline constexpr uint32_t FRAMEWORK_KEY_F11 = 0x10000015;
inline constexpr uint32_t FRAMEWORK_KEY_F12 = 0x10000016;

bool command_id_valid(int32_t id);
// The key of a hotkey table: key code << 32 | modifiers.
uint64_t hotkey_key(uint32_t key, uint32_t modifiers);

// A window's hotkeys: command ids by key and modifiers.
class HotkeyTable {
public:
    // Refuses an id outside 1..COMMAND_ID_MAX.
    bool add(uint32_t key, uint32_t modifiers, int32_t command);
    // F1 without modifiers for the Help command.
    void help_add() { add(FRAMEWORK_KEY_F1, 0, COMMAND_HELP); }
    // The command of the pair, or 0.
    int32_t find(uint32_t key, uint32_t modifiers) const;
    int32_t count() const { return static_cast<int32_t>(m_table.size()); }

private:
    std::unordered_map<uint64_t, int32_t> m_table;
};

void global_hotkey_add(uint32_t key, uint32_t modifiers, int32_t command);
// The command of the first entry with that pair, or 0.
int32_t global_hotkey_find(uint32_t key, uint32_t modifiers);
// Posts the pair's command to the window; true when there is one.
bool global_hotkey_dispatch(os::WindowHandle window, uint32_t key, uint32_t modifiers);
void global_hotkeys_clear();

bool command_post(os::WindowHandle window, int32_t id, intptr_t lparam);
intptr_t command_send(os::WindowHandle window, int32_t id, intptr_t lparam);

// Hooks that may handle a command before the window's default handling; true when handled.
using CommandHook = std::function<bool(int32_t id, intptr_t lparam)>;
void command_hook_add(CommandHook hook);
bool command_hooks_run(int32_t id, intptr_t lparam);
void command_hooks_clear();

// ---- Drag and drop ------------------------------------------------------------------------------------

inline constexpr int32_t COMMAND_DROP_COPY = 11230;
inline constexpr int32_t COMMAND_DROP_MOVE = 11231;
inline constexpr int32_t COMMAND_DROP_SHORTCUT = 11232;
inline constexpr int32_t COMMAND_CANCEL = 11022;

struct PopupOption {
    String text; // empty for a separator
    int32_t command = 0;
};
// Shows a popup menu at a screen point and answers the chosen command, 0 when it was closed without a
// choice. The window system installs it; without one every popup closes without a choice.
using PopupMenuHook
    = std::function<int32_t(os::WindowHandle window, Point screen, const std::vector<PopupOption>& options)>;
void popup_menu_hook_set(PopupMenuHook hook);

// The menu after a drop with the right button: "&Copy here", "&Move here", "Create &shortcut" (when
// allowed), "Cancel\tEsc". A choice of the first three replaces the low three bits of `effect` and
// answers false (not cancelled); Cancel clears them and answers true; no choice answers true and leaves
// `effect` as it was.
bool drop_menu_show(os::WindowHandle window, Point screen, uint32_t& effect, bool shortcut_allowed);

// The colour the transparent pixels of a drag image get (the drag window shows every pixel).
inline constexpr uint32_t DRAG_IMAGE_KEY_COLOR = 0xFFFFFF;
// The drag image of `object` from a bitmap `size` control-font sizes high, its width in proportion;
// pixels with no alpha get the key colour. False, leaving the object's image as it was, for an
// empty bitmap or one that cannot be resampled.
bool drag_image_make(DragDataObject& object, const DibBitmap& bitmap, double size);
// The same from a bitmap among the program's resources.
bool drag_image_from_resource(DragDataObject& object, int32_t resource_id, double size);
// The program's bitmap resource that pictures a drag when the dragging code has no image of its own.
inline constexpr int32_t DRAG_IMAGE_DEFAULT_RESOURCE = 2169;
// The default drag image, two control-font sizes high, made once per process; its image fields are
// copied into a drag's object. Empty when it could not be made.
const DragDataObject& drag_image_default_get();

// The start-of-drag test of a window: a drag starts when the button that went down is still down,
// the pointer has left the drag rectangle and at least 200 ms passed since the press.
struct DragState {
    int32_t button = -1; // 0..2, -1 none
    uint32_t press_time = 0;
    Point press_point;
    Rect drag_rect;
    uint32_t modifiers = 0;

    // Records a press at a client point (the drag rectangle is the system's drag distance around it);
    // a press permits drags again after a cancelled one.
    void press(int32_t pressed_button, Point point, uint32_t time, uint32_t modifier_state);
    void reset()
    {
        button = -1;
        modifiers = 0;
    }
};
using DragBegin = std::function<void(Point press_point, int32_t button, uint32_t modifiers)>;
// `button_down` tells whether the recorded button is still down, `now` is the message time. Calls
// `begin` with the press point and answers true when the drag starts. `allowed` false (the window does
// not drag) answers false.
bool drag_start_check(
    DragState& state, Point point, uint32_t now, bool button_down, bool allowed, const DragBegin& begin);

// ---- Interface measures of a window -----------------------------------------------------------------------

class Canvas;
// A window's border thickness on its canvas: max(1, floor(P x BorderThickness x 0.41)), P the control
// font size in pixels by the canvas's point scale.
int32_t border_thickness_compute(const Canvas& canvas);
// A control's height for a font height: the font height + 2 x (border + em_pixels_get(0.09)).
int32_t control_height_compute(int32_t font_height, int32_t border, const Canvas* canvas);
// After the display or the interface settings changed: the monitors are read again, the caption and
// menu-bar heights recomputed, the small interface unit set to a quarter of the screen's resolution
// and the shared paint buffer freed.
void interface_metrics_refresh();
// The small interface unit in pixels (a quarter inch on the screen).
int32_t small_interface_unit_get();

// ---- Files deleted at shutdown ---------------------------------------------------------------------------

void shutdown_delete_add(const String& path);
void shutdown_delete_add_wide(const String& path);
int32_t shutdown_delete_count();
// Deletes every listed file (when deletion fails, at the next start of the system) and empties the lists.
void shutdown_deletes_run();
