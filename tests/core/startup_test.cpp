/*
 * Checks that start-up steps run in module order before main and that their exit steps run in
 * reverse after ordinary globals are destroyed. Rows of steps are registered by globals of this
 * program, the steps leave their findings in other globals, and the tests read those once main is
 * running. Exit behaviour can be seen only in a process that ends, so those tests run in child
 * processes and compare what the steps print to stderr.
 */
#include "framework/core/memory.h"
#include "framework/core/startup.h"

#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace startup_test {

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

    // A cache built by the earliest module, before the core module's own steps have run.
    class EarlyCache final : public MemoryReleaseListener {
    public:
        bool release_memory() override
        {
            // The count is what the tests look at.
            ++m_asked;
            return false;
        }
        int m_asked = 0;
    };

    // The object exists only between construct() and destroy(), which the first application step
    // calls at start and at exit.
    StartupGlobal<EarlyCache> g_early_cache;
    // This and the flags below have constant initializers, which are applied before any dynamic
    // initialization. A step that runs before main can therefore write to them without its result
    // being overwritten later.
    const char* g_advice_before_main = nullptr;
    bool g_handler_installed_in_later_module = false;

    // Exit steps report themselves only in the child processes of the exit tests.
    bool g_loud = false;

    void say(const char* text)
    {
        if (g_loud)
            fputs(text, stderr);
    }

    // Within a row the steps start in the order written and stop in the opposite order, so the
    // cache is built first and destroyed last.
    const StartupStep k_application_steps[] = {
        { "test application cache", [] { g_early_cache.construct(); },
            [] {
                g_early_cache.destroy();
                say("[stop application cache]");
            } },
        { "test application advice", [] { g_advice_before_main = memory_advice_get(); },
            [] { say("[stop application advice]"); } },
    };

    // A step may have no start function; it is still listed among the steps that ran.
    const StartupStep k_core_late_steps[] = {
        { "test core late", nullptr, [] { say("[stop core late]"); } },
    };

    // By the time this module starts, the core steps must have installed the memory handler.
    const StartupStep k_help_steps[] = {
        { "test help",
            [] { g_handler_installed_in_later_module = memory_new_handler_get() == &memory_out_handler; },
            [] { say("[stop help]"); } },
    };

    // Registered out of module order on purpose: the table sorts them.
    STARTUP_ROW(s_help_row, StartupModule::Help, 0, k_help_steps);
    // The 5 places this row after the core module's own steps, which the expected list shows as
    // the two memory steps.
    STARTUP_ROW(s_core_late_row, StartupModule::Core, 5, k_core_late_steps);
    STARTUP_ROW(s_application_row, StartupModule::Application, 0, k_application_steps);

    // An ordinary global: built after every start-up step, so destroyed before their exit steps.
    struct OrdinaryGlobal {
        ~OrdinaryGlobal() { say("[ordinary global]"); }
    } g_ordinary;

    int g_late_started = 0;

    const StartupStep k_late_steps[] = {
        { "test late row", [] { ++g_late_started; }, [] { say("[stop late row]"); } },
    };

    std::vector<std::string> steps_run()
    {
        std::vector<std::string> names;
        for (int i = 0; i < startup_steps_run_count(); ++i)
            names.push_back(startup_step_run_name(i));
        return names;
    }

} // namespace

TEST(StartupTest, StepsRunInModuleOrderBeforeMain)
{
    EXPECT_TRUE(startup_table_has_run());
    const std::vector<std::string> expected = {
        "test application cache",
        "test application advice",
        "memory listener registry",
        "memory set-up",
        "test core late",
        "test help",
    };
    // Other steps may have run too, so only the wanted names are kept, in run order. A wanted step
    // that ran twice would appear twice and fail the comparison.
    std::vector<std::string> ours;
    for (const std::string& name : steps_run()) {
        for (const std::string& wanted : expected) {
            if (name == wanted)
                ours.push_back(name);
        }
    }
    EXPECT_EQ(ours, expected);
    // Indexes just outside the valid range, at both ends, give null.
    EXPECT_EQ(startup_step_run_name(-1), nullptr);
    EXPECT_EQ(startup_step_run_name(startup_steps_run_count()), nullptr);
}

TEST(StartupTest, ListenerBuiltBeforeTheCoreModuleIsRegistered)
{
    // Resetting the count makes the result independent of earlier release calls.
    g_early_cache->m_asked = 0;
    memory_release_all();
    EXPECT_EQ(g_early_cache->m_asked, 1);
}

TEST(StartupTest, CoreGlobalsAreSetBeforeMain)
{
    ASSERT_NE(g_advice_before_main, nullptr);
    EXPECT_STREQ(g_advice_before_main, "Make sure the hard drive is not full.");
    EXPECT_TRUE(g_handler_installed_in_later_module);
}

TEST(StartupTest, ExitStepsRunInReverseOrderAfterOrdinaryGlobals)
{
    // The pieces form one unbroken string, so nothing else may print between them. The flag is set
    // in the child and stays false in the parent.
    EXPECT_EXIT(
        {
            g_loud = true;
            std::exit(0);
        },
        ExitedWithCode(0),
        HasSubstr("[ordinary global][stop help][stop core late][stop application advice]"
                  "[stop application cache]"));
}

TEST(StartupTest, RowRegisteredAfterTheTableRanRunsAtOnce)
{
    // The row is static so that it outlives the block and its exit step can run in std::exit().
    // Code 2 reports that the start step had not run exactly once by the time the constructor
    // returned.
    EXPECT_EXIT(
        {
            g_loud = true;
            static StartupRow late_row(StartupModule::WindowSystem, 0, k_late_steps);
            std::exit(g_late_started == 1 ? 0 : 2);
        },
        ExitedWithCode(0), HasSubstr("[stop late row]"));
}

} // namespace startup_test
