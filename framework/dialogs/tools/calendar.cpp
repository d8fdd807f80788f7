// The calendar window: the top row of arrows, title and Store; the month's grid of weekday headers and
// day buttons; moving by days, months and years; and its settings.

#include "framework/dialogs/tools/calendar.h"

#include "framework/core/date_locale.h"
#include "framework/persistence/ini_archive.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cstdio>

namespace calendar_cmd = calendar_command;

namespace {

// Section of the settings file that the constructor loads from and on_close stores to; both must
// use the same name.
constexpr const char* CALENDAR_SETTINGS_SECTION = "Calendar";
// Sunday comes first because calendar_cell puts weekday 1 in column 0; reordering these names
// alone would mislabel the columns.
constexpr const char* WEEKDAYS[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
// The worst case is a 31-day month starting in the last column: its last day has index 6 + 30 =
// 36, which is row 5, the sixth row.
constexpr int32_t MAX_ROWS = 6;
constexpr int32_t ALIGN_CENTERED = 97; // the text box's centred alignment
CalendarStartHook g_calendar_start_hook = nullptr;

// The probe uses day 1 because that day exists in any month, so the length can be asked before the
// real day is known to fit.
int32_t month_length(int32_t year, int32_t month)
{
    Date probe;
    probe.set_ymd(year, month, 1);
    return probe.month_length();
}

} // namespace

// Moves within one month and wraps at its ends by whole weeks, so the result stays in the weekday
// column the plain sum would have. With 31 days, 31 + 7 = 38 becomes 3, and 31 + 1 = 32 becomes 4,
// not 1. Backwards, 3 - 7 = -4 becomes 31, or 24 in a 30-day month. For steps of up to seven days
// the result lies in 1..length.
int32_t calendar_day_move(int32_t day, int32_t delta, int32_t length)
{
    int32_t n = day + delta;
    if (n >= 1) {
        if (n > length)
            n -= n >= 36 ? 35 : 28;
        return n;
    }
    n += 35;
    if (n > length)
        n -= 7; // 35 is too far back in a shorter month: 28 instead
    return n;
}

// A date on the last day of its month stays on the last day: 31 January goes to 28 February (29 in
// a leap year) and from there to 31 March. Other days keep their number unless the target month is
// too short.
void calendar_month_move(Date& date, int32_t months)
{
    const int32_t old_length = date.month_length();
    const bool last = date.day == old_length;
    // Counting months from zero makes the year carry by itself: January 2024 less one month is
    // 24288 - 1 = 24287, which splits into year 2023 and month 12. The split needs a non-negative
    // index, since C++ division truncates towards zero.
    int32_t index = date.year * 12 + (date.month - 1) + months;
    const int32_t year = index / 12, month = index % 12 + 1;
    const int32_t length = month_length(year, month);
    const int32_t day = (last || date.day > length) ? length : date.day;
    date.set_ymd(year, month, day);
}

// Unlike the month move, this does not hold on to the end of the month: 28 February 2023 plus one
// year is 28 February 2024, not the 29th.
void calendar_year_move(Date& date, int32_t years)
{
    const int32_t year = date.year + years;
    // The day is clamped as the month move does: 29 February of a year without one is 28 February.
    date.set_ymd(year, date.month, std::min(date.day, month_length(year, date.month)));
}

// Both inputs count from 1, both outputs from 0. With first_weekday 7, day 1 has index 6 (row 0,
// column 6) and day 2 has index 7 (row 1, column 0).
void calendar_cell(int32_t day, int32_t first_weekday, int32_t& row, int32_t& column)
{
    const int32_t index = (first_weekday - 1) + (day - 1);
    row = index / 7;
    column = index % 7;
}

void calendar_start_hook_set(CalendarStartHook hook)
{
    g_calendar_start_hook = hook;
}

// ---- The grid ----

CalendarGrid::CalendarGrid(CalendarWindow& calendar)
    : m_calendar(calendar)
{
    // The 31 day buttons are created once and kept for the grid's lifetime; changing the month
    // only hides, shows and moves them.
    state_set(control_state::TRANSPARENT, true);
    for (const char* name : WEEKDAYS) {
        auto header = std::make_unique<StaticEditbox>();
        header->text_box.alignment_set(ALIGN_CENTERED);
        header->text_set(name);
        header->font_scale_set(0.75);
        subcontrol_add(header.get());
        m_headers.push_back(std::move(header));
    }
    for (int32_t day = 1; day <= 31; ++day) {
        auto button = std::make_unique<ButtonControl>();
        char caption[16];
        std::snprintf(caption, sizeof caption, "%d", int(day));
        // The day number doubles as the button's command id, matching the range 1 to 31 that
        // CalendarWindow::command takes as days.
        button->setup(caption, nullptr, day, nullptr);
        subcontrol_add(button.get());
        m_days.push_back(std::move(button));
    }
}

// The base class was given raw pointers while the vectors own the controls, so each one is
// unregistered here, before the vectors destroy it.
CalendarGrid::~CalendarGrid()
{
    for (auto& header : m_headers)
        subcontrol_remove(header.get());
    for (auto& day : m_days)
        subcontrol_remove(day.get());
}

ButtonControl* CalendarGrid::day_button_get(int32_t day) const
{
    return day >= 1 && day <= 31 ? m_days[size_t(day - 1)].get() : nullptr;
}

// Places the headers and the current month's days. The rectangles are inclusive, hence the + 1 in
// sizes and the - 1 on right and bottom edges.
void CalendarGrid::layout()
{
    const Rect b = bounds_get();
    const int32_t width = b.right - b.left + 1, height = b.bottom - b.top + 1;
    // Below seven pixels a column would have no width, so the controls keep their earlier
    // rectangles.
    if (width < 7 || height < 7)
        return;
    const Date& date = m_calendar.date_get();
    const Date first = date.first_of_month();
    const int32_t length = date.month_length();
    const int32_t header_height = std::max(1, m_headers[0]->height_preferred_get(width / 7));
    // Seven equal columns; the remainder of the width goes one pixel each to the first columns.
    const auto column_left
        = [&](int32_t column) { return b.left + column * (width / 7) + std::min(column, width % 7); };
    // column_left(7) is one past the right edge, so the last column ends exactly on it. A width of
    // 100 gives 14 per column with 2 left over: the columns start at offsets 0, 15, 30, 44 and so
    // on, and the last ends at 99.
    for (int32_t column = 0; column < 7; ++column) {
        m_headers[size_t(column)]->rect_set(
            Rect(column_left(column), b.top, column_left(column + 1) - 1, b.top + header_height - 1));
        m_headers[size_t(column)]->layout();
    }
    const int32_t top = b.top + header_height;
    // The height is divided by six even when the month needs fewer rows, so the buttons keep their
    // size from month to month.
    const int32_t row_height = std::max(1, (b.bottom - top + 1) / MAX_ROWS);
    for (int32_t day = 1; day <= 31; ++day) {
        ButtonControl* button = m_days[size_t(day - 1)].get();
        button->hidden_set(day > length || first.is_invalid());
        if (day > length || first.is_invalid())
            continue;
        int32_t row = 0, column = 0;
        calendar_cell(day, first.weekday, row, column);
        button->rect_set(Rect(column_left(column), top + row * row_height, column_left(column + 1) - 1,
            top + (row + 1) * row_height - 1));
        button->layout();
    }
}

int32_t CalendarGrid::height_preferred_get(int32_t width)
{
    const int32_t header = m_headers[0]->height_preferred_get(std::max(1, width / 7));
    return header + MAX_ROWS * m_days[0]->height_preferred_get(std::max(1, width / 7));
}

// Measures by putting the sample text on a real day button, so its font and padding count, then
// restores the caption. The copy of the caption must be taken before the text is replaced.
int32_t CalendarGrid::width_preferred_get()
{
    // Seven cells as wide as " 55  " with the button padding.
    ButtonControl& probe = *m_days[30];
    const String caption = probe.text_get();
    probe.text_set(" 55  ");
    const int32_t cell = probe.width_preferred_get();
    probe.text_set(caption.data());
    return 7 * cell;
}

// The base class goes first here and last in window_detached, so the children hold the window only
// between the two base calls.
void CalendarGrid::window_attached()
{
    Control::window_attached();
    for (auto& header : m_headers)
        header->window_set(window_get());
    for (auto& day : m_days)
        day->window_set(window_get());
}

void CalendarGrid::window_detached()
{
    for (auto& header : m_headers)
        header->window_set(nullptr);
    for (auto& day : m_days)
        day->window_set(nullptr);
    Control::window_detached();
}

// Finds the day by comparing pointers, so the caption plays no part. A control that is not a day
// button yields false and is left to the caller.
bool CalendarGrid::child_button_clicked(Control* button)
{
    for (int32_t day = 1; day <= 31; ++day)
        if (m_days[size_t(day - 1)].get() == button) {
            m_calendar.day_select(day);
            return true;
        }
    return false;
}

// ---- The window ----

CalendarWindow::CalendarWindow(int32_t options)
    : m_options(options)
{
    help_topic_set(String(), String("calendar"));
    // A tool window: Escape closes it without storing a date.
    escape_closes_set(true);
    DialogBuilder& b = builder_get();
    const struct {
        int32_t command;
        int32_t glyph;
        const char* caption;
        const char* tip;
    } arrows[5] = {
        { calendar_cmd::YEAR_PREVIOUS, 33, "", "Display the previous year" },
        { calendar_cmd::MONTH_PREVIOUS, 27, "", "Display the previous month" },
        { calendar_cmd::STORE, 0, "Store", "Store this date in the editbox associated with the calendar." },
        { calendar_cmd::MONTH_NEXT, 23, "", "Display the next month" },
        { calendar_cmd::YEAR_NEXT, 34, "", "Display the next year" },
    };
    for (int32_t i = 0; i < 5; ++i) {
        // The title is added just before the third button, so the top row reads: previous year,
        // previous month, title, Store, next month, next year.
        if (i == 2) {
            m_title = b.text_centered_add(0, String());
            m_title->font_scale_set(1.4);
        }
        auto* button = new ButtonControl();
        button->setup(arrows[i].caption, nullptr, arrows[i].command, nullptr);
        if (arrows[i].glyph != 0)
            button->icon_set(arrows[i].glyph);
        button->balloon_help_set(nullptr, arrows[i].tip, nullptr, 0);
        b.control_add(button, (i == 0 ? ROW_NEW : 0) | ROW_FIXED_WIDTH);
        m_arrows.push_back(button);
    }
    m_grid = new CalendarGrid(*this);
    b.control_add(m_grid, ROW_NEW | ROW_STRETCH_VERTICAL);
    // The lookup goes through m_arrows, so this must follow the loop that fills it; before that
    // button_get would return null.
    button_get(calendar_cmd::STORE)->enabled_set(!(m_options & calendar_options::NO_STORE));
    open_style_set((m_options & calendar_options::TOOL_STYLE) ? 59 : 8235);
    keep_values_set(true);
    // Seven cells as wide as " 55  " with their padding (in character widths); the top row, the headers
    // and six rows of days (in lines).
    size_default_set(56, 18);
    INI_Archive archive;
    // The settings are read only if there is a settings file and the section can be entered;
    // otherwise the values set above stand. The same options_exchange writes them in on_close,
    // after storing_set(true).
    if (!archive.file().is_empty() && archive.enter_path(CALENDAR_SETTINGS_SECTION))
        options_exchange(archive);
}

CalendarWindow::~CalendarWindow() = default;

ButtonControl* CalendarWindow::button_get(int32_t id) const
{
    for (ButtonControl* button : m_arrows)
        if (button->command_get(BUTTON_CLICK) == id)
            return button;
    return nullptr;
}

void CalendarWindow::date_set(const Date& date)
{
    m_date = date;
    // An invalid date becomes today, so the month arithmetic and the grid have a real month to
    // work on.
    if (m_date.is_invalid())
        m_date.set_today();
    refresh();
}

// A day the month does not have is ignored, so command 31 in a 30-day month leaves the date as it
// is.
void CalendarWindow::day_select(int32_t day)
{
    if (day < 1 || day > m_date.month_length())
        return;
    m_date.set_ymd(m_date.year, m_date.month, day);
    refresh();
}

// Brings the title and the day buttons into line with m_date; the code here that changes the date
// calls it afterwards. Exactly one day button ends up down.
void CalendarWindow::refresh()
{
    if (m_date.is_invalid())
        m_date.set_today();
    const String title = m_date.format_locale(nullptr, DATE_TEXT_SHORT | DATE_TEXT_WIDE);
    m_title->text_set_wide(title.data_wide());
    for (int32_t day = 1; day <= 31; ++day)
        if (ButtonControl* button = m_grid->day_button_get(day)) {
            button->down_set(day == m_date.day, 0);
            button->hidden_set(day > m_date.month_length());
        }
    // Without a window handle only the controls' states are updated. With one, a new layout is
    // needed because another month may start on another weekday, which moves the days to other
    // cells.
    if (has_handle()) {
        relayout();
        invalidate();
    }
}

bool CalendarWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case calendar_cmd::YEAR_PREVIOUS:
    case calendar_cmd::YEAR_NEXT:
        calendar_year_move(m_date, id == calendar_cmd::YEAR_NEXT ? 1 : -1);
        refresh();
        return true;
    case calendar_cmd::MONTH_PREVIOUS:
    case calendar_cmd::MONTH_NEXT:
        calendar_month_move(m_date, id == calendar_cmd::MONTH_NEXT ? 1 : -1);
        refresh();
        return true;
    case calendar_cmd::STORE:
        // The disabled button is not the only way to this command, so the option is checked again;
        // the command counts as handled but stores nothing.
        if (m_options & calendar_options::NO_STORE)
            return true;
        // calendar_run returns the date only if the calendar was stored, so the flag is set before
        // the dialog is ended.
        m_stored = true;
        end_with(DIALOG_RESULT_OK);
        return true;
    default:
        if (id >= 1 && id <= 31) {
            day_select(id);
            return true;
        }
        return DialogWindow::command(id, argument);
    }
}

