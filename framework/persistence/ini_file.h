#pragma once

#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <cstdint>

// One section of an INI_File: its values keyed by name. Keys are trimmed when set and, unless the
// section is case-sensitive, lower-cased when set and looked up.
class INI_Section : public HashTable<String, String> {
public:
    bool value_get(const String& key, String* out);
    // An empty key (after trimming) is ignored; an existing key gets the new value.
    void value_set(const String& key, const String& value);

    bool is_case_sensitive() const { return m_case_sensitive; }
    void case_sensitive_set(bool on) { m_case_sensitive = on; }

private:
    String key_of(const String& key) const;

    bool m_case_sensitive = false;
};

CONTAINER_ELEMENT_NAME(INI_Section, "class INI_Section");

// A whole INI file parsed once into memory, for files that are queried many times over (skins, the bulk
// load of the settings store). Section names are trimmed and lower-cased (A to Z) whatever the flag.
class INI_File : public HashTable<INI_Section, String> {
public:
    // Flags of load and parse.
    static constexpr uint32_t LOAD_DECODE = 0x1; // percent-decode every value
    static constexpr uint32_t LOAD_EMPTY_FAILS = 0x2; // an empty file counts as a failure

    // A path without an extension gets "ini"; a path that cannot be read is tried again resolved
    // against the program's folder. False when neither can be read (the document is emptied), or when
    // the file is empty and LOAD_EMPTY_FAILS is set (the document is left as it was).
    bool load(const String& path, uint32_t flags);
    bool load_wide(const String& path, uint32_t flags);
    void parse(const String& text, uint32_t flags);

    INI_Section* section_add(const String& name);
    INI_Section* section_find(const String& name);
    bool value_get(const String& section, const String& key, String& out);

    bool is_case_sensitive() const { return m_case_sensitive; }
    void case_sensitive_set(bool on) { m_case_sensitive = on; }

private:
    bool m_case_sensitive = false;
};
