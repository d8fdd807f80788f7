#pragma once
// The small stock windows that ask the user for one thing: a choice from a list (ListChoiceWindow, and
// CheckListWindow with checkable entries), a column of options to tick (OptionsWindow), one of a column
// of radio buttons (ChoiceWindow), a text (InputWindow) or a number (NumberInputWindow). Each is a
// dialog window with controls of its own, laid out in one arrange list; OK ends it with the dialog's OK
// result and Cancel with its Cancel result. They are made on the caller's stack, run modally once and
// destroyed.
//
// The one-call questions used across the program sit at the end: question_ok_cancel,
// question_yes_no_cancel, question_with_file_field and list_choice_show.

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/panel.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <memory>
#include <utility>
#include <vector>

class CommandImage;
class ComboboxControl;
class GroupboxControl;

inline constexpr int32_t COMMAND_CHOICE_HELP = 11377;
inline constexpr int32_t COMMAND_CHOICE_DELETE = 11387;

// Flags of the list choice window (and of the prompt part of the other windows).
namespace choice_flags {
inline constexpr uint32_t SORTED = 0x2;
inline constexpr uint32_t MULTIPLE = 0x4;
inline constexpr uint32_t ALL_SELECTED = 0x10; // every entry (option) starts selected (ticked)
inline constexpr uint32_t OK_NEEDS_CHECK = 0x20; // OK only while an entry (option) is ticked
inline constexpr uint32_t SIZING = 0x40; // the window style gets 0x10000
inline constexpr uint32_t WIDE = 0x80; // the texts are UTF-16
inline constexpr uint32_t OPTIONS_CASCADE = 0x400; // options: each enabled while all above are ticked
inline constexpr uint32_t OPTIONS_STATE_8 = 0x40000;
inline constexpr uint32_t KEEP_CHECKED = 0x80000; // check_list_run: unchecked entries leave the list
inline constexpr uint32_t HEIGHT_MASK = 0xE00000; // list height in lines (1..7), bits 21..23
inline constexpr uint32_t PROMPT_LARGER = 0x1000000;
inline constexpr uint32_t PROMPT_CENTERED = 0x2000000;
inline constexpr uint32_t PROMPT_MARGINS = 0x4000000;
inline constexpr uint32_t KEEP_CLOSE = 0x8000000; // the window keeps its close commands; Escape closes
} // namespace choice_flags

// Flags of the input window.
namespace input_flags {
inline constexpr uint32_t EMPTY_OK = 0x1;
inline constexpr uint32_t MULTI_LINE = 0x4;
inline constexpr uint32_t POSITIVE = 0x8;
inline constexpr uint32_t WIDE = 0x80;
inline constexpr uint32_t PASSWORD = 0x100;
inline constexpr uint32_t SINGLE_LINE = 0x1000;
inline constexpr uint32_t BARE_EMAIL = 0x10000;
inline constexpr uint32_t EMAIL_TEXT = 0x20000;
inline constexpr uint32_t MINIMIZED_WITH_OWNER = 0x20000000;
} // namespace input_flags

// Runs the window's modal loop (showing it first); true when it ended with OK.
bool window_run_ok(DialogWindow& window);

// A hook tests use to drive the windows of this file: called with each one as its modal loop is about
// to start (null: none).
using ChoiceWindowStartHook = void (*)(DialogWindow& window);
void choice_window_start_hook_set(ChoiceWindowStartHook hook);

// The window style of a choice window: `with_owner` or `without`, 0x20000 unless the window keeps its
// close commands, 0x10000 with the sizing flag.
uint32_t choice_window_style(uint32_t flags, bool owned, uint32_t with_owner, uint32_t without);

// ---- List choice ----
class ListChoiceWindow : public DialogWindow {
public:
    ListChoiceWindow();
    ~ListChoiceWindow() override;