// Turns a press in the top row into its command, so buttons and direct commands share one path.
// The day buttons are not in m_arrows; the grid reports those through child_button_clicked.
bool CalendarWindow::button_pressed(Control* control)
{
    auto* button = dynamic_cast<ButtonControl*>(control);
    if (button != nullptr && std::find(m_arrows.begin(), m_arrows.end(), button) != m_arrows.end()) {
        command(button->command_get(BUTTON_CLICK), 0);
        return true;
    }
    return DialogWindow::button_pressed(control);
}

bool CalendarWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    if ((modifiers & KEY_MODIFIER_MASK) == 0) {
        switch (key) {
        case KEY_PAGE_UP:
        case KEY_PAGE_DOWN:
            calendar_month_move(m_date, key == KEY_PAGE_DOWN ? 1 : -1);
            refresh();
            return true;
        case KEY_UP:
        case KEY_DOWN:
        case KEY_LEFT:
        case KEY_RIGHT: {
            const int32_t delta = key == KEY_UP ? -7 : key == KEY_DOWN ? 7 : key == KEY_LEFT ? -1 : 1;
            // The arrow keys wrap inside the month and never change it; Page Up and Page Down do
            // that.
            day_select(calendar_day_move(m_date.day, delta, m_date.month_length()));
            return true;
        }
        default:
            break;
        }
    }
    // Tab is swallowed here whatever the modifiers, so it does not reach the base class.
    if (key == KEY_TAB)
        return true;
    return DialogWindow::key_unhandled(key, modifiers);
}

void CalendarWindow::before_modal()
{
    // The refresh comes before the hook, so the hook finds the title and buttons matching the
    // date.
    refresh();
    if (g_calendar_start_hook)
        g_calendar_start_hook(*this);
}

void CalendarWindow::on_close()
{
    INI_Archive archive;
    if (!archive.file().is_empty() && archive.enter_path(CALENDAR_SETTINGS_SECTION)) {
        archive.storing_set(true);
        options_exchange(archive);
    }
    DialogWindow::on_close();
}

// Returns the chosen date if the user stored it, and a default-constructed Date if the window
// could not be opened or was closed without storing.
Date calendar_run(WindowBase* caller, int32_t options, const Date& initial)
{
    CalendarWindow calendar(options);
    calendar.date_set(initial);
    if (!calendar.open(caller, String("Calendar")))
        return Date();
    // date_set ran before the window was opened, so the refresh is repeated now that the grid can
    // be laid out and drawn.
    calendar.refresh();
    calendar.run();
    return calendar.stored_get() ? calendar.date_get() : Date();
}
