/*
 * Hands out module handles from two registries, built-in entry tables keyed by lower-case file
 * name and shared libraries keyed by their dlopen handle, plus one handle for the program itself.
 * A load tries the built-in tables first and turns to a file when none matches; name lookups then
 * branch on the module's kind, a table search for built-ins and dlsym for the rest. Resources sit
 * in a list of their own, tied to a module handle. One mutex guards the registries, the resource
 * list and the reference counts, and a shared module's handle dies with the library_free that
 * drops its last reference.
 */
#include "framework/platform/dynamic_library.h"

#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

struct LibraryModule {
    enum class Kind { Program, Builtin, Shared };
    Kind kind = Kind::Shared;
    std::string name; // a built-in module's file name, a shared library's path
    // Null for a built-in module, whose entry points come from the exports table instead.
    void* dl = nullptr;
    const LibraryExport* exports = nullptr;
    size_t export_count = 0;
    // Decides the lifetime of a shared library only: at zero its module is deleted. For a built-in
    // module it is a mere count, and the object stays.
    int32_t references = 0;
};

struct ResourceEntry {
    LibraryModule* module = nullptr;
    uintptr_t id = 0;
    // A pointer that may really be a small number, so it must not be read as text before a
    // comparison with ORDINAL_MAX.
    const char* type = nullptr; // a number (at most 0xFFFF) or a name
    const void* data = nullptr;
    int32_t size = 0;
};

namespace {

// The system directory and the name behind it must fit this many bytes, zero included.
constexpr size_t SYSTEM_PATH_BYTES_MAX = 1024;
constexpr uintptr_t ORDINAL_MAX = 0xFFFF;

// Not recursive: code that holds it must not call a function here that locks it again. The small
// lookup helpers below take no lock and rely on their callers for it.
std::mutex g_mutex;
String g_system_directory_override;

std::map<std::string, LibraryModule*>& builtins()
{
    // Allocated once and never deleted, so the map still exists when the destructor of a static
    // object frees a library at program end.
    static auto* map = new std::map<std::string, LibraryModule*>();
    return *map;
}

std::map<void*, LibraryModule*>& shared_libraries()
{
    static auto* map = new std::map<void*, LibraryModule*>();
    return *map;
}

// A deque, because push_back leaves the addresses of its existing elements valid and resource_find
// hands out such addresses as handles.
std::deque<ResourceEntry>& resources()
{
    static auto* list = new std::deque<ResourceEntry>();
    return *list;
}

LibraryModule* program_module()
{
    static LibraryModule* module = [] {
        auto* made = new LibraryModule();
        made->kind = LibraryModule::Kind::Program;
        // With a null name dlopen returns a handle for the running program, so dlsym on this
        // module searches the program and the libraries loaded with it.
        made->dl = dlopen(nullptr, RTLD_NOW);
        return made;
    }();
    return module;
}

std::string lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The last component of a name, after its last '/' or '\'.
std::string last_component(const std::string& name)
{
    size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? name : name.substr(at + 1);
}

// Folder and letter case are ignored, so "/opt/x/Skin.DLL" finds a module registered as
// "skin.dll". The caller holds g_mutex.
LibraryModule* builtin_find(const std::string& name)
{
    auto found = builtins().find(lowered(last_component(name)));
    return found == builtins().end() ? nullptr : found->second;
}

// Resolves symbolic links and dot components; an empty result means that the path could not be
// resolved, for example because the file is missing.
std::string real_path(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The byte after the folder's name must be a separator unless the folder already ends with one:
// "/data" holds "/data/a.so" but not "/database/a.so". The folder itself does not count as below.
bool is_below(const std::string& folder, const std::string& path)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
        && (folder.back() == '/' || path[folder.size()] == '/');
}

// Code is never taken from where data lives, nor from a file others may change.
bool is_trusted_code(const std::string& native)
{
    // The tests look at the resolved path, so a link placed elsewhere that points into a data
    // folder is refused as well.
    std::string real = real_path(native);
    if (real.empty())
        return true; // dlopen reports the missing file
    struct stat info;
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IWOTH))
        return false;
    for (const String& folder : { data_directory_get_wide(), app_data_directory_get_wide(),
             cache_directory_get_wide(), shared_data_directory_get_wide() }) {
        std::string native_folder;
        if (folder.is_empty() || !path_detail::native_of(folder, native_folder))
            continue;
        std::string real_folder = real_path(native_folder);
        // A folder that cannot be resolved, perhaps because it does not exist yet, is compared by
        // its unresolved path instead of being skipped.
        if (is_below(real_folder.empty() ? native_folder : real_folder, real))
            return false;
    }
    return true;
}

