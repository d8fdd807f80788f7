#pragma once
// FontField: the drop-down in which a dialog takes a font face name. It is editable and lists the
// installed font families that pass its filter, read from the system the first time the list opens
// (every time when `refill` is set), sorted.

#include "framework/controls/editbox/combobox.h"

#include <cstdint>

inline constexpr int32_t COMMAND_FONT_BROWSE = 11350;

// The face named by a field's text: up to the first comma, trimmed, quotes removed, trimmed again.
String font_field_face_from_text(const String& text);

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

    // Opens the font picker for the face alone (the field's text up to its first comma, without quotes
    // or blanks); on Accept the chosen face is selected or typed in. True when accepted.
    bool browse();

    int32_t editbox_kind_get() const override { return 15; }
    bool command_handle(int32_t id) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    void child_list_shown(Control* child, bool shown) override;

private:
    uint32_t m_font_filter = 0;
    bool m_refill = false;
};
