// The calculator on the headless window system: chained arithmetic with precedence and parentheses,
// operator corrections, unary functions and their refusals, the display's text form, and the unit
// converter applied through the calculator's own multiplication.

#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/tools/calculator.h"
#include "framework/dialogs/tools/unit_converter.h"
#include "tests/dialogs/stock_tool_fixture.h"

#include <cmath>
#include <functional>
#include <string>

namespace calculator_test {

namespace {

    namespace command = calculator_command;

    // The hooks installed in SetUp capture nothing and look up these two globals at the moment a
    // window starts. A test can therefore assign a lambda with captures, or swap the script
    // between two runs, without touching the hooks. An empty script is skipped.
    std::function<void(CalculatorWindow&)> g_on_start;
    std::function<void(UnitConverterDialog&)> g_on_convert;

    // Routes the start hooks of both tool windows to the script globals for the length of one
    // test, then clears hooks and scripts so that nothing reaches the next test.
    class CalculatorTest : public StockToolTest {
    protected:
        void SetUp() override
        {
            StockToolTest::SetUp();
            calculator_start_hook_set([](CalculatorWindow& w) {
                if (g_on_start)
                    g_on_start(w);
            });
            unit_converter_start_hook_set([](UnitConverterDialog& d) {
                if (g_on_convert)
                    g_on_convert(d);
            });
        }
        void TearDown() override
        {
            // Hooks go first and the base fixture last, the reverse of SetUp. The scripts are
            // dropped too, because they may hold references to locals of a test body that has
            // already returned.
            calculator_start_hook_set(nullptr);
            unit_converter_start_hook_set(nullptr);
            // Installed by a single test, but cleared here so that it is also removed when that
            // test stops early.
            message_window_shown_hook_set(nullptr);
            g_on_start = nullptr;
            g_on_convert = nullptr;
            StockToolTest::TearDown();
        }
    };

