/*
 * Checks the thread functions: creation, suspension, exit codes, priorities, the set of framework
 * thread ids, and the critical section. Most thread tests run the same worker, gated, which
 * records what it sees in a shared Gate and then stays alive until the test opens it. The Gate
 * lives on the test's stack, so a test has to open it and wait for the thread before returning.
 * Process priority is tried out in a forked child, which reports back through its exit status.
 */
#include "framework/platform/last_error.h"
#include "framework/platform/thread.h"
#include "tests/support/thread_count.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace thread_test {

namespace {

    // Shared between the test and its worker, hence the atomics. The worker fills in all fields
    // but open, which belongs to the test.
    struct Gate {
        std::atomic<bool> ran { false };
        std::atomic<bool> open { false };
        std::atomic<uint32_t> id { 0 };
        std::atomic<bool> registered { false };
        std::atomic<int> priority { -1 };
    };

    uint32_t gated(void* argument)
    {
        auto* gate = static_cast<Gate*>(argument);
        gate->ran = true;
        gate->id = current_thread_id_get();
        gate->registered = current_thread_is_framework();
        // A null handle here means the calling thread, so the priority is read from inside the
        // worker.
        gate->priority = thread_priority_get(nullptr);
        while (!gate->open)
            thread_sleep(1);
        return 42;
    }

    TEST(ThreadTest, SuspendedThreadRunsOnlyAfterResumeAndGivesItsExitCode)
    {
        Gate gate;
        ThreadHandle thread = thread_create(gated, &gate, PRIORITY_NORMAL, THREAD_CREATE_SUSPENDED);
        ASSERT_NE(thread, nullptr);
        // The wait has to time out: a suspended thread has not ended, and ran still being false
        // shows that its function was not entered.
        EXPECT_FALSE(handle_wait(thread, 20));
        EXPECT_FALSE(gate.ran);
        uint32_t code = 0;
        // No exit code can be had before the thread ends; the same call succeeds after the wait
        // below.
        EXPECT_FALSE(thread_exit_code_get(thread, code));
        thread_resume(thread);
        gate.open = true;
        EXPECT_TRUE(handle_wait(thread, WAIT_INFINITE));
        EXPECT_TRUE(gate.ran);
        ASSERT_TRUE(thread_exit_code_get(thread, code));
        EXPECT_EQ(code, 42u);
        EXPECT_EQ(thread_id_get(thread), gate.id.load());
        // A running framework thread is in the set; once ended it is not.
        EXPECT_TRUE(gate.registered);
        EXPECT_FALSE(thread_is_framework(gate.id));
        thread_handle_close(thread);
    }

    TEST(ThreadTest, PriorityIsAppliedBeforeTheThreadRunsAndReadsBack)
    {
        Gate gate;
        // Opened beforehand, so the worker records its values and returns without waiting for the
        // test.
        gate.open = true;
        ThreadHandle thread = thread_create(gated, &gate, PRIORITY_LOW, 0);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(handle_wait(thread, WAIT_INFINITE));
        EXPECT_EQ(gate.priority, PRIORITY_LOW);
        thread_handle_close(thread);
    }

    TEST(ThreadTest, NullHandlesAndTermination)
    {
        // A null handle counts as already finished, so even an infinite wait returns at once.
        EXPECT_TRUE(handle_wait(nullptr, WAIT_INFINITE));
        thread_priority_set(nullptr, PRIORITY_IDLE); // nothing
        EXPECT_FALSE(thread_terminate(nullptr));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_HANDLE);

        Gate gate;
        ThreadHandle thread = thread_create(gated, &gate, PRIORITY_NORMAL, 0);
        ASSERT_NE(thread, nullptr);
        // Linux cannot end a thread from outside: it is left running and the caller is told so.
        EXPECT_FALSE(thread_terminate(thread));
        EXPECT_EQ(last_error_get(), ERROR_NOT_SUPPORTED);
        // The refused termination left the worker looping on the gate, so it has to be let out
        // before the Gate goes out of scope.
        gate.open = true;
        EXPECT_TRUE(handle_wait(thread, WAIT_INFINITE));
        thread_handle_close(thread);
    }

    TEST(ThreadTest, PriorityNames)
    {
        const char* const expected[] = { "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical" };
        for (int level = 0; level < 7; ++level)
            EXPECT_STREQ(priority_name_get(level), expected[level]) << level;
        EXPECT_STREQ(priority_name_get(7), "Unknown");
        EXPECT_STREQ(priority_name_get(-1), "Unknown");
    }

    // Lowering a process cannot be undone without privileges, so a child process does it.
    TEST(ThreadTest, ProcessPriorityReadsBackByItsClass)
    {
        // The threads of the tests before may still be ending.
        ASSERT_TRUE(only_thread_wait());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Failed checks in the child are counted and become its exit status, because a gtest
            // failure recorded there would never reach the parent.
            int failures = 0;
            // Raising the priority needs privileges, so this step runs for root only. The steps
            // after it go downwards, from low to lowest, which any user may do.
            if (geteuid() == 0) {
                process_priority_set(PRIORITY_HIGHEST, 0);
                failures += process_priority_get(0) != PRIORITY_HIGH; // level 5 reads back as 4
            }
            process_priority_set(PRIORITY_LOW, 0);
            failures += process_priority_get(0) != PRIORITY_LOW;
            process_priority_set(PRIORITY_LOWEST, 0);
            failures += process_priority_get(0) != PRIORITY_IDLE; // the idle class
            process_priority_set(PRIORITY_NORMAL, 0); // a raise without the right: skipped
            // _exit skips the exit handlers and stream flushing inherited from the parent's test
            // run.
            _exit(failures);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    TEST(ThreadTest, MainThreadAndFrameworkSet)
    {
        EXPECT_TRUE(main_thread_is_current());
        EXPECT_EQ(main_thread_id_get(), current_thread_id_get());
        EXPECT_FALSE(current_thread_is_framework()); // the main thread is not started by thread_create
        // An arbitrary number serves here, since registration only edits the set and needs no
        // running thread behind the id.
        thread_id_register(123456, true);
        EXPECT_TRUE(thread_is_framework(123456));
        thread_id_register(123456, false);
        EXPECT_FALSE(thread_is_framework(123456));
        thread_id_register(123456, false); // absent: nothing
    }

    TEST(CriticalSectionTest, IsRecursiveAndTryEnterFailsOnAnotherThread)
    {
        CriticalSection section;
        critical_section_enter(critical_section_init(&section));
        EXPECT_TRUE(critical_section_try_enter(&section));
        // Entered twice and left once, the section is still held by this thread while the other
        // one tries it.
        critical_section_leave(&section);
        // Starts as true so that the false expected below can only come from the other thread's
        // failed attempt.
        bool other = true;
        std::pair<CriticalSection*, bool*> pair(&section, &other);
        // The lambda captures nothing so that it converts to a plain function pointer; the section
        // and the result travel through the pair instead. Trying rather than entering is
        // essential, as this thread waits for the worker while holding the section and a blocking
        // enter would deadlock.
        ThreadHandle thread = thread_create(
            [](void* argument) -> uint32_t {
                auto* pair = static_cast<std::pair<CriticalSection*, bool*>*>(argument);
                *pair->second = critical_section_try_enter(pair->first);
                return 0;
            },
            &pair, PRIORITY_NORMAL, 0);
        ASSERT_TRUE(handle_wait(thread, WAIT_INFINITE));
        thread_handle_close(thread);
        EXPECT_FALSE(other);
        critical_section_leave(&section);
    }

} // namespace

} // namespace thread_test
