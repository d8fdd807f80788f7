#pragma once

#include "framework/core/settings_archive.h"
#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <vector>

class Var;
template <typename T> class Collection;

namespace registry_store {
struct Handle;
}

// A key of the registry store (registry_store_internal.h has the store itself). Roots are fixed values;
// other handles belong to the RegistryKey that opened them.
using HKEY = registry_store::Handle*;
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t(0x80000003u));
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(uintptr_t(0x80000005u));
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(uintptr_t(0x80000006u));

// Access masks.
inline constexpr uint32_t REGISTRY_READ = 0x20009;
inline constexpr uint32_t REGISTRY_READ_WRITE = 0x2000F;
inline constexpr uint32_t REGISTRY_DELETE = 0x3000F;
inline constexpr uint32_t REGISTRY_VIEW_BITS = 0x300; // 64-bit and 32-bit views: one view here

// Open flags.
inline constexpr uint32_t REGISTRY_OPEN_EXISTING = 0x40;
inline constexpr uint32_t REGISTRY_OPEN_NO_SECURITY = 0x800;
inline constexpr uint32_t REGISTRY_ERROR_BOX = 0x10;

// Value flags.
inline constexpr uint32_t REGISTRY_VALUE_REQUIRED = 0x2;
inline constexpr uint32_t REGISTRY_VALUE_DELETE_EMPTY = 0x8;
inline constexpr uint32_t REGISTRY_VALUE_BINARY = 0x80;
inline constexpr uint32_t REGISTRY_VALUE_EXPAND = 0x100;
inline constexpr uint32_t REGISTRY_VALUE_WIDE = 0x1000;
inline constexpr uint32_t REGISTRY_VALUE_KEEP_ZERO = 0x2000;

// Delete flags.
inline constexpr uint32_t REGISTRY_DELETE_ONLY_EMPTY = 0x20;

// The framework's way into the registry store. It holds one open key at a time and a stack of the keys
// that were open before, so code can walk down into subkeys and back up like groups of settings; as a
// SettingsArchive, groups are subkeys and named values are values. Keys are created for this user
// only: the store is private to the account (no key is ever readable or writable by other users).
//
// Results are small codes or bools with the thread's last error set; nothing throws. The one fatal path
// is a required value that is missing (required_key_error). Belongs to the thread that uses it.
class RegistryKey : public SettingsArchive {
public:
    RegistryKey() = default;
    ~RegistryKey() override;

    // ---- SettingsArchive ----
    bool root() override { return false; }
    bool exchange(const char* name, Var& value) override;
    void group_leave() override { close(); }
    bool group_enter(const char* name) override;

    // ---- Opening and closing: 1 the key existed, 2 it was created, 0 failure ----
    int32_t open_wide(HKEY root_key, const String& subkey, uint32_t flags, uint32_t access);
    int32_t open(HKEY root_key, const String& subkey, uint32_t flags, uint32_t access);
    int32_t open_relative(const String& subkey, uint32_t flags, uint32_t access);
    int32_t open_relative_wide(const String& subkey, uint32_t flags, uint32_t access);
    // A text that begins with a root prefix such as "\\HKCU\\" or "\\HKEY_CURRENT_USER\\" (any case).
    int32_t open_path(const String& path, uint32_t flags, uint32_t access);
    void close();
    void close_all();
    HKEY key() const { return m_key; }
    // The path text in the ANSI code page, "?" for what it cannot hold.
    String path_text_get() const;
    const String& path_text_wide() const { return m_path_text; }

    // ---- Values ----
    bool value_query(const char* name, Var& value, uint32_t flags);
    bool value_query_wide(const String& name, Var& value, uint32_t flags);
    bool bool_read(const char* name, bool default_value, uint32_t flags);
    String text_read(const char* name, const String& default_text, uint32_t flags);
    bool text_read_wide(const String& name, String& text);
    static bool bool_read_at(
        HKEY root_key, const String& key_path, const char* name, bool default_value, uint32_t flags);
    static bool text_read_at(
        HKEY root_key, const String& key_path, const char* name, String& text, uint32_t flags);
    bool value_set(const char* name, const Var& value, uint32_t flags);
    bool text_set(const char* name, const String& text, uint32_t flags);
    bool text_set_wide(const String& name, const String& text, uint32_t flags);
    bool value_write(const char* name, uint32_t type, const void* bytes, int32_t count);
    bool value_write_wide(const String& name, uint32_t type, const void* bytes, int32_t count);
    // 1 deleted, 2 missing or no key open, 3 any other failure.
    int32_t value_delete(const char* name);
    int32_t value_delete_wide(const String& name);

    // ---- Subkeys ----
    int32_t subkeys_list(Collection<String>& names);
    int32_t subkeys_list_wide(Collection<String>& names);
    bool is_empty();
    bool subkey_is_empty(const String& name, uint32_t view_flags);
    // 1 deleted; 2 no key open or no such subkey; 3 failed; 4 not empty (flag 0x20); 5 no name.
    int32_t key_delete(const String& subkey, uint32_t flags, uint32_t view_flags);
    static int32_t key_delete_at_wide(
        HKEY root_key, const String& parent_path, const String& subkey, uint32_t flags, uint32_t view_flags);
    static int32_t key_delete_at(
        HKEY root_key, const String& parent_path, const String& subkey, uint32_t flags, uint32_t view_flags);
    static int32_t key_delete_path(HKEY root_key, const String& path, uint32_t flags, uint32_t view_flags);

    // ---- Errors ----
    // With flag 0x10 and a text for the last error: shows it through the installed display with the
    // caption "Registry Error"; true when shown.
    static bool error_show(uint32_t flags);
    [[noreturn]] void required_key_error(const char* value_name) const;

private:
    int32_t subkeys_collect(Collection<String>& names, bool wide);
    int32_t open_under(
        HKEY parent, const String& subkey, uint32_t flags, uint32_t access, bool parent_is_root);
    bool query_bytes(const String& name_wide, bool wide, uint32_t& type, std::string& data, uint32_t flags,
        bool required_check, const char* narrow_name);

    HKEY m_key = nullptr;
    String m_path_text; // UTF-16
    std::vector<HKEY> m_key_stack;
    std::vector<String> m_path_stack;
};

// How the "Registry Error" box is shown: installed by the window layer; null shows nothing.
using RegistryErrorDisplay = void (*)(const String& text, const char* caption);
void registry_error_display_set(RegistryErrorDisplay display);

bool result_succeeded(int32_t code);

// The key path and the value name in one text, split at the last backslash.
String registry_text_get(
    HKEY root_key, const String& path_and_name, const String& default_text, uint32_t flags);

// ---- Fixed lookups ----
// The description of a file type as the desktop shows it, cached for the process.
String file_type_description_get(const String& extension);
// There is no Internet Explorer or Office here: both answer as absent (empty).
void ie_version_get(String& version);
String office_version_get(String& version, String* release_name);
// True when the display is reached over the network (an SSH session, or an X display on another host).
bool remote_session_is();
// There is no tablet mode on this system: false.
bool tablet_mode_is();
