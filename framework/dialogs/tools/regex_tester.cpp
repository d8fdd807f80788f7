// The regular-expression tester and its result banner.

#include "framework/dialogs/tools/regex_tester.h"

#include "framework/controls/check_box.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/dialogs/text/regex.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/stock_images.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/shell.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>

namespace {

// Compiles the typed expression, searches the subject for one match after another and writes each
// with its groups into the results box. The Evaluate button and Ctrl+Enter both end in evaluate,
// which also sets the banner's colours and text. The window's constructor builds the controls and
// then loads the stored inputs into them; on_close writes them back. The banner is a read-only
// editbox that paints its own gradient, and its colours and its text are set by separate calls.
constexpr const char* SECTION = "RegexTester";
constexpr int32_t SUBJECT_STORED_MAX = 1024; // longer subjects are not stored
constexpr uint32_t REGEX_CASELESS = 0x8;
constexpr uint32_t REGEX_MULTILINE = 0x400;

// Shared by all tester windows; before_modal calls it when it is not null.
RegexTesterShownHook g_shown_hook = nullptr;

// Start and length count 16-bit units of the wide text and must lie within the subject, as the
// ranges of a match do. The last append is three units: the closing quote and the line break.
void append_quoted(String& report, const String& subject, int32_t start, int32_t length)
{
    report.append_wide(u"\"", 1);
    report.append_wide(subject.data_wide() + start, length);
    report.append_wide(u"\"\r\n", 3);
}

// The reference page: the maker's site, when the product names one.
String reference_page()
{
    // A null or empty site gives an empty page, and the Help button then opens nothing.
    const char* site = product_identity().maker_web_site;
    if (!site || !*site)
        return String();
    String page(site);
    page.append(String("/regex.html"));
    return page;
}

} // namespace

void regex_tester_shown_hook_set(RegexTesterShownHook hook)
{
    g_shown_hook = hook;
}

// ---- The banner ----

ResultBanner::ResultBanner()
{
    // One centred line: laid out at the control's width, without scroll bars.
    multi_line_set(true);
    // Added with |= so that flags already set on the editbox stay.
    edit_flags
        |= editbox_flags::READ_ONLY | editbox_flags::NO_HORIZONTAL_BAR | editbox_flags::NO_VERTICAL_BAR;
    text_box.alignment_set(97);
    font_style_add(FONT_BOLD);
    font_scale_set(1.4);
    tabstop_set(false);
    wide_storage_set();
    neutral_set();
}

// Sets gradient and text colour together, so that the text keeps its contrast, then refreshes. The
// banner's wording is left to the caller.
void ResultBanner::colours_set(Color c1, Color c2, Color c3, Color c4, Color text)
{
    m_surface.vertical_gradient4_set(c1, c2, c3, c4);
    m_text_color = text;
    refresh();
}

void ResultBanner::neutral_set()
{
    // The three states share one pattern: the first and third colours are equal, the second is
    // lighter and the fourth darker.
    colours_set(Color(0xD6, 0xD3, 0x00), Color(0xFE, 0xF6, 0x20), Color(0xD6, 0xD3, 0x00),
        Color(0x9A, 0x98, 0x00), Color(0, 0, 0));
}

void ResultBanner::failure_set()
{
    colours_set(Color(0xC8, 0x28, 0x28), Color(0xDA, 0x52, 0x52), Color(0xC8, 0x28, 0x28),
        Color(0x96, 0x1E, 0x1E), Color(0xFF, 0xFF, 0x00));
}

void ResultBanner::success_set()
{
    colours_set(Color(0x22, 0x86, 0x22), Color(0x2B, 0xA9, 0x2B), Color(0x22, 0x86, 0x22),
        Color(0x11, 0x43, 0x11), Color(0xFF, 0xFF, 0xFF));
}

bool ResultBanner::background_paint(Canvas& canvas)
{
    // The content rectangle leaves out the padding; growing it by the padding on each side carries
    // the gradient to the edges.
    const Rect& content = content_rect_get();
    const Rect area(content.left - padding_left_get(), content.top - padding_top_get(),
        content.right + padding_right_get(), content.bottom + padding_bottom_get());
    return surface_fill(canvas, area, m_surface, 1.0, 0);
}

