#pragma once
// The fonts a canvas made for one mapping, kept by the text of their description so that a font asked
// for again is reused. The canvas keeps a stack of these tables, one per saved mapping, because fonts
// made under one mapping do not fit another. A table owns its fonts and deletes them when cleared.

#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>
#include <vector>

class FontTable {
public:
    FontTable() = default;
    ~FontTable() { clear(); }
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    int32_t count() const { return static_cast<int32_t>(m_entries.size()); }
    // The font made for the description, none when there is none.
    os::FontHandle find(const String& key) const;

    // Takes ownership of the font.
    void add(const String& key, os::FontHandle font);
    // Deletes every font.
    void clear();

private:
    struct Entry {
        String key;
        os::FontHandle font{};
    };
    std::vector<Entry> m_entries;
};
