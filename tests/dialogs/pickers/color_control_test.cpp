// The colour field (value formats both ways, black for what is not a colour, the undo list, the
// context menu, keys, the clipboard, notifications) and the colour picker (fields kept in step, paste,
// undo history, the guard against clicks right after opening, F6, and runs ended by posted commands).

#include "framework/core/var_list.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/color_control.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/os/window/clock.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"
#include "tests/controls/controls_fixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// command_dispatch.h.
bool interface_command_handle(WindowBase* window, int32_t id);

namespace color_control_test {

namespace {

    constexpr int32_t CHANGE_COMMAND = 30501;
    // The window layer's colour picker command (its header's command list clashes with the controls').
    constexpr int32_t COMMAND_COLOR_PICKER = 11302;

    // Counts the two ways a field tells of a change: the direct call color_control_changed, and
    // the change command, which is posted and so arrives only when messages are pumped.
    class ColorHost : public HostWindow {
    public:
        using HostWindow::HostWindow;
        void color_control_changed(Control*) override { ++changes; }
        bool command(int32_t id, os::LParam argument) override
        {
            if (id == CHANGE_COMMAND)
                ++commands;
            // Counted or not, each command still goes on to HostWindow.
            return HostWindow::command(id, argument);
        }
        int32_t changes = 0;
        int32_t commands = 0;
    };

    std::string clip_text()
    {
        String text;
        wnd::clipboard_text_get(text);
        // A text without data becomes "", because a std::string must not be built from a null
        // pointer.
        return text.data() ? text.data() : "";
    }

    std::vector<std::string> menu_texts(ColorControl& field)
    {
        // A new menu is filled on each call, so the texts show what the field offers in its
        // present state. An option without text is kept as "", which leaves the places of the
        // others unchanged.
        Menu menu;
        field.context_menu_options(menu, Point { 0, 0 }, 0);
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu.count(); ++i)
            out.push_back(menu.option_get(i)->text_get().data() ? menu.option_get(i)->text_get().data() : "");
        return out;
    }

