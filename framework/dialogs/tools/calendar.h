#pragma once
// The calendar: one month as a grid of day buttons under a row of year and month arrows, the date as
// title and "Store". The user moves through days, months and years; when the caller allows it, Store
// ends the window with the chosen date.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/core/date_time.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>
#include <memory>
#include <vector>

// Options of calendar_run.
namespace calendar_options {
inline constexpr int32_t NO_STORE = 1; // "Store" is disabled
inline constexpr int32_t TOOL_STYLE = 2; // the smaller window style
} // namespace calendar_options

namespace calendar_command {
inline constexpr int32_t YEAR_PREVIOUS = 40;
inline constexpr int32_t MONTH_PREVIOUS = 41;
inline constexpr int32_t STORE = 42;
inline constexpr int32_t MONTH_NEXT = 43;
inline constexpr int32_t YEAR_NEXT = 44;
} // namespace calendar_command

// The day an arrow key reaches from `day` by `delta` days within a month of `length` days: past the end
// it wraps to the same weekday near the start, before the start to the same weekday near the end. The
// month does not change.
int32_t calendar_day_move(int32_t day, int32_t delta, int32_t length);
// Moves by months; the last day of a month stays the last day, and a day the new month lacks becomes
// its last day.
void calendar_month_move(Date& date, int32_t months);
// Moves by years; 29 February in a year without one becomes 28 February.
void calendar_year_move(Date& date, int32_t years);
// The grid cell (row, column from Sunday) of a day of the month whose first day falls on `first_weekday`
// (1 = Sunday).
void calendar_cell(int32_t day, int32_t first_weekday, int32_t& row, int32_t& column);

class CalendarWindow;

// The weekday headers and the 31 day buttons, laid out as the month's grid within the control.
class CalendarGrid : public Control {
public:
    explicit CalendarGrid(CalendarWindow& calendar);
    ~CalendarGrid() override;
    ButtonControl* day_button_get(int32_t day) const;
    StaticEditbox* header_get(int32_t column) const { return m_headers[size_t(column)].get(); }
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    void window_attached() override;
    void window_detached() override;
    bool child_button_clicked(Control* button) override;

private:
    CalendarWindow& m_calendar;
    std::vector<std::unique_ptr<StaticEditbox>> m_headers;
    std::vector<std::unique_ptr<ButtonControl>> m_days;
};

class CalendarWindow : public DialogWindow {
public:
    explicit CalendarWindow(int32_t options);
    ~CalendarWindow() override;

    const Date& date_get() const { return m_date; }
    // Selects a date (an invalid one selects today) and refreshes.
    void date_set(const Date& date);
    bool stored_get() const { return m_stored; }
    StaticEditbox& title_get() { return *m_title; }
    ButtonControl* button_get(int32_t command) const;
    CalendarGrid& grid_get() { return *m_grid; }
    // The title, the selected day's look, the layout.
    void refresh();
    void day_select(int32_t day);

    bool command(int32_t id, os::LParam argument) override;
    bool button_pressed(Control* control) override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    void before_modal() override;
    void on_close() override;

private:
    int32_t m_options = 0;
    Date m_date;
    bool m_stored = false;
    StaticEditbox* m_title = nullptr; // the controls belong to the builder
    std::vector<ButtonControl*> m_arrows;
    CalendarGrid* m_grid = nullptr;
};

// A hook called with each calendar as its modal loop is about to start (tests drive it from there).
using CalendarStartHook = void (*)(CalendarWindow& window);
void calendar_start_hook_set(CalendarStartHook hook);

// Builds the calendar, opens it over the caller with the initial date (today when it is not valid),
// runs it modally and answers the selected date when the user stored, else an empty Date.
Date calendar_run(WindowBase* caller, int32_t options, const Date& initial);
