// Balloon help: the delay on the virtual clock, hiding on keys and clicks, replacement by another
// control's balloon, placement within the work area, ownership, the framework stopping, caption tips.

#include "framework/controls/balloon_help.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu_window.h"
#include "framework/window/message_table.h"
#include "tests/controls/buttons_fixture.h"

namespace balloon_help_test {

namespace {

    // A setting's value in this process only (neither stored nor announced).
    void setting_number_set(int32_t setting, int32_t number)
    {
        // The number travels as a double inside the Var, although it comes in as an integer.
        // Nothing here remembers the previous value, so a test that must not affect later ones
        // writes a number back itself.
        Var value;
        value.set_double(number);
        setting_write(setting, value, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
    }

    // Counts the notifications a control gets when its balloon goes away, so that a test can tell
    // that the control was told, and told just once.
    class TipControl : public TestControl {
    public:
        using TestControl::TestControl;
        void balloon_hidden() override { ++hidden; }
        // Takes its right clicks itself, so that a right click opens no context menu here.
        bool mouse_right_click(int32_t, int32_t, uint32_t) override { return true; }
        // Runs over the whole life of the control and is not reset between balloons.
        int hidden = 0;
    };

    // Gives each test a visible host in front and two controls on it, far enough apart that the
    // pointer can be over one, the other or neither. Balloons depend on elapsed time, so tests
    // move the clock with run_for or call the balloon's timer step by hand.
    class BalloonTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            // The hooks are filled and set before the base SetUp, so that the framework starts
            // with the balloon and the window layer already connected.
            FrameworkGuiHooks gui_hooks;
            window_layer_hooks_fill(gui_hooks);
            balloon_help_hooks_fill(gui_hooks);
            framework_gui_hooks_set(gui_hooks);
            FrameworkTest::SetUp();
            host = std::make_unique<ButtonHost>(journal);
            ASSERT_TRUE(host->open_visible());
            os::window_foreground_set(host->handle_get());
            os::window_focus_set(host->handle_get());
            first = make("first", Rect(10, 10, 60, 30), "First help");
            second = make("second", Rect(10, 100, 60, 120), "Second help");
            PaintCanvas canvas(Size { 300, 200 });
            host->controls_paint(canvas.canvas);
            // The host has been in front a while: the owner's activation wait is over.
            run_for(BALLOON_OWNER_ACTIVE_MS + 200);
        }
        void TearDown() override
        {
            // The controls hold a plain pointer to the host, so they go before it. The hooks stay
            // in place until the shutdown is done and are taken out only afterwards.
            first.reset();
            second.reset();
            host.reset();
            // Shutdown destroys the balloon window.
            FrameworkTest::TearDown();
            EXPECT_EQ(balloon_help_window_get(), nullptr);
            framework_gui_hooks_set(FrameworkGuiHooks {});
            balloon_help_hooks_set(BalloonHelpHooks {});
            // Reads the whole set, clears just the balloon entries and writes it back, so that
            // hooks put there by other parts stay as they are. The key and popup hooks below are
            // treated the same way.
            WindowBaseHooks hooks = window_base_hooks_get();
            hooks.balloon_help_hide = nullptr;
            hooks.balloon_help_belongs_to = nullptr;
            window_base_hooks_set(hooks);
            KeyPopupHooks keys = key_popup_hooks_get();
            keys.balloon_help_hide = nullptr;
            key_popup_hooks_set(keys);
            menu_option_balloon_hook_set(nullptr);
            WindowBase::caption_tip_hook_set(nullptr);
        }
        // The caller owns the control, while the control only points at the host, which must
        // therefore outlive it. The rectangle is in client coordinates, and both controls share
        // the same title, so tests tell them apart by the text.
        std::unique_ptr<TipControl> make(std::string label, Rect rect, const char* text)
        {
            auto c = std::make_unique<TipControl>(journal, label);
            c->window_set(host.get());
            c->shown_set(true);
            c->rect_set(rect);
            c->balloon_help_set("Title", text, nullptr, 0);
            return c;
        }
        // Moves the pointer over a client point of the host.
        void point_at(int32_t x, int32_t y)
        {
            // The host can lie anywhere on the screen, so the point is converted first. With the
            // rectangles from SetUp, (20, 20) is over the first control, (20, 110) over the second
            // and (200, 150) over neither.
            os::Point const o = os::window_client_to_screen(host->handle_get(), { x, y });
            os::cursor_position_set(o);
        }
        // Goes forward in steps of 50 ms and handles messages after each one, so that a timer that
        // comes due is served near its time and not after one big jump. A length that is no
        // multiple of 50 is rounded up: 120 runs 150 ms.
        void run_for(uint32_t ms)
        {
            for (uint32_t t = 0; t < ms; t += 50) {
                clock().advance(50);
                messages_pump();
            }
        }
        // Gives an empty string when no balloon is up, so a comparison with the expected text also
        // checks that one is showing.
        std::string shown_text()
        {
            BalloonHelpWindow* w = balloon_help_window_get();
            if (!balloon_help_is_up() || !w)
                return "";
            std::string out;
            // Each wide character is cut down to a char, which is enough for the plain ASCII texts
            // used here.
            for (int32_t i = 0; i < w->text_get().length_wide(); ++i)
                out += char(w->text_get().data_wide()[i]);
            return out;
        }
        // Leaves the pointer at (20, 20) with the first control's balloon up. It waits 400 ms, so
        // it works only while the show delay is shorter than that; a test that lengthens the delay
        // has to shorten it again.
        void show_first()
        {
            point_at(20, 20);
            ASSERT_TRUE(first->balloon_help_show(0));
            run_for(400);
            ASSERT_TRUE(balloon_help_is_up());
        }

