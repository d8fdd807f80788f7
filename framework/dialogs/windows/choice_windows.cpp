// The choice and input windows: list choice and check list, options, one choice of several, text and
// number input, and the one-call questions built on them and on the message window.

#include "framework/dialogs/windows/choice_windows.h"

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/drawing/stock_images.h"
#include "framework/platform/email_address.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/window/menu.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double DEFAULT_WIDTH_EM = 85;
constexpr double DEFAULT_HEIGHT_EM = 19;
constexpr double BUTTON_SCALE = 1.175;
constexpr uint32_t STYLE_NO_EXIT = 0x20000;
constexpr uint32_t STYLE_SIZING = 0x10000;
constexpr int32_t ALIGN_CENTER = 97;

// Appends one control to a row list. ROW_NEW in the flags starts a new row; flags of 0 keep the
// control on the current one.
void position_add(ControlPositionList& list, Control* control, uint32_t flags)
{
    ControlPosition entry;
    entry.control = control;
    entry.flags = flags;
    list.add(entry);
}

void arrange_terminate(ControlPositionList& list)
{
    // The entry's control is left unassigned, which marks the end of the rows.
    ControlPosition end;
    list.add(end);
}

// Sets a control's text, narrow or UTF-16.
void control_text_set(Control& control, const String& text, bool wide)
{
    if (wide)
        control.text_set_wide(text.data_wide());
    else
        control.text_set(text.data());
}

bool ends_with(const std::string& text, const char* suffix)
{
    // The size test comes first because the start offset of the comparison would otherwise wrap
    // below zero for a text shorter than the suffix.
    const std::string tail(suffix);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool ends_with_wide(const std::u16string& text, const char* suffix)
{
    const std::string tail(suffix);
    if (text.size() < tail.size())
        return false;
    // The suffixes used are plain ASCII, so each byte widens to the code unit it is compared with.
    for (size_t i = 0; i < tail.size(); ++i)
        if (text[text.size() - tail.size() + i] != char16_t(tail[i]))
            return false;
    return true;
}

// An option text: its caption, balloon text and the "~~D" (disabled) and "~~X" (ticked) marks.
struct OptionText {
    String caption;
    String balloon;
    bool disabled = false;
    bool ticked = false;
};

// Peels the marks off the end, in whatever order they stand, and then splits the rest at "~!~".
// "Backup~!~Copies the file~~X~~D" loses "~~D", then "~~X", and gives the caption "Backup", the
// balloon "Copies the file", disabled and ticked. A mark that is not at the very end stays part of
// the text.
OptionText option_text_parse(const String& text, bool wide)
{
    OptionText out;
    if (wide) {
        std::u16string units(text.data_wide(), size_t(text.length_wide()));
        for (;;) {
            if (ends_with_wide(units, "~~D"))
                out.disabled = true;
            else if (ends_with_wide(units, "~~X"))
                out.ticked = true;
            else
                break;
            // Both marks are three units long, so one cut serves either.
            units.resize(units.size() - 3);
        }
        // The first "~!~" splits the text; a later one stays in the balloon.
        const size_t mark = units.find(u"~!~");
        std::u16string balloon;
        if (mark != std::u16string::npos) {
            balloon = units.substr(mark + 3);
            units.resize(mark);
        }
        out.caption.assign_wide(units.data(), int32_t(units.size()));
        out.balloon.assign_wide(balloon.data(), int32_t(balloon.size()));
        return out;
    }
    // The narrow branch follows the same steps as the wide one above, so a change to the marks has
    // to be made in both.
    std::string bytes(text.data(), size_t(text.length()));
    for (;;) {
        if (ends_with(bytes, "~~D"))
            out.disabled = true;
        else if (ends_with(bytes, "~~X"))
            out.ticked = true;
        else
            break;
        bytes.resize(bytes.size() - 3);
    }
    const size_t mark = bytes.find("~!~");
    std::string balloon;
    if (mark != std::string::npos) {
        balloon = bytes.substr(mark + 3);
        bytes.resize(mark);
    }
    out.caption = String(bytes.c_str());
    out.balloon = String(balloon.c_str());
    return out;
}

// Applies caption, balloon and the disabled mark, and leaves the tick to the caller:
// OptionsWindow::open sets it from the parsed text, while ChoiceWindow gets its choice from the
// selection given to run. Radio buttons come through here as well, as a kind of checkbox.
void option_apply(CheckboxControl& box, const OptionText& option, bool wide)
{
    control_text_set(box, option.caption, wide);
    if (!option.balloon.is_empty()) {
        if (wide)
            box.balloon_help_set_wide(option.caption.data_wide(), option.balloon.data_wide(), nullptr, 0);
        else
            box.balloon_help_set(option.caption.data(), option.balloon.data(), nullptr, 0);
    }
    if (option.disabled)
        box.enabled_set(false);
}

// The prompt flags: size factor, centring, margins of half a control-font size (or the given ones).
void prompt_style(StaticEditbox& prompt, uint32_t flags, double larger, const Margins& margins)
{
    if (flags & choice_flags::PROMPT_LARGER)
        prompt.font_scale_set(larger);
    if (flags & choice_flags::PROMPT_CENTERED)
        prompt.text_box.alignment_set(ALIGN_CENTER);
    if (flags & choice_flags::PROMPT_MARGINS) {
        // The margins are factors of the font size: 0.5 at size 12 gives 6. A size that is not
        // above zero counts as 10, so the margins do not collapse.
        const double points = prompt.font_get().size > 0 ? prompt.font_get().size : 10;
        prompt.text_box.margins = Margins { margins.left * points, margins.top * points,
            margins.right * points, margins.bottom * points };
    }
}

void ok_cancel_setup(ButtonControl& ok, ButtonControl& cancel)
{
    ok.ok_setup();
    ok.default_set(true);
    ok.font_scale_set(BUTTON_SCALE);
    cancel.cancel_setup();
    cancel.font_scale_set(BUTTON_SCALE);
}

// Opens a choice window with its style and close behaviour; the run shows it restored and activated.
bool choice_window_open(DialogWindow& window, WindowBase* owner, const String& caption, uint32_t flags,
    uint32_t with_owner, uint32_t without, bool wide)
{
    window.open_style_set(choice_window_style(flags, owner != nullptr, with_owner, without));
    // The same flag steers choice_window_style, so the window's style and its closing behaviour
    // agree: with KEEP_CLOSE Escape closes the window, without it closing is switched off and the
    // user has to answer with a button.
    if (flags & choice_flags::KEEP_CLOSE)
        window.escape_closes_set(true);
    else
        window.window_close_enable(false);
    window.show_mode_set(DIALOG_SHOW_RESTORE);
    // The callers read the chosen entry, the ticks or the text from the controls after the run has
    // ended, so the values have to outlast it.
    window.keep_values_set(true);
    return wide ? window.open_wide(owner, caption) : window.open(owner, caption);
}

// A text as narrow text (converted from UTF-16 when `wide`).
String narrow_of(const String& text, bool wide)
{
    if (!wide)
        return text;
    String out;
    out.assign_narrowed_string(text);
    return out;
}

// Takes every control off the window (so that none keeps pointing at it), then closes it.
void controls_take_off(DialogWindow& window)
{
    // Called from the destructors of the choice windows, while the member controls still exist;
    // they are destroyed before the DialogWindow base is. The validity test passes over controls
    // that have already gone, such as one owned by the caller.
    for (Control* control : window.controls_get())
        if (Control::is_valid(control))
            control->window_set(nullptr);
    window.controls_clear();
}

// Attaches the controls of an arrange list to the window.
void list_attach(Window& window, const ControlPositionList& list)
{
    for (int32_t i = 0; i < list.count(); ++i) {
        Control* control = list.data()[i].control;
        // A control that already belongs to this window is not attached a second time.
        if (control && control->window_get() != &window)
            control->window_set(&window);
    }
}

// Shared by the choice windows, which call it from before_modal; null means no call.
ChoiceWindowStartHook g_start_hook = nullptr;

void start_hook_call(DialogWindow& window)
{
    if (g_start_hook)
        g_start_hook(window);
}

} // namespace

