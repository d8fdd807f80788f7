// RingQueue: a first-in, first-out ring that grows by one slot at the seam and never shrinks.
#include "framework/containers/ring_queue.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ring_queue_test {

namespace {

    using ::testing::ExitedWithCode;

    // Reads through at, where index 0 is the oldest element wherever it sits in the ring.
    std::vector<int> contents(RingQueue<int>& queue)
    {
        std::vector<int> out;
        for (int i = 0; i < queue.count(); ++i)
            out.push_back(*queue.at(i));
        return out;
    }

    TEST(RingQueue, ReusesFreedSlotsBeforeGrowing)
    {
        RingQueue<int> queue;
        queue.push(1);
        queue.push(2);
        queue.push(3);
        // No slot was free during the three pushes, so the capacity equals the number of elements.
        EXPECT_EQ(queue.capacity(), 3);
        EXPECT_EQ(queue.start(), 0);
        int out = 0;
        EXPECT_TRUE(queue.pop(out));
        EXPECT_EQ(out, 1);
        // The pop freed slot 0 and moved the start to 1. The new element wraps round into that
        // slot, so the slots now hold 4, 2, 3 and the capacity stays at 3.
        queue.push(4);
        EXPECT_EQ(queue.capacity(), 3);
        EXPECT_EQ(queue.start(), 1);
        EXPECT_EQ(contents(queue), (std::vector<int> { 2, 3, 4 }));
        queue.push(5); // full with start 1: the new slot goes in at the seam
        EXPECT_EQ(queue.capacity(), 4);
        // The slot opens in front of the oldest element: 4, 2, 3 becomes 4, 5, 2, 3, which pushes
        // the start from 1 to 2. Reading round from there gives 2, 3, 4, 5.
        EXPECT_EQ(queue.start(), 2);
        EXPECT_EQ(contents(queue), (std::vector<int> { 2, 3, 4, 5 }));
    }

    TEST(RingQueue, KeepsOrderAcrossManyPushesAndPops)
    {
        RingQueue<int> queue;
        // A plain vector serves as the reference: push at the back, erase at the front.
        std::vector<int> model;
        int next = 0;
        for (int round = 0; round < 300; ++round) {
            // A round pushes 1 to 7 elements and pops up to 4. The cycles of 7 and 5 drift against
            // each other, so growth happens with the start in many different places.
            for (int i = 0; i < round % 7 + 1; ++i) {
                queue.push(next);
                model.push_back(next++);
            }
            for (int i = 0; i < round % 5; ++i) {
                int out = -1;
                bool popped = queue.pop(out);
                ASSERT_EQ(popped, !model.empty());
                if (popped) {
                    ASSERT_EQ(out, model.front());
                    model.erase(model.begin());
                }
            }
            ASSERT_EQ(contents(queue), model);
        }
    }

    TEST(RingQueue, PopOfTheLastResetsStart)
    {
        RingQueue<String> queue;
        String out("kept");
        // A pop from an empty queue answers false and does not write to the output.
        EXPECT_FALSE(queue.pop(out));
        EXPECT_STREQ(out.data(), "kept");
        queue.push(String("a"));
        queue.push(String("b"));
        queue.pop(out);
        queue.pop(out);
        EXPECT_STREQ(out.data(), "b");
        EXPECT_EQ(queue.start(), 0);
        // Emptying the queue gives no slots back; both stay ready for later pushes.
        EXPECT_EQ(queue.capacity(), 2);
    }

    TEST(RingQueue, RemoveRange)
    {
        struct Row {
            int first, last;
            bool result;
            std::vector<int> left;
        };
        // The indexes count from the oldest element and both ends are inclusive. The last row is
        // cut to 0 to 4 and empties the queue, 3 to 9 stops at index 4, and a reversed range
        // removes nothing and answers false.
        const Row rows[] = {
            { 0, 0, true, { 2, 3, 4, 5 } },
            { 5, 2, false, { 1, 2, 3, 4, 5 } },
            { 1, 1, true, { 1, 3, 4, 5 } },
            { 3, 3, true, { 1, 2, 3, 5 } },
            { 3, 9, true, { 1, 2, 3 } },
            { -2, 9, true, {} },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "remove_range(" << row.first << ", " << row.last << ")");
            RingQueue<int> queue;
            // The two zeros take the first two slots and are popped again below. That leaves 1 to
            // 5 in slots 2 to 6 with the start at 2, so an index and its slot never coincide.
            queue.push(0);
            queue.push(0);
            for (int v = 1; v <= 5; ++v)
                queue.push(v);
            int out;
            queue.pop(out);
            queue.pop(out); // the oldest sits away from slot 0
            EXPECT_EQ(queue.remove_range(row.first, row.last), row.result);
            EXPECT_EQ(contents(queue), row.left);
            // The next push must land right behind what is left, also when the removal emptied the
            // queue or cut off its end.
            queue.push(9);
            EXPECT_EQ(*queue.last(), 9);
        }
    }

    TEST(RingQueue, RefusesEveryOtherWayOfChangingIt)
    {
        struct Row {
            const char* name;
            void (*call)(RingQueue<int>&);
            int line;
        };
        // The number is the one printed in the fatal message and tells the refusals apart, though
        // some operations share one, as swap and reverse do. The null comparisons do no harm,
        // because the program ends before an element is compared.
        const Row rows[] = {
            { "add", [](RingQueue<int>& q) { q.add(1); }, 4444 },
            { "insert_at", [](RingQueue<int>& q) { q.insert_at(0, 1); }, 4444 },
            { "add_front", [](RingQueue<int>& q) { q.add_front(1); }, 4444 },
            { "clear_and_resize", [](RingQueue<int>& q) { q.clear_and_resize(3); }, 4407 },
            { "set_size", [](RingQueue<int>& q) { q.set_size(3); }, 4469 },
            { "detach_first", [](RingQueue<int>& q) { q.detach_first(); }, 4447 },
            { "detach_last", [](RingQueue<int>& q) { q.detach_last(); }, 4448 },
            { "rotate_right", [](RingQueue<int>& q) { q.rotate_right(1); }, 4008 },
            { "sort", [](RingQueue<int>& q) { q.sort(nullptr); }, 4475 },
            { "sort_range", [](RingQueue<int>& q) { q.sort_range(nullptr, 0, 1); }, 4476 },
            { "swap", [](RingQueue<int>& q) { q.swap(0, 1); }, 4477 },
            { "reverse", [](RingQueue<int>& q) { q.reverse(); }, 4477 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            RingQueue<int> queue;
            queue.push(1);
            queue.push(2);
            // The call runs in a child process, so its exit does not end the test run. The pattern
            // is matched against what that process wrote to stderr.
            EXPECT_EXIT(row.call(queue), ExitedWithCode(1),
                "^Internal Fatal Error\r\nModule: cv_core\r\nLine: " + std::to_string(row.line) + "\n$");
        }
        RingQueue<int> queue;
        queue.push(1);
        queue.push(2);
        // These two refuse more mildly: they answer false, leave the order alone and let the
        // program go on.
        EXPECT_FALSE(queue.move_forward(0, 1));
        EXPECT_FALSE(queue.move_backward(0, 1));
        EXPECT_EQ(contents(queue), (std::vector<int> { 1, 2 }));
    }

} // namespace

} // namespace ring_queue_test
