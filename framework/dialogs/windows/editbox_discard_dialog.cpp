// The Discard Paragraphs Containing dialog: three choices (a text test, longer than, shorter than),
// checked in order on OK; the choices are stored in the global INI file when it is accepted.

#include "framework/dialogs/windows/editbox_discard_dialog.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/controls/message_window.h"
#include "framework/controls/row_layout.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/persistence/framework_folders.h"

#include <cstdlib>
#include <iterator>

namespace units = editbox_units;

namespace {

// Lets the user pick one rule for discarding paragraphs and turns it into a request for the
// editbox tools. discard_paragraphs_dialog_run loads the last choices, hands a copy to
// DiscardDialog, and after OK reads that copy back, stores it and builds the request from it. On
// OK the dialog copies its controls into its DiscardChoices and stays open until
// discard_choices_check finds nothing to complain about. The settings outlive the program in the
// global INI file, while the search text lives in a static string shared by load and store.
// Cancelling changes neither.
constexpr const char* SECTION = "Editbox";
constexpr int32_t SEARCH_LIMIT = 4096;
// Also the typing limit of both length fields; it must stay small enough for std::atoi in
// length_of not to overflow an int32_t.
constexpr int32_t LENGTH_DIGITS = 6;
constexpr int32_t LENGTH_MAX = 999999;

// The search text of the last use, for the rest of the program's run.
String& search_kept()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // the program's globals are initialised. The caller gets a reference: discard_choices_store
    // assigns through it and discard_choices_load copies from it.
    static String text;
    return text;
}

// Parses a length field strictly and returns -1 for anything unusable, so callers can test the
// sign. "250" gives 250 and "007" gives 7, while "", "12a", "-5" and "0" give -1.
int32_t length_of(const String& digits)
{
    // The length is bounded before std::atoi runs, because atoi has undefined behaviour when the
    // value does not fit an int.
    if (digits.is_empty() || digits.length() > LENGTH_DIGITS)
        return -1;
    for (int32_t i = 0; i < digits.length(); ++i)
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
    const int32_t n = std::atoi(digits.data());
    // With at most six digits the value cannot pass 999999, so what this test turns away in
    // practice is zero, as in "000".
    return n >= 1 && n <= LENGTH_MAX ? n : -1;
}

struct TestEntry {
    const char* text;
    int32_t id;
};
// One table feeds both the combobox entries and test_chosen, so a new test needs just a row here.
// The ids are also what the INI file holds under DPC_How; renumbering them would change the
// meaning of settings already stored.
constexpr TestEntry TESTS[] = {
    { "Contains", editbox_tools::DISCARD_CONTAINS },
    { "Contains member", editbox_tools::DISCARD_CONTAINS_MEMBER },
    { "Doesn't contain", editbox_tools::DISCARD_NOT_CONTAINS },
    { "Has prefix", editbox_tools::DISCARD_PREFIX },
    { "Has suffix", editbox_tools::DISCARD_SUFFIX },
};

// Works on its own copy of the choices. The constructor fills the controls from the copy, and
// ok_pressed is the one place that refreshes it from them, so choices_get is meaningful after the
// dialog ended with OK.
class DiscardDialog : public DialogWindow {
public:
    DiscardDialog(const DiscardChoices& initial, bool selected)
        : m_choices(initial)
        , m_selected(selected)
    {
        DialogBuilder& b = builder_get();
        b.description_add(
            String(m_selected ? "This discards paragraphs that do not meet the specified requirements."
                                "\r\nOnly the selected paragraphs will be affected."
                              : "This discards paragraphs that do not meet the specified requirements."));
        m_by_text = b.radio_add(ROW_NEW, String("Discard if paragraph"));
        m_test = b.combobox_fixed_add(0);
        m_test->balloon_help_set(nullptr, "Determines how each paragraph is tested.", nullptr, 0);
        // Entries are added in table order because test_chosen maps the selected index straight
        // back into TESTS.
        for (const TestEntry& t : TESTS)
            m_test->entry_add(String(t.text), t.id, String(), 0);
        m_search = b.editbox_wide_add(0);
        m_search->limit_set(SEARCH_LIMIT);
        m_case = b.checkbox_add(ROW_NEW | ROW_INDENT, String("Case sensitive"));
        m_word = b.checkbox_add(0, String("Whole word"));
        m_longer = b.radio_add(ROW_NEW, String("Discard if longer than:"));
        m_longer_field = b.editbox_add(0);
        m_longer_field->limit_set(LENGTH_DIGITS);
        m_longer_field->input_type = 1;
        b.label_add(0, String("characters"));
        m_shorter = b.radio_add(ROW_NEW, String("Discard if shorter than:"));
        m_shorter_field = b.editbox_add(0);
        m_shorter_field->limit_set(LENGTH_DIGITS);
        m_shorter_field->input_type = 1;
        b.label_add(0, String("characters"));
        buttons_standard_add(standard_buttons::OK_DEFAULT);
        escape_closes_set(true);
        size_default_set(114.4, 19);
        b.focus_control_set(m_search);
        // Comes last because it writes to controls that the lines above create.
        to_controls();
    }

