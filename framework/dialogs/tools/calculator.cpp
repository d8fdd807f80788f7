// The calculator window: its display and keypad, the operator stack with precedence and parentheses,
// the unary functions and constants, copying and pasting the display, and its settings.
//
// The display holds the amount mask: a sign, 15 integer digits in groups of three, the point and 10
// decimals. Digits are entered by the calculator itself (the integer part grows from the right until the
// point is typed, then the decimals from the left), so the mask only lays out and shows the value.

#include "framework/dialogs/tools/calculator.h"

#include "framework/controls/editbox/editbox_units.h"
#include "framework/desktop/clipboard.h"
#include "framework/persistence/ini_archive.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace command = calculator_command;

namespace {

constexpr const char* SETTINGS_SECTION = "Calculator";
// Both digit counts must agree with the mask that the display builds with
// editbox_amount_mask_build. DECIMAL_DIGITS also sets the rounding in calculator_display_text, so
// changing it alters calculated results as well as typing.
constexpr int32_t INTEGER_DIGITS = 15;
constexpr int32_t DECIMAL_DIGITS = 10;
constexpr uint64_t FACTORIAL_LIMIT = 20; // 20! is the largest factorial a 64-bit integer holds
CalculatorStartHook g_start_hook = nullptr;

// A higher number binds tighter. binary_operator reduces while the waiting operator ranks at least
// as high as the new one, so equal ranks group from the left, powers too: 2 ^ 3 ^ 2 is worked out
// as 8 ^ 2 = 64. The 0 for an open parenthesis is below each operator, which stops that loop at
// the parenthesis.
int32_t precedence(int32_t op)
{
    switch (op) {
    case command::ADD:
    case command::SUBTRACT:
        return 1;
    case command::MULTIPLY:
    case command::DIVIDE:
        return 2;
    case command::POWER:
        return 3;
    default:
        return 0; // the open parenthesis
    }
}

// A nonzero glyph is set as the button's icon, and a null tip means no balloon help. The position
// in the table is also the position on screen: index 7 lands in row 7 / 5 = 1, column 7 % 5 = 2.
struct KeyDef {
    const char* caption;
    int32_t glyph;
    int32_t command;
    const char* tip;
};

// The keypad, row by row.
constexpr KeyDef KEYPAD[30] = {
    { "Store", 0, command::STORE, "Store the result and close" },
    { "C", 0, command::CLEAR, "Reset the calculator's state" },
    { "CE", 0, command::CLEAR_ENTRY, "Clear sub-expression" },
    { "x!", 0, command::FACTORIAL, "Factorial" },
    { "1/x", 0, command::INVERSE, "Inverse" },
    { "7", 0, command::DIGIT_1 + 6, nullptr },
    { "8", 0, command::DIGIT_1 + 7, nullptr },
    { "9", 0, command::DIGIT_1 + 8, nullptr },
    { "", 2, command::ADD, "Add" },
    { "", 75, command::SQUARE_ROOT, "Square root" },
    { "4", 0, command::DIGIT_1 + 3, nullptr },
    { "5", 0, command::DIGIT_1 + 4, nullptr },
    { "6", 0, command::DIGIT_1 + 5, nullptr },
    { "", 3, command::SUBTRACT, "Subtract" },
    { "x\\F2", 0, command::SQUARE, "Square" },
    { "1", 0, command::DIGIT_1, nullptr },
    { "2", 0, command::DIGIT_1 + 1, nullptr },
    { "3", 0, command::DIGIT_1 + 2, nullptr },
    { "", 1, command::MULTIPLY, "Multiply" },
    { "x\\Fy", 0, command::POWER, "Exponential" },
    { "0", 0, command::DIGIT_0, nullptr },
    { ".", 0, command::POINT, "Decimal point" },
    { "=", 0, command::EVALUATE, "Calculate result" },
    { "", 65, command::DIVIDE, "Divide" },
    { "log x", 0, command::LOG10, "Logarithm (base 10)" },
    { "+/-", 0, command::NEGATE, "Toggle sign" },
    { "(", 0, command::OPEN, "Begin sub-expression" },
    { ")", 0, command::CLOSE, "End sub-expression" },
    { "", 33, command::BACKSPACE, "Backspace" },
    { "ln x", 0, command::LN, "Natural logarithm" },
};

// Tests a range, so the ids from ADD to POWER must stay consecutive and hold nothing but the
// binary operators. An id inserted between them would be pushed on the stack and get precedence 0.
bool is_operator(int32_t id)
{
    return id >= command::ADD && id <= command::POWER;
}

} // namespace

// ---- Display texts ----

