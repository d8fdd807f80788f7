#include "framework/platform/command_queue.h"
#include "framework/platform/last_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace command_queue_test {

namespace {

    TEST(CommandQueueTest, EmptyTakeResetsTheEventAndTheNextPostSignalsIt)
    {
        CommandQueue queue;
        EXPECT_TRUE(queue.event().is_signalled()); // a new queue: the first wait returns at once
        GenericCommand out;
        EXPECT_FALSE(queue.take(out));
        EXPECT_FALSE(queue.event().is_signalled());
        queue.post_code(7, 70);
        EXPECT_TRUE(queue.event().is_signalled());
        queue.wait(); // returns at once and leaves the event signalled
        EXPECT_TRUE(queue.event().is_signalled());
        ASSERT_TRUE(queue.take(out));
        EXPECT_EQ(out.code, 7);
        EXPECT_EQ(out.value, 70);
        EXPECT_FALSE(queue.take(out));
        EXPECT_FALSE(queue.event().is_signalled());
    }

    TEST(CommandQueueTest, CommandsComeOutInPostOrderWithTheirArguments)
    {
        CommandQueue queue;
        GenericCommand full;
        full.code = -3;
        full.value = 1;
        full.value2 = 2;
        full.value3 = 3;
        full.text = "full";
        queue.post_text(9, "nine");
        queue.post(full);
        queue.post_text(1, nullptr);
        queue.post_code(9, 5);
        GenericCommand out;
        ASSERT_TRUE(queue.take(out));
        EXPECT_EQ(out.code, 9);
        EXPECT_STREQ(out.text.data(), "nine");
        EXPECT_EQ(out.value, 0);
        ASSERT_TRUE(queue.take(out));
        EXPECT_EQ(out.code, -3);
        EXPECT_EQ(out.value + out.value2 + out.value3, 6);
        EXPECT_STREQ(out.text.data(), "full");
        ASSERT_TRUE(queue.take(out));
        EXPECT_EQ(out.code, 1);
        EXPECT_TRUE(out.text.is_empty());
        ASSERT_TRUE(queue.take(out));
        EXPECT_EQ(out.code, 9);
        EXPECT_EQ(out.value, 5);
        EXPECT_TRUE(out.text.is_empty());
    }

    TEST(CommandQueueTest, WaitResetConsumesTheSignalAndClearKeepsIt)
    {
        CommandQueue queue;
        queue.post_code(1, 0);
        queue.post_code(2, 0);
        queue.wait_reset();
        EXPECT_FALSE(queue.event().is_signalled());
        EXPECT_EQ(queue.count(), 2);
        queue.post_code(3, 0);
        queue.clear();
        EXPECT_EQ(queue.count(), 0);
        EXPECT_TRUE(queue.event().is_signalled());
    }

    // A take that finds the queue empty while a wait_reset holds the signal it has just waited for: the
    // reset must not wait for that count under the event's lock, which the wait_reset needs to finish.
    TEST(CommandQueueTest, TakeWhileAWaitResetHoldsTheSignalReturnsAtOnce)
    {
        CommandQueue queue;
        ASSERT_TRUE(queue.event().wait_for(0)); // the first half of wait_reset: the count is taken
        GenericCommand out;
        EXPECT_FALSE(queue.take(out)); // returns: the reset leaves the held count to its holder
        EXPECT_FALSE(queue.event().is_signalled());
        queue.post_code(5, 0); // signalled again before the wait_reset finishes
        queue.event().signal_consumed(); // the second half: the post after the reset stays signalled
        EXPECT_TRUE(queue.event().is_signalled());
        queue.wait(); // at once
        ASSERT_TRUE(queue.take(out));
        EXPECT_EQ(out.code, 5);
        EXPECT_FALSE(queue.take(out));
        EXPECT_FALSE(queue.event().wait_for(0)); // the count went with the signal
    }

