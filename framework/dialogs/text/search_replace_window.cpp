// The Search and Replace window. The controls are made when the window opens, once the open flags say
// which rows it has; every change of a box, list or field re-runs the enabling rules.

#include "framework/dialogs/text/search_replace_window.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/core/code_page.h"
#include "framework/dialogs/text/regex.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/persistence/ini_archive.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/shell.h"

#include <utility>

namespace {

// Collects a search or replace request in a window, checks it and stores it into the caller's
// SearchSpec. Control passes from run to open, which loads the stored request, makes the controls
// and lets interface_fill copy the request into them; begin copies the controls back once the
// entries pass its checks. Rows left out by the open flags or the public switches leave their
// pointers null, so code that reads those controls tests for that. For an editbox,
// editbox_search_window_show runs the window, executes the shared request and opens a fresh window
// as long as the run asks for a revision.
constexpr const char* SEARCH_REPLACE_WINDOW_SECTION = "Search";
constexpr int32_t FIELD_LIMIT = 4096;
constexpr int32_t HISTORY_ENTRIES = 25;
constexpr double BUTTON_FONT_SCALE = 1.175;
constexpr int32_t SETTING_MULTILINE_SEARCH = 120; // "MultilineSearch"
constexpr const char* REGEX_SYNTAX_PAGE = "https://www.pcre.org/current/doc/html/pcre2pattern.html";

// One row of a fixed list. chosen_id reads the id back from the selected row, so the order of the
// rows has no meaning for the request.
struct Entry {
    const char* text;
    int32_t id;
};
constexpr Entry MODES[] = {
    { "Question Mark", SEARCH_QUESTION },
    { "Asterisk", SEARCH_ASTERISK },
    { "Question Mark + Asterisk", SEARCH_QUESTION_ASTERISK },
    { "Regular Expressions", SEARCH_REGEX },
};
constexpr Entry DIRECTIONS[] = {
    { "Forward from here", SEARCH_FORWARD },
    { "Forward from beginning", SEARCH_FROM_BEGINNING },
    { "Backward from here", SEARCH_BACKWARD },
    { "Backward from end", SEARCH_FROM_END },
};

// Gives the id of the selected row, or the fallback when the list was not made or has no current
// entry. begin depends on this: without a direction list the request keeps its own direction.
int32_t chosen_id(ComboboxControl* list, int32_t fallback)
{
    if (!list)
        return fallback;
    const ListboxEntry* entry = list->list_get().entry_get(list->current_index_get());
    return entry ? entry->id : fallback;
}

// The text of a field in the window's width (UTF-16 or narrow).
String field_text(EditboxControl& field, bool wide)
{
    String out;
    if (wide)
        field.text_wide_get(out);
    else
        field.text_narrow_get(out);
    return out;
}

// A field that is not multi-line keeps only the first line of a text.
String first_line(const String& text, bool wide)
{
    // Both branches stop at the first CR or LF, whichever comes first: "ab", CR, LF, "cd" gives n
    // = 2 and so "ab". A text that starts with a break gives an empty line.
    if (wide) {
        const char16_t* p = text.data_wide();
        int32_t n = 0;
        while (n < text.length_wide() && p[n] != u'\r' && p[n] != u'\n')
            ++n;
        String out;
        out.append_wide(p, n);
        return out;
    }
    int32_t n = 0;
    while (n < text.length() && text[n] != '\r' && text[n] != '\n')
        ++n;
    String out;
    out.assign_bytes(text.data(), n);
    return out;
}

bool one_line(const String& text, bool wide)
{
    // A closing line break already makes this false: "abc" with CR LF is cut to 3 units while the
    // whole text has 5. An empty text counts as one line.
    return (wide ? first_line(text, true).length_wide() == text.length_wide()
                 : first_line(text, false).length() == text.length());
}

bool starts_with(const String& text, bool wide, const char* prefix)
{
    const int32_t n = int32_t(std::char_traits<char>::length(prefix));
    if ((wide ? text.length_wide() : text.length()) < n)
        return false;
    // Units are compared by value with the chars of the prefix, so the prefix has to be plain
    // ASCII to mean the same in both widths.
    for (int32_t i = 0; i < n; ++i)
        if ((wide ? int32_t(text.data_wide()[i]) : int32_t(text[i])) != prefix[i])
            return false;
    return true;
}

bool ends_with(const String& text, bool wide, const char* suffix)
{
    const int32_t n = int32_t(std::char_traits<char>::length(suffix));
    const int32_t length = wide ? text.length_wide() : text.length();
    if (length < n)
        return false;
    // The comparison starts n units before the end: for "ab*" and the suffix "*" that is 3 - 1 =
    // 2. The length test above keeps this index from going negative.
    for (int32_t i = 0; i < n; ++i)
        if ((wide ? int32_t(text.data_wide()[length - n + i]) : int32_t(text[length - n + i])) != suffix[i])
            return false;
    return true;
}

SearchReplaceShownHook g_search_replace_window_shown_hook = nullptr;

} // namespace