String calculator_display_text(double value)
{
    // The largest double prints 309 integer digits; with the point, ten decimals and the
    // terminator that is 321 characters, so the buffer holds any finite value.
    char buffer[400];
    // The sign is dropped here, and display_value_set puts it back through the mask. The value is
    // rounded to ten decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", DECIMAL_DIGITS, std::fabs(value));
    std::string text(buffer);
    size_t first = 0;
    // Leading zeros go, even the one before the point: 0.5 becomes ".5000000000" and zero itself
    // starts at the point.
    while (first < text.size() && text[first] == '0')
        ++first;
    text.erase(0, first);
    const size_t point = text.find('.');
    if (point != std::string::npos) {
        // Trailing zeros turn into blanks instead of being cut, so the decimals still fill ten
        // places once the point is removed. 12.5 ends up as "125" and nine blanks, where the last
        // ten characters are the decimals.
        for (size_t i = text.size(); i > point + 1 && text[i - 1] == '0'; --i)
            text[i - 1] = ' ';
        text.erase(point, 1);
    }
    return String(text.c_str());
}

// Reads a laid-out text back into a number, skipping group commas and blanks. A minus counts only
// ahead of the first digit or other visible character, so "-  1,234.5" gives -1234.5. A text with
// no digits gives 0.
double calculator_display_value(const String& text)
{
    std::string digits;
    bool negative = false;
    bool seen = false;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char c = text.data()[i];
        if (c == '-' && !seen)
            negative = true;
        else if ((c >= '0' && c <= '9') || c == '.')
            digits += c;
        if (c != ' ')
            seen = seen || c != '-';
    }
    if (digits.empty() || digits == ".")
        return 0;
    const double value = std::strtod(digits.c_str(), nullptr);
    return negative ? -value : value;
}

// Fractions are cut off, so 5.7 gives 5! = 120, and anything not above 1, negative values
// included, gives 1. On refusal the function returns false and leaves result unchanged.
bool calculator_factorial(double value, double& result)
{
    if (!(value > 1)) { // also NaN
        result = 1;
        return true;
    }
    // Compares with 21 rather than 20, so 20.9 is still accepted and truncated to 20. Infinity is
    // refused here too, which keeps the conversion to uint64_t below within range.
    if (value >= double(FACTORIAL_LIMIT + 1))
        return false;
    uint64_t product = 1;
    for (uint64_t n = uint64_t(value); n >= 2; --n)
        product *= n;
    result = double(product);
    return true;
}

// The hook is shared by the whole process and stays set for later calculators until it is
// replaced; null turns it off. before_modal calls it.
void calculator_start_hook_set(CalculatorStartHook hook)
{
    g_start_hook = hook;
}

// ---- The display ----

CalculatorDisplay::CalculatorDisplay(CalculatorWindow& calculator)
    : m_calculator(calculator)
{
    EditboxMask mask;
    editbox_amount_mask_build(mask);
    mask_set(mask);
}

// Turns a key into a calculator command and consumes it; a key with no command goes on to the
// editbox. Digits must be caught here because digit_type does the entry, not the editbox.
bool CalculatorDisplay::key_down(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & KEY_MODIFIER_MASK;
    int32_t id = 0;
    // Shift is let through, so a character that needs it still matches. With Ctrl or Alt held this
    // block is skipped, and Backspace further down requires no modifier at all.
    if (!(mods & (INPUT_CTRL | INPUT_ALT))) {
        if (key >= '1' && key <= '9')
            id = command::DIGIT_1 + (key - '1');
        else if (key == '0')
            id = command::DIGIT_0;
        else if (key == KEY_ENTER || key == '=')
            id = command::EVALUATE;
        else if (key == '(')
            id = command::OPEN;
        else if (key == ')')
            id = command::CLOSE;
        else if (key == '*' || key == KEY_PAD_MULTIPLY)
            id = command::MULTIPLY;
        else if (key == '+' || key == KEY_PAD_ADD)
            id = command::ADD;
        else if (key == '-' || key == KEY_PAD_SUBTRACT)
            id = command::SUBTRACT;
        else if (key == '.' || key == KEY_PAD_DECIMAL)
            id = command::POINT;
        else if (key == '/' || key == KEY_PAD_DIVIDE)
            id = command::DIVIDE;
        else if (key == '^')
            id = command::POWER;
        else if (key == KEY_BACKSPACE && mods == 0)
            id = command::BACKSPACE;
    }
    if (mods == 0) {
        // The function keys of the window's menus, before the editbox's own use of them.
        if (key == KEY_F1 + 3)
            id = command::CLEAR;
        else if (key == KEY_F1 + 4)
            id = command::CLEAR_ENTRY;
        else if (key == KEY_F1 + 5)
            id = command::OPEN;
        else if (key == KEY_F1 + 6)
            id = command::CLOSE;
        else if (key == KEY_F1 + 7)
            id = command::CONVERT_UNITS;
    } else if (mods == INPUT_CTRL) {
        if (key == 'C')
            id = command::COPY;
        else if (key == 'V')
            id = command::PASTE;
    }
    // An id of 0 stands for no match, so no command sent from here may be numbered 0.
    if (id != 0) {
        m_calculator.command(id, 0);
        return true;
    }
    return EditboxControl::key_down(key, modifiers);
}

