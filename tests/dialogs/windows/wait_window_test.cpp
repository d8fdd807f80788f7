// Wait and progress windows on the headless window system: the redraw throttle, the remaining-time
// estimate, sub-ranges, updates from another thread, the delayed wait window, the abort question and
// the module functions without a window.

#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"
#include "tests/controls/controls_fixture.h"

#include <string>
#include <thread>
#include <vector>

namespace wait_window_test {

namespace {

    std::vector<std::string> g_questions;
    // Index of the button pressed in each question. It is not used up, so it holds for every later
    // question until a test changes it.
    int32_t g_answer = 0;

    // Keeps the question's text so that a test can check both what was asked and how often, then
    // presses the button chosen by g_answer.
    void answer_shown(MessageWindow& window)
    {
        g_questions.emplace_back(window.message_pane().text_get().data());
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + g_answer, 0);
    }

    class WaitWindowTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            g_questions.clear();
            g_answer = 0;
            message_window_shown_hook_set(answer_shown);
        }
        void TearDown() override
        {
            // Windows opened through the module functions outlive the test body. They are closed
            // here, while the hook and the window layer are still in place, so that the next test
            // starts with no current window.
            wait_window_close();
            progress_window_close();
            message_window_shown_hook_set(nullptr);
            WindowLayerTest::TearDown();
        }
        // Reads from the current progress window without a null check, so a test must have one
        // open.
        std::string remaining() { return progress_window_get()->remaining_text().text_get().data(); }
    };

} // namespace

TEST_F(WaitWindowTest, ModuleFunctionsDoNothingWithoutAWindow)
{
    EXPECT_EQ(progress_window_get(), nullptr);
    EXPECT_FALSE(progress_window_update(0.5));
    EXPECT_FALSE(progress_window_fraction(1, 2));
    EXPECT_FALSE(progress_window_update_confirm(0.5, nullptr));
    EXPECT_FALSE(progress_window_aborted_get());
    // Closing with no window open is allowed and returns 0, which is what lets TearDown close both
    // kinds without asking first.
    EXPECT_EQ(progress_window_close(), 0u);
    progress_window_text_set(String("x"));
    progress_window_subtext_set(String("x"));
    EXPECT_FALSE(wait_window_aborted(0));
    EXPECT_FALSE(wait_window_text_set(0, String("x")));
    wait_window_close();
    EXPECT_EQ(wait_window_get(), nullptr);
}

TEST_F(WaitWindowTest, UpdatesWithin200MsRedrawOnceButTheLastAlwaysFillsTheBar)
{
    ProgressWindow* window
        = progress_window_open(nullptr, String("Copying"), String("Copying files"), nullptr, 0);
    ASSERT_TRUE(window->has_handle());
    EXPECT_TRUE(os::window_is_visible(window->handle_get()));
    // The result tells whether the user has aborted, not whether anything was drawn, so false is
    // the normal answer, even for an update that was held back.
    EXPECT_FALSE(progress_window_update(0.5));
    EXPECT_FALSE(progress_window_update(0.6));
    EXPECT_EQ(window->redraw_count_get(), 1);
    // The second update came with the clock unmoved, so it was dropped: one redraw, and the bar
    // still at 0.5 rather than 0.6.
    EXPECT_DOUBLE_EQ(window->bar().fraction_get(), 0.5);
    // The clock has still not moved, yet 1.0 passes the throttle. Otherwise a quick last step
    // could leave the bar short of its end.
    EXPECT_FALSE(progress_window_update(1.0));
    EXPECT_EQ(window->redraw_count_get(), 2);
    EXPECT_DOUBLE_EQ(window->bar().fraction_get(), 1.0);
    // Exactly 200 ms is already enough for the next redraw. The elapsed text counts whole seconds,
    // so 0.2 s reads as 0.
    clock().advance(200);
    EXPECT_FALSE(progress_window_update(0.7));
    EXPECT_EQ(window->redraw_count_get(), 3);
    EXPECT_STREQ(window->elapsed_text().text_get().data(), "Elapsed time: 0 seconds");
    // A changed text makes the next update redraw at once.
    progress_window_subtext_set(String("file.txt"));
    EXPECT_FALSE(progress_window_update(0.8));
    EXPECT_EQ(window->redraw_count_get(), 4);
    EXPECT_STREQ(window->sub_text().text_get().data(), "file.txt");
}