void search_replace_shown_hook_set(SearchReplaceShownHook hook)
{
    g_search_replace_window_shown_hook = hook;
}

void SearchReplaceWindow::before_modal()
{
    DialogWindow::before_modal();
    // The base class does its own preparation first, so the hook sees a window that is ready for
    // its loop.
    if (g_search_replace_window_shown_hook)
        g_search_replace_window_shown_hook(*this);
}

SearchReplaceWindow::SearchReplaceWindow()
{
    size_default_set(85, 19);
    escape_closes_set(true);
    keep_values_set(true);
    keep_position_set(true);
    help_topic_set(String("corvane.yrfc"), String("search and replace"));
}

SearchReplaceWindow::~SearchReplaceWindow() = default;

CheckboxControl* SearchReplaceWindow::option1_set(
    const String& label, const String& help_text, const String& help_title)
{
    m_open_flags |= search_open::OPTION1;
    // A second call relabels the same box instead of making another. open keeps the flag set here
    // and adds this very box to the layout, so this may be called before opening.
    if (!m_option1)
        m_option1 = new CheckboxControl();
    m_option1->text_set(label.data());
    m_option1->balloon_help_set(help_title.data(), help_text.data(), nullptr, 0);
    return m_option1;
}

bool SearchReplaceWindow::replacing() const
{
    // The enabled state counts too, because a read-only target disables the box. The box must
    // exist: callers use this only after open has made the controls.
    return m_replace->enabled_get() && m_replace->checked_get();
}

