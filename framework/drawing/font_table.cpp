#include "framework/drawing/font_table.h"

#include "framework/os/drawing/gdi.h"

os::FontHandle FontTable::find(const String& key) const
{
    for (const Entry& e : m_entries)
        if (e.key == key)
            return e.font;
    return os::FontHandle{};
}

void FontTable::add(const String& key, os::FontHandle font) { m_entries.push_back(Entry{key, font}); }

void FontTable::clear()
{
    for (const Entry& e : m_entries)
        os::object_delete(os::object_of(e.font));
    m_entries.clear();
}