        // Declared before the host, which keeps a reference to it, so that it is destroyed after
        // the host.
        Journal journal;
        std::unique_ptr<ButtonHost> host;
        std::unique_ptr<TipControl> first, second;
    };

    TEST_F(BalloonTest, RequestShowsAfterTheRestDelayWithoutActivation)
    {
        // With setting 105 at 1000, the two checks bracket the moment of showing: still down after
        // 800 ms, up after 1200 ms.
        setting_number_set(105, 1000);
        point_at(20, 20);
        // Dates the last input to the current tick, so that the waiting time below starts from a
        // known point.
        last_input_tick_set(os::tick_count_get());
        ASSERT_TRUE(first->balloon_help_show(0));
        run_for(800);
        EXPECT_FALSE(balloon_help_is_up());
        run_for(400);
        ASSERT_TRUE(balloon_help_is_up());
        EXPECT_EQ(shown_text(), "First help");
        EXPECT_EQ(balloon_help_control_get(), first.get());
        BalloonHelpWindow* w = balloon_help_window_get();
        EXPECT_EQ(w->class_name_get(), String("Corvane Balloon Help"));
        // The host must still be the active window: a balloon that took the activation would pull
        // the user out of what they were doing.
        EXPECT_EQ(os::window_active_get(), host->handle_get());
        EXPECT_TRUE(os::window_is_visible(w->handle_get()));
        // Below the control, its left edge at the control's.
        os::Point const o = os::window_client_to_screen(host->handle_get(), { 10, 30 });
        // Rectangles include their last row and column. The control ends at row 30, so the balloon
        // starts on the next row, 31, which is one below the converted point.
        EXPECT_EQ(w->placed_get().left, o.x);
        EXPECT_EQ(w->placed_get().top, o.y + 1);
        // Back to a delay that fits into the 400 ms show_first waits.
        setting_number_set(105, 200);
    }

    TEST_F(BalloonTest, PointerOutsideTheTargetShowsNothingAndLeavingHides)
    {
        point_at(200, 150);
        // True means only that the request was accepted. Whether the pointer is over the control
        // is decided later, when the balloon is due, so nothing appears here.
        ASSERT_TRUE(first->balloon_help_show(0));
        run_for(600);
        EXPECT_FALSE(balloon_help_is_up());
        show_first();
        point_at(200, 150);
        // Nothing reports that the pointer has left; the balloon's own timer finds out, and 250 ms
        // give it time to do so.
        run_for(250);
        EXPECT_FALSE(balloon_help_is_up());
        // One and not two: the first request never led to a balloon, so its end was not reported
        // to the control.
        EXPECT_EQ(first->hidden, 1);
    }