bool SearchReplaceWindow::open(
    WindowBase* owner, SearchSpec& spec, uint32_t open_flags, const char* caption, const String& initial)
{
    using namespace search_open;
    // One object can be opened once. m_search is not cleared after closing, so a second call is
    // refused here instead of adding a second set of controls; whoever needs the window again
    // makes a new one.
    if (has_handle() || m_search)
        return false;
    // Both are set before the stored request is loaded, since the width decides which text keys
    // the exchange reads. The replace state is not stored at all and comes from the flag.
    spec.replace = (open_flags & REPLACE) != 0;
    spec.wide = (open_flags & WIDE) != 0;
    m_spec = &spec;
    spec.regex_free();
    // Option bits set beforehand, as option1_set does, are kept; all other bits come from this
    // call.
    m_open_flags = open_flags | (m_open_flags & (OPTION1 | OPTION2));
    if (!(m_open_flags & NO_SPEC_SETTINGS))
        spec.settings_exchange(0);
    // Done after loading, so that the reset wins over a stored direction.
    if (m_open_flags & DIRECTION_RESET)
        spec.direction = SEARCH_FORWARD;
    const bool wide = spec.wide;
    // This also has to follow the load, or the stored text would overwrite the initial one. An
    // initial text that is empty or spans several lines is ignored and the request's text stays.
    if ((wide ? initial.length_wide() : initial.length()) > 0 && one_line(initial, wide)) {
        if (wide)
            spec.search_text_set_wide(initial);
        else
            spec.search_text_set(initial);
    }

    DialogBuilder& b = builder_get();
    b.group_begin(ROW_NEW, String("Search"));
    b.text_add(ROW_NEW, String("Search text:"));
    m_search = b.history_add(ROW_NEW);
    m_search->balloon_help_set("Search Text", "The string to search for.", nullptr, 0);
    m_case = b.checkbox_add(ROW_NEW, String("Case sensitive"));
    m_case->balloon_help_set("Case Sensitive",
        "If checked, upper and lower case letters are treated as different characters.", nullptr, 0);
    m_word = b.checkbox_add(0, String("Whole word"));
    m_word->balloon_help_set("Whole Word",
        "If checked, matches within a word are ignored.  In other words, a match is ignored if it "
        "occurs before or after a letter, number, or underscore.",
        nullptr, 0);
    // Both controls of this row exist or neither does, which is why later code tests one of them
    // and then uses the other.
    if (!no_advanced) {
        m_advanced = b.checkbox_add(ROW_NEW, String("Advanced mode:"));
        m_advanced->name_set("advanced mode");
        m_advanced->balloon_help_set(
            "Advanced Mode", "If checked, you may choose an advanced method for searching.", nullptr, 0);
        m_mode = b.combobox_fixed_add(0);
        m_mode->name_set("advanced mode");
        m_mode->balloon_help_set("Advanced Mode",
            "An advanced method for searching.  A question mark (?) matches any one character.  "
            "An asterisk (*) matches any zero or more characters.",
            nullptr, 0);
        // Without expressions the last entry is left out. interface_fill then finds no row for a
        // stored expression mode and falls back to an unchecked box.
        for (const Entry& e : MODES)
            if (e.id != SEARCH_REGEX || !no_regex)
                m_mode->entry_add(String(e.text), e.id, String(), 0);
    }
    if (!(m_open_flags & NO_DIRECTION)) {
        m_direction = b.combobox_fixed_add(ROW_NEW);
        m_direction->label_set(String("Direction: "));
        m_direction->balloon_help_set(
            "Direction", "Determines where the search starts and which direction it goes.", nullptr, 0);
        for (const Entry& e : DIRECTIONS)
            m_direction->entry_add(String(e.text), e.id, String(), 0);
    }
    b.container_end();

    b.group_begin(ROW_NEW, String("Replace"));
    m_replace = b.checkbox_add(ROW_NEW, String("Replace occurrences with:"));
    m_replace->balloon_help_set("Replace Occurrences With",
        "If checked, this will be a search and replace operation instead of just a search "
        "operation.",
        nullptr, 0);
    m_replacement = b.history_add(ROW_NEW);
    m_replacement->balloon_help_set(
        "Replace Text", "The string to replace the search string with.", nullptr, 0);
    m_prompt = b.checkbox_add(ROW_NEW, String("Prompt on replace"));
    m_prompt->balloon_help_set("Prompt on Replace",
        "If checked, the user is prompted before replacing each occurrence of the search string.", nullptr,
        0);
    m_replace_all = b.checkbox_add(0, String("Replace all"));
    m_replace_all->balloon_help_set("Replace All",
        "If checked, all occurrences of the search string are replaced.  If unchecked, only "
        "the first occurrence is replaced.",
        nullptr, 0);
    b.container_end();

    // The flag may be set without option1_set having run; the box is then made here, without a
    // label.
    if (m_open_flags & OPTION1) {
        if (!m_option1)
            m_option1 = new CheckboxControl();
        b.control_add(m_option1, ROW_NEW);
    }
    if (m_open_flags & OPTION2) {
        if (!m_option2)
            m_option2 = new CheckboxControl();
        // The second option shares the row of the first one when that is shown, and otherwise
        // begins a row of its own.
        b.control_add(m_option2, (m_open_flags & OPTION1) ? 0 : ROW_NEW);
    }

    b.button_divider_add(ROW_NEW);
    m_begin = b.ok_button_add(ROW_COLLECT_BUTTONS | ROW_NEW | ROW_FIXED_WIDTH);
    m_begin->text_set("Begin");
    m_begin->balloon_help_set("Begin", "Begin the operation.", nullptr, 0);
    m_begin->default_set(true);
    ButtonControl* cancel = b.cancel_button_add(ROW_FIXED_WIDTH);
    cancel->balloon_help_set("Cancel", "Abort the operation.", nullptr, 0);
    ButtonControl* help = b.help_button_add(ROW_FIXED_WIDTH, String("search and replace"));
    help->balloon_help_set("Help", "Display the help file.", nullptr, 0);
    for (ButtonControl* button : { m_begin, cancel, help })
        button->font_scale_set(BUTTON_FONT_SCALE);
    b.focus_control_set(m_search);

    for (HistoryCombobox* field : { m_search, m_replacement }) {
        field->limits_set(FIELD_LIMIT, HISTORY_ENTRIES);
        if (wide)
            field->unicode_set(LIST_TEXT_UTF16);
    }
    const std::pair<HistoryCombobox*, bool> multiline[]
        = { { m_search, m_search_multiline }, { m_replacement, m_replace_multiline } };
    // Only fields marked by multiline_set are touched. The flag is also cleared explicitly, so
    // that a field without lf_only uses CR LF whatever its default flags are.
    for (const auto& [field, on] : multiline) {
        if (!on)
            continue;
        field->multi_line_set(true);
        if (m_lf_only)
            field->edit_flags2 |= editbox_flags2::BREAKS_AS_GIVEN;
        else
            field->edit_flags2 &= ~editbox_flags2::BREAKS_AS_GIVEN;
    }
    // Wide and narrow fields carry different names. The names have to be in place before
    // interface_fill exchanges the fields' options with the INI file.
    m_search->name_set(wide ? "Search2" : "Search");
    m_replacement->name_set(wide ? "Replace2" : "Replace");
    position_place_set(String(SEARCH_REPLACE_WINDOW_SECTION), String("WindowPosition"));
    keep_position_set(no_settings);

    // The controls get their values before the window itself is opened, so it appears already
    // filled and with the right boxes enabled.
    interface_fill();
    return DialogWindow::open(owner, String(caption ? caption : "Search and Replace"));
}