TEST_F(WaitWindowTest, RemainingTimeFromFivePercentWithAOneSecondMinimum)
{
    // With the throttle off, every update refreshes the texts, so the results below depend on the
    // estimate alone.
    progress_window_open(nullptr, String("Copying"), String("Copying"), nullptr, progress_flags::NO_THROTTLE);
    clock().advance(1000);
    // One second at 4 percent would give an estimate of 25 s, but below 5 percent nothing is
    // shown.
    progress_window_update(0.04);
    EXPECT_EQ(remaining(), "");
    progress_window_update(0.05); // 20 s in all, 19 s left
    EXPECT_EQ(remaining(), "Remaining: 19 seconds");
    // A rise of less than ten seconds is not shown; a drop is.
    clock().advance(1000);
    progress_window_update(0.08); // 25 s in all, 23 s left
    EXPECT_EQ(remaining(), "Remaining: 19 seconds");
    // The elapsed time is now 1000 + 1000 + 700 = 2700 ms, and 2.7 / 0.9 gives the 3 s total. The
    // elapsed text drops the fraction and reads 2 seconds, not 3.
    clock().advance(700);
    progress_window_update(0.9); // 2.7 s of 3 s: 0.3 s left, shown as the 1 s minimum, in the singular
    EXPECT_EQ(remaining(), "Remaining: 1 second");
    EXPECT_STREQ(progress_window_get()->elapsed_text().text_get().data(), "Elapsed time: 2 seconds");

    // This window becomes the current one, which remaining() then reads. The fractions include
    // 0.05, which produced a time above, so the empty text is the work of NO_ESTIMATE.
    progress_window_open(nullptr, String("Copying"), String("Copying"), nullptr,
        progress_flags::NO_THROTTLE | progress_flags::NO_ESTIMATE);
    clock().advance(1000);
    for (double f : { 0.05, 0.5, 0.9 })
        progress_window_update(f);
    EXPECT_EQ(remaining(), "");
}

TEST_F(WaitWindowTest, SubRangesMapInnermostFirstAndEmptyTotalsChangeNothing)
{
    ProgressWindow* window = progress_window_open(
        nullptr, String("Import"), String("Importing"), nullptr, progress_flags::NO_THROTTLE);
    // The arguments are a start and a length within the surrounding range: 0.5 + 0.5 * 0.5 = 0.75.
    window->range_push(0.5, 0.5);
    progress_window_update(0.5);
    EXPECT_DOUBLE_EQ(window->bar().fraction_get(), 0.75);
    // The inner range has no length, so 1.0 becomes 0.5 + 1.0 * 0 = 0.5, and the outer one turns
    // that into 0.75. Applied the other way round, the result would be 0.5.
    window->range_push(0.5, 0);
    progress_window_update(1.0);
    EXPECT_DOUBLE_EQ(window->bar().fraction_get(), 0.75);
    // Each push needs its own pop. With both ranges gone, a fraction of 1 in 4 reaches the bar as
    // 0.25 again.
    window->range_pop();
    window->range_pop();
    const int32_t redraws = window->redraw_count_get();
    // A total of zero has no fraction, so the call returns before dividing or drawing, and neither
    // the redraw count nor the bar changes.
    EXPECT_FALSE(progress_window_fraction(5, 0));
    EXPECT_EQ(window->redraw_count_get(), redraws);
    EXPECT_DOUBLE_EQ(window->bar().fraction_get(), 0.75);
    EXPECT_FALSE(progress_window_fraction(1, 4));
    EXPECT_DOUBLE_EQ(window->bar().fraction_get(), 0.25);
}

