/*
 * Sets up a combobox for typing a port number and reads the typed value back as an integer.
 */
#include "framework/controls/editbox/port_combobox.h"

#include "framework/core/var.h"

namespace {
constexpr int32_t PORT_DIGITS = 5;
constexpr int32_t INPUT_INTEGER = 1;
constexpr uint32_t PORT_EDIT_FLAGS = editbox_flags::SELECT_ON_TAB | editbox_flags::MOUSE_SELECTING;
} // namespace

PortCombobox::PortCombobox()
{
    // Five characters are enough for the largest port, 65535.
    limit_set(PORT_DIGITS);
    input_type = INPUT_INTEGER;
    edit_flags |= PORT_EDIT_FLAGS;
}

int32_t PortCombobox::port_get()
{
    Var value;
    value_get(value);
    return value.to_int();
}