void SearchReplaceWindow::interface_fill()
{
    using namespace search_open;
    SearchSpec& spec = *m_spec;
    const bool wide = spec.wide;
    String text;
    String replacement;
    // The getters convert when the request's texts have the other width. A single-line field gets
    // only the first line, so a stored text of several lines is shown cut.
    if (wide) {
        spec.search_text_get_wide(text, 0);
        spec.replacement_get_wide(replacement, 0);
        if (!m_search_multiline)
            text = first_line(text, true);
        if (!m_replace_multiline)
            replacement = first_line(replacement, true);
        m_search->text_set_wide_units(text.data_wide(), text.length_wide());
        m_replacement->text_set_wide_units(replacement.data_wide(), replacement.length_wide());
    } else {
        spec.search_text_get(text, 0);
        spec.replacement_get(replacement, 0);
        m_search->text_set((m_search_multiline ? text : first_line(text, false)).data());
        m_replacement->text_set((m_replace_multiline ? replacement : first_line(replacement, false)).data());
    }
    settings_exchange(true);

    // READ_ONLY overrides everything else: with it the box starts unchecked even if a replacement
    // was asked for.
    m_replace->checked_set(!(m_open_flags & READ_ONLY) && (spec.replace || (m_open_flags & REPLACE)), 0);
    m_case->checked_set(spec.case_sensitive, 0);
    m_word->checked_set(spec.whole_word, 0);
    m_prompt->checked_set(spec.prompt_on_replace, 0);
    m_replace_all->checked_set(spec.replace_all, 0);
    if (m_option1)
        m_option1->checked_set(spec.option1, 0);
    if (m_option2)
        m_option2->checked_set(spec.option2, 0);
    // Plain mode has no row of its own and is shown as an unchecked box. The same happens for a
    // mode whose row is missing. The list then rests on Question Mark, so that checking the box
    // gives a usable choice at once.
    if (m_advanced) {
        const bool listed
            = spec.advanced_mode != SEARCH_PLAIN && m_mode->entry_select_by_id(spec.advanced_mode);
        m_advanced->checked_set(listed, 0);
        if (!listed)
            m_mode->entry_select_by_id(SEARCH_QUESTION);
    }
    if (m_direction)
        m_direction->entry_select_by_id(spec.direction);
    controls_enable_update();
}

