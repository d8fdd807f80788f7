#include "framework/controls/editbox/glyph_combobox.h"

#include "framework/core/var.h"

namespace {
constexpr uint32_t NO_FIXED_PITCH_OPTION = 0x40000000;
constexpr int32_t TEXT_RULE_ANY = 2;
} // namespace

GlyphCombobox::GlyphCombobox()
    : ComboboxControl(true)
{
    type_set(CONTROL_TYPE_GLYPH_COMBOBOX);
    edit_flags |= NO_FIXED_PITCH_OPTION | editbox_flags::FIXED_PITCH_NOT_SAVED;
    ListboxControl& list = list_get();
    list.text_rule_set(TEXT_RULE_ANY);
    for (int32_t glyph = 0; glyph < GLYPH_CHOICES; ++glyph) {
        if (ListboxEntry* entry = list.entry_insert(String(""), glyph, String(), 0))
            entry->glyph = glyph;
    }
}

void GlyphCombobox::value_get(Var& out)
{
    out = Var(list_get().current_index_get() >= 0 ? list_get().current_id_get() : -1);
}

bool GlyphCombobox::value_set(const Var& value)
{
    return entry_select_by_id(value.to_int());
}
