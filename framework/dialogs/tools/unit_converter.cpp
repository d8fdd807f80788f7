// The unit tables, the "Convert Units" dialog and the calculator's unit_convert, which applies the
// conversion through the calculator's own multiplication.

#include "framework/dialogs/tools/unit_converter.h"

#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/bars/tool_icons.h"
#include "framework/dialogs/tools/calculator.h"

#include <cstdlib>

namespace {

// Each row's factor is relative to the row with factor "1", so 1 square kilometer equals
// 247.1053815 acres or 100 hectares. Factors within a table must share that base, because a
// conversion divides one by another and never names the base itself.
constexpr UnitRow AREA[] = {
    { "Square Kilometers", "1" },
    { "Acres", "247.1053815" },
    { "Square Miles", "0.3861021585" },
    { "Square Meters", "1000000" },
    { "Square Feet", "10763910.42" },
    { "Hectares", "100" },
    { "Square Centimeters", "10000000000" },
};
constexpr UnitRow DISTANCE[] = {
    { "Meters", "1" },
    { "Feet", "3.280839895" },
    { "Inches", "39.37007874" },
    { "Yards", "1.093613298" },
    { "Miles", "0.0006213711922" },
    { "Kilometers", "0.001" },
    { "Nautical Miles", "0.0005399568035" },
    { "Centimeters", "100" },
    { "Millimeters", "1000" },
};
constexpr UnitRow MASS[] = {
    { "Kilograms", "1" },
    { "Pounds", "2.204622622" },
    { "Grams", "1000" },
    { "Ounces", "35.27396195" },
    { "Stones", "0.1574730444" },
    { "Tons/Short (2000 lbs)", "0.001102311311" },
    { "Metric Tons/Long/Tonnes", "0.001" },
};
constexpr UnitRow VELOCITY[] = {
    { "Meters per second", "1" },
    { "Feet per second", "3.280839895" },
    { "Inches per second", "39.37007874" },
    { "Miles per second", "0.0006213711922" },
    { "Kilometers per second", "0.001" },
    { "Miles per hour", "2.23693629192" },
    { "Kilometers per hour", "3.6" },
    { "Nautical Miles per hour", "1.9438444926" },
};
// Two rows may carry the same factor, as Milliliters and Cubic Centimeters do; converting between
// them gives the ratio 1, which unit_convert treats as nothing to do.
constexpr UnitRow VOLUME[] = {
    { "Liters", "1" },
    { "Cubic Meters", "0.001" },
    { "Cubic Feet", "0.03531466672" },
    { "Fluid Ounces", "33.8140227" },
    { "Milliliters", "1000" },
    { "Cubic Centimeters", "1000" },
    { "Gallons (liquid)", "0.2641720524" },
    { "Quarts (liquid)", "1.0566882096" },
    { "Pints (liquid)", "2.113376419" },
    { "Cups", "4.226752838" },
    { "Cups (metric)", "4" },
    { "Gallons (dry)", "0.2270207446" },
    { "Quarts (dry)", "0.9080829783" },
    { "Pints (dry)", "1.816165957" },
    { "Tablespoons", "67.6280454" },
    { "Teaspoons", "202.8841362" },
    { "Gallons (imperial)", "0.2199692483" },
    { "Quarts (imperial)", "0.8798769932" },
    { "Pints (imperial)", "1.7597539864" },
};

// N is deduced from the array, so a category's count follows its table when rows are added or
// removed.
template <size_t N> constexpr UnitCategory category(const char* name, const UnitRow (&rows)[N])
{
    return UnitCategory { name, rows, int32_t(N) };
}

// The position here is the index that the dialog's measurement list and the calculator's
// remembered measurement use, so reordering the entries changes what a stored index means.
constexpr UnitCategory CATEGORIES[UNIT_CATEGORY_COUNT] = {
    category("Area", AREA),
    category("Distance", DISTANCE),
    category("Mass", MASS),
    category("Velocity", VELOCITY),
    category("Volume", VOLUME),
};

UnitConverterStartHook g_unit_converter_start_hook = nullptr;

// Empty text gives 0, and so does text that strtod can't read as a number; unit_ratio takes 0 as a
// missing factor.
double factor_parse(const String& text)
{
    return text.is_empty() ? 0 : std::strtod(text.data(), nullptr);
}

} // namespace

const UnitCategory* unit_category_get(int32_t index)
{
    return index >= 0 && index < UNIT_CATEGORY_COUNT ? &CATEGORIES[index] : nullptr;
}