    TEST_F(BalloonTest, KeyHidesUnlessTypingKeepsIt)
    {
        show_first();
        // The second argument tells a release from a press, so this pair is one full keystroke.
        os::input_key_send('A', false);
        os::input_key_send('A', true);
        messages_pump();
        EXPECT_FALSE(balloon_help_is_up());
        EXPECT_EQ(first->hidden, 1);

        BalloonShowRequest keep;
        keep.text = "Kept while typing";
        // Covers 1920 by 1080 pixels, last row and column included, so that the pointer counts as
        // inside wherever the earlier steps left it.
        keep.target = Rect(0, 0, 1919, 1079);
        keep.owner = host.get();
        keep.flags = BALLOON_REQUEST_AT_ONCE | BALLOON_TYPING_KEEPS;
        ASSERT_TRUE(balloon_help_request(keep));
        // Even an at-once request is put on the screen by the timer step. Calling the step
        // directly shows the balloon without moving the clock.
        balloon_help_timer_step(true);
        ASSERT_TRUE(balloon_help_is_up());
        os::input_key_send('B', false);
        os::input_key_send('B', true);
        messages_pump();
        // The same kind of keystroke that hid the first balloon leaves this one up, and the flag
        // in the request makes the difference.
        EXPECT_TRUE(balloon_help_is_up());
    }

    TEST_F(BalloonTest, PressHidesAtOnce)
    {
        show_first();
        // Only the press is sent before the check, so the balloon must go on the way down and not
        // wait for the release.
        os::input_mouse_button_send(0, false);
        messages_pump();
        EXPECT_FALSE(balloon_help_is_up());
        EXPECT_EQ(first->hidden, 1);
        // Lets go of the button before the next balloon is asked for, so that the second half
        // starts with no button held.
        os::input_mouse_button_send(0, true);
        messages_pump();
        // The right button as well.
        show_first();
        os::input_mouse_button_send(1, false);
        messages_pump();
        EXPECT_FALSE(balloon_help_is_up());
        os::input_mouse_button_send(1, true);
        messages_pump();
    }

    TEST_F(BalloonTest, HideOnMoveTakesItAwayOnAMoveInsideTheTarget)
    {
        show_first();
        // From (20, 20) to (22, 21) the pointer stays inside the first control, which reaches from
        // 10 to 60 across and from 10 to 30 down. By default such a move leaves the balloon up.
        os::input_mouse_move_send(os::window_client_to_screen(host->handle_get(), { 22, 21 }));
        run_for(250);
        EXPECT_TRUE(balloon_help_is_up());
        setting_number_set(20, 1);
        // Another point than before, so that this is a real movement and not a repeat of the last
        // position.
        os::input_mouse_move_send(os::window_client_to_screen(host->handle_get(), { 24, 22 }));
        run_for(250);
        EXPECT_FALSE(balloon_help_is_up());
        setting_number_set(20, 0);
    }

    TEST_F(BalloonTest, SecondControlReplacesTheFirst)
    {
        show_first();
        point_at(20, 110);
        // The first balloon goes at once and its control is told, but the new one still has to
        // wait out its own delay. That is why nothing is up right after the call.
        ASSERT_TRUE(second->balloon_help_show(BALLOON_REQUEST_REPLACE));
        EXPECT_FALSE(balloon_help_is_up());
        EXPECT_EQ(first->hidden, 1);
        run_for(400);
        ASSERT_TRUE(balloon_help_is_up());
        EXPECT_EQ(shown_text(), "Second help");
        EXPECT_EQ(balloon_help_control_get(), second.get());
        // The same texts again for the same owner keep the balloon up.
        ASSERT_TRUE(second->balloon_help_show(BALLOON_REQUEST_REPLACE));
        EXPECT_TRUE(balloon_help_is_up());
        // Zero shows that the repeated request really kept the balloon, rather than hiding it and
        // showing it again.
        EXPECT_EQ(second->hidden, 0);
        // An empty text hides it.
        BalloonShowRequest empty;
        // The text is left at its default, empty. Such a request returns false and also takes down
        // the balloon that is up.
        empty.owner = host.get();
        EXPECT_FALSE(balloon_help_request(empty));
        EXPECT_FALSE(balloon_help_is_up());
    }