TEST_F(WaitWindowTest, OtherThreadsPostProgressAndSubTexts)
{
    ProgressWindow* window = progress_window_open(
        nullptr, String("Encode"), String("Encoding"), nullptr, progress_flags::NO_THROTTLE);
    // The worker only queues its changes. Each takes effect when the main thread pumps, so the
    // controls are touched by one thread alone.
    std::thread worker([window] {
        window->progress_set(0.25);
        window->subtext_set(String("track 2"));
        GenericCommand command;
        // Code 1 carries a new main text, as the last check of this test shows.
        command.code = 1;
        command.text = String("Encoding album");
        window->command_queue().post(command);
    });
    // Joining first makes sure all three changes are queued, so the 0.0 below shows that they are
    // waiting rather than late.
    worker.join();
    EXPECT_DOUBLE_EQ(window->bar().fraction_get(), 0.0); // nothing happens before the main thread pumps
    wnd::messages_pump();
    EXPECT_NEAR(window->bar().fraction_get(), 0.25, 1e-9);
    EXPECT_STREQ(window->sub_text().text_get().data(), "track 2");
    EXPECT_STREQ(window->main_text().text_get().data(), "Encoding album");
}

TEST_F(WaitWindowTest, AbortAsksUnlessToldNotToAndResumeKeepsGoing)
{
    progress_window_open(nullptr, String("Copy"), String("Copying"), nullptr, progress_flags::CONFIRM_ABORT);
    g_answer = 0; // Resume
    // The question is asked and answered inside this call, so the aborted flag can be checked on
    // the next line without pumping.
    progress_window_get()->command(COMMAND_ABORT, 0);
    EXPECT_FALSE(progress_window_aborted_get());
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(g_questions[0], "Abort the operation?");
    g_answer = 1; // Abort
    progress_window_get()->command(COMMAND_ABORT, 0);
    EXPECT_TRUE(progress_window_aborted_get());
    // Once aborted, an update returns true. This is how a working loop that reports its progress
    // learns that it should stop.
    EXPECT_TRUE(progress_window_update(0.5));
    progress_window_aborted_set(false);
    EXPECT_FALSE(progress_window_aborted_get());

    // The caption's close button aborts too; the window stays open.
    progress_window_open(nullptr, String("Copy"), String("Copying"), nullptr, 0);
    // close refuses by returning false, and the abort flag is checked only after the pump. The
    // window stays because the running operation still reports to it and closes it when done.
    EXPECT_FALSE(progress_window_get()->close(0));
    wnd::messages_pump();
    EXPECT_TRUE(progress_window_aborted_get());
    EXPECT_TRUE(progress_window_get()->has_handle());

    // Emptied so that the count below covers the wait windows alone.
    g_questions.clear();
    WaitWindow* wait = wait_window_open(
        nullptr, String("Search"), String("Searching..."), wait_flags::ABORT_BUTTON, nullptr);
    ASSERT_NE(wait->abort_button_get(), nullptr);
    g_answer = 0;
    wait->command(COMMAND_ABORT, 0);
    EXPECT_FALSE(wait_window_aborted(0));
    EXPECT_EQ(g_questions.size(), 1u);
    // ABORT_AT_ONCE skips the question: the flag is set although g_answer still means Resume, and
    // the number of questions stays at 1.
    wait = wait_window_open(nullptr, String("Search"), String("Searching..."),
        wait_flags::ABORT_BUTTON | wait_flags::ABORT_AT_ONCE, nullptr);
    wait->command(COMMAND_ABORT, 0);
    EXPECT_TRUE(wait_window_aborted(0));
    EXPECT_EQ(g_questions.size(), 1u);
}

TEST_F(WaitWindowTest, DelayedWaitWindowShowsAfterOneSecondOnly)
{
    // The window is created at once but kept hidden. Until it shows, the wait cursor is the only
    // sign that something is running.
    WaitWindow* wait
        = wait_window_open(nullptr, String("Search"), String("Searching..."), wait_flags::DELAYED, nullptr);
    ASSERT_TRUE(wait->has_handle());
    EXPECT_FALSE(os::window_is_visible(wait->handle_get()));
    EXPECT_TRUE(wnd::wait_cursor_active());
    clock().advance(900);
    wnd::messages_pump();
    EXPECT_FALSE(os::window_is_visible(wait->handle_get()));
    // Closing before the delay is over must also give the cursor back, or a short operation would
    // leave it busy.
    wait_window_close();
    EXPECT_FALSE(wnd::wait_cursor_active());

    wait = wait_window_open(nullptr, String("Search"), String("Searching..."), wait_flags::DELAYED, nullptr);
    // The delay is handled while messages are pumped, so the clock is moved first. At exactly 1000
    // ms the window shows and takes over from the wait cursor.
    clock().advance(1000);
    wnd::messages_pump();
    EXPECT_TRUE(os::window_is_visible(wait->handle_get()));
    EXPECT_FALSE(wnd::wait_cursor_active());
}