    class ColorFieldTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<ColorHost>(journal);
            ASSERT_TRUE(window->open_visible());
            field = std::make_unique<ColorControl>();
            field->window_set(window.get());
            field->shown_set(true);
            field->rect_set(Rect(0, 0, 119, 19));
            field->layout();
            // A text left by an earlier test could otherwise pass for one this test copied.
            wnd::clipboard_clear();
        }
        void TearDown() override
        {
            // The hook is a global and would reach into the next test. The field is destroyed
            // before the window, since it was given the window's address.
            color_picker_start_hook_set(nullptr);
            field.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        Journal journal;
        std::unique_ptr<ColorHost> window;
        std::unique_ptr<ColorControl> field;
    };

    // Red FF, green 88, blue 00 as a colour word (red in the low byte).
    constexpr uint32_t ORANGE = 0x0088FF;

    TEST_F(ColorFieldTest, ValueFormatsReadAndWrite)
    {
        // One format serves both directions: the value is read in it, and the resulting colour is
        // then written back in it.
        struct Case {
            int32_t format;
            Var in;
            uint32_t color;
            const char* text_out; // null: the value comes out as the number
        };
        // Texts name red first, while the colour word holds red in its low byte: "FF8800" gives
        // 0x0088FF, and the number 0x123456 comes out as "563412". Three digits are doubled, so
        // "F80" equals "FF8800". Numbers end at 0xFFFFFF; 0x1000000 and -1 give black.
        const Case cases[] = {
            { COLOR_VALUE_HEX, Var(String("FF8800")), ORANGE, "FF8800" },
            { COLOR_VALUE_HEX, Var(String("F80")), ORANGE, "FF8800" },
            { COLOR_VALUE_HEX, Var(String("ff8800")), ORANGE, "FF8800" },
            { COLOR_VALUE_HEX, Var(String("nonsense")), 0, "000000" },
            { COLOR_VALUE_HEX, Var(String("")), 0, "000000" },
            // Only six digits or three make a hex colour: a decimal text, or leading digits with more
            // after them, is no colour, not the first number read as the blue channel.
            { COLOR_VALUE_HEX, Var(String("40,90,160")), 0, "000000" },
            { COLOR_VALUE_HEX, Var(String("40")), 0, "000000" },
            { COLOR_VALUE_HEX, Var(String("12345")), 0, "000000" },
            { COLOR_VALUE_HEX, Var(String("FF88001")), 0, "000000" },
            { COLOR_VALUE_HEX, Var(String("FF8800;")), 0, "000000" },
            { COLOR_VALUE_DECIMAL, Var(String("255,136,0")), ORANGE, "255,136,0" },
            { COLOR_VALUE_DECIMAL, Var(String(" 1, 2 ,3")), 0x030201, "1,2,3" },
            { COLOR_VALUE_DECIMAL, Var(String("256,0,0")), 0, "0,0,0" },
            { COLOR_VALUE_DECIMAL, Var(String("1,2")), 0, "0,0,0" },
            { COLOR_VALUE_NUMBER, Var(int32_t(ORANGE)), ORANGE, nullptr },
            { COLOR_VALUE_NUMBER, Var(int32_t(0x1000000)), 0, nullptr },
            { COLOR_VALUE_NUMBER, Var(int32_t(-1)), 0, nullptr },
            { COLOR_VALUE_HEX, Var(int32_t(0x123456)), 0x123456, "563412" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.in.to_string().data() ? c.in.to_string().data() : "") + " format "
                + std::to_string(c.format));
            // Grey beforehand, so a black result must come from value_set and cannot be left over
            // from the case before.
            field->color_set(Color(0x777777u));
            field->value_format_set(c.format);
            // True for the unreadable values too: they set black and are not reported as a
            // failure.
            EXPECT_TRUE(field->value_set(c.in));
            EXPECT_EQ(field->color_get().value(), c.color);
            Var out;
            field->value_get(out);
            if (c.text_out) {
                EXPECT_EQ(out.kind(), VAR_STRING);
                EXPECT_STREQ(out.to_string().data(), c.text_out);
            } else {
                EXPECT_EQ(out.to_int(), int32_t(c.color));
            }
        }
    }

    TEST_F(ColorFieldTest, ColorsAboveTheRangeAreStoredAsBlack)
    {
        // The first number that no longer fits into three bytes.
        field->color_set(Color(0x1000000u));
        EXPECT_EQ(field->color_get().value(), 0u);
        field->color_set(COLOR_NONE);
        EXPECT_EQ(field->color_get().value(), 0u);
    }

    TEST_F(ColorFieldTest, UndoKeepsTheLastTenDistinctColors)
    {
        // Each change remembers the colour it leaves. Setting 1 to 11 leaves 0 to 10, eleven
        // colours for ten places, and 11 itself is the current colour and not in the list.
        for (uint32_t i = 1; i <= 11; ++i)
            field->color_set(Color(i));
        // Black (the first) fell out; 1..10 are kept, the most recent last.
        ASSERT_EQ(field->undo_list_get().size(), 10u);
        EXPECT_EQ(field->undo_list_get().front().value(), 1u);
        EXPECT_EQ(field->undo_list_get().back().value(), 10u);

        // A colour already in the list moves to the most recent place instead of being added again.
        field->color_set(Color(3u)); // remembers 11
        field->color_set(Color(4u)); // remembers 3 again
        std::vector<uint32_t> kept;
        for (Color c : field->undo_list_get())
            kept.push_back(c.value());
        // Setting 3 remembered 11 and pushed out 1. Setting 4 then remembered 3, which moved from
        // its old place to the end, so the list still holds ten.
        EXPECT_EQ(kept, (std::vector<uint32_t> { 2, 4, 5, 6, 7, 8, 9, 10, 11, 3 }));

        // Undo walks back without remembering the colour it leaves.
        field->undo_last();
        EXPECT_EQ(field->color_get().value(), 3u);
        field->undo_last();
        EXPECT_EQ(field->color_get().value(), 11u);
        // Each undo takes the colour it restores off the list: ten entries less 3 and 11. Were the
        // colour left behind remembered, the size would not shrink and a second undo would only
        // swap back.
        EXPECT_EQ(field->undo_list_get().size(), 8u);
    }

    TEST_F(ColorFieldTest, UndoEntryAppearsAfterTheFirstChange)
    {
        const std::vector<std::string> fresh = menu_texts(*field);
        const std::vector<std::string> expected
            = { "Choose color\tSpacebar", "Copy color\tCtrl+C", "Paste color\tCtrl+V" };
        // Only the last three entries are compared, so entries that come before them do not matter
        // here.
        EXPECT_EQ(std::vector<std::string>(fresh.end() - 3, fresh.end()), expected);
        EXPECT_EQ(std::count(fresh.begin(), fresh.end(), std::string("Undo\tCtrl+Z")), 0);
        field->color_set(Color(ORANGE));
        const std::vector<std::string> changed = menu_texts(*field);
        EXPECT_EQ(changed.back(), "Undo\tCtrl+Z");
        // The entries' commands reach the operations.
        EXPECT_TRUE(field->command_handle(COMMAND_COLOR_UNDO));
        // Black is what the field held before its only change.
        EXPECT_EQ(field->color_get().value(), 0u);
    }

    TEST_F(ColorFieldTest, ClipboardKeysCopyPasteAndUndo)
    {
        field->color_set(Color(ORANGE));
        EXPECT_TRUE(field->key_down('C', INPUT_CTRL));
        // The copied text has the hex form with red first, though the colour word is 0x0088FF.
        EXPECT_EQ(clip_text(), "FF8800");

        // A leading '#' and small letters are accepted in a pasted text.
        wnd::clipboard_text_set(String("#00ff00"), 0);
        EXPECT_TRUE(field->key_down('V', INPUT_CTRL));
        EXPECT_EQ(field->color_get().value(), 0x00FF00u);

        // Text that is not a colour changes nothing.
        wnd::clipboard_text_set(String("not a colour"), 0);
        // True means that the command was the field's to handle, not that the colour changed.
        EXPECT_TRUE(field->command_handle(COMMAND_COLOR_PASTE));
        EXPECT_EQ(field->color_get().value(), 0x00FF00u);

        // The refused paste added no undo step, so a single undo leads from green back to ORANGE.
        EXPECT_TRUE(field->key_down('Z', INPUT_CTRL));
        EXPECT_EQ(field->color_get().value(), ORANGE);
        // Keys that are not the field's answer false: C without Ctrl, Ctrl+Alt+C, which is no
        // copy, and Up, although Down opens the picker.
        EXPECT_FALSE(field->key_down('C', 0));
        EXPECT_FALSE(field->key_down('C', INPUT_CTRL | INPUT_ALT));
        EXPECT_FALSE(field->key_down(KEY_UP, 0));
    }

    TEST_F(ColorFieldTest, ChangesNotifyUnlessAskedNot)
    {
        field->change_command_set(CHANGE_COMMAND);
        field->color_set(Color(ORANGE));
        EXPECT_EQ(window->changes, 1);
        // With both flags the colour changes silently: the window's count stays at 1 and the undo
        // list keeps only the black of the first change.
        field->color_set(Color(0x10u), color_set_flags::NO_NOTIFY | color_set_flags::NO_UNDO);
        EXPECT_EQ(window->changes, 1);
        EXPECT_EQ(field->undo_list_get().size(), 1u);
        // The change command is posted, so it is counted only after the pump. One arrives, because
        // the silent change posted none.
        messages_pump();
        EXPECT_EQ(window->commands, 1);
    }

    TEST_F(ColorFieldTest, SwapExchangesAndRemembers)
    {
        ColorControl other;
        other.window_set(window.get());
        field->color_set(Color(ORANGE));
        other.color_set(Color(0x123456u));
        field->swap(other);
        EXPECT_EQ(field->color_get().value(), 0x123456u);
        EXPECT_EQ(other.color_get().value(), ORANGE);
        // Each field remembers its own former colour, so either side of a swap can be undone by
        // itself.
        EXPECT_EQ(field->undo_list_get().back().value(), ORANGE);
        EXPECT_EQ(other.undo_list_get().back().value(), 0x123456u);
        // This field dies at the end of the test while the window lives on until TearDown, so the
        // two are parted first.
        other.window_set(nullptr);
    }

    TEST_F(ColorFieldTest, ButtonTakesItsWidthAtTheRightEnd)
    {
        const Rect button = field->button_get().bounds_get();
        // Right edges belong to the rectangle: a field from 0 to 119 is 120 wide, the button ends
        // on its last column, and the swatch ends on the column just before the button.
        EXPECT_EQ(button.right, 119);
        EXPECT_EQ(field->swatch_rect_get().left, 0);
        EXPECT_EQ(field->swatch_rect_get().right + 1, button.left);
    }

    TEST_F(ColorFieldTest, ContentsExchangeStoresTheNumberAndLoadsWithUndo)
    {
        // The name is the key under which the field stores its value; the test writes to the same
        // key further down.
        field->name_set(String("Tint"));
        field->color_set(Color(ORANGE));
        VarList archive;
        archive.storing_set(true);
        EXPECT_TRUE(field->contents_exchange(archive));
        field->color_set(Color(0x123456u));
        // The same call works both ways: with storing on the field writes its colour, with storing
        // off it takes the stored one.
        archive.storing_set(false);
        EXPECT_TRUE(field->contents_exchange(archive));
        EXPECT_EQ(field->color_get().value(), ORANGE);
        // Loading counts as a change, so the colour it replaced can be brought back by undo.
        EXPECT_EQ(field->undo_list_get().back().value(), 0x123456u);
        // A stored number above the range loads as black.
        archive.int_write("Tint", 0x7FFFFFFF);
        EXPECT_TRUE(field->contents_exchange(archive));
        EXPECT_EQ(field->color_get().value(), 0u);
    }

    // ---- The picker ----

    std::function<void(ColorPickerWindow&)> g_on_start;
    // The installed hook is a plain function that captures nothing. It passes the window on to
    // g_on_start, whose lambda may capture a test's locals; that is why the tests empty g_on_start
    // before those locals go.
    void start_hook(ColorPickerWindow& window)
    {
        if (g_on_start)
            g_on_start(window);
    }

    TEST_F(ColorFieldTest, SpaceRunsThePickerOnceAndAcceptSetsTheColor)
    {
        int32_t runs = 0;
        g_on_start = [&](ColorPickerWindow& picker) {
            ++runs;
            // The hook runs inside the field's own call to the picker, so the field must already
            // report it as open.
            EXPECT_TRUE(field->picker_open_is());
            EXPECT_STREQ(picker.html_get().text_get().data(), "FF8800");
            // Laid out: the square map, the bar to its right, the buttons below.
            const Rect map = picker.map_get().bounds_get();
            EXPECT_GT(map.right, map.left);
            EXPECT_EQ(map.right - map.left, map.bottom - map.top);
            EXPECT_GT(picker.luminosity_bar_get().bounds_get().left, map.right);
            EXPECT_GT(picker.accept_get().bounds_get().top, map.bottom);
            // A second Space while the picker runs does nothing.
            EXPECT_TRUE(field->key_down(KEY_SPACE, 0));
            // The choice reaches the field only through Accept, which is posted so that it is
            // handled once the picker's run takes messages.
            picker.color_choose(Color(0x00FF00u));
            picker.command_post(COMMAND_PICKER_ACCEPT, 0);
        };
        color_picker_start_hook_set(start_hook);
        field->color_set(Color(ORANGE));
        // The key press returns only when the picker has ended, so the count and the new colour
        // can be checked straight away.
        EXPECT_TRUE(field->key_down(KEY_SPACE, 0));
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(field->picker_open_is());
        EXPECT_EQ(field->color_get().value(), 0x00FF00u);

        // Down opens it too; Cancel keeps the colour.
        g_on_start = [&](ColorPickerWindow& picker) {
            ++runs;
            // A different colour is chosen before Cancel, so the check shows that the choice was
            // dropped, not merely that nothing was chosen.
            picker.color_choose(Color(0x0000FFu));
            picker.command_post(COMMAND_PICKER_CANCEL, 0);
        };
        // Shift does not stop Down from opening the picker.
        EXPECT_TRUE(field->key_down(KEY_DOWN, INPUT_SHIFT));
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(field->color_get().value(), 0x00FF00u);
        // So does the button.
        field->button_get().fire(0);
        // The button ran the same lambda, whose Cancel again ended the picker.
        EXPECT_EQ(runs, 3);
        // The lambda holds a reference to runs, which ends with this test.
        g_on_start = nullptr;
    }

    TEST_F(ColorFieldTest, ViewerPickerRefusesAccept)
    {
        g_on_start = [](ColorPickerWindow& picker) {
            EXPECT_FALSE(picker.accept_get().enabled_get());
            // Accept comes first in the queue. Had it been obeyed, the run would have ended with
            // true; the false below shows that it was passed over and that Cancel ended the run.
            picker.command_post(COMMAND_PICKER_ACCEPT, 0);
            picker.command_post(COMMAND_PICKER_CANCEL, 0);
        };
        color_picker_start_hook_set(start_hook);
        Color color(ORANGE);
        EXPECT_FALSE(color_picker_run(window.get(), color, COLOR_PICKER_VIEWER));
        EXPECT_EQ(color.value(), ORANGE);
        g_on_start = nullptr;
    }

    TEST_F(ColorFieldTest, PickerCommandOpensAViewer)
    {
        int32_t runs = 0;
        g_on_start = [&](ColorPickerWindow& picker) {
            ++runs;
            EXPECT_FALSE(picker.accept_get().enabled_get());
            picker.command_post(COMMAND_PICKER_CANCEL, 0);
        };
        color_picker_start_hook_set(start_hook);
        // Connects the window layer's command to the picker; the command is then sent through the
        // general dispatcher and not through a colour field.
        color_picker_opener_install();
        EXPECT_TRUE(interface_command_handle(window.get(), COMMAND_COLOR_PICKER));
        EXPECT_EQ(runs, 1);
        g_on_start = nullptr;
    }

    // The picker is opened but not run, so the tests call its commands and handlers directly and
    // see the result at once, without a message loop.
    class ColorPickerTest : public ColorFieldTest {
    protected:
        void SetUp() override
        {
            ColorFieldTest::SetUp();
            picker = std::make_unique<ColorPickerWindow>();
            window->title_set(String("Caller"));
            ASSERT_TRUE(picker->open(window.get(), window.get()));
            // Gives each test black as the current colour and as a known entry of the history.
            picker->color_choose(Color(0u));
        }
        void TearDown() override
        {
            // The picker was opened with the window as its owner, so it goes before the base class
            // destroys that window.
            picker.reset();
            ColorFieldTest::TearDown();
        }
        // Replaces the field's text as typing does (the window hears of the change).
        void type(int32_t field_index, const char* text)
        {
            // This local name hides the colour field of the base class.
            EditboxControl& field = picker->number_get(field_index);
            field.text_set("");
            field.text_insert(String(text), 0, 0);
        }
        // Indices 0 to 2 are red, green and blue; 3 to 5 are hue, saturation and luminosity.
        std::string number(int32_t index) { return picker->number_get(index).text_get().data(); }
        std::unique_ptr<ColorPickerWindow> picker;
    };

    // The caller's title in its own form: narrow, or UTF-16 (as the main window's), which was left out.
    TEST_F(ColorPickerTest, TitleNamesTheCaller)
    {
        EXPECT_STREQ(picker->title_get().data(), "Color Picker - Caller");
        window->title_set_wide(String(u"Caller \u266b"));
        ColorPickerWindow wide_caller;
        ASSERT_TRUE(wide_caller.open(window.get(), window.get()));
        // Only one form of the title is set: with a caller titled in UTF-16 the narrow title stays
        // empty, so the name is not shown with lost characters.
        EXPECT_TRUE(wide_caller.title_get().is_empty());
        EXPECT_EQ(wide_caller.title_wide_get().compare_wide(String(u"Color Picker - Caller \u266b")), 0);
    }

    TEST_F(ColorPickerTest, TypingRedGreenBlueUpdatesTheOtherFields)
    {
        type(0, "255");
        type(1, "0");
        type(2, "0");
        // Red is the low byte of the colour word, while the HTML code below names it first.
        EXPECT_EQ(picker->color_get().value(), 0x0000FFu);
        EXPECT_STREQ(picker->html_get().text_get().data(), "FF0000");
        EXPECT_EQ(number(3), "0");
        EXPECT_EQ(number(4), "255");
        // Luminosity is the middle of the largest and smallest channel, (255 + 0) / 2, rounded
        // down to 127.
        EXPECT_EQ(number(5), "127");
        // The bar runs the other way round from the number field: its value is 255 less the
        // luminosity, here 128.
        EXPECT_EQ(picker->luminosity_bar_get().value_get(), 255 - 127);
        // Red is a common colour: the list shows it.
        EXPECT_GE(picker->common_get().current_index_get(), 0);

        // Hue, saturation and luminosity build the colour the other way.
        type(5, "0");
        // Luminosity 0 is black whatever hue and saturation say, and the red field follows down to
        // 0.
        EXPECT_EQ(picker->color_get().value(), 0u);
        EXPECT_EQ(number(0), "0");
        EXPECT_STREQ(picker->html_get().text_get().data(), "000000");

        // The HTML code parses; text that is not a colour changes nothing.
        picker->html_get().text_set("00f");
        // The text was set by the program, so the window is told of the change by a direct call.
        picker->editbox_changed(&picker->html_get());
        // "00f" is doubled to 0000FF, blue, which sits in the high byte of the colour word.
        EXPECT_EQ(picker->color_get().value(), 0xFF0000u);
        EXPECT_EQ(number(2), "255");
        picker->html_get().text_set("xyz");
        picker->editbox_changed(&picker->html_get());
        EXPECT_EQ(picker->color_get().value(), 0xFF0000u);
    }

    TEST_F(ColorPickerTest, PasteTakesAColorAndIgnoresOtherText)
    {
        wnd::clipboard_text_set(String("00FF00"), 0);
        EXPECT_TRUE(picker->command(COMMAND_PICKER_PASTE, 0));
        EXPECT_EQ(picker->color_get().value(), 0x00FF00u);
        wnd::clipboard_text_set(String("green, please"), 0);
        // The command is handled even when the text is refused; only the colour tells the
        // difference.
        EXPECT_TRUE(picker->command(COMMAND_PICKER_PASTE, 0));
        EXPECT_EQ(picker->color_get().value(), 0x00FF00u);
    }

    TEST_F(ColorPickerTest, UndoWalksBackAndWrapsAtTheOldest)
    {
        // The button may not be enabled while the history is empty; the other combinations are
        // allowed here.
        EXPECT_FALSE(picker->undo_button_get().enabled_get() && picker->history_get().empty());
        picker->color_choose(Color(0x1u));
        picker->color_choose(Color(0x2u));
        picker->color_choose(Color(0x3u));
        EXPECT_TRUE(picker->undo_button_get().enabled_get());
        std::vector<uint32_t> seen;
        for (int32_t i = 0; i < 5; ++i) {
            picker->command(COMMAND_PICKER_UNDO, 0);
            seen.push_back(picker->color_get().value());
        }
        // The history is 0, 1, 2, 3 with the cursor on 3. Undo moves the cursor down to 0 and then
        // wraps to 3. Entries stay in place, unlike in the field's undo list, where an undo uses
        // them up.
        EXPECT_EQ(seen, (std::vector<uint32_t> { 2, 1, 0, 3, 2 }));
    }

    TEST_F(ColorPickerTest, HistoryKeepsAHundredEntries)
    {
        // With the black from SetUp these are 151 colours, more than the history holds, so the
        // oldest fall out and 150 stays last.
        for (uint32_t i = 1; i <= 150; ++i)
            picker->color_choose(Color(i));
        EXPECT_EQ(int32_t(picker->history_get().size()), ColorPickerWindow::HISTORY_MAX);
        EXPECT_EQ(picker->history_get().back().value(), 150u);
        // The cursor is an index and stands on the newest entry. It has to stay within the history
        // when old entries are dropped.
        EXPECT_EQ(picker->history_cursor_get(), ColorPickerWindow::HISTORY_MAX - 1);
    }

    TEST_F(ColorPickerTest, MapClicksRightAfterOpeningAreIgnored)
    {
        // A map of 100 by 100 makes (0, 0) and (99, 99) its opposite corners.
        picker->map_get().rect_set(Rect(0, 0, 99, 99));
        // Opened just now, so the press and release below fall within the guard time and leave the
        // colour black.
        picker->opened_at_set(os::tick_count_get());
        picker->map_pressed(0, 0, 0);
        picker->map_released(0, 0);
        EXPECT_EQ(picker->color_get().value(), 0u);

        // Moves the opening back by 1000 ticks, past the guard, without making the test wait.
        picker->opened_at_set(os::tick_count_get() - 1000);
        picker->map_pressed(0, 0, 0); // hue 0, full saturation: red
        EXPECT_EQ(picker->color_get().value(), 0x0000FFu);
        picker->map_dragged(99, 99); // no saturation: grey, not recorded
        // Taken after the drag and before the release. The release does the recording, so a drag
        // through many colours costs one undo step.
        const size_t recorded = picker->history_get().size();
        EXPECT_EQ(picker->color_get().value(), 0x808080u);
        picker->map_released(99, 99);
        EXPECT_EQ(picker->history_get().size(), recorded + 1);
        // With a modifier key the click does nothing.
        picker->map_pressed(0, 0, INPUT_CTRL);
        // The corner clicked would have given red, so the unchanged grey shows that the press was
        // ignored.
        EXPECT_EQ(picker->color_get().value(), 0x808080u);
    }

    TEST_F(ColorPickerTest, F6CopiesTheBuildText)
    {
        picker->color_choose(Color(0x0000FFu));
        EXPECT_TRUE(picker->key_unhandled(key_function(6), 0));
        // The text lists red, green and blue in that order: the low byte 0xFF comes out as the
        // first number.
        EXPECT_EQ(clip_text(), "RGB32_BUILD(255,0,0)");
    }

    TEST_F(ColorPickerTest, ValuesAboveTheRangeAreIgnored)
    {
        picker->color_choose(Color(0x123456u));
        picker->color_choose(Color(0x1000000u));
        // The picker keeps its colour when given a number above the range, whereas the field's
        // color_set turns it into black.
        EXPECT_EQ(picker->color_get().value(), 0x123456u);
    }

} // namespace

} // namespace color_control_test