void SearchReplaceWindow::controls_enable_update()
{
    using namespace search_open;
    DialogWindow::controls_enable_update();
    // The base class may call this before open has made the controls; there is nothing to enable
    // yet.
    if (!m_search)
        return;
    if (m_mode)
        m_mode->enabled_set(m_advanced->checked_get());
    // This has to come before replacing(), which reads the enabled state of the box. In the other
    // order the replacement row would follow an outdated state.
    m_replace->enabled_set(!(m_open_flags & READ_ONLY));
    const bool replace = replacing();
    m_replacement->enabled_set(replace);
    m_replace_all->enabled_set(replace);
    m_prompt->enabled_set(replace && !(m_open_flags & NO_PROMPT));
    // Without either flag the option boxes are always enabled. If both flags are given,
    // OPTIONS_REPLACE_ONLY is tested first and decides.
    bool options = true;
    if (m_open_flags & OPTIONS_REPLACE_ONLY)
        options = replace;
    else if (m_open_flags & OPTIONS_SEARCH_ONLY)
        options = !replace;
    for (CheckboxControl* box : { m_option1, m_option2 })
        if (box)
            box->enabled_set(options);
    // Keeps an empty search from being started; begin tests for it again on its own.
    m_begin->enabled_set(m_search->length_get() > 0);
}

// All checks come before the first write to the request, so a refusal leaves the request as it
// was. False keeps the window open, as ok_pressed passes on the negated result.
bool SearchReplaceWindow::begin()
{
    using namespace search_open;
    SearchSpec& spec = *m_spec;
    const bool wide = (m_open_flags & WIDE) != 0;
    const int32_t direction = chosen_id(m_direction, spec.direction);
    // The list keeps its selection while the box is unchecked, so the box has to be asked first.
    // Unchecked or missing, it means a plain search whatever the list shows.
    const int32_t mode
        = m_advanced && m_advanced->checked_get() ? chosen_id(m_mode, SEARCH_PLAIN) : SEARCH_PLAIN;
    const bool backward = direction == SEARCH_BACKWARD || direction == SEARCH_FROM_END;
    const String text = field_text(*m_search, wide);
    if (text.is_empty())
        return false;
    if (mode == SEARCH_ASTERISK || mode == SEARCH_QUESTION_ASTERISK) {
        // The message is attached to the direction list, so this check is made only when there is
        // one.
        if (backward && m_direction) {
            control_error_show_default(m_direction,
                String("The asterisk wildcard can only be used in the forward direction."), String());
            return false;
        }
        // A single asterisk at either end is refused, a doubled one is let through: "*ab" and
        // "ab*" fail, "**ab" and "a*b" pass. A lone "*" fails too, since it starts with one
        // asterisk but not with two.
        if ((starts_with(text, wide, "*") && !starts_with(text, wide, "**"))
            || (ends_with(text, wide, "*") && !ends_with(text, wide, "**"))) {
            control_error_show_default(m_search,
                String("The search string cannot begin or end with an asterisk wildcard."), String());
            return false;
        }
    }
    if (mode == SEARCH_REGEX) {
        if (backward && m_direction) {
            control_error_show_default(m_direction,
                String("Regular expressions are only supported in the forward direction."), String());
            return false;
        }
        // A trial compilation, in UTF-16 for fields of either width. The result is thrown away;
        // the run compiles the expression it uses itself, with the case option.
        String pattern;
        m_search->text_wide_get(pattern);
        Regex check;
        if (!check.compile_wide(pattern.data_wide(), 0)) {
            m_search->focus_set(true, true);
            String message("The regular expression is not legal syntax.\r\n\r\n");
            String error;
            string_wide_to_multibyte(check.error_text(), error, ansi_code_page_get(), "?", 0);
            message.append(error);
            // The answer is the index into this list, so 1 is Help. Either way the window stays
            // open for a correction.
            const std::vector<String> answers { String("OK"), String("Help") };
            if (message_box_choose(String("Error"), message, answers, 0, this, message_flags::ICON_ERROR)
                == 1)
                shell_open(String(REGEX_SYNTAX_PAGE));
            return false;
        }
    }
    const String replacement = field_text(*m_replacement, wide);
    if (wide) {
        spec.search_text_set_wide(text);
        spec.replacement_set_wide(replacement);
    } else {
        spec.search_text_set(text);
        spec.replacement_set(replacement);
    }
    spec.replace = replacing();
    spec.prompt_on_replace = m_prompt->checked_get();
    spec.case_sensitive = m_case->checked_get();
    spec.whole_word = m_word->checked_get();
    spec.advanced_mode = mode;
    spec.replace_all = m_replace_all->checked_get();
    if (m_option1)
        spec.option1 = m_option1->checked_get();
    if (m_option2)
        spec.option2 = m_option2->checked_get();
    spec.wide = wide;
    spec.direction = direction;
    spec.multiline = m_search->multi_line_is();
    // The setters drop a compiled expression only when the text differs. The case box may have
    // changed with the same text, and the case option is fixed at compilation, so it is dropped
    // here regardless.
    spec.regex_free();
    m_search->text_commit();
    m_replacement->text_commit();
    // The counterpart of the load in open, under the same flag.
    if (!(m_open_flags & NO_SPEC_SETTINGS))
        spec.settings_exchange(1);
    return true;
}