int32_t ResultBanner::height_preferred_get(int32_t)
{
    // One line of the banner's font with 0.55 control-font sizes of room above and below.
    const int32_t line = std::max(text_box.line_height_get(), text_box.font_height_get());
    // Dividing by 1.4 undoes the constructor's font scale, so the two numbers must change
    // together. A line of 28 gives 0.55 x 20 = 11 above and below, 50 in all before padding.
    const int32_t room = int32_t(0.55 * line / 1.4 + 0.5);
    return line + 2 * room + padding_top_get() + padding_bottom_get();
}

bool ResultBanner::mouse_left_click(int32_t x, int32_t y, uint32_t flags)
{
    // With the default command, or without a window to post to, the click stays an ordinary
    // editbox click.
    if (click_command != 11000 && window_get()) {
        window_get()->command_post(click_command, 0);
        return true;
    }
    return EditboxControl::mouse_left_click(x, y, flags);
}

// ---- The window ----

RegexTesterWindow::RegexTesterWindow()
{
    size_default_set(135, 31);
    escape_closes_set(true);
    keep_values_set(true);
    DialogBuilder& b = builder_get();
    b.text_add(ROW_NEW, String("Regular expression:"));
    m_regex = b.editbox_wide_add(0x2400000);
    m_regex->multi_line_set(true);
    m_regex->name_set("Regex");
    b.text_add(ROW_NEW, String("Subject:"));
    m_case = b.checkbox_add(0, String("Case sensitive"));
    m_case->name_set("CS");
    m_subject = b.editbox_wide_add(0x2400000);
    m_subject->multi_line_set(true);
    m_subject->name_set("Subject");
    m_evaluate = b.button_image_add(0x500080, String("Evaluate"), stock_image_named("Accept"));
    m_evaluate->command_set(BUTTON_CLICK, COMMAND_REGEX_EVALUATE);
    m_evaluate->font_scale_set(1.175);
    m_evaluate->balloon_help_set(
        "Evaluate", "Determine if the Regular Expression can find a match in the Subject.", "Ctrl+Enter", 0);
    // Created here and handed to the builder; m_banner is kept only to reach it later, and the
    // window's destructor does not delete it.
    m_banner = new ResultBanner();
    b.control_add(m_banner, 0x400008 | ROW_FIXED_HEIGHT);
    m_banner->text_set_wide(u"Result");
    m_results = b.editbox_add(0x400020);
    m_results->multi_line_set(true);
    m_results->edit_flags |= editbox_flags::READ_ONLY;
    m_results->word_wrap_set(false);
    b.button_divider_add(ROW_NEW);
    b.exit_button_add(0x80400000);
    m_help = b.button_image_add(0, String("Help"), stock_image_named("Help"));
    // Sends the command that command passes to evaluate, so the key works without going through
    // the button.
    hotkey_add(KEY_ENTER, INPUT_CTRL, COMMAND_REGEX_EVALUATE);
    b.focus_control_set(m_regex);
    position_place_set(String(SECTION), String("WindowPosition"));
    // Must follow the creation of the boxes, which it reads and fills. The selection comes after
    // it to cover the loaded expression, so that typing replaces it.
    settings_exchange(true);
    m_regex->select_all(true);
}

RegexTesterWindow::~RegexTesterWindow() = default;

// Serves both directions: the archive's storing mode decides whether the exchange calls read the
// variables or fill them. Both ways thus use the same keys.
void RegexTesterWindow::settings_exchange(bool loading)
{
    INI_Archive archive;
    // Without an INI file or its section nothing is exchanged, and the boxes keep what they hold.
    if (archive.file().is_empty() || !archive.enter_path(SECTION))
        return;
    archive.storing_set(!loading);
    String pattern;
    String subject;
    // The boxes' present contents are the values to store, or the starting values when loading.
    m_regex->text_wide_get(pattern);
    m_subject->text_wide_get(subject);
    bool case_sensitive = m_case->checked_get();
    archive.exchange_wide_text("Regex", pattern);
    archive.bool_exchange("CS", case_sensitive);
    // The limit applies to storing only: 1023 units are written, 1024 are not. Skipping the call
    // leaves a subject stored earlier in the file.
    if (loading || subject.length_wide() < SUBJECT_STORED_MAX)
        archive.exchange_wide_text("Subject", subject);
    if (loading) {
        m_regex->text_set_wide_units(pattern.data_wide(), pattern.length_wide());
        m_subject->text_set_wide_units(subject.data_wide(), subject.length_wide());
        m_case->checked_set(case_sensitive, 0);
    }
}