void choice_window_start_hook_set(ChoiceWindowStartHook hook)
{
    g_start_hook = hook;
}

bool window_run_ok(DialogWindow& window)
{
    // Any other result, closing the window included, counts as not confirmed.
    return window.run() == DIALOG_RESULT_OK;
}

// Starts from one of two base styles, depending on whether there is an owner, and adds bits for
// the flags. With 63 and 31 as bases, an owned window with SIZING and without KEEP_CLOSE gets 0x3F
// | 0x20000 | 0x10000 = 0x3003F.
uint32_t choice_window_style(uint32_t flags, bool owned, uint32_t with_owner, uint32_t without)
{
    uint32_t style = owned ? with_owner : without;
    if (!(flags & choice_flags::KEEP_CLOSE))
        style |= STYLE_NO_EXIT;
    if (flags & choice_flags::SIZING)
        style |= STYLE_SIZING;
    return style;
}

// ---- List choice ----

ListChoiceWindow::ListChoiceWindow()
{
    size_default_set(DEFAULT_WIDTH_EM, DEFAULT_HEIGHT_EM);
    ok_cancel_setup(m_ok, m_cancel);
    m_delete.setup("Delete", stock_image_named("Delete"), COMMAND_CHOICE_DELETE, nullptr);
    m_delete.font_scale_set(BUTTON_SCALE);
    m_help.setup("Help", stock_image_named("Help"), COMMAND_CHOICE_HELP, nullptr);
    m_help.font_scale_set(BUTTON_SCALE);
    builder_get().focus_control_set(&m_list);
}

ListChoiceWindow::~ListChoiceWindow()
{
    controls_take_off(*this);
}

void ListChoiceWindow::help_set(const String& help_file, const String& topic)
{
    help_topic_set(help_file, topic);
    // layout_prepare reads this when the rows are built, so the help has to be set before
    // open_with_entries for the button to appear.
    m_help_shown = true;
}

void ListChoiceWindow::checkbox_set(const String& caption, const String& balloon, const String& balloon_title)
{
    // The caption also decides whether the checkbox is shown: layout_prepare leaves it out while
    // the caption is empty.
    m_checkbox.text_set(caption.data());
    if (!balloon.is_empty())
        m_checkbox.balloon_help_set(balloon_title.data(), balloon.data(), nullptr, 0);
}

void ListChoiceWindow::extra_control_set(std::unique_ptr<Control> control)
{
    // The window takes ownership of this control and gives it a row of its own below the list.
    m_extra = std::move(control);
}

void ListChoiceWindow::extra_control_add(Control* control, uint32_t row_flags)
{
    // A plain pointer is kept here: the caller goes on owning the control and has to keep it alive
    // while the window uses it.
    m_extras.emplace_back(control, row_flags);
}

// Replaces the list's entries. The selection mode and the sorting are set before the first
// insertion, because the mode decides whether entries may start out selected and the sorting is
// meant to apply as they come in.
void ListChoiceWindow::list_fill(const std::vector<String>& entries)
{
    if (m_flags & choice_flags::MULTIPLE)
        m_list.selection_mode_set(2);
    if (m_flags & choice_flags::SORTED)
        m_list.sorted_set(true);
    uint32_t entry_flags = 0;
    // ALL_SELECTED has no effect on a list with single selection.
    if ((m_flags & choice_flags::ALL_SELECTED) && m_list.multiple_is())
        entry_flags |= listbox_insert::SELECTED;
    m_list.entries_delete_all();
    // Each entry's id is its place in the caller's list, whatever the sorting does.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (m_flags & choice_flags::WIDE)
            m_list.entry_insert_wide(entries[i], int32_t(i), String(), entry_flags);
        else
            m_list.entry_insert(entries[i], int32_t(i), String(), entry_flags);
    }
    // The flag word carries the wanted number of rows from bit 21 upwards: 10 << 21 = 0x1400000
    // shifts back to 10. Zero leaves the list's own preferred height.
    const uint32_t lines = (m_flags & choice_flags::HEIGHT_MASK) >> 21;
    if (lines > 0)
        m_list.preferred_rows_set(int32_t(lines));
}