// ---- The keypad ----

bool CalculatorButton::click_override()
{
    // Goes through keypad_clicked instead of calling command directly, so the focus returns to the
    // display after the click.
    m_calculator.keypad_clicked(command_get(BUTTON_CLICK));
    return true;
}

// The buttons belong to m_buttons; the subcontrol list gets only raw pointers to them. They are
// created in table order, which layout turns into rows and columns.
CalculatorKeypad::CalculatorKeypad(CalculatorWindow& calculator)
{
    state_set(control_state::TRANSPARENT, true);
    for (const KeyDef& key : KEYPAD) {
        auto button = std::make_unique<CalculatorButton>(calculator);
        button->setup(key.caption, nullptr, key.command, nullptr);
        if (key.glyph != 0)
            button->icon_set(key.glyph);
        if (key.tip != nullptr)
            button->balloon_help_set(nullptr, key.tip, nullptr, 0);
        subcontrol_add(button.get());
        m_buttons.push_back(std::move(button));
    }
}

// Takes the raw pointers out of the subcontrol list while the buttons still exist. m_buttons frees
// them after this body has run.
CalculatorKeypad::~CalculatorKeypad()
{
    for (auto& button : m_buttons)
        subcontrol_remove(button.get());
}

// Places the buttons in five columns and six rows. Multiplying before dividing spreads the
// leftover pixels: at width 104 and gap 4 the columns start at 0, 21, 43, 64 and 86, and the last
// one ends exactly on pixel 103.
void CalculatorKeypad::layout()
{
    const Rect b = bounds_get();
    // The bounds include their right and bottom pixels, hence the + 1 here and the - 1 in the cell
    // edges below.
    const int32_t width = b.right - b.left + 1, height = b.bottom - b.top + 1;
    if (width < 5 || height < 6)
        return;
    const int32_t gap = window_get() != nullptr ? std::max(1, window_get()->gap_get() / 2) : 1;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int32_t row = int32_t(i) / 5, column = int32_t(i) % 5;
        const int32_t left = b.left + column * (width + gap) / 5,
                      right = b.left + (column + 1) * (width + gap) / 5 - gap - 1;
        const int32_t top = b.top + row * (height + gap) / 6,
                      bottom = b.top + (row + 1) * (height + gap) / 6 - gap - 1;
        // When the gap uses up a whole cell, the maximum keeps the rectangle at least one pixel
        // wide and high instead of inverted.
        m_buttons[i]->rect_set(Rect(left, top, std::max(left, right), std::max(top, bottom)));
        m_buttons[i]->layout();
    }
}

// Six rows of the tallest button, plus a quarter for the space between them: a tallest button of
// 20 gives 6 * 20 * 5 / 4 = 150.
int32_t CalculatorKeypad::height_preferred_get(int32_t width)
{
    int32_t row = 1;
    for (auto& button : m_buttons)
        row = std::max(row, button->height_preferred_get(std::max(1, width / 5)));
    return 6 * row * 5 / 4;
}

int32_t CalculatorKeypad::width_preferred_get()
{
    // Five times the widest caption ("Store") with its padding.
    int32_t cell = 1;
    for (auto& button : m_buttons)
        cell = std::max(cell, button->width_preferred_get());
    return 5 * cell;
}

// The base runs first here and last in window_detached, so detaching undoes the steps of attaching
// in reverse order.
void CalculatorKeypad::window_attached()
{
    Control::window_attached();
    for (auto& button : m_buttons)
        button->window_set(window_get());
}

void CalculatorKeypad::window_detached()
{
    for (auto& button : m_buttons)
        button->window_set(nullptr);
    Control::window_detached();
}

// ---- The window ----

