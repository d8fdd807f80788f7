/*
 * Builds editor pages from the settings table and keeps controls and settings in step. page_build
 * turns a page path into setting numbers, parses each layout into controls and records
 * number-control pairs. values_load pushes values out through setting_value_for_control; the
 * change handlers bring them back through control_value_apply, setting_control_store and
 * setting_value_from_control to setting_write. The two conversions must stay inverse to each
 * other. Build a page before loading it, since a load touches only bound controls.
 */
#include "framework/interface_editor/settings_pages.h"

#include "framework/controls/control.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/memory_stream.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool numeric_kind(int32_t kind)
{
    return kind != VAR_NULL && kind != VAR_BOOL && kind != VAR_STRING;
}

bool integer_kind(int32_t kind)
{
    return numeric_kind(kind) && kind != VAR_FLOAT && kind != VAR_DOUBLE;
}

// The number a text holds, blanks around it allowed; false for anything else (an empty text included).
bool text_number(const String& text, double& out)
{
    const char* begin = text.data();
    const char* end = begin + text.length();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    // std::from_chars takes no leading plus, so one is skipped here: "+5" reads as 5. "+-5" keeps
    // its plus and fails, and so does a lone "+".
    if (end - begin > 1 && begin[0] == '+' && begin[1] != '-')
        ++begin;
    if (begin == end)
        return false;
    // The whole remainder must be consumed, so "12px" fails, and the finite test turns away "inf"
    // and "nan", which from_chars accepts.
    const auto result = std::from_chars(begin, end, out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// A whole number as an integer Var, any other as a rational one.
Var number_var(double value)
{
    // The size test guards the cast, because converting a double beyond int32_t is undefined.
    // 30000 thousandths arrive as 30.0 and become the integer 30; 1500 arrive as 1.5 and stay
    // rational.
    if (std::nearbyint(value) == value && std::fabs(value) < 2147483648.0)
        return Var(int32_t(value));
    return Var(value);
}

} // namespace

std::vector<String> settings_page_paths()
{
    settings_register_all();
    std::vector<String> paths;
    int32_t cursor = 0;
    for (const Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor)) {
        if (!setting->page || !*setting->page)
            continue;
        const String path(setting->page);
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

std::vector<int32_t> settings_page_numbers(const String& path)
{
    settings_register_all();
    std::vector<int32_t> numbers;
    for (int32_t number = 0; number < settings_count(); ++number) {
        const Corvane_Setting* setting = setting_get(number);
        // Settings without a layout are skipped here but not in settings_page_paths, so a listed
        // page can yield no numbers.
        if (setting->page && setting->layout && *setting->layout && path.equals_cstr(setting->page))
            numbers.push_back(number);
    }
    return numbers;
}

Var setting_value_for_control(const Corvane_Setting& setting, const Var& value, bool slider)
{
    Var shown = value;
    if (setting.flags & SETTING_THOUSANDTHS)
        shown = number_var(value.to_double() / 1000.0);
    // Thousandths were already divided out, so a kept 450 is 0.45 here and position 45 on the
    // slider. A non-finite value becomes 0, and the clamp keeps the result within int32_t.
    if (slider) {
        const double position
            = (setting.flags & SETTING_SLIDER_RAW) ? shown.to_double() : shown.to_double() * 100.0;
        shown = Var(int32_t(std::lround(
            std::clamp(std::isfinite(position) ? position : 0.0, double(INT32_MIN), double(INT32_MAX)))));
    }
    return shown;
}

bool setting_value_from_control(const Corvane_Setting& setting, const Var& shown, bool slider, Var& out)
{
    // The kind of the default decides the type that is stored, whatever kind the control delivers.
    const int32_t kind = setting.default_value.kind();
    if (slider) {
        const int32_t position = shown.to_int();
        // A position divided by 100 is the nearest rational to the hundredths it stands for.
        out = (setting.flags & SETTING_SLIDER_RAW) ? Var(position) : Var(position / 100.0);
    } else if (numeric_kind(kind) && shown.kind() == VAR_STRING) {
        double number = 0;
        if (!text_number(shown.to_string(), number))
            return false;
        out = Var(number);
    } else {
        out = shown;
    }
    if (setting.flags & SETTING_THOUSANDTHS)
        out = Var(out.to_double() * 1000.0);
    // Scaling and text parsing both leave a double, so an integer setting needs rounding back:
    // slider position 45 gives 0.45, then 450.0, then the integer 450. A typed "3.7" becomes 4 for
    // a setting without the thousandths flag.
    if (integer_kind(kind) && (out.kind() == VAR_DOUBLE || out.kind() == VAR_FLOAT)) {
        const double rounded = std::nearbyint(out.to_double());
        if (std::fabs(rounded) >= 2147483648.0)
            return false;
        out = Var(int32_t(rounded));
    }
    return true;
}

bool settings_control_takes_value(const Control* control)
{
    return control && !dynamic_cast<const StaticEditbox*>(control)
        && !dynamic_cast<const DividerControl*>(control) && !dynamic_cast<const GroupboxControl*>(control)
        && !dynamic_cast<const ButtonControl*>(control);
}

void setting_control_load(int32_t number, Control* control)
{
    const Corvane_Setting* setting = setting_get(number);
    if (!setting || !control)
        return;
    const bool slider = dynamic_cast<ScrollbarControl*>(control) != nullptr;
    // The default as a reset puts it in force: a setting kept in thousandths resets to its default
    // times 1000, so the control's default shows the default itself (30 seconds, not 0.03).
    const Var reset = setting_default_in_force(*setting);
    control->default_value_set(setting_value_for_control(*setting, reset, slider));
    // A setting not loaded yet is at its default, in the units it is kept in.
    const Var current = setting->current.is_null() ? reset : setting->current;
    control->value_set(setting_value_for_control(*setting, current, slider));
}

bool setting_control_store(int32_t number, Control* control)
{
    const Corvane_Setting* setting = setting_get(number);
    if (!setting || !control)
        return false;
    if (auto* combo = dynamic_cast<ComboboxControl*>(control)) {
        // A list-only drop-down with nothing chosen holds no value.
        if (!combo->editable_is() && combo->list_get().current_index_get() < 0)
            return false;
    }
    Var shown;
    control->value_get(shown);
    Var value;
    // On false the setting keeps its former value, so half-typed text such as "-" in a numeric
    // field changes nothing.
    if (!setting_value_from_control(
            *setting, shown, dynamic_cast<ScrollbarControl*>(control) != nullptr, value))
        return false;
    setting_write(number, value, 0);
    return true;
}

Control* setting_layout_build(DialogBuilder& builder, Window* owner, int32_t number, String* report)
{
    const Corvane_Setting* setting = setting_get(number);
    if (!setting || !setting->layout)
        return nullptr;
    // The builder may already hold controls of earlier settings, so the search for a value control
    // starts at the count before this parse.
    const int32_t first = builder.control_count();
    MemoryStream text;
    text.write(setting->layout, int32_t(std::strlen(setting->layout)));
    text.seek(0);
    String error;
    const bool parsed = builder.description_parse(owner, text, nullptr, &error);
    if (!parsed && report)
        *report = error;
    // This runs after a failed parse as well: controls made before the error can still be bound.
    Control* bound = nullptr;
    for (int32_t index = first; index < builder.control_count() && !bound; ++index)
        if (Control* control = builder.control_at(index); settings_control_takes_value(control))
            bound = control;
    if (!bound)
        return nullptr;
    // A slider given no scroll box size would show a thumb as long as its track, which shows no value:
    // it gets the short thumb of the toolbar's sliders.
    auto* slider = dynamic_cast<ScrollbarControl*>(bound);
    if (slider && slider->button_size_get() < 0)
        slider->thumb_fraction_set(SLIDER_THUMB_FRACTION);
    bound->help_topic_set(String(), String(setting->caption));
    return bound;
}

// ---- SettingsPage ----

bool SettingsPage::page_build(const String& path, String* error)
{
    // The bindings hold plain pointers to the builder's controls, so both are emptied together; a
    // leftover binding would refer to a control no longer on the page.
    controls_clear();
    m_bindings.clear();
    m_path = path;
    DialogBuilder& builder = builder_get();
    for (const int32_t number : settings_page_numbers(path)) {
        const Corvane_Setting* setting = setting_get(number);
        String report;
        // The pair is recorded before the report is checked, so a setting whose layout failed
        // partway keeps its binding if a value control was made.
        if (Control* control = setting_layout_build(builder, this, number, &report))
            m_bindings.push_back({ number, control });
        if (!report.is_empty()) {
            if (error) {
                *error = String(setting->key);
                error->append(": ");
                error->append(report);
            }
            builder.controls_window_set(this);
            return false;
        }
    }
    builder.controls_window_set(this);
    return true;
}

Control* SettingsPage::setting_control_get(int32_t number) const
{
    for (const Binding& binding : m_bindings)
        if (binding.number == number)
            return binding.control;
    return nullptr;
}

int32_t SettingsPage::control_setting_get(const Control* control) const
{
    for (const Binding& binding : m_bindings)
        if (control && binding.control == control)
            return binding.number;
    return -1;
}

std::vector<int32_t> SettingsPage::bound_settings_get() const
{
    std::vector<int32_t> numbers;
    for (const Binding& binding : m_bindings)
        numbers.push_back(binding.number);
    return numbers;
}

void SettingsPage::values_load()
{
    // While this is set, control_value_apply returns at once, so change notifications raised by
    // value_set do not write the values back, possibly rounded to a slider's hundredths. It is
    // cleared before the enable update.
    m_loading = true;
    for (const Binding& binding : m_bindings)
        setting_control_load(binding.number, binding.control);
    m_loading = false;
    controls_enable_update();
}

bool SettingsPage::control_value_apply(Control* control)
{
    const int32_t number = control_setting_get(control);
    // The order matters: the number is tested before the store uses it, and the store's success
    // shows that the setting exists, so setting_get below needs no null test.
    if (m_loading || number < 0 || !setting_control_store(number, control))
        return false;
    if (setting_get(number)->flags & SETTING_EDITOR_SAMPLES)
        samples_rebuild(number);
    return true;
}

void SettingsPage::checkbox_changed(Control* control, bool checked)
{
    // The setting is written before the base class is told, so whatever the base handler triggers
    // already sees the new value. The other three handlers keep the same order.
    control_value_apply(control);
    DialogWindow::checkbox_changed(control, checked);
}

void SettingsPage::dropdown_choice_changed(Control* control, int32_t choice)
{
    control_value_apply(control);
    DialogWindow::dropdown_choice_changed(control, choice);
}

void SettingsPage::editbox_changed(Control* control)
{
    control_value_apply(control);
    DialogWindow::editbox_changed(control);
}

void SettingsPage::scrollbar_changed(ScrollbarControl* bar, int32_t value)
{
    control_value_apply(bar);
    DialogWindow::scrollbar_changed(bar, value);
}
