#pragma once
// Skin files: the look of every framework window (the interface colours and the settings marked as
// skin settings) as INI text. Sections: [Colors] (each colour entry's surface text under its key),
// [Corvane] (setting texts), [Meta] (Version, StockSkin). settings.ini has the same layout and is
// loaded at start-up as a skin. Stock skins are the "*.skin" files of the shared data folder; globals.ini
// [ConfigEditor] remembers the skin last applied (SkinName, SkinVersion).
//
// Paths are in the narrow path form unless the name ends in _wide (UTF-16).

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <cstdint>

class INI_File;

// Skin load flags.
inline constexpr uint32_t SKIN_LOAD_COMMIT = 0x10000; // store, save colours, broadcast
inline constexpr uint32_t SKIN_LOAD_RESET_OTHER_SETTINGS = 0x20000;
inline constexpr uint32_t SKIN_LOAD_RESET_SKIN_SETTINGS = 0x40000;
inline constexpr uint32_t SKIN_LOAD_FULL_SKIN = 0x80000;
inline constexpr uint32_t SKIN_LOAD_RESET_FONTS = 0x100000;
inline constexpr uint32_t SKIN_LOAD_DEFAULT_MISSING = 0x160000; // any of these: missing colours default
inline constexpr uint32_t SKIN_LOAD_STARTUP = 0x1E0000;

// Commands of the Skins menu.
inline constexpr int32_t SKIN_COMMAND_FIRST = 13000;
inline constexpr int32_t SKIN_COMMAND_LIMIT = 1000;
inline constexpr int32_t SKIN_COMMAND_NEXT = 11098;
inline constexpr int32_t SKIN_COMMAND_PREVIOUS = 11099;
inline constexpr int32_t SKIN_COMMAND_SUBMENU = 11220;
inline constexpr int32_t INTERFACE_COMMAND_ENLARGE = 11121;
inline constexpr int32_t INTERFACE_COMMAND_SHRINK = 11122;

inline constexpr uint32_t SKIN_CHANGED_BROADCAST = 0x46053172;

// ---- Loading and applying ----
bool skin_load(const String& path_wide, uint32_t flags);
bool skin_load_narrow(const String& path, uint32_t flags);
bool settings_file_load(uint32_t flags);
void skin_apply(INI_File& document, uint32_t flags);
// True when any colour changed.
bool skin_colours_read(INI_File& document, uint32_t flags);
bool skin_colours_read_file(const String& path, uint32_t flags);
// What every framework window does on the skin-changed broadcast.
void colours_reload();

// ---- Saving ----
void skin_save(const String& path, bool with_settings);
void settings_snapshot_save(const String& path);
void colours_commit();
int32_t skin_version_get(const String& path);
void skin_version_set(const String& path, int32_t version);
void skin_version_bump(const String& path);
void skin_changed_broadcast();

// ---- The current skin ----
String skin_name_get();
void skin_name_set(const String& name);
String skin_name_wide_get();
String skin_name_without_extension_get();
int32_t skin_version_remembered_get();
void skin_version_remembered_set(int32_t version);
void skin_remember(const String& path);
String skin_path_from_name(const String& name);
bool skin_apply_by_name(const String& name);
void skins_list(Deque<String>& names);
void skin_step(int32_t direction);
const char* default_skin_name();
const char* familiar_skin_name();
// The first installed face of the faces familiar on this system ("Arial" when none is).
String familiar_face_list_get();

// ---- The Skins menu ----
// Where the menu items go; the window system's menus implement it.
class SkinsMenu {
public:
    virtual ~SkinsMenu() = default;
    virtual void item_append(const String& text, int32_t command) = 0;
    virtual void separator_append() = 0;
    // A submenu under the text with the command; the returned menu is filled next.
    virtual SkinsMenu* submenu_append(const String& text, int32_t command) = 0;
};
void skins_menu_fill(SkinsMenu& menu);
void skins_submenu_insert(SkinsMenu& menu, const String& text);
// Runs a command of the Skins menu: an item (its text names the skin), next or previous. False for a
// command that is not one of them. A skin that fails to load shows "Failed to import skin \"%s\".".
bool skins_menu_command(int32_t command, const String& item_text);
// The skin a Skins menu item names: the menu's item for the command (SKIN_COMMAND_FIRST and its place in
// the menu), in the menu's order; empty for a command the menu does not hold.
String skins_menu_skin_name(int32_t command);

// ---- Defaults and resets ----
void colours_defaults();
bool colours_from_resource(bool with_settings);
void interface_reset(bool high_icon_quality);
// The built-in skin text that the program carries (the default skin's layout).
const String& builtin_skin_text();

// ---- Start-up ----
// Start-up runs, in this order: skins_startup (before settings.ini is loaded: the current colours go to
// the drawing layer, the hot keys, the first-start copies and the upgrade), then skin_startup_load
// (settings.ini as a full skin, falling back to the defaults; then a newer version of the skin in use).
void skins_startup();
void skin_startup_load();
bool stock_skin_refresh();
// A framework window's side of the broadcast: the skin-changed code reloads the current colours from
// settings.ini. True when it did.
bool skins_broadcast_receive(uint32_t code, int64_t argument);