CalculatorWindow::CalculatorWindow(int32_t options)
    : m_options(options)
{
    help_topic_set(String(), String("calculator"));
    // A tool window: Escape closes it (the display then shows what it held).
    escape_closes_set(true);
    DialogBuilder& b = builder_get();
    // The display and the keypad must exist before clear_entry and controls_enable_update are
    // called below, since those use both pointers unchecked.
    m_display = new CalculatorDisplay(*this);
    b.control_add(m_display, ROW_NEW);
    m_keypad = new CalculatorKeypad(*this);
    b.control_add(m_keypad, ROW_NEW | ROW_STRETCH_VERTICAL);
    // These repeat keys that the display already handles, for when another control has the focus.
    // Digits, the point and Backspace have no hotkey here and rely on the display having it, which
    // is why keypad_clicked gives it back.
    hotkey_add(KEY_F1 + 3, 0, command::CLEAR);
    hotkey_add(KEY_F1 + 4, 0, command::CLEAR_ENTRY);
    hotkey_add(KEY_F1 + 5, 0, command::OPEN);
    hotkey_add(KEY_F1 + 6, 0, command::CLOSE);
    hotkey_add(KEY_F1 + 7, 0, command::CONVERT_UNITS);
    hotkey_add(KEY_ENTER, 0, command::EVALUATE);
    for (const auto& [c, id] :
        { std::pair<int32_t, int32_t> { '+', command::ADD }, { '-', command::SUBTRACT },
            { '*', command::MULTIPLY }, { '/', command::DIVIDE }, { '=', command::EVALUATE },
            { '^', command::POWER }, { '(', command::OPEN }, { ')', command::CLOSE } })
        hotkey_add(c, 0, id);
    menus_build();
    menu_bar_set(&m_menu_bar);
    keep_values_set(true);
    // Five buttons as wide as "Store" with their padding, and the gaps (in character widths); the display
    // and six rows (in lines).
    size_default_set(42, 17);
    open_style_set((m_options & calculator_options::OWNED_STYLE)
            ? ((m_options & calculator_options::TOOL_STYLE) ? 16 : 19)
            : ((m_options & calculator_options::TOOL_STYLE) ? 48 : 59));
    clear_entry();
    settings_exchange(true);
    controls_enable_update();
}

CalculatorWindow::~CalculatorWindow()
{
    // The menu bar is a member and is destroyed before the base class, so the window has to let go
    // of the pointer first.
    menu_bar_set(nullptr);
}

void CalculatorWindow::menus_build()
{
    Menu* edit = m_menu_bar.menu_add(String("&Edit"), nullptr);
    edit->option_add(String("Copy\tCtrl+C"), command::COPY, nullptr, 0);
    edit->option_add(String("Paste\tCtrl+V"), command::PASTE, nullptr, 0);
    edit->option_add(String("Undo\tCtrl+Z"), command::UNDO, nullptr, 0);
    edit->separator_add();
    // The keys named in these labels must match both the hotkeys of the constructor and
    // CalculatorDisplay::key_down.
    edit->option_add(String("Clear\tF4"), command::CLEAR, nullptr, 0);
    edit->option_add(String("Clear sub-expression\tF5"), command::CLEAR_ENTRY, nullptr, 0);
    edit->option_add(String("Begin sub-expression\tF6"), command::OPEN, nullptr, 0);
    edit->option_add(String("End sub-expression\tF7"), command::CLOSE, nullptr, 0);
    edit->separator_add();
    edit->option_add(String("Convert units\tF8"), command::CONVERT_UNITS, nullptr, 0);
    edit->separator_add();
    // Without the option the menu entry is left out, while the keypad's Store button stays and is
    // disabled by controls_enable_update.
    if (m_options & calculator_options::STORE)
        edit->option_add(String("Store and exit"), command::STORE, nullptr, 0);
    edit->option_add(String("Exit\tCtrl+F4"), COMMAND_CANCEL, nullptr, 0);
    Menu* operation = m_menu_bar.menu_add(String("&Operation"), nullptr);
    operation->option_add(String("Add"), command::ADD, nullptr, 0);
    operation->option_add(String("Divide"), command::DIVIDE, nullptr, 0);
    operation->option_add(String("Subtract"), command::SUBTRACT, nullptr, 0);
    operation->option_add(String("Multiply"), command::MULTIPLY, nullptr, 0);
    operation->separator_add();
    operation->option_add(String("Exponential"), command::POWER, nullptr, 0);
    operation->option_add(String("Square"), command::SQUARE, nullptr, 0);
    operation->option_add(String("Square root"), command::SQUARE_ROOT, nullptr, 0);
    operation->separator_add();
    operation->option_add(String("Factorial"), command::FACTORIAL, nullptr, 0);
    operation->option_add(String("Inverse"), command::INVERSE, nullptr, 0);
    operation->option_add(String("Logarithm (base 10)"), command::LOG10, nullptr, 0);
    operation->option_add(String("Natural logarithm"), command::LN, nullptr, 0);
    Menu* constants = m_menu_bar.menu_add(String("&Constants"), nullptr);
    constants->option_add(String("e"), command::E, nullptr, 0);
    constants->option_add(String("Euler's"), command::EULER, nullptr, 0);
    constants->option_add(String("Golden ratio"), command::GOLDEN_RATIO, nullptr, 0);
    constants->option_add(String("PI"), command::PI, nullptr, 0);
    constants->option_add(String("sqrt(2)"), command::SQRT2, nullptr, 0);
}