    ListboxControl& list_get() { return m_list; }
    CheckboxControl& checkbox_get() { return m_checkbox; }
    StaticEditbox& prompt_get() { return m_prompt; }
    ButtonControl& ok_get() { return m_ok; }
    ButtonControl& delete_button_get() { return m_delete; }
    uint32_t flags_get() const { return m_flags; }
    // OK needs exactly this many selected entries (0: any).
    void required_count_set(int32_t count) { m_required = count; }
    // The window's help and a Help button.
    void help_set(const String& help_file, const String& topic);
    // The check box under the list (shown when it has a caption); the caller reads it after the run.
    void checkbox_set(const String& caption, const String& balloon, const String& balloon_title);
    // An extra control under the list; the window owns it.
    void extra_control_set(std::unique_ptr<Control> control);
    // A control of the caller's placed after the check box with the row flags (ROW_NEW starts a row);
    // the caller keeps it alive while the window runs. Added in order before the window opens.
    void extra_control_add(Control* control, uint32_t row_flags);
    // A Delete button (command 11387).
    void delete_button_enable(bool on) { m_delete_shown = on; }
    // Fills the list and opens the window (not yet shown) with the first entry current.
    bool open_with_entries(WindowBase* owner, const String& caption, const String& prompt,
        const std::vector<String>& entries, uint32_t flags);
    // Asked before the Delete command removes an entry: false keeps it.
    virtual bool entry_delete_query(int32_t) { return true; }

    void before_modal() override;
    void controls_enable_update() override;
    bool command(int32_t id, os::LParam argument) override;
    bool list_notification(Control* control, int32_t reason) override;
    void build() override;

protected:
    void list_fill(const std::vector<String>& entries);
    void layout_prepare();
    void entries_delete();

    uint32_t m_flags = 0;
    int32_t m_required = 0;
    bool m_help_shown = false;
    bool m_delete_shown = false;
    StaticEditbox m_prompt;
    ListboxControl m_list;
    CheckboxControl m_checkbox;
    std::unique_ptr<Control> m_extra;
    std::vector<std::pair<Control*, uint32_t>> m_extras;
    DividerControl m_divider;
    ButtonControl m_ok;
    ButtonControl m_cancel;
    ButtonControl m_delete;
    ButtonControl m_help;
};

// Builds, opens and runs a list choice; on OK the current entry's index goes to `selection`.
bool list_choice_run(WindowBase* owner, const String& caption, const String& prompt,
    const std::vector<String>& entries, int32_t& selection, uint32_t flags, CommandImage* icon);

// A list choice whose entries carry check marks (multiple selection: an entry's selected state is its
// check mark).
class CheckListWindow : public ListChoiceWindow {
public:
    CheckListWindow();
    // Opens and runs the window; with KEEP_CHECKED, after OK the caller's list keeps only the checked
    // entries, in their order.
    bool check_list_run(WindowBase* owner, const String& caption, const String& prompt,
        std::vector<String>& entries, uint32_t flags);
};

// ---- Options ----
class OptionsWindow : public DialogWindow {
public:
    OptionsWindow();
    ~OptionsWindow() override;
    // Fills and opens the window (not yet shown). An option text ending in "~~D" is disabled, one ending
    // in "~~X" ticked; "~!~" splits off the option's balloon help.
    bool open(WindowBase* owner, const String& caption, const String& description,
        const std::vector<String>& options, uint32_t flags);
    using DialogWindow::open;
    void help_button_add(const String& help_file, const String& topic);
    bool option_checked(int32_t index) const;
    int32_t option_count() const { return int32_t(m_options.size()); }
    CheckboxControl* option_get(int32_t index) const;
    ButtonControl& ok_get() { return m_ok; }

    void before_modal() override;
    void controls_enable_update() override;
    void build() override;

private:
    uint32_t m_flags = 0;
    bool m_help_shown = false;
    StaticEditbox m_description;
    std::vector<std::unique_ptr<CheckboxControl>> m_options;
    DividerControl m_divider;
    ButtonControl m_ok;
    ButtonControl m_cancel;
    ButtonControl m_help;
};

