// The drop-down's stock lists: character sets, encodings, font families and named colours.

#include "framework/containers/deque.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/core/code_page.h"
#include "framework/drawing/color.h"
#include "framework/drawing/font_resource.h"

namespace {

constexpr int32_t CP_UTF16_LE = 1200;
constexpr int32_t CP_UTF16_BE = 1201;
constexpr int32_t CP_UTF32_LE = 12000;
constexpr int32_t CP_UTF32_BE = 12001;
constexpr int32_t CP_UTF7_PAGE = 65000;
constexpr int32_t CP_UTF8_PAGE = 65001;

} // namespace

// Runs `fill` with sorting suspended; the list's sorting comes back afterwards.
template <typename Fill> void ComboboxControl::unsorted_fill(Fill fill)
{
    // The fills insert straight into the list, so entries_changed runs once after the last entry
    // instead of after each one.
    const bool sorted = list.options_get() & listbox_option::SORTED;
    list.options_set(listbox_option::SORTED, false);
    fill();
    list.options_set(listbox_option::SORTED, sorted);
    entries_changed();
}

// The list is not cleared first, unlike in fonts_fill and colours_fill, so the sets follow
// whatever it already holds. The entry's id is the set's gdi_charset.
void ComboboxControl::charsets_fill()
{
    CharsetIterator iterator;
    for (const CharsetRecord* record = charset_table_first(&iterator); record;
         record = charset_table_next(&iterator))
        if (record->flags & CHARSET_OFFERED_FOR_FONTS)
            entry_add(String(record->description), record->gdi_charset, String(), 0);
}

// Bits 0x1, 0x4 and 0x8 add the system default, UTF-16 and UTF-32; 0x10 and 0x20 work the other
// way and leave out UTF-8 and UTF-7. With flags 0 the list gets UTF-8, UTF-7 and the named pages
// of the table.
void ComboboxControl::encodings_fill(uint32_t flags)
{
    const auto add = [this](const char* name, int32_t page) { entry_add(String(name), page, String(), 0); };
    if (flags & 0x1)
        add("System Default", 0);
    if (flags & 0x4) {
        add("UTF-16 (16-bit Unicode, little endian)", CP_UTF16_LE);
        add("UTF-16 (16-bit Unicode, big endian)", CP_UTF16_BE);
    }
    if (flags & 0x8) {
        add("UTF-32 (32-bit Unicode, little endian)", CP_UTF32_LE);
        add("UTF-32 (32-bit Unicode, big endian)", CP_UTF32_BE);
    }
    if (!(flags & 0x10))
        add("UTF-8 (8-bit Unicode)", CP_UTF8_PAGE);
    if (!(flags & 0x20))
        add("UTF-7 (7-bit Unicode)", CP_UTF7_PAGE);
    for (int32_t i = 0; i < CODE_PAGE_TABLE_SIZE; ++i) {
        const CodePageName* page = code_page_table_entry_get(i);
        // These pages are governed by the flags above; taken from the table they would appear
        // twice, or return after the caller left them out.
        if (!page || page->code_page == CP_UTF16_LE || page->code_page == CP_UTF16_BE
            || page->code_page == CP_UTF7_PAGE || page->code_page == CP_UTF8_PAGE)
            continue;
        const String name = code_page_name_get(page->code_page);
        if (!name.is_empty())
            entry_add(name, page->code_page, String(), 0);
    }
    // Id 0 belongs to "System Default", so 0x2 is meant to go with 0x1.
    if (flags & 0x2)
        entry_select_by_id(0);
}

void ComboboxControl::fonts_fill(uint32_t filter)
{
    list_clear();
    Deque<String> families;
    font_families_list(families, filter);
    unsorted_fill([&] {
        // The id is the family's position in the order font_families_list gave.
        for (int32_t i = 0; i < families.count(); ++i)
            list.entry_insert(*families.at(i), i, String(), 0);
    });
}

void ComboboxControl::colours_fill()
{
    list_clear();
    unsorted_fill([&] {
        int32_t index = 0;
        String name;
        for (Color color = named_color_first(index, &name); !color.is_none();
             color = named_color_next(index, &name)) {
            // The colour's value doubles as the entry's id; an entry the list does not create is
            // passed over.
            if (ListboxEntry* entry = list.entry_insert(name, int32_t(color.value()), String(), 0))
                entry->color = color;
        }
    });
}
