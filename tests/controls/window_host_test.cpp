// A window hosting three controls on the headless screen: the tab order, the default button, focus
// moves with their notifications, dependencies, ticks and a control destroyed inside its own
// notification.

#include "framework/window/keyboard.h"
#include "framework/window/window_timers.h"
#include "tests/controls/controls_fixture.h"

#include <memory>

namespace window_host_test {

namespace {

    using namespace control_state;

    class WindowHostTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            a = std::make_unique<TestControl>(journal, "a");
            b = std::make_unique<TestControl>(journal, "b");
            c = std::make_unique<TestControl>(journal, "c");
            for (TestControl* control : { a.get(), b.get(), c.get() }) {
                control->window_set(window.get());
                control->shown_set(true);
            }
            // Drops whatever was noted while opening and attaching, so a test can compare the
            // whole journal with just its own lines.
            journal.clear();
        }
        void TearDown() override
        {
            // The controls go before the window they are attached to. Some tests have already
            // destroyed a or b, and resetting an empty pointer does nothing.
            a.reset();
            b.reset();
            c.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        // The cast holds only while every control that can get the focus in this window is a
        // TestControl, so a test that attaches another kind must not call this.
        std::string focus_label() const
        {
            Control* focus = window->focus_control_get();
            return focus ? static_cast<TestControl*>(focus)->label() : std::string("none");
        }

    public:
        // Public because the case table's functions reach the controls through a WindowHostTest
        // reference, which a test's derived class could not do with protected members.
        Journal journal;
        std::unique_ptr<HostWindow> window;
        std::unique_ptr<TestControl> a, b, c;
    };

    TEST_F(WindowHostTest, ControlsAreListedInAttachOrder)
    {
        std::vector<Control*> expected { a.get(), b.get(), c.get() };
        EXPECT_EQ(window->controls_get(), expected);
        EXPECT_EQ(a->window_get(), window.get());
        b->window_set(nullptr);
        expected = { a.get(), c.get() };
        EXPECT_EQ(window->controls_get(), expected);
        EXPECT_FALSE(window->control_owns(b.get()));
        // Attaching again does not restore the old place: b goes to the end, so a, b, c becomes a,
        // c, b.
        b->window_set(window.get());
        expected = { a.get(), c.get(), b.get() };
        EXPECT_EQ(window->controls_get(), expected);
    }

    TEST_F(WindowHostTest, TabOrderWrapsAndSkipsUnusableControls)
    {
        // The length of expected also sets how many times Tab is pressed. Each list runs one step
        // past the last usable control to show the wrap.
        struct Case {
            const char* name;
            std::function<void(WindowHostTest&)> prepare;
            bool forward;
            std::vector<std::string> expected;
        };
        const std::vector<Case> cases {
            { "forward wraps", [](WindowHostTest&) {}, true, { "a", "b", "c", "a" } },
            { "backward wraps", [](WindowHostTest&) {}, false, { "c", "b", "a", "c" } },
            { "disabled skipped", [](WindowHostTest& t) { t.b->enabled_set(false); }, true,
                { "a", "c", "a" } },
            { "hidden skipped", [](WindowHostTest& t) { t.a->hidden_set(true); }, false, { "c", "b", "c" } },
            { "not a tab stop skipped", [](WindowHostTest& t) { t.c->tabstop_set(false); }, true,
                { "a", "b", "a" } },
            { "left out of tab order", [](WindowHostTest& t) { t.a->state_set(NOT_IN_TAB_ORDER, true); },
                true, { "b", "c", "b" } },
            { "single control refocused",
                [](WindowHostTest& t) {
                    // Only b is left usable, so the second Tab finds no other control and comes
                    // back to b, still consuming the key.
                    t.a->enabled_set(false);
                    t.c->hidden_set(true);
                },
                true, { "b", "b" } },
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            // The controls are shared by all cases, so the changes of the previous case are undone
            // before the next one is prepared.
            for (TestControl* control : { a.get(), b.get(), c.get() }) {
                control->enabled_set(true);
                control->hidden_set(false);
                control->tabstop_set(true);
                control->state_set(NOT_IN_TAB_ORDER, false);
            }
            // Without a focus the first Tab enters at an end of the order: a when going forward, c
            // when going backward. A focus left from the previous case would shift the whole
            // sequence.
            window->focus_clear(false);
            test.prepare(*this);
            std::vector<std::string> seen;
            for (size_t i = 0; i < test.expected.size(); ++i) {
                // The second argument carries the shift key, 1 being Shift+Tab, which walks
                // backward.
                ASSERT_TRUE(window->key_char(KEY_TAB, test.forward ? 0 : 1));
                seen.push_back(focus_label());
            }
            EXPECT_EQ(seen, test.expected);
        }
    }

