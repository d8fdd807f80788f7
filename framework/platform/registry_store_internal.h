#pragma once

#include "framework/platform/registry_key.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The typed key/value store under RegistryKey, written once for all roots.
//
// Each root but HKEY_CLASSES_ROOT is one file under $XDG_CONFIG_HOME/Corvane/registry, named after the
// root's long name, mode 0600, in a folder of mode 0700. The file holds the whole tree of keys (format
// in registry_store.cpp); a value keeps its type and its bytes as the UTF-16 functions see them. Names
// of keys and values are kept as first written and compared without regard to case; enumeration is in
// that order.
//
// Readers keep the parsed tree and read the file again only when it changed, which they check with one
// stat and one load of a change counter that every writer raises in a small shared file beside the
// store ("<root>.lock"). Writers hold an exclusive lock on that file while they read the newest tree,
// change it, write it to a temporary file in the same folder and rename it into place, so a reader
// always sees a whole file and no writer loses another's change.
//
// A store file or folder that is a symbolic link, not a regular file, or owned by another user is
// refused (ERROR_ACCESS_DENIED); a damaged file answers ERROR_REGISTRY_CORRUPT to every operation and
// is never overwritten, so nothing in it is lost.
//
// HKEY_CLASSES_ROOT is a read-only view of the shared MIME database (registry_classes.cpp): a key ".ext"
// whose default value is the file type's MIME type, and a key for each MIME type whose default value is
// the type's description. Creating or writing there gives ERROR_ACCESS_DENIED.

namespace registry_store {

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;

// Limits, as the system's registry has them, and a cap on what a store file may hold so that a hostile
// file cannot make a reader allocate without bound.
inline constexpr size_t KEY_NAME_UNITS_MAX = 255;
inline constexpr size_t VALUE_NAME_UNITS_MAX = 16383;
inline constexpr size_t KEY_DEPTH_MAX = 512;
inline constexpr size_t VALUE_BYTES_MAX = 16u << 20;
inline constexpr size_t STORE_FILE_BYTES_MAX = 256u << 20;

struct Value {
    std::u16string name;
    uint32_t type = REG_NONE;
    std::string data;
};

struct Node {
    std::u16string name;
    std::map<std::u16string, Value> values; // by folded name
    std::map<std::u16string, std::unique_ptr<Node>> children; // by folded name
};

class Store;

// What a key handle stands for: a root, or a key of a root's store by its path. Handles of roots are
// fixed values (registry_key.h); these are made by key_open.
struct Handle {
    int32_t root = 0; // 0 classes, 1 current user, 2 local machine, 3 users, 5 current config, 6 dyn data
    Store* store = nullptr; // null for the classes view
    std::vector<std::u16string> components;
    uint32_t access = 0;
    // The node found by the last lookup, valid while the store's generation is unchanged.
    const Node* node = nullptr;
    uint64_t node_generation = 0;
};

// The name in the form names are compared in.
std::u16string folded(const std::u16string& name);

// The store file's bytes and back. parse is false for anything but a whole, well-formed store within the
// limits above (it trusts nothing in the bytes).
bool store_parse(const std::string& bytes, Node& root);
std::string store_serialise(const Node& root);

// Each returns ERROR_SUCCESS or the error code.
uint32_t key_open(
    HKEY parent, const std::u16string& subkey, bool create, uint32_t access, HKEY& out, bool& created);
void key_close(HKEY key);
bool is_root(HKEY key);
uint32_t value_get(HKEY key, const std::u16string& name, uint32_t& type, std::string& data);
uint32_t value_set(HKEY key, const std::u16string& name, uint32_t type, const void* data, size_t size);
uint32_t value_delete(HKEY key, const std::u16string& name);
uint32_t subkeys_get(HKEY key, std::vector<std::u16string>& names);
uint32_t info_get(HKEY key, uint32_t& subkeys, uint32_t& values);
// Deletes the subkey with everything below it; with only_when_empty, a subkey that holds subkeys or
// values gives ERROR_DIR_NOT_EMPTY and nothing is deleted.
uint32_t key_delete(HKEY parent, const std::u16string& subkey, bool only_when_empty);

// ---- The classes view (registry_classes.cpp) ----
// The MIME type of a file name extension (with its dot) from the shared MIME database's globs.
bool mime_type_of_extension(const std::u16string& extension, std::u16string& type);
// The description of a MIME type (its untranslated comment); false when the type is unknown.
bool mime_type_comment(const std::u16string& type, std::u16string& comment);

} // namespace registry_store
