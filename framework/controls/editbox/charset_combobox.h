#pragma once
// CharsetCombobox: a list-only drop-down of the character sets offered for fonts, each entry's id its
// character-set number; its value is that id, and it starts on the default set (1).

#include "framework/controls/editbox/combobox.h"

class CharsetCombobox : public ComboboxControl {
public:
    static constexpr int32_t DEFAULT_CHARSET_ID = 1;

    CharsetCombobox();
    ComboboxControl* clone() const override { return new CharsetCombobox(*this); }
};
