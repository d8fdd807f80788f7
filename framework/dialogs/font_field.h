#pragma once
// FontField: the drop-down in which a dialog takes a font face name. It is editable and lists the
// installed font families that pass its filter, read from the system the first time the list opens
// (every time when `refill` is set), sorted.

#include <cstdint>

#include "framework/controls/editbox/combobox.h"

class FontField : public ComboboxControl {
public:
    FontField();
    ComboboxControl* clone() const override { return new FontField(*this); }

    // FONT_FAMILIES_ bits of font_resource.h; a family is listed only when it passes every bit given.
    uint32_t font_filter_get() const { return m_font_filter; }
    void font_filter_set(uint32_t filter) { m_font_filter = filter; }
    void refill_set(bool refill) { m_refill = refill; }
    // Fills the list from the installed families when it is empty or refilling is asked for.
    void families_fill_if_needed();

    int32_t editbox_kind_get() const override { return 15; }
    void child_list_shown(Control* child, bool shown) override;

private:
    uint32_t m_font_filter = 0;
    bool m_refill = false;
};