    bool ok_pressed() override
    {
        // The copy is refreshed before the check so that the complaint concerns what is on screen.
        // It is overwritten even when the check fails, which does no harm because the caller reads
        // it after OK alone.
        from_controls();
        if (const char* complaint = discard_choices_check(m_choices)) {
            message_box_show(String("Discard Paragraphs Containing"), String(complaint), 0, this, 0);
            return true; // back to the dialog
        }
        return false;
    }

    void checkbox_changed(Control* control, bool checked) override
    {
        // The base class handles the change first; then the two text options are brought in line
        // with the new state.
        DialogWindow::checkbox_changed(control, checked);
        enabling_update();
    }
    void dropdown_choice_changed(Control* control, int32_t choice) override
    {
        DialogWindow::dropdown_choice_changed(control, choice);
        enabling_update();
    }

    const DiscardChoices& choices_get() const { return m_choices; }

private:
    // Counterpart of from_controls: a field added to DiscardChoices for a new control needs a line
    // in both.
    void to_controls()
    {
        m_by_text->checked_set(m_choices.mode == 0, 0);
        m_longer->checked_set(m_choices.mode == 1, 0);
        m_shorter->checked_set(m_choices.mode == 2, 0);
        m_test->entry_select_by_id(m_choices.test);
        // The search text is UTF-16, so it goes in as a pointer and a count of wide units; the
        // length fields hold plain digits and use the narrow call.
        m_search->text_set_wide_units(m_choices.search.data_wide(), m_choices.search.length_wide());
        m_case->checked_set(m_choices.case_sensitive, 0);
        m_word->checked_set(m_choices.whole_word, 0);
        m_longer_field->text_set(m_choices.longer_than.data());
        m_shorter_field->text_set(m_choices.shorter_than.data());
        // Gives the two check boxes the right enabled state for the initial choices, before the
        // user has touched anything.
        enabling_update();
    }
    void from_controls()
    {
        // With no radio button checked the mode becomes -1, which discard_choices_check reports as
        // no requirements given.
        m_choices.mode = m_by_text->checked_get() ? 0
            : m_longer->checked_get()             ? 1
            : m_shorter->checked_get()            ? 2
                                                  : -1;
        m_choices.test = test_chosen();
        m_search->text_wide_get(m_choices.search);
        m_choices.case_sensitive = m_case->checked_get();
        m_choices.whole_word = m_word->checked_get();
        // Both length fields are read whatever the mode, so a limit typed for the unchosen rule
        // can still be stored for the next use.
        m_longer_field->text_narrow_get(m_choices.longer_than);
        m_shorter_field->text_narrow_get(m_choices.shorter_than);
    }
    // The entries are in the order of TESTS.
    int32_t test_chosen() const
    {
        // An index outside the table, as when nothing is selected, becomes -1, which
        // discard_choices_check refuses in mode 0.
        const int32_t index = m_test->current_index_get();
        return index >= 0 && index < int32_t(std::size(TESTS)) ? TESTS[index].id : -1;
    }
    void enabling_update()
    {
        // Case and whole word apply to a text test other than "Contains member". Disabling a box
        // does not uncheck it: from_controls still reads its state, so the setting survives a
        // change of mode.
        const bool by_text
            = m_by_text->checked_get() && test_chosen() != editbox_tools::DISCARD_CONTAINS_MEMBER;
        m_case->enabled_set(by_text);
        m_word->enabled_set(by_text);
    }

    DiscardChoices m_choices;
    bool m_selected = false;
    RadioControl* m_by_text = nullptr;
    RadioControl* m_longer = nullptr;
    RadioControl* m_shorter = nullptr;
    ComboboxControl* m_test = nullptr;
    EditboxControl* m_search = nullptr;
    CheckboxControl* m_case = nullptr;
    CheckboxControl* m_word = nullptr;
    EditboxControl* m_longer_field = nullptr;
    EditboxControl* m_shorter_field = nullptr;
};

} // namespace

