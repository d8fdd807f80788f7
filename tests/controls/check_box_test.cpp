// Check boxes and radio buttons: the checked state as the control's value, notifications, clicks and
// keys, radio groups and arrow keys, handing on the focus, the alternative label and the box face.

#include "framework/controls/check_box.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/keyboard.h"
#include "tests/controls/buttons_fixture.h"

namespace check_box_test {

namespace {

    using namespace control_state;
    using Lines = std::vector<std::string>;

    // The box fills the first row of the window, and the journal is emptied at the end of SetUp,
    // so that a test sees only the lines it caused itself.
    class CheckTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<ButtonHost>(journal);
            ASSERT_TRUE(window->open_visible());
            box.window_set(window.get());
            box.shown_set(true);
            box.rect_set(Rect(0, 0, 149, 19));
            // The backquote marks the next letter as the mnemonic and is not part of the shown
            // label.
            box.text_set("`Remember");
            box.layout();
            journal.clear();
        }
        void TearDown() override
        {
            window.reset();
            FrameworkTest::TearDown();
        }
        // Radio buttons at rows 1..n of the given group, item values 1..n.
        std::vector<std::unique_ptr<RadioControl>> radios(int32_t group, int32_t count, int32_t first_row)
        {
            std::vector<std::unique_ptr<RadioControl>> list;
            for (int32_t i = 0; i < count; ++i) {
                auto radio = std::make_unique<RadioControl>();
                radio->group_set(group);
                radio->item_value_set(i + 1);
                radio->window_set(window.get());
                radio->shown_set(true);
                // Rows are 20 pixels high and row 0 belongs to the box. Starting at row 1, three
                // buttons have their tops at 20, 40 and 60.
                const int32_t top = (first_row + i) * 20;
                radio->rect_set(Rect(0, top, 149, top + 19));
                radio->layout();
                list.push_back(std::move(radio));
            }
            journal.clear();
            return list;
        }