// ---- Choice of one option ----
class ChoiceWindow : public DialogWindow {
public:
    ChoiceWindow();
    ~ChoiceWindow() override;
    // open, then run.
    bool choose(WindowBase* owner, const String& caption, const String& prompt,
        const std::vector<String>& options, int32_t& selection, uint32_t flags);
    // Fills, opens and shows the window. An option text ending in "~~D" is disabled; "~!~" splits off the
    // option's balloon help.
    bool open(WindowBase* owner, const String& caption, const String& prompt,
        const std::vector<String>& options, uint32_t flags);
    using DialogWindow::open;
    // Ticks the option, runs the window; on OK `selection` is the first ticked option, or -1.
    bool run(int32_t& selection);
    using DialogWindow::run;
    // Ticks the option at the index without notification; ignored outside the options.
    void selection_set(int32_t index);
    int32_t option_count() const { return int32_t(m_options.size()); }
    RadioControl* option_get(int32_t index) const;
    // An extra control beside the buttons; the window owns it.
    void extra_control_set(std::unique_ptr<Control> control) { m_extra = std::move(control); }

    void before_modal() override;
    void build() override;

private:
    uint32_t m_flags = 0;
    StaticEditbox m_prompt;
    std::vector<std::unique_ptr<RadioControl>> m_options;
    SpacerControl m_spacer;
    DividerControl m_divider;
    ButtonControl m_ok;
    ButtonControl m_cancel;
    std::unique_ptr<Control> m_extra;
};

// ---- Text input ----
class InputWindow : public DialogWindow {
public:
    InputWindow();
    ~InputWindow() override;

    // The field: an editbox made on first use unless the caller put a field of its own in its place.
    Control* field_get();
    // The field as an editbox (a drop-down field is one too); null for other kinds of field.
    EditboxControl* editbox_get();
    // Puts a field of the caller's in the field's place before open (owned: the window deletes it).
    void field_set(Control* field, bool owned);
    // The field as a drop-down: a new one when there is no field yet, the field when it is one, else null.
    ComboboxControl* combobox_use();
    // The prompt, the control above, the description and the field go into a group box.
    GroupboxControl* groupbox_use();
    void description_set(const String& text) { m_description_text = text; }
    void checkbox_set(const String& caption)
    {
        m_checkbox.text_set(caption.data());
        m_checkbox_shown = !caption.is_empty();
    }
    CheckboxControl& checkbox_get() { return m_checkbox; }
    // Controls above and below the field and a further button (the window owns them).
    void control_above_set(std::unique_ptr<Control> control) { m_above = std::move(control); }
    void control_below_set(std::unique_ptr<Control> control) { m_below = std::move(control); }
    void further_button_set(std::unique_ptr<Control> control) { m_further = std::move(control); }
    ButtonControl& ok_get() { return m_ok; }
    uint32_t flags_get() const { return m_flags; }

    // Sets the prompt, limits the field, applies the flags, puts in the text and opens the window.
    bool open(WindowBase* owner, const String& caption, const String& prompt, int32_t maximum_length,
        uint32_t flags, const String& text);
    using DialogWindow::open;
    // The field's text (UTF-16 with the WIDE flag).
    String text_get() const;
    // Sets the field's text; unless multi-line, line breaks are cut first.
    void text_set(const String& text);
    // Shows the window, gives the field the focus and runs it; true on OK.
    bool show_and_run();
    // The validation before OK ends the window: an empty text passes, any other is shown under "Error"
    // and keeps the window open.
    virtual String validation_error();

    void before_modal() override;
    void controls_enable_update() override;
    bool ok_pressed() override;
    void build() override;

protected:
    void layout_prepare();

    uint32_t m_flags = 0;
    StaticEditbox m_prompt;
    std::unique_ptr<GroupboxControl> m_groupbox;
    std::unique_ptr<Control> m_above;
    std::unique_ptr<Control> m_below;
    StaticEditbox m_description;
    String m_description_text;
    Control* m_field = nullptr;
    std::unique_ptr<Control> m_field_owned;
    CheckboxControl m_checkbox;
    bool m_checkbox_shown = false;
    SpacerControl m_spacer;
    DividerControl m_divider;
    ButtonControl m_ok;
    ButtonControl m_cancel;
    std::unique_ptr<Control> m_further;
};

