// Number editboxes: the input type, the range and step of a number field, spinning the number, the
// integer at the end of the text or a date, reading the number at a position and stepping the integer
// at the caret.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/controls/window.h"
#include "framework/core/date_time.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/platform/locale_info.h"

#include <algorithm>
#include <cmath>

namespace units = editbox_units;

namespace {

bool is_digit(char16_t u)
{
    return u >= '0' && u <= '9';
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond the int32_t range
// are pinned to its ends, because casting such a double to int32_t is undefined.
int32_t rounded(double value)
{
    const double r = std::round(value);
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

// Digits after the first '.' of a number's text.
int32_t decimals_count(const std::u16string& number)
{
    const size_t point = number.find(u'.');
    if (point == std::u16string::npos)
        return 0;
    int32_t n = 0;
    // Counting stops at the first non-digit, so the text "1.50 kg" gives 2.
    for (size_t i = point + 1; i < number.size() && is_digit(number[i]); ++i)
        ++n;
    return n;
}

// Widens byte by byte without a code page, which suits only ASCII such as the formatted numbers
// and dates passed in here.
std::u16string ascii_units(const String& narrow)
{
    return std::u16string(narrow.data(), narrow.data() + narrow.length());
}

// Both hooks are shared by the whole program; while one is null, the matching show method returns
// false.
EditboxCalculatorRun g_calculator = nullptr;
EditboxCalendarRun g_calendar = nullptr;

} // namespace

void editbox_calculator_set(EditboxCalculatorRun run)
{
    g_calculator = run;
}
void editbox_calendar_set(EditboxCalendarRun run)
{
    g_calendar = run;
}
bool editbox_calculator_available()
{
    return g_calculator != nullptr;
}
bool editbox_calendar_available()
{
    return g_calendar != nullptr;
}

void EditboxControl::input_type_set(int32_t type)
{
    // Apart from CALENDAR_OFFER, flags are only added below, so bits set for an earlier type stay
    // when the type changes, and type 0 touches no flags at all.
    input_type = type;
    if (type == 0)
        return;
    edit_flags2 &= ~editbox_flags2::CALENDAR_OFFER;
    edit_flags |= 0x80100000u; // no "Convert encoding", no "Character map"
    if (type == 1 || type == 5)
        edit_flags |= 0x80000u; // no "Convert case"
    if (type == 2 || type == 4)
        edit_flags2 |= editbox_flags2::NO_INTEGER_STEP | editbox_flags2::NO_CALCULATOR;
    if (type == 1 || type == 4 || type == 5)
        edit_flags2 |= editbox_flags2::NO_SPELL_CHECK;
}

// Neither adds spin buttons nor checks the text already in the field. With a maximum that is not
// above the minimum, typed_number_exceeds_range has no effect.
void EditboxControl::number_range_set(double new_minimum, double new_maximum)
{
    edit_flags |= 0x80180000u; // no "Convert encoding", "Character map" or "Convert case"
    edit_flags2 |= 0x1u | editbox_flags2::TOOLS_IN_MENU | editbox_flags2::NO_SPELL_CHECK
        | editbox_flags2::TRIM_PASTED;
    minimum = new_minimum;
    maximum = new_maximum;
    spin_kind = EDITBOX_SPIN_NUMBER;
}

void EditboxControl::range_set(double new_minimum, double new_maximum)
{
    number_range_set(new_minimum, new_maximum);
    spin_buttons_add(EDITBOX_SPIN_NUMBER);
}

// Tries the keystroke on a copy of the text: the digit replaces the selection, or the overwritten
// character, or is inserted at the caret. With "25", the caret at 2 and a maximum of 100, typing 0
// makes "250" and the answer is true.
bool EditboxControl::typed_number_exceeds_range(uint32_t c, bool overwrite) const
{
    if (spin_kind != EDITBOX_SPIN_NUMBER || !(maximum > minimum) || c < '0' || c > '9')
        return false;
    std::u16string text = units::of(text_get(), wide_is());
    const int32_t length = int32_t(text.size());
    int32_t from = std::clamp(caret, 0, length), to = from;
    if (stream_selection_exists()) {
        selection_ordered_get(from, to);
        from = std::clamp(from, 0, length);
        to = std::clamp(to, from, length);
    } else if (overwrite && from < length) {
        to = from + 1;
    }
    text.replace(size_t(from), size_t(to - from), 1, char16_t(c));
    const char16_t* cursor = text.c_str();
    const double value = wcstr_parse_double(cursor, PARSE_SKIP_LEADING_BLANKS | PARSE_DIGIT_COMMAS);
    // Only the maximum is tested, since a value below the minimum can still grow into range: with
    // a minimum of 10, the 1 of "15" has to be accepted first. An unmoved cursor means that no
    // number was read.
    return cursor != text.c_str() && value > maximum;
}

void EditboxControl::number_range_say()
{
    Window* window = window_get();
    if (!window)
        return;
    // The strings made by string_from_double live until the end of this statement, so their data
    // pointers must not be kept for later use.
    const String text = string_format("The value must be between %s and %s.",
        string_from_double(minimum, -1).data(), string_from_double(maximum, -1).data());
    const String& title = balloon_title_get();
    window->control_message_show(this, text, title.is_empty() ? String("Value") : title, 0, 0);
}

// Works out the text after one step without touching the field. False means there is nothing to
// put back: no spin kind is set, or the text holds no valid date.
bool EditboxControl::spin_text_get(const std::u16string& text, double delta, std::u16string& out) const
{
    switch (spin_kind) {
    case EDITBOX_SPIN_NUMBER: {
        const char16_t* cursor = text.c_str();
        const double value = wcstr_parse_double(cursor, PARSE_SKIP_LEADING_BLANKS | PARSE_DIGIT_COMMAS);
        const size_t number_end = size_t(cursor - text.c_str());
        // With a minimum of 100 and a maximum of 0, a value of 50 is first cut to 0 and then
        // raised to 100.
        double spun = value + delta;
        // The upper bound first, so that a range given upside down settles on its minimum.
        spun = std::max(std::min(spun, maximum), minimum);
        out = ascii_units(string_from_double(spun, -1));
        // Keeps the decimals the user sees: "1.50" plus 0.5 comes out as "2", which has two
        // decimals fewer, so a point and two zeros make it "2.00". Only the number's own part is
        // counted, so a point in the unit behind it does not matter.
        const int32_t before = decimals_count(text.substr(0, number_end));
        int32_t after = decimals_count(out);
        if (before > after) {
            if (out.find(u'.') == std::u16string::npos)
                out += u'.';
            out.append(size_t(before - after), u'0');
        }
        // Whatever follows the number is carried over, so "10 px" stepped by 1 becomes "11 px".
        if (edit_flags2 & editbox_flags2::KEEP_UNIT)
            out += text.substr(number_end);
        return true;
    }
    case EDITBOX_SPIN_TRAILING_INTEGER: {
        String own = units::to_string(text, wide_is());
        if (wide_is())
            own.increment_trailing_number_wide(rounded(delta), 1, false);
        else
            own.increment_trailing_number(rounded(delta), 1, false);
        out = units::of(own, wide_is());
        return true;
    }
    case EDITBOX_SPIN_DATE: {
        String narrow;
        const String own = units::to_string(text, wide_is());
        if (wide_is())
            const_cast<EditboxControl*>(this)->wide_to_narrow(own, narrow);
        else
            narrow = own;
        // The step counts whole days. A time is written back only if the text had a valid one.
        DateTime moment;
        moment.parse(narrow.data() ? narrow.data() : "", locale_date_is_day_first());
        if (moment.date.is_invalid())
            return false;
        moment.date.add_days(rounded(delta));
        out = ascii_units(moment.format(moment.time.is_invalid() ? "mm/dd/yy" : "mm/dd/yy HH:ii:ss"));
        return true;
    }
    default:
        return false;
    }
}

bool EditboxControl::spin(double delta)
{
    // The spin buttons of a read-only field stay usable but change nothing.
    if (read_only_is())
        return false;
    const std::u16string before = units::of(text_get(), wide_is());
    std::u16string after;
    // At a limit the text comes out the same, and returning before change_begin avoids recording a
    // change that did nothing.
    if (!spin_text_get(before, delta, after) || after == before)
        return false;
    change_begin(true);
    // The selection goes before the text is replaced, because its positions refer to the old text.
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    const String text = units::to_string(after, wide_is());
    if (wide_is())
        text_set_wide_units(text.data_wide(), text.length_wide());
    else
        text_set(text.data() ? text.data() : "");
    caret_move(length_get(), true);
    change_end();
    return true;
}

double EditboxControl::number_at_get(int32_t position) const
{
    const std::u16string text = units::of(text_get(), wide_is());
    position = std::clamp(position, 0, int32_t(text.size()));
    const char16_t here = size_t(position) < text.size() ? text[size_t(position)] : u'\0';
    int32_t start = position;
    // On a digit or just behind one, the whole number around the position is read; elsewhere
    // reading starts at the position itself. In "x -1,250.5" position 6 walks back to the 1 and
    // then to the minus, giving -1250.5. A sign at the position starts its own number, so position
    // 1 of "5-3" gives -3.
    if (is_digit(here)
        || (here != '+' && here != '-' && position > 0 && is_digit(text[size_t(position) - 1]))) {
        const auto number_unit = [](char16_t u) { return is_digit(u) || u == '.' || u == ','; };
        while (start > 0 && number_unit(text[size_t(start) - 1]))
            --start;
        // The sign in front of the digits belongs to the number.
        if (start > 0 && (text[size_t(start) - 1] == '-' || text[size_t(start) - 1] == '+'))
            --start;
    }
    const char16_t* cursor = text.c_str() + start;
    return wcstr_parse_double(cursor, PARSE_SKIP_LEADING_BLANKS | PARSE_DIGIT_COMMAS);
}

double EditboxControl::number_get() const
{
    return number_at_get(stream_selection_exists() ? selection_start_get() : caret);
}

bool EditboxControl::integer_add(int32_t delta)
{
    if (read_only_is() || selection_mode == EDITBOX_SELECT_BLOCK)
        return false;
    const std::u16string text = units::of(text_get(), wide_is());
    const int32_t length = int32_t(text.size());
    const auto digit = [&](int32_t p) { return p >= 0 && p < length && is_digit(text[size_t(p)]); };
    const bool from_selection = stream_selection_exists();
    int32_t start = 0, end = 0;
    // With a selection the integer has to begin exactly at the selection's start; it may run past
    // the selection's end.
    if (from_selection) {
        start = selection_start_get();
        end = start;
        if (end < length && text[size_t(end)] == '-')
            ++end;
        const int32_t first_digit = end;
        while (digit(end))
            ++end;
        if (end == first_digit)
            return false;
    } else {
        // The caret may stand in the integer, just behind it, or in front of its minus sign.
        if (!digit(caret) && !digit(caret - 1)
            && !(caret < length && text[size_t(caret)] == '-' && digit(caret + 1)))
            return false;
        start = caret;
        while (digit(start - 1))
            --start;
        // A hyphen directly before the digits counts as a minus, so adding 1 at the 5 of "10-5"
        // gives "10-4".
        if (start > 0 && text[size_t(start) - 1] == '-')
            --start;
        end = start;
        if (end < length && text[size_t(end)] == '-')
            ++end;
        while (digit(end))
            ++end;
    }
    const bool negative = text[size_t(start)] == '-';
    // At most 15 digits keeps the value and the sum with delta far inside int64_t, so neither can
    // overflow.
    if (end - start - (negative ? 1 : 0) > 15)
        return false;
    int64_t value = 0;
    for (int32_t i = negative ? start + 1 : start; i < end; ++i)
        value = value * 10 + (text[size_t(i)] - '0');
    value = (negative ? -value : value) + delta;
    const String digits = string_from_int64(value);
    const std::u16string replacement = ascii_units(digits);
    const int32_t old_caret = caret, old_anchor = anchor, old_mode = selection_mode;
    change_begin(true);
    text_replace_at_wide(units::to_string(replacement, true), start, end - start, false);
    if (from_selection) {
        // Positions behind the start move with the change in length. If "99" is selected and
        // becomes "100", the shift is 1: the end at 2 moves to 3 and the start stays.
        const int32_t shift = int32_t(replacement.size()) - (end - start);
        anchor = old_anchor > start ? old_anchor + shift : old_anchor;
        selection_mode = old_mode;
        caret_move(old_caret > start ? old_caret + shift : old_caret, true);
    } else {
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
        // From the start of the number the next call finds the same integer again, also when it
        // begins with a minus.
        caret_move(start, true);
    }
    change_end();
    return true;
}

bool EditboxControl::calculator_show()
{
    if (!usable_get() || (edit_flags2 & editbox_flags2::NO_CALCULATOR) || !g_calculator)
        return false;
    const bool editable = !read_only_is() && enabled_get();
    double result = 0;
    // The editbox may be destroyed while the calculator is open, so is_same has to confirm it
    // before any member is used again.
    const int32_t serial = serial_get();
    if (!g_calculator(window_get(), number_get(), editable, result) || !is_same(this, serial))
        return false;
    // A read-only field only showed its number.
    if (!editable)
        return true;
    const String text = string_from_double(result, -1);
    // A multi-line text gets the result inserted, while a single-line field has its whole text
    // replaced.
    if (multi_line_is()) {
        text_insert(text, 0, 0);
    } else {
        text_set_notify(text, true);
        selection_clear();
        caret_move(0, true);
    }
    focus_request(true);
    return true;
}

bool EditboxControl::calendar_show()
{
    if (!usable_get() || !g_calendar)
        return false;
    String selected;
    selection_text_get(selected);
    String narrow = selected;
    if (wide_is())
        wide_to_narrow(selected, narrow);
    DateTime start;
    start.parse(narrow.data() ? narrow.data() : "", locale_date_is_day_first());
    // A selection that is no date, or no selection, opens the calendar at the current date and
    // time.
    if (start.date.is_invalid())
        start.set_now();
    String chosen;
    const int32_t serial = serial_get();
    if (!g_calendar(window_get(), start, read_only_is(), chosen) || !is_same(this, serial))
        return false;
    if (read_only_is() || chosen.is_empty())
        return true;
    return text_insert(chosen, 0, 0);
}
