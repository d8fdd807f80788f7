#pragma once
// Making and copying the value-holding controls by their type code, for code that handles controls by type
// (table columns edited by a control of a given type and the like), and ControlSlot, which holds one control
// either owned or borrowed.

#include <cstdint>

class Control;

// A new control of the class of the type code, with its defaults; null for every other code (containers,
// panels, dividers, ...) and when memory runs out.
Control* control_create_by_type(int32_t type);

// A new control of the same class made by the class's copy constructor: in no window, a subcontrol of
// nothing, with a fresh serial number. Null for null, for types outside the value-holding ones, and for a
// control of a class derived from the one its type code names (a copy would lose the derived part).
Control* control_clone(const Control* control);

// One control, owned (deleted when replaced or when the slot goes) or borrowed.
class ControlSlot {
public:
    ControlSlot() = default;
    ControlSlot(Control* control, bool owned) { set(control, owned); }
    // Copies an owned control with control_clone (the copy is owned); a borrowed one is borrowed again.
    ControlSlot(const ControlSlot& other);
    ControlSlot& operator=(const ControlSlot& other);
    ControlSlot(ControlSlot&& other) noexcept;
    ControlSlot& operator=(ControlSlot&& other) noexcept;
    ~ControlSlot() { release(); }

    // Releases the old control first (deleting it when owned), then holds the new one.
    void set(Control* control, bool owned);
    void release();
    Control* get() const { return m_control; }
    bool owned_is() const { return m_owned; }

private:
    Control* m_control = nullptr;
    bool m_owned = false;
};
