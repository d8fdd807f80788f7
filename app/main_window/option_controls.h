#pragma once

#include "app/library/app_options.h"
#include "app/library/project_consent.h"
#include "framework/controls/control.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EditboxControl;
class ProjectApplication;
class StaticEditbox;
class DrawerControl;
class Window;

// The kinds of option control.
enum class OptionKind : int32_t {
    CHECK, // check box: its checked state
    RADIO, // radio button of a group: its checked state
    NUMBER, // editbox holding an integer
    DECIMAL, // editbox holding a decimal number
    SLIDER, // horizontal scrollbar between two end labels
    FILE_OPEN, // file field with a browse button for an existing file
    FILE_SAVE, // file field with a browse button for a file to write
    HISTORY, // drop-down that remembers the values entered
    TEXT, // plain text field
    SECRET, // text field whose value is stored enciphered
    CHOICE, // drop-down list of fixed choices, stored by their values
    DEVICES, // drop-down list of the sound output devices
    ADAPTERS, // drop-down list of this machine's IPv4 addresses
};

// One option control: where it sits, its key and default, its limits and its help.
struct OptionEntry {
    int32_t tab; // MainTab
    const char* key;
    OptionKind kind;
    const char* caption; // the check box's or radio button's caption, else the label before the field
    const char* default_text; // null: none; a check box or radio button: "1" checked, "0" unchecked
    double minimum = 0, maximum = 0; // number, decimal and slider range (both 0: none)
    int32_t max_length = 0; // characters (0: no limit)
    int32_t remembered = 0; // history entries kept
    const char* choices = nullptr; // CHOICE: "text=value" pairs separated by '|'
    const char* balloon_title = "";
    const char* balloon_text = "";
    const char* help_topic = "";
    bool same_row = false; // on the row of the control before it
    const char* low_label = nullptr; // SLIDER: the labels at its two ends
    const char* high_label = nullptr;
    int32_t button_command = 0; // a button beside the field and its command
    const char* button_caption = nullptr;
};

// Every option control in the order of the tabs.
const std::vector<OptionEntry>& option_entries();

// The option controls of the main window's tabs: made from option_entries, bound to the project under
// their keys with their defaults, and read into AppOptions when an option is needed.
class OptionControls {
public:
    OptionControls();
    ~OptionControls();
    OptionControls(const OptionControls&) = delete;
    OptionControls& operator=(const OptionControls&) = delete;

    // Makes the controls, places them on their tabs and binds them to the project.
    void build(DrawerControl& drawer, ProjectApplication& project);
    // Every control made (groups, labels and options, in order) attached to the window at once, so
    // that radio groups and the window's control list hold them before their tab is first laid out.
    void window_attach(Window& window);
    // The control of a key (null when there is none).
    Control* control_get(const char* key) const;
    // Every option control enabled or disabled (a project is open or not).
    void enabled_set(bool enabled);
    // Which option controls can be used now. Nothing without an open project; with one, every check box
    // and choice, and each value field only while the boxes it belongs to are checked: the Client group
    // of the Remote tab also needs "Use remote tembrola", "Prevent album repetition:" needs "Prevent
    // artist repetition:" unchecked, and the commercials' own options need a row in the commercials
    // table. The two sliders "RatingFactor" and "InitialVolume" follow only the project.
    void states_update(bool open, int32_t commercial_rows);
    // The project options as the controls show them; numbers outside their range count as the nearest
    // end of it.
    void options_read(AppOptions& options) const;
    // The options that reach beyond the project (project_consent.h) as the controls show them.
    void consent_options_read(ConsentOptions& options) const;
    // The marks beside those settings: "not allowed" beside each refused kind, nothing beside the others;
    // true when a mark changed (the tab is laid out again).
    bool consent_marks_set(const std::vector<ConsentKind>& refused);
    // A kind's mark (its text empty while the value takes effect); null when it has none.
    StaticEditbox* consent_mark_get(ConsentKind kind) const;
    // The kind of those settings an option control belongs to; none for the other controls.
    std::optional<ConsentKind> consent_kind_of(const Control* control) const;
    // "Set to current automatic value": the count the repetition memory uses without a custom one.
    void norepeat_automatic_set(int32_t song_count);

    // ---- A refused value in its field ----
    // While a kind is refused, each text field of it whose value would not show whole (a run of blanks,
    // a control character, a mark that draws nothing or reorders the text) shows the value as the
    // question shows it (consent_text_shown, not cut). The value itself is kept aside: the options read
    // it and a save writes it, byte for byte, as long as the field shows that form. Once the person
    // changes a field of the kind (types, ticks, chooses), every field of the kind holds what it shows
    // and that is its value: nothing the field did not show is allowed by an edit.
    //
    // Each field of a refused kind shows its shown form, each field of another kind its value again.
    void consent_fields_show(const std::vector<ConsentKind>& refused);
    // The fields hold the values of another project (or the defaults): nothing is kept aside.
    void consent_fields_forget();
    // The person changed a field of the kind: each field of it keeps the text it shows as its value.
    void consent_fields_seen(ConsentKind kind);
    // The values put back into their fields for a save (true), then the shown forms again (false).
    void consent_fields_values_put(bool values);
    // A field's value as the options read it: the value kept aside while the field shows its shown form,
    // else the field's text (UTF-16; empty for a control that is no editbox).
    String value_text_wide(const char* key) const;

private:
    bool is_checked(const char* key) const;

    // A field that shows a refused value in its shown form, and the value kept aside.
    struct ShownField {
        EditboxControl* box;
        ConsentKind kind;
        String value;
        String shown;
        bool history_off = false; // its drop-down list's "Don't remember" while the value is put back
    };
    // The entry of a field while it still shows its shown form; null otherwise.
    const ShownField* shown_field_get(const Control* control) const;

    std::vector<std::pair<const OptionEntry*, Control*>> m_bound;
    std::vector<std::unique_ptr<Control>> m_owned;
    std::vector<std::unique_ptr<String>> m_filters; // the file fields' type filters
    std::array<StaticEditbox*, CONSENT_KIND_COUNT> m_consent_marks {};
    std::vector<ShownField> m_shown_fields;
};