    // Presses the keys of a line such as "2+3*4=": digits, '.', operators, parentheses, '=' and the
    // unary names in brackets ("[!]" factorial, "[1/x]", "[sqr]", "[+/-]").
    void keys(CalculatorWindow& calculator, const std::string& line)
    {
        // An index loop rather than a range loop, because a bracketed name moves i to its ']' and
        // the increment then steps past it. Every '[' in a line needs its ']'.
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '[') {
                const size_t end = line.find(']', i);
                const std::string name = line.substr(i + 1, end - i - 1);
                i = end;
                // 0 marks a name that is not in the chain, so the assertion below rejects a typo
                // instead of sending a meaningless command.
                const int32_t id = name == "!" ? command::FACTORIAL
                    : name == "1/x"            ? command::INVERSE
                    : name == "sqr"            ? command::SQUARE
                    : name == "+/-"            ? command::NEGATE
                    : name == "C"              ? command::CLEAR
                                               : 0;
                // A failed ASSERT returns from keys alone. The calling script carries on, with the
                // keys before the bad one already applied.
                ASSERT_NE(id, 0) << name;
                calculator.command(id, 0);
                continue;
            }
            int32_t id = 0;
            switch (c) {
            case '+':
                id = command::ADD;
                break;
            case '-':
                id = command::SUBTRACT;
                break;
            case 'x':
            case '*':
                id = command::MULTIPLY;
                break;
            case '/':
                id = command::DIVIDE;
                break;
            case '^':
                id = command::POWER;
                break;
            case '(':
                id = command::OPEN;
                break;
            case ')':
                id = command::CLOSE;
                break;
            case '=':
                id = command::EVALUATE;
                break;
            case '.':
                id = command::POINT;
                break;
            case '0':
                id = command::DIGIT_0;
                break;
            default:
                ASSERT_TRUE(c >= '1' && c <= '9') << c;
                // Relies on the ids for 1 to 9 being consecutive: '7' gives DIGIT_1 + 6. Zero has
                // its own case above and needs no place in that run.
                id = command::DIGIT_1 + (c - '1');
            }
            calculator.command(id, 0);
        }
    }

    // Runs a calculator, hands it to the script and closes it.
    void with_calculator(
        int32_t options, const std::function<void(CalculatorWindow&)>& script, double initial = 0)
    {
        // The expectations live inside the script, so a start hook that never fired would let a
        // test pass without checking anything. This flag turns that into a failure.
        bool ran = false;
        // Refers to locals of this call, which is sound because calculator_run uses it before the
        // function returns. It replaces whatever script was set before, so a test that sets
        // g_on_start itself calls calculator_run directly.
        g_on_start = [&](CalculatorWindow& calculator) {
            ran = true;
            script(calculator);
            calculator.command(11022, 0);
        };
        calculator_run(nullptr, options, initial);
        EXPECT_TRUE(ran);
    }

    TEST(CalculatorDisplayText, FormsAndReadsBack)
    {
        const struct {
            double value;
            const char* text;
        } cases[] = {
            { 14, "14          " },
            { 0.25, "25        " },
            { 0, "          " },
            { -3.5, "35         " },
            { 1234567.125, "1234567125       " },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.value);
            EXPECT_STREQ(calculator_display_text(c.value).data(), c.text);
        }
        // Reading back tolerates blanks between the sign and the digits, thousands commas and
        // trailing blanks. A lone point counts as 0, and a point with no digits after it is
        // accepted.
        EXPECT_EQ(calculator_display_value(String("-  1,234.5         ")), -1234.5);
        EXPECT_EQ(calculator_display_value(String("   .      ")), 0);
        EXPECT_EQ(calculator_display_value(String(" 12.")), 12);
    }

    TEST(CalculatorFactorial, ExactUpToTwentyAndRefusedAbove)
    {
        double result = 0;
        // The fraction is cut off, not rounded: 4.9 gives 4! = 24, where rounding would give 120.
        // Negative input gives 1, the same as 0.
        EXPECT_TRUE(calculator_factorial(4.9, result));
        EXPECT_EQ(result, 24);
        EXPECT_TRUE(calculator_factorial(0, result));
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(calculator_factorial(-5, result));
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(calculator_factorial(20, result));
        EXPECT_EQ(result, 2432902008176640000.0);
        // A marker value, to show that a refusal leaves the caller's result untouched.
        result = 7;
        EXPECT_FALSE(calculator_factorial(21, result)) << "21! does not fit in 64 bits";
        EXPECT_EQ(result, 7);
    }

    TEST_F(CalculatorTest, ChainsWithPrecedenceParenthesesAndCorrections)
    {
        // Powers group from the left: 2^3^2 is 8^2 = 64, not 2^9 = 512. In 5+x2 the second
        // operator replaces the first. A closing parenthesis also completes the operator waiting
        // in front of it, so 2+(3) is already 5 and x4 makes 20, while 2+3x4 is 14. Unary keys act
        // at once, without '='.
        const struct {
            const char* keys;
            double shown;
        } cases[] = {
            { "2+3x4=", 14 }, { "2x3+4=", 10 }, { "2^3^2=", 64 }, { "5+x2=", 10 }, { "(2+3)x4=", 20 },
            { "2+(3)x4=", 20 }, { "12.5+0.25=", 12.75 }, { "100/8=", 12.5 }, { "4.9[!]", 24 },
            { "3[sqr]", 9 }, { "4[1/x]", 0.25 }, { "7[+/-]-3=", -10 }, { "123456789012345", 123456789012345 },
            { "1234567890123456", 123456789012345 }, // a sixteenth integer digit is refused
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.keys);
            with_calculator(0, [&](CalculatorWindow& calculator) {
                keys(calculator, c.keys);
                EXPECT_DOUBLE_EQ(calculator.display_value_get(), c.shown)
                    << calculator.display_text_get().data();
                // Applies to the sixteenth digit as well: it is dropped silently, not refused with
                // a sound.
                EXPECT_EQ(calculator.error_sounds_get(), 0);
            });
        }
    }

    TEST_F(CalculatorTest, EvaluateStopsAtTheOpenParenthesisAndTheButtonsFollow)
    {
        with_calculator(0, [](CalculatorWindow& calculator) {
            // '=' works out 3+4 and leaves the parenthesis open with 2x still waiting, so the ')'
            // that follows gives 2x7 = 14.
            keys(calculator, "2x(3+4=");
            EXPECT_EQ(calculator.display_value_get(), 7) << "back to the parenthesis only";
            EXPECT_EQ(calculator.parentheses_get(), 1);
            EXPECT_TRUE(calculator.button_get(command::CLOSE)->enabled_get());
            keys(calculator, ")");
            EXPECT_EQ(calculator.display_value_get(), 14);
            EXPECT_FALSE(calculator.button_get(command::CLOSE)->enabled_get());
            // Typing after a finished result starts a new operand, which is why the sum below ends
            // at 5+1 = 6 and the 14 plays no part.
            keys(calculator, "5");
            EXPECT_FALSE(calculator.button_get(command::OPEN)->enabled_get()) << "an operand is being typed";
            keys(calculator, "+");
            EXPECT_EQ(calculator.pending_operator_get(), command::ADD) << "drawn pressed";
            EXPECT_TRUE(calculator.button_get(command::OPEN)->enabled_get());
            keys(calculator, "1=");
            EXPECT_EQ(calculator.pending_operator_get(), 0);
            EXPECT_EQ(calculator.display_value_get(), 6);
        });
    }

    TEST_F(CalculatorTest, RefusalsPlayTheErrorSoundAndKeepTheDisplay)
    {
        const struct {
            const char* keys;
            double shown;
        } cases[] = {
            { "0[1/x]", 0 }, { "7/0=", 0 }, { "3)", 3 },
            { "21[!]", 21 }, // beyond 64 bits: refused instead of a wrapped product
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.keys);
            with_calculator(0, [&](CalculatorWindow& calculator) {
                keys(calculator, c.keys);
                // Exactly one sound per case also shows that the count starts from zero in a new
                // calculator.
                EXPECT_EQ(calculator.error_sounds_get(), 1);
                EXPECT_EQ(calculator.display_value_get(), c.shown);
            });
        }
    }

    TEST_F(CalculatorTest, StoreReturnsTheDisplayOnlyInStoreMode)
    {
        // Starts as true so that the false expected below must have been written by the run.
        bool stored = true;
        g_on_start = [](CalculatorWindow& calculator) {
            EXPECT_FALSE(calculator.button_get(command::STORE)->enabled_get());
            // Sent directly, past the disabled button, so the command itself has to refuse. The
            // window is still open afterwards and needs the closing command.
            calculator.command(command::STORE, 0); // refused
            calculator.command(11022, 0);
        };
        calculator_run(nullptr, 4, 5, &stored);
        EXPECT_FALSE(stored);
        g_on_start = [](CalculatorWindow& calculator) {
            EXPECT_EQ(calculator.display_value_get(), 5);
            // The initial 5 serves as the left operand, giving 5x3 = 15. No closing command
            // follows, since an accepted STORE ends the run and returns the display.
            keys(calculator, "x3=");
            calculator.command(command::STORE, 0);
        };
        EXPECT_EQ(calculator_run(nullptr, calculator_options::STORE, 5, &stored), 15);
        EXPECT_TRUE(stored);
    }

    TEST_F(CalculatorTest, TheFirstDigitReplacesTheInitialValue)
    {
        with_calculator(
            0,
            [](CalculatorWindow& calculator) {
                EXPECT_EQ(calculator.display_value_get(), 42);
                // The initial value behaves like a finished result, not like typed digits: the
                // display becomes 7, not 427.
                keys(calculator, "7");
                EXPECT_EQ(calculator.display_value_get(), 7);
            },
            42);
    }

    // Picks a category and two units by name in the converter, then OK.
    void pick(UnitConverterDialog& dialog, int32_t category, const char* from, const char* to)
    {
        // The category comes first, with its notification sent by hand, because the unit names are
        // then looked up in the lists belonging to it.
        dialog.measurement_get().current_set(category, 0);
        dialog.list_notification(&dialog.measurement_get(), 0);
        dialog.from_get().current_set(dialog.from_get().entry_find(String(from)), 0);
        dialog.to_get().current_set(dialog.to_get().entry_find(String(to)), 0);
        dialog.controls_enable_update();
        // Stops before OK is sent if the dialog did not accept the selection.
        ASSERT_TRUE(dialog.ok_get()->enabled_get());
        dialog.command(11021, 0);
    }

    TEST_F(CalculatorTest, UnitConversionsMultiplyTheDisplay)
    {
        // Results show ten significant digits and no zero before the point: 1 / 3.6 appears as
        // .2777777778. Row order matters, because the category outlives a calculator: the last row
        // picks category 2 but expects the 1 left by the row before it.
        const struct {
            const char* keys;
            int32_t category;
            const char* from;
            const char* to;
            const char* text; // the display with its blanks
            int32_t measurement;
        } cases[] = {
            { "10", 1, "Meters", "Feet", "32.80839895", 1 },
            { "1", 3, "Kilometers per hour", "Meters per second", ".2777777778", 3 },
            { "2x5", 1, "Meters", "Centimeters", "1,000.", 1 }, // the pending 2 x 5 first
            { "10", 2, "Pounds", "Pounds", "10.", 1 }, // the same unit: display and category unchanged
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.keys);
            g_on_convert = [&](UnitConverterDialog& dialog) { pick(dialog, c.category, c.from, c.to); };
            with_calculator(0, [&](CalculatorWindow& calculator) {
                keys(calculator, c.keys);
                calculator.command(command::CONVERT_UNITS, 0);
                std::string shown(calculator.display_text_get().data());
                // An all-blank display ends up as an empty string: the first erase removes
                // everything, and npos + 1 wraps to 0 in the second.
                shown.erase(0, shown.find_first_not_of(' '));
                shown.erase(shown.find_last_not_of(' ') + 1);
                EXPECT_EQ(shown, c.text);
                EXPECT_EQ(calculator.measurement_get(), c.measurement);
            });
        }
    }

    TEST_F(CalculatorTest, ConvertingZeroAsksForAValueFirst)
    {
        // Static so that the hook lambda can count without a capture, and reset on the next line
        // because the value survives a repeated run of the test.
        static int messages = 0;
        messages = 0;
        message_window_shown_hook_set([](MessageWindow& window) {
            ++messages;
            // Nobody is there to answer the message, so the hook dismisses it.
            window.close(0);
        });
        bool asked = false;
        // Must stay false: with zero on the display the message appears and the converter does not
        // open.
        g_on_convert = [&](UnitConverterDialog&) { asked = true; };
        with_calculator(
            0, [](CalculatorWindow& calculator) { calculator.command(command::CONVERT_UNITS, 0); });
        EXPECT_EQ(messages, 1);
        EXPECT_FALSE(asked);
    }

    TEST_F(CalculatorTest, TheChosenCategoryIsRemembered)
    {
        g_on_convert = [](UnitConverterDialog& dialog) { pick(dialog, 4, "Liters", "Milliliters"); };
        with_calculator(0, [](CalculatorWindow& calculator) {
            keys(calculator, "2");
            calculator.command(command::CONVERT_UNITS, 0);
            EXPECT_EQ(calculator.display_value_get(), 2000);
        });
        // A second, new calculator, so the category 4 it reports was kept outside the window that
        // made the conversion.
        with_calculator(0, [](CalculatorWindow& calculator) { EXPECT_EQ(calculator.measurement_get(), 4); });
    }

} // namespace

} // namespace calculator_test
