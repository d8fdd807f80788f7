/*
 * Opens, reads, writes, lists and deletes keys and values of the registry store, turning the
 * store's error numbers into small result codes and the thread's last error. Callers may pass
 * narrow text in the ANSI code page or UTF-16; names and paths are widened before they reach the
 * store, which holds text as UTF-16. A successful open pushes the current key and its path text
 * onto two parallel stacks, and close() pops both, so opens and closes must pair up. Reads go
 * through query_bytes(), which fetches and converts the bytes; its callers then interpret them by
 * type. The static helpers and registry lookups use a temporary RegistryKey, whose destructor
 * closes what it opened.
 */
#include "framework/platform/registry_key.h"

#include "framework/containers/collection.h"
#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/core/var.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/registry_store_internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

using namespace registry_store;

namespace {

// A value larger than this is refused on reading.
constexpr size_t VALUE_READ_BYTES_MAX = 0x100000;
// Subkey names are enumerated into a buffer of this many characters.
constexpr size_t SUBKEY_NAME_UNITS_MAX = 199;

// Ties a root handle to its texts: open_under() goes from handle to long_name to start a path
// text, open_path() goes from prefix to handle.
struct RootEntry {
    HKEY key;
    const char* long_name;
    const char* short_name;
    // Must end in a backslash, because open_path() subtracts one from its length to get the form
    // without it.
    const char* prefix;
};

const RootEntry ROOTS[] = {
    { HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM", "\\HKLM\\" },
    { HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU", "\\HKCU\\" },
    { HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR", "\\HKCR\\" },
    { HKEY_USERS, "HKEY_USERS", "HKU", "\\HKU\\" },
    { HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC", "\\HKCC\\" },
    { HKEY_DYN_DATA, "HKEY_DYN_DATA", "HKDD", "\\HKDD\\" },
};

// Atomic so that the display can be installed on one thread while error_show() loads it on
// another; null until one is installed.
std::atomic<RegistryErrorDisplay> g_error_display { nullptr };

String ansi_to_wide(const String& text)
{
    String wide;
    string_multibyte_to_wide(text, wide, ansi_code_page_get());
    return wide;
}

String wide_to_ansi(const String& wide)
{
    String narrow;
    string_wide_to_multibyte(wide, narrow, ansi_code_page_get(), "?", 0);
    return narrow;
}

std::u16string units_of(const String& wide)
{
    return path_detail::wide_of(wide);
}

// A null name gives the same empty name as "", which stands for the key's unnamed value.
String name_wide_of(const char* name)
{
    String wide;
    if (name)
        multibyte_to_wide(name, 0x7fffffff, wide, ansi_code_page_get());
    return wide;
}

bool is_text_type(uint32_t type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The registry functions for narrow text store strings as UTF-16 and give them back in the ANSI code
// page, as the system's do.
std::string stored_of_narrow(uint32_t type, const void* bytes, int32_t count)
{
    // Other types, REG_BINARY among them, are stored byte for byte, since a code page conversion
    // would corrupt them.
    if (!is_text_type(type) || count <= 0)
        return std::string(static_cast<const char*>(bytes), count > 0 ? size_t(count) : 0);
    String wide;
    multibyte_to_wide(static_cast<const char*>(bytes), count, wide, ansi_code_page_get());
    // The UTF-16 text is handed on as raw bytes, so "AB" in narrow form becomes the four bytes 41
    // 00 42 00.
    return std::string(wide.data(), size_t(wide.length()));
}

std::string narrow_of_stored(const std::string& data)
{
    String wide;
    // Halving the size drops an odd last byte, which cannot be a whole UTF-16 unit. A stored
    // terminator is kept here; value_query() decides whether to trim it.
    wide.assign_wide(reinterpret_cast<const char16_t*>(data.data()), int32_t(data.size() / 2));
    String narrow = wide_to_ansi(wide);
    return std::string(narrow.data(), size_t(narrow.length()));
}

uint32_t write_value(HKEY key, const String& name_wide, uint32_t type, const std::string& bytes)
{
    return registry_store::value_set(key, units_of(name_wide), type, bytes.data(), bytes.size());
}

// Lets a caller set the last error and return false in one statement.
bool fail(uint32_t error)
{
    last_error_set(error);
    return false;
}

// A REG_DWORD value: exactly four bytes, little-endian; any other size cannot be read.
bool dword_into(const std::string& data, Var& value)
{
    if (data.size() != 4)
        return fail(ERROR_BADKEY);
    uint32_t number = 0;
    memcpy(&number, data.data(), 4);
    // The number is taken as signed, so a stored 0xFFFFFFFF reads as -1. The cast back to uint32_t
    // in value_set() writes the same four bytes again.
    value.set_int(int32_t(number));
    return true;
}

// Cuts a text at its last backslash into what comes before and after; false without one.
bool split_last_backslash(const String& text, String& before, String& after)
{
    int32_t at = -1;
    for (int32_t i = 0; i < text.length(); ++i)
        if (text[i] == '\\')
            at = i;
    // Both outputs are left untouched in this case, so callers must test the result before using
    // them.
    if (at < 0)
        return false;
    // For "A\B\C" the last backslash is at 3, giving "A\B" and "C". A text ending in a backslash,
    // such as "A\", gives "A" and an empty second part.
    before = text.mid(0, at);
    after = text.mid(at + 1, text.length() - at - 1);
    return true;
}

} // namespace

// ---- Opening and closing ----

RegistryKey::~RegistryKey()
{
    close_all();
}

// Shared by the root and relative opens. It creates a missing key unless REGISTRY_OPEN_EXISTING is
// set, and the new key becomes the current one. A failure returns before the stacks are touched,
// so the previously open key and its path stay current.
int32_t RegistryKey::open_under(
    HKEY parent, const String& subkey, uint32_t flags, uint32_t access, bool parent_is_root)
{
    if (!parent) {
        last_error_set(ERROR_INVALID_PARAMETER);
        error_show(flags);
        return 0;
    }
    HKEY opened = nullptr;
    bool created = false;
    // Keys are private to this account: there is no descriptor to give (flag 0x800 changes nothing).
    uint32_t error = key_open(parent, units_of(subkey), (flags & REGISTRY_OPEN_EXISTING) == 0,
        access & ~REGISTRY_VIEW_BITS, opened, created);
    if (error != ERROR_SUCCESS) {
        last_error_set(error);
        error_show(flags);
        return 0;
    }
    last_error_set(ERROR_SUCCESS);
    // Pushed even when no key was open, so the first open stores a null and the stack depth equals
    // the number of opens still to be closed.
    m_key_stack.push_back(m_key);
    m_path_stack.push_back(m_path_text);
    m_key = opened;
    // Opening under a root starts the path text afresh, while a relative open extends the current
    // one. Opening "Software\App" under HKEY_CURRENT_USER gives "HKEY_CURRENT_USER\Software\App\",
    // and a relative open of "Window" then gives "HKEY_CURRENT_USER\Software\App\Window\".
    if (parent_is_root && parent != HKEY_DYN_DATA) {
        for (const RootEntry& entry : ROOTS)
            if (entry.key == parent) {
                m_path_text.clear();
                m_path_text.assign_widened_cstr(entry.long_name);
                m_path_text.append_wide_char(u'\\');
            }
    }
    m_path_text.append_wide(subkey.data_wide(), subkey.length_wide());
    // The path text must end in exactly the one separator that the next relative open, or the
    // value name in required_key_error(), is appended to. A subkey already ending in a backslash
    // gets no second one.
    if (m_path_text.length_wide() == 0 || m_path_text.wide_at(m_path_text.length_wide() - 1) != u'\\')
        m_path_text.append_wide_char(u'\\');
    return created ? 2 : 1;
}

int32_t RegistryKey::open_wide(HKEY root_key, const String& subkey, uint32_t flags, uint32_t access)
{
    return open_under(root_key, subkey, flags, access, is_root(root_key));
}

int32_t RegistryKey::open(HKEY root_key, const String& subkey, uint32_t flags, uint32_t access)
{
    return open_wide(root_key, ansi_to_wide(subkey), flags, access);
}

int32_t RegistryKey::open_relative_wide(const String& subkey, uint32_t flags, uint32_t access)
{
    // Without an open key there is nothing to be relative to; this returns before open_under(), so
    // no error box appears even with REGISTRY_ERROR_BOX.
    if (!m_key) {
        last_error_set(ERROR_INVALID_HANDLE);
        return 0;
    }
    return open_under(m_key, subkey, flags, access, false);
}

int32_t RegistryKey::open_relative(const String& subkey, uint32_t flags, uint32_t access)
{
    return open_relative_wide(ansi_to_wide(subkey), flags, access);
}

int32_t RegistryKey::open_path(const String& path, uint32_t flags, uint32_t access)
{
    // First every prefix with its trailing backslash, then every one without it.
    for (int with_backslash = 1; with_backslash >= 0; --with_backslash) {
        // The order of the two passes matters: "\HKCU\Software" matches six characters in the
        // first pass and leaves "Software". Were the shorter form tried first, five would match
        // and leave "\Software". The second pass is what accepts a bare "\HKCU", which leaves an
        // empty subkey.
        for (const RootEntry& entry : ROOTS) {
            int32_t length = int32_t(strlen(entry.prefix)) - (with_backslash ? 0 : 1);
            if (path.length() >= length && strncasecmp(path.data(), entry.prefix, size_t(length)) == 0)
                return open(entry.key, path.mid(length, path.length() - length), flags, access);
        }
    }
    last_error_set(ERROR_BAD_PATHNAME);
    return 0;
}

// Steps back one level: the key opened before becomes current again together with its path text.
// With nothing open it does nothing, so an extra call is harmless.
void RegistryKey::close()
{
    if (m_key)
        key_close(m_key);
    m_key = nullptr;
    if (!m_key_stack.empty()) {
        m_key = m_key_stack.back();
        m_key_stack.pop_back();
    }
    if (!m_path_stack.empty()) {
        m_path_text = m_path_stack.back();
        m_path_stack.pop_back();
    }
}

void RegistryKey::close_all()
{
    // Each pass closes the current key and pops its parent, so the loop ends when the null pushed
    // by the first open is current again.
    while (!m_key_stack.empty())
        close();
    close();
}

String RegistryKey::path_text_get() const
{
    return wide_to_ansi(m_path_text);
}

// ---- Values ----

bool RegistryKey::query_bytes(const String& name_wide, bool wide, uint32_t& type, std::string& data,
    uint32_t flags, bool required_check, const char* narrow_name)
{
    // Returns before the required check, so a missing value is fatal only when a key is open.
    if (!m_key)
        return fail(ERROR_INVALID_HANDLE);
    uint32_t error = value_get(m_key, units_of(name_wide), type, data);
    if (error != ERROR_SUCCESS) {
        last_error_set(error);
        // Only a missing or unreadable value counts as a broken installation; other errors are
        // returned as ordinary failures. required_key_error() does not return.
        if (required_check && (flags & REGISTRY_VALUE_REQUIRED)
            && (error == ERROR_FILE_NOT_FOUND || error == ERROR_BADKEY))
            required_key_error(narrow_name);
        return false;
    }
    // Conversion comes before the size check, so for narrow reads the limit applies to the
    // converted text and not to the stored UTF-16 bytes.
    if (!wide && is_text_type(type))
        data = narrow_of_stored(data);
    if (data.size() > VALUE_READ_BYTES_MAX)
        return fail(ERROR_MORE_DATA);
    last_error_set(ERROR_SUCCESS);
    return true;
}

// Puts a REG_DWORD into the Var as an integer and text or binary as bytes; any other type fails
// with ERROR_BADKEY. With REGISTRY_VALUE_WIDE those text bytes are raw UTF-16, whereas
// value_query_wide() hands them over as wide text.
bool RegistryKey::value_query(const char* name, Var& value, uint32_t flags)
{
    bool wide = (flags & REGISTRY_VALUE_WIDE) != 0;
    uint32_t type = 0;
    std::string data;
    if (!query_bytes(name_wide_of(name), wide, type, data, flags, true, name))
        return false;
    if (type == REG_DWORD)
        return dword_into(data, value);
    if (!is_text_type(type) && type != REG_BINARY)
        return fail(ERROR_BADKEY);
    // One trailing terminator is dropped, as it is part of the storage and not of the text: narrow
    // "AB" stored with its zero goes from 3 bytes to 2, and the wide form from 6 to 4.
    // REG_MULTI_SZ is left whole because zeros separate its strings.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && !(flags & REGISTRY_VALUE_KEEP_ZERO)) {
        if (wide && data.size() >= 2 && data.size() % 2 == 0 && data[data.size() - 1] == 0
            && data[data.size() - 2] == 0)
            data.resize(data.size() - 2);
        else if (!wide && !data.empty() && data.back() == 0)
            data.pop_back();
    }
    value.set_bytes(data.data(), int32_t(data.size()));
    return true;
}

// Passes no required check to query_bytes(), so REGISTRY_VALUE_REQUIRED has no effect here and a
// missing value is a plain false.
bool RegistryKey::value_query_wide(const String& name, Var& value, uint32_t flags)
{
    uint32_t type = 0;
    std::string data;
    if (!query_bytes(name, true, type, data, flags, false, nullptr))
        return false;
    if (type == REG_DWORD)
        return dword_into(data, value);
    if (type == REG_BINARY) {
        value.set_bytes(data.data(), int32_t(data.size()));
        return true;
    }
    if (!is_text_type(type))
        return fail(ERROR_BADKEY);
    // Copied into a char16_t buffer rather than cast, which gives proper alignment and leaves out
    // an odd last byte.
    std::u16string units(data.size() / 2, u'\0');
    memcpy(units.data(), data.data(), units.size() * 2);
    if (type != REG_MULTI_SZ && !(flags & REGISTRY_VALUE_KEEP_ZERO) && !units.empty() && units.back() == 0)
        units.pop_back();
    value.set_wide(units.data(), int32_t(units.size()));
    return true;
}

// The default covers every failure that returns: no open key, a missing value or an unsuitable
// type. With REGISTRY_VALUE_REQUIRED a missing value ends in required_key_error() instead.
bool RegistryKey::bool_read(const char* name, bool default_value, uint32_t flags)
{
    Var value;
    return value_query(name, value, flags) ? value.to_bool() : default_value;
}

String RegistryKey::text_read(const char* name, const String& default_text, uint32_t flags)
{
    Var value;
    if (!value_query(name, value, flags))
        return default_text;
    String text;
    value.to_string_into(text);
    return text;
}

bool RegistryKey::text_read_wide(const String& name, String& text)
{
    uint32_t type = 0;
    std::string data;
    // Cleared first, so a caller that ignores the result finds an empty text after a failure and
    // not an old one.
    text.clear();
    if (!query_bytes(name, true, type, data, 0, false, nullptr))
        return false;
    // A number is given as signed decimal text. A REG_DWORD of another size falls through to the
    // type test below and fails there.
    if (type == REG_DWORD && data.size() == 4) {
        uint32_t number = 0;
        memcpy(&number, data.data(), 4);
        text.append_int_wide(int32_t(number));
        return true;
    }
    if (!is_text_type(type))
        return fail(ERROR_BADKEY);
    std::u16string units(data.size() / 2, u'\0');
    memcpy(units.data(), data.data(), units.size() * 2);
    // Unlike value_query_wide(), this drops one trailing zero from REG_MULTI_SZ too.
    if (!units.empty() && units.back() == 0)
        units.pop_back();
    text.assign_wide(units.data(), int32_t(units.size()));
    return true;
}

bool RegistryKey::bool_read_at(
    HKEY root_key, const String& key_path, const char* name, bool default_value, uint32_t flags)
{
    RegistryKey key;
    // Of the caller's flags only REGISTRY_OPEN_EXISTING reaches the open. Without it a missing key
    // is created by this read, and REGISTRY_ERROR_BOX never shows a box from here.
    if (!key.open(root_key, key_path, flags & REGISTRY_OPEN_EXISTING, REGISTRY_READ))
        return false;
    return key.bool_read(name, default_value, flags);
}

// The result tells whether the key could be opened, not whether the value was there: an open key
// without the value gives true and an empty text. When the open fails, text keeps its old content.
bool RegistryKey::text_read_at(
    HKEY root_key, const String& key_path, const char* name, String& text, uint32_t flags)
{
    RegistryKey key;
    if (!key.open(root_key, key_path, flags & REGISTRY_OPEN_EXISTING, REGISTRY_READ))
        return false;
    text = key.text_read(name, String(), flags);
    return true;
}

bool RegistryKey::value_set(const char* name, const Var& value, uint32_t flags)
{
    if (!m_key)
        return fail(ERROR_INVALID_HANDLE);
    // The result of the deletion is ignored, because a value that was already missing is in the
    // wanted state too.
    if (value.is_null() || ((flags & REGISTRY_VALUE_DELETE_EMPTY) && value.is_empty())) {
        value_delete(name);
        return true;
    }
    // Only integer storage becomes a REG_DWORD; everything else is written as text or bytes, so
    // the Var's storage decides the type that a later read finds.
    if (value.storage() == VAR_STORAGE_INTEGER) {
        uint32_t number = uint32_t(value.to_int());
        return value_write(name, REG_DWORD, &number, 4);
    }
    String text;
    value.to_string_into(text);
    // BINARY wins when both it and EXPAND are set. The text is then written with its length and no
    // added terminator, which is why the readers trim a zero only when one is present.
    uint32_t type = (flags & REGISTRY_VALUE_BINARY) ? REG_BINARY
        : (flags & REGISTRY_VALUE_EXPAND)           ? REG_EXPAND_SZ
                                                    : REG_SZ;
    if (flags & REGISTRY_VALUE_WIDE)
        return value_write_wide(name_wide_of(name), type, text.data(), text.length());
    return value_write(name, type, text.data(), text.length());
}

bool RegistryKey::text_set_wide(const String& name, const String& text, uint32_t flags)
{
    // True only when a value was really deleted; clearing one that does not exist returns false,
    // unlike value_set().
    if ((flags & REGISTRY_VALUE_DELETE_EMPTY) && text.is_empty())
        return value_delete_wide(name) == 1;
    uint32_t type = (flags & REGISTRY_VALUE_BINARY) ? REG_BINARY
        : (flags & REGISTRY_VALUE_EXPAND)           ? REG_EXPAND_SZ
                                                    : REG_SZ;
    return value_write_wide(name, type, text.data(), text.length());
}

bool RegistryKey::text_set(const char* name, const String& text, uint32_t flags)
{
    // In this mode only the name is converted: text must already hold UTF-16, since its bytes are
    // stored as they are.
    if (flags & REGISTRY_VALUE_WIDE)
        return text_set_wide(name_wide_of(name), text, flags);
    if ((flags & REGISTRY_VALUE_DELETE_EMPTY) && text.is_empty())
        return value_delete(name) == 1;
    uint32_t type = (flags & REGISTRY_VALUE_BINARY) ? REG_BINARY
        : (flags & REGISTRY_VALUE_EXPAND)           ? REG_EXPAND_SZ
                                                    : REG_SZ;
    return value_write(name, type, text.data(), text.length());
}

bool RegistryKey::value_write(const char* name, uint32_t type, const void* bytes, int32_t count)
{
    if (!m_key)
        return fail(ERROR_INVALID_HANDLE);
    // Checked before the count is used as a size. Zero is allowed and stores an empty value.
    if (count < 0)
        return fail(ERROR_INVALID_PARAMETER);
    uint32_t error = write_value(m_key, name_wide_of(name), type, stored_of_narrow(type, bytes, count));
    last_error_set(error);
    return error == ERROR_SUCCESS;
}

// Stores the bytes unchanged for every type, so text must already be UTF-16 and count is in bytes,
// not characters.
bool RegistryKey::value_write_wide(const String& name, uint32_t type, const void* bytes, int32_t count)
{
    if (!m_key)
        return fail(ERROR_INVALID_HANDLE);
    if (count < 0)
        return fail(ERROR_INVALID_PARAMETER);
    uint32_t error
        = write_value(m_key, name, type, std::string(static_cast<const char*>(bytes), size_t(count)));
    last_error_set(error);
    return error == ERROR_SUCCESS;
}

int32_t RegistryKey::value_delete_wide(const String& name)
{
    // Leaves the last error as it was, so the return code is the only sign that no key was open.
    if (!m_key)
        return 2;
    // The namespace must be spelled out: inside the class a plain value_delete would find the
    // member function. The same holds for key_delete() below.
    uint32_t error = registry_store::value_delete(m_key, units_of(name));
    last_error_set(error);
    if (error == ERROR_SUCCESS)
        return 1;
    return error == ERROR_FILE_NOT_FOUND ? 2 : 3;
}

int32_t RegistryKey::value_delete(const char* name)
{
    return value_delete_wide(name_wide_of(name));
}

// ---- Subkeys ----

int32_t RegistryKey::subkeys_collect(Collection<String>& names, bool wide)
{
    std::vector<std::u16string> found;
    uint32_t error = m_key ? subkeys_get(m_key, found) : ERROR_INVALID_HANDLE;
    int32_t count = 0;
    for (const std::u16string& name : found) {
        // A name of 199 units is accepted and one of 200 ends the listing. Names added before it
        // stay in the collection and are counted, so a caller must check the last error to know
        // whether the list is complete.
        if (name.size() > SUBKEY_NAME_UNITS_MAX) {
            error = ERROR_MORE_DATA;
            break;
        }
        String text = path_detail::string_of(name);
        names.add(wide ? text : wide_to_ansi(text));
        ++count;
    }
    last_error_set(error);
    return count;
}

int32_t RegistryKey::subkeys_list_wide(Collection<String>& names)
{
    return subkeys_collect(names, true);
}

int32_t RegistryKey::subkeys_list(Collection<String>& names)
{
    return subkeys_collect(names, false);
}

// False also means that the counts could not be read or that no key is open; the last error tells
// these apart from a key with content.
bool RegistryKey::is_empty()
{
    uint32_t subkeys = 0;
    uint32_t values = 0;
    uint32_t error = m_key ? info_get(m_key, subkeys, values) : ERROR_INVALID_HANDLE;
    last_error_set(error);
    return error == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

bool RegistryKey::subkey_is_empty(const String& name, uint32_t view_flags)
{
    // The subkey is opened only if it exists, so the test cannot create it. The view bits are
    // accepted but open_under() masks them out.
    if (!open_relative_wide(name, REGISTRY_OPEN_EXISTING, REGISTRY_READ | (view_flags & REGISTRY_VIEW_BITS)))
        return false;
    bool empty = is_empty();
    // Needed on this object, not just for tidiness: it makes the caller's key and path text
    // current again.
    close();
    return empty;
}

int32_t RegistryKey::key_delete(const String& subkey, uint32_t flags, uint32_t view_flags)
{
    (void)view_flags;
    if (!m_key) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return 2;
    }
    // An empty name is refused before it reaches the store and gets its own code, so a caller can
    // tell it from a missing subkey.
    if (subkey.is_empty()) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return 5;
    }
    uint32_t error
        = registry_store::key_delete(m_key, units_of(subkey), (flags & REGISTRY_DELETE_ONLY_EMPTY) != 0);
    last_error_set(error);
    switch (error) {
    case ERROR_SUCCESS:
        return 1;
    case ERROR_FILE_NOT_FOUND:
        return 2;
    case ERROR_DIR_NOT_EMPTY:
        return 4;
    default:
        // Only unexpected failures may show a box; a missing subkey and one that is not empty are
        // reported by code alone.
        error_show(flags);
        return 3;
    }
}

int32_t RegistryKey::key_delete_at_wide(
    HKEY root_key, const String& parent_path, const String& subkey, uint32_t flags, uint32_t view_flags)
{
    RegistryKey parent;
    // Any failure to open the parent is reported as 2, whatever the cause, and shows no box
    // because flags are not passed to the open.
    if (!parent.open_wide(root_key, parent_path, REGISTRY_OPEN_EXISTING,
            REGISTRY_DELETE | (view_flags & REGISTRY_VIEW_BITS)))
        return 2;
    return parent.key_delete(subkey, flags, view_flags);
}

int32_t RegistryKey::key_delete_at(
    HKEY root_key, const String& parent_path, const String& subkey, uint32_t flags, uint32_t view_flags)
{
    return key_delete_at_wide(root_key, ansi_to_wide(parent_path), ansi_to_wide(subkey), flags, view_flags);
}

int32_t RegistryKey::key_delete_path(HKEY root_key, const String& path, uint32_t flags, uint32_t view_flags)
{
    String parent;
    String subkey;
    // "Software\App\Old" deletes "Old" under "Software\App". A path without a backslash returns 2
    // at once, and one with a trailing backslash has an empty subkey, which key_delete() answers
    // with 5.
    if (!split_last_backslash(path, parent, subkey))
        return 2;
    return key_delete_at(root_key, parent, subkey, flags, view_flags);
}

// ---- SettingsArchive ----

bool RegistryKey::exchange(const char* name, Var& value)
{
    return is_storing() ? value_set(name, value, 0) : value_query(name, value, 0);
}

bool RegistryKey::group_enter(const char* name)
{
    String subkey(name ? name : "");
    // Storing creates the group's subkey, while loading only opens an existing one, so reading
    // settings leaves no empty keys behind. Call group_leave() only after a true result: a failed
    // enter pushes nothing, and leaving would close the enclosing key.
    if (is_storing())
        return open_relative(subkey, 0, REGISTRY_READ_WRITE) != 0;
    return open_relative(subkey, REGISTRY_OPEN_EXISTING, REGISTRY_READ) != 0;
}

// ---- Errors ----

void registry_error_display_set(RegistryErrorDisplay display)
{
    g_error_display.store(display);
}

// Describes the thread's last error, so callers must set that before calling. Nothing is shown
// without the flag, an error text and an installed display.
bool RegistryKey::error_show(uint32_t flags)
{
    if (!(flags & REGISTRY_ERROR_BOX))
        return false;
    String text = last_error_text_get();
    RegistryErrorDisplay display = g_error_display.load();
    if (text.is_empty() || !display)
        return false;
    display(text, "Registry Error");
    return true;
}

void RegistryKey::required_key_error(const char* value_name) const
{
    const char* product = product_identity().product_name;
    String path = path_text_get();
    // Path and name are printed side by side with no separator because the path text of an open
    // key already ends in a backslash. Null texts are replaced, since %s needs a valid pointer.
    fatal_error_raise(
        "The following registry key is required by %s, but is invalid or does not exist:\n\n%s%s\n\nIf "
        "you have tried moving this program to a different computer by copying files, this will not "
        "work.  This program must be reinstalled.",
        product ? product : "", path.data() ? path.data() : "", value_name ? value_name : "");
}

// Zero means success here, the reverse of the open methods, where zero is failure.
bool result_succeeded(int32_t code)
{
    return code == 0;
}

String registry_text_get(
    HKEY root_key, const String& path_and_name, const String& default_text, uint32_t flags)
{
    String key_path;
    String name;
    // A trailing backslash leaves the name empty and so asks for the key's unnamed value, as
    // office_version_get() does.
    if (!split_last_backslash(path_and_name, key_path, name))
        return default_text;
    String text;
    if (!RegistryKey::text_read_at(root_key, key_path, name.data() ? name.data() : "", text, flags))
        return default_text;
    return text;
}

// ---- Fixed lookups ----

String file_type_description_get(const String& extension)
{
    // Also guards the key[0] test below, which needs at least one character.
    if (extension.is_empty())
        return String();
    static std::mutex cache_mutex;
    // Allocated once and never freed, so it stays usable while other static objects are destroyed
    // at exit. Entries are never refreshed, so later registry changes are not seen by this
    // process.
    static auto* cache = new std::unordered_map<std::u16string, String>(128);
    std::u16string key = units_of(extension);
    if (key[0] != u'.')
        key.insert(key.begin(), u'.');
    // Folding after the dot is added makes spellings such as "txt" and ".TXT" share one cache
    // entry.
    key = folded(key);
    {
        std::lock_guard<std::mutex> lock(cache_mutex);
        if (auto found = cache->find(key); found != cache->end())
            return found->second;
    }
    String text;
    RegistryKey classes;
    // Two steps: the extension's unnamed value names a class, and that class key's unnamed value
    // holds the description. If the class key cannot be opened or read, the class name itself is
    // the answer.
    if (classes.open_wide(HKEY_CLASSES_ROOT, extension, REGISTRY_OPEN_EXISTING, REGISTRY_READ)) {
        classes.text_read_wide(String(), text);
        classes.close();
        if (!text.is_empty()
            && classes.open_wide(HKEY_CLASSES_ROOT, text, REGISTRY_OPEN_EXISTING, REGISTRY_READ)) {
            String description;
            if (classes.text_read_wide(String(), description))
                text = description;
            classes.close();
        }
    }
    if (text.is_empty()) {
        // Fallback when nothing was found: the folded key without its dot, followed by " File".
        std::u16string bare = key.substr(1) + u" File";
        text = path_detail::string_of(bare);
    }
    // The lock is not held during the registry reads, so two threads may look up the same
    // extension. emplace() keeps the entry that came first, and both return that one.
    std::lock_guard<std::mutex> lock(cache_mutex);
    return cache->emplace(key, text).first->second;
}

void ie_version_get(String& version)
{
    String text;
    RegistryKey::text_read_at(HKEY_LOCAL_MACHINE, String("SOFTWARE\\Microsoft\\Internet Explorer"), "Version",
        text, REGISTRY_OPEN_EXISTING);
    // The local text stays empty if the key cannot be opened, so version never keeps the caller's
    // old content.
    version = text;
}

String office_version_get(String& version, String* release_name)
{
    static const char* const RELEASES[][2] = { { "7", "97" }, { "8", "98" }, { "9", "2000" }, { "10", "XP" },
        { "11", "2003" }, { "12", "2007" }, { "14", "2010" }, { "15", "2013" }, { "16", "2016" } };
    version = registry_text_get(
        HKEY_CLASSES_ROOT, String("Word.Application\\CurVer\\"), String(), REGISTRY_OPEN_EXISTING);
    int32_t dot = -1;
    for (int32_t i = 0; i < version.length(); ++i)
        if (version[i] == '.')
            dot = i;
    // Keeps what follows the last dot, so a value ending in ".16" becomes "16", which the table
    // turns into "2016". A value without a dot is kept whole.
    if (dot >= 0)
        version = version.mid(dot + 1, version.length() - dot - 1);
    // release_name is left untouched when no entry matches, so the caller must initialise it.
    if (release_name)
        for (const auto& release : RELEASES)
            if (version.length() > 0 && strcmp(version.data(), release[0]) == 0)
                *release_name = String(release[1]);
    return version;
}

bool remote_session_is()
{
    // 1 not yet asked, 2 yes, 0 no.
    static std::atomic<int> cached { 1 };
    int state = cached.load();
    // Threads may race through this on the first call, but they work from the same environment and
    // store the same answer. Later changes to the variables are ignored.
    if (state == 1) {
        const char* display = getenv("DISPLAY");
        bool remote = getenv("SSH_CONNECTION") || getenv("SSH_CLIENT");
        // A display that begins with ":" is local, so ":0" is skipped here.
        if (display && display[0] && display[0] != ':') {
            std::string host(display, strcspn(display, ":"));
            // "unix:0" and a socket path beginning with "/" are local too. Any other host counts
            // as remote, including "localhost:10.0".
            remote = remote || (host != "unix" && !host.empty() && host[0] != '/');
        }
        state = remote ? 2 : 0;
        cached.store(state);
    }
    return state == 2;
}

bool tablet_mode_is()
{
    return false;
}
