#pragma once
// The calculator: a numeric display over a keypad of 30 buttons that evaluates chained arithmetic with
// operator precedence and parentheses, unary functions and constants, converts units (unit_converter.h)
// and, in store mode, hands its result back to the caller. The window lays out its display and keypad
// itself; everything it computes goes through `command`, so tests drive it without pixels.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/window/menu.h"

#include <cstdint>
#include <memory>
#include <vector>

// Options of calculator_run.
namespace calculator_options {
inline constexpr int32_t STORE = 1; // "Store" is enabled and ends the window with the result
inline constexpr int32_t TOOL_STYLE = 2; // the smaller window style
inline constexpr int32_t OWNED_STYLE = 4;
} // namespace calculator_options

// The calculator's commands (buttons, menus and hotkeys).
namespace calculator_command {
inline constexpr int32_t ADD = 1001;
inline constexpr int32_t SUBTRACT = 1002;
inline constexpr int32_t MULTIPLY = 1003;
inline constexpr int32_t DIVIDE = 1004;
inline constexpr int32_t POWER = 1005;
inline constexpr int32_t SQUARE_ROOT = 1006;
inline constexpr int32_t LN = 1007;
inline constexpr int32_t SQUARE = 1008;
inline constexpr int32_t FACTORIAL = 1009;
inline constexpr int32_t OPEN = 1010;
inline constexpr int32_t CLOSE = 1011;
inline constexpr int32_t EVALUATE = 1012;
inline constexpr int32_t LOG10 = 1013;
inline constexpr int32_t INVERSE = 1014;
inline constexpr int32_t STORE = 1015;
inline constexpr int32_t BACKSPACE = 1016;
inline constexpr int32_t CLEAR = 1017;
inline constexpr int32_t CLEAR_ENTRY = 1018;
inline constexpr int32_t NEGATE = 1019;
inline constexpr int32_t DIGIT_1 = 1020; // 1020..1028 are the digits 1 to 9
inline constexpr int32_t DIGIT_0 = 1029;
inline constexpr int32_t POINT = 1030;
inline constexpr int32_t PI = 1031;
inline constexpr int32_t E = 1032;
inline constexpr int32_t EULER = 1033;
inline constexpr int32_t GOLDEN_RATIO = 1034;
inline constexpr int32_t SQRT2 = 1035;
inline constexpr int32_t CONVERT_UNITS = 1037;
inline constexpr int32_t PASTE = 11196;
inline constexpr int32_t COPY = 11219;
inline constexpr int32_t UNDO = 11222;
} // namespace calculator_command

// The display text of a value: the magnitude with ten decimals, leading zeros before the point dropped,
// trailing zeros as blanks and the point removed (the display's mask supplies it and the sign).
String calculator_display_text(double value);
// The value of a display text: a leading '-' makes it negative, ',' and blanks are ignored; no digits
// read as 0.
double calculator_display_value(const String& text);

// The factorial of the integer part of a value: 1 up to 1, else n x (n-1) x ... x 2 in 64-bit integers.
// False above 20!, which no 64-bit integer holds.
bool calculator_factorial(double value, double& result);

class CalculatorWindow;

// The display: an amount-masked editbox whose typed characters become calculator commands.
class CalculatorDisplay : public EditboxControl {
public:
    explicit CalculatorDisplay(CalculatorWindow& calculator);
    bool key_down(int32_t key, uint32_t modifiers) override;

private:
    CalculatorWindow& m_calculator;
};

// A keypad button: a click is the calculator's command, and the display keeps the focus.
class CalculatorButton : public ButtonControl {
public:
    explicit CalculatorButton(CalculatorWindow& calculator)
        : m_calculator(calculator)
    {
    }
    bool click_override() override;

private:
    CalculatorWindow& m_calculator;
};

// The keypad: six rows of five equal buttons filling the control; it owns them.
class CalculatorKeypad : public Control {
public:
    explicit CalculatorKeypad(CalculatorWindow& calculator);
    ~CalculatorKeypad() override;
    const std::vector<std::unique_ptr<CalculatorButton>>& buttons_get() const { return m_buttons; }
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    void window_attached() override;
    void window_detached() override;

private:
    std::vector<std::unique_ptr<CalculatorButton>> m_buttons;
};

class CalculatorWindow : public DialogWindow {
public:
    explicit CalculatorWindow(int32_t options);
    ~CalculatorWindow() override;

    // ---- Queries ----
    double display_value_get() const;
    String display_text_get() const;
    bool stored_get() const { return m_stored != 0; }
    int32_t measurement_get() const { return m_measurement; }
    void measurement_set(int32_t index) { m_measurement = index; }
    int32_t parentheses_get() const { return m_parentheses; }
    bool operand_get() const { return m_operand; }
    // The operator button drawn pressed (its command), 0 for none.
    int32_t pending_operator_get() const;
    int32_t error_sounds_get() const { return m_error_sounds; }
    // How many keypad commands were carried out (each button click, key or menu choice counts one).
    int32_t commands_done_get() const { return m_commands_done; }
    CalculatorDisplay& display_get() { return *m_display; }
    ButtonControl* button_get(int32_t command) const;
    const MenuBar& menu_bar_built_get() const { return m_menu_bar; }

    // ---- Commands ----
    // Puts a computed value on the display (sign, caret, no selection, operand flag, enabled states).
    void display_value_set(double value);
    // A binary operator (1001-1005): reduces what binds at least as tightly, then waits for its right side.
    void binary_operator(int32_t id);
    // One reduction of the top entry with the display as its right operand.
    void reduce();
    void evaluate();
    // The unit converter's last step: the display times the ratio, with the calculator's own multiplication.
    void ratio_apply(double ratio);
    // The display text selected, as after an operator.
    void display_select();
    // The unit converter on the display's value (unit_converter.cpp).
    void unit_convert();

    // ---- Window ----
    bool command(int32_t id, os::LParam argument) override;
    void controls_enable_update() override;
    void before_modal() override;
    void on_close() override;
    void activate_on_open() override;
    // A keypad button was clicked: its command, then the focus back on the display.
    void keypad_clicked(int32_t id);

protected:
    // The refusal of an input: the system's error sound ("SystemHand").
    virtual void error_sound();

private:
    struct Pending {
        int32_t op = 0;
        double left = 0;
    };
    void clear_entry();
    void digit_type(int32_t id);
    void unary(int32_t id);
    void constant(double value);
    void operator_buttons_release();
    void operator_button_press(int32_t id);
    void copy();
    void paste();
    void settings_exchange(bool loading);
    void menus_build();

    int32_t m_options = 0;
    std::vector<Pending> m_stack;
    int32_t m_parentheses = 0;
    bool m_fresh = true;
    bool m_operand = false;
    int32_t m_measurement = 0;
    int32_t m_stored = 0;
    int32_t m_error_sounds = 0;
    int32_t m_commands_done = 0;
    CalculatorDisplay* m_display = nullptr; // owned by the builder
    CalculatorKeypad* m_keypad = nullptr; // owned by the builder
    MenuBar m_menu_bar;
};

// A hook called with each calculator as its modal loop is about to start (tests drive it from there).
using CalculatorStartHook = void (*)(CalculatorWindow& window);
void calculator_start_hook_set(CalculatorStartHook hook);

// Builds the calculator, opens it over the top window of the caller's owner chain with the initial
// value on the display, runs it modally and answers the value on the display when it closes. `stored`
// (when given) tells whether the user stored.
double calculator_run(WindowBase* caller, int32_t options, double initial, bool* stored = nullptr);