    // The load the worker queues must carry: eight posters, one taker that blocks whenever the queue is
    // empty. Every command arrives, and each poster's commands arrive in the order it posted them.
    TEST(CommandQueueTest, EightPostersEachArriveInOrder)
    {
        constexpr int POSTERS = 8;
        constexpr int PER_POSTER = 100000;
        CommandQueue queue;
        std::vector<int> next(POSTERS, 0);
        int out_of_order = 0;
        int total = 0;
        std::thread taker([&] {
            GenericCommand command;
            while (total < POSTERS * PER_POSTER) {
                if (!queue.take(command)) {
                    queue.wait();
                    continue;
                }
                if (command.code < 0 || command.code >= POSTERS || command.value != next[command.code])
                    ++out_of_order;
                else
                    ++next[command.code];
                ++total;
            }
        });
        std::vector<std::thread> posters;
        for (int p = 0; p < POSTERS; ++p) {
            posters.emplace_back([&queue, p] {
                for (int i = 0; i < PER_POSTER; ++i)
                    queue.post_code(p, i);
            });
        }
        for (std::thread& poster : posters)
            poster.join();
        taker.join();
        EXPECT_EQ(out_of_order, 0);
        for (int p = 0; p < POSTERS; ++p)
            EXPECT_EQ(next[p], PER_POSTER) << "poster " << p;
    }

    TEST(CommandQueueTest, WaiterBlockedOnAnEmptyQueueWakesOnPost)
    {
        CommandQueue queue;
        GenericCommand out;
        ASSERT_FALSE(queue.take(out));
        std::thread waiter([&] {
            queue.wait();
            ASSERT_TRUE(queue.take(out));
        });
        queue.post_text(4, "wake");
        waiter.join();
        EXPECT_STREQ(out.text.data(), "wake");
    }

    TEST(SemaphoreEventTest, WaitTimesOutWithoutACountAndTakesOneWhenGiven)
    {
        SemaphoreEvent event;
        EXPECT_FALSE(event.create(0, nullptr));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(event.wait_for(0)); // no semaphore
        EXPECT_EQ(event.release_one(), 0);
        ASSERT_TRUE(event.create(1, nullptr));
        EXPECT_TRUE(event.wait_for(0));
        EXPECT_FALSE(event.wait_for(10));
        EXPECT_EQ(event.release_one(), 0);
        EXPECT_EQ(event.release_one(), 0); // at its maximum of 1: unchanged
        EXPECT_TRUE(event.wait_for(0));
        EXPECT_FALSE(event.wait_for(0));
    }

    TEST(SemaphoreEventTest, NamedSemaphoreIsSharedByItsUsers)
    {
        const std::string name = "cv-test-" + std::to_string(getpid());
        SemaphoreEvent first;
        SemaphoreEvent second;
        ASSERT_TRUE(first.create(1, name.c_str()));
        ASSERT_TRUE(second.create(1, name.c_str())); // opens the same one: its count stays
        EXPECT_TRUE(first.wait_for(0));
        EXPECT_FALSE(second.wait_for(0));
        first.release_one();
        EXPECT_TRUE(second.wait_for(1000));
        EXPECT_FALSE(first.wait_for(0));
        sem_unlink(("/corvane-" + std::to_string(getuid()) + "-" + name).c_str());
    }

    // A semaphore of our name that another user made is refused, not shared.
    TEST(SemaphoreEventTest, NamedSemaphoreOfAnotherUserIsRefused)
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs the right to hand a file to another user";
        const std::string name = "cv-foreign-" + std::to_string(getpid());
        const std::string full = "/corvane-" + std::to_string(getuid()) + "-" + name;
        sem_t* planted = sem_open(full.c_str(), O_CREAT | O_EXCL, 0666, 1);
        ASSERT_NE(planted, SEM_FAILED);
        ASSERT_EQ(chown(("/dev/shm/sem." + full.substr(1)).c_str(), 65534, 65534), 0);
        SemaphoreEvent event;
        EXPECT_FALSE(event.create(1, name.c_str()));
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        sem_close(planted);
        sem_unlink(full.c_str());
    }

} // namespace

} // namespace command_queue_test