// Builds the rows from what has been set so far and leaves out parts that are empty or not asked
// for. A part set afterwards does not appear until this runs again.
void ListChoiceWindow::layout_prepare()
{
    m_row_list.clear();
    ControlPositionList list;
    if (!m_prompt.text_empty_is())
        position_add(list, &m_prompt, 0);
    position_add(list, &m_list, ROW_NEW);
    if (!m_checkbox.text_get().is_empty())
        position_add(list, &m_checkbox, ROW_NEW);
    if (m_extra)
        position_add(list, m_extra.get(), ROW_NEW);
    for (const auto& [control, row_flags] : m_extras)
        position_add(list, control, row_flags);
    position_add(list, &m_divider, ROW_NEW);
    // OK opens the button row; Delete, Cancel and Help follow without ROW_NEW and so join it.
    position_add(list, &m_ok, ROW_COLLECT_BUTTONS | ROW_NEW);
    if (m_delete_shown)
        position_add(list, &m_delete, 0);
    position_add(list, &m_cancel, 0);
    if (m_help_shown)
        position_add(list, &m_help, 0);
    arrange_terminate(list);
    m_row_list = list;
    m_row_flags = ARRANGE_GROW_WINDOW;
    arrange_flags_set(ARRANGE_GROW_WINDOW);
}

// Prepares everything before the window is opened. The flags are stored first because list_fill
// and controls_enable_update read them from m_flags, and the rows have to be ready because build
// attaches the controls listed in them.
bool ListChoiceWindow::open_with_entries(WindowBase* owner, const String& caption, const String& prompt,
    const std::vector<String>& entries, uint32_t flags)
{
    m_flags = flags;
    const bool wide = flags & choice_flags::WIDE;
    control_text_set(m_prompt, prompt, wide);
    prompt_style(m_prompt, flags, 1.1, Margins { 0.5, 0.5, 0.5, 0.5 });
    list_fill(entries);
    // The first entry becomes current. In an empty list the index is not below the count, so
    // controls_enable_update keeps OK disabled.
    m_list.current_set(0, LIST_REASON_NONE);
    layout_prepare();
    return choice_window_open(*this, owner, caption, flags, 63, 31, wide);
}

void ListChoiceWindow::before_modal()
{
    start_hook_call(*this);
}

void ListChoiceWindow::build()
{
    DialogWindow::build();
    list_attach(*this, m_row_list);
    controls_enable_update();
}

// Decides when OK may be pressed, by the first rule that applies: an exact number of selected
// entries if m_required is set, at least one if OK_NEEDS_CHECK is given, otherwise a valid current
// entry. With m_required at 2, selecting a third entry disables OK again. Delete depends on the
// current entry alone.
void ListChoiceWindow::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    const int32_t current = m_list.current_index_get();
    const bool current_valid = current >= 0 && current < m_list.count_get();
    bool ok = current_valid;
    if (m_required > 0)
        ok = m_list.selection_count() == m_required;
    else if (m_flags & choice_flags::OK_NEEDS_CHECK)
        ok = m_list.selection_count() > 0;
    m_ok.enabled_set(ok);
    m_delete.enabled_set(current_valid);
}

void ListChoiceWindow::entries_delete()
{
    if (m_list.multiple_is() && m_list.selection_count() > 0) {
        // Runs from the end because a deletion moves the later entries down by one; going forward,
        // the entry after a deleted one would be passed over. entry_delete_query is asked for each
        // selected entry and can keep it.
        for (int32_t i = m_list.count_get() - 1; i >= 0; --i)
            if (m_list.entry_selected_get(i) && entry_delete_query(i))
                m_list.entry_delete(i, listbox_delete::QUIET);
    } else {
        // A list with multiple selection but nothing selected also ends up here and offers its
        // current entry.
        const int32_t current = m_list.current_index_get();
        if (current >= 0 && current < m_list.count_get() && entry_delete_query(current))
            m_list.entry_delete(current, listbox_delete::QUIET);
    }
    controls_enable_update();
}

bool ListChoiceWindow::command(int32_t id, os::LParam argument)
{
    // A double click or Enter in the list posts the OK command without looking at the button, so
    // the button's state has to be checked here.
    if (id == COMMAND_DIALOG_OK && !m_ok.enabled_get())
        return true; // nothing valid is chosen yet
    if (id == COMMAND_CHOICE_DELETE) {
        // The command can arrive while the Delete button is not shown; it is then swallowed
        // without effect.
        if (m_delete_shown)
            entries_delete();
        return true;
    }
    if (id == COMMAND_CHOICE_HELP) {
        help_default_show();
        return true;
    }
    return DialogWindow::command(id, argument);
}

bool ListChoiceWindow::list_notification(Control* control, int32_t reason)
{
    if (control == &m_list) {
        controls_enable_update();
        if (reason == LIST_REASON_DOUBLE_CLICK || reason == LIST_REASON_ENTER) {
            // Posted and not called directly, so that the list finishes its own notification
            // before the window starts to close.
            command_post(COMMAND_DIALOG_OK, 0);
            return true;
        }
    }
    return DialogWindow::list_notification(control, reason);
}

// Runs a list choice in one call. selection goes in as the entry to start on and is overwritten
// only after OK; when opening fails or the user cancels, it keeps its value.
bool list_choice_run(WindowBase* owner, const String& caption, const String& prompt,
    const std::vector<String>& entries, int32_t& selection, uint32_t flags, CommandImage* icon)
{
    ListChoiceWindow window;
    if (icon)
        window.icon_set(icon);
    if (!window.open_with_entries(owner, caption, prompt, entries, flags))
        return false;
    // Opening has made entry 0 current, so the caller's selection is set after it and the buttons
    // are brought up to date again.
    window.list_get().current_set(selection, LIST_REASON_NONE);
    window.controls_enable_update();
    if (!window_run_ok(window))
        return false;
    selection = window.list_get().current_index_get();
    return true;
}

CheckListWindow::CheckListWindow()
{
    m_list.checklist_style_set();
    m_list.text_padding_set(Margins { 0.15, 0.1, 0.15, 0.1 });
}

