// The window's life on the headless screen: the framework's style bits at opening, the close protocol
// with its refusals and re-entry guards, modal children and owner chains, the framework's own
// minimise and maximise (their rectangles on given monitors), fading and transparency.

#include "framework/desktop/window_services.h"
#include "framework/drawing/display_monitors.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/system_metrics.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/window_arithmetic.h"
#include "tests/drawing/drawing_test_support.h"
#include "tests/window/window_fixture.h"

#include <functional>

namespace window_base_test {

namespace {

    // A private message that runs a window's on_run from inside whatever message loop is active,
    // which is how a test acts while a modal loop holds the thread.
    constexpr uint32_t WM_RUN = os::WM_USER + 7;

    // A window that records the hooks of its life and can refuse or act inside them.
    class LifeWindow : public WindowBase {
    public:
        std::vector<std::string> log;
        bool refuse_close = false;
        bool blocked = false;
        uint32_t fade_in_ms = 0;
        uint32_t fade_out_ms = 0;
        std::function<void(LifeWindow&)> inside_close_query;
        std::function<void(LifeWindow&)> inside_minimized_changed;
        std::function<void(LifeWindow&)> on_run;
        std::function<void(LifeWindow*)> inside_closed;

        bool close_query(uint32_t flags) override
        {
            log.push_back("query " + std::to_string(flags));
            if (inside_close_query)
                inside_close_query(*this);
            // Read after the function above has run, so that function may still change the answer.
            return !refuse_close;
        }
        bool close_blocked() override { return blocked; }
        void on_close() override { log.push_back("on close"); }
        void closed() override
        {
            log.push_back("closed");
            // Has to be the last statement: the function may delete the window, after which no
            // member may be used.
            if (inside_closed)
                inside_closed(this);
        }
        void opened() override { log.push_back("opened"); }
        void build() override { log.push_back("build"); }
        // The client sizes the window was laid out at, in turn.
        std::vector<std::pair<int32_t, int32_t>> layouts;
        void layout() override { layouts.emplace_back(client_size_get().width, client_size_get().height); }
        void minimized_changed(bool minimized, uint32_t) override
        {
            log.push_back(minimized ? "minimized" : "restored");
            if (inside_minimized_changed)
                inside_minimized_changed(*this);
        }
        void maximize_changed(bool maximized, uint32_t flags) override
        {
            // The flags are part of the line, so a test can tell apart two maximise steps that
            // differ only in their mode.
            log.push_back((maximized ? "maximized " : "unmaximized ") + std::to_string(flags));
        }
        uint32_t fade_in_time_get() override { return fade_in_ms; }
        uint32_t fade_out_time_get() override { return fade_out_ms; }
        bool message_other(uint32_t message, os::WParam, os::LParam) override
        {
            if (message == WM_RUN && on_run)
                on_run(*this);
            // Reports WM_RUN as handled even when no on_run is set; other messages go on to the
            // usual handling.
            return message == WM_RUN;
        }

        std::string joined() const
        {
            std::string text;
            for (const auto& line : log)
                text += (text.empty() ? "" : ", ") + line;
            return text;
        }
    };

    constexpr uint32_t SIZABLE
        = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;

    uint32_t style_of(const WindowBase& window)
    {
        // Asks the platform for the style the window really has, not the framework's record of
        // what was requested.
        return uint32_t(os::window_long_get(window.handle_get(), os::GWL_STYLE));
    }

    // Opens a window modal on an owner.
    bool modal_open(WindowBase& dialog, WindowBase& owner)
    {
        // The owner has to be known before opening, because a modal window disables its owner
        // while it opens, and the modal bit is dropped when there is none.
        dialog.parent_set(&owner);
        return dialog.open(OPEN_MODAL | OPEN_CAPTION | OPEN_SHOW);
    }

    void place(WindowBase& window, os::Rect rect)
    {
        // A failed assertion in a helper returns from the helper only, so the test that called it
        // goes on.
        ASSERT_TRUE(os::window_move(window.handle_get(), rect));
    }

    class WindowBaseTest : public FrameworkTest {
    protected:
        // Every window of a test is not the main window, unless the test says so: closing the main window
        // ends the program's loop.
        void SetUp() override
        {
            FrameworkTest::SetUp();
            // Opened ahead of any window of a test, so it takes the role of the main window.
            ASSERT_TRUE(m_main.open(OPEN_POPUP));
        }
        void TearDown() override
        {
            // Also right for the test that closes the main window itself, since closing a closed
            // window counts as success.
            m_main.close(CLOSE_FORCED | CLOSE_NO_FADE);
            FrameworkTest::TearDown();
        }
        LifeWindow m_main;
    };