bool narrow_to_native(const std::string& narrow, std::string& native)
{
    String wide;
    return path_to_wide(String(narrow.c_str()), wide) && path_detail::native_of(wide, native);
}

void* export_find(const LibraryModule& module, const char* name, uintptr_t ordinal)
{
    // With a name the ordinal is ignored. Without one, entries with ordinal 0 are passed over,
    // since 0 marks an export that has no ordinal.
    for (size_t i = 0; i < module.export_count; ++i) {
        const LibraryExport& entry = module.exports[i];
        if (name ? entry.name && strcmp(entry.name, name) == 0
                 : entry.ordinal != 0 && entry.ordinal == ordinal)
            return entry.address;
    }
    return nullptr;
}

bool type_matches(const char* a, const char* b)
{
    uintptr_t number_a = reinterpret_cast<uintptr_t>(a);
    uintptr_t number_b = reinterpret_cast<uintptr_t>(b);
    // One small number is enough to compare by value. strcasecmp would otherwise read memory at an
    // address such as 10, so both must be real pointers before it is called.
    if (number_a <= ORDINAL_MAX || number_b <= ORDINAL_MAX)
        return number_a == number_b;
    return strcasecmp(a, b) == 0;
}

bool string_is_copied_type(const char* type)
{
    return reinterpret_cast<uintptr_t>(type) > ORDINAL_MAX;
}

} // namespace

// ---- Built-in modules and resources ----

void library_builtin_register(const char* file_name, const LibraryExport* exports, size_t count)
{
    if (!file_name)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string key = lowered(last_component(file_name));
    // A repeated registration fills the existing object again rather than making a new one, so
    // handles given out earlier stay valid and see the new exports.
    LibraryModule*& module = builtins()[key];
    if (!module)
        module = new LibraryModule();
    module->kind = LibraryModule::Kind::Builtin;
    module->name = last_component(file_name);
    module->exports = exports;
    module->export_count = count;
}

void resource_register(ModuleHandle module, uintptr_t id, const char* type, const void* data, int32_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ResourceEntry entry;
    entry.module = module ? module : program_module();
    entry.id = id;
    // A type name is copied, so the caller's text may go away after the call; a numeric type is
    // stored unchanged. Entries are never removed, so the copy lives as long as the list.
    entry.type = string_is_copied_type(type) ? strdup(type) : type;
    entry.data = data;
    entry.size = size;
    resources().push_back(entry);
}

void library_system_directory_override(const String& directory)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_system_directory_override = directory;
}

// ---- Loading ----