        Journal journal;
        std::unique_ptr<ButtonHost> window;
        CheckboxControl box;
    };

    TEST_F(CheckTest, ClickTogglesTheValueAndNotifies)
    {
        box.setting_bind("Remember", Var(false));
        // Press and release go through the window, which finds the box at that point. Together
        // they must give one change and one line.
        window->mouse_button_route(30, 10, 0);
        window->mouse_button_route(30, 10, MOUSE_EVENT_RELEASED | MOUSE_EVENT_CLICK);
        EXPECT_TRUE(box.checked_get());
        Var value;
        box.value_get(value);
        EXPECT_TRUE(value.to_bool());
        // The setting was bound with false as its default, so a checked box no longer has the
        // default value.
        EXPECT_FALSE(box.value_is_default());
        EXPECT_EQ(journal.lines, Lines({ "checked" }));
        // Space toggles back; with a modifier the key is not the box's.
        ASSERT_TRUE(window->focus_set(&box, false));
        journal.clear();
        EXPECT_TRUE(window->key_char(KEY_SPACE, 0));
        EXPECT_FALSE(box.checked_get());
        EXPECT_EQ(journal.lines, Lines({ "unchecked" }));
        EXPECT_FALSE(box.key_down(KEY_SPACE, 1));
    }

    TEST_F(CheckTest, ChangeMessageFollowsEachChange)
    {
        // 0x8010 is 32784 in decimal and lies in the range the host records. Of the three calls
        // only the first leaves lines: the second changes nothing and the third is quiet.
        box.change_message_set(0x8010);
        box.checked_set(true, 0);
        box.checked_set(true, 0); // no change, no message
        box.checked_set(false, CHECK_QUIET);
        EXPECT_EQ(journal.lines, Lines({ "checked", "message 32784" }));
    }

    TEST_F(CheckTest, FocusTargetTakesTheFocusWhenChecked)
    {
        struct Field : TestControl {
            using TestControl::TestControl;
            void group_focus_taken() override { ++taken; }
            int taken = 0;
        } field(journal, "field");
        field.window_set(window.get());
        field.shown_set(true);
        field.rect_set(Rect(0, 40, 149, 59));
        box.focus_target_set(&field);
        // Toggled as if by the user, which is what lets the focus move on to the field.
        box.toggle(CHECK_BY_USER);
        EXPECT_EQ(window->focus_control_get(), &field);
        EXPECT_EQ(field.taken, 1);
        // A change made by code leaves the focus alone.
        box.checked_set(false, 0);
        EXPECT_EQ(window->focus_control_get(), &field);
    }

    TEST_F(CheckTest, ValueSetIsQuietAndResetNotifies)
    {
        box.default_value_set(Var(true));
        box.value_set(Var(true));
        EXPECT_TRUE(box.checked_get());
        EXPECT_TRUE(journal.lines.empty());
        // Setting the value leaves no line, so the single "checked" at the end comes from the
        // reset, which goes back to the default of true.
        box.value_set(Var(false));
        box.value_reset();
        EXPECT_TRUE(box.checked_get());
        EXPECT_EQ(journal.lines, Lines({ "checked" }));
    }

    TEST_F(CheckTest, DisabledBoxIgnoresGuardedChanges)
    {
        box.enabled_set(false);
        // The guard makes the call fail on a disabled box. Without it, code can still change the
        // state, as the next call shows.
        EXPECT_FALSE(box.checked_set(true, CHECK_IF_ENABLED));
        EXPECT_FALSE(box.checked_get());
        EXPECT_TRUE(box.checked_set(true, 0));
        EXPECT_TRUE(box.checked_get());
        // A click on a disabled box changes nothing.
        box.mouse_left_click(30, 10, 0);
        EXPECT_TRUE(box.checked_get());
        // Shown state while disabled follows flags 8 and 0x10.
        box.check_flags_set(check_flags::DISABLED_UNCHECKED, true);
        // The box is checked at this point, so the false comes from the flag and not from the
        // state itself.
        EXPECT_FALSE(box.shown_checked_get());
    }

    TEST_F(CheckTest, MnemonicTogglesTheBox)
    {
        EXPECT_EQ(box.accelerator_get(), 'R');
        // The mnemonic letter stands between a pair of underline codes in the finished label.
        EXPECT_STREQ(box.label_get().data(), "\\UR\\uemember");
        // A small r works although the accelerator is stored as a capital.
        EXPECT_TRUE(window->key_char('r', window->mnemonic_modifiers_get()));
        EXPECT_TRUE(box.checked_get());
    }

    TEST_F(CheckTest, RadioGroupKeepsOneChecked)
    {
        auto first = radios(1, 3, 1);
        auto second = radios(2, 2, 4);
        EXPECT_EQ(RadioControl::group_value_get(window.get(), 1), RADIO_GROUP_NONE_CHECKED);
        first[0]->mouse_left_click(30, first[0]->bounds_get().top + 5, 0);
        first[1]->mouse_left_click(30, first[1]->bounds_get().top + 5, 0);
        EXPECT_FALSE(first[0]->checked_get());
        EXPECT_TRUE(first[1]->checked_get());
        EXPECT_EQ(RadioControl::group_value_get(window.get(), 1), 2);
        // The second click gives two lines: button 1 reports that it was unchecked before button 2
        // reports that it was checked.
        EXPECT_EQ(journal.lines, Lines({ "radio 1", "radio 1", "radio 2" }));
        // A click on the checked radio button does not uncheck it.
        first[1]->mouse_left_click(30, first[1]->bounds_get().top + 5, 0);
        EXPECT_TRUE(first[1]->checked_get());
        // The other group is independent.
        EXPECT_EQ(RadioControl::group_value_get(window.get(), 2), RADIO_GROUP_NONE_CHECKED);
        // Item values start at 1 again in each group, so value 2 means the second button of this
        // group, and the first group keeps its own choice.
        EXPECT_TRUE(RadioControl::group_value_set(window.get(), 2, 2, 0));
        EXPECT_TRUE(first[1]->checked_get());
        EXPECT_EQ(RadioControl::group_checked_find(window.get(), 2), second[1].get());
    }

    TEST_F(CheckTest, ArrowKeysMoveWithinTheGroup)
    {
        auto group = radios(1, 3, 1);
        group[0]->checked_set(true, 0);
        ASSERT_TRUE(window->focus_set(group[0].get(), false));
        // The arrow moves both the check and the focus, so the two stay together.
        EXPECT_TRUE(window->key_char(KEY_DOWN, 0));
        EXPECT_TRUE(group[1]->checked_get());
        EXPECT_EQ(window->focus_control_get(), group[1].get());
        // A disabled radio button is skipped; Right from the last wraps to the first.
        group[2]->enabled_set(false);
        // From the second button the third would be next, but it is disabled, so the search wraps
        // round to the first. Up then goes the other way round, past the same disabled button.
        EXPECT_TRUE(window->key_char(KEY_RIGHT, 0));
        EXPECT_TRUE(group[0]->checked_get());
        EXPECT_TRUE(window->key_char(KEY_UP, 0));
        EXPECT_TRUE(group[1]->checked_get());
        EXPECT_EQ(RadioControl::group_value_get(window.get(), 1), 2);
    }

    TEST_F(CheckTest, CheckingHandsTheFocusOn)
    {
        TestControl next(journal, "next");
        next.window_set(window.get());
        next.shown_set(true);
        next.rect_set(Rect(0, 20, 149, 39));
        box.check_flags_set(check_flags::FOCUS_NEXT_ON_CHECK, true);
        box.mouse_left_click(30, 10, 0);
        EXPECT_EQ(window->focus_control_get(), &next);
        // Unchecking does not hand the focus on; the click gives it to the box itself.
        box.mouse_left_click(30, 10, 0);
        EXPECT_EQ(window->focus_control_get(), &box);
        box.check_flags_set(check_flags::KEEP_FOCUS, true);
        // The box has the focus after the last click, so it is moved away first. Otherwise the
        // final check could not tell whether the box took it again.
        ASSERT_TRUE(window->focus_set(&next, false));
        box.mouse_left_click(30, 10, 0); // checked: to the next control
        box.mouse_left_click(30, 10, 0); // unchecked: the focus stays
        EXPECT_EQ(window->focus_control_get(), &next);
    }

    TEST_F(CheckTest, AlternativeTextFollowsTheState)
    {
        box.alternative_text_set("on");
        box.check_flags_set(check_flags::ALTERNATIVE_TEXT, true);
        box.checked_set(true, 0);
        EXPECT_STREQ(box.label_get().data(), "on");
        box.checked_set(false, 0);
        // No text was given for the unchecked state, and the label becomes two spaces rather than
        // the original text.
        EXPECT_STREQ(box.label_get().data(), "  ");
    }

    TEST_F(CheckTest, BorderlessSettingFixesThePadding)
    {
        setting_write(31, Var(int32_t(1)), SETTING_WRITE_NO_ANNOUNCE);
        // Made after the setting was written, as this test is about what a new box takes from it.
        // A style set directly later on wins over the setting.
        CheckboxControl other;
        other.window_set(window.get());
        EXPECT_EQ(other.style_get(), 1);
        other.padding_update();
        EXPECT_TRUE(other.state_has(PADDING_FIXED));
        other.box_style_set(0);
        EXPECT_EQ(other.style_get(), 0);
    }

    TEST_F(CheckTest, ChildrenShowOnlyWhileChecked)
    {
        TestControl child(journal, "child");
        box.check_flags_set(check_flags::CHILDREN_WHILE_CHECKED, true);
        box.children_add({ { &child, 0 } });
        box.layout();
        // The child was never given a window here; it gets the box's window by being added as its
        // child.
        EXPECT_EQ(child.window_get(), window.get());
        EXPECT_TRUE(child.state_has(HIDDEN));
        box.checked_set(true, 0);
        EXPECT_FALSE(child.state_has(HIDDEN));
        EXPECT_EQ(box.style_get(), 2);
        // The child is local and is destroyed before the box, which belongs to the fixture, so it
        // has to be taken out or the box would keep a pointer to it.
        box.subcontrol_remove(&child);
    }

    TEST_F(CheckTest, MarkIsDrawnForTheCheckedState)
    {
        // The box where a layout with a real control font would put it.
        struct Placed : CheckboxControl {
            // Sets the inherited box rectangle directly, so that the test knows exactly which
            // pixels to look at.
            void place(const Rect& r) { m_box_rect = r; }
        } placed;
        placed.window_set(window.get());
        placed.shown_set(true);
        placed.rect_set(Rect(0, 0, 149, 19));
        placed.box_style_set(0);
        const Rect r(3, 3, 16, 16);
        placed.place(r);
        // Both canvases start with the same fill, so a pixel that differs between them can only
        // come from the checked state.
        PaintCanvas unchecked(Size { 150, 20 });
        placed.paint(unchecked.canvas);
        placed.checked_set(true, 0);
        PaintCanvas checked(Size { 150, 20 });
        placed.paint(checked.canvas);
        int differ = 0;
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x) {
                // The rectangle runs from 3 to 16 both ways, 14 by 14 pixels. None may keep the
                // fill colour, so the face covers the box completely.
                EXPECT_NE(checked.at(x, y), 0xFF00FFu);
                differ += checked.at(x, y) != unchecked.at(x, y);
            }
        EXPECT_GT(differ, 0);
    }

} // namespace

} // namespace check_box_test