bool CheckListWindow::check_list_run(WindowBase* owner, const String& caption, const String& prompt,
    std::vector<String>& entries, uint32_t flags)
{
    // MULTIPLE is added whatever the caller passes, since a check list needs several entries
    // selected at once.
    if (!open_with_entries(owner, caption, prompt, entries, flags | choice_flags::MULTIPLE))
        return false;
    controls_enable_update();
    if (!window_run_ok(*this))
        return false;
    // With this flag the caller's vector shrinks to the ticked entries, in its own order. The ids
    // lead back to that order however the list is sorted: with A, B, C and ids 2 and 0 ticked, A
    // and C remain. Without the flag the vector is not changed.
    if (flags & choice_flags::KEEP_CHECKED) {
        std::vector<bool> keep(entries.size(), false);
        for (int32_t i = 0; i < m_list.count_get(); ++i) {
            const int32_t id = m_list.entry_id_get(i);
            // An id outside the caller's vector is passed over before it is used as an index.
            if (id >= 0 && size_t(id) < keep.size() && m_list.entry_selected_get(i))
                keep[size_t(id)] = true;
        }
        std::vector<String> kept;
        for (size_t i = 0; i < entries.size(); ++i)
            if (keep[i])
                kept.push_back(entries[i]);
        entries.swap(kept);
    }
    return true;
}

// ---- Options ----

OptionsWindow::OptionsWindow()
{
    size_default_set(DEFAULT_WIDTH_EM, DEFAULT_HEIGHT_EM);
    m_description.description_style_set();
    ok_cancel_setup(m_ok, m_cancel);
    m_help.help_setup(String());
    m_help.font_scale_set(BUTTON_SCALE);
}

OptionsWindow::~OptionsWindow()
{
    controls_take_off(*this);
}

void OptionsWindow::help_button_add(const String& help_file, const String& topic)
{
    help_topic_set(help_file, topic);
    m_help.help_topic_set(help_file, topic);
    m_help_shown = true;
    // On an open window the rows have already been built, so the button is added to them, attached
    // and laid out at once. Before opening, the flag is enough, as open adds the button itself.
    if (has_handle()) {
        position_add(m_row_list, &m_help, 0);
        m_help.window_set(this);
        relayout();
    }
}

// Creates one checkbox for each text and lists the rows before the window opens, so that build
// finds the controls to attach. Boxes left from an earlier call are destroyed first.
bool OptionsWindow::open(WindowBase* owner, const String& caption, const String& description,
    const std::vector<String>& options, uint32_t flags)
{
    m_flags = flags;
    const bool wide = flags & choice_flags::WIDE;
    control_text_set(m_description, description, wide);
    m_options.clear();
    for (const String& text : options) {
        auto box = std::make_unique<CheckboxControl>();
        const OptionText option = option_text_parse(text, wide);
        option_apply(*box, option, wide);
        if (option.ticked || (flags & choice_flags::ALL_SELECTED))
            box->checked_set(true, CHECK_QUIET);
        // The row list keeps plain pointers to the boxes. They stay valid when the vector grows
        // because it moves the owning pointers and not the boxes.
        m_options.push_back(std::move(box));
    }
    ControlPositionList list;
    position_add(list, &m_description, 0);
    for (auto& box : m_options)
        position_add(list, box.get(), ROW_NEW);
    position_add(list, &m_divider, ROW_NEW);
    position_add(list, &m_ok, ROW_COLLECT_BUTTONS | ROW_NEW);
    position_add(list, &m_cancel, 0);
    if (m_help_shown)
        position_add(list, &m_help, 0);
    m_row_list = list;
    m_row_flags = ARRANGE_FIT_WINDOW;
    // front() may not be called on an empty vector, so without options the focus is left as it is.
    if (!m_options.empty())
        builder_get().focus_control_set(m_options.front().get());
    return choice_window_open(*this, owner, caption, flags, 59, 27, wide);
}

void OptionsWindow::before_modal()
{
    start_hook_call(*this);
}

void OptionsWindow::build()
{
    DialogWindow::build();
    list_attach(*this, m_row_list);
    controls_enable_update();
}

bool OptionsWindow::option_checked(int32_t index) const
{
    // An index out of range gives null and so counts as not ticked.
    const CheckboxControl* box = option_get(index);
    return box && box->checked_get();
}

CheckboxControl* OptionsWindow::option_get(int32_t index) const
{
    return index >= 0 && index < option_count() ? m_options[size_t(index)].get() : nullptr;
}

void OptionsWindow::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    // A box is enabled only while the boxes above it are ticked. With ticks yes, no, yes the first
    // two are enabled and the third is disabled, though its own tick stays.
    if (m_flags & choice_flags::OPTIONS_CASCADE) {
        bool above_ticked = true;
        for (auto& box : m_options) {
            box->enabled_set(above_ticked);
            above_ticked = above_ticked && box->checked_get();
        }
    }
    // One tick is enough for OK. Without the flag the button is not touched here.
    if (m_flags & choice_flags::OK_NEEDS_CHECK) {
        bool any = false;
        for (auto& box : m_options)
            any = any || box->checked_get();
        m_ok.enabled_set(any);
    }
}

// ---- Choice ----

ChoiceWindow::ChoiceWindow()
{
    size_default_set(DEFAULT_WIDTH_EM, DEFAULT_HEIGHT_EM);
    ok_cancel_setup(m_ok, m_cancel);
}

ChoiceWindow::~ChoiceWindow()
{
    controls_take_off(*this);
}

// Works like OptionsWindow::open, but with radio buttons and narrow text throughout: the parsing,
// the prompt and the caption ignore a WIDE flag. The window is shown here already; run then waits
// for the answer.
bool ChoiceWindow::open(WindowBase* owner, const String& caption, const String& prompt,
    const std::vector<String>& options, uint32_t flags)
{
    m_flags = flags;
    m_prompt.text_set(prompt.data());
    // Used only with PROMPT_MARGINS: at font size 10 the prompt gets 5 above, 10 below and nothing
    // at the sides.
    prompt_style(m_prompt, flags, BUTTON_SCALE, Margins { 0, 0.5, 0, 1.0 });
    m_options.clear();
    for (const String& text : options) {
        auto radio = std::make_unique<RadioControl>();
        const OptionText option = option_text_parse(text, false);
        option_apply(*radio, option, false);
        m_options.push_back(std::move(radio));
    }
    ControlPositionList list;
    position_add(list, &m_prompt, 0);
    for (auto& radio : m_options)
        position_add(list, radio.get(), ROW_NEW);
    position_add(list, &m_spacer, ROW_NEW);
    position_add(list, &m_divider, ROW_NEW);
    position_add(list, &m_ok, ROW_COLLECT_BUTTONS | ROW_NEW);
    position_add(list, &m_cancel, 0);
    if (m_extra)
        position_add(list, m_extra.get(), 0);
    m_row_list = list;
    m_row_flags = ARRANGE_FIT_WINDOW;
    builder_get().focus_control_set(m_options.empty() ? nullptr : m_options.front().get());
    if (!choice_window_open(*this, owner, caption, flags, 59, 27, false))
        return false;
    show_step();
    return true;
}

