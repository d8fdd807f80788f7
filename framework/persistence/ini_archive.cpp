/*
 * Moves one setting at a time between a Var and an INI file, as text. enter_path or the group
 * calls choose the section first; exchange then goes straight to the file on each call, so no
 * parsed copy is kept between calls.
 */
#include "framework/persistence/ini_archive.h"

#include "framework/core/var.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/path.h"

INI_Archive::INI_Archive()
    : m_file(global_ini_path())
{
}

void INI_Archive::file_set_wide(const String& path)
{
    wide_to_path(path, m_file, 0);
}

bool INI_Archive::enter_path(const char* path)
{
    m_path = path ? path : "";
    return true;
}

bool INI_Archive::exchange(const char* name, Var& value)
{
    if (is_storing()) {
        String text;
        value.text_into(text);
        if (m_escape)
            return ini_write_string_escaped(m_path.data(), name, text.data(), m_file);
        return ini_write_string_whole(m_path.data(), name, text.data(), m_file);
    }
    value.convert_to_string();
    String text;
    // An empty section path or name counts as missing, because both reads refuse it.
    const bool present = m_escape ? ini_read_string_unescaped(&text, m_path.data(), name, m_file)
                                  : ini_read_string_if_present(&text, m_path.data(), name, m_file);
    if (!present)
        return false;
    value.set_string(text);
    return true;
}