    TEST_F(BalloonTest, BelongsToItsOwnerOnly)
    {
        show_first();
        // Takes the first balloon away, so that the wait measured below belongs to a new one.
        balloon_help_hide();
        ButtonHost other(journal);
        ASSERT_TRUE(other.open_visible());
        // Bringing the other window to the front and then the host again makes the host freshly
        // activated, which undoes the waiting done in SetUp.
        os::window_foreground_set(other.handle_get());
        os::window_foreground_set(host->handle_get());
        // Not over a window that came to the front less than two seconds ago.
        point_at(20, 20);
        ASSERT_TRUE(first->balloon_help_show(0));
        // The first run ends 250 ms short of the limit; the next adds 400 ms and so ends 150 ms
        // past it.
        run_for(BALLOON_OWNER_ACTIVE_MS - 250);
        EXPECT_FALSE(balloon_help_is_up());
        run_for(400);
        ASSERT_TRUE(balloon_help_is_up());
        const WindowBaseHooks& hooks = window_base_hooks_get();
        // The hooks are called the way a window would call them. Only the balloon's owner gets
        // true; another window and null both get false.
        EXPECT_TRUE(hooks.balloon_help_belongs_to(host.get()));
        EXPECT_FALSE(hooks.balloon_help_belongs_to(&other));
        EXPECT_FALSE(hooks.balloon_help_belongs_to(nullptr));
        // A hide request on behalf of a window that does not own the balloon has no effect on it.
        hooks.balloon_help_hide(&other);
        EXPECT_TRUE(balloon_help_is_up());
        hooks.balloon_help_hide(host.get());
        EXPECT_FALSE(balloon_help_is_up());
        // Closing the owner takes its balloon with it.
        show_first();
        // Closes the window but keeps the host object, which TearDown still releases. The balloon
        // is gone once its timer has had time to run.
        host->close(CLOSE_FORCED | CLOSE_NO_FADE);
        run_for(250);
        EXPECT_FALSE(balloon_help_is_up());
    }

    TEST_F(BalloonTest, NothingShowsWhileTheFrameworkStops)
    {
        ButtonHost other(journal);
        ASSERT_TRUE(other.open_visible());
        os::window_foreground_set(host->handle_get());
        BalloonShowRequest now;
        now.text = "At once";
        now.target = Rect(0, 0, 1919, 1079);
        now.owner = host.get();
        now.flags = BALLOON_REQUEST_AT_ONCE;
        balloon_help_hide();
        // A wParam of 1 says the session is really ending. The message goes to the other window,
        // yet it stops the host's balloon as well, because the stopping state belongs to the whole
        // framework and not to one window.
        os::message_send(other.handle_get(), os::WM_ENDSESSION, 1, 0);
        ASSERT_TRUE(framework_stopping_get());
        // The request is still accepted while the framework stops; it is the showing that is held
        // back, both in the direct step and in the timers that run afterwards.
        ASSERT_TRUE(balloon_help_request(now));
        balloon_help_timer_step(true);
        run_for(400);
        EXPECT_FALSE(balloon_help_is_up());
        // A wParam of 0 says the session goes on after all, which clears the stopping state. The
        // same request then shows at the first step, so nothing but that state held it back
        // before.
        os::message_send(host->handle_get(), os::WM_ENDSESSION, 0, 0);
        ASSERT_FALSE(framework_stopping_get());
        ASSERT_TRUE(balloon_help_request(now));
        balloon_help_timer_step(true);
        EXPECT_TRUE(balloon_help_is_up());
    }

    TEST_F(BalloonTest, SwitchedOffOrDisabledOwnerRefuses)
    {
        BalloonShowRequest request;
        request.text = "Help";
        // Only the return values matter in this test and no timer step is run, so the place of the
        // target is of no importance.
        request.target = Rect(0, 0, 10, 10);
        request.owner = host.get();
        setting_number_set(18, 0);
        EXPECT_FALSE(balloon_help_request(request));
        // A forced request is accepted even while setting 18 is 0.
        request.force = true;
        EXPECT_TRUE(balloon_help_request(request));
        // Setting and force are both put back first, so that the next refusal can come only from
        // the owner's own switch.
        setting_number_set(18, 1);
        request.force = false;
        host->balloon_disabled_set(true);
        EXPECT_FALSE(balloon_help_request(request));
        host->balloon_disabled_set(false);
        request.owner = nullptr;
        EXPECT_FALSE(balloon_help_request(request));
    }