// Returns null for a command without a key, such as the constants or the unit conversion, so
// callers have to test the result.
ButtonControl* CalculatorWindow::button_get(int32_t id) const
{
    for (const auto& button : m_keypad->buttons_get())
        if (button->command_get(BUTTON_CLICK) == id)
            return button.get();
    return nullptr;
}

// The current number is kept nowhere but in the display text, so each result goes on rounded to
// ten decimals: the inverse of 3 reads back as 0.3333333333, and times 3 that gives 0.9999999999.
double CalculatorWindow::display_value_get() const
{
    return calculator_display_value(display_text_get());
}

String CalculatorWindow::display_text_get() const
{
    String narrow = m_display->text_get();
    return narrow;
}

// Looks at which operator key is down, not at the stack. After an open parenthesis it returns 0,
// though an operator may still be waiting underneath.
int32_t CalculatorWindow::pending_operator_get() const
{
    for (const auto& button : m_keypad->buttons_get())
        if (is_operator(button->command_get(BUTTON_CLICK)) && button->down_get())
            return button->command_get(BUTTON_CLICK);
    return 0;
}

void CalculatorWindow::error_sound()
{
    ++m_error_sounds;
    sound_system_hand_play();
}

// ---- Display ----

void CalculatorWindow::display_value_set(double value)
{
    // Done in two passes: the first lets the mask lay out the magnitude, the second reads that
    // layout back and sets the sign in it, because calculator_display_text carries no sign.
    m_display->mask_text_set(editbox_units::of(calculator_display_text(value), false));
    std::u16string units = editbox_units::of(m_display->text_get(), false);
    m_display->mask.sign_set(units, value < 0);
    m_display->mask_text_set(units);
    // Without a selection and with the caret on the point, the next digit typed goes to the
    // integer part.
    m_display->selection_mode = EDITBOX_SELECT_NONE;
    m_display->anchor = -1;
    m_display->caret_move(m_display->mask.decimal_position, true);
    // Marks the number as a complete operand. reduce has to clear this again afterwards, because a
    // result should be replaced by the next digit.
    m_operand = true;
    controls_enable_update();
}

void CalculatorWindow::display_select()
{
    m_display->select_all(true);
}

// Empties the current number only; the stack and the open parentheses stay. With m_operand false,
// the next digit starts a new number.
void CalculatorWindow::clear_entry()
{
    m_display->mask_text_set(m_display->mask.template_units());
    m_display->caret_move(m_display->mask.decimal_position, true);
    m_operand = false;
    controls_enable_update();
}

// Digits and the point: the integer part grows from the right until the point; then the decimals.
void CalculatorWindow::digit_type(int32_t id)
{
    // The first digit replaces the value the window started with instead of being added to it.
    if (m_fresh) {
        m_fresh = false;
        clear_entry();
    }
    if (!m_operand)
        clear_entry(); // the selected display of an operator's left side: the typed digit replaces it
    const EditboxMask& mask = m_display->mask;
    std::u16string text = editbox_units::of(m_display->text_get(), false);
    // The loops below index the text by mask positions, so a text of another length is replaced by
    // the empty template to keep them in bounds.
    if (int64_t(text.size()) != mask.length_get())
        text = mask.template_units();
    std::string whole, decimals;
    for (int32_t i = 0; i < mask.decimal_position; ++i)
        if (text[size_t(i)] >= u'0' && text[size_t(i)] <= u'9')
            whole += char(text[size_t(i)]);
    for (int32_t i = mask.decimal_position + 1; i < mask.length_get(); ++i)
        if (text[size_t(i)] >= u'0' && text[size_t(i)] <= u'9')
            decimals += char(text[size_t(i)]);
    const bool negative = !text.empty() && text[size_t(std::max(0, mask.sign_position))] == u'-';
    // The caret is the only record of which part is being typed: on the point means the integer
    // part, beyond it the decimals.
    const bool in_decimals = m_display->caret > mask.decimal_position;
    // The point changes no digit; it moves the caret behind the decimals already there. Typing it
    // twice therefore has no further effect.
    if (id == command::POINT) {
        m_display->caret_move(mask.decimal_position + 1 + int32_t(decimals.size()), true);
        m_operand = true;
        controls_enable_update();
        return;
    }
    const char digit = id == command::DIGIT_0 ? '0' : char('1' + (id - command::DIGIT_1));
    if (in_decimals) {
        // The caret's place among the decimals, limited to those present. Decimals behind it are
        // dropped below: with .25 and the caret after the 2, typing 7 gives .27.
        const size_t at
            = size_t(std::clamp(m_display->caret - mask.decimal_position - 1, 0, int32_t(decimals.size())));
        if (at >= size_t(DECIMAL_DIGITS)) {
            m_display->beep();
            return;
        }
        decimals.resize(at);
        decimals += digit;
    } else {
        // A lone zero gives way to the new digit, so 0 followed by 5 becomes 5 and not 05.
        if (whole == "0")
            whole.clear();
        if (int32_t(whole.size()) >= INTEGER_DIGITS) {
            m_display->beep();
            return;
        }
        whole += digit;
    }
    // Pads the decimals with blanks to their full width before the mask lays out the text: 12.5
    // becomes "12.5" and nine blanks.
    std::string raw = whole + "." + decimals + std::string(size_t(DECIMAL_DIGITS) - decimals.size(), ' ');
    std::u16string formatted = editbox_units::of(String(raw.c_str()), false);
    if (!mask.format_units(formatted))
        return;
    mask.sign_set(formatted, negative);
    // Recorded only once the digit has been accepted and before the text changes, so Undo takes
    // back one digit at a time and a refused digit leaves no record.
    m_display->undo_record_push();
    m_display->mask_text_set(formatted);
    m_display->caret_move(
        in_decimals ? mask.decimal_position + 1 + int32_t(decimals.size()) : mask.decimal_position, true);
    m_operand = true;
    controls_enable_update();
}