    // Each row names bits that must be set and bits that must be clear; bits in neither mask are
    // left open. A 0 in a column means there is nothing to demand on that side.
    TEST_F(WindowBaseTest, TheFrameworkStyleBitsBecomeThePlatformStyle)
    {
        struct Row {
            const char* name;
            uint32_t open_style;
            uint32_t present;
            uint32_t absent;
        } const rows[] = {
            { "the default", OPEN_STYLE_DEFAULT,
                os::WS_CAPTION | os::WS_SYSMENU | os::WS_MAXIMIZEBOX | os::WS_MINIMIZEBOX | os::WS_THICKFRAME
                    | os::WS_BORDER,
                os::WS_POPUP | os::WS_CHILD },
            { "modal without owner is no popup", OPEN_MODAL | OPEN_CAPTION, os::WS_CAPTION, os::WS_POPUP },
            { "popup", OPEN_POPUP, os::WS_POPUP, os::WS_CAPTION | os::WS_BORDER },
            { "popup bit held back", OPEN_POPUP | OPEN_NOT_POPUP, 0, os::WS_POPUP },
            { "border only", OPEN_POPUP | OPEN_BORDER, os::WS_POPUP | os::WS_BORDER, os::WS_THICKFRAME },
            { "boxes need the caption", OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX, 0,
                os::WS_MAXIMIZEBOX | os::WS_MINIMIZEBOX },
            { "disabled", OPEN_POPUP | OPEN_DISABLED, os::WS_DISABLED, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            LifeWindow window;
            ASSERT_TRUE(window.open(row.open_style));
            EXPECT_EQ(style_of(window) & row.present, row.present);
            EXPECT_EQ(style_of(window) & row.absent, 0u);
            // Holds for every row, also the one that asks for a modal window: without an owner the
            // modal request is dropped, both from the state and from the stored open style.
            EXPECT_FALSE(window.state_has(WINDOW_STATE_MODAL));
            EXPECT_EQ(window.open_style_get() & OPEN_MODAL, 0u);
            EXPECT_TRUE(window.is_created());
        }
    }

    TEST_F(WindowBaseTest, OpenStyleBitsSetTheirStateBits)
    {
        LifeWindow no_exit;
        ASSERT_TRUE(no_exit.open(OPEN_POPUP | OPEN_NO_EXIT | OPEN_NO_MAXIMIZE));
        EXPECT_TRUE(no_exit.state_has(WINDOW_STATE_NO_EXIT));
        EXPECT_TRUE(no_exit.close_command_handled());
        EXPECT_TRUE(no_exit.state2_has(WINDOW_STATE2_NO_CLOSE_KEYS));
        // The mask holds three bits, 0x400, 0x800 and 0x1000. Comparing with the mask itself
        // demands all of them, where a plain truth test would be content with one.
        EXPECT_EQ(no_exit.state_get() & 0x1C00, 0x1C00u);

        LifeWindow no_boxes;
        ASSERT_TRUE(no_boxes.open(OPEN_CAPTION | OPEN_SIZABLE));
        // The caption and the sizing border are there, so the two refusals come from the missing
        // boxes alone.
        EXPECT_TRUE(no_boxes.state_has(WINDOW_STATE_NO_MAXIMIZE));
        EXPECT_TRUE(no_boxes.state_has(WINDOW_STATE_NO_MINIMIZE));
        EXPECT_FALSE(no_boxes.can_maximize());
        EXPECT_FALSE(no_boxes.can_minimize());

        // Maximising asks for a sizing border; minimising does not.
        LifeWindow fixed;
        ASSERT_TRUE(fixed.open(OPEN_CAPTION | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX));
        EXPECT_FALSE(fixed.can_maximize());
        EXPECT_TRUE(fixed.can_minimize());
        // The refusal shows in the return value as well as in the unchanged state, so callers can
        // rely on either.
        EXPECT_FALSE(fixed.maximize_set(true, 0));
        EXPECT_FALSE(fixed.is_maximized());
    }

    TEST_F(WindowBaseTest, AnUnknownClassLeavesTheWindowClosed)
    {
        LifeWindow window;
        // The class was not registered, so the platform cannot create the window. The empty log
        // shows that build and opened run only after creation has succeeded.
        window.class_name_set("No Such Class");
        EXPECT_FALSE(window.open());
        EXPECT_FALSE(window.has_handle());
        EXPECT_TRUE(window.log.empty());
    }

    TEST_F(WindowBaseTest, ANewWindowGetsTheDefaultPlacementAndTheTopLevelList)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        EXPECT_EQ(window.joined(), "build, opened");
        os::Rect area = primary_work_area();
        os::Rect rect = os::window_rect_get(window.handle_get());
        // The default place is half the work area each way, centred horizontally: on an area 1000
        // wide the window is 500 wide with 250 left on either side. The vertical position is not
        // checked.
        EXPECT_EQ(rect.width(), area.width() / 2);
        EXPECT_EQ(rect.height(), area.height() / 2);
        EXPECT_EQ(rect.left - area.left, area.right - rect.right);
        EXPECT_TRUE(os::window_is_visible(window.handle_get()));
        // A reference to the live list, so the check after closing sees the entry gone without
        // fetching the list again.
        const auto& tops = top_level_windows_get();
        EXPECT_NE(std::find(tops.begin(), tops.end(), &window), tops.end());
        ASSERT_TRUE(window.close());
        EXPECT_EQ(std::find(tops.begin(), tops.end(), &window), tops.end());
    }