    TEST_F(BalloonTest, TimeoutHidesUnderARestingPointer)
    {
        setting_number_set(91, 1);
        setting_number_set(92, 5);
        show_first();
        // The balloon came up somewhere within the 400 ms of show_first, so it is between 4500 and
        // 4900 ms old at the first check and between 5300 and 5700 ms at the second. A limit of
        // five seconds lies between the two, wherever in that span it appeared.
        run_for(4500);
        EXPECT_TRUE(balloon_help_is_up());
        run_for(800);
        EXPECT_FALSE(balloon_help_is_up());
        setting_number_set(91, 0);
    }

    TEST_F(BalloonTest, CaptionTipAppearsThroughTheBalloon)
    {
        // In screen coordinates, as the pointer is set to (210, 50) without conversion and must
        // lie inside.
        os::Rect const button { 200, 40, 220, 58 };
        os::cursor_position_set({ 210, 50 });
        // The tip is up as soon as the call returns; neither the clock nor the message queue has
        // to move.
        host->caption_tip_show(String("Close"), button);
        ASSERT_TRUE(balloon_help_is_up());
        EXPECT_EQ(shown_text(), "Close");
        EXPECT_EQ(balloon_help_owner_get(), host.get());
        // The bottom of an os::Rect lies just outside it, so row 58 is the first one below the
        // button and nothing is added, unlike with the framework's own Rect.
        EXPECT_EQ(balloon_help_window_get()->placed_get().top, 58);
        // Leaving the button takes it away.
        os::cursor_position_set({ 400, 400 });
        run_for(250);
        EXPECT_FALSE(balloon_help_is_up());
    }