// ---- Operators ----

void CalculatorWindow::operator_buttons_release()
{
    for (const auto& button : m_keypad->buttons_get())
        if (is_operator(button->command_get(BUTTON_CLICK)) && button->down_get())
            button->down_set(false, 0);
}

// Releases the others first, so at most one operator key is down, which pending_operator_get
// relies on.
void CalculatorWindow::operator_button_press(int32_t id)
{
    operator_buttons_release();
    if (ButtonControl* button = button_get(id))
        button->down_set(true, 0);
}

// Pushes the operator with the displayed number as its left side, after working out what binds at
// least as tightly. In 2 + 3 x 4 the + keeps waiting when x arrives; in 2 x 3 + 4 the product 6 is
// worked out first. With an empty stack the displayed number is used even if it was not just
// typed, so a result can be carried on.
void CalculatorWindow::binary_operator(int32_t id)
{
    if (m_operand || m_stack.empty()) {
        while (!m_stack.empty() && precedence(m_stack.back().op) >= precedence(id)
            && m_stack.back().op != command::OPEN)
            reduce();
        m_stack.push_back(Pending { id, display_value_get() });
    } else {
        // A second operator in a row corrects the first, unless it would replace a parenthesis.
        if (m_stack.back().op == command::OPEN)
            m_stack.push_back(Pending { id, display_value_get() });
        else
            m_stack.back().op = id;
    }
    operator_button_press(id);
    // The left side stays visible but selected, and with m_operand false the next digit replaces
    // it.
    display_select();
    m_operand = false;
    controls_enable_update();
}

// Takes the top operator off the stack and applies it to its stored left side and the displayed
// right side, leaving the result in the display as the right side for the next operator down.
void CalculatorWindow::reduce()
{
    if (m_stack.empty())
        return;
    const Pending top = m_stack.back();
    m_stack.pop_back();
    if (top.op == command::OPEN) {
        m_operand = false;
        controls_enable_update();
        return;
    }
    const double left = top.left, right = display_value_get();
    double result = right;
    switch (top.op) {
    case command::ADD:
        result = left + right;
        break;
    case command::SUBTRACT:
        result = left - right;
        break;
    case command::MULTIPLY:
        result = left * right;
        break;
    case command::DIVIDE:
        // The operator is already off the stack, so 5 / 0 sounds the error and leaves the right
        // side, 0, as the result.
        if (right == 0) {
            error_sound();
            break;
        }
        result = left / right;
        break;
    case command::POWER:
        result = std::pow(left, right);
        break;
    default:
        break;
    }
    display_value_set(result);
    m_operand = false;
    controls_enable_update();
}

// Works from the top of the stack down to the innermost open parenthesis and leaves that in place,
// so CLOSE can share it. For 2 + 3 x 4 it computes 12, then 14.
void CalculatorWindow::evaluate()
{
    while (!m_stack.empty() && m_stack.back().op != command::OPEN)
        reduce();
    operator_buttons_release();
    display_select();
    m_operand = false;
    controls_enable_update();
}

