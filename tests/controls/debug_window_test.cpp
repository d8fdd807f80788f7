// The debug window: the details it lists, its answers and what each does to the window.

#include "framework/controls/check_box.h"
#include "framework/controls/debug_window.h"
#include "framework/controls/message_window.h"
#include "framework/core/memory.h"
#include "framework/os/window/window_system.h"
#include "tests/controls/buttons_fixture.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace debug_window_test {

namespace {

    // Stands in for the application's window and writes down which of its overrides ran. Each call
    // appends a word and a semicolon to one string, so a comparison with "reset;restore;" checks
    // the order and the number of the calls at once.
    class DebugHost : public ButtonHost {
    public:
        using ButtonHost::ButtonHost;
        void diagnostics_write() override { calls += "help;"; }
        void help_texts_spell_check() override { calls += "spell;"; }
        void position_reset() override { calls += "reset;"; }
        void position_restore() override { calls += "restore;"; }
        void debug_report_append(String& text) override { text.append(String("Host lines: 2\r\n")); }
        std::string calls;
    };

    // Counts how often it is asked to release memory. It returns false, having released nothing.
    // The test that uses it makes no registering call: that the object exists is enough for it to
    // be asked.
    struct Freed : MemoryReleaseListener {
        bool release_memory() override
        {
            ++count;
            return false;
        }
        int count = 0;
    };

    // The hook lambdas capture nothing, so they reach the host's record through this pointer. It
    // points into the current window, and SetUp aims it anew for each test.
    std::string* g_hook_calls = nullptr;

    class DebugWindowTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<DebugHost>(journal);
            ASSERT_TRUE(window->open_visible());
            box.name_set("Remember");
            box.window_set(window.get());
            box.shown_set(true);
            box.rect_set(Rect(0, 0, 99, 19));
            g_hook_calls = &window->calls;
            debug_greeting_hook_set([](Window&) { *g_hook_calls += "greeting;"; });
            debug_exception_hook_set([] { *g_hook_calls += "exception;"; });
        }
        void TearDown() override
        {
            // The hooks are set through free functions and outlast a test unless cleared, and two
            // of them write into the window's string, so they go before the window does. The box
            // is a member of the fixture and lives longer than the window, so it is taken off the
            // window before that is destroyed.
            debug_greeting_hook_set(nullptr);
            debug_exception_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            box.window_set(nullptr);
            window.reset();
            FrameworkTest::TearDown();
        }

        Journal journal;
        std::unique_ptr<DebugHost> window;
        CheckboxControl box;
    };

    TEST_F(DebugWindowTest, DetailsNameTheFocusControlTheStandardSizesAndTheWindowsOwnLines)
    {
        ASSERT_TRUE(window->focus_set(&box, false));
        const std::string text = window->debug_info_get().data();
        EXPECT_EQ(text.rfind("App built: ", 0), 0u);
        char focus[64];
        // The details show the low 32 bits of the control's address as eight upper-case hex
        // digits, so the expected text is cut the same way: an address of 0x7F00123456A0 reads as
        // 123456A0.
        snprintf(focus, sizeof focus, "Focus control: %08X Remember\r\n",
            unsigned(reinterpret_cast<uintptr_t>(&box) & 0xFFFFFFFFu));
        EXPECT_NE(text.find(focus), std::string::npos) << text;

        const os::Size screen = os::screen_size_get();
        const double char_width = window->control_char_width_get();
        const int32_t line = window->control_font_height_get();
        // The expected lines are worked out from the same table and the current screen and font,
        // so the test holds for whatever sizes these have. The casts drop the fraction instead of
        // rounding: a screen width of 1023 and a fraction of 0.5 give 511.
        for (const StandardWindowSize& size : STANDARD_WINDOW_SIZES) {
            char expected[128];
            snprintf(expected, sizeof expected, "CW_%s/WCW_%s: %dx%d/%dx%d\r\n", size.name, size.name,
                int32_t(screen.width * size.fraction), int32_t(screen.height * size.fraction),
                int32_t(size.chars * char_width), size.lines * line);
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        }
        EXPECT_NE(text.find("zlib: "), std::string::npos);
        EXPECT_NE(text.find("FreeImage: "), std::string::npos);
        // The window's own lines come last.
        const std::string own = "Host lines: 2\r\n";
        // Stops the test here if the text is too short, since the unsigned subtraction below would
        // wrap round and substr would throw.
        ASSERT_GE(text.size(), own.size());
        EXPECT_EQ(text.substr(text.size() - own.size()), own);
    }

    TEST_F(DebugWindowTest, EachAnswerActsOnTheWindow)
    {
        struct Case {
            int32_t answer;
            const char* calls;
        };
        // Resetting the dialogs takes two calls, and the position must be reset before it is
        // restored. The other answers make one call each.
        const Case cases[] = {
            { DEBUG_ANSWER_TEST_HELP, "help;" },
            { DEBUG_ANSWER_GREETING, "greeting;" },
            { DEBUG_ANSWER_RAISE_EXCEPTION, "exception;" },
            { DEBUG_ANSWER_SPELL_CHECK_HELP, "spell;" },
            { DEBUG_ANSWER_RESET_DIALOGS, "reset;restore;" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.answer);
            window->calls.clear();
            EXPECT_TRUE(window->debug_answer_run(c.answer));
            EXPECT_EQ(window->calls, c.calls);
        }
        window->calls.clear();
        // Answers with nothing to do return false and leave the record empty. The cast gives the
        // three values one type, which the braced list in a range-for needs.
        for (int32_t answer : { int32_t(DEBUG_ANSWER_OK), 10, -1 })
            EXPECT_FALSE(window->debug_answer_run(answer));
        EXPECT_EQ(window->calls, "");
    }

    TEST_F(DebugWindowTest, CompactHeapAsksEveryListener)
    {
        Freed freed;
        EXPECT_TRUE(window->debug_answer_run(DEBUG_ANSWER_COMPACT_HEAP));
        EXPECT_EQ(freed.count, 1);
    }

    TEST_F(DebugWindowTest, ExceptionTestThrowsWithoutAHook)
    {
        // Takes away the hook that SetUp installed. With it in place the answer would call the
        // hook, as the table test above expects; without it the exception reaches the caller.
        debug_exception_hook_set(nullptr);
        EXPECT_THROW(window->debug_answer_run(DEBUG_ANSWER_RAISE_EXCEPTION), std::runtime_error);
    }

    TEST_F(DebugWindowTest, TheWindowOffersItsAnswersAndTheChosenOneRuns)
    {
        // The box must have the focus first, otherwise the null focus control at the end would
        // prove nothing about the chosen answer.
        ASSERT_TRUE(window->focus_set(&box, false));
        // Static because the hook lambda captures nothing, and cleared because a static keeps its
        // value if the test is run again in one process.
        static std::string seen;
        seen.clear();
        message_window_shown_hook_set([](MessageWindow& message) {
            seen = message.title_get().data();
            seen += " " + std::to_string(message.answer_count());
            // Answers the message window from inside the hook, so no user is needed. The command
            // of an answer is its number added to COMMAND_MESSAGE_ANSWER_FIRST.
            message.command_post(COMMAND_MESSAGE_ANSWER_FIRST + DEBUG_ANSWER_KILL_FOCUS, 0);
        });
        window->debug_window_show();
        // The hook joined the title, a blank and the number of answers, so the 10 here is the
        // count of answers the window offers.
        EXPECT_EQ(seen, "Corvane Debug Window 10");
        EXPECT_EQ(window->focus_control_get(), nullptr);
    }

} // namespace

} // namespace debug_window_test
