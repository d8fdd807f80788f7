#pragma once

#include "framework/core/string.h"

#include <cstddef>
#include <cstdint>

// Functions and components that not every system has are bound at run time, through a table of
// {name, slot, optional} entries: one call fills every slot, and a missing required entry tells the
// caller to switch its feature off.
//
// Where a library comes from, in order:
// 1. The built-in modules: entry tables of our own, registered under a library's file name (compared
//    without regard to case) by the code that implements them, for example the skin plug-in or the
//    encoder and spelling shims. A name is looked up by its last path component.
// 2. A shared library by absolute path, loaded with dlopen. A bare or relative name is never searched
//    for, and a library in a user's data, configuration or cache folder, or in the framework's shared data
//    folder, or one that others may write to, is refused (ERROR_ACCESS_DENIED): code is never taken from
//    where data lives.
// A library that cannot be found fails with ERROR_MOD_NOT_FOUND.
//
// Resources (images and data the program loads by number) are embedded at build time and registered
// with resource_register; they belong to the program's module or to a built-in module.

struct LibraryModule;
using ModuleHandle = LibraryModule*;

// Load flags.
inline constexpr uint32_t LIBRARY_SYSTEM_DIRECTORY = 0x1;
inline constexpr uint32_t LIBRARY_KEEP_LOADED = 0x2;
inline constexpr uint32_t LIBRARY_RESOURCES_ONLY
    = 0x4; // built-in modules only: a file's code is never mapped for data

// One entry of a binding table; the table ends with an entry whose slot is null.
struct LibraryEntry {
    const char* name;
    void** slot;
    bool optional;
};

// One export of a built-in module: by name, by ordinal (0 for none), or both.
struct LibraryExport {
    const char* name;
    uint16_t ordinal;
    void* address;
};

// The version record a library's "DllGetVersion" export fills: five 32-bit fields, 20 bytes.
struct DllVersionInfo {
    uint32_t size;
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t platform;
};
using DllGetVersionFunction = int32_t (*)(DllVersionInfo* info);

// ---- Built-in modules and resources ----
// Registers (or replaces) a built-in module; the exports must live as long as the program.
void library_builtin_register(const char* file_name, const LibraryExport* exports, size_t count);
// Resources by numeric id and type; type is a number (at most 0xFFFF) or a name such as "BINARY".
// A null module registers with the program. The data must live as long as the program.
void resource_register(ModuleHandle module, uintptr_t id, const char* type, const void* data, int32_t size);
inline const char* resource_type_number(uintptr_t number)
{
    return reinterpret_cast<const char*>(number);
}

// ---- Plain functions ----
ModuleHandle library_load(const char* file_name, uint32_t flags);
bool library_free(ModuleHandle module);
bool library_available(const char* file_name);
bool library_entry_point_get(ModuleHandle module, const char* name, void** slot);
// ordinal: at most 0xFFFF; anything larger is a name pointer and is refused.
bool library_entry_point_by_ordinal(ModuleHandle module, uintptr_t ordinal, void** slot);
bool library_entry_points_resolve(ModuleHandle module, const LibraryEntry* table);
bool library_version_get(ModuleHandle module, DllVersionInfo* info);
bool library_file_version_get(const char* file_name, DllVersionInfo* info, uint32_t flags);

ModuleHandle program_module_get();
// A library loaded before (a built-in module by name, or a shared library by the path it was loaded
// from); null when none is. The handle needs no freeing.
ModuleHandle module_handle_get(const char* name);
ModuleHandle gdi32_module_get();
ModuleHandle kernel32_module_get();
ModuleHandle user32_module_get();
// The module's file as UTF-16, cut to size - 1 units and zero-ended; the count of units stored (size
// when the name was cut, with ERROR_INSUFFICIENT_BUFFER), 0 on failure.
int32_t module_file_name_get_wide(ModuleHandle module, char16_t* buffer, int32_t size);

struct ResourceEntry;
using ResourceHandle = const ResourceEntry*;
ResourceHandle resource_find(ModuleHandle module, uintptr_t id, const char* type);
const void* resource_lock(ModuleHandle module, ResourceHandle resource);
int32_t resource_size_get(ModuleHandle module, ResourceHandle resource);
const void* resource_data_get(ModuleHandle module, uintptr_t id, const char* type, int32_t* size);

// For tests: the system directory that flag 1 puts in front of a name; empty restores the system's.
void library_system_directory_override(const String& directory);

// Owns one loaded library and frees it when destroyed. Entry points taken from it are valid while it
// holds the library.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary() { free(); }

    bool load(const char* file_name, uint32_t flags);
    void free();
    bool is_loaded() const { return m_module != nullptr; }
    ModuleHandle module() const { return m_module; }
    bool entry_point_get(const char* name, void** slot)
    {
        return library_entry_point_get(m_module, name, slot);
    }
    bool entry_point_by_ordinal(uintptr_t ordinal, void** slot)
    {
        return library_entry_point_by_ordinal(m_module, ordinal, slot);
    }
    bool entry_points_resolve(const LibraryEntry* table)
    {
        return library_entry_points_resolve(m_module, table);
    }

private:
    ModuleHandle m_module = nullptr;
};
