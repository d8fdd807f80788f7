#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Where the framework keeps its files, and the global INI file globals.ini with its typed helpers.
//
// The per-user folder is the application data folder joined with "Corvane" (folders.h); it holds
// globals.ini and settings.ini, which are created readable and writable by their owner only (mode
// 0600), as settings.ini holds the mail passwords. Every path here is in the narrow path form.

// ---- Paths: empty before settings_startup ----
const String& global_ini_path();
const String& settings_ini_path();
String zuvadodi_ini_path();
String zuvur_ini_path();
String unicode_favorites_path();

// ---- globals.ini ----
// A text or path written is read back whole: blanks at its ends and quotes around it are kept
// (ini_write_string_whole).
bool global_ini_read_string(const char* section, const char* key, String& out); // true when the key exists
bool global_ini_read_bool(const char* section, const char* key, bool default_value); // true only for "1"
bool global_ini_read_path(const char* section, const char* key, String& out);
int32_t global_ini_read_int(const char* section, const char* key, int32_t default_value);
bool global_ini_write_string(const char* section, const char* key, const String& text);
bool global_ini_write_bool(const char* section, const char* key, bool on);
bool global_ini_write_path(const char* section, const char* key, const String& path);
bool global_ini_write_int(const char* section, const char* key, int32_t value);

// [Table] ExportFP and ExportHTMLFP.
String export_path_get();
void export_path_set(const String& path);
String export_html_path_get();
void export_html_path_set(const String& path);

// The first-run flag of this process: false at start.
bool first_run_get();
void first_run_set(bool on);

// Deletes the remembered window positions of the framework's tools from globals.ini and zuvadodi.ini;
// every other key stays.
void window_positions_forget();

// ---- Start-up ----
// The first framework step: the folders, the two INI paths, the three registered window messages and
// the settings cipher's key. The key is [Corvane] SettingsCipherKey of globals.ini (112 hexadecimal
// digits); without a valid one the built-in key serves.
void settings_startup();
// Checks that globals.ini can be opened for reading and writing, creating it (and the per-user folder)
// when missing; reports a failure in a message box and goes on. A leading UTF-8 byte-order mark is
// removed from the file.
void global_ini_check();

// The framework's three registered window messages: End-Idle, Tray and Broadcast.
inline constexpr const char* END_IDLE_MESSAGE_NAME = "Corvane End-Idle Message";
inline constexpr const char* TRAY_MESSAGE_NAME = "Corvane Tray Message";
inline constexpr const char* BROADCAST_MESSAGE_NAME = "Corvane Broadcast Message 3";
// Registers the three, once (start-up does; the window layer may ask first).
void framework_messages_register();
// Their registered numbers (0 before they are registered or without the message registry).
uint32_t end_idle_message_get();
uint32_t tray_message_get();
uint32_t settings_broadcast_message_get();

// Creates the file empty with mode 0600 when it does not exist; true when it exists afterwards.
bool private_file_ensure(const String& path_wide);