void ChoiceWindow::before_modal()
{
    start_hook_call(*this);
}

void ChoiceWindow::build()
{
    DialogWindow::build();
    list_attach(*this, m_row_list);
    controls_enable_update();
}

RadioControl* ChoiceWindow::option_get(int32_t index) const
{
    return index >= 0 && index < option_count() ? m_options[size_t(index)].get() : nullptr;
}

void ChoiceWindow::selection_set(int32_t index)
{
    // An index out of range, such as -1, finds no button and leaves the choice as it was.
    if (RadioControl* radio = option_get(index))
        radio->checked_set(true, CHECK_QUIET);
}

// Needs a successful open before it. selection names the button to start on and receives the
// chosen one after OK.
bool ChoiceWindow::run(int32_t& selection)
{
    selection_set(selection);
    // Focus is given only to a control attached to this window; the focus control is null when
    // there were no options.
    if (Control* focus = builder_get().focus_control_get(); focus && focus->window_get() == this)
        focus_set(focus, true);
    if (!window_run_ok(*this))
        return false;
    // After OK with no button chosen the result is -1 while the return value is still true, so
    // callers have to check both. On cancel the line is not reached and the caller's value stays.
    selection = -1;
    for (int32_t i = 0; i < option_count(); ++i) {
        if (m_options[size_t(i)]->checked_get()) {
            selection = i;
            break;
        }
    }
    return true;
}

bool ChoiceWindow::choose(WindowBase* owner, const String& caption, const String& prompt,
    const std::vector<String>& options, int32_t& selection, uint32_t flags)
{
    return open(owner, caption, prompt, options, flags) && run(selection);
}

// ---- Text input ----

InputWindow::InputWindow()
{
    size_default_set(DEFAULT_WIDTH_EM, DEFAULT_HEIGHT_EM);
    ok_cancel_setup(m_ok, m_cancel);
}

InputWindow::~InputWindow()
{
    controls_take_off(*this);
}

Control* InputWindow::field_get()
{
    // The default edit box is created on first use, so a field given through field_set before that
    // is the one that counts.
    if (!m_field) {
        m_field_owned = std::make_unique<EditboxControl>();
        m_field = m_field_owned.get();
    }
    return m_field;
}

EditboxControl* InputWindow::editbox_get()
{
    // Gives null when the field in use is another kind of control.
    return dynamic_cast<EditboxControl*>(field_get());
}

// Replaces the field. With owned true the window deletes it later; otherwise the caller keeps it
// and it has to outlive its use here.
void InputWindow::field_set(Control* field, bool owned)
{
    // The old field is detached first because the reset below may destroy it.
    if (m_field && m_field->window_get() == this)
        m_field->window_set(nullptr);
    m_field_owned.reset(owned ? field : nullptr);
    m_field = field;
}

// Works while no field exists yet, or when the field already is a combobox. field_get creates an
// edit box, so a call to it beforehand makes this return null.
ComboboxControl* InputWindow::combobox_use()
{
    if (!m_field) {
        auto* combo = new ComboboxControl();
        field_set(combo, true);
        return combo;
    }
    return m_field->type_get() == CONTROL_TYPE_COMBOBOX ? static_cast<ComboboxControl*>(m_field) : nullptr;
}

GroupboxControl* InputWindow::groupbox_use()
{
    // Once this exists, layout_prepare puts the prompt and the field inside the box and not
    // directly on the window.
    m_groupbox = std::make_unique<GroupboxControl>();
    m_groupbox->padding_fixed_set(true);
    m_groupbox->margins_set(Margins {});
    return m_groupbox.get();
}

String InputWindow::text_get() const
{
    return m_field ? m_field->text_get() : String();
}

void InputWindow::text_set(const String& text)
{
    Control* field = field_get();
    const bool wide = m_flags & input_flags::WIDE;
    // The breaks are dropped without a replacement: "a\r\nb" becomes "ab".
    if (!(m_flags & input_flags::MULTI_LINE)) {
        // Line breaks are cut from a single-line text.
        if (wide) {
            std::u16string units(text.data_wide(), size_t(text.length_wide()));
            std::u16string kept;
            for (char16_t unit : units)
                if (unit != u'\r' && unit != u'\n')
                    kept.push_back(unit);
            field->text_set_wide(kept.c_str());
        } else {
            std::string bytes(text.data(), size_t(text.length()));
            std::string kept;
            for (char c : bytes)
                if (c != '\r' && c != '\n')
                    kept.push_back(c);
            field->text_set(kept.c_str());
        }
    } else {
        control_text_set(*field, text, wide);
    }
    // OK can depend on the field being empty, so its state is worked out again after the text has
    // changed.
    controls_enable_update();
}

void InputWindow::layout_prepare()
{
    ControlPositionList list;
    ControlPositionList inner;
    // top stands for the group box's inner list if there is one and for the window's list
    // otherwise, so the same lines lay out the prompt and the field in both cases.
    ControlPositionList& top = m_groupbox ? inner : list;
    position_add(top, &m_prompt, 0);
    if (m_above)
        position_add(top, m_above.get(), ROW_NEW);
    if (!m_description_text.is_empty()) {
        // With a description, the field goes beside it on the same row; without one, it starts a
        // row of its own.
        position_add(top, &m_description, ROW_NEW | ROW_FIXED_WIDTH);
        position_add(top, m_field, 0);
    } else {
        position_add(top, m_field, ROW_NEW);
    }
    if (m_groupbox) {
        // The box keeps its items between calls, so they are added only while it is empty;
        // preparing the layout again would otherwise list them twice.
        if (m_groupbox->items_get().count() == 0)
            m_groupbox->items_add_from(inner);
        position_add(list, m_groupbox.get(), 0);
    }
    if (m_below)
        position_add(list, m_below.get(), ROW_NEW);
    if (m_checkbox_shown)
        position_add(list, &m_checkbox, ROW_NEW);
    position_add(list, &m_spacer, ROW_NEW | ROW_NO_ROW_GAP);
    position_add(list, &m_divider, ROW_NEW | ROW_NO_ROW_GAP_END);
    position_add(list, &m_ok, ROW_COLLECT_BUTTONS | ROW_NEW);
    position_add(list, &m_cancel, 0);
    if (m_further)
        position_add(list, m_further.get(), 0);
    m_row_list = list;
    m_row_flags = ARRANGE_FIT_WINDOW;
}

