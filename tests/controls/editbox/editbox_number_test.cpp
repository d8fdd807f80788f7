// Number editboxes: spinning a number within its range and step, a number followed by a unit, the
// integer at the end of the text and dates; the '+' and '-' keys; the spin buttons as feature buttons;
// the number at a position and the integer tools.

#include "framework/controls/editbox/editbox.h"
#include "framework/core/date_time.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "tests/controls/editbox_fixture.h"

namespace editbox_number_test {

namespace {

    using EditboxNumberTest = EditboxFixture;

    // The return value follows one rule in all rows: true exactly when the text comes out
    // different. Spinning "9" up at a maximum of 9 therefore returns false, while "150" spun down
    // under a maximum of 100 lands on "100", not "149", and returns true.
    TEST_F(EditboxNumberTest, SpinningANumberClampsToItsRangeAndKeepsItsDecimals)
    {
        struct Case {
            double minimum, maximum, step;
            bool keep_unit;
            const char* before;
            int direction;
            const char* after;
        };
        // A step may add decimals but does not take them away: "1.75" up by 0.25 keeps two places
        // as "2.00", and "1.5" up by 0.25 grows to "1.75". In doubles 0.2 + 0.1 is slightly more
        // than 0.3, so the sum has to be rounded before it becomes text. With the range 10 to 0
        // the sum 6 lies below the minimum and ends as "10".
        const Case cases[] = {
            { 0, 9, 1, false, "9", +1, "9" }, // at the maximum
            { 0, 9, 1, false, "0", -1, "0" }, // at the minimum
            { 0, 9, 1, false, "5", +1, "6" }, { -10, 10, 1, false, "-3", -1, "-4" },
            { 0, 100, 1, false, "150", -1, "100" }, // out of range: clamped
            { 5, 10, 1, false, "", +1, "5" }, // nothing typed yet
            { 0, 5, 0.25, false, "1.75", +1, "2.00" }, // the old number of decimals stays
            { 0, 5, 0.25, false, "1.5", +1, "1.75" },
            { 0, 5, 0.1, false, "0.2", +1, "0.3" }, // no binary rounding noise
            { 0, 5000, 1, false, "1,234", +1, "1235" }, // grouping commas are read
            { 0, 100, 1, false, "12 kg", +1, "13" }, // the unit goes without flag 0x10 ...
            { 0, 100, 1, true, "12 kg", +1, "13 kg" }, // ... and stays with it
            { 0, 100, 0.5, true, "12.50 kg", +1, "13.00 kg" }, { 0, 100, 1, true, "100 %", +1, "100 %" },
            { 10, 0, 1, false, "5", +1, "10" }, // a range upside down settles on its minimum
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.before) + (c.direction > 0 ? " up" : " down"));
            // One box runs through the whole table, so the flag is cleared before each row; left
            // set by a row that keeps its unit, it would carry over into the next.
            box->edit_flags2 &= ~editbox_flags2::KEEP_UNIT;
            if (c.keep_unit)
                box->edit_flags2 |= editbox_flags2::KEEP_UNIT;
            box->range_set(c.minimum, c.maximum);
            box->step = c.step;
            box->text_set(c.before);
            // spin() takes the signed amount to add, not a number of steps, so the direction is
            // multiplied by the step: one step of 0.25 up is passed as +0.25.
            const bool changed = box->spin(c.direction * c.step);
            EXPECT_EQ(text(), c.after);
            EXPECT_EQ(changed, std::string(c.before) != c.after);
        }
    }

    TEST_F(EditboxNumberTest, SpinningIsOneUndoableChangeWithTheCaretAtTheEnd)
    {
        box->range_set(0, 100);
        box->text_set("41");
        // The caret starts at 0 so that finding it at 2 afterwards proves that the spin moved it.
        box->caret_move(0, true);
        EXPECT_TRUE(box->spin(1));
        EXPECT_EQ(text(), "42");
        EXPECT_EQ(box->caret, 2);
        // One undo has to bring back the whole old number. If replacing "41" by "42" were recorded
        // as a deletion and an insertion, this call would stop between the two.
        EXPECT_TRUE(box->undo());
        EXPECT_EQ(text(), "41");
    }

    TEST_F(EditboxNumberTest, SpinningTheIntegerAtTheEndKeepsItsDigits)
    {
        struct Case {
            const char* before;
            double delta;
            const char* after;
        };
        // The digits keep their width, with leading zeros filled in: "x009" less 1 is "x008". They
        // grow only when the number needs it, as from "99" to "100". A text without digits at its
        // end counts as 0, so "file" becomes "file1".
        const Case cases[] = {
            { "file09", 1, "file10" },
            { "file", 1, "file1" },
            { "x009", -1, "x008" },
            { "a9", -2, "a7" },
            { "Track 99", 1, "Track 100" },
        };
        // The kind has to be chosen before the loop, because spin() goes by it: here it reads the
        // digits at the end and leaves the words before them alone.
        box->spin_buttons_add(EDITBOX_SPIN_TRAILING_INTEGER);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.before);
            box->text_set(c.before);
            box->spin(c.delta);
            EXPECT_EQ(text(), c.after);
        }
        // A UTF-16 field stays UTF-16 and keeps what a code page could not hold.
        box->text_set_wide(u"\u4E2D7");
        box->spin(1);
        String wide;
        box->text_wide_get(wide);
        EXPECT_TRUE(box->wide_is());
        EXPECT_EQ(std::u16string(wide.data_wide(), size_t(wide.length_wide())), u"\u4E2D8");
    }

    TEST_F(EditboxNumberTest, SpinningADateMovesItByDays)
    {
        struct Case {
            const char* before;
            double delta;
            const char* after;
        };
        // The days carry over months and years: 12/30 plus 7 passes the year's end on the second
        // day and reaches 01/06. 2024 is a leap year, so the day before 03/01 is 02/29. A time
        // after the date is carried along unchanged.
        const Case cases[] = {
            { "12/14/2026", 1, "12/15/2026" },
            { "12/30/2026", 7, "01/06/2027" },
            { "03/01/2024", -1, "02/29/2024" },
            { "02/28/2024 23:10:05", 1, "02/29/2024 23:10:05" },
            { "not a date", 1, "not a date" },
            { "", 1, "" },
        };
        box->spin_buttons_add(EDITBOX_SPIN_DATE);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.before);
            box->text_set(c.before);
            // The rows with no date in them, the empty text included, expect false and an
            // untouched text; a date field does not start from today when it is spun.
            EXPECT_EQ(box->spin(c.delta), std::string(c.before) != c.after);
            EXPECT_EQ(text(), c.after);
        }
        // Setting the kind back by hand leaves the buttons in place. The text "7" is one that a
        // number field would spin, so the refusal comes from the kind alone.
        box->spin_kind = EDITBOX_SPIN_NONE;
        box->text_set("7");
        EXPECT_FALSE(box->spin(1)) << "no spin kind changes nothing";
    }

    TEST_F(EditboxNumberTest, PlusAndMinusKeysSpinAndMinusStartsANegativeNumber)
    {
        box->input_type_set(1);
        box->range_set(0, 10);
        box->text_set("5");
        box->caret_move(1, true);
        // key_down() returns true for a key the editbox has dealt with, whether or not the text
        // changed; the refused letter below returns true as well.
        EXPECT_TRUE(box->key_down('+', 0));
        EXPECT_EQ(text(), "6");
        EXPECT_TRUE(box->key_down('a', 0)) << "a refused letter beeps";
        EXPECT_EQ(text(), "6");
        // The start of the text is where '-' would be typed as a sign if the field took negative
        // numbers. Here it lowers the 6 to 5 instead.
        box->caret_move(0, true);
        EXPECT_TRUE(box->key_down('-', 0)) << "digits only: '-' always spins";
        EXPECT_EQ(text(), "5");

        // A field that takes negative numbers types '-' at its start and spins elsewhere.
        box->input_type_set(0);
        // The same key now has two meanings. In the empty text '-' is typed, then '3' makes "-3",
        // and with the caret behind the digits the next '-' spins to "-4".
        box->range_set(-5, 5);
        box->text_set("");
        EXPECT_TRUE(box->key_down('-', 0));
        EXPECT_EQ(text(), "-");
        EXPECT_TRUE(box->key_down('3', 0));
        EXPECT_TRUE(box->key_down('-', 0));
        EXPECT_EQ(text(), "-4");
        // The first of these two presses reaches -5 and the second is held there, yet both count
        // as taken.
        EXPECT_TRUE(box->key_down('-', 0));
        EXPECT_TRUE(box->key_down('-', 0));
        EXPECT_EQ(text(), "-5") << "held at the minimum";

        // Without spin buttons '+' is a character; a single-line field ignores the wheel.
        EditboxControl plain;
        attach(plain);
        // This editbox was given neither a range nor spin buttons, so '+' has nothing to spin and
        // goes through as typed text.
        plain.key_down('+', 0);
        String typed;
        plain.text_narrow_get(typed);
        EXPECT_STREQ(typed.data(), "+");
        EXPECT_FALSE(box->wheel(5, 5, 1.0));
        EXPECT_EQ(text(), "-5");
    }

    TEST_F(EditboxNumberTest, RangeMakesTwoRepeatingSpinButtonsAtTheRightEdge)
    {
        box->text_set("3");
        box->range_set(0, 9);
        // A repeated call must reuse the first pair of buttons; otherwise a changed range would
        // add two more each time.
        box->range_set(0, 9);
        ASSERT_EQ(box->feature_button_count(), 2) << "the buttons are made once";
        EXPECT_TRUE(box->edit_flags2 & editbox_flags2::SPIN_BUTTONS);
        // The up button is added first and so has index 0. spin_up and spin_down point at the same
        // objects that the list of feature buttons holds.
        EXPECT_EQ(box->spin_up, box->feature_button_get(0));
        EXPECT_EQ(box->spin_down, box->feature_button_get(1));
        EXPECT_EQ(box->spin_up->command_get(BUTTON_CLICK), editbox_command::SPIN_UP);
        EXPECT_EQ(box->spin_down->command_get(BUTTON_CLICK), editbox_command::SPIN_DOWN);
        EXPECT_EQ(box->spin_up->parent_control_get(), box.get());
        EXPECT_EQ(box->spin_up->window_get(), window.get());
        EXPECT_TRUE(box->spin_up->visible_get());

        // The button rectangles are read only after a layout, which is what places them.
        box->layout();
        const Rect up = box->spin_up->bounds_get(), down = box->spin_down->bounds_get();
        EXPECT_EQ(box->buttons_rect.left, up.left) << "the buttons' area holds both buttons";
        EXPECT_EQ(box->buttons_rect.right, down.right);
        // Rectangles include their right and bottom pixel, so neighbours must differ by at least
        // one: with equal values the two buttons would share a column.
        EXPECT_LT(up.right, down.left) << "the last button stands at the right edge";
        EXPECT_LE(down.right, box->bounds_get().right);
        EXPECT_LT(box->text_rect_get().right, up.left) << "the text stops before the buttons";

        // A press on the up button spins at once (the button repeats while held).
        box->mouse_left_down((up.left + up.right) / 2, (up.top + up.bottom) / 2, 0);
        EXPECT_EQ(text(), "4");
        EXPECT_TRUE(box->spin_up->down_get());
        // The release only lets the button up. The press has already made 4 out of 3, and the
        // SPIN_DOWN command sent next takes it back to 3.
        box->mouse_left_up((up.left + up.right) / 2, (up.top + up.bottom) / 2, 0);
        EXPECT_FALSE(box->spin_up->down_get());
        EXPECT_TRUE(box->command_dispatch(editbox_command::SPIN_DOWN, 0, box->spin_down));
        EXPECT_EQ(text(), "3");
        box->edit_flags |= editbox_flags::READ_ONLY;
        box->command_dispatch(editbox_command::SPIN_UP, 0, box->spin_up);
        EXPECT_EQ(text(), "3") << "a read-only field does not spin";
        box->edit_flags &= ~editbox_flags::READ_ONLY;

        // Disabling the editbox disables its buttons; a copy has buttons of its own.
        box->enabled_set(false);
        EXPECT_FALSE(box->spin_up->enabled_get());
        box->enabled_set(true);
        // A copy that took over the pointers would steer the buttons of the first editbox. Its
        // spin_up must therefore be its own entry 0 with the copy as parent, while plain settings
        // such as the maximum come across as values.
        EditboxControl copy(*box);
        ASSERT_EQ(copy.feature_button_count(), 2);
        EXPECT_EQ(copy.spin_up, copy.feature_button_get(0));
        EXPECT_NE(copy.spin_up, box->spin_up);
        EXPECT_EQ(copy.spin_up->parent_control_get(), &copy);
        EXPECT_DOUBLE_EQ(copy.maximum, 9);
    }

    TEST_F(EditboxNumberTest, FeatureButtonsFollowTheTextAndStandBelowAMultiLineText)
    {
        ButtonControl* copy = box->copy_button_add(0);
        EXPECT_STREQ(copy->text_get().data(), "Copy");
        EXPECT_FALSE(copy->enabled_get()) << "nothing to copy yet";
        box->text_set("abc");
        EXPECT_TRUE(copy->enabled_get()) << "setting a text enables it";
        box->layout();
        EXPECT_LT(box->text_rect_get().right, copy->bounds_get().left);
        // The click goes to the editbox at the middle of the button, not to the button itself, so
        // this also covers the passing on of mouse events.
        box->mouse_left_click((copy->bounds_get().left + copy->bounds_get().right) / 2, 5, 0);
        String clip;
        wnd::clipboard_text_get(clip);
        EXPECT_STREQ(clip.data(), "abc") << "the click reached the button";

        ButtonControl* hidden = box->feature_button_add(
            String("Hidden"), 11000, String(), editbox_feature::HIDDEN, nullptr, String());
        // Hiding and showing the editbox takes its buttons along. Showing must not simply turn all
        // of them on, or an entry with the HIDDEN flag would appear.
        box->shown_set(false);
        box->shown_set(true);
        EXPECT_TRUE(copy->visible_get());
        EXPECT_FALSE(hidden->visible_get()) << "a hidden entry stays out when the editbox shows again";

        box->multi_line_set(true);
        EXPECT_EQ(box->buttons_place, 1);
        // The box gets a known height of 100 pixels before the layout, so that there is room for
        // the text and a row under it.
        box->rect_set(Rect(0, 0, 199, 99));
        box->layout();
        EXPECT_GT(copy->bounds_get().top, box->text_rect_get().bottom) << "in a row below the text";
        EXPECT_GT(box->height_preferred_get(200), 0);
    }

    // The stock feature buttons besides Copy: Paste, Print, Reset and Save, each with its caption (none for
    // Reset in the picture-only style) and command; those that need a text wait for one, and a click on
    // Reset empties the editbox, one on Paste inserts the clipboard.
    TEST_F(EditboxNumberTest, StockFeatureButtonsPastePrintResetAndSave)
    {
        struct Made {
            ButtonControl* button;
            const char* caption;
            int32_t command;
            bool needs_text;
        };
        // Braced initialisers are evaluated in order, so the buttons are added as listed; the
        // clicks below pick Paste as made[0] and Reset as made[2].
        const std::vector<Made> made = {
            { box->paste_button_add(), "Paste", editbox_command::PASTE, false },
            { box->print_button_add(), "Print", editbox_command::PRINT, true },
            { box->reset_button_add(3), "", editbox_command::CLEAR, true },
            { box->save_button_add(), "Save", editbox_command::SAVE_AS, true },
        };
        // This second Reset button is there only for its caption. It is not in the table but takes
        // space in the row, which is why the row has to hold five buttons.
        EXPECT_STREQ(box->reset_button_add(0)->text_get().data(), "Reset");
        for (const Made& m : made) {
            SCOPED_TRACE(m.command);
            EXPECT_STREQ(m.button->text_get().data(), m.caption);
            EXPECT_EQ(m.button->command_get(BUTTON_CLICK), m.command);
            // Paste is the one entry in the table that is enabled while the editbox is empty.
            EXPECT_EQ(m.button->enabled_get(), !m.needs_text) << "an empty editbox";
        }
        box->text_set("12");
        for (const Made& m : made)
            EXPECT_TRUE(m.button->enabled_get()) << m.command;
        // Room for the text and the five buttons in one row.
        box->rect_set(Rect(0, 0, 799, 29));
        box->layout();
        // This has to hold before any click: a button squeezed to no width has no middle to hit,
        // and the click would land elsewhere.
        for (const Made& m : made)
            ASSERT_GT(m.button->bounds_get().width(), 1) << m.command;
        auto click = [&](ButtonControl* button) {
            box->mouse_left_click((button->bounds_get().left + button->bounds_get().right) / 2,
                (button->bounds_get().top + button->bounds_get().bottom) / 2, 0);
        };
        click(made[2].button);
        EXPECT_STREQ(box->text_get().data(), "");
        // The clipboard is filled after Reset has emptied the editbox, so the pasted "34" is the
        // whole text.
        wnd::clipboard_text_set(String("34"), 0);
        click(made[0].button);
        EXPECT_STREQ(box->text_get().data(), "34");
    }

    TEST_F(EditboxNumberTest, NumberAtAPositionTakesTheWholeNumberWithItsSign)
    {
        struct Case {
            const char* text;
            int32_t position;
            double number;
        };
        // Positions count from 0. In "abc -12.5 def" the number covers 4 to 8, so 6 is its digit 2
        // and 9 the space behind it. In "x 1,234 y" position 4 lies after the comma, and the
        // digits on both sides are still read as one number.
        const Case cases[] = {
            { "abc -12.5 def", 6, -12.5 }, // inside the number
            { "abc -12.5 def", 9, -12.5 }, // just after it
            { "x 1,234 y", 4, 1234 },
            { "5+3", 1, 3 }, // on a sign: the number that follows
            { "42", 99, 42 }, // clamped into the text
            { "none", 2, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            box->text_set(c.text);
            EXPECT_DOUBLE_EQ(box->number_at_get(c.position), c.number);
        }
        box->text_set("width 12.5 cm");
        // The selection covers just the "12" of "12.5"; number_get() widens it to the whole number
        // instead of reading the selected characters alone.
        box->selection_set(6, 8);
        EXPECT_DOUBLE_EQ(box->number_get(), 12.5);
    }

    TEST_F(EditboxNumberTest, IntegerToolsChangeTheNumberAtTheCaretOrSelection)
    {
        box->text_set("page 9 of 12");
        box->caret_move(5, true);
        EXPECT_TRUE(box->integer_add(1));
        EXPECT_EQ(text(), "page 10 of 12");
        EXPECT_EQ(box->caret, 5) << "the caret goes to the number's start";
        // After the first change the text is one character longer, so the last number now stands
        // at 11 to 13. Taking 13 from 12 gives -1: the integer tools know no lower limit.
        box->selection_set(11, 13);
        EXPECT_TRUE(box->integer_add(-13));
        EXPECT_EQ(text(), "page 10 of -1");
        box->caret_move(2, true);
        box->selection_clear();
        EXPECT_FALSE(box->integer_add(1)) << "no number at the caret";
        box->edit_flags |= editbox_flags::READ_ONLY;
        // The caret is back on the 10, a place where the call would succeed in an editable field,
        // so the refusal is due to READ_ONLY.
        box->caret_move(5, true);
        EXPECT_FALSE(box->integer_add(1));
        EXPECT_EQ(text(), "page 10 of -1");
    }

    TEST_F(EditboxNumberTest, InputTypesAndRangesDropToolsThatMakeNoSense)
    {
        box->input_type_set(4);
        EXPECT_EQ(box->input_type, 4);
        // Masking and comparing with the same value demands that both bits are set; a plain truth
        // test would pass with one of them.
        EXPECT_EQ(box->edit_flags & 0x80100000u, 0x80100000u);
        EXPECT_TRUE(box->edit_flags2 & editbox_flags2::NO_CALCULATOR);
        EXPECT_TRUE(box->edit_flags2 & editbox_flags2::NO_INTEGER_STEP);
        EXPECT_TRUE(box->edit_flags2 & editbox_flags2::NO_SPELL_CHECK);

        EditboxControl number;
        // Unlike range_set(), which also makes the buttons, this call sets only the range, the
        // spin kind and the flags checked below.
        number.number_range_set(1, 5);
        EXPECT_EQ(number.spin_kind, EDITBOX_SPIN_NUMBER);
        EXPECT_EQ(number.feature_button_count(), 0) << "a range alone makes no buttons";
        EXPECT_EQ(number.edit_flags2 & 0x80103u, 0x80103u);
        EXPECT_EQ(number.edit_flags & 0x80180000u, 0x80180000u);
    }

} // namespace