// Returns the first complaint in a fixed order, or null. In mode 0 an empty search text is
// reported before a missing test, and the length of an unchosen rule is ignored: mode 1 with "250"
// passes even if the shorter-than field is empty. The strings are literals, so the caller has
// nothing to free.
const char* discard_choices_check(const DiscardChoices& c)
{
    if (c.mode == 0 && c.search.length_wide() == 0)
        return "A search string must be entered.";
    if (c.mode == 1 && length_of(c.longer_than) < 0)
        return "The length limit must be entered.";
    if (c.mode == 2 && length_of(c.shorter_than) < 0)
        return "The minimum length must be entered.";
    if (c.mode < 0 || c.mode > 2)
        return "You have not specified any requirements.";
    if (c.mode == 0 && c.test < 0)
        return "You must specify the test method.";
    return nullptr;
}

bool discard_choices_request(const DiscardChoices& c, editbox_tools::DiscardRequest& request)
{
    // On failure the request is left as it was. Past this point the mode is 0, 1 or 2 and the
    // length it needs parses, so length_of cannot return -1 below.
    if (discard_choices_check(c))
        return false;
    // Resetting first keeps values of an earlier request out of the fields that the chosen mode
    // does not set.
    request = editbox_tools::DiscardRequest {};
    if (c.mode == 0) {
        request.test = c.test;
        request.search = units::of(c.search, true);
        request.case_sensitive = c.case_sensitive;
        request.whole_word = c.whole_word;
    } else {
        // Mode 1 with "250" gives DISCARD_LONGER and 250; mode 2 takes its number from the other
        // field.
        request.test = c.mode == 1 ? editbox_tools::DISCARD_LONGER : editbox_tools::DISCARD_SHORTER;
        request.length = length_of(c.mode == 1 ? c.longer_than : c.shorter_than);
    }
    return true;
}

void discard_choices_load(DiscardChoices& c)
{
    c.mode = global_ini_read_int(SECTION, "DPC_Mode", 0);
    // A stored mode outside 0 to 2 falls back to the text rule, so one of the radio buttons starts
    // out checked.
    if (c.mode < 0 || c.mode > 2)
        c.mode = 0;
    c.test = global_ini_read_int(SECTION, "DPC_How", 0);
    c.case_sensitive = global_ini_read_bool(SECTION, "DPC_CS", false);
    c.whole_word = global_ini_read_bool(SECTION, "DPC_WW", false);
    // Turns a stored limit into field text, replacing a missing or out-of-range value by 100: 250
    // gives "250", while 0 or 1000000 gives "100".
    const auto number = [](const char* key) {
        const int32_t n = global_ini_read_int(SECTION, key, 100);
        return String(std::to_string(n >= 1 && n <= LENGTH_MAX ? n : 100).c_str());
    };
    c.longer_than = number("DPC_LenMax");
    c.shorter_than = number("DPC_LenMin");
    c.search = search_kept();
}

void discard_choices_store(const DiscardChoices& c)
{
    global_ini_write_int(SECTION, "DPC_Mode", c.mode);
    global_ini_write_int(SECTION, "DPC_How", c.test);
    global_ini_write_bool(SECTION, "DPC_CS", c.case_sensitive);
    global_ini_write_bool(SECTION, "DPC_WW", c.whole_word);
    // An unusable length is skipped and the earlier stored value stays. For example, OK in mode 1
    // with "250" and an empty shorter-than field writes DPC_LenMax and leaves DPC_LenMin alone.
    if (length_of(c.longer_than) > 0)
        global_ini_write_int(SECTION, "DPC_LenMax", length_of(c.longer_than));
    if (length_of(c.shorter_than) > 0)
        global_ini_write_int(SECTION, "DPC_LenMin", length_of(c.shorter_than));
    search_kept() = c.search;
}

bool discard_paragraphs_dialog_run(EditboxControl& box, editbox_tools::DiscardRequest& request)
{
    DiscardChoices choices;
    discard_choices_load(choices);
    DiscardDialog dialog(choices, box.stream_selection_exists());
    if (dialog.run_modal(box.window_get(), String("Discard Paragraphs Containing")) != DIALOG_RESULT_OK)
        return false;
    // OK means that ok_pressed accepted the choices, so they are complete when stored, and the
    // request made from the same copy passes its check again.
    discard_choices_store(dialog.choices_get());
    return discard_choices_request(dialog.choices_get(), request);
}