void RegexTesterWindow::evaluate()
{
    String pattern;
    m_regex->text_wide_get(pattern);
    // Returns before touching the banner or the results, so those of the last evaluation stay on
    // view.
    if (pattern.length_wide() == 0) {
        control_error_show_default(m_regex, String("You must specify the Regular Expression."), String());
        return;
    }
    Regex regex;
    // Multiline is always on, so ^ and $ also match at line breaks inside the subject. Case is
    // ignored unless the box is checked.
    const uint32_t options = REGEX_MULTILINE | (m_case->checked_get() ? 0 : REGEX_CASELESS);
    // An expression that does not compile ends here: the error text replaces the results and the
    // subject is not read.
    if (!regex.compile_wide(pattern.data_wide(), options)) {
        m_banner->failure_set();
        m_banner->text_set_wide(u"Invalid Regular Expression");
        const String error = regex.error_text();
        m_results->text_set_wide_units(error.data_wide(), error.length_wide());
        return;
    }
    String subject;
    m_subject->text_wide_get(subject);
    String report;
    int32_t offset = 0;
    int32_t count = 0;
    for (;;) {
        RegexMatch match;
        // The whole subject is passed with an offset, not a cut-off remainder, so the reported
        // positions count from its beginning. An answer below 1 ends the search.
        if (regex.match_wide(match, subject.data_wide(), subject.length_wide(), offset, 0) < 1)
            break;
        ++count;
        // Group 0 is the whole match; the loop below lists the subpatterns from 1.
        const int32_t start = match.group_start(0);
        const int32_t length = match.group_length(0);
        String line;
        line.assign_format_wide(u"Match at offset %d: ", start);
        report.append_wide(line.data_wide(), line.length_wide());
        append_quoted(report, subject, start, length);
        for (int group = 1; match.group_start(group) >= 0; ++group) {
            line.assign_format_wide(u"   Subpattern %d: ", group);
            report.append_wide(line.data_wide(), line.length_wide());
            append_quoted(report, subject, match.group_start(group), match.group_length(group));
        }
        // The offset rises by at least 1 each pass, so an empty match cannot hold the loop in
        // place. Searching from 4, "ab" found at 4 moves on to 6, and an empty match at 4 moves on
        // to 5.
        offset = std::max(start + length, offset + 1);
    }
    if (count > 0) {
        m_banner->success_set();
        String text;
        text.assign_format_wide(u"%d Matches", count);
        m_banner->text_set_wide_units(text.data_wide(), text.length_wide());
    } else {
        m_banner->neutral_set();
        m_banner->text_set_wide(u"No Matches");
    }
    // Done for both outcomes: without matches the report is empty, which clears the results of an
    // earlier evaluation.
    m_results->text_set_wide_units(report.data_wide(), report.length_wide());
}

bool RegexTesterWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_REGEX_EVALUATE) {
        evaluate();
        return true;
    }
    return DialogWindow::command(id, argument);
}

bool RegexTesterWindow::button_pressed(Control* control)
{
    if (control == m_evaluate) {
        evaluate();
        return true;
    }
    // Answers true even when there is no page to open, so the press does not go on to the base
    // class.
    if (control == m_help) {
        const String page = reference_page();
        if (!page.is_empty())
            shell_open(page);
        return true;
    }
    return DialogWindow::button_pressed(control);
}

void RegexTesterWindow::before_modal()
{
    // The base prepares first, so the hook gets the window just before its loop starts and can
    // fill the boxes or evaluate.
    DialogWindow::before_modal();
    if (g_shown_hook)
        g_shown_hook(*this);
}

void RegexTesterWindow::on_close()
{
    // Reads the boxes, so it runs before the base class closes the window. The position is saved
    // only while the window still has a handle.
    settings_exchange(false);
    if (has_handle())
        window_position_save(*this);
    DialogWindow::on_close();
}

void regex_tester_run(WindowBase* owner)
{
    // Lives for this call only: the inputs carry over to the next run through the INI file, not
    // through the object.
    RegexTesterWindow window;
    window.run_modal(owner, String("Regex Tester"));
}
