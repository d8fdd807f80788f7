#include "framework/os/window/window_system.h"
#include "framework/platform/thread_base.h"
#include "framework/platform/thread_internal.h"
#include "tests/platform/headless_window.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace thread_base_test {

namespace {

    constexpr int32_t STOP = 1;
    constexpr int32_t ECHO = 2;

    std::atomic<int> g_destroyed { 0 };
    std::atomic<SemaphoreEvent*> g_destroyed_event { nullptr }; // counts destructions while a test listens

    // Echoes commands back as replies until the stop command.
    class EchoThread : public ThreadBase {
    public:
        ~EchoThread() override
        {
            ++g_destroyed;
            if (SemaphoreEvent* event = g_destroyed_event.load())
                event->release_one();
        }
        void run() override
        {
            GenericCommand command;
            for (;;) {
                if (!command_take(command)) {
                    command_wait();
                    continue;
                }
                if (command.code == STOP)
                    break;
                reply_post(command);
            }
            status_text_format("done %d", 7);
            exit_code = 5;
        }
    };

    TEST(ThreadBaseTest, OwnerTalksToTheThreadThroughBothQueues)
    {
        g_destroyed = 0;
        auto* thread = new EchoThread;
        ASSERT_TRUE(thread->start(PRIORITY_NORMAL));
        EXPECT_EQ(thread->ref_count_get(), 2);
        thread->command_post_text(ECHO, "hello");
        thread->command_post_code(STOP, 0);
        thread->wait_finished();
        EXPECT_TRUE(thread->finished);
        EXPECT_FALSE(thread->has_handle());
        EXPECT_EQ(thread->ref_count_get(), 1);
        GenericCommand reply;
        ASSERT_TRUE(thread->reply_take(reply));
        EXPECT_STREQ(reply.text.data(), "hello");
        String status;
        thread->status_text_get(status);
        EXPECT_STREQ(status.data(), "done 7");
        EXPECT_EQ(thread->exit_code, 5);
        thread->release();
        EXPECT_EQ(g_destroyed, 1);
    }

    // The owner lets go while the thread runs: the thread keeps the object until run returns and then
    // destroys it, exactly once.
    TEST(ThreadBaseTest, ReleasedWhileRunningIsDestroyedOnceByTheThread)
    {
        g_destroyed = 0;
        auto* thread = new EchoThread;
        ASSERT_TRUE(thread->start(PRIORITY_NORMAL));
        thread->command_post_code(ECHO, 1);
        GenericCommand reply;
        while (!thread->reply_take(reply))
            thread->replies().wait();
        SemaphoreEvent destroyed;
        ASSERT_TRUE(destroyed.create(1, nullptr));
        ASSERT_TRUE(destroyed.wait_for(0)); // empty until the destructor gives the count
        g_destroyed_event = &destroyed;
        thread->abort = true;
        thread->release();
        // Still alive: the thread holds its own reference and waits for the stop command.
        EXPECT_EQ(g_destroyed, 0);
        thread->command_post_code(STOP, 0);
        EXPECT_TRUE(destroyed.wait_for(10000));
        g_destroyed_event = nullptr;
        EXPECT_EQ(g_destroyed, 1); // a second destruction would also be a double free under ASan
    }

    TEST(ThreadBaseTest, FailedStartLeavesTheObjectFinishedWithTheOwnersReference)
    {
        auto* thread = new EchoThread;
        thread_create_failures_inject(1);
        EXPECT_FALSE(thread->start(PRIORITY_NORMAL));
        EXPECT_TRUE(thread->finished);
        EXPECT_FALSE(thread->has_handle());
        EXPECT_EQ(thread->ref_count_get(), 1);
        thread->wait_finished(); // returns at once
        // The object can still be started.
        ASSERT_TRUE(thread->start(PRIORITY_NORMAL));
        EXPECT_FALSE(thread->abort);
        thread->command_post_code(STOP, 0);
        thread->wait_finished();
        EXPECT_TRUE(thread->finished);
        thread->release();
    }

    TEST(ThreadBaseTest, WaitFinishedOnAThreadNeverStartedReturnsAtOnce)
    {
        EchoThread thread;
        thread.wait_finished();
        EXPECT_FALSE(thread.finished);
        EXPECT_TRUE(thread.succeeded);
        EXPECT_FALSE(thread.idle);
    }