// Asks for a text; on OK the field's text goes to `text`.
bool input_text(WindowBase* owner, const String& caption, const String& prompt, String& text,
    int32_t maximum_length, uint32_t flags, CommandImage* icon);

// ---- Number input ----
inline constexpr double NUMBER_INPUT_LIMIT = 1.7e308;

class NumberInputWindow : public InputWindow {
public:
    NumberInputWindow();
    void minimum_set(double minimum) { m_minimum = minimum; }
    void maximum_set(double maximum) { m_maximum = maximum; }
    // Runs the window; a value other than 0 is the initial text; on OK the field's integer goes to value.
    bool input_number(WindowBase* owner, const String& caption, const String& prompt, int64_t& value,
        int32_t maximum_length, uint32_t flags);
    String validation_error() override;
    // The field's integer value (0 for a text without one).
    int64_t number_get() const;

private:
    double m_minimum = -NUMBER_INPUT_LIMIT;
    double m_maximum = NUMBER_INPUT_LIMIT;
};

// ---- List manager ----
inline constexpr int32_t COMMAND_LIST_REMOVE = 12941;
inline constexpr int32_t COMMAND_LIST_DELETE = 12942;
inline constexpr int32_t COMMAND_LIST_RENAME = 12943;
inline constexpr int32_t COMMAND_LIST_EXPLORE = 12944;
inline constexpr int32_t COMMAND_LIST_OPEN = 12949;
inline constexpr int32_t COMMAND_LIST_MENU = 12950;

// A window that shows a list of file paths (recent files) by file name and works on the selected one:
// removes it from the list, deletes, renames, explores or opens the file. The paths are UTF-16; the
// path list is kept in step with the listbox by exact text comparison.
class ListManagerDialog : public DialogWindow {
public:
    ListManagerDialog();
    ~ListManagerDialog() override;

    // What an entry is called in the messages ("file", "playlist").
    void item_name_set(const String& name) { m_item = name; }
    const std::vector<String>& paths_get() const { return m_paths; }
    void paths_set(const std::vector<String>& paths);
    ListboxControl& list_get() { return m_list; }
    // Shows every non-empty path by its file name, the full path as the entry's alias; the list's sort
    // state is kept.
    void entries_refresh();
    bool open(WindowBase* owner, const String& caption);
    using DialogWindow::open;
    // The new name of a renamed file: asked in an input window captioned "Rename " + the item name.
    virtual bool rename_name_get(const String& old_name, String& new_name);

    bool command(int32_t id, os::LParam argument) override;
    void before_modal() override;
    void build() override;

private:
    // The selected entry's path; false (after the warning) when nothing is selected.
    bool selected_path(String& path, int32_t& index);
    void entry_remove(int32_t index, const String& path);
    void entry_delete();
    void entry_rename();
    void menu_show();

    String m_item { "file" };
    std::vector<String> m_paths;
    ListboxControl m_list;
    DividerControl m_divider;
    ButtonControl m_ok;
    ButtonControl m_cancel;
};

// ---- One-call questions ----
// Gives a question or notice the caller's icon in place of its kind's picture (none: the kind's).
void prompt_icon_set(class MessageWindow& window, CommandImage* icon);
// An OK/Cancel question (message-window flags 0x2000000 as the program uses them); true for OK.
bool question_ok_cancel(const String& caption, const String& text, uint32_t flags, CommandImage* icon);
// A Yes/No/Cancel question: 1 yes, 0 no, -1 cancelled.
int32_t question_yes_no_cancel(const String& caption, const String& text, uint32_t flags, CommandImage* icon);
// A question with a field of the caller's (a file field, say) in an input window; true for OK. The
// caller keeps the field and reads it afterwards.
bool question_with_file_field(WindowBase* owner, const String& caption, const String& text, Control* field,
    int32_t maximum_length, uint32_t flags);
// A modal list of texts under a caption and a text: true with the chosen index, false when cancelled.
bool list_choice_show(WindowBase* owner, const String& caption, const String& text,
    const std::vector<String>& entries, int32_t& chosen);