// Dividing by the from-factor leads to the base unit and multiplying by the to-factor leads out of
// it. Feet to inches gives 39.37007874 / 3.280839895, about 12, so 10 feet become about 120
// inches.
double unit_ratio(const String& from_factor, const String& to_factor)
{
    const double from = factor_parse(from_factor), to = factor_parse(to_factor);
    if (from == 0 || to == 0)
        return 0;
    return to / from;
}

void unit_converter_start_hook_set(UnitConverterStartHook hook)
{
    g_unit_converter_start_hook = hook;
}

UnitConverterDialog::UnitConverterDialog(int32_t category)
{
    icon_set(&tool_icon_get(ToolIcon::UnitConverter));
    DialogBuilder& b = builder_get();
    m_measurement = b.listbox_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_measurement->name_set(String("Measurement"));
    m_from = b.listbox_add(ROW_STRETCH_VERTICAL);
    m_from->name_set(String("From"));
    m_to = b.listbox_add(ROW_STRETCH_VERTICAL);
    m_to->name_set(String("To"));
    // The names go in by table order and aren't sorted, unlike the units, because units_fill uses
    // the list's current index directly as the category index.
    for (int32_t i = 0; i < UNIT_CATEGORY_COUNT; ++i)
        m_measurement->entry_insert(String(CATEGORIES[i].name), i, String(), 0);
    m_ok = buttons_standard_add(standard_buttons::KEEP_CLOSE);
    size_default_set(104, 31);
    keep_values_set(true);
    // An index outside the table falls back to 0, "Area". The selection must be set before
    // units_fill, which reads it.
    m_measurement->current_set(unit_category_get(category) != nullptr ? category : 0, 0);
    units_fill();
}

void UnitConverterDialog::units_fill()
{
    const UnitCategory* chosen = unit_category_get(m_measurement->current_index_get());
    // Remembers which category the unit lists now show, so that list_notification can tell a real
    // change from other notifications.
    m_filled = m_measurement->current_index_get();
    for (ListboxControl* list : { m_from, m_to }) {
        // The old units go even when no category is selected, so units of another category can't
        // stay pickable.
        list->entries_delete_all();
        if (chosen == nullptr)
            continue;
        // The factor travels with its entry as the alias, so sorting can't part a name from its
        // factor and the entry's place in the list needn't match its table row.
        for (int32_t i = 0; i < chosen->count; ++i)
            list->entry_insert(String(chosen->rows[i].name), i, String(chosen->rows[i].factor), 0);
        list->sort();
    }
    controls_enable_update();
}

bool UnitConverterDialog::list_notification(Control* control, int32_t reason)
{
    const bool handled = DialogWindow::list_notification(control, reason);
    // Refills only when the category differs from the one shown; refilling on every notification
    // would discard the units already picked.
    if (control == m_measurement && m_measurement->current_index_get() != m_filled)
        units_fill();
    controls_enable_update();
    return handled;
}

void UnitConverterDialog::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    // OK needs a selection in all three lists. The pointer is tested because it stays null until
    // the constructor has added the button.
    if (m_ok != nullptr)
        m_ok->enabled_set(m_measurement->current_index_get() >= 0 && m_from->current_index_get() >= 0
            && m_to->current_index_get() >= 0);
}

void UnitConverterDialog::before_modal()
{
    // Runs before the hook, so the hook finds OK's state matching the selections.
    controls_enable_update();
    if (g_unit_converter_start_hook)
        g_unit_converter_start_hook(*this);
}

// ---- The calculator's side ----

void CalculatorWindow::unit_convert()
{
    // Scaling zero would give zero again, so the user is asked for a value before the dialog
    // opens.
    if (display_value_get() == 0) {
        message_box_show(String("Convert Units"),
            String("You should first enter the value that you want to convert."), 0, this, 0);
        return;
    }
    UnitConverterDialog dialog(measurement_get());
    // The calculator window may be destroyed while the modal loop runs, so its validity is checked
    // before any member is used again.
    if (dialog.run_modal(this, String("Convert Units")) != DIALOG_RESULT_OK || !WindowBase::is_valid(this))
        return;
    const double ratio
        = unit_ratio(dialog.from_get().current_alias_get(), dialog.to_get().current_alias_get());
    // 0 means a factor was missing and 1 means the value wouldn't change; in both cases the
    // display and the remembered measurement stay as they were.
    if (ratio == 0 || ratio == 1)
        return;
    // Kept so that the next conversion opens with this category selected.
    measurement_set(dialog.measurement_get().current_index_get());
    ratio_apply(ratio);
}