// Sets up the prompt, the field and the rows, then opens the window. m_flags comes first because
// text_set and controls_enable_update depend on it, and the field has to exist before
// layout_prepare places it.
bool InputWindow::open(WindowBase* owner, const String& caption, const String& prompt, int32_t maximum_length,
    uint32_t flags, const String& text)
{
    m_flags = flags;
    const bool wide = flags & input_flags::WIDE;
    control_text_set(m_prompt, prompt, wide);
    prompt_style(m_prompt, flags, 1.1, Margins { 0.5, 0.5, 0.5, 0.5 });
    m_description.text_set(m_description_text.data());
    Control* field = field_get();
    // Only an edit box owned by the window is configured. One that the caller keeps retains its
    // own storage, limit and line mode, so maximum_length and PASSWORD do not reach it.
    if (EditboxControl* edit = dynamic_cast<EditboxControl*>(field); edit && m_field_owned) {
        if (wide && !edit->wide_is())
            edit->wide_storage_set();
        if (maximum_length > 0)
            edit->limit_set(maximum_length);
        if (flags & input_flags::PASSWORD)
            edit->password_set();
        edit->multi_line_set((flags & input_flags::MULTI_LINE) != 0);
    }
    // A caller's field keeps its content when the text passed is empty, which is how
    // question_with_file_field shows a field that is already filled.
    if (m_field_owned || !text.is_empty())
        text_set(text);
    layout_prepare();
    builder_get().focus_control_set(field);
    return choice_window_open(*this, owner, caption, flags, 63, 31, wide);
}

void InputWindow::before_modal()
{
    start_hook_call(*this);
}

void InputWindow::build()
{
    DialogWindow::build();
    list_attach(*this, m_row_list);
    // m_row_list holds the group box but not the controls inside it, so these are attached
    // separately.
    if (m_groupbox)
        list_attach(*this, m_groupbox->items_get());
    controls_enable_update();
}

void InputWindow::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    // Without EMPTY_OK the button follows the field: disabled while it is empty, enabled once it
    // holds something.
    if (!(m_flags & input_flags::EMPTY_OK))
        m_ok.enabled_set(m_field && !m_field->text_empty_is());
}

// Answers the message to show, or an empty string when the input is acceptable. NumberInputWindow
// runs these checks first and then adds its range.
String InputWindow::validation_error()
{
    const String text = text_get();
    const bool wide = m_flags & input_flags::WIDE;
    const String narrow = narrow_of(text, wide);
    if (m_flags & input_flags::POSITIVE) {
        const double value = std::strtod(narrow.data(), nullptr);
        // Text without a leading number reads as 0 and is refused. Written as a negation, the test
        // refuses NaN too, for which a plain value <= 0 would be false.
        if (!(value > 0))
            return String("Please enter a positive value.");
    }
    // BARE_EMAIL wins when both address flags are given.
    if (m_flags & input_flags::BARE_EMAIL) {
        if (!(wide ? email_address_is_bare_wide(text.data_wide()) : email_address_is_bare(text.data())))
            return String("Please enter a valid email address.");
    } else if (m_flags & input_flags::EMAIL_TEXT) {
        if (!(wide ? email_address_text_is_valid_wide(text.data_wide())
                   : email_address_text_is_valid(text.data())))
            return String("Please enter a valid email address.");
    }
    return String();
}

// True means the press has been dealt with here and the window stays: the button is disabled, or
// the text was refused with a message. False lets OK take its course.
bool InputWindow::ok_pressed()
{
    if (!m_ok.enabled_get())
        return true;
    const String error = validation_error();
    if (error.is_empty())
        return false;
    message_box_show(String("Error"), error, 0, this, message_flags::ICON_ERROR);
    return true;
}

bool InputWindow::show_and_run()
{
    bool minimized = false;
    if (m_flags & input_flags::MINIMIZED_WITH_OWNER) {
        WindowBase* owner = owner_get();
        // The window starts minimized when its owner is minimized, hidden or without a window
        // handle. With no owner it opens normally.
        minimized = owner && is_valid(owner)
            && (owner->is_minimized() || !owner->has_handle() || !os::window_is_visible(owner->handle_get()));
    }
    // The mode has to be chosen before show_step brings the window up; minimizing follows once it
    // exists.
    show_mode_set(minimized ? DIALOG_SHOW_OPEN : DIALOG_SHOW_RESTORE);
    show_step();
    if (minimized)
        minimize(0);
    if (m_field && m_field->window_get() == this)
        focus_set(m_field, true);
    return window_run_ok(*this);
}

// text goes in as the initial content and receives the result after OK. When opening fails or the
// user cancels, it is left unchanged.
bool input_text(WindowBase* owner, const String& caption, const String& prompt, String& text,
    int32_t maximum_length, uint32_t flags, CommandImage* icon)
{
    InputWindow window;
    if (icon)
        window.icon_set(icon);
    if (!window.open(owner, caption, prompt, maximum_length, flags, text))
        return false;
    if (!window.show_and_run())
        return false;
    text = window.text_get();
    return true;
}

// ---- Number input ----

NumberInputWindow::NumberInputWindow() = default;

int64_t NumberInputWindow::number_get() const
{
    const String text = narrow_of(text_get(), (m_flags & input_flags::WIDE) != 0);
    // Reads the leading digits and stops at the first other character: "12abc" gives 12, text
    // without a number gives 0, and a number too large for 64 bits gives the nearest limit.
    return std::strtoll(text.data(), nullptr, 10);
}