    // The log gives the order of a close: the question first, then on_close while the window is
    // closing, then closed. The second round shows that the same object can be opened anew and
    // that a forced close leaves out the question.
    TEST_F(WindowBaseTest, ClosingRunsTheProtocolAndTheObjectMayOpenAgain)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(OPEN_POPUP));
        window.log.clear();
        ASSERT_TRUE(window.close());
        // The 8 is the flags value that close() without arguments hands to close_query.
        EXPECT_EQ(window.joined(), "query 8, on close, closed");
        EXPECT_FALSE(window.has_handle());
        EXPECT_TRUE(window.close()); // closed counts as closed
        window.log.clear();
        ASSERT_TRUE(window.open(OPEN_POPUP));
        ASSERT_TRUE(window.close(CLOSE_FORCED));
        EXPECT_EQ(window.joined(), "build, opened, on close, closed"); // no question when forced
    }

    // There are two ways to refuse. close_query is the window's answer to a question and is
    // skipped by a forced close; close_blocked holds even then.
    TEST_F(WindowBaseTest, RefusalsLeaveTheWindowFullyOpen)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(OPEN_POPUP));
        window.refuse_close = true;
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.has_handle());
        // The closing mark must be taken back after a refusal, or the re-entry guard would turn
        // down the later close that succeeds here.
        EXPECT_FALSE(window.is_closing());
        window.refuse_close = false;
        window.blocked = true;
        EXPECT_FALSE(window.close(CLOSE_FORCED));
        EXPECT_TRUE(window.has_handle());
        window.blocked = false;
        EXPECT_TRUE(window.close());
    }

    TEST_F(WindowBaseTest, ACloseDuringACloseOfTheSameWindowIsRefused)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(OPEN_POPUP));
        // Starts as true, so that false at the end proves both that the inner close was tried and
        // that it was refused.
        bool inner = true;
        // Forced, so the inner close would not ask again; it is the guard that stops it, while the
        // outer close goes on to its end.
        window.inside_close_query = [&](LifeWindow& w) { inner = w.close(CLOSE_FORCED); };
        EXPECT_TRUE(window.close());
        EXPECT_FALSE(inner);
        EXPECT_FALSE(window.has_handle());
    }

    TEST_F(WindowBaseTest, AWindowDeletedWhileItClosesIsNotTouchedAgain)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        auto* window = new LifeWindow;
        window->parent_set(&owner);
        ASSERT_TRUE(window->open(OPEN_POPUP | OPEN_SHOW));
        // Deletes the window from its own last notification, so the code of close that runs
        // afterwards must work without the object and still return true.
        window->inside_closed = [](LifeWindow* self) { delete self; };
        EXPECT_TRUE(window->close());
        // The pointer no longer leads to an object and serves only as a value to look up.
        EXPECT_FALSE(WindowBase::is_valid(window));
        EXPECT_TRUE(owner.child_windows_get().empty());
    }

    TEST_F(WindowBaseTest, AWindowToOpenMaximisedIsMaximisedByTheFramework)
    {
        LifeWindow window;
        window.open_maximized_set(true);
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        EXPECT_TRUE(window.is_maximized());
        // The platform must not think the window is maximised. The framework keeps that state
        // itself and merely gives the window a fitting rectangle, so the two answers differ on
        // purpose.
        EXPECT_FALSE(os::window_is_maximized(window.handle_get()));
        EXPECT_EQ(os::window_rect_get(window.handle_get()), window.maximize_rect_current_get());
        ASSERT_TRUE(window.maximize_set(false, SHOW_FLAG_QUIET));
        // Restoring also clears the wish to open maximised, so it does not come back at the next
        // opening.
        EXPECT_FALSE(window.open_maximized_get());
    }

    TEST_F(WindowBaseTest, AWindowOpenedMaximisedIsLaidOutAtItsMaximisedSize)
    {
        // Put in its place and maximised while it is being made: its size messages come before it can
        // take them, and it is laid out for that size once it is made.
        LifeWindow window;
        window.open_maximized_set(true);
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        messages_pump();
        ASSERT_TRUE(window.is_maximized());
        // back() on an empty vector is undefined, so this has to stop the test.
        ASSERT_FALSE(window.layouts.empty());
        // Compares the last layout with the present client size; earlier layouts at other sizes
        // are allowed.
        EXPECT_EQ(window.layouts.back(),
            std::make_pair(window.client_size_get().width, window.client_size_get().height));
    }

    TEST_F(WindowBaseTest, AMaximisedWindowMadeNarrowerBySomeoneElseIsLaidOutInsideItsNormalFrame)
    {
        LifeWindow window;
        window.open_maximized_set(true);
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        messages_pump();
        ASSERT_TRUE(window.is_maximized());
        // Taken while maximised, to be compared with the border after the window has been resized
        // from outside.
        const int32_t maximised_border = window.border_width_get();
        // Sized by a window manager or another program, narrower than its maximised place.
        ASSERT_TRUE(os::window_position_set(
            window.handle_get(), {}, 20, 20, 900, 600, os::SWP_NOZORDER | os::SWP_NOACTIVATE));
        messages_pump();
        EXPECT_FALSE(window.is_maximized());
        // The premise of the checks that follow: if both frames were equally thick, they could not
        // tell which one the layout had used.
        ASSERT_NE(window.border_width_get(), maximised_border) << "the normal frame is the maximised one";
        const os::Rect frame = window.frame_thickness_get();
        // The expected client size is the outer size less the normal frame. With a frame of 4 on
        // all sides, for example, 900 by 600 would leave 892 by 592.
        const std::pair<int32_t, int32_t> inside { 900 - frame.left - frame.right,
            600 - frame.top - frame.bottom };
        EXPECT_EQ(std::make_pair(window.client_size_get().width, window.client_size_get().height), inside);
        ASSERT_FALSE(window.layouts.empty());
        EXPECT_EQ(window.layouts.back(), inside);
    }

    TEST_F(WindowBaseTest, ADeferredCloseReturnsAtOnceAndClosesLater)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(OPEN_POPUP));
        window.log.clear();
        // Returns true because the close was accepted for later, not because it has happened; the
        // handle and the empty log show that even the question waits for the message loop.
        EXPECT_TRUE(window.close(CLOSE_DEFERRED));
        EXPECT_TRUE(window.has_handle());
        EXPECT_TRUE(window.log.empty());
        messages_pump();
        EXPECT_FALSE(window.has_handle());
        // The same 8 as in a direct close: the window cannot tell from the flags that its close
        // was deferred.
        EXPECT_EQ(window.log.front(), "query 8");
    }

    TEST_F(WindowBaseTest, ClosingTheMainWindowPostsQuitWithItsModalResult)
    {
        // The modal result becomes the exit value in the wparam of WM_QUIT, so it has to be set
        // before the close that posts the message.
        m_main.modal_result_set(42);
        ASSERT_TRUE(m_main.close());
        os::Message message;
        ASSERT_TRUE(os::message_peek(message, {}, 0, 0, os::PM_REMOVE));
        EXPECT_EQ(message.message, uint32_t(os::WM_QUIT));
        EXPECT_EQ(message.wparam, os::WParam(42));
        EXPECT_EQ(main_framework_window_get(), nullptr);
    }

    TEST_F(WindowBaseTest, ADestroyedWindowIsNoLongerValidAndItsCommandsAreDropped)
    {
        auto* window = new RecordingWindow;
        ASSERT_TRUE(window->open());
        // Kept apart, as the object cannot be asked for its handle after it is deleted.
        os::WindowHandle handle = window->handle_get();
        // The command is still in the queue when the window goes. Whoever handles it must find the
        // window by looking it up, not through a stored pointer.
        ASSERT_TRUE(window->command_post(COMMAND_REFRESH, 0));
        delete window;
        EXPECT_FALSE(WindowBase::is_valid(window));
        EXPECT_FALSE(os::window_is_valid(handle));
        messages_pump(); // the posted command finds no window
    }

    TEST_F(WindowBaseTest, AModalChildThatRefusesKeepsBothOpen)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        LifeWindow child;
        ASSERT_TRUE(modal_open(child, owner));
        EXPECT_TRUE(child.state_has(WINDOW_STATE_MODAL));
        // The three lookups run along the same chain in different directions: modal_child_get and
        // root_owner_get go down to the last modal window, and owner_top_get climbs to the window
        // without an owner.
        EXPECT_EQ(owner.modal_child_get(), &child);
        EXPECT_EQ(owner.root_owner_get(), &child);
        EXPECT_EQ(child.owner_top_get(), &owner);
        EXPECT_FALSE(os::window_is_enabled(owner.handle_get()));

        child.refuse_close = true;
        // Closing the owner first closes its modal child. The child's refusal ends the whole
        // attempt, and the owner must come out of it open and no longer marked as closing.
        EXPECT_FALSE(owner.close());
        EXPECT_TRUE(owner.has_handle());
        EXPECT_TRUE(child.has_handle());
        EXPECT_FALSE(owner.is_closing());

        child.refuse_close = false;
        EXPECT_TRUE(child.close());
        EXPECT_TRUE(os::window_is_enabled(owner.handle_get()));
        // With no modal child left, the end of the chain is the window itself, not a null pointer.
        EXPECT_EQ(owner.modal_child_get(), &owner);
        EXPECT_EQ(child.owner_get(), nullptr);
        EXPECT_TRUE(owner.child_windows_get().empty());
    }

    TEST_F(WindowBaseTest, AModalWindowTakesTheEndOfTheChainAsOwner)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        LifeWindow first;
        ASSERT_TRUE(modal_open(first, owner));
        LifeWindow second;
        // The same owner is named again, but it is already waiting on the first dialog, so the
        // second is attached to that one. The chain becomes owner, first, second.
        ASSERT_TRUE(modal_open(second, owner));
        EXPECT_EQ(second.owner_get(), &first);
        EXPECT_EQ(owner.modal_child_get(), &second);
        EXPECT_EQ(second.owner_top_get(), &owner);
        // Closing the owner closes the chain from its end.
        ASSERT_TRUE(owner.close());
        // The second dialog depends on the first, so it has to close before it; both are gone once
        // the owner has closed.
        EXPECT_FALSE(first.has_handle());
        EXPECT_FALSE(second.has_handle());
    }

    TEST_F(WindowBaseTest, ChildWindowsCloseLastFirstWithTheirOwner)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        std::vector<std::string> order;
        LifeWindow a, b;
        // Opened in the order a, b, so closing from the last to the first must ask b before a.
        for (LifeWindow* w : { &a, &b }) {
            w->parent_set(&owner);
            ASSERT_TRUE(w->open(OPEN_POPUP | OPEN_SHOW));
        }
        // Both windows write to one shared list, because their separate logs could not show the
        // order between them.
        a.inside_close_query = [&](LifeWindow&) { order.push_back("a"); };
        b.inside_close_query = [&](LifeWindow&) { order.push_back("b"); };
        ASSERT_TRUE(owner.close());
        EXPECT_EQ(order, (std::vector<std::string> { "b", "a" }));
        EXPECT_FALSE(a.has_handle());
    }

    // The dialog has no handle before modal_run opens it, so nothing can be posted to it
    // beforehand. The message therefore goes to the owner, is delivered by the dialog's loop, and
    // the owner then posts to the dialog. That one records the owner's state, sets 7 and closes,
    // which ends the loop.
    TEST_F(WindowBaseTest, AModalRunEndsWithTheResultOfACloseInsideItsLoop)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        LifeWindow dialog;
        bool owner_disabled = false;
        dialog.on_run = [&](LifeWindow& d) {
            owner_disabled = !os::window_is_enabled(owner.handle_get());
            // The result comes before the close, as closing ends the loop that returns it.
            d.modal_result_set(7);
            d.close();
        };
        owner.on_run = [&](LifeWindow&) { os::message_post(dialog.handle_get(), WM_RUN, 0, 0); };
        os::message_post(owner.handle_get(), WM_RUN, 0, 0); // reaches the owner inside the dialog's loop
        EXPECT_EQ(dialog.modal_run(&owner, OPEN_CAPTION), 7);
        EXPECT_TRUE(owner_disabled);
        EXPECT_FALSE(dialog.has_handle());
        EXPECT_TRUE(os::window_is_enabled(owner.handle_get()));
        EXPECT_TRUE(owner.has_handle());
    }

    TEST_F(WindowBaseTest, MinimisingTakesTheChainFromTheTopmostOwner)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        LifeWindow dialog;
        ASSERT_TRUE(modal_open(dialog, owner));
        owner.log.clear();
        dialog.log.clear();
        // The call goes to the dialog, yet the whole chain is minimised, beginning with the owner
        // at its top.
        ASSERT_TRUE(dialog.minimize_set(true, SHOW_FLAG_QUIET));
        EXPECT_TRUE(os::window_is_minimized(owner.handle_get()));
        EXPECT_TRUE(owner.is_minimized());
        EXPECT_TRUE(dialog.is_minimized());
        // One line for each window shows that it is told once, although the request passes through
        // both.
        EXPECT_EQ(owner.joined(), "minimized");
        EXPECT_EQ(dialog.joined(), "minimized");
        EXPECT_FALSE(os::window_is_enabled(owner.handle_get())); // still waiting on its dialog

        // Restoring the dialog restores its owner.
        ASSERT_TRUE(dialog.minimize_set(false, SHOW_FLAG_QUIET));
        EXPECT_FALSE(os::window_is_minimized(owner.handle_get()));
        EXPECT_FALSE(owner.is_minimized());
        EXPECT_FALSE(dialog.is_minimized());
        EXPECT_EQ(owner.joined(), "minimized, restored");
        // Activation returns to the dialog, since its owner is still disabled and could not take
        // input.
        EXPECT_EQ(os::window_active_get(), dialog.handle_get());
    }

    TEST_F(WindowBaseTest, ASecondMinimiseDuringAMinimiseDoesNothing)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        // -1 stands for not run yet. It also limits the inner attempt to the first notification,
        // after which the value is 0 or 1.
        int inner = -1;
        window.inside_minimized_changed = [&](LifeWindow& w) {
            if (inner < 0)
                inner = w.minimize_set(false, 0) ? 1 : 0;
        };
        ASSERT_TRUE(window.minimize_set(true, SHOW_FLAG_QUIET));
        // The inner call asked for the opposite, a restore, and was turned down; so the outer
        // minimise finishes as if it had not been interrupted.
        EXPECT_EQ(inner, 0);
        EXPECT_TRUE(window.is_minimized());
        EXPECT_TRUE(os::window_is_minimized(window.handle_get()));
    }

    TEST_F(WindowBaseTest, TheTrayOptionWithoutATrayImageMinimisesToTheTaskbar)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        // Sets just the option and gives no image for the tray, so minimising has to fall back to
        // the ordinary way.
        window.minimize_to_tray_set(true);
        ASSERT_TRUE(window.minimize_set(true, SHOW_FLAG_QUIET));
        EXPECT_TRUE(os::window_is_minimized(window.handle_get()));
        EXPECT_TRUE(window.is_minimized());
    }

    TEST_F(WindowBaseTest, APinnedWindowNeitherMinimisesNorMaximises)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        // The window was opened with a sizing border and both boxes, so that a refusal can come
        // from the pinned state alone.
        window.state_set(WINDOW_STATE_PINNED, true);
        EXPECT_FALSE(window.minimize_set(true, 0));
        EXPECT_FALSE(window.maximize_set(true, 0));
        EXPECT_FALSE(os::window_is_minimized(window.handle_get()));
        EXPECT_FALSE(window.can_enlarge());
    }

    TEST_F(WindowBaseTest, MaximisingPlacesTheWindowOnItsMonitorAndRestoringBringsItBack)
    {
        // The monitors differ in size, and only A keeps 40 pixels back from its work area, so a
        // rectangle worked out on the wrong monitor would show in every number.
        ASSERT_TRUE(
            os::virtual_screen_set({ { { 0, 0, 1000, 800 }, { 0, 0, 1000, 760 }, true, u"A" },
                                       { { 1000, 0, 2600, 900 }, { 1000, 0, 2600, 900 }, false, u"B" } },
                96));
        LifeWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        os::Rect const normal { 1200, 100, 1600, 400 };
        place(window, normal);
        window.log.clear();
        ASSERT_TRUE(window.maximize_set(true, SHOW_FLAG_QUIET | SHOW_FLAG_LEFT_HALF));
        // The window lies on monitor B, which runs from 1000 to 2600. Its half is 800 wide, so the
        // left half ends at 1800 and takes the full height of 900.
        EXPECT_EQ(os::window_rect_get(window.handle_get()), (os::Rect { 1000, 0, 1800, 900 }));
        EXPECT_TRUE(window.is_maximized());
        // The stored mode is the placement alone; the quiet flag that came with the call is not
        // part of it.
        EXPECT_EQ(window.maximize_mode_get(), uint32_t(SHOW_FLAG_LEFT_HALF));
        EXPECT_FALSE(os::window_is_maximized(window.handle_get())); // the framework's state, not the system's

        // From one half to full height: the normal extent is kept.
        ASSERT_TRUE(window.maximize_set(true, SHOW_FLAG_QUIET | SHOW_FLAG_FULL_HEIGHT));
        // Left and right come from the remembered normal rectangle, 1200 to 1600. Taking them from
        // the present half would give 1000 to 1800.
        EXPECT_EQ(os::window_rect_get(window.handle_get()), (os::Rect { 1200, 0, 1600, 900 }));
        EXPECT_EQ(window.normal_rect_get(), normal);

        ASSERT_TRUE(window.maximize_toggle(SHOW_FLAG_QUIET));
        EXPECT_FALSE(window.is_maximized());
        EXPECT_EQ(window.maximize_mode_get(), 0u);
        EXPECT_EQ(os::window_rect_get(window.handle_get()), normal);
        // The flags add up: quiet is 1, the left half 2 and the full height 8, hence 3 and 9, and
        // the toggle back passes quiet alone. Changing from one mode to another logs no restore in
        // between.
        EXPECT_EQ(window.joined(), "maximized 3, maximized 9, unmaximized 1");
    }

    TEST_F(WindowBaseTest, TheSystemsMinimiseAndMaximiseEndInTheFrameworks)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        window.log.clear();
        os::window_show(window.handle_get(), os::SW_MINIMIZE); // as a system frame's button would
        EXPECT_TRUE(window.is_minimized());
        EXPECT_EQ(window.joined(), "minimized");
        // The system's restore command undoes the framework's state too, so both answers must
        // change together.
        os::message_send(window.handle_get(), os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
        EXPECT_FALSE(window.is_minimized());
        EXPECT_FALSE(os::window_is_minimized(window.handle_get()));

        window.log.clear();
        os::window_show(window.handle_get(), os::SW_SHOWMAXIMIZED);
        EXPECT_TRUE(window.is_maximized());
        // The platform maximised the window on its own, and the framework has turned that into its
        // own form: its state is set, the platform's is cleared, and the rectangle is the computed
        // one.
        EXPECT_FALSE(os::window_is_maximized(window.handle_get()));
        EXPECT_EQ(os::window_rect_get(window.handle_get()), window.maximize_rect_current_get());
        os::message_send(window.handle_get(), os::WM_SYSCOMMAND, os::SC_RESTORE, 0);
        EXPECT_FALSE(window.is_maximized());
        os::message_send(window.handle_get(), os::WM_SYSCOMMAND, os::SC_MAXIMIZE, 0);
        EXPECT_TRUE(window.is_maximized());
        // All three changes came from the system, without framework flags, so each line ends in 0.
        EXPECT_EQ(window.joined(), "maximized 0, unmaximized 0, maximized 0");

        // Sized narrower by someone else, it is no longer maximised.
        os::Rect rect = os::window_rect_get(window.handle_get());
        place(window, { rect.left, rect.top, rect.left + 300, rect.top + 200 });
        EXPECT_FALSE(window.is_maximized());
    }

    TEST_F(WindowBaseTest, AWindowFadesInOnItsFirstShowAndOutOnClose)
    {
        LifeWindow window;
        window.fade_in_ms = 300;
        window.fade_out_ms = 200;
        // Set before opening, because the fade needs to know the transparency it ends at.
        window.transparency_set(0.25);
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        // State 1 is a running fade-in and 0 is none. The window is already shown, but with
        // opacity 0.
        EXPECT_EQ(window.fade_state_get(), 1);
        EXPECT_EQ(os::window_opacity_get(window.handle_get()), 0);
        window.fade_wait(); // the virtual clock runs to each tick
        EXPECT_EQ(window.fade_state_get(), 0);
        // A quarter transparent leaves three quarters of 255, about 191. transparency_get reports
        // the same setting as a percentage, 25.
        EXPECT_EQ(os::window_opacity_get(window.handle_get()), transparency_alpha_get(0.25));
        EXPECT_EQ(window.transparency_get(), 25);

        uint32_t before = os::tick_count_get();
        ASSERT_TRUE(window.close());
        // The clock is virtual, so the difference is the time the close spent waiting and not the
        // speed of the machine.
        EXPECT_GE(os::tick_count_get() - before, 200u); // the close waited for the fade-out
        EXPECT_EQ(window.fade_state_get(), 0);

        LifeWindow quick;
        quick.fade_out_ms = 200;
        ASSERT_TRUE(quick.open(SIZABLE | OPEN_SHOW));
        before = os::tick_count_get();
        ASSERT_TRUE(quick.close(CLOSE_NO_FADE));
        // Exact equality works because the virtual clock stands still unless something waits for
        // it.
        EXPECT_EQ(os::tick_count_get(), before);
    }

    TEST_F(WindowBaseTest, AboveAllAndDisablingFollowTheWindow)
    {
        LifeWindow window;
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        window.above_all_set(true);
        // The topmost style is read back from the platform, so the check covers the window's real
        // position and not just a remembered setting.
        EXPECT_TRUE(uint32_t(os::window_long_get(window.handle_get(), os::GWL_EXSTYLE)) & os::WS_EX_TOPMOST);
        window.above_all_set(false);
        EXPECT_FALSE(uint32_t(os::window_long_get(window.handle_get(), os::GWL_EXSTYLE)) & os::WS_EX_TOPMOST);
        window.disabled_set(true);
        EXPECT_FALSE(os::window_is_enabled(window.handle_get()));
        // A disabled window has to turn down the focus and say so; once enabled, the same call
        // succeeds.
        EXPECT_FALSE(window.focus_take());
        window.disabled_set(false);
        EXPECT_TRUE(window.focus_take());
        EXPECT_EQ(os::window_focus_get(), window.handle_get());
    }

    TEST_F(WindowBaseTest, FontQualityAndCaptionGlyphsComeFromTheSettings)
    {
        // Declared before the window, so it is destroyed after it and the settings stay available
        // for the window's whole life.
        drawing_test::TestSettings settings;
        LifeWindow window;
        settings.numbers[SETTING_ANTIALIAS] = 3;
        EXPECT_EQ(window.font_quality_get(), 3);
        // 3 is passed through as it is, but 255 leaves the choice to the system: 5 when font
        // smoothing and its subpixel kind are both on, otherwise 4.
        settings.numbers[SETTING_ANTIALIAS] = 255;
        os::SystemMetrics metrics = os::system_metrics_get();
        EXPECT_EQ(
            window.font_quality_get(), metrics.font_smoothing && metrics.font_smoothing_subpixel ? 5 : 4);

        settings.numbers[66] = 18; // BA_Maximize
        settings.numbers[67] = 19; // BA_Unmaximize
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        EXPECT_EQ(window.maximize_button_appearance_get(), 18);
        ASSERT_TRUE(window.maximize_set(true, SHOW_FLAG_QUIET));
        // The same button changes its look with the state: setting 66 while the window is normal,
        // setting 67 once it is maximised.
        EXPECT_EQ(window.maximize_button_appearance_get(), 19);
        EXPECT_EQ(window.restore_button_appearance_get(), 19);
    }

    TEST_F(WindowBaseTest, AModalWindowDestroyedByTheSystemGivesItsOwnerBack)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        LifeWindow dialog;
        ASSERT_TRUE(modal_open(dialog, owner));
        ASSERT_FALSE(os::window_is_enabled(owner.handle_get()));
        // Goes past close() and its protocol, so enabling the owner and undoing the links must
        // follow from the destruction itself.
        os::window_destroy(dialog.handle_get());
        EXPECT_FALSE(dialog.has_handle());
        EXPECT_TRUE(os::window_is_enabled(owner.handle_get()));
        EXPECT_EQ(owner.modal_child_get(), &owner);
        EXPECT_TRUE(owner.child_windows_get().empty());
    }

    TEST_F(WindowBaseTest, DeletingAnOwnedWindowLeavesItsOwnerWhole)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        auto* dialog = new LifeWindow;
        ASSERT_TRUE(modal_open(*dialog, owner));
        // Deleted while open and modal: the destructor has to give the owner back its input and
        // remove itself from the owner's list, or the owner's close below would meet a stale
        // pointer.
        delete dialog;
        EXPECT_TRUE(owner.child_windows_get().empty());
        EXPECT_EQ(owner.modal_child_get(), &owner);
        EXPECT_TRUE(os::window_is_enabled(owner.handle_get()));
        EXPECT_TRUE(owner.close());

        // The owner goes first: its children forget it.
        auto* first = new LifeWindow;
        LifeWindow child;
        ASSERT_TRUE(first->open(SIZABLE | OPEN_SHOW));
        child.parent_set(first);
        ASSERT_TRUE(child.open(OPEN_POPUP | OPEN_SHOW));
        // The opposite order. The child object lives on, so its link to the owner has to be
        // cleared while the owner is being deleted.
        delete first;
        EXPECT_EQ(child.owner_get(), nullptr);
        // Without an owner the climb ends where it began, at the window itself.
        EXPECT_EQ(child.owner_top_get(), &child);
    }

} // namespace