namespace {

    // The fakes are plain functions without a context argument, so what the calculator was given
    // is passed to the tests through these variables. They hold the values of the latest call.
    double g_seed = 0;
    bool g_editable = false;

    // Returning true means that a result was chosen. 42.25 has an exact binary value, so its text
    // is exactly "42.25".
    bool calculator_fake(Window*, double seed, bool editable, double& result)
    {
        g_seed = seed;
        g_editable = editable;
        result = 42.25;
        return true;
    }

    bool calendar_fake(Window*, const DateTime& start, bool, String& chosen)
    {
        // Handing the start date straight back makes the text show which date the calendar was
        // opened with. The year comes out with four digits, as in "03/04/2025".
        chosen = start.format("mm/dd/yy");
        return true;
    }

    class EditboxToolsTest : public EditboxFixture {
    protected:
        void TearDown() override
        {
            // The installed functions are shared by all editboxes and outlive a test. Left in
            // place, they would break the calculator test, which begins with none installed.
            editbox_calculator_set(nullptr);
            editbox_calendar_set(nullptr);
            EditboxFixture::TearDown();
        }
    };

    TEST_F(EditboxToolsTest, CalculatorStartsWithTheNumberAndPutsItsResultBack)
    {
        box->text_set("12.5");
        EXPECT_FALSE(box->calculator_show()) << "no calculator installed";
        EXPECT_TRUE(box->key_down('L', INPUT_CTRL)) << "Ctrl+L beeps then";
        editbox_calculator_set(calculator_fake);
        box->caret_move(4, true);
        EXPECT_TRUE(box->key_down('L', INPUT_CTRL));
        EXPECT_DOUBLE_EQ(g_seed, 12.5);
        EXPECT_TRUE(g_editable);
        EXPECT_EQ(text(), "42.25") << "a single-line field takes the result as its whole text";
        EXPECT_EQ(box->caret, 0);
        EXPECT_TRUE(box->undo());
        EXPECT_EQ(text(), "12.5");

        box->multi_line_set(true);
        box->text_set("sum: 3 + 4");
        box->selection_set(5, 10);
        EXPECT_TRUE(box->calculator_show());
        // The selected "3 + 4" is not worked out: the calculator starts with the first number in
        // it, 3.
        EXPECT_DOUBLE_EQ(g_seed, 3);
        EXPECT_EQ(text(), "sum: 42.25") << "a multi-line text gets it in place of the selection";

        box->edit_flags |= editbox_flags::READ_ONLY;
        // text_set() still works on a read-only field; the flag holds back the user's changes, not
        // the program's.
        box->text_set("7");
        EXPECT_TRUE(box->calculator_show());
        EXPECT_FALSE(g_editable);
        EXPECT_EQ(text(), "7") << "a read-only field only shows its number";
        // READ_ONLY is taken off first so that the refusal below can come only from NO_CALCULATOR.
        box->edit_flags &= ~editbox_flags::READ_ONLY;
        box->edit_flags2 |= editbox_flags2::NO_CALCULATOR;
        EXPECT_FALSE(box->calculator_show());
    }

    TEST_F(EditboxToolsTest, CalendarInsertsTheChosenDate)
    {
        editbox_calendar_set(calendar_fake);
        box->text_set("due 03/04/2025");
        // The range 4 to 14 is the ten characters of the date. Had the calendar opened with
        // today's date, that date would have replaced it.
        box->selection_set(4, 14);
        EXPECT_TRUE(box->calendar_show());
        EXPECT_EQ(text(), "due 03/04/2025") << "the selected date is where the calendar starts";
        box->text_set("x");
        box->caret_move(1, true);
        EXPECT_TRUE(box->key_down('D', INPUT_CTRL));
        DateTime today;
        today.set_now();
        EXPECT_EQ(text(), "x" + std::string(today.format("mm/dd/yy").data())) << "not a date: today";
    }

} // namespace

} // namespace editbox_number_test