    // A host that highlights an option of its popup menu and looks at the balloon a while later.
    class MenuHost : public ButtonHost {
    public:
        using ButtonHost::ButtonHost;
        // menu_popup returns only when the menu has closed, so the balloon has to be looked at
        // from callbacks while the menu is running. Submenus are passed over; for the top menu,
        // option 1 is highlighted and a timer set for the look.
        void menu_shown(MenuWindow* window) override
        {
            if (window->parent_menu_get())
                return;
            ASSERT_TRUE(window->current_set(1));
            timer_set(400, 777);
        }
        void timer(uint32_t id) override
        {
            if (id != 777)
                return ButtonHost::timer(id);
            // Killed at the first tick, so that the look is taken once and Escape is posted once.
            timer_kill(777);
            BalloonHelpWindow* w = balloon_help_window_get();
            // Records just the length of the text, as that many question marks. It stays empty
            // when no balloon is up.
            seen = balloon_help_is_up() && w ? std::string(w->text_get().length_wide(), '?') : std::string();
            owner_kind = balloon_help_owner_get() ? balloon_help_owner_get()->window_kind_get() : -1;
            // Without this key the menu would stay open and menu_popup would not come back. It is
            // posted, not sent, so that this handler finishes before the menu closes.
            os::message_post(handle_get(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
        }
        std::string seen;
        int32_t owner_kind = -1;
    };

    TEST_F(BalloonTest, HighlightedMenuOptionShowsItsHint)
    {
        MenuHost menu_host(journal);
        ASSERT_TRUE(menu_host.open_visible());
        os::window_foreground_set(menu_host.handle_get());
        Menu menu;
        menu.option_add("&Open", 101, nullptr, 0);
        menu.option_add("&Save", 103, nullptr, 0);
        // Options count from zero, so this is Save, the one menu_shown highlights. Open has no
        // hint.
        menu.option_get(1)->balloon_text = String("Writes it");
        Point at { 100, 100 };
        // Null, because Escape closed the menu without a choice.
        EXPECT_EQ(menu_host.menu_popup(&at, Rect(), &menu, 0, nullptr), nullptr);
        // Nine marks for the nine characters of "Writes it".
        EXPECT_EQ(menu_host.seen, "?????????");
        // The balloon belongs to the menu's window and not to the host that opened it.
        EXPECT_EQ(menu_host.owner_kind, WINDOW_KIND_POPUP_MENU);
        // The key that closed the menu took the balloon with it.
        EXPECT_FALSE(balloon_help_is_up());
    }

    TEST_F(BalloonTest, OwnFontReplacesTheBalloonFont)
    {
        // Hides the previous balloon first, so that each call measures a new one. Text, target and
        // mode stay the same, so a difference in size can come only from the flags.
        auto measured = [&](uint32_t flags) {
            balloon_help_hide();
            BalloonShowRequest request;
            request.text = "Label tip";
            request.target = Rect(0, 0, 1919, 1079);
            request.owner = host.get();
            request.flags = BALLOON_REQUEST_AT_ONCE | flags;
            request.mode = BALLOON_MODE_PLAIN;
            EXPECT_TRUE(balloon_help_request(request));
            balloon_help_timer_step(true);
            EXPECT_TRUE(balloon_help_is_up());
            return balloon_help_window_get()->measured_get();
        };
        const Size plain = measured(0);
        balloon_help_font_set(String(""), 40, FONT_BOLD, TEXT_BOX_LEFT, 1, host.get());
        const Size own = measured(BALLOON_OWN_FONT);
        EXPECT_GT(own.height, plain.height * 2);
        EXPECT_GT(own.width, plain.width * 2);
        // The own font is still set at this point, but a request without the flag does not use it.
        EXPECT_EQ(measured(0).height, plain.height);
    }

    TEST_F(BalloonTest, LongTextWrapsWithinTheScreenAndTheTitleWidens)
    {
        std::string words;
        // 120 times five characters make 600, far too many for one line.
        for (int i = 0; i < 120; ++i)
            words += "word ";
        BalloonShowRequest request;
        request.text = String(words.c_str());
        request.target = Rect(0, 0, 1919, 1079);
        request.owner = host.get();
        request.flags = BALLOON_REQUEST_AT_ONCE;
        ASSERT_TRUE(balloon_help_request(request));
        balloon_help_timer_step(true);
        ASSERT_TRUE(balloon_help_is_up());
        const Size wrapped = balloon_help_window_get()->measured_get();
        // Three quarters of 1920 are 1440, and 200 more are allowed, so the limit is 1640 pixels.
        EXPECT_LE(wrapped.width, 1920 * 3 / 4 + 200);
        EXPECT_GT(wrapped.height, 3 * host->control_font_height_get());

        // A short text under a long title takes the title's width; the plain mode leaves the title out.
        request.text = "Short";
        request.title = String(std::string(60, 'T').c_str());
        request.mode = BALLOON_MODE_FULL;
        ASSERT_TRUE(balloon_help_request(request));
        balloon_help_timer_step(true);
        ASSERT_TRUE(balloon_help_is_up());
        EXPECT_TRUE(balloon_help_window_get()->title_shown_get());
        const int32_t titled = balloon_help_window_get()->measured_get().width;
        request.mode = BALLOON_MODE_PLAIN;
        // One T fewer makes the request differ from the balloon that is up, since the same texts
        // for the same owner would just keep it.
        request.title = String(std::string(59, 'T').c_str());
        ASSERT_TRUE(balloon_help_request(request));
        balloon_help_timer_step(true);
        ASSERT_TRUE(balloon_help_is_up());
        EXPECT_FALSE(balloon_help_window_get()->title_shown_get());
        // Without the title the five letters of the text set the width, which must be less than a
        // quarter of the titled one.
        EXPECT_LT(balloon_help_window_get()->measured_get().width * 4, titled);
    }

    // A control that notes how it was painted.
    class PaintProbe : public TipControl {
    public:
        using TipControl::TipControl;
        // Draws nothing. Each paint adds one entry to both lists, so the same index in both
        // belongs to the same paint.
        void paint(Canvas&) override
        {
            highlights.push_back(state_has(control_state::HIGHLIGHTED));
            rects.push_back(bounds_get());
        }
        std::vector<bool> highlights;
        std::vector<Rect> rects;
    };

    TEST_F(BalloonTest, FlashHighlightsAndDropsTheInputOfItsTime)
    {
        PaintProbe probe(journal, "probe");
        probe.window_set(host.get());
        probe.shown_set(true);
        probe.rect_set(Rect(100, 10, 160, 40));
        // Handles what the setting up left in the queue, so that the press posted next is still
        // waiting there when the flash begins.
        messages_pump();
        ASSERT_TRUE(os::message_post(host->handle_get(), os::WM_LBUTTONDOWN, os::MK_LBUTTON, 0));
        probe.highlights.clear();
        probe.flash(2, 1, 0);
        // Two flashes give four paints, each flash one highlighted and one normal, so the control
        // ends up looking normal.
        EXPECT_EQ(probe.highlights, (std::vector<bool> { true, false, true, false }));
        EXPECT_FALSE(probe.state_has(control_state::HIGHLIGHTED));
        os::Message message;
        // Looks for the posted press without removing it. The flash must have dropped it, or a
        // click made during the flash would take effect afterwards.
        EXPECT_FALSE(os::message_peek(message, {}, os::WM_LBUTTONDOWN, os::WM_LBUTTONDOWN, os::PM_NOREMOVE));
        // A hidden control does not flash.
        probe.shown_set(false);
        probe.highlights.clear();
        probe.flash(2, 1, 0);
        EXPECT_TRUE(probe.highlights.empty());
    }

    TEST_F(BalloonTest, ShakeMovesWithinReachAndPutsTheControlBack)
    {
        PaintProbe probe(journal, "probe");
        probe.window_set(host.get());
        probe.shown_set(true);
        const Rect home(100, 10, 160, 40);
        probe.rect_set(home);
        messages_pump();
        probe.rects.clear();
        // Returns only when the shaking is over, so position and recorded paints can be checked
        // right away.
        host->control_shake(&probe, 100);
        EXPECT_EQ(probe.bounds_get(), home);
        ASSERT_GE(probe.rects.size(), 5u);
        // At least one pixel, so that a small font does not reduce the allowed distance to
        // nothing.
        const int32_t reach = std::max(1, em_pixels_get(0.3, host.get()));
        bool moved = false;
        for (const Rect& r : probe.rects) {
            EXPECT_LE(std::abs(r.left - home.left), reach);
            EXPECT_LE(std::abs(r.top - home.top), reach);
            EXPECT_EQ(r.width(), home.width());
            // One paint away from home is enough. Without this check, a shake that never moved the
            // control would meet the limits above too.
            moved = moved || r.left != home.left || r.top != home.top;
        }
        EXPECT_TRUE(moved);
        // The last paint must be at home as well, or the screen would keep showing the control out
        // of place.
        EXPECT_EQ(probe.rects.back(), home);
    }

    struct PlaceCase {
        const char* name;
        // The rectangle the balloon is placed next to, or, with BALLOON_AT_POINT, the one whose
        // top left corner it takes.
        Rect preferred;
        Size size;
        uint32_t flags;
        Rect expected;
        bool below;
    };

    // Needs no fixture, because the placing is worked out from its arguments alone, without window
    // or clock.
    TEST(BalloonPlace, StaysWithinTheWorkArea)
    {
        const Rect area(0, 0, 1919, 1039);
        // Last rows and columns count. In the first case 50 rows below row 120 are 121 to 170. At
        // the bottom edge they would end at 1070, past 1039, so the balloon goes above, 950 to
        // 999. At the right edge, 200 columns ending at 1919 start at 1720. With 1000 rows neither
        // side has room, so it is pushed up to 40 to 1039 and still counts as below.
        const PlaceCase cases[] = {
            { "middle: below at the left edge", Rect(100, 100, 150, 120), { 200, 50 }, 0,
                Rect(100, 121, 299, 170), true },
            { "bottom edge: above", Rect(100, 1000, 150, 1020), { 200, 50 }, 0, Rect(100, 950, 299, 999),
                false },
            { "right edge: moved left", Rect(1850, 100, 1900, 120), { 200, 50 }, 0,
                Rect(1720, 121, 1919, 170), true },
            { "bottom-right corner", Rect(1900, 1030, 1919, 1039), { 300, 80 }, 0,
                Rect(1620, 950, 1919, 1029), false },
            { "left of the area", Rect(-40, 10, -20, 20), { 100, 30 }, 0, Rect(0, 21, 99, 50), true },
            { "taller than either side", Rect(0, 500, 10, 520), { 100, 1000 }, 0, Rect(0, 40, 99, 1039),
                true },
            { "at the point, unfitted", Rect(1900, 1030, 1919, 1039), { 100, 30 }, BALLOON_AT_POINT,
                Rect(1900, 1030, 1999, 1059), true },
        };
        for (const PlaceCase& c : cases) {
            // Starts as the opposite of what is expected, so that a call that leaves it unwritten
            // fails the check.
            bool below = !c.below;
            const Rect placed = balloon_help_place(c.size, c.preferred, area, c.flags, &below);
            EXPECT_EQ(placed, c.expected) << c.name;
            EXPECT_EQ(below, c.below) << c.name;
        }
    }

} // namespace

} // namespace balloon_help_test
