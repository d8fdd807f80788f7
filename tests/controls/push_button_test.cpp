// The push button: clicks by mouse and keys, the mnemonic and balloon text of its caption, the command
// chosen by the modifiers, toggling, the hover animation and its face.

#include "framework/controls/push_button.h"
#include "framework/drawing/interface_colors.h"
#include "framework/os/window/clock.h"
#include "framework/window/keyboard.h"
#include "tests/controls/buttons_fixture.h"

namespace push_button_test {

namespace {

    using namespace control_state;
    using Lines = std::vector<std::string>;

    // The number is also spelled out in expected journal lines such as "command 24711", so a new
    // value has to be changed there too.
    constexpr int32_t OK_COMMAND = 24711;

    // Hosts one button in a visible window that writes what it hears into the journal. Input goes
    // in through the window's routing or straight to the button, and the journal lines show what
    // came out.
    class PushButtonTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<ButtonHost>(journal);
            ASSERT_TRUE(window->open_visible());
            button = std::make_unique<ButtonControl>();
            button->window_set(window.get());
            button->shown_set(true);
            // Edges are inclusive, so the button is 80 by 30 pixels. The tests use 20,20 as a
            // point inside it and 200,150 as one outside.
            button->rect_set(Rect(10, 10, 89, 39));
            button->layout();
            button->command_set(BUTTON_CLICK, OK_COMMAND);
            // Drops whatever the set-up wrote, because several tests compare the whole list of
            // lines.
            journal.clear();
        }
        void TearDown() override
        {
            // The button was given a raw pointer to the window, so it goes first.
            button.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        void press(int32_t x, int32_t y) { window->mouse_button_route(x, y, 0); }
        // With the default flag the release completes a click. Passing 0 gives a release that does
        // not count as one.
        void release(int32_t x, int32_t y, uint32_t extra = MOUSE_EVENT_CLICK)
        {
            window->mouse_button_route(x, y, MOUSE_EVENT_RELEASED | extra);
        }
        int commands_heard() const
        {
            // Compares whole lines, so "window command 24711" or the line of another command is
            // not counted.
            return int(std::count(
                journal.lines.begin(), journal.lines.end(), "command " + std::to_string(OK_COMMAND)));
        }

        // Declared before the window that writes into it, so it is destroyed after it.
        Journal journal;
        std::unique_ptr<ButtonHost> window;
        std::unique_ptr<ButtonControl> button;
    };

    TEST_F(PushButtonTest, ClickInsidePostsTheCommandOnce)
    {
        press(20, 20);
        EXPECT_TRUE(button->down_get());
        // The release point differs from the press point, but both lie inside the button, so a
        // small drift still makes a click.
        release(25, 22);
        EXPECT_FALSE(button->down_get());
        EXPECT_EQ(commands_heard(), 1);
        // The order matters as well: the window hears of the press and the click before the
        // command is sent.
        EXPECT_EQ(journal.lines, Lines({ "button down", "button pressed", "command 24711" }));
    }

    TEST_F(PushButtonTest, ReleaseOutsideIsNoClick)
    {
        // The pointer has to be inside first, so that the later move to 200,150 is seen as leaving
        // the button.
        window->mouse_move_route(20, 20, 0x8);
        press(20, 20);
        release(200, 150);
        // The capture holder, or whoever reports the click, gives a point away from the button.
        button->mouse_left_click(200, 150, 0);
        EXPECT_EQ(commands_heard(), 0);
        // Leaving the button ends the press.
        window->mouse_move_route(200, 150, 0);
        EXPECT_FALSE(button->down_get());
        EXPECT_EQ(commands_heard(), 0);
    }

    TEST_F(PushButtonTest, WindowHookMayConsumeTheClick)
    {
        // The same press and release give one command when the hook does not consume the click.
        window->consume_button = true;
        press(20, 20);
        release(20, 20);
        EXPECT_EQ(commands_heard(), 0);
    }

