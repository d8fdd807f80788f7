#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/core/var.h"

#include <cstdint>

class INI_File;

// The framework's table of 125 named interface and service settings, shared by every program of the
// user. A setting is known by its number, its place in the table. Each value lives twice: the current
// value in memory and its stored text in settings.ini, section [Corvane], under the setting's key. A
// stored change is announced to every framework window of the user on this display through the
// registered broadcast message, and the receivers reload the key from their own settings.ini.
//
// settings.ini is created readable by its owner only (mode 0600): it holds the mail passwords, which are
// enciphered with a key the program carries (settings_cipher.h) — kept out of plain sight, not protected.
//
// The table registers itself when it is first used; until settings.ini is loaded every setting reads as
// its default.
struct Corvane_Setting {
    const char* key = nullptr;
    const char* caption = nullptr;
    Var default_value;
    const char* page = nullptr; // the editor page path, levels separated by backslashes; null: hidden
    const char* layout = nullptr; // the editor's controls for the setting; empty for hidden settings
    uint32_t flags = 0;
    Var current; // null until loaded
    Var minimum, maximum; // the slider range, null when the setting has none
};
CONTAINER_ELEMENT_NAME(Corvane_Setting, "struct Corvane_Setting");

inline constexpr int32_t SETTINGS_COUNT = 125;

// Setting flags (the store acts on SKIN, ESCAPED, THOUSANDTHS and ENCIPHERED; windows act on the others).
inline constexpr uint32_t SETTING_SLIDER_RAW = 0x1;
inline constexpr uint32_t SETTING_BALLOON_HELP = 0x4;
inline constexpr uint32_t SETTING_REPAINT = 0x8;
inline constexpr uint32_t SETTING_RELAYOUT_DIALOGS = 0x10;
inline constexpr uint32_t SETTING_CAPTION_METRICS = 0x20;
inline constexpr uint32_t SETTING_FRAME_STYLES = 0x40;
inline constexpr uint32_t SETTING_NON_CLIENT = 0x80;
inline constexpr uint32_t SETTING_CLIENT_SIZE = 0x200;
inline constexpr uint32_t SETTING_KEEP_ON_RESET = 0x400;
inline constexpr uint32_t SETTING_EDITOR_SAMPLES = 0x800;
inline constexpr uint32_t SETTING_SKIN = 0x1000;
inline constexpr uint32_t SETTING_MENU_TOGGLE = 0x2000;
inline constexpr uint32_t SETTING_CONTROL_FONTS = 0x4000;
inline constexpr uint32_t SETTING_METRICS = 0x8000;
inline constexpr uint32_t SETTING_ESCAPED = 0x10000;
inline constexpr uint32_t SETTING_FONT_SMOOTHING = 0x20000;
inline constexpr uint32_t SETTING_THOUSANDTHS = 0x40000;
inline constexpr uint32_t SETTING_ENCIPHERED = 0x100000;
inline constexpr uint32_t SETTING_FRAME_OWNER = 0x200000;

// Write flags of setting_write.
inline constexpr uint32_t SETTING_WRITE_KEEP_VALUE = 0x1;
inline constexpr uint32_t SETTING_WRITE_NO_STORE = 0x2;
inline constexpr uint32_t SETTING_WRITE_NO_ANNOUNCE = 0x4;
inline constexpr uint32_t SETTING_WRITE_FORCE = 0x8;

// Load flags of settings_load_all.
inline constexpr uint32_t SETTINGS_LOAD_STORE = 0x10000;
inline constexpr uint32_t SETTINGS_LOAD_RESET_OTHERS = 0x20000;
inline constexpr uint32_t SETTINGS_LOAD_RESET_SKIN = 0x40000;

// Codes of the broadcast message (wParam).
inline constexpr uint32_t SETTINGS_BROADCAST_SKIN = 0x46053172;
inline constexpr uint32_t SETTINGS_BROADCAST_REFRESH = 0x46053173;
inline constexpr uint32_t SETTINGS_BROADCAST_RELOAD = 0x46053174;
inline constexpr uint32_t SETTINGS_BROADCAST_CHANGED = 0x46053175;

