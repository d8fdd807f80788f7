#pragma once

#include "framework/core/settings_archive.h"
#include "framework/core/string.h"

// The settings archive over an INI file: the group path is the section (nested groups join their names
// with the separator) and every value is stored as its text under its name, which a load gives back
// whole (ini_write_string_whole). A loaded value that is missing keeps the caller's value, as text.
class INI_Archive : public SettingsArchive {
public:
    // The file starts as globals.ini (global_ini_path), in load mode; callers may assign another.
    INI_Archive();

    // ---- The file ----
    const String& file() const { return m_file; }
    void file_set(const String& path) { m_file = path; } // the narrow path form
    void file_set_wide(const String& path);
    // With escaping, values are written through ini_write_string_escaped and read back unescaped.
    bool is_escaped() const { return m_escape; }
    void escape_set(bool on) { m_escape = on; }

    // ---- SettingsArchive ----
    bool enter_path(const char* path) override; // the section becomes the path as given
    bool exchange(const char* name, Var& value) override;
    bool group_enter(const char* name) override { return path_append(name); }
    void group_leave() override { path_remove_last(); }

private:
    String m_file;
    bool m_escape = false;
};