// Multiplies the entered number through the stack, then reduces a single step, so a lower operator
// keeps waiting: with 2 + 3 entered and a ratio of 10, the display shows 30 and the + still holds
// the 2.
void CalculatorWindow::ratio_apply(double ratio)
{
    binary_operator(command::MULTIPLY);
    constant(ratio);
    reduce();
    operator_buttons_release();
    display_select();
}

void CalculatorWindow::constant(double value)
{
    m_display->undo_record_push();
    display_value_set(value);
}

// Applies at once to the displayed number and leaves the stack alone: in 9 + 16, the square root
// turns 16 into 4, and the result is then 13. Refused input returns early, so the display keeps
// its number.
void CalculatorWindow::unary(int32_t id)
{
    const double x = display_value_get();
    double result = x;
    switch (id) {
    case command::SQUARE_ROOT:
        result = std::sqrt(x);
        break;
    case command::LN:
        result = std::log(x);
        break;
    case command::LOG10:
        result = std::log10(x);
        break;
    case command::SQUARE:
        result = x * x;
        break;
    case command::NEGATE:
        result = -x;
        break;
    case command::INVERSE:
        if (x == 0) {
            error_sound();
            return;
        }
        result = 1 / x;
        break;
    case command::FACTORIAL:
        // Beyond 20! no 64-bit integer holds the product: refused, rather than showing a wrapped number.
        if (!calculator_factorial(x, result)) {
            error_sound();
            return;
        }
        break;
    default:
        return;
    }
    display_value_set(result);
}

// ---- Clipboard ----

