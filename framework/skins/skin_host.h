#pragma once
// What the skin layer asks of the settings store, the framework folders with globals.ini, the window
// system's global hot keys and input queue, and message boxes. The host given here does all of it
// through the real pieces: the settings store and framework folders of the persistence layer and the
// drawing layer's global hot keys. Tests install a host of their own through `skin_host_install` to
// record what the skin layer asked for.

#include "framework/core/string.h"

#include <cstdint>

class INI_File;

class SkinHost {
public:
    virtual ~SkinHost() = default;

    // ---- Files (narrow path form; empty before the framework folders are set up) ----
    virtual String settings_ini_path();
    virtual String global_ini_path();
    virtual String user_folder(); // the per-user framework folder
    virtual String shared_folder(); // the shared data folder with the stock skins

    // ---- Settings store ----
    // Loads every setting the document's [Corvane] section holds, by the skin load flags (0x10000
    // stores and announces, 0x20000 and 0x40000 reset what the document lacks).
    virtual void settings_load(INI_File& document, uint32_t flags);
    virtual void settings_reset_all();
    // Every setting that does not keep its value on a reset and has a key takes its default, stored
    // and announced.
    virtual void settings_reset_for_interface();
    virtual void default_fonts_set();
    // Writes the plain texts of the settings into [Corvane] of the file: the skin settings only, or all.
    virtual void settings_store_plain(const String& path, bool skin_settings_only);
    // A setting by its key: its current text, and a write without write flags (stored and announced).
    virtual String setting_text_get(const char* key);
    virtual void setting_write(const char* key, const String& text);
    // Announces a change to every framework window of every process (the broadcast codes).
    virtual void change_broadcast(uint32_t code, int64_t argument);
    virtual void first_run_set();
    virtual bool first_run_get();

    // ---- Window system ----
    // Key codes are the drawing layer's (FRAMEWORK_KEY_F11 ...); modifier 2 is Ctrl.
    virtual void global_hotkey_add(uint32_t key, uint32_t modifiers, int32_t command);
    // Drops pending keyboard and mouse input, so that held keys queue no further steps.
    virtual void pending_input_discard();
    // Processes the pending messages that are not input.
    virtual void pending_messages_process();
    virtual void error_show(const String& text);
};

// The host is borrowed and must outlive its use; null goes back to the framework's host.
void skin_host_install(SkinHost* host);
SkinHost& skin_host();