// Opened minimised over a window not shown yet (Server Mode of a program started minimised), the wait
// window minimises with its owner and stays off the screen, where nothing would paint it; restoring the
// owner brings both back.
TEST_F(WaitWindowTest, AWaitWindowOpenedMinimisedWaitsWithItsOwner)
{
    Journal journal;
    HostWindow owner(journal);
    WindowCreateOptions options;
    options.style = os::WS_POPUP;
    options.size = { 300, 200 };
    ASSERT_TRUE(owner.create(options));
    // The MINIMIZED flag acts on the owner as well: nothing else here minimises it, yet both
    // report being minimised afterwards.
    WaitWindow* wait
        = wait_window_open(&owner, String("Server Mode"), String("Listening for remote commands..."),
            wait_flags::ABORT_BUTTON | wait_flags::MINIMIZED, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(owner.is_minimized());
    EXPECT_TRUE(os::window_is_minimized(owner.handle_get()));
    EXPECT_TRUE(wait->is_minimized());
    EXPECT_FALSE(os::window_is_visible(wait->handle_get()));

    // Only the owner is restored by the test; the wait window must follow by itself.
    ASSERT_TRUE(owner.minimize_set(false, SHOW_FLAG_QUIET));
    EXPECT_FALSE(wait->is_minimized());
    EXPECT_TRUE(os::window_is_visible(wait->handle_get()));
    EXPECT_TRUE(os::window_is_visible(owner.handle_get()));
    // The owner is a local object, while the wait window belongs to the module and would outlast
    // it, so the wait window is closed first.
    wait_window_close();
    (void)owner.close(CLOSE_FORCED);
}

TEST_F(WaitWindowTest, SameTextLeavesTheLayoutAloneAndALongerOneGrowsTheWindow)
{
    WaitWindow* wait = wait_window_open(nullptr, String("Search"), String("Searching..."), 0, nullptr);
    ASSERT_TRUE(os::window_is_visible(wait->handle_get()));
    // Both values are taken after opening, so the checks compare changes and don't depend on how
    // many layouts opening itself needs.
    const int32_t layouts = wait->layout_count_get();
    const Size before = wait->client_size_get();
    // False again means not aborted. That the text was recognised as unchanged shows in the layout
    // count.
    EXPECT_FALSE(wait_window_text_set(0, String("Searching...")));
    EXPECT_EQ(wait->layout_count_get(), layouts);
    // 300 wide letters need far more room than the first text, so the window has to widen to fit
    // them.
    const std::string longer(300, 'w');
    wait_window_text_format(0, "Searching %s", longer.c_str());
    EXPECT_GT(wait->layout_count_get(), layouts);
    EXPECT_GT(wait->client_size_get().width, before.width);
    EXPECT_STREQ(wait->text_pane().text_get().data(), ("Searching " + longer).c_str());
}

TEST_F(WaitWindowTest, AWaitWindowOnTheStackRunsUntilItCloses)
{
    // A window owned by the caller, not by the module: it is run directly and wait_window_get does
    // not return it.
    WaitWindow window;
    window.open(nullptr, String("Speaking"), String("Reading the text aloud..."),
        wait_flags::ABORT_BUTTON | wait_flags::ABORT_AT_ONCE | wait_flags::OWN_CLOSE);
    ASSERT_TRUE(window.has_handle());
    window.abort_balloon_set(String("Stop reading."));
    EXPECT_STREQ(window.abort_button_get()->tips_get().data(), "Stop reading.");
    // Both commands are queued before run starts, since run returns only when the window closes
    // and nothing else would end it. Abort comes first so that the flag is set before Exit closes
    // the window.
    window.command_post(COMMAND_ABORT, 0);
    window.command_post(11140, 0); // the window's own Exit
    window.run();
    // The abort flag is kept in the object, so it can still be read after the handle is gone.
    EXPECT_TRUE(window.aborted_get());
    EXPECT_FALSE(window.has_handle());
    EXPECT_EQ(wait_window_get(), nullptr); // not the current window of the module
}

} // namespace wait_window_test