namespace {

    // Focus tests: the window that holds the focus, its owned windows, and a window whose plain child
    // holds it.
    TEST_F(WindowBaseTest, FocusIsHeldByOneWindowAndLiesWithinItsOwnersAndAncestors)
    {
        LifeWindow owner;
        ASSERT_TRUE(owner.open(SIZABLE | OPEN_SHOW));
        LifeWindow owned;
        owned.parent_set(&owner);
        ASSERT_TRUE(owned.open(OPEN_POPUP | OPEN_SHOW));
        LifeWindow stranger;
        ASSERT_TRUE(stranger.open(OPEN_POPUP | OPEN_SHOW));

        ASSERT_TRUE(owner.focus_take());
        EXPECT_TRUE(owner.has_focus());
        EXPECT_FALSE(owned.has_focus());
        EXPECT_TRUE(owned.has_focus_within()); // its owner has it
        // The stranger has no owner in common with the others, which shows that the answer follows
        // the links and is not simply true for the whole process.
        EXPECT_FALSE(stranger.has_focus_within());

        // A plain child window of the owner takes the focus: the owner no longer has it, but it lies within.
        os::WindowCreate create;
        create.class_name = u"Corvane Window/W";
        create.style = os::WS_CHILD | os::WS_VISIBLE;
        create.parent = owner.handle_get();
        create.size = { 20, 20 };
        // A bare platform window with no framework object of its own, so the framework can place
        // it only through its parent handle.
        const os::WindowHandle inner = os::window_create(create);
        ASSERT_FALSE(os::is_null(inner));
        os::window_focus_set(inner);
        // Clears the framework's own record of the focus, so that has_focus_within has to find the
        // owner through the platform's focus and its ancestors.
        focus_window_set(nullptr);
        EXPECT_FALSE(owner.has_focus());
        EXPECT_TRUE(owner.has_focus_within());
        EXPECT_FALSE(stranger.has_focus_within());
        os::window_destroy(inner);

        // The owned window goes before its owner, and forced closes without a fade leave nothing
        // pending.
        owned.close(CLOSE_FORCED | CLOSE_NO_FADE);
        stranger.close(CLOSE_FORCED | CLOSE_NO_FADE);
        owner.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

    // Measures from the control font, and the rectangle a window may use: its own, else its owner's, else
    // the work area.
    TEST_F(WindowBaseTest, ControlMeasuresFollowTheFontAndEmptyWindowsUseTheirContainersRectangle)
    {
        LifeWindow window;
        // Without a handle the window measures on the main window.
        const int32_t font_height = window.control_font_height_get();
        EXPECT_GT(font_height, 4);
        // The width may be a fraction, so it is a double. The limits are loose on purpose, since
        // the exact value depends on the font that is found.
        EXPECT_GT(window.control_char_width_get(), 1.0);
        EXPECT_LT(window.control_char_width_get(), double(font_height));
        ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
        // Measuring on the window itself must give the same height as measuring on the main window
        // did before there was a handle.
        EXPECT_EQ(window.control_font_height_get(), font_height);
        const int32_t border = window.border_thickness_get();
        EXPECT_GE(border, 1);
        // Recomputes the height from the measured font and border, so a control's height is tied
        // to both and follows when either changes.
        EXPECT_EQ(window.control_height_get(), control_height_compute(font_height, border, &window));
        FontSpec large("Liberation Sans", 30.0, 0);
        EXPECT_GT(window.control_height_for_font(large), window.control_height_get());

        place(window, { 100, 120, 400, 320 });
        Rect own = window.visible_rect_get();
        // The two rectangle types differ in their far edges: the platform's right and bottom lie
        // one past the last pixel, the framework's name that pixel itself. So 400 and 320 become
        // 399 and 319.
        EXPECT_EQ(own, Rect(100, 120, 399, 319));
        LifeWindow owned;
        owned.parent_set(&window);
        ASSERT_TRUE(owned.open(OPEN_POPUP | OPEN_SHOW));
        place(owned, { 10, 10, 10, 10 }); // empty: the owner's rectangle stands in
        EXPECT_EQ(owned.visible_rect_get(), own);
        EXPECT_EQ(owned.container_visible_rect_get(), own);
        // This window has no owner to fall back on, so the work area of its monitor takes that
        // place.
        EXPECT_EQ(window.parent_visible_rect_get(nullptr), window.work_area_get());
        owned.close(CLOSE_FORCED | CLOSE_NO_FADE);
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

} // namespace

} // namespace window_base_test