String NumberInputWindow::validation_error()
{
    const String error = InputWindow::validation_error();
    if (!error.is_empty())
        return error;
    const int64_t value = number_get();
    String text;
    // A minimum at -NUMBER_INPUT_LIMIT or below means no lower bound. The bound is rounded for the
    // test as well as for the message: 2.5 becomes 3, so 2 is refused with a text that names 3.
    // The maximum below works the same way.
    if (m_minimum > -NUMBER_INPUT_LIMIT && double(value) < std::round(m_minimum)) {
        text.assign_format(
            "The value must be at least %lld.", static_cast<long long>(std::llround(m_minimum)));
        return text;
    }
    if (m_maximum<NUMBER_INPUT_LIMIT&& double(value)> std::round(m_maximum)) {
        text.assign_format(
            "The value must be no greater than %lld.", static_cast<long long>(std::llround(m_maximum)));
        return text;
    }
    return String();
}

bool NumberInputWindow::input_number(WindowBase* owner, const String& caption, const String& prompt,
    int64_t& value, int32_t maximum_length, uint32_t flags)
{
    String initial;
    // A value of 0 starts with an empty field, not with "0".
    if (value != 0)
        initial = String(std::to_string(value).c_str());
    // With WIDE, open reads the initial text as UTF-16, so the digits are widened to match.
    if (flags & input_flags::WIDE) {
        const String narrow = initial;
        initial.assign_widened(narrow.data(), narrow.length());
    }
    if (!open(owner, caption, prompt, maximum_length, flags, initial))
        return false;
    if (!show_and_run())
        return false;
    // value is written only after OK; with EMPTY_OK an empty field gives 0.
    value = number_get();
    return true;
}

// ---- List manager ----

