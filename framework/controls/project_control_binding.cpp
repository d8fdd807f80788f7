/*
 * Supplies the functions through which the project base works on option controls, as one constant
 * table handed over by pointer. A control is attached to its window, given a key and bound to a
 * setting with a default; later its value is prepared, exchanged with an archive and compared with
 * that default. Loading has an extra step that storing lacks: a number box is brought into its
 * range. A blank default is treated as "nothing to apply" both when binding and when testing.
 */
#include "framework/controls/project_control_binding.h"

#include "framework/controls/control.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/window.h"
#include "framework/core/number_text.h"
#include "framework/core/settings_archive.h"
#include "framework/persistence/project_application.h"

#include <algorithm>
#include <cmath>

namespace {

// Does nothing when the window is not a Window or the control is no longer valid.
void attach(WindowBase* window, Control* control)
{
    if (auto* host = dynamic_cast<Window*>(window); host && Control::is_valid(control))
        control->window_set(host);
}

void key_set(Control* control, const String& key)
{
    if (Control::is_valid(control))
        control->name_set(key);
}

// An empty string counts as blank. A value of another kind does not, so a numeric 0 is a real
// default.
bool blank_text(const Var& value)
{
    if (value.kind() != VAR_STRING)
        return false;
    const String text = value.to_string();
    for (int32_t i = 0; i < text.length(); ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            return false;
    return true;
}

void setting_bind(Control* control, const String& key, const Var& default_value)
{
    if (!Control::is_valid(control))
        return;
    // The default is recorded before the blank test, so is_default can still compare a blank
    // control with it.
    control->setting_bind(key, default_value);
    if (blank_text(default_value))
        return;
    control->value_reset();
    switch (control->type_get()) {
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_EDITBOX:
    case CONTROL_TYPE_COMBOBOX:
    case CONTROL_TYPE_SCROLLBAR:
    case CONTROL_TYPE_COLOR:
        control->state_set(control_state::OFFERS_DEFAULT_VALUE, true);
        break;
    default:
        break;
    }
}

bool usable(Control* control)
{
    return Control::is_valid(control) && !control->state_has(control_state::NO_GROUP_EXCHANGE);
}

void prepare(Control* control)
{
    control->contents_exchange_prepare();
    if (control->history_is())
        if (auto* history = dynamic_cast<HistoryCombobox*>(control))
            history->text_commit();
}

// A loaded number outside the box's range is brought to the nearest end of it; a blank box stays
// blank (it means "not set").
void number_range_apply(EditboxControl& box)
{
    if (box.spin_kind != EDITBOX_SPIN_NUMBER)
        return;
    // Only a text that starts with a number holds one.
    const String text = box.text_get();
    const char16_t* wide_units = box.wide_is() ? text.data_wide() : nullptr;
    const int32_t length = box.wide_is() ? text.length() / 2 : text.length();
    // Skips blanks and one sign, then wants a digit or a point: " -5" goes on, "-" and "abc" are
    // left as they are.
    int32_t i = 0;
    auto unit = [&](int32_t at) { return wide_units ? wide_units[at] : char16_t(uint8_t(text.data()[at])); };
    while (i < length && (unit(i) == u' ' || unit(i) == u'\t'))
        ++i;
    if (i < length && (unit(i) == u'-' || unit(i) == u'+'))
        ++i;
    if (i >= length || !((unit(i) >= u'0' && unit(i) <= u'9') || unit(i) == u'.'))
        return;
    const double value = box.number_at_get(0);
    // With a range of 1 to 100, 250 becomes 100 and 0 becomes 1. A value already in range returns
    // below, which keeps the text as it was written.
    const double kept = std::max(std::min(value, box.maximum), box.minimum);
    if (kept == value || std::isnan(value))
        return;
    if (box.wide_is())
        box.text_set_wide(string_from_double_wide(kept, -1).data_wide());
    else
        box.text_set(string_from_double(kept, -1).data());
}

void exchange(Control* control, SettingsArchive& archive)
{
    control->contents_exchange(archive);
    // Storing must not alter the control, so the range is applied after loading only.
    if (archive.is_storing())
        return;
    if (auto* box = dynamic_cast<EditboxControl*>(control))
        number_range_apply(*box);
}

// A blank default is never applied, so a blank control stands at it.
bool is_default(Control* control)
{
    if (control->default_value_has() && blank_text(control->default_value_get()) && control->text_blank_is())
        return true;
    return control->value_is_default();
}

const ProjectControlOperations OPERATIONS { attach, key_set, setting_bind, usable, prepare, exchange,
    is_default };

} // namespace

void project_control_binding_install()
{
    project_control_operations_set(&OPERATIONS);
}
