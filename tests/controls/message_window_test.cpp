// Message windows: answers chosen by keys for each button set, timeouts on the virtual clock, the error
// boxes and the displays installed for the lower layers; the static text's own size.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/error_box.h"
#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/system_message_box.h"
#include "framework/core/fatal_error.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/gdi_object.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/printing.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/stock_images.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/clock.h"
#include "framework/platform/last_error.h"
#include "framework/platform/product_identity.h"
#include "tests/controls/controls_fixture.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Runs real message windows without a person at the keyboard and checks what they showed and
// answered. A test fills g_keys, then calls something that opens a window; the hook on_shown,
// called as the window starts its modal run, appends a record to g_seen and posts the keys, so the
// modal loop finds its answer waiting and returns. The keys are used up by the first window that
// starts, so they have to be set again before the next one. The icon tests put on_shown_icon in
// the hook's place, which measures and redraws the icon into g_icon and answers by itself. The
// static text tests at the end have their own fixture and use none of this.
void message_display_install(bool on);
// Declared by hand here and defined in message_window_commands.cpp, so a change of its parameters
// has to be made in both places or the link fails.
void render_speed_command_run(WindowBase& window);

namespace message_window_test {

namespace {

    // What a message window showed, recorded when it started its modal run.
    struct Seen {
        // Both forms of the caption are filled for every window, unlike the message below.
        std::string caption;
        std::u16string caption_wide;
        // Either this or message_wide is filled, depending on the form the message pane holds; the
        // other stays empty. A test has to read the one that fits the call it makes.
        std::string message;
        std::u16string message_wide;
        uint32_t flags = 0;
        // The number of answer buttons, including an OK that the window added itself.
        int32_t answers = 0;
        bool long_window = false;
        bool owned = false;
        // Together with owned this tells how the window stands: the fatal error, for one, is
        // expected above all and without an owner.
        bool above_all = false;
        bool on_screen = false; // shown and not minimised
    };

    // One record for each window that on_shown saw, in the order they started. The records are
    // copies, so they can be read after the window is gone.
    std::vector<Seen> g_seen;
    // The keys posted to each window as it starts, in order: virtual keys, or characters when above 0xFFFF.
    std::vector<uint32_t> g_keys;
    // A look at the program while a window runs, as it starts.
    std::function<void(MessageWindow&)> g_on_shown;
    // A bit above the 16 that hold the key itself: CHAR_KEY | 'c' is 0x10063, which is posted as
    // WM_CHAR with 0x63, while a plain virtual key has neither marker bit.
    constexpr uint32_t CHAR_KEY = 0x10000;
    // Answers by the window's answer command instead of a key (the quick way for tests about contents).
    constexpr uint32_t ANSWER_COMMAND = 0x20000;

    // Copies by length rather than up to a terminator, so the result has exactly the units the
    // string counts.
    std::u16string units_of(const String& text)
    {
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    }

    // Called at the start of the modal run, before an answer is possible. The keys are posted, not
    // sent: they wait in the queue until the window's own loop fetches them, in the order of
    // g_keys.
    void on_shown(MessageWindow& window)
    {
        Seen seen;
        seen.caption = window.title_get().data();
        seen.caption_wide = units_of(window.title_wide_get());
        const String text = window.message_pane().text_get();
        // Asking the pane for its form first keeps the test from hiding a conversion: text that
        // arrived wide is recorded as wide.
        if (window.message_pane().wide_is())
            seen.message_wide = units_of(text);
        else
            seen.message = text.data();
        seen.flags = window.flags_get();
        seen.answers = window.answer_count();
        // The long window is told apart by its type, since the caller of an error box gets no
        // window back to look at.
        seen.long_window = dynamic_cast<LongMessageWindow*>(&window) != nullptr;
        seen.owned = window.owner_window_get() != nullptr;
        seen.above_all = window.above_all_get();
        // A minimised window still counts as visible to the system, so visibility alone would not
        // show that the user can see it.
        seen.on_screen = os::window_is_visible(window.handle_get())
            && !os::window_is_minimized(window.handle_get()) && !window.is_minimized();
        // Recorded before g_on_shown runs, so a look taken there already finds this window as the
        // last record.
        g_seen.push_back(seen);
        if (g_on_shown)
            g_on_shown(window);
        // The answer command is tested first, then the character bit; a value with neither is a
        // virtual key. ANSWER_COMMAND | 1 posts COMMAND_MESSAGE_ANSWER_FIRST + 1, the second
        // answer.
        for (uint32_t key : g_keys) {
            if (key & ANSWER_COMMAND)
                window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + int32_t(key & 0xFFFF), 0);
            else if (key & CHAR_KEY)
                os::message_post(window.handle_get(), os::WM_CHAR, key & 0xFFFF, 0);
            else
                os::message_post(window.handle_get(), os::WM_KEYDOWN, key, 0);
        }
        // Emptied so that a second window opened by the same test does not receive the keys of the
        // first.
        g_keys.clear();
    }

