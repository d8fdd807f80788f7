#pragma once
// GlyphCombobox: a choice-only drop-down of the framework's 78 glyphs; its value is the glyph number. The
// closed field shows the chosen glyph.

#include "framework/controls/editbox/combobox.h"

inline constexpr int32_t GLYPH_CHOICES = 78;

class GlyphCombobox : public ComboboxControl {
public:
    GlyphCombobox();
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    void paint(Canvas& canvas) override;
};