    TEST_F(PushButtonTest, SpaceAndEnterPressTheFocusedButton)
    {
        // The window passes keys on to the control with the focus, so without this the keys would
        // not reach the button.
        ASSERT_TRUE(window->focus_set(button.get(), false));
        EXPECT_TRUE(window->key_char(KEY_SPACE, 0));
        EXPECT_EQ(commands_heard(), 1);
        EXPECT_TRUE(window->key_char(KEY_ENTER, 0));
        // The count adds up over the test: one for Space and one more for Enter.
        EXPECT_EQ(commands_heard(), 2);
        // With a modifier the key is not the button's.
        EXPECT_FALSE(button->key_down(KEY_SPACE, 2));
        EXPECT_EQ(commands_heard(), 2);
        // A refused key must not leave the button looking pressed.
        EXPECT_FALSE(button->down_get());
    }

    TEST_F(PushButtonTest, BackquoteMarksTheMnemonic)
    {
        struct Case {
            const char* text;
            int32_t accelerator;
            const char* markup;
            const char* title;
        };
        const Case cases[] = {
            { "`OK", 'O', "\\UO\\uK", "OK" },
            { "`save", 'S', "\\Us\\uave", "save" },
            { "Save`", 0, "Save`", "Save" },
            { "A`-B", 0, "A`-B", "A-B" },
            { "Plain", 0, "Plain", "Plain" },
        };
        for (const Case& c : cases) {
            // A fresh button without a window is enough, as the caption is worked out when the
            // text is set.
            ButtonControl b;
            ASSERT_TRUE(b.text_set(c.text));
            EXPECT_EQ(b.accelerator_get(), c.accelerator) << c.text;
            EXPECT_STREQ(b.caption_markup_get().data(), c.markup) << c.text;
            EXPECT_STREQ(b.balloon_title_get().data(), c.title) << c.text;
            // The text itself comes back as it was given, backquote included.
            EXPECT_STREQ(b.text_get().data(), c.text);
        }
    }

    TEST_F(PushButtonTest, TypingTheMnemonicClicks)
    {
        button->text_set("`OK");
        // The window decides which modifiers go with a mnemonic, so they are asked for and not
        // fixed here.
        const uint32_t mods = window->mnemonic_modifiers_get();
        // A lower-case 'o' matches the accelerator 'O'.
        EXPECT_TRUE(window->key_char('o', mods));
        EXPECT_EQ(commands_heard(), 1);
        button->enabled_set(false);
        // Called directly on the disabled button, which answers false so that the key counts as
        // not handled.
        EXPECT_FALSE(button->hotkey_pressed('O'));
        EXPECT_EQ(commands_heard(), 1);
    }

    TEST_F(PushButtonTest, SeparatorSplitsLabelAndBalloonText)
    {
        // The part before ~!~ becomes the caption and the part after it the balloon text. Mnemonic
        // and title come from the caption part alone.
        button->text_set("`Apply~!~Applies the changes");
        EXPECT_STREQ(button->text_get().data(), "`Apply");
        EXPECT_STREQ(button->tips_get().data(), "Applies the changes");
        EXPECT_STREQ(button->balloon_title_get().data(), "Apply");
        EXPECT_EQ(button->accelerator_get(), 'A');

        ButtonControl wide;
        wide.text_set_wide(u"`Nein~!~Lehnt ab");
        EXPECT_EQ(wide.text_kind_get(), 2);
        EXPECT_EQ(wide.accelerator_get(), 'N');
        // Five characters: the backquote and the four letters of the caption. The separator
        // belongs to neither part.
        EXPECT_EQ(wide.text_get_wide().length_wide(), 5);
        EXPECT_EQ(wide.tips_get().length_wide(), 8);
        EXPECT_STREQ(wide.text_get_narrow().data(), "`Nein");
    }

    TEST_F(PushButtonTest, ModifiersChooseTheCommandUnlessBlocked)
    {
        button->command_set(BUTTON_SHIFT_CLICK, 24712);
        // Blocked mask 7: Shift+click does nothing.
        EXPECT_TRUE(button->mouse_left_click(20, 20, 1));
        // The blocked click answered true, yet neither the window hook nor a command was heard.
        EXPECT_TRUE(journal.lines.empty());
        // With nothing blocked, modifier 1 picks the Shift+click command 24712 in place of the
        // plain 24711.
        button->blocked_modifiers_set(0);
        button->mouse_left_click(20, 20, 1);
        EXPECT_EQ(journal.lines, Lines({ "button pressed", "command 24712" }));
        // No Ctrl+click command: the window hears of the click, no command is sent.
        journal.clear();
        button->mouse_left_click(20, 20, 2);
        // There is no fall-back to the plain click command when the modifier's own command is not
        // set.
        EXPECT_EQ(journal.lines, Lines({ "button pressed" }));
    }

