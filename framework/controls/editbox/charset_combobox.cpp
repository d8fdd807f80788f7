// The character-set drop-down.

#include "framework/controls/editbox/charset_combobox.h"

// Fills the list first, because selecting the default id needs its entry to exist.
CharsetCombobox::CharsetCombobox()
    : ComboboxControl(true)
{
    charsets_fill();
    storage_set(COMBO_STORE_ID);
    editable_set(false);
    entry_select_by_id(DEFAULT_CHARSET_ID);
}
