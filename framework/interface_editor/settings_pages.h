#pragma once
// The pages on which the Interface Editor edits the framework settings. Every setting with a page carries
// the description of the controls that edit it (its layout); a page is the controls of all its settings,
// built in table order into a dialog builder. Each setting is bound to the first control of its layout
// that takes a value, which gets the setting's caption as its help topic. Loading the page puts the
// current values into the bound controls, converted to what the control shows; a change of a bound control
// is converted back and written to the setting.
//
// Conversions: a value kept in thousandths (SETTING_THOUSANDTHS) is shown divided by 1000; a slider shows
// its value times 100 as an integer position unless the setting has SETTING_SLIDER_RAW.

#include "framework/core/string.h"
#include "framework/core/var.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>
#include <vector>

class Control;
struct Corvane_Setting;

// The page paths of the registered settings (levels separated by backslashes), each once, in the order
// in which the table first names them. Hidden settings have none.
std::vector<String> settings_page_paths();

// The numbers of the settings shown on the page, in table order.
std::vector<int32_t> settings_page_numbers(const String& path);

// What a bound control shows for a setting's value: divided by 1000 for SETTING_THOUSANDTHS, then for a
// slider without SETTING_SLIDER_RAW times 100 as an integer position (a raw slider takes the integer).
Var setting_value_for_control(const Corvane_Setting& setting, const Var& value, bool slider);

// The setting's value for what a bound control holds: a slider's position divided by 100 unless
// SETTING_SLIDER_RAW, times 1000 for SETTING_THOUSANDTHS. False (and nothing in out) when the control
// holds text that is not a number for a numeric setting, or a drop-down with nothing chosen.
bool setting_value_from_control(const Corvane_Setting& setting, const Var& shown, bool slider, Var& out);

// Gives a control the setting's current value and its default, converted for the control.
void setting_control_load(int32_t number, Control* control);
// Writes what a control holds to the setting (no write flags); false when the control holds nothing
// usable (a list-only drop-down with nothing chosen, text that is not a number).
bool setting_control_store(int32_t number, Control* control);

// Whether a built control can hold a setting's value (texts, dividers, group boxes and push buttons
// cannot).
bool settings_control_takes_value(const Control* control);

// Parses a setting's layout into the builder (for the owner window) and returns the control bound to the
// setting: the first of its controls that takes a value, given the setting's caption as its help topic (a
// slider without a scroll box size gets a short thumb, so that it shows where its value lies); null when
// it made none. When the layout does not parse, the report receives the error report (it is left alone
// otherwise) and the controls before the error stay.
Control* setting_layout_build(DialogBuilder& builder, Window* owner, int32_t number, String* report);

// One page of the editor: a dialog window whose builder holds the controls of every setting of the page.
class SettingsPage : public DialogWindow {
public:
    SettingsPage() = default;
    ~SettingsPage() override = default;

    // Builds the controls of every setting of the page from its layout (after clearing what was built
    // before) and binds each setting to its first value control. False when a layout does not parse; the
    // error names the setting (its key, then the description's error report) and the settings before it
    // keep their controls.
    bool page_build(const String& path, String* error = nullptr);
    const String& path_get() const { return m_path; }

    // The control bound to a setting; null when the setting is not on this page or made no value control.
    Control* setting_control_get(int32_t number) const;
    // The setting bound to a control; -1 for none.
    int32_t control_setting_get(const Control* control) const;
    // The numbers of the settings bound on this page, in table order.
    std::vector<int32_t> bound_settings_get() const;

    // Gives every bound control the current value and the default, converted for the control.
    void values_load();
    // A bound control changed: its value is converted and written to its setting (no write flags). True
    // when a value was written; a setting with SETTING_EDITOR_SAMPLES then asks for the samples through
    // samples_rebuild.
    bool control_value_apply(Control* control);

    // Asked after a change of a setting whose samples depend on it; the editor rebuilds its samples.
    virtual void samples_rebuild(int32_t) { }

    // ---- Changes of the controls ----
    void checkbox_changed(Control* control, bool checked) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;
    void scrollbar_changed(class ScrollbarControl* bar, int32_t value) override;

private:
    struct Binding {
        int32_t number;
        Control* control;
    };
    String m_path;
    std::vector<Binding> m_bindings;
    bool m_loading = false;
};