    // wait_finished keeps the GUI thread's messages moving: the worker waits for a command that only the
    // window procedure, run by a dispatched message, posts.
    std::atomic<ThreadBase*> g_waiting { nullptr };

    os::LResult relay_procedure(
        os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        if (message == os::WM_USER + 1) {
            g_waiting.load()->command_post_code(STOP, 0);
            return 0;
        }
        return os::default_window_procedure(window, message, wparam, lparam);
    }

    class PostingThread : public ThreadBase {
    public:
        os::WindowHandle target {};
        void run() override
        {
            os::message_post(target, os::WM_USER + 1, 0, 0);
            GenericCommand command;
            while (!command_take(command))
                command_wait();
            exit_code = command.code;
        }
    };

    using ThreadBaseWindowTest = HeadlessWindowTest;

    TEST_F(ThreadBaseWindowTest, WaitFinishedDispatchesMessagesWhileItWaits)
    {
        auto* thread = new PostingThread;
        thread->target = window_make(u"ThreadBaseTestRelay", relay_procedure);
        g_waiting = thread;
        ASSERT_TRUE(thread->start(PRIORITY_NORMAL));
        thread->wait_finished();
        EXPECT_TRUE(thread->finished);
        EXPECT_EQ(thread->exit_code, STOP);
        thread->release();
    }

    class Worker : public ThreadBase {
    public:
        explicit Worker(int32_t kind)
            : kind(kind)
        {
        }
        ThreadBase* clone() const override { return new Worker(kind); }
        int32_t kind = 0;
    };

    class SpecialWorker : public Worker {
    public:
        SpecialWorker()
            : Worker(2)
        {
        }
        ThreadBase* clone() const override { return new SpecialWorker; }
    };

    TEST(WorkerDequeTest, AddingAWorkerStoresACloneOfItsOwnClass)
    {
        WorkerDeque<ThreadBase> workers;
        Worker plain(1);
        SpecialWorker special;
        ThreadBase* stored = workers.add(special);
        workers.add_ptr(&plain);
        ASSERT_EQ(workers.count(), 2);
        EXPECT_NE(stored, &special);
        EXPECT_NE(dynamic_cast<SpecialWorker*>(workers.at(0)), nullptr);
        EXPECT_EQ(dynamic_cast<SpecialWorker*>(workers.at(1)), nullptr);
        EXPECT_EQ(dynamic_cast<Worker*>(workers.at(1))->kind, 1);
        WorkerDeque<ThreadBase> copy(workers);
        ASSERT_EQ(copy.count(), 2);
        EXPECT_NE(copy.at(0), workers.at(0));
        EXPECT_NE(dynamic_cast<SpecialWorker*>(copy.at(0)), nullptr);
    }

    using ThreadBaseDeathTest = ::testing::Test;

    TEST(ThreadBaseDeathTest, CopyingCloningOrRunningTheBaseEndsTheProgram)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                EchoThread a;
                EchoThread b(a);
            },
            ::testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: cv_thread\r\nLine: 101");
        EXPECT_EXIT(
            {
                ThreadBase base;
                delete base.clone();
            },
            ::testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: cv_thread\r\nLine: 441");
        EXPECT_EXIT(
            {
                ThreadBase base;
                base.run();
            },
            ::testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: cv_thread\r\nLine: 468");
        Deque<ThreadBase> plain;
        EchoThread worker;
        EXPECT_EXIT(plain.add(worker), ::testing::ExitedWithCode(1), "Module: cv_thread\r\nLine: 101");
    }

    TEST(ThreadBaseDeathTest, StaticWorkerStillRunningAtExitIsLeftBlocked)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A worker held in a static object still waits for commands when the program ends: its
        // destructor cannot end it, says so, and leaves it blocked on its queue until the process is gone.
        EXPECT_EXIT(
            {
                static EchoThread worker;
                if (!worker.start(PRIORITY_NORMAL))
                    std::_Exit(3);
                // Only once the worker answers is it inside its own run (and not still on its way there
                // when the object is torn down at exit).
                worker.command_post_code(ECHO, 1);
                GenericCommand reply;
                while (!worker.reply_take(reply))
                    std::this_thread::yield();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "cannot be ended from outside; it is left running");
    }

} // namespace

} // namespace thread_base_test
