/*
 * Raises fatal errors in child processes through EXPECT_EXIT, then matches the exit code and what
 * the child wrote to standard error. The helper displays put markers around the text they are
 * given, and the shutdown helpers leave a note, throw or count. Displays and callbacks are
 * installed inside the death statement, so those changes stay in the child and the parent keeps
 * its defaults. The callback limit and the flags are tested in the parent itself, so those two
 * tests must leave its state as they found it.
 */
#include "framework/core/fatal_error.h"

#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fatal_error_test {

using testing::ExitedWithCode;
using testing::HasSubstr;
using testing::Not;

namespace {

    // A display that frames the text it is given, so a test can match the text exactly.
    void framed_display(const char* text)
    {
        fprintf(stderr, "<<%s>>", text);
        fflush(stderr);
    }

    // Prints UTF-16 units as four hex digits and a space, which keeps the match independent of any
    // encoding: u"A=7" gives "<<wide:0041 003D 0037 >>".
    void framed_display_wide(const char16_t* text)
    {
        fprintf(stderr, "<<wide:");
        for (const char16_t* unit = text; *unit; ++unit)
            fprintf(stderr, "%04X ", static_cast<unsigned>(*unit));
        fprintf(stderr, ">>");
        fflush(stderr);
    }

    // Raises a second fatal error from inside the display, after its own text is flushed, so the
    // first text is already out when the nested call ends the process.
    void display_that_fails_again(const char* text)
    {
        fprintf(stderr, "<<%s>>", text);
        fflush(stderr);
        fatal_error_raise("second %d", 2);
    }

    // Writes no line break, so the note and the display's frame can be matched as one string that
    // fixes their order.
    void shutdown_note(const char* text)
    {
        fprintf(stderr, "[shutdown saw %s]", text);
    }

    // The exception has to be caught by whoever runs the callbacks, or the display would never be
    // reached.
    void shutdown_throws(const char*)
    {
        throw std::runtime_error("ignored");
    }

    // Global because a callback is a plain function that receives only the text.
    int g_callbacks_run = 0;

    void shutdown_count(const char*)
    {
        ++g_callbacks_run;
    }

} // namespace

TEST(FatalErrorTest, ReportsTextsExactlyAndExitsWithCodeOne)
{
    // raise is a plain function pointer, so the lambdas capture nothing and carry their own
    // arguments.
    struct Row {
        const char* name;
        void (*raise)();
        std::string expected;
    };
    const Row rows[] = {
        { "internal error of the core", [] { internal_fatal_error_raise("cv_core", 20419); },
            "Internal Fatal Error\r\nModule: cv_core\r\nLine: 20419" },
        { "internal error of the thread unit", [] { internal_fatal_error_raise("cv_thread", 101); },
            "Internal Fatal Error\r\nModule: cv_thread\r\nLine: 101" },
        { "formatted bounds message",
            [] { fatal_error_raise("Vector<%s>[%d]\r\nmax_index = %d", "int", 5, 4); },
            "Vector<int>[5]\r\nmax_index = 4" },
        { "a 5,000-character message is cut to 4,095 bytes",
            [] {
                // The frame's >> has to follow the 4,095th x directly, so a longer or a shorter
                // cut fails.
                std::string text(5000, 'x');
                fatal_error_raise("%s", text.c_str());
            },
            std::string(4095, 'x') },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(
            {
                fatal_error_display_set(framed_display);
                row.raise();
            },
            ExitedWithCode(1), HasSubstr("<<" + row.expected + ">>"));
    }
}

TEST(FatalErrorTest, WideReportsAreFormattedAndCut)
{
    EXPECT_EXIT(
        {
            fatal_error_display_wide_set(framed_display_wide);
            fatal_error_raise_wide(u"%s=%d", u"A", 7);
        },
        ExitedWithCode(1), HasSubstr("<<wide:0041 003D 0037 >>"));
    // 5,000 units are cut to 4,095; the default display writes them as UTF-8.
    std::string expected;
    for (int i = 0; i < 4095; ++i)
        expected += "\xC3\xA9";
    EXPECT_EXIT(
        {
            std::u16string text(5000, u'\u00e9');
            fatal_error_raise_wide(u"%s", text.c_str());
        },
        ExitedWithCode(1), HasSubstr(expected + "\n"));
    // The match above has no anchor at its start and would accept a longer text. Here the cut
    // leaves x and 4,094 y's, so a run of 4,095 y's shows a late cut.
    EXPECT_EXIT(fatal_error_raise_wide(u"%s", (u"x" + std::u16string(5000, u'y')).c_str()), ExitedWithCode(1),
        testing::Not(HasSubstr(std::string(4095, 'y'))));
}

