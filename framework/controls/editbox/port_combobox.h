#pragma once
// PortCombobox: a drop-down field for a TCP port number: at most five characters, digits only,
// selected whole when tabbed into.

#include "framework/controls/editbox/combobox.h"

class PortCombobox : public ComboboxControl {
public:
    PortCombobox();
    // The port typed, 0 when the field is empty.
    int32_t port_get();
};