namespace {

std::u16string choice_units_of(const String& wide)
{
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

String choice_wide_of(const std::u16string& text)
{
    String out;
    out.assign_wide(text.data(), int32_t(text.size()));
    return out;
}

String widened(const String& narrow)
{
    String out;
    out.assign_widened(narrow.data(), narrow.length());
    return out;
}

// Finds the first path with exactly the same code units, or -1. Letter case counts, so "C:\\A.txt"
// does not find "c:\\a.txt".
int32_t path_index(const std::vector<String>& paths, const String& path)
{
    const std::u16string wanted = choice_units_of(path);
    for (size_t i = 0; i < paths.size(); ++i)
        if (choice_units_of(paths[i]) == wanted)
            return int32_t(i);
    return -1;
}

} // namespace

ListManagerDialog::ListManagerDialog()
{
    size_default_set(DEFAULT_WIDTH_EM, DEFAULT_HEIGHT_EM);
    ok_cancel_setup(m_ok, m_cancel);
    builder_get().focus_control_set(&m_list);
}

ListManagerDialog::~ListManagerDialog()
{
    controls_take_off(*this);
}

void ListManagerDialog::paths_set(const std::vector<String>& paths)
{
    m_paths = paths;
    entries_refresh();
}

// Shows the file names and stores the full path as the entry's alias. Empty paths are left out and
// the list may be sorted, so a list position is not an index into m_paths; path_index leads from
// the alias back to it.
void ListManagerDialog::entries_refresh()
{
    m_list.entries_delete_all();
    for (const String& path : m_paths)
        if (path.length_wide() > 0)
            m_list.entry_insert_wide(path_file_name_get_wide(path), 0, path, 0);
    m_list.sort_if_needed();
}

bool ListManagerDialog::open(WindowBase* owner, const String& caption)
{
    ControlPositionList list;
    position_add(list, &m_list, ROW_NEW);
    position_add(list, &m_divider, ROW_NEW);
    position_add(list, &m_ok, ROW_COLLECT_BUTTONS | ROW_NEW);
    position_add(list, &m_cancel, 0);
    m_row_list = list;
    m_row_flags = ARRANGE_GROW_WINDOW;
    // KEEP_CLOSE is fixed here, so unlike windows opened without that flag this one can be closed
    // with Escape.
    return choice_window_open(*this, owner, caption, choice_flags::KEEP_CLOSE, 63, 31, false);
}

void ListManagerDialog::before_modal()
{
    start_hook_call(*this);
}

void ListManagerDialog::build()
{
    DialogWindow::build();
    list_attach(*this, m_row_list);
    controls_enable_update();
}

// Gives the current entry's full path and its position in the list, not in m_paths. With nothing
// selected it warns the user itself, so callers simply return on false.
bool ListManagerDialog::selected_path(String& path, int32_t& index)
{
    index = m_list.current_index_get();
    if (index < 0 || index >= m_list.count_get()) {
        String text("Please select a ");
        text.append(m_item);
        text.append(" first.");
        message_box_show(String("Warning"), text, 0, this, message_flags::ICON_WARNING);
        return false;
    }
    path = m_list.entry_alias_get(index);
    return true;
}

// Takes the entry out of m_paths and the list together and leaves the file on disk alone. The list
// position is needed as well as the path because the two orders can differ.
void ListManagerDialog::entry_remove(int32_t index, const String& path)
{
    const int32_t at = path_index(m_paths, path);
    if (at >= 0)
        m_paths.erase(m_paths.begin() + at);
    m_list.entry_delete(index, listbox_delete::QUIET);
}

void ListManagerDialog::entry_delete()
{
    String path;
    int32_t index = -1;
    if (!selected_path(path, index))
        return;
    // A file that is already gone needs no question; its entry is simply removed below.
    if (file_exists_wide(path)) {
        const std::u16string item = choice_units_of(widened(m_item));
        const std::u16string question
            = u"Are you sure you want to delete the " + item + u" \"" + choice_units_of(path) + u"\"?";
        MessageWindow window;
        // Added first, so Delete is answer 0 and any other result leaves the file in place.
        window.answer_add(MessageAnswer { String("`Delete") });
        window.answer_cancel_add(ANSWER_STYLE_IMAGE);
        if (window.run_wide(this, choice_wide_of(u"Delete " + item + u"?"), choice_wide_of(question),
                message_flags::ICON_QUESTION | message_flags::CANCELLABLE | message_flags::FIRST_DEFAULT)
            != 0)
            return;
        // Cleared beforehand, so that the reason shown belongs to this deletion and not to an
        // earlier failure.
        last_error_clear();
        if (!file_delete_wide(path, 0)) {
            const std::u16string reason = choice_units_of(last_error_text_get_wide());
            message_box_show_wide(String(u"Error"),
                choice_wide_of(u"The " + item + u" \"" + choice_units_of(path)
                    + u"\" could not be deleted.\r\n\r\n" + reason),
                0, this, message_flags::ICON_ERROR);
            // After a failed deletion the entry stays, as its file still exists.
            return;
        }
    }
    entry_remove(index, path);
}

bool ListManagerDialog::rename_name_get(const String& old_name, String& new_name)
{
    String caption("Rename ");
    caption.append(m_item);
    new_name = old_name;
    // The WIDE flag makes the window read the caption, the prompt and the text as UTF-16, so the
    // narrow caption is widened first.
    return input_text(this, widened(caption), String(u"New name:"), new_name, 0, input_flags::WIDE, nullptr);
}

void ListManagerDialog::entry_rename()
{
    String path;
    int32_t index = -1;
    if (!selected_path(path, index))
        return;
    if (!file_exists_wide(path)) {
        String text("The ");
        text.append(m_item);
        text.append(" does not exist.  It will be removed from the list.");
        String caption("Rename ");
        caption.append(m_item);
        message_box_show(caption, text, 0, this, message_flags::ICON_ERROR);
        // A missing file cannot be renamed, so its entry is dropped after the message.
        entry_remove(index, path);
        return;
    }
    String name;
    if (!rename_name_get(path_file_name_get_wide(path), name) || name.length_wide() == 0)
        return;
    // The new name is joined to the old folder, so a plain name keeps the file where it is.
    const String target = path_join_wide(path_directory_get_wide(path), name);
    // An unchanged name ends here without a move. A change of letter case alone counts as a
    // different name and goes on.
    if (choice_units_of(target) == choice_units_of(path))
        return;
    last_error_clear();
    // An existing file with the new name makes the move fail and is not overwritten; the list then
    // stays as it was.
    if (!file_move_wide(path, target, FILE_MOVE_FAIL_IF_EXISTS)) {
        message_box_show_wide(String(u"Error"),
            choice_wide_of(u"Rename failed.\r\n\r\n" + choice_units_of(last_error_text_get_wide())), 0, this,
            message_flags::ICON_ERROR);
        return;
    }
    // m_paths, the shown name and the alias have to change together. With an old alias, a later
    // removal would not find the path in m_paths.
    const int32_t at = path_index(m_paths, path);
    if (at >= 0)
        m_paths[size_t(at)] = target;
    m_list.entry_text_wide_set(index, path_file_name_get_wide(target));
    m_list.entry_alias_set(index, target);
}

void ListManagerDialog::menu_show()
{
    Menu menu;
    menu.option_add(String("Open"), COMMAND_LIST_OPEN, nullptr, 0);
    menu.option_add(String("Open Folder"), COMMAND_LIST_EXPLORE, nullptr, 0);
    menu.option_add(String("Rename"), COMMAND_LIST_RENAME, nullptr, 0);
    menu.option_add(String("Delete"), COMMAND_LIST_DELETE, nullptr, 0);
    menu.option_add(String("Remove from List"), COMMAND_LIST_REMOVE, nullptr, 0);
    const Rect bounds = m_list.bounds_get();
    const Point point { bounds.left, bounds.bottom };
    // The choice goes through command(), so the menu takes the same path as these commands
    // arriving from elsewhere. Closing the menu without a choice does nothing.
    if (const MenuOption* chosen = popup_menu_track(menu, point, point, 0); chosen && chosen->command_id > 0)
        command(chosen->command_id, 0);
}

bool ListManagerDialog::command(int32_t id, os::LParam argument)
{
    // Declared before the switch because C++ does not allow a jump to a case label past an
    // initialised variable in the same scope.
    String path;
    int32_t index = -1;
    switch (id) {
    case COMMAND_LIST_REMOVE:
        if (selected_path(path, index))
            entry_remove(index, path);
        return true;
    case COMMAND_LIST_DELETE:
        entry_delete();
        return true;
    case COMMAND_LIST_RENAME:
        entry_rename();
        return true;
    case COMMAND_LIST_EXPLORE:
        if (selected_path(path, index))
            folder_explore_checked(this, path_directory_get_wide(path), PROMPT_NO_CREATE);
        return true;
    case COMMAND_LIST_OPEN:
        if (selected_path(path, index))
            file_open_checked(this, path, 0, nullptr);
        return true;
    case COMMAND_LIST_MENU:
        menu_show();
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

// ---- One-call questions ----

void prompt_icon_set(MessageWindow& window, CommandImage* icon)
{
    window.caller_image_set(icon);
}

bool question_ok_cancel(const String& caption, const String& text, uint32_t flags, CommandImage* icon)
{
    MessageWindow window;
    window.answer_ok_cancel_add();
    prompt_icon_set(window, icon);
    // OK is the first answer added, so 0 means confirmed and everything else counts as Cancel.
    return window.run(nullptr, caption, text, flags | message_flags::FIRST_DEFAULT) == 0;
}

int32_t question_yes_no_cancel(const String& caption, const String& text, uint32_t flags, CommandImage* icon)
{
    MessageWindow window;
    window.answer_yes_no_add();
    window.answer_cancel_add(ANSWER_STYLE_IMAGE);
    prompt_icon_set(window, icon);
    const int32_t answer = window.run(nullptr, caption, text, flags | message_flags::FIRST_DEFAULT);
    // Turns the answer's position into the result: 0 (Yes) gives 1, 1 (No) gives 0 and the rest
    // gives -1. The result cannot be tested as a plain true or false, since Cancel is not zero
    // either.
    return answer == 0 ? 1 : answer == 1 ? 0 : -1;
}

bool question_with_file_field(WindowBase* owner, const String& caption, const String& text, Control* field,
    int32_t maximum_length, uint32_t flags)
{
    InputWindow window;
    // The caller keeps the field and reads the answer from it afterwards, since only OK or not is
    // returned. The window's destructor detaches the field, so it remains usable.
    window.field_set(field, false);
    if (!window.open(owner, caption, text, maximum_length, flags, String()))
        return false;
    return window.show_and_run();
}

bool list_choice_show(WindowBase* owner, const String& caption, const String& text,
    const std::vector<String>& entries, int32_t& chosen)
{
    // A negative value starts on the first entry. chosen itself is changed only after OK, so on
    // cancel it stays negative.
    int32_t selection = chosen < 0 ? 0 : chosen;
    if (!list_choice_run(owner, caption, text, entries, selection, 0, nullptr))
        return false;
    chosen = selection;
    return true;
}