ModuleHandle library_load(const char* file_name, uint32_t flags)
{
    if (!file_name) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = file_name;
    if (flags & LIBRARY_SYSTEM_DIRECTORY) {
        std::string directory;
        {
            // The directory is copied out under the lock and the block ends before builtin_find
            // needs the same mutex further down.
            std::lock_guard<std::mutex> lock(g_mutex);
            String chosen = g_system_directory_override.is_empty() ? system_directory_get()
                                                                   : g_system_directory_override;
            directory.assign(chosen.data() ? chosen.data() : "", size_t(chosen.length()));
        }
        if (!directory.empty()) {
            bool separated = directory.back() == '/';
            // Counts the separator, if one has to be added, and the final zero: "/usr/lib" takes 8
            // + 1 + 1 bytes, which leaves 1014 for the name.
            if (directory.size() + (separated ? 0 : 1) + name.size() + 1 > SYSTEM_PATH_BYTES_MAX) {
                last_error_set(ERROR_FILENAME_EXCED_RANGE);
                return nullptr;
            }
            name = directory + (separated ? "" : "/") + name;
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Tried before the file system, and by the last path component: an absolute path whose
        // file name matches a registered module gives that module, and the file is not opened.
        if (LibraryModule* module = builtin_find(name)) {
            ++module->references;
            return module;
        }
    }
    if (flags & LIBRARY_RESOURCES_ONLY) {
        last_error_set(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string native;
    // A name without a slash would make dlopen search its own library path, so anything that is
    // not absolute ends here.
    if (!narrow_to_native(name, native) || native.empty() || native[0] != '/') {
        last_error_set(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!is_trusted_code(native)) {
        last_error_set(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Called without g_mutex held: dlopen runs the library's initialisers, and one that registers
    // a module or a resource here would otherwise block on the lock.
    void* dl = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        last_error_set(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // dlopen returns the same handle for a library that is already open, so a second load finds
    // the existing module and raises its count. The name stays the path of the first load.
    LibraryModule*& module = shared_libraries()[dl];
    if (!module) {
        module = new LibraryModule();
        module->kind = LibraryModule::Kind::Shared;
        module->dl = dl;
        module->name = native;
    }
    ++module->references;
    return module;
}

bool library_free(ModuleHandle module)
{
    if (!module)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Built-in modules and the program are never unloaded. The count stops at zero, so extra calls
    // do no harm and still report success.
    if (module->kind != LibraryModule::Kind::Shared) {
        if (module->references > 0)
            --module->references;
        return true;
    }
    // Each successful load called dlopen once, so each free calls dlclose once; the system's own
    // count then falls in step with references.
    bool closed = dlclose(module->dl) == 0;
    if (--module->references <= 0) {
        // The handle serves only as the map key here, but it is read from the module, so the erase
        // has to come before the delete.
        shared_libraries().erase(module->dl);
        delete module;
    }
    return closed;
}

bool library_available(const char* file_name)
{
    // This is a real load followed by a free, so a shared library's initialisers run, and the last
    // error tells why a load failed.
    ModuleHandle module = library_load(file_name, 0);
    if (!module)
        return false;
    library_free(module);
    return true;
}

// ---- Entry points ----

bool library_entry_point_get(ModuleHandle module, const char* name, void** slot)
{
    if (!slot)
        return false;
    *slot = nullptr;
    // The slot is already null at this point, so a caller who ignores the result cannot call a
    // pointer left from an earlier lookup.
    if (!module) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!name) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    *slot = module->kind == LibraryModule::Kind::Builtin ? export_find(*module, name, 0)
                                                         : dlsym(module->dl, name);
    // A symbol whose address is null counts as missing.
    if (!*slot)
        last_error_set(ERROR_PROC_NOT_FOUND);
    return *slot != nullptr;
}

bool library_entry_point_by_ordinal(ModuleHandle module, uintptr_t ordinal, void** slot)
{
    if (!slot)
        return false;
    *slot = nullptr;
    if (ordinal > ORDINAL_MAX) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!module) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    // Shared libraries export by name only.
    if (module->kind == LibraryModule::Kind::Builtin)
        *slot = export_find(*module, nullptr, ordinal);
    if (!*slot)
        last_error_set(ERROR_PROC_NOT_FOUND);
    return *slot != nullptr;
}

bool library_entry_points_resolve(ModuleHandle module, const LibraryEntry* table)
{
    bool complete = true;
    // Goes on after a missing entry, so the slots are all filled or nulled whatever the result.
    // With a null module each lookup fails, and the result is true only if the table has no
    // required entry.
    for (const LibraryEntry* entry = table; entry && entry->slot; ++entry)
        if (!library_entry_point_get(module, entry->name, entry->slot) && !entry->optional)
            complete = false;
    return complete;
}

bool library_version_get(ModuleHandle module, DllVersionInfo* info)
{
    if (!info)
        return false;
    memset(info, 0, sizeof *info);
    void* address = nullptr;
    if (!library_entry_point_get(module, "DllGetVersion", &address))
        return false;
    // The size is set before the call, as the DllGetVersion convention expects; a return value of
    // 0 means success.
    info->size = sizeof(DllVersionInfo);
    return reinterpret_cast<DllGetVersionFunction>(address)(info) == 0;
}

bool library_file_version_get(const char* file_name, DllVersionInfo* info, uint32_t flags)
{
    // Cleared before the load, so the record holds zeros when the library cannot be loaded.
    if (info)
        memset(info, 0, sizeof *info);
    ModuleHandle module = library_load(file_name, flags);
    if (!module)
        return false;
    bool result = library_version_get(module, info);
    library_free(module);
    return result;
}

// ---- Module handles and names ----

ModuleHandle program_module_get()
{
    return program_module();
}

// Adds no reference: a shared module found here stays valid only while someone else's load keeps
// it.
ModuleHandle module_handle_get(const char* name)
{
    if (!name)
        return program_module();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (LibraryModule* module = builtin_find(name))
        return module;
    std::string native;
    // The map is keyed by dlopen handle, so paths are compared one by one. They must match as
    // text; another path to the same file is not recognised.
    if (narrow_to_native(name, native))
        for (const auto& [dl, module] : shared_libraries())
            if (module->name == native)
                return module;
    last_error_set(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

ModuleHandle gdi32_module_get()
{
    return module_handle_get("gdi32.dll");
}

ModuleHandle kernel32_module_get()
{
    return module_handle_get("kernel32.dll");
}

ModuleHandle user32_module_get()
{
    return module_handle_get("user32.dll");
}

int32_t module_file_name_get_wide(ModuleHandle module, char16_t* buffer, int32_t size)
{
    if (!buffer || size <= 0) {
        last_error_set(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    buffer[0] = 0;
    if (!module)
        module = program_module();
    String path;
    if (module->kind == LibraryModule::Kind::Shared) {
        path = path_detail::wide_of_native(module->name.data(), module->name.size());
    } else {
        char native[PATH_MAX + 1];
        // readlink writes no final zero, so the length is handed on. A built-in module has no file
        // of its own and reports the program's.
        ssize_t length = readlink("/proc/self/exe", native, PATH_MAX);
        if (length <= 0) {
            last_error_set_from_errno();
            return 0;
        }
        path = path_detail::wide_of_native(native, size_t(length));
    }
    int32_t units = path.length_wide();
    // One unit is kept for the zero: with size 4 and a path of 10 units, 3 are copied, the zero
    // goes to index 3 and 4 is returned. A path of exactly 4 units is cut too.
    int32_t copied = units < size ? units : size - 1;
    memcpy(buffer, path.data_wide(), size_t(copied) * 2);
    buffer[copied] = 0;
    if (copied < units) {
        last_error_set(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    last_error_set(ERROR_SUCCESS);
    return copied;
}

// ---- Resources ----

ResourceHandle resource_find(ModuleHandle module, uintptr_t id, const char* type)
{
    if (id > ORDINAL_MAX || !type) {
        last_error_set(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!module)
        module = program_module();
    std::lock_guard<std::mutex> lock(g_mutex);
    // Searched in order of registration, so the first of several entries with the same module, id
    // and type wins.
    for (const ResourceEntry& entry : resources())
        if (entry.module == module && entry.id == id && type_matches(entry.type, type))
            return &entry;
    last_error_set(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

const void* resource_lock(ModuleHandle module, ResourceHandle resource)
{
    (void)module;
    return resource ? resource->data : nullptr;
}

int32_t resource_size_get(ModuleHandle module, ResourceHandle resource)
{
    (void)module;
    return resource ? resource->size : 0;
}

const void* resource_data_get(ModuleHandle module, uintptr_t id, const char* type, int32_t* size)
{
    ResourceHandle resource = resource_find(module, id, type);
    if (size)
        *size = resource ? resource->size : 0;
    return resource_lock(module, resource);
}

// ---- DynamicLibrary ----

bool DynamicLibrary::load(const char* file_name, uint32_t flags)
{
    // With this flag a library already held is kept, even if file_name names a different one.
    if ((flags & LIBRARY_KEEP_LOADED) && m_module)
        return true;
    // The old library goes before the new one is tried, so after a failed load the object is empty
    // and its former entry points are invalid.
    free();
    m_module = library_load(file_name, flags);
    return m_module != nullptr;
}

void DynamicLibrary::free()
{
    if (m_module)
        library_free(m_module);
    // Nulling the handle lets a second free, such as the destructor's, do nothing.
    m_module = nullptr;
}