    TEST_F(PushButtonTest, ParentMayHandleTheCommand)
    {
        // Answers true for the button's command, which ends the dispatch before the window
        // receives it as a plain "command" line.
        class Parent : public TestControl {
        public:
            using TestControl::TestControl;
            bool command_handle(int32_t id) override { return id == OK_COMMAND; }
        };
        Parent parent(journal, "parent");
        parent.window_set(window.get());
        parent.subcontrol_add(button.get());
        journal.clear();
        button->fire(0);
        EXPECT_EQ(
            journal.lines, Lines({ "window command 24711" })); // asked through command dispatch, then handled
    }

    TEST_F(PushButtonTest, StaysDownButtonTogglesOnEachPress)
    {
        button->flags_set(button_flags::STAYS_DOWN, true);
        press(20, 20);
        EXPECT_TRUE(button->down_get());
        // Release, pointer leaving and loss of focus must all leave the button down. It takes a
        // second press to lift it.
        release(20, 20, 0);
        button->mouse_leave();
        button->focus_changed(false);
        EXPECT_TRUE(button->down_get());
        press(20, 20);
        EXPECT_FALSE(button->down_get());
    }

    TEST_F(PushButtonTest, AutoRepeatFiresOnPressAndEndsWhenNothingIsHeld)
    {
        button->repeat_set(400, 100);
        press(20, 20);
        EXPECT_EQ(commands_heard(), 1); // at once
        // Tested as a bit, since other tick reasons may be set at the same time.
        EXPECT_TRUE(button->tick_reasons_get() & BUTTON_TICK_REPEAT);
        // The click that ends the press sends nothing more with auto-repeat.
        release(20, 20);
        EXPECT_EQ(commands_heard(), 1);
        EXPECT_FALSE(button->tick_reasons_get() & BUTTON_TICK_REPEAT);
        // Held down with no mouse button or key held, the next tick releases it.
        button->down_set(true, 0);
        // Setting the button down fires by itself when auto-repeat is on, which makes the second
        // command.
        EXPECT_EQ(commands_heard(), 2);
        // 500 is past both values given to repeat_set, so a repeat would be due. As nothing is
        // held, the tick lifts the button and the count stays at 2.
        clock().advance(500);
        button->tick();
        EXPECT_FALSE(button->down_get());
        EXPECT_EQ(commands_heard(), 2);
    }

    TEST_F(PushButtonTest, CopyKeepsCaptionCommandsAndSharedImage)
    {
        button->text_set("`Go~!~Starts");
        button->command_set(BUTTON_DOUBLE_CLICK, 24720);
        button->flags_set(button_flags::COPY_TEXT_OPTION, true);
        ButtonControl copy(*button);
        EXPECT_STREQ(copy.text_get().data(), "`Go");
        EXPECT_EQ(copy.accelerator_get(), 'G');
        EXPECT_EQ(copy.command_get(BUTTON_DOUBLE_CLICK), 24720);
        // The serial belongs to the object and is not taken over by the copy.
        EXPECT_NE(copy.serial_get(), button->serial_get());
        ButtonControl assigned;
        // Assigned from the copy and not from the first button, so the caption has to survive two
        // steps.
        assigned = copy;
        EXPECT_STREQ(assigned.caption_markup_get().data(), "\\UG\\uo");
        EXPECT_EQ(assigned.type_get(), CONTROL_TYPE_BUTTON);
    }

    TEST_F(PushButtonTest, DisabledButtonRefusesThePress)
    {
        button->enabled_set(false);
        press(20, 20);
        release(20, 20);
        EXPECT_FALSE(button->down_get());
        EXPECT_EQ(commands_heard(), 0);
    }

