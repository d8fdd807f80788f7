#pragma once
// The unit converter behind the calculator's "Convert units": five measurement categories, each a table
// of units with the number of that unit in one base unit (kept as text, parsed when used), and the
// "Convert Units" dialog that picks a category and the units on both sides.

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class ListboxControl;

struct UnitRow {
    const char* name;
    const char* factor; // how many of this unit make one base unit
};

struct UnitCategory {
    const char* name;
    const UnitRow* rows;
    int32_t count;
};

inline constexpr int32_t UNIT_CATEGORY_COUNT = 5;
// The categories in list order: "Area", "Distance", "Mass", "Velocity", "Volume"; null outside 0..4.
const UnitCategory* unit_category_get(int32_t index);
// The ratio that turns a value in one unit into the other (to-factor / from-factor); 0 when either
// factor is missing or 0.
double unit_ratio(const String& from_factor, const String& to_factor);

class UnitConverterDialog : public DialogWindow {
public:
    explicit UnitConverterDialog(int32_t category);

    ListboxControl& measurement_get() { return *m_measurement; }
    ListboxControl& from_get() { return *m_from; }
    ListboxControl& to_get() { return *m_to; }
    ButtonControl* ok_get() { return m_ok; }
    // Refills "From" and "To" with the units of the selected category, sorted by name.
    void units_fill();

    bool list_notification(Control* control, int32_t reason) override;
    void controls_enable_update() override;
    void before_modal() override;

private:
    ListboxControl* m_measurement = nullptr; // the lists and OK belong to the builder
    ListboxControl* m_from = nullptr;
    ListboxControl* m_to = nullptr;
    ButtonControl* m_ok = nullptr;
    int32_t m_filled = -1;
};

// A hook called with each converter dialog as its modal loop is about to start (tests pick from there).
using UnitConverterStartHook = void (*)(UnitConverterDialog& dialog);
void unit_converter_start_hook_set(UnitConverterStartHook hook);