    TEST_F(WindowHostTest, TabTellsTheControlItWasTabbedInto)
    {
        window->focus_move(true);
        // Only the last line is compared, since the focus notifications are noted ahead of it.
        EXPECT_EQ(journal.lines.back(), "tabbed a");
    }

    TEST_F(WindowHostTest, EnterPressesTheDefaultButtonOnlyWhenUsable)
    {
        // The type is set before b is made the default, so that the default really is a button.
        b->type_set(CONTROL_TYPE_BUTTON);
        EXPECT_FALSE(window->key_char(KEY_ENTER, 0)); // no default button: not consumed
        b->default_set(true);
        EXPECT_EQ(window->default_button_get(), b.get());
        EXPECT_TRUE(window->key_char(KEY_ENTER, 0));
        // No control was given the focus, so the click reaches b purely as the default button. The
        // earlier Enter, which was not consumed, left no line.
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "click b" }));
        journal.clear();
        b->enabled_set(false);
        EXPECT_TRUE(window->key_char(KEY_ENTER, 0)); // consumed without pressing
        EXPECT_TRUE(journal.lines.empty());
        EXPECT_FALSE(window->key_char(KEY_ENTER, 1)); // Shift+Enter is not the default button's
        EXPECT_TRUE(window->command(COMMAND_CONSUMED_NOTHING, 0));
    }

    TEST_F(WindowHostTest, FocusMovesWithNotificationsInOrder)
    {
        // b is a subcontrol of a that takes the focus itself.
        a->subcontrol_add(b.get());
        b->state_set(FOCUS_ROOT, true);
        // The focus starts on c, outside a, so the move below has both a loser and a gainer to
        // report.
        ASSERT_TRUE(window->focus_set(c.get(), true));
        journal.clear();
        ASSERT_TRUE(window->focus_set(b.get(), true));
        // The loser is finished completely before the gainer hears anything. On each side the
        // window is told first and last with the control between, and the parent a learns of its
        // child before b itself does.
        EXPECT_EQ(journal.lines,
            std::vector<std::string>({
                "window focusing -c",
                "focus- c",
                "window focused -c",
                "window focusing +b",
                "child a +b",
                "focus+ b",
                "window focused +b",
            }));
        // The parent keeps track of which child has the focus, even though b takes it itself.
        EXPECT_EQ(a->focus_child_get(), b.get());
        EXPECT_TRUE(b->has_focus());
        EXPECT_FALSE(c->has_focus());
        EXPECT_EQ(window->remembered_focus_get(), b.get());
    }

    TEST_F(WindowHostTest, ChoiceNotificationsGoUpThenToTheWindowWhichMayRefuse)
    {
        a->subcontrol_add(b.get());
        // The result tells whether the choice was refused: false lets it go ahead, true stops it.
        // Here neither a nor the window objects.
        EXPECT_FALSE(b->choice_changing_notify(1));
        b->choice_changed_notify(1);
        // Both the question and the later report go to the parent a before they go to the window.
        EXPECT_EQ(journal.lines,
            std::vector<std::string>(
                { "child choosing a", "window choosing b", "child choice a", "window chose b" }));
        window->refuse_choice = true;
        EXPECT_TRUE(b->choice_changing_notify(1));
        journal.clear();
        EXPECT_FALSE(b->choice_changing_notify(0)); // kind 0 tells nobody
        EXPECT_TRUE(journal.lines.empty());
    }

    TEST_F(WindowHostTest, ControlDestroyedByItsParentDuringNotificationIsNotTouchedAgain)
    {
        a->subcontrol_add(b.get());
        // A plain pointer is kept because b.get() is null once the callback has reset b.
        Control* dead = b.get();
        // Runs inside the control's own notification, so b is gone by the time
        // choice_changed_notify gets control back.
        a->on_child_choice = [this](Control*) { b.reset(); };
        dead->choice_changed_notify(1);
        // Only the address is asked about. The object behind it no longer exists, so no method may
        // be called on it from here on.
        EXPECT_FALSE(Control::is_valid(dead));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "child choice a" })); // the window heard nothing
        EXPECT_EQ(window->controls_get(), std::vector<Control*>({ a.get(), c.get() }));
    }

    TEST_F(WindowHostTest, FocusControlDestroyedWhileLosingTheFocus)
    {
        ASSERT_TRUE(window->focus_set(a.get(), true));
        Control* dead = a.get();
        // Called for both sides of a focus move. The test for dead and for losing picks the moment
        // when a is about to lose the focus, the first step of the move, so the steps that follow
        // run without it.
        window->on_focus_changing = [this, dead](Control* control, bool gaining) {
            if (control == dead && !gaining)
                a.reset();
        };
        journal.clear();
        // The move must still succeed: losing the old control halfway does not stop b from getting
        // the focus.
        ASSERT_TRUE(window->focus_set(b.get(), true));
        EXPECT_FALSE(Control::is_valid(dead));
        EXPECT_EQ(window->focus_control_get(), b.get());
        EXPECT_EQ(journal.lines.front(), "window focusing -a");
        EXPECT_EQ(journal.lines.back(), "window focused +b");
        // The destroyed control must also have left the window's list, where a later walk would
        // otherwise reach it.
        for (Control* control : window->controls_get())
            EXPECT_NE(control, dead);
    }

    TEST_F(WindowHostTest, DetachingTheFocusAndCaptureControls)
    {
        ASSERT_TRUE(window->focus_set(a.get(), true));
        window->capture_push(b.get());
        // The capture stack now holds b below and a on top, so a is the capture control when it is
        // detached.
        window->capture_push(a.get());
        journal.clear();
        a->window_set(nullptr);
        EXPECT_EQ(window->focus_control_get(), nullptr);
        // Detaching empties the current capture only; b does not take over until the pop below.
        EXPECT_EQ(window->capture_control_get(), nullptr);
        // The departing control gets the full three-step loss, and no gain follows because no
        // other control takes the focus.
        EXPECT_EQ(journal.lines,
            std::vector<std::string>({ "window focusing -a", "focus- a", "window focused -a" }));
        window->capture_pop(); // the stack stayed: the earlier capture comes back
        EXPECT_EQ(window->capture_control_get(), b.get());
    }

    TEST_F(WindowHostTest, DependenciesFollowEarlierSources)
    {
        // a: check box; b depends on the last check box; c depends on it inverted.
        a->type_set(CONTROL_TYPE_CHECKBOX);
        b->dependency_set(DEPEND_CHECKBOX);
        c->dependency_set(DEPEND_CHECKBOX);
        c->state_set(DEPENDENCY_INVERTED, true);
        struct Case {
            bool checked;
            bool b_enabled;
            bool c_enabled;
        };
        // Each case gives the state of a, then what b and c should become: checked enables b and
        // disables the inverted c, unchecked does the reverse.
        for (const Case& test : { Case { true, true, false }, Case { false, false, true } }) {
            a->checked = test.checked;
            window->controls_enable_update();
            EXPECT_EQ(b->enabled_get(), test.b_enabled);
            EXPECT_EQ(c->enabled_get(), test.c_enabled);
        }
        // A dependent placed before its source keeps its state.
        TestControl early(journal, "early");
        // Depends by kind, like b, so it looks for a check box among the controls listed before
        // it.
        early.dependency_set(DEPEND_CHECKBOX);
        Control* list_head = window->first_control_get();
        (void)list_head;
        // All three are detached because attaching appends: early can precede a only if it is
        // attached to an empty window first.
        for (Control* control : { static_cast<Control*>(a.get()), static_cast<Control*>(b.get()),
                 static_cast<Control*>(c.get()) })
            control->window_set(nullptr);
        early.window_set(window.get());
        a->window_set(window.get());
        // Set by hand to the opposite of what a checked source would give, so that an update
        // wrongly applied would show up as enabled.
        early.enabled_set(false);
        a->checked = true;
        window->controls_enable_update();
        EXPECT_FALSE(early.enabled_get());
        // By name it follows wherever the source is; a drop-down by its value.
        early.depend_name_set("Source");
        // The name matches the one early was given, and a still comes after early in the list.
        // This time the update has to find it.
        a->name_set("Source");
        window->controls_enable_update();
        EXPECT_TRUE(early.enabled_get());
        // An empty name removes the dependency altogether and does not fall back to the earlier
        // check box kind.
        early.depend_name_set("");
        EXPECT_EQ(early.dependency_kind_get(), DEPEND_NONE);
    }

    TEST_F(WindowHostTest, TickTimerRunsWhileControlsTick)
    {
        // Reasons are kept apart by value: a ticks for reason 1 and b later for reason 2, and each
        // is cleared on its own.
        a->tick_reasons_add(1);
        EXPECT_TRUE(window->ticks_running());
        a->tick_reasons_add(1); // already set: nothing changes
        EXPECT_TRUE(a->state_has(TICKING));
        window->controls_tick();
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "tick a" }));
        // Minimising stops the timer although a still has its reason, so restoring the window can
        // start it again without a asking.
        window->minimized_changed(true, 0);
        EXPECT_FALSE(window->ticks_running());
        b->tick_reasons_add(2); // a control that starts ticking while minimised waits
        EXPECT_FALSE(window->ticks_running());
        window->minimized_changed(false, 0);
        EXPECT_TRUE(window->ticks_running());
        b->tick_reason_clear(2);
        a->tick_reason_clear(1);
        // The timer ends once neither control has a reason left; clearing the last one also takes
        // TICKING off the control.
        EXPECT_FALSE(window->ticks_running());
        EXPECT_FALSE(a->state_has(TICKING));
    }

    TEST_F(WindowHostTest, MouseClickReachesTheControlUnderThePoint)
    {
        // The two rectangles meet without overlapping: a covers rows 0 to 19 and b rows 20 to 39,
        // so the click at y 25 can only belong to b.
        a->rect_set(Rect(0, 0, 49, 19));
        b->rect_set(Rect(0, 20, 49, 39));
        EXPECT_TRUE(window->mouse_button_route(10, 25, MOUSE_EVENT_RELEASED | MOUSE_EVENT_CLICK));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "click b" }));
        // The point lies outside both rectangles, so no control takes the click and the window
        // reports it as not handled.
        EXPECT_FALSE(window->mouse_button_route(200, 150, MOUSE_EVENT_RELEASED | MOUSE_EVENT_CLICK));
    }

    TEST_F(WindowHostTest, TrackedCommandsRefuseASecond)
    {
        EXPECT_TRUE(window->command_begin(500, 1));
        EXPECT_TRUE(window->is_busy());
        // While a command is tracked the window also asks to hold off a suspend.
        EXPECT_TRUE(window->suspend_refuse());
        // The refusal leaves the first command in place, which is why 500 is still tracked below.
        EXPECT_FALSE(window->command_begin(501, 0));
        // Ending needs the id that was begun, so a late end for some other command cannot release
        // the window.
        window->command_end(501); // another id: nothing
        EXPECT_EQ(window->tracked_command_get(), 500);
        window->command_end(500);
        EXPECT_EQ(window->tracked_command_get(), COMMAND_NONE);
        EXPECT_FALSE(window->is_busy());
    }

    TEST_F(WindowHostTest, CommandDispatchGoesWindowThenControlThenWindowCommand)
    {
        // Both empty ids are turned away before anyone is told, even with the flag that sends
        // commands to the window.
        EXPECT_FALSE(a->command_dispatch(COMMAND_NONE, COMMAND_TO_WINDOW));
        EXPECT_FALSE(a->command_dispatch(0, COMMAND_TO_WINDOW));
        EXPECT_TRUE(journal.lines.empty());
        a->state_set(FONT_STEP_ADJUSTABLE, true);
        // The control acts on this id only as one whose font step may change, which is why the
        // state is set first. The window command is still noted.
        EXPECT_TRUE(a->command_dispatch(12905, 0));
        EXPECT_EQ(a->font_step_get(), 3);
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "window command 12905" }));
        // Nobody handles this id, so without the flag the result is false; with COMMAND_TO_WINDOW
        // the same id counts as dispatched.
        EXPECT_FALSE(a->command_dispatch(4242, 0));
        EXPECT_TRUE(a->command_dispatch(4242, COMMAND_TO_WINDOW));
    }

} // namespace

} // namespace window_host_test
