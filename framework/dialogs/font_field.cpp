// The font face field: its list of installed families, filled when it first opens.

#include "framework/dialogs/font_field.h"

#include "framework/controls/list/listbox.h"

FontField::FontField()
{
    list_get().options_set(listbox_option::SORTED, true);
}

void FontField::families_fill_if_needed()
{
    if (list_get().count_get() > 0 && !m_refill)
        return;
    fonts_fill(m_font_filter);
}

void FontField::child_list_shown(Control* child, bool shown)
{
    // The drop-down reports its own opening here before it looks at its entries.
    if (child == this && shown)
        families_fill_if_needed();
    ComboboxControl::child_list_shown(child, shown);
}