TEST(FatalErrorTest, FormatsWithTheFrameworksLanguage)
{
    // In a narrow format %S takes UTF-16 text. The number is 2 to the power 40, so an argument
    // read as 32 bits would print something else.
    EXPECT_EXIT(
        {
            fatal_error_display_set(framed_display);
            fatal_error_raise("%S and %I64d", u"wide", static_cast<long long>(1) << 40);
        },
        ExitedWithCode(1), HasSubstr("<<wide and 1099511627776>>"));
}

TEST(FatalErrorTest, StandardErrorDisplayWritesUtf8)
{
    // The default display: Windows-1252 text reaches standard error as UTF-8, followed by a line feed.
    EXPECT_EXIT(fatal_error_raise("price \x80 5 \xE9t\xE9"), ExitedWithCode(1),
        HasSubstr("price \xE2\x82\xAC 5 \xC3\xA9t\xC3\xA9\n"));
    // U+1F600 is two UTF-16 units, which have to be joined into one four-byte UTF-8 sequence.
    EXPECT_EXIT(fatal_error_exit_wide(u"wide \u00e9 \u20ac \U0001F600"), ExitedWithCode(1),
        HasSubstr("wide \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n"));
}

TEST(FatalErrorTest, SecondFatalErrorDuringTheFirstExitsAtOnceWithoutAnotherReport)
{
    EXPECT_EXIT(
        {
            fatal_error_display_set(display_that_fails_again);
            fatal_error_raise("first");
        },
        ExitedWithCode(1), testing::AllOf(HasSubstr("<<first>>"), Not(HasSubstr("second"))));
}

TEST(FatalErrorTest, ShutdownCallbacksRunBeforeTheDisplayAndSurviveExceptions)
{
    // The note and the frame are expected back to back: the callbacks finish before the display
    // starts, and the throwing one stops neither.
    EXPECT_EXIT(
        {
            fatal_error_display_set(framed_display);
            shutdown_callback_add(shutdown_throws);
            shutdown_callback_add(shutdown_note);
            fatal_error_raise("boom");
        },
        ExitedWithCode(1), HasSubstr("[shutdown saw boom]<<boom>>"));
}

TEST(FatalErrorTest, ShutdownCallbacksAreTakenAtMostOneHundredAtATime)
{
    // Needs an empty list at the start, or one of these adds would fail. The run below empties it
    // again, so nothing is left for later tests.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(shutdown_callback_add(shutdown_count));
    EXPECT_FALSE(shutdown_callback_add(shutdown_count)) << "the list holds 100";
    g_callbacks_run = 0;
    shutdown_callbacks_run("text");
    EXPECT_EQ(g_callbacks_run, 100);
    shutdown_callbacks_run("text");
    EXPECT_EQ(g_callbacks_run, 100) << "each callback is removed before it is called";
}

TEST(FatalErrorTest, WideTextGoesToTheWideDisplayOrToTheNarrowOneInWindows1252)
{
    EXPECT_EXIT(
        {
            fatal_error_display_wide_set(framed_display_wide);
            fatal_error_exit_wide(u"A\u20ac");
        },
        ExitedWithCode(1), HasSubstr("<<wide:0041 20AC >>"));
    EXPECT_EXIT(
        {
            fatal_error_display_set(framed_display);
            fatal_error_display_wide_set(nullptr);
            fatal_error_exit_wide(u"caf\u00e9 \u20ac \u4e2d!");
        },
        ExitedWithCode(1), HasSubstr("<<caf\xE9 \x80 ?!>>"));
}

TEST(FatalErrorTest, FlagsStartClearAndRunning)
{
    EXPECT_FALSE(fatal_error_active());
    EXPECT_TRUE(framework_running_get());
    framework_running_clear(false);
    EXPECT_FALSE(framework_running_get());
    framework_running_clear(true);
    // The setter returns the display now in force, not the one it replaced. The default is put
    // back next because other tests depend on it.
    EXPECT_EQ(fatal_error_display_set(framed_display), framed_display);
    fatal_error_display_set(fatal_error_stderr_show);
}

TEST(FatalErrorTest, DisplayCallbackSeesTheActiveFlag)
{
    EXPECT_EXIT(
        {
            fatal_error_display_set(
                [](const char*) { fprintf(stderr, fatal_error_active() ? "[active]" : "[inactive]"); });
            fatal_error_raise("x");
        },
        ExitedWithCode(1), HasSubstr("[active]"));
}

} // namespace fatal_error_test