void CalculatorWindow::copy()
{
    const String display = display_text_get();
    std::string text;
    // A selection is copied as it looks, commas included. The exception is a negative number whose
    // digits are selected without the minus: if the selection has the full magnitude, the sign is
    // added, so "1,234.5" from -1,234.5 is copied as "-1,234.5". A part such as "234.5" stays
    // unsigned.
    if (m_display->stream_selection_exists()) {
        String selected;
        m_display->selection_text_get(selected);
        text.assign(selected.data() ? selected.data() : "", size_t(selected.length()));
        std::string trimmed = text;
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        const double magnitude = std::fabs(display_value_get());
        const bool negative = display.length() > 0 && display.data()[0] == '-';
        if (negative && !trimmed.empty() && trimmed[0] != '-'
            && calculator_display_value(String(trimmed.c_str())) == magnitude) {
            text = "-" + trimmed;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            if (!text.empty() && text.back() == '.')
                text.pop_back();
        }
    } else {
        // With no selection the whole number is copied in plain form: -1,234.5 becomes -1234.5,
        // and a whole number loses its trailing point.
        for (int32_t i = 0; i < display.length(); ++i)
            if (display.data()[i] != ' ' && display.data()[i] != ',')
                text += display.data()[i];
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    // An empty result leaves the clipboard as it was.
    if (!text.empty())
        wnd::clipboard_text_set(String(text.c_str()), 0);
}

void CalculatorWindow::paste()
{
    String clip;
    wnd::clipboard_text_get(clip);
    std::string text;
    for (int32_t i = 0; i < clip.length(); ++i)
        if (clip.data()[i] != ',')
            text += clip.data()[i];
    // Reads up to the first character that cannot belong to a number, so "1,234.5 kg" gives 1234.5
    // and a text without a leading number gives 0.
    const double value = std::strtod(text.c_str(), nullptr); // strtod skips leading blanks
    m_display->undo_record_push();
    display_value_set(value);
}

// ---- Commands ----

bool CalculatorWindow::command(int32_t id, os::LParam argument)
{
    // Counted before the command runs, so refused ones count too. The test depends on the ids
    // lying between ADD and CONVERT_UNITS.
    if (id >= command::ADD && id <= command::CONVERT_UNITS)
        ++m_commands_done;
    if (is_operator(id)) {
        binary_operator(id);
        return true;
    }
    if (id >= command::DIGIT_1 && id <= command::POINT) {
        digit_type(id);
        return true;
    }
    switch (id) {
    case command::SQUARE_ROOT:
    case command::LN:
    case command::SQUARE:
    case command::FACTORIAL:
    case command::LOG10:
    case command::INVERSE:
    case command::NEGATE:
        unary(id);
        return true;
    case command::OPEN:
        // A marker that evaluate and binary_operator stop at; the value stored with it is never
        // used in a calculation. m_parentheses must rise and fall with these markers, since it
        // decides whether the ) key is enabled.
        m_stack.push_back(Pending { command::OPEN, display_value_get() });
        ++m_parentheses;
        clear_entry();
        operator_buttons_release();
        return true;
    case command::CLOSE: {
        const bool open = std::any_of(
            m_stack.begin(), m_stack.end(), [](const Pending& p) { return p.op == command::OPEN; });
        // The menu and F7 get here even when the ) key is disabled, so the check is repeated; the
        // stack and the display stay as they are.
        if (m_parentheses == 0 || !open) {
            error_sound();
            return true;
        }
        evaluate();
        if (!m_stack.empty() && m_stack.back().op == command::OPEN) {
            m_stack.pop_back();
            --m_parentheses;
        }
        // The operator waiting before the parenthesis applies at once: 2 + (3) x 4 gives 20.
        if (!m_stack.empty() && m_stack.back().op != command::OPEN)
            reduce();
        display_select();
        controls_enable_update();
        return true;
    }
    case command::EVALUATE:
        evaluate();
        return true;
    case command::STORE:
        if (!(m_options & calculator_options::STORE))
            return true;
        // Set before the dialog ends, because calculator_run reads it after the run to tell Store
        // from any other way out.
        m_stored = 1;
        end_with(DIALOG_RESULT_OK);
        return true;
    case command::BACKSPACE:
        if (!m_display->mask_delete(true))
            m_display->beep();
        // With m_operand set, the next digit now adds to what is left instead of clearing it.
        m_fresh = false;
        controls_enable_update();
        return true;
    case command::CLEAR:
        // Unlike CLEAR_ENTRY, this also forgets the waiting operators and the open parentheses.
        m_stack.clear();
        m_parentheses = 0;
        operator_buttons_release();
        clear_entry();
        return true;
    case command::CLEAR_ENTRY:
        clear_entry();
        return true;
    case command::PI:
        constant(3.141592654);
        return true;
    case command::E:
        constant(2.718281828459045);
        return true;
    case command::EULER:
        constant(0.5772156649015329);
        return true;
    case command::GOLDEN_RATIO:
        constant(1.618033988749895);
        return true;
    case command::SQRT2:
        constant(1.4142135623730951);
        return true;
    case command::CONVERT_UNITS:
        unit_convert();
        return true;
    case command::COPY:
        copy();
        return true;
    case command::PASTE:
        paste();
        return true;
    case command::UNDO:
        m_display->undo();
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

void CalculatorWindow::keypad_clicked(int32_t id)
{
    // The command may end the dialog, so the window's validity is tested before any member is used
    // again.
    command(id, 0);
    // Store may have closed the window.
    if (WindowBase::is_valid(this) && has_handle() && m_display->window_get() == this)
        m_display->focus_request(true);
}

void CalculatorWindow::controls_enable_update()
{
    // There is no implied multiplication, so a parenthesis cannot follow a typed number directly;
    // the key is available while an operand is still expected or the starting value is untouched.
    if (ButtonControl* open = button_get(command::OPEN))
        open->enabled_set(!m_operand || m_fresh);
    if (ButtonControl* close = button_get(command::CLOSE))
        close->enabled_set(m_parentheses > 0);
    if (ButtonControl* store = button_get(command::STORE))
        store->enabled_set(m_options & calculator_options::STORE);
}

void CalculatorWindow::before_modal()
{
    controls_enable_update();
    m_display->focus_request(true);
    // Called last, so the hook gets a window whose keys and focus are already set.
    if (g_start_hook)
        g_start_hook(*this);
}

void CalculatorWindow::activate_on_open()
{
    DialogWindow::activate_on_open();
    m_display->focus_request(true);
}

void CalculatorWindow::on_close()
{
    settings_exchange(false);
    DialogWindow::on_close();
}

// One routine serves both directions, so a setting is named once for loading and storing. If there
// is no INI file or the section cannot be entered, it returns early and the members keep their
// values.
void CalculatorWindow::settings_exchange(bool loading)
{
    INI_Archive archive;
    if (archive.file().is_empty() || !archive.enter_path(SETTINGS_SECTION))
        return;
    archive.storing_set(!loading);
    archive.int_exchange("Measurement", m_measurement);
    options_exchange(archive);
}

// ---- The run ----

double calculator_run(WindowBase* caller, int32_t options, double initial, bool* stored)
{
    // Climbs to the topmost valid owner, so the calculator is owned by that window and not by the
    // dialog that called it. A null caller gives no owner.
    WindowBase* owner = caller;
    while (owner != nullptr && owner->owner_get() != nullptr && WindowBase::is_valid(owner->owner_get()))
        owner = owner->owner_get();
    CalculatorWindow calculator(options);
    // If the window cannot be opened, the caller gets its own value back and *stored is not
    // written.
    if (!calculator.open(owner, String("Calculator")))
        return initial;
    calculator.display_value_set(initial);
    calculator.run();
    if (stored != nullptr)
        *stored = calculator.stored_get();
    // The display is returned however the window was closed, so a caller that wants the number
    // only after Store must check *stored.
    return calculator.display_value_get();
}
