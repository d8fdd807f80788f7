/*
 * Fills the drop-down with one entry for each glyph number, using the number as both the entry's
 * id and its glyph, so that reading and setting the value is only a matter of ids. Painting lets
 * the combobox draw itself first and then puts the chosen glyph over the text area.
 */
#include "framework/controls/editbox/glyph_combobox.h"

#include "framework/core/var.h"
#include "framework/drawing/glyph_table.h"

#include <algorithm>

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
    // No choice gives -1, since 0 is the id of an entry.
    out = Var(list_get().current_index_get() >= 0 ? list_get().current_id_get() : -1);
}

bool GlyphCombobox::value_set(const Var& value)
{
    return entry_select_by_id(value.to_int());
}

void GlyphCombobox::paint(Canvas& canvas)
{
    ComboboxControl::paint(canvas);
    const int32_t index = list_get().current_index_get();
    const ListboxEntry* entry = index >= 0 ? list_get().entry_get(index) : nullptr;
    // Glyph 0 can be chosen but is not drawn.
    if (!entry || entry->glyph == 0 || text_rect.right < text_rect.left || text_rect.bottom < text_rect.top)
        return;
    // A square as high as the text area at its start, inset as the list insets its glyphs.
    const int32_t side = std::min(text_rect.height(), text_rect.width());
    // A side of 20 gives an inset of 2, so the glyph spans offsets 2 to 17.
    const int32_t in = int32_t(side / 10);
    glyph_draw(canvas, entry->glyph,
        Rect(text_rect.left + in, text_rect.top + in, text_rect.left + side - 1 - in,
            text_rect.top + side - 1 - in),
        text_paint_color_get());
}