void SearchReplaceWindow::settings_exchange(bool loading)
{
    if (no_settings || !m_search)
        return;
    INI_Archive archive;
    // Without an INI file or its group nothing is exchanged, and the fields keep what
    // interface_fill gave them.
    if (archive.file().is_empty() || !archive.enter_path(SEARCH_REPLACE_WINDOW_SECTION))
        return;
    archive.storing_set(!loading);
    m_search->options_exchange(archive);
    m_replacement->options_exchange(archive);
    // The histories hold single lines: a multi-line field starts from its own text, not the request's.
    if (loading && m_spec) {
        if (m_search_multiline)
            m_spec->search_text_set_cstr("");
        if (m_replace_multiline)
            m_spec->replacement_set_cstr("");
    }
}

void SearchReplaceWindow::multiline_set(bool lf_only)
{
    m_search_multiline = true;
    m_replace_multiline = true;
    m_lf_only = lf_only;
}

void SearchReplaceWindow::on_close()
{
    // Both steps need the controls and the window handle, so they run before the base class closes
    // the window.
    settings_exchange(false);
    if (!no_settings && has_handle())
        window_position_save(*this);
    DialogWindow::on_close();
}

bool SearchReplaceWindow::run(
    WindowBase* owner, SearchSpec& spec, uint32_t open_flags, const char* caption, const String& initial)
{
    if (!open(owner, spec, open_flags, caption, initial))
        return false;
    return DialogWindow::run() == DIALOG_RESULT_OK;
}

bool editbox_search_window_show(EditboxControl& box, bool replace)
{
    SearchSpec& spec = editbox_search_spec();
    uint32_t flags = 0;
    // A read-only editbox wins over the caller's wish to replace; the caption still follows the
    // argument.
    if (box.read_only_is())
        flags |= search_open::READ_ONLY;
    else if (replace)
        flags |= search_open::REPLACE;
    String initial;
    if (box.wide_is()) {
        flags |= search_open::WIDE;
        box.selection_text_wide_get(initial);
    } else {
        box.selection_text_get(initial);
    }
    SearchReplaceWindow window;
    const bool multiline = box.multi_line_is() && setting_get_bool(SETTING_MULTILINE_SEARCH);
    if (multiline)
        window.multiline_set((box.edit_flags2 & editbox_flags2::BREAKS_AS_GIVEN) != 0);
    // Cancelling here means nothing was run, and this is the one path that returns false.
    if (!window.run(box.window_get(), spec, flags, replace ? "Search and Replace" : "Search", initial))
        return false;
    // These are not part of the stored settings and the window does not show them, so they are set
    // for each command before the request runs.
    spec.report = true;
    spec.offer_undo_all = true;
    spec.wrap_around = true;
    spec.offer_revise = true;
    for (;;) {
        const int32_t result = spec.editbox_execute(&box, nullptr, false, nullptr);
        if (result != SEARCH_REVISE)
            return true;
        // A new object is needed for each revision, because a window opens only once. The
        // multi-line setup is repeated for it, as it belongs to the object and not to the request.
        SearchReplaceWindow again;
        if (multiline)
            again.multiline_set((box.edit_flags2 & editbox_flags2::BREAKS_AS_GIVEN) != 0);
        String text;
        spec.search_text_get(text, 0);
        // A wide request replaces the narrow text just fetched, so that the initial text has the
        // width its WIDE flag promises.
        if (spec.wide)
            spec.search_text_get_wide(text, 0);
        // Cancelling a revision still returns true: the command was carried out by the run before
        // it.
        if (!again.run(box.window_get(), spec, flags, replace ? "Search and Replace" : "Search", text))
            return true;
    }
}