    class MessageWindowTest : public WindowLayerTest {
    protected:
        // The globals outlive a test, so leftovers are cleared before the hook is set and can
        // record again.
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            g_seen.clear();
            g_keys.clear();
            message_window_shown_hook_set(on_shown);
        }
        void TearDown() override
        {
            // Also removes on_shown_icon where a test installed that instead.
            message_window_shown_hook_set(nullptr);
            // The function may hold references to locals of the test that has just ended, so it
            // must not survive it.
            g_on_shown = nullptr;
            WindowLayerTest::TearDown();
        }
    };

    // The button sets of the key table; answers_add turns each into calls on the window.
    enum class Set { Ok, OkCancel, YesNo, YesNoCancel, RetryAbort, Three };

    // The order of adding decides the number an answer has in the result: for YesNoCancel, Yes is
    // 0, No is 1 and Cancel is 2.
    void answers_add(MessageWindow& window, Set set)
    {
        switch (set) {
        case Set::Ok:
            window.answer_ok_add(ANSWER_STYLE_IMAGE);
            break;
        case Set::OkCancel:
            window.answer_ok_cancel_add();
            break;
        case Set::YesNo:
            window.answer_yes_no_add();
            break;
        case Set::YesNoCancel:
            window.answer_yes_no_add();
            window.answer_cancel_add(ANSWER_STYLE_IMAGE);
            break;
        case Set::RetryAbort:
            window.answer_retry_add(ANSWER_STYLE_IMAGE);
            window.answer_abort_add(ANSWER_STYLE_IMAGE);
            break;
        case Set::Three:
            // The backtick stands before the mnemonic letter and "~!~" parts the label from its
            // balloon text. The answers are numbered by their place in the list, so Skip is 2.
            window.answers_from_list(
                { String("`Keep"), String("`Replace~!~Replaces the file"), String("`Skip") });
            break;
        }
    }

    // One row of the key table: a button set, the flags of the run, the keys posted and the answer
    // expected.
    struct KeyCase {
        const char* name;
        Set set;
        uint32_t flags;
        std::vector<uint32_t> keys;
        // The index of the chosen button, or -1 when the window was cancelled by Esc.
        int32_t answer;
    };

    // Cancelling and choosing the Cancel button are different results: with OK and Cancel, Esc
    // gives -1 but the letter C gives 1, the index of that button.
    TEST_F(MessageWindowTest, KeysChooseTheAnswerOfEachButtonSet)
    {
        using namespace message_flags;
        const uint32_t enter = os::VK_RETURN, esc = os::VK_ESCAPE, right = os::VK_RIGHT;
        // Marks a letter as a character, so it takes the WM_CHAR path on which mnemonics are
        // tested, and not the virtual key path of Enter, Esc and Right.
        auto ch = [](char c) { return CHAR_KEY | uint32_t(c); };
        // Where a key should do nothing, a second key proves it: with Yes and No, Esc then Enter
        // must give 0, while an Esc that closed the window would give -1. Rows without
        // FIRST_DEFAULT also show that Enter works on the button that has the focus.
        const std::vector<KeyCase> cases = {
            { "Enter takes the default OK", Set::Ok, FIRST_DEFAULT | CANCELLABLE, { enter }, 0 },
            { "Esc cancels when cancellable", Set::Ok, FIRST_DEFAULT | CANCELLABLE, { esc }, -1 },
            { "Esc without cancellable does nothing", Set::YesNo, FIRST_DEFAULT, { esc, enter }, 0 },
            { "Esc cancels where Cancel is an answer", Set::OkCancel, FIRST_DEFAULT, { esc }, -1 },
            { "Right moves to Cancel", Set::OkCancel, FIRST_DEFAULT, { right, enter }, 1 },
            { "mnemonic C is Cancel", Set::OkCancel, FIRST_DEFAULT, { ch('c') }, 1 },
            { "mnemonic N is No", Set::YesNo, FIRST_DEFAULT, { ch('n') }, 1 },
            { "mnemonic Y is Yes", Set::YesNo, FIRST_DEFAULT, { ch('Y') }, 0 },
            { "Yes/No/Cancel: C", Set::YesNoCancel, FIRST_DEFAULT | CANCELLABLE, { ch('c') }, 2 },
            { "Yes/No/Cancel: Esc", Set::YesNoCancel, FIRST_DEFAULT | CANCELLABLE, { esc }, -1 },
            { "Retry/Abort: A", Set::RetryAbort, 0, { ch('a') }, 1 },
            { "Retry/Abort: Enter on the focused first", Set::RetryAbort, 0, { enter }, 0 },
            { "listed answers: mnemonic inside the label", Set::Three, 0, { ch('s') }, 2 },
            { "listed answers: the balloon part is no label", Set::Three, CANCELLABLE, { ch('r') }, 1 },
        };
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A new window for each row, because the answers are added to the window and would
            // pile up.
            MessageWindow window;
            answers_add(window, c.set);
            g_keys = c.keys;
            // SILENT is added here for every row, so the table lists just the flags that matter to
            // the answer.
            EXPECT_EQ(window.run(nullptr, String("Question"), String("Go on?"), c.flags | SILENT), c.answer);
        }
    }

    // The window is never run: the split is done when the answer is added. The label keeps its
    // backtick, and the accelerator is the letter after it in upper case.
    TEST_F(MessageWindowTest, BalloonSeparatorSplitsTheLabel)
    {
        MessageWindow window;
        ButtonControl* button = window.answer_add(MessageAnswer { String("`Replace~!~Replaces the file") });
        EXPECT_STREQ(button->text_get().data(), "`Replace");
        EXPECT_EQ(button->accelerator_get(), 'R');
    }

    TEST_F(MessageWindowTest, WithoutAnswersOkIsAdded)
    {
        MessageWindow window;
        // ANSWER_COMMAND without a number is answer 0, here the OK that the run added because the
        // test gave none.
        g_keys = { ANSWER_COMMAND };
        EXPECT_EQ(window.run(nullptr, String("Note"), String("Done.  \r\n"), message_flags::SILENT), 0);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].answers, 1);
        EXPECT_EQ(g_seen[0].message, "Done."); // white space trimmed from the end
    }

    // The text is split at its first line break, and the break itself belongs to neither pane.
    TEST_F(MessageWindowTest, HeadingTakesTheFirstLine)
    {
        MessageWindow window;
        g_keys = { ANSWER_COMMAND };
        window.run(nullptr, String("Note"), String("Saved\r\nThe file was saved."),
            message_flags::HEADING | message_flags::SILENT);
        EXPECT_STREQ(window.heading_pane().text_get().data(), "Saved");
        EXPECT_STREQ(window.message_pane().text_get().data(), "The file was saved.");
    }

    // No keys are posted, so only the timeout can end the run. With both timeout flags set, answer
    // 0 wins over answer 1.
    TEST_F(MessageWindowTest, TimeoutAnswersByItself)
    {
        using namespace message_flags;
        struct Case {
            uint32_t flags;
            int32_t answer;
        };
        for (const Case& c :
            { Case { TIMEOUT_ZERO, 0 }, Case { TIMEOUT_ONE, 1 }, Case { TIMEOUT_ZERO | TIMEOUT_ONE, 0 } }) {
            MessageWindow window;
            window.answer_yes_no_add();
            const uint64_t start = clock().now_ms();
            EXPECT_EQ(window.run(nullptr, String("Question"), String("Go on?"), c.flags | SILENT), c.answer);
            // Shows that the answer came from the timeout and not from a window that closed at
            // once with the same number.
            EXPECT_GE(clock().now_ms() - start, MESSAGE_TIMEOUT_MS);
        }
    }

    TEST_F(MessageWindowTest, DelayedAnswersIgnoreKeysForThreeSeconds)
    {
        using namespace message_flags;
        MessageWindow window;
        window.answer_yes_no_add();
        // 'n' at once is ignored; the timeout then answers 1 (no keys later).
        g_keys = { CHAR_KEY | 'n' };
        EXPECT_EQ(
            window.run(nullptr, String("Question"), String("Go on?"), DELAYED_ANSWERS | TIMEOUT_ONE | SILENT),
            1);
    }

    TEST_F(MessageWindowTest, CheckBoxStateIsStoredOnClose)
    {
        // The window is given the address of the bool with the box, so the bool has to live until
        // the run is over; it is read after run() has returned.
        MessageWindow window;
        bool always = false;
        window.check_box_add(String("Always make this choice"), &always, String());
        window.check_box_get(0)->checked_set(true, 0);
        g_keys = { ANSWER_COMMAND };
        window.run(nullptr, String("Question"), String("Go on?"),
            message_flags::FIRST_DEFAULT | message_flags::SILENT);
        EXPECT_TRUE(always);
    }

    TEST_F(MessageWindowTest, OkCancelIsFalseWhenCancelled)
    {
        // Either key leads to the same result, since this function folds Esc and the Cancel button
        // into false.
        g_keys = { os::VK_ESCAPE, CHAR_KEY | 'c' };
        EXPECT_FALSE(
            message_box_ok_cancel(String("Go on?"), String("Question"), message_flags::SILENT, nullptr, 0));
        // The second call needs its own keys, because the first window used up the earlier ones.
        g_keys = { ANSWER_COMMAND };
        EXPECT_TRUE(
            message_box_ok_cancel(String("Go on?"), String("Question"), message_flags::SILENT, nullptr, 0));
        g_keys = { CHAR_KEY | 'c' };
        EXPECT_EQ(message_box_yes_no_cancel_wide(String(), String(), message_flags::SILENT, nullptr, 0), -1);
        // The three-way box does not return button indices: Yes, the first button, gives 1 and
        // Cancel gives -1. No gives 0, as the test of the window's questions shows.
        g_keys = { CHAR_KEY | 'y' };
        EXPECT_EQ(message_box_yes_no_cancel_wide(String(), String(), message_flags::SILENT, nullptr, 0), 1);
    }

    // ---- Error boxes ----

    TEST_F(MessageWindowTest, ErrorBoxPrintfFormatsUnderTheCaptionError)
    {
        g_keys = { ANSWER_COMMAND };
        // The call names no caption or icon: the caption "Error" and the empty icon bits come from
        // the function itself.
        error_box_printf(nullptr, "Cannot open \"%s\" (%d of %d).", "song.flac", 3, 7);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].caption, "Error");
        EXPECT_EQ(g_seen[0].message, "Cannot open \"song.flac\" (3 of 7).");
        EXPECT_EQ(g_seen[0].flags & message_flags::ICON_MASK, 0u);
        EXPECT_FALSE(g_seen[0].long_window);

        g_keys = { ANSWER_COMMAND };
        // The wide variant reaches a wide message pane, so its text is checked in message_wide.
        error_box_printf_wide(nullptr, u"%d files", 12);
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[1].caption_wide, u"Error");
        EXPECT_EQ(g_seen[1].message_wide, u"12 files");

        g_keys = { ANSWER_COMMAND };
        // An empty text still opens a window, and the icon passed in the flags arrives unchanged.
        error_box_format(nullptr, message_flags::ICON_WARNING, "%s", "");
        ASSERT_EQ(g_seen.size(), 3u);
        EXPECT_EQ(g_seen[2].message, "");
        EXPECT_EQ(g_seen[2].flags & message_flags::ICON_MASK, message_flags::ICON_WARNING);
    }

    // The limit is tested from both sides: 1024 characters still fit the ordinary window, 1025 go
    // to the long one.
    TEST_F(MessageWindowTest, LongErrorsGoToTheLongWindow)
    {
        for (int32_t length : { 1024, 1025 }) {
            g_keys = { ANSWER_COMMAND };
            error_box_show(nullptr, 0, String(std::string(size_t(length), 'x').c_str()), "Oops");
            ASSERT_FALSE(g_seen.empty());
            EXPECT_EQ(g_seen.back().long_window, length > 1024) << length;
            EXPECT_EQ(g_seen.back().caption, "Oops");
            // In the long window the message pane holds a fixed sentence in place of the long
            // text, so the pane's text is not compared with the row of x.
            if (length > 1024) {
                EXPECT_EQ(g_seen.back().message, "An error has occurred.");
            }
        }
    }

    // The count of boxes shown belongs to the program, not to this test, so the loop starts from
    // whatever earlier tests left. Starting from 0 with a limit of 15 it makes 17 calls, of which
    // 15 open a window; starting from 4 it makes 13 calls and 11 open one.
    TEST_F(MessageWindowTest, SystemErrorBoxShowsTheLastErrorAtMostFifteenTimes)
    {
        last_error_set(5);
        const int32_t before = system_error_show_count_get();
        int32_t shown = 0;
        for (int32_t i = before; i < SYSTEM_ERROR_BOX_LIMIT + 2; ++i) {
            g_keys = { ANSWER_COMMAND };
            const size_t seen_before = g_seen.size();
            // The result stays true beyond the limit as well, so it cannot tell whether a box was
            // shown; the growth of g_seen does that.
            EXPECT_TRUE(system_error_show(nullptr, nullptr, 0));
            shown += g_seen.size() > seen_before ? 1 : 0;
            // A call beyond the limit opens no window to use up the key, which would otherwise
            // wait for a later one.
            g_keys.clear();
        }
        EXPECT_EQ(shown, SYSTEM_ERROR_BOX_LIMIT - before);
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen.front().caption, "System Error");
        EXPECT_EQ(g_seen.front().message, last_error_text(5).data());
        EXPECT_TRUE(g_seen.front().above_all);
    }

    // ---- The displays installed for the lower layers ----

    TEST_F(MessageWindowTest, FatalErrorDisplayShowsTheProductName)
    {
        // The product name becomes part of the narrow caption below. The wide message has the
        // caption "FATAL ERROR" without it.
        product_identity_product_set("Tembrola", u"Tembrola", "", "", "1.0", 1);
        message_windows_install();
        g_keys = { ANSWER_COMMAND };
        fatal_error_message_show("Out of memory.");
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].caption, "FATAL ERROR - Tembrola");
        EXPECT_EQ(g_seen[0].message, "Out of memory.");
        EXPECT_EQ(g_seen[0].flags & message_flags::ICON_MASK, message_flags::ICON_ERROR);
        EXPECT_TRUE(g_seen[0].above_all);
        // A fatal error has no window to belong to, so it is expected to stand above all others
        // instead.
        EXPECT_FALSE(g_seen[0].owned);

        g_keys = { ANSWER_COMMAND };
        fatal_error_message_show_wide(u"Kaputt");
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[1].caption_wide, u"FATAL ERROR");
        EXPECT_EQ(g_seen[1].message_wide, u"Kaputt");
        // The displays are set for the whole program, so the stderr ones are put back; otherwise
        // later fatal errors would open message windows.
        fatal_error_display_set(fatal_error_stderr_show);
        fatal_error_display_wide_set(fatal_error_stderr_show_wide);
    }

    TEST_F(MessageWindowTest, PrinterErrorAndWindowMessageReachMessageWindows)
    {
        message_windows_install();
        Journal journal;
        HostWindow owner(journal);
        ASSERT_TRUE(owner.open_visible());
        g_keys = { ANSWER_COMMAND };
        // The lower layer knows its window only by handle; the record must still show an owner, so
        // the handle has to lead back to the window.
        EXPECT_TRUE(printer_error_show(owner.handle_get(), "Error starting printer job.\r\n\r\n", true));
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].caption, "Printer Error");
        EXPECT_TRUE(g_seen[0].owned);

        g_keys = { ANSWER_COMMAND };
        owner.message_show(
            String("Saved"), String("The list was saved."), 0, message_flags::ICON_INFORMATION);
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[1].caption, "Saved");
        EXPECT_EQ(g_seen[1].flags & message_flags::ICON_MASK, message_flags::ICON_INFORMATION);
        // Removes the printer display that message_windows_install put in, since it would outlast
        // this test.
        printer_error_display_set(nullptr);
        (void)owner.close(CLOSE_FORCED);
    }

    TEST_F(MessageWindowTest, WindowQuestionsAnswerThroughMessageWindows)
    {
        Journal journal;
        HostWindow owner(journal);
        ASSERT_TRUE(owner.open_visible());
        // Before the display is installed the questions answer no.
        WindowBase::message_show_display_set(nullptr);
        // With no display there is nobody to ask, so the yes/no question is false, the three-way
        // one is -1 as if cancelled, and no window is recorded.
        EXPECT_FALSE(owner.message_box_yes_no(String("Q"), String("Go on?"), message_flags::SILENT, 0));
        EXPECT_EQ(owner.message_box_yes_no_cancel_wide(String(), String(), message_flags::SILENT, 0), -1);
        EXPECT_TRUE(g_seen.empty());
        message_windows_install();
        g_keys = { ANSWER_COMMAND | 0 };
        EXPECT_TRUE(owner.message_box_yes_no(String("Q"), String("Go on?"), message_flags::SILENT, 0));
        // Abort is the second button, so answer 1 means false here.
        g_keys = { ANSWER_COMMAND | 1 };
        EXPECT_FALSE(
            owner.message_box_retry_abort(String("Q"), String("Try again?"), message_flags::SILENT, 0));
        // Answer 1 is No, which the three-way question returns as 0, distinct from the -1 it gave
        // without a display.
        g_keys = { ANSWER_COMMAND | 1 };
        EXPECT_EQ(owner.message_box_yes_no_cancel_wide(String(), String(), message_flags::SILENT, 0), 0);
        ASSERT_EQ(g_seen.size(), 3u);
        EXPECT_TRUE(g_seen[0].owned);
        EXPECT_EQ(g_seen[2].answers, 3);
        (void)owner.close(CLOSE_FORCED);
    }

    // A message for a window away from the screen (minimised, or not shown yet, as the main window of a
    // program started minimised) would be minimised with it or stand over nothing: it stands alone, on
    // the screen, where it can be answered. Its window takes no input until it is answered and stays as
    // it was.
    TEST_F(MessageWindowTest, AMessageForAWindowAwayFromTheScreenStandsAlone)
    {
        message_windows_install();
        // The two ways of being off the screen are run through the same checks; minimised also
        // serves as the expected value at the end.
        for (const bool minimised : { true, false }) {
            SCOPED_TRACE(minimised ? "minimised" : "not shown yet");
            // Cleared for each pass, as the checks below expect exactly one record at index 0.
            g_seen.clear();
            Journal journal;
            HostWindow owner(journal);
            if (minimised) {
                ASSERT_TRUE(owner.open_visible());
                ASSERT_TRUE(owner.minimize_set(true, SHOW_FLAG_QUIET));
            } else {
                // The window is created but not shown, so it has a handle and exists for the
                // system without being visible.
                WindowCreateOptions options;
                options.style = os::WS_POPUP;
                options.size = { 300, 200 };
                ASSERT_TRUE(owner.create(options));
            }
            bool owner_enabled = true;
            // The owner's state has to be read while the message is up, because it is enabled
            // again by the time message_show returns. It starts as true, so a look that never ran
            // would fail the check.
            g_on_shown = [&](MessageWindow&) { owner_enabled = os::window_is_enabled(owner.handle_get()); };
            g_keys = { os::VK_RETURN };
            owner.message_show(
                String("Error"), String("Failed to launch media player."), 0, message_flags::ICON_ERROR);
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_FALSE(g_seen[0].owned);
            EXPECT_TRUE(g_seen[0].on_screen);
            EXPECT_FALSE(owner_enabled);
            // Enabled again once answered, although the message was not owned by it.
            EXPECT_TRUE(os::window_is_enabled(owner.handle_get()));
            EXPECT_EQ(owner.is_minimized(), minimised);
            // A minimised window counts as visible and one not shown yet does not, so the expected
            // visibility equals minimised in both passes.
            EXPECT_EQ(os::window_is_visible(owner.handle_get()), minimised);
            (void)owner.close(CLOSE_FORCED);
        }
    }

    TEST_F(MessageWindowTest, LowResourcesWarningIsShownOnce)
    {
        message_windows_install();
        // The warning is remembered for the whole program, so the memory is cleared first in case
        // something has already warned.
        resources_low_warned_reset();
        g_keys = { ANSWER_COMMAND };
        resources_low_warn();
        // Opens no second window. There is also no key left for one, as the first call used it.
        resources_low_warn();
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].caption, "Potential Problem");
        // rfind with position 0 finds the text only at the very start, so this is a test for a
        // prefix.
        EXPECT_EQ(g_seen[0].message.rfind("Warning:  system resources are low.", 0), 0u);
        EXPECT_TRUE(g_seen[0].above_all);
    }

    TEST_F(MessageWindowTest, RenderSpeedResultReachesAMessageWindow)
    {
        // Needed first, since the command reports its result through the display set for windows.
        message_display_install(true);
        Journal journal;
        HostWindow owner(journal);
        ASSERT_TRUE(owner.open_visible());
        g_keys = { ANSWER_COMMAND };
        render_speed_command_run(owner);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].caption, "Render Speed");
        // The measured time follows this prefix and differs from run to run, so the rest is not
        // compared.
        EXPECT_EQ(g_seen[0].message.rfind("Time to render window 100 times: ", 0), 0u);
        // Takes away the display for window messages, which is shared by all windows.
        message_display_install(false);
        (void)owner.close(CLOSE_FORCED);
    }

    TEST_F(MessageWindowTest, ControlErrorReportShowsTheDetails)
    {
        Journal journal;
        HostWindow owner(journal);
        ASSERT_TRUE(owner.open_visible());
        TestControl control(journal, "field");
        control.window_set(&owner);
        g_keys = { ANSWER_COMMAND };
        owner.control_error_report(&control, String("Not a number."), String("Type digits only."), 0);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].caption_wide, u"Error");
        EXPECT_EQ(g_seen[0].message_wide, u"Not a number.");
        // Even this short message is expected in the long window, so here the kind of window does
        // not depend on the length of the text.
        EXPECT_TRUE(g_seen[0].long_window);
        // The control is detached while its window still exists.
        control.window_set(nullptr);
        (void)owner.close(CLOSE_FORCED);
    }

    // A message window about a control that records the control's highlight at each blink.
    class WatchedBlink : public ControlMessageWindow {
    public:
        // The control is kept a second time here for the timer to look at.
        WatchedBlink(Control* control)
            : ControlMessageWindow(control)
            , m_watched(control)
        {
        }
        // The base class changes the highlight first, so the value recorded is the state after the
        // blink.
        void timer(uint32_t id) override
        {
            ControlMessageWindow::timer(id);
            // Other timers of the window, such as the timeout that ends this run, arrive here too
            // and must not add entries.
            if (id == TIMER_MESSAGE_BLINK)
                highlights.push_back(m_watched->state_has(control_state::HIGHLIGHTED));
        }
        std::vector<bool> highlights;

    private:
        // Not owned: the control has to outlive this window, which the inner block of the test
        // ensures.
        Control* m_watched;
    };

    TEST_F(MessageWindowTest, TheControlBlinksWhileItsMessageIsShown)
    {
        Journal journal;
        HostWindow owner(journal);
        ASSERT_TRUE(owner.open_visible());
        TestControl control(journal, "field");
        control.window_set(&owner);
        {
            // The block ends the window's life before the check below that the control is left
            // without a highlight.
            WatchedBlink window(&control);
            // Nobody answers: the timeout ends it after 30 s of the virtual clock, 400 ms a blink.
            EXPECT_EQ(window.run(&owner, String("Error"), String("Not a number."),
                          message_flags::TIMEOUT_ZERO | message_flags::SILENT),
                0);
            // The run has room for about 75 blinks (30000 / 400), so 10 is a loose lower bound; it
            // also guards the indexing that follows.
            ASSERT_GE(window.highlights.size(), 10u);
            EXPECT_NE(window.highlights[0], window.highlights[1]);
            // Entries 0 and 2 alike and 1 different show that the highlight goes on and off in
            // turn.
            EXPECT_EQ(window.highlights[0], window.highlights[2]);
        }
        EXPECT_FALSE(control.state_has(control_state::HIGHLIGHTED));
        control.window_set(nullptr);
        (void)owner.close(CLOSE_FORCED);
    }

    // ---- The icon ----

    // What the icon looked like when a message window started its run.
    struct IconSeen {
        bool present = false;
        Rect bounds;
        Rect image;
        Rect message;
        int32_t icon_size = 0;
        int32_t margin_left = 0, margin_top = 0, margin_right = 0, margins = 0;
        // Compared by address only, to tell which picture the icon uses.
        CommandImage* picture = nullptr;
        // Stays -1 when there was no icon or a canvas could not be made, so a comparison that did
        // not take place fails the check for 0.
        int32_t differing = -1; // pixels of the image rectangle unlike the stock picture drawn alone
        int32_t painted = 0; // pixels of the image rectangle the icon painted over
    };
    IconSeen g_icon;

    // Takes the place of on_shown in the icon tests. It neither fills g_seen nor reads g_keys, so
    // tests that use it look at g_icon and post no keys.
    void on_shown_icon(MessageWindow& window)
    {
        // Starts from an empty record, so a window without an icon does not show the values of the
        // window before.
        g_icon = IconSeen {};
        if (CommandImageControl* icon = window.icon_get()) {
            g_icon.present = true;
            g_icon.bounds = icon->bounds_get();
            g_icon.image = icon->image_rect_get();
            g_icon.message = window.message_pane().bounds_get();
            g_icon.icon_size = window.icon_size_get();
            // The margins are given in em and turned into pixels for this very window, so the
            // checks hold at other font sizes and scalings.
            g_icon.margin_left = em_pixels_get(window.icon_margins_get().left, &window);
            g_icon.margin_top = em_pixels_get(window.icon_margins_get().top, &window);
            g_icon.margin_right = em_pixels_get(window.icon_margins_get().right, &window);
            g_icon.margins = window.icon_margins_get().horizontal_get(&window);
            g_icon.picture = icon->image_get();
            // The icon on a memory canvas, against the stock picture drawn alone into the same rectangle.
            const Size size { g_icon.bounds.right + 1, g_icon.bounds.bottom + 1 };
            // Two canvases of equal size and background: what differs afterwards can come only
            // from the way the icon was painted.
            MemoryCanvas painted, alone;
            if (painted.create_for(screen_canvas_get(), size)
                && alone.create_for(screen_canvas_get(), size)) {
                // The right and bottom edges belong to a rectangle, hence the + 1 for the sizes
                // above and the - 1 here: right = 51 needs a canvas 52 wide.
                const Rect all(0, 0, size.width - 1, size.height - 1);
                // A background unlikely in the pictures, and one that reads the same with red and
                // blue swapped, so it can be compared with pixel_get directly.
                rect_fill(painted, all, Color(0xFF00FF));
                rect_fill(alone, all, Color(0xFF00FF));
                icon->paint(painted);
                image_draw(alone, *icon->image_get(), g_icon.image, IMAGE_DRAW_TRANSPARENT, 2, 1.0);
                g_icon.differing = 0;
                for (int32_t y = g_icon.image.top; y <= g_icon.image.bottom; ++y)
                    for (int32_t x = g_icon.image.left; x <= g_icon.image.right; ++x) {
                        const uint32_t pixel = os::pixel_get(painted.hdc_get(), x, y);
                        g_icon.differing += pixel != os::pixel_get(alone.hdc_get(), x, y);
                        // Guards against an empty success: two canvases on which nothing was drawn
                        // would agree in every pixel.
                        g_icon.painted += pixel != 0xFF00FFu;
                    }
            }
        }
        // Posted whether or not there is an icon, so windows without one end as well.
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    TEST_F(MessageWindowTest, AnIconKindShowsItsStockPictureLeftOfTheMessage)
    {
        using namespace message_flags;
        // Replaces the hook set by SetUp; TearDown clears whichever is installed.
        message_window_shown_hook_set(on_shown_icon);
        const std::pair<uint32_t, StockImage> kinds[] = {
            { ICON_ERROR, StockImage::MessageError },
            { ICON_INFORMATION, StockImage::MessageInformation },
            { ICON_WARNING, StockImage::MessageWarning },
            { ICON_QUESTION, StockImage::MessageQuestion },
            { ICON_STOP, StockImage::MessageStop },
            { ICON_WARNING_2, StockImage::MessageWarning2 },
            { ICON_INFORMATION_2, StockImage::MessageInformation2 },
        };
        for (const auto& [kind, stock] : kinds) {
            SCOPED_TRACE(kind);
            message_box_show(String("Caption"), String("A message beside its icon."), 0, nullptr, kind);
            ASSERT_TRUE(g_icon.present);
            // The same object is expected, not an equal picture, so the window must use the shared
            // stock image and no copy.
            EXPECT_EQ(g_icon.picture, &stock_image_get(stock));
            // Laid out at the left with its margins, its picture the icon size square.
            EXPECT_EQ(g_icon.image.width(), g_icon.icon_size);
            EXPECT_EQ(g_icon.image.height(), g_icon.icon_size);
            EXPECT_EQ(g_icon.image.left - g_icon.bounds.left, g_icon.margin_left);
            EXPECT_EQ(g_icon.image.top - g_icon.bounds.top, g_icon.margin_top);
            EXPECT_EQ(g_icon.bounds.width(), g_icon.icon_size + g_icon.margins);
            // The icon's whole area, margins included, ends before the message begins.
            EXPECT_LT(g_icon.bounds.right, g_icon.message.left);
            // Edges are inclusive, so the gap is one less than the difference: a picture ending at
            // 41 and a message starting at 50 leave 8 pixels.
            EXPECT_GE(g_icon.message.left - g_icon.image.right - 1, g_icon.margin_right);
            // Its pixels are the stock picture's.
            EXPECT_EQ(g_icon.differing, 0);
            // More than a quarter of the square must be painted: for an icon of 32 pixels, over
            // 256 of the 1024.
            EXPECT_GT(g_icon.painted, g_icon.icon_size * g_icon.icon_size / 4);
        }
    }

    TEST_F(MessageWindowTest, StockIconsHaveTheirColours)
    {
        // The average colour of a picture's opaque pixels.
        auto average = [](StockImage which) {
            CommandImage& image = stock_image_get(which);
            // The pixels are read directly from the bitmap below, so the picture has to be loaded
            // first.
            image.load();
            double red = 0, green = 0, blue = 0, count = 0;
            for (int32_t y = 0; y < image.bitmap.height(); ++y)
                for (int32_t x = 0; x < image.bitmap.width(); ++x) {
                    const uint32_t pixel = image.bitmap.pixel_argb_get(x, y);
                    // Pixels less than half opaque are left out, so the transparent surroundings
                    // do not pull the average.
                    if ((pixel >> 24) < 0x80)
                        continue;
                    // As read here, the lowest byte is red, the next green, the third blue and the
                    // top one alpha: 0xFF0000C8 is opaque with red 200.
                    red += pixel & 0xFF;
                    green += pixel >> 8 & 0xFF;
                    blue += pixel >> 16 & 0xFF;
                    ++count;
                }
            // A picture without opaque pixels gives 0 / 0, which is not a number, and the
            // comparisons below then fail rather than pass.
            return std::array<double, 3> { red / count, green / count, blue / count };
        };
        const auto error = average(StockImage::MessageError);
        // A ratio instead of exact values lets the artwork change in shade: red 200 against blue
        // 100 passes, as 200 is over 150.
        EXPECT_GT(error[0], 1.5 * error[2]) << "the error sign is red";
        const auto information = average(StockImage::MessageInformation);
        EXPECT_GT(information[2], 1.5 * information[0]) << "the information sign is blue";
        const auto warning = average(StockImage::MessageWarning);
        EXPECT_GT(warning[0], 1.5 * warning[2]) << "the warning sign is yellow";
        // Yellow needs both red and green well above blue; red alone would also fit the error
        // sign.
        EXPECT_GT(warning[1], 1.5 * warning[2]);
    }

    TEST_F(MessageWindowTest, NoIconKindOrANullImageLeavesNoIcon)
    {
        using namespace message_flags;
        message_window_shown_hook_set(on_shown_icon);
        message_box_show(String("Caption"), String("No icon."), 0, nullptr, 0);
        EXPECT_FALSE(g_icon.present);

        MessageWindow window;
        // Setting the flags already makes the icon, before the window runs, so it can be looked at
        // and removed here.
        window.owner_flags_set(nullptr, ICON_ERROR | CANCELLABLE);
        ASSERT_NE(window.icon_get(), nullptr);
        window.image_set(nullptr);
        EXPECT_EQ(window.icon_get(), nullptr);
        window.text_set(String("Caption"), String("The icon was taken away."));
        // The window was set up piece by piece, so it is run directly; run() would take the owner,
        // texts and flags anew.
        window.run_modal();
        EXPECT_FALSE(g_icon.present);

        // A picture of the caller's own, at a larger size.
        CommandImage picture;
        // Smaller than the icon size set below, so the picture has to be enlarged to fill its
        // place.
        DibBitmap pixels;
        ASSERT_TRUE(pixels.create(20, 20, 24));
        picture.bitmap_set(pixels);
        // Declared after the picture it points to and therefore destroyed before it.
        MessageWindow large;
        large.owner_flags_set(nullptr, CANCELLABLE);
        large.image_set(&picture);
        large.icon_size_set(60);
        large.text_set(String("Caption"), String("A large picture."));
        large.run_modal();
        ASSERT_TRUE(g_icon.present);
        EXPECT_EQ(g_icon.picture, &picture);
        // The icon size decides the drawn width, not the 20 pixels of the picture.
        EXPECT_EQ(g_icon.image.width(), 60);
        EXPECT_EQ(g_icon.differing, 0);
    }

    TEST_F(MessageWindowTest, SystemMessageBoxShowsTheIconOfItsType)
    {
        // The hook posts the first answer, which is the lone OK of MB_OK and comes back as IDOK.
        message_window_shown_hook_set(on_shown_icon);
        EXPECT_EQ(system_message_box_show(
                      os::WindowHandle {}, String(u"Text"), String(u"Caption"), MB_OK | MB_ICONHAND, 0),
            IDOK);
        EXPECT_TRUE(g_icon.present);
        // MB_ICONHAND leads to the same stock picture as ICON_ERROR.
        EXPECT_EQ(g_icon.picture, &stock_image_get(StockImage::MessageError));
        EXPECT_EQ(g_icon.differing, 0);
    }

    // ---- The static text ----

    class StaticEditboxTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            text.window_set(window.get());
        }
        void TearDown() override
        {
            // The text is a member and lives on after the window is reset, so it is detached first
            // and keeps no pointer to a destroyed window.
            text.window_set(nullptr);
            window.reset();
            FrameworkTest::TearDown();
        }
        Journal journal;
        std::unique_ptr<HostWindow> window;
        StaticEditbox text;
    };

    TEST_F(StaticEditboxTest, SizesItselfToItsText)
    {
        text.text_set("one two three four five six seven eight nine ten");
        // The width at which the whole text fits on one line; the heights below are measured
        // against it.
        const int32_t natural = text.width_preferred_get();
        ASSERT_GT(natural, 0);
        const int32_t one_line = text.height_preferred_get(natural);
        ASSERT_GT(one_line, 0);
        // Narrower widths wrap onto more lines, never fewer.
        const int32_t half = text.height_preferred_get(natural / 2);
        const int32_t quarter = text.height_preferred_get(natural / 4);
        // Half the width needs at least two lines. The 2 pixels are slack for height that does not
        // double with the lines: at 16 for one line, 30 is enough.
        EXPECT_GE(half, 2 * one_line - 2);
        EXPECT_GT(quarter, half);
        // One line whatever the text and width.
        text.static_flags = static_flags::ONE_LINE;
        // At a quarter of the width the text would wrap, as quarter has just shown; the flag keeps
        // it at the height of one line.
        EXPECT_EQ(text.height_preferred_get(natural / 4), one_line);
        text.static_flags = 0;
        // The widest line sets the width.
        text.text_set("short\r\na considerably longer second line\r\nmid");
        // Measured with shorter lines around the long one, then compared with that line alone: the
        // line breaks must add nothing to the width.
        const int32_t widest = text.width_preferred_get();
        text.text_set("a considerably longer second line");
        EXPECT_EQ(text.width_preferred_get(), widest);
        // Empty text or no width: no height of its own.
        text.text_set("");
        EXPECT_EQ(text.height_preferred_get(200), 0);
    }

    TEST_F(StaticEditboxTest, IsReadOnlyUnselectableAndNeverModified)
    {
        text.text_set("fixed");
        EXPECT_TRUE(text.read_only_is());
        EXPECT_FALSE(text.selection_allowed());
        // The text was set to something other than empty and still counts as the default value.
        EXPECT_TRUE(text.value_is_default());
        EXPECT_EQ(text.type_get(), CONTROL_TYPE_STATIC_EDITBOX);
        EXPECT_EQ(text.editbox_kind_get(), 1);
        // The key is reported as not handled, and the text afterwards is unchanged.
        EXPECT_FALSE(text.key_down('x', 0));
        EXPECT_STREQ(text.text_get().data(), "fixed");
    }

    TEST_F(StaticEditboxTest, TextHitOnlyLetsClicksBesideTheTextFallThrough)
    {
        text.text_set("ab");
        text.shown_set(true);
        text.rect_set(Rect(0, 0, 199, 39));
        // The hit test below depends on where the text stands, so the layout is done first.
        text.layout();
        EXPECT_TRUE(text.hit_test(150, 5));
        text.static_flags = static_flags::TEXT_HIT_ONLY;
        // The same point as before, far to the right of two letters but inside the rectangle: with
        // the flag it no longer belongs to the control.
        EXPECT_FALSE(text.hit_test(150, 5));
        EXPECT_TRUE(text.hit_test(2, 5));
    }

} // namespace

} // namespace message_window_test
