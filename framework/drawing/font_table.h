#pragma once
// The fonts a canvas made for one mapping, kept by the text key of their spec (FontSpec::key_get) in
// the order of their use, the most recently used last. The canvas keeps a stack of these tables, one
// per saved mapping, because fonts made under one mapping do not fit another. A table owns its
// FontData objects; clearing or trimming it gives their shared fonts back.

#include "framework/containers/hash_table.h"
#include "framework/core/string.h"
#include "framework/drawing/font_data.h"

#include <cstdint>

CONTAINER_ELEMENT_NAME(FontData*, "class FontData *");

class FontTable {
public:
    FontTable() = default;
    ~FontTable() { clear(); }
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    int32_t count() const { return m_fonts.count(); }
    // The font made for the key, moved to the most recent end; null when there is none.
    FontData* find_and_touch(const String& key);
    FontData* find(const String& key);
    // The most recently used font; null for an empty table.
    FontData* most_recent() const;
    // The key of the most recently used font; empty for an empty table.
    String most_recent_key() const;
    // A new FontData under the key, the most recent one.
    FontData* add(const String& key);
    // Keeps the `keep` most recently used fonts.
    void trim_to(int32_t keep);
    // Deletes every font.
    void clear();

private:
    HashTable<FontData*, String> m_fonts;
};
