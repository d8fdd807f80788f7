#pragma once

#include "framework/core/string.h"

#include <cstdint>

class Var;
template <typename K, typename Enable> struct HashKey;
// The third argument of HashTable defaults to HashKey<K> (framework/containers/hash_table.h).
template <typename T, typename K, typename Keys> class HashTable;
template <typename T> class Deque;

// Every byte below 32 as a backslash and two upper-case hexadecimal digits, every backslash doubled.
String escape_control_bytes(const String& text);
// The reverse: two backslashes become one, a backslash with two hexadecimal digits (either case) that
// byte; any other backslash stays as it is.
String unescape_control_bytes(const String& text);

// The key of a numbered entry: a name, a part and the entry's number ("Comm12", "Playlists_key3"),
// written into a buffer of its own. A load walks as many entries as the stored count says (up to
// SettingsArchive::LOADED_COUNT_MAX), so making a key asks for no memory unless the name is very long.
class IndexedKey {
public:
    IndexedKey(const char* name, const char* part, int32_t index);
    IndexedKey(const char* name, int32_t index)
        : IndexedKey(name, "", index)
    {
    }
    IndexedKey(const IndexedKey&) = delete;
    IndexedKey& operator=(const IndexedKey&) = delete;

    const char* data() const { return m_long.is_empty() ? m_text : m_long.data(); }

private:
    char m_text[64];
    String m_long;
};

// The one interface through which windows, tools, controls and the project code save and load their
// state. One routine serves both directions: the caller sets the storing flag and then calls a single
// exchange routine that names every value, so saving and loading can never drift apart. Where the values
// go is the derived archive's business (a record of a record file, an INI file, a registry key, an XML
// document, a VarList, or nowhere).
//
// Groups: the group path holds the current group's components joined by the separator (a backslash).
// A loaded value that is missing leaves the caller's variable as it was and the exchange reports false.
class SettingsArchive {
public:
    // Flags of string_table_exchange and bool_table_exchange.
    static constexpr uint32_t TABLE_KEYS_ONLY = 0x1; // no data keys
    static constexpr uint32_t TABLE_KEEP_BUCKETS = 0x2; // on loading, keep the table's bucket count
    // Counts read back from an archive beyond this are taken as this, so a damaged or hostile count
    // cannot make a loop run for ever or a table ask for more memory than any real list needs.
    static constexpr int32_t LOADED_COUNT_MAX = 1000000;

    SettingsArchive() = default; // empty path, loading, backslash separator
    SettingsArchive(const SettingsArchive&) = delete;
    SettingsArchive& operator=(const SettingsArchive&) = delete;
    virtual ~SettingsArchive() = default;

    // ---- The virtual operations, in slot order ----

    // Walks a group path: a null path fails; an empty path is root(); a path that starts with the
    // separator first goes to the root and fails when that fails; then every component followed by the
    // separator is entered with group_enter (an empty component as the empty name). Text after the last
    // separator is not entered. The first failure ends the walk with false.
    virtual bool enter_path(const char* path);
    virtual bool root(); // the base reports false
    // Stores the value under the name, or loads the name's value into it, by the storing flag.
    virtual bool exchange(const char* name, Var& value) = 0;
    virtual void group_leave(); // the base does nothing
    virtual bool child_remove(const char* name); // the base reports false
    virtual bool group_enter(const char* name); // the base reports false
    virtual void children_clear(); // the base does nothing
    // Stores a text under the name (string_exchange's storing half); value is unchanged on return and a
    // loading archive stores nothing (false). The base lends the text to a Var for exchange; an archive
    // with a direct text writer overrides it.
    virtual bool text_store(const char* name, String& value);

    // ---- Queries and state ----
    bool is_storing() const { return m_storing; }
    void storing_set(bool storing) { m_storing = storing; }
    const String& path() const { return m_path; }
    String& path() { return m_path; }
    char separator() const { return m_separator; }

    // ---- Group path text ----
    // False for a blank name (empty or only blanks, tabs, CR, LF); otherwise the separator is appended
    // unless the path is empty or already ends with it, then the name.
    bool path_append(const char* name);
    void path_remove_last(); // cuts at the last separator; without one the path becomes empty

    // ---- Typed exchanges, each through exchange with a temporary Var ----
    // On a failed load the caller's variable is left unchanged; the result is the exchange's.
    bool bool_exchange(const char* name, bool& value);
    bool int_exchange(const char* name, int32_t& value);
    bool string_exchange(const char* name, String& value)
    {
        return m_storing ? text_store(name, value) : text_load(name, value);
    }
    // value holds UTF-16 text; it is exchanged as UTF-8 ("?" for what cannot be converted).
    bool exchange_wide_text(const char* name, String& value);
    // A string is stored with every byte below 32 as a backslash and two upper-case hexadecimal digits
    // and every backslash doubled, and read back the other way; other kinds pass unchanged.
    bool exchange_escaped(const char* name, Var& value);

    // Forced direction: the storing flag is set for the one call and restored.
    bool bool_read(const char* name, bool& value);
    bool int_read(const char* name, int32_t& value);
    bool string_read(const char* name, String& value);
    bool bool_write(const char* name, bool value);
    bool int_write(const char* name, int32_t value);
    bool string_write(const char* name, const String& value);

    // ---- Collections ----
    // Keys: name + "Count", then "%s_key%d" and (unless TABLE_KEYS_ONLY) "%s_data%d" for each entry in
    // insertion order. Storing stops with false at the first failed exchange; loading is true. An empty
    // name gives false.
    bool string_table_exchange(
        const char* name, HashTable<String, String, HashKey<String, void>>& table, uint32_t flags);
    bool bool_table_exchange(
        const char* name, HashTable<bool, String, HashKey<String, void>>& table, uint32_t flags);
    // Keys: name + "Count" and name + decimal index. Loading empties the list first and appends the
    // empty text for a missing element before a stored one (missing ones after the last stored one are
    // not added). An empty name gives false.
    bool string_list_exchange(const char* name, Deque<String>& list);

protected:
    // string_exchange's loading half.
    bool text_load(const char* name, String& value);

    String m_path;
    bool m_storing = false;
    char m_separator = '\\';
};