// ---- Registration ----
// The default control font size for a primary screen of that size: by its diagonal in pixels.
double control_font_size_for_screen(int32_t width, int32_t height);
void settings_register_all(); // nothing when the table is already complete
void setting_register(int32_t number, const char* key, const char* caption, const Var& default_value,
    const char* page, const char* layout, uint32_t flags);
void setting_register_ranged(int32_t number, const char* key, const char* caption, const Var& default_value,
    const Var& minimum, const Var& maximum, const char* page, const char* layout, uint32_t flags);

// ---- Access: a number outside the table gives null, 0, false, an empty text or an empty Var ----
Corvane_Setting* setting_get(int32_t number);
int32_t settings_count();
uint32_t setting_flags_get(int32_t number);
Var setting_value_get(int32_t number);
String setting_text_get(int32_t number);
bool setting_get_bool(int32_t number);
int32_t setting_get_int(int32_t number);
double setting_get_double(int32_t number);
// Iteration in number order: the cursor starts at settings_first and moves with settings_next; null at
// the end.
Corvane_Setting* settings_first(int32_t& cursor);
Corvane_Setting* settings_next(int32_t& cursor);

// ---- Change and load ----
void setting_write(int32_t number, const Var& value, uint32_t write_flags);
bool setting_reload(int32_t number);
void settings_load_all(INI_File& document, uint32_t load_flags);
void settings_reset_all();
// The value a reset puts in force: a copy of the default; for a setting kept in thousandths
// (SETTING_THOUSANDTHS) the default times 1000, in the default's kind as a loaded value is.
Var setting_default_in_force(const Corvane_Setting& setting);
void setting_change_broadcast(uint32_t code, int64_t argument);
// The plain text of the current value under [Corvane] and the key in the INI file at path.
void setting_store_plain(const Corvane_Setting* setting, const String& path);
// The stored text of a value and back (escape, cipher).
String setting_text_encode(const Corvane_Setting& setting, const Var& value);
Var setting_text_decode(const Corvane_Setting& setting, const String& stored);

// A receiver's side of the broadcast: reloads the setting for SETTINGS_BROADCAST_RELOAD and gives the
// flags by which the receiver refreshes (all bits for the skin and refresh codes; 0 for other codes).
uint32_t settings_broadcast_receive(uint32_t code, int64_t argument);

// The sender of the broadcast: by default the registered message posted to every framework window of
// the user on this display (none without a display). Tests put a spy here; null restores the default.
using SettingsBroadcastSender = void (*)(uint32_t code, int64_t argument, void* data);
void settings_broadcast_sender_set(SettingsBroadcastSender sender, void* data);

// ---- Typed accessors (setters write without write flags) ----
String control_font_face_get();
void control_font_face_set(const String& face);
double control_font_size_get();
void control_font_size_set(double points); // clamped to 2 .. 50
void control_font_size_adjust(double delta);
int32_t control_font_pixels_get();
int32_t control_font_charset_get(); // a negative value gives 1
int32_t control_font_code_page_get();
int32_t control_font_style_get(); // 0 plain, 1 bold, 2 italic, 3 bold italic
String fixed_font_face_get();
void fixed_font_face_set(const String& face);
int32_t fixed_font_style_get();
void caption_font_face_set(const String& face);
String menubar_font_face_get();
void menubar_font_face_set(const String& face);
String menu_font_face_get();
void menu_font_face_set(const String& face);
int32_t menubar_font_style_get();
double menu_font_size_get();
bool caption_shadow_get();
double focus_brightness_get();
bool own_frame_drawing_get();
bool prompt_date_format_get();
void prompt_date_format_set(bool on);
bool dns_use_os_get();
void dns_use_os_set(bool on);
bool dns_auto_detect_get();
String dns_address_get();
int32_t dns_timeout_get();
int32_t dns_port_get();
void default_fonts_set();
// Without a display (windows nobody sees), the faces default_fonts_set chose at an earlier start, as
// `earlier` (the settings file) stores them, are set again rather than chosen anew from the installed
// fonts, whose list a job that draws nothing need not load. False, with nothing set, with a display or
// when a face is not stored.
bool default_fonts_keep(INI_File& earlier);