    TEST_F(PushButtonTest, PointerOverTheButtonMakesItHot)
    {
        window->mouse_move_route(20, 20, 0);
        EXPECT_TRUE(button->state_has(MOUSE_INSIDE));
        EXPECT_TRUE(button->hot_get());
        // 2 is brightening and 3 is fading. The settled states, 1 for full and 0 for none, are
        // reached as time passes.
        EXPECT_EQ(button->hover_state_get(), 2);
        EXPECT_TRUE(button->tick_reasons_get() & BUTTON_TICK_ANIMATION);
        window->mouse_move_route(200, 150, 0);
        EXPECT_FALSE(button->state_has(MOUSE_INSIDE));
        EXPECT_FALSE(button->hot_get());
        EXPECT_EQ(button->hover_state_get(), 3);
        // A disabled button does not light up.
        button->enabled_set(false);
        window->mouse_move_route(20, 20, 0);
        // The state was 3 before the button was disabled and is 0 now, although the clock was not
        // advanced.
        EXPECT_EQ(button->hover_state_get(), 0);
    }

    TEST_F(PushButtonTest, CopyTextOptionIsOfferedWithItsFlag)
    {
        Menu menu;
        button->context_menu_options(menu, { 0, 0 }, 0);
        EXPECT_EQ(menu.count(), 0);
        button->flags_set(button_flags::COPY_TEXT_OPTION, true);
        button->context_menu_options(menu, { 0, 0 }, 0);
        // Stops here on a wrong count, because the next line reads the first option.
        ASSERT_EQ(menu.count(), 1);
        EXPECT_EQ(menu.option_get(0)->command_id, COMMAND_COPY_TEXT);
    }

    TEST_F(PushButtonTest, HoverAnimationReachesFullBrightness)
    {
        button->hot_state_set(true);
        const uint32_t start = os::tick_count_get();
        EXPECT_EQ(button->hover_state_get(), 2);
        // The factor is worked out for the time passed in, so the clock need not move. At 100 it
        // lies part of the way from 1.0 to 1.14.
        const double early = button->hover_factor_get(start + 100);
        EXPECT_GT(early, 1.0);
        EXPECT_LT(early, 1.14);
        EXPECT_DOUBLE_EQ(button->hover_factor_get(start + 300), 1.14);
        // Asking for the factor also moves the state on: the query at 300 took it from 2 to 1.
        EXPECT_EQ(button->hover_state_get(), 1);
        button->hot_state_set(false);
        EXPECT_EQ(button->hover_state_get(), 3);
        EXPECT_DOUBLE_EQ(button->hover_factor_get(os::tick_count_get() + 600), 1.0);
        EXPECT_EQ(button->hover_state_get(), 0);
        // Without the animation the state jumps.
        button->flags_set(button_flags::NO_HOVER_ANIMATION, true);
        button->hot_state_set(true);
        EXPECT_EQ(button->hover_state_get(), 1);
    }

    TEST_F(PushButtonTest, FaceIsDrawnWithTheDefaultFrame)
    {
        PaintCanvas plain(Size { 100, 50 });
        button->paint(plain.canvas);
        EXPECT_NE(plain.at(50, 12), 0xFF00FFu); // the surface covers the bounds
        EXPECT_EQ(plain.at(5, 5), 0xFF00FFu); // nothing outside
        // A point on the left edge at mid-height, kept for comparison with the same point once the
        // default frame is drawn.
        const uint32_t edge = plain.at(10, 25);

        button->default_set(true);
        PaintCanvas framed(Size { 100, 50 });
        button->paint(framed.canvas);
        // The expected colour is read from the interface colours, so the check does not depend on
        // one fixed value.
        EXPECT_EQ(framed.at(10, 25), interface_color_get(78).value());
        EXPECT_NE(edge, framed.at(10, 25));
    }

    TEST_F(PushButtonTest, GlyphSitsBesideTheCaption)
    {
        button->text_set("Play");
        button->icon_set(5);
        EXPECT_TRUE(button->picture_shown_is());
        // The picture and text rectangles are worked out by layout, so it has to run again after
        // each change.
        button->layout();
        EXPECT_LT(button->picture_rect_get().right, button->text_rect_get().left);
        button->picture_position_set(1);
        button->layout();
        EXPECT_LT(button->picture_rect_get().bottom, button->text_rect_get().top);
        // A picture above adds its size to the preferred height.
        const int32_t above = button->height_preferred_get(0);
        button->icon_set(0);
        // Icon 0 takes the picture away, which leaves the height of the caption alone.
        EXPECT_GT(above, button->height_preferred_get(0));
    }

} // namespace

} // namespace push_button_test
