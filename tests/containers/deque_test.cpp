// Deque: owned element objects behind a block of pointers with room at both ends.
#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <vector>

namespace deque_test {

namespace {

    // Dereferences whatever at(i) gives, so it suits only a deque that holds no null pointers.
    std::vector<int> contents(Deque<int>& deque)
    {
        std::vector<int> out;
        for (int i = 0; i < deque.count(); ++i)
            out.push_back(*deque.at(i));
        return out;
    }

    // Goes through add one value at a time, so the block has the size that growth gives it, not
    // one fitted to the count: five values end with capacity 6 and start 1.
    Deque<int> deque_of(std::initializer_list<int> values)
    {
        Deque<int> deque;
        for (int v : values)
            deque.add(v);
        return deque;
    }

    TEST(Deque, GrowsItsPointerBlockByHalf)
    {
        struct Row {
            int count, capacity, start;
        };
        // The sixth add finds the back full and room in front: the block is re-centred in place
        // (start (6 - 6) / 2); the seventh needs more room than the block has and grows it to 7 + 3.
        const Row rows[] = { { 1, 1, 0 }, { 2, 3, 0 }, { 3, 3, 0 }, { 4, 6, 1 }, { 5, 6, 1 }, { 6, 6, 0 },
            { 7, 10, 1 }, { 8, 10, 1 }, { 9, 10, 1 }, { 10, 10, 0 }, { 11, 16, 2 } };
        // One deque is carried through all the rows, each adding a single element, so the rows
        // must stay in order and without gaps.
        Deque<int> deque;
        EXPECT_EQ(deque.capacity(), 0);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.count);
            deque.add(row.count);
            EXPECT_EQ(deque.capacity(), row.capacity);
            EXPECT_EQ(deque.start(), row.start);
        }
        EXPECT_EQ(contents(deque), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
        // Every way of adding at the back goes through the same growth rule.
        Deque<int> made;
        for (int i = 0; i < 6; ++i)
            *made.add_new() = i;
        EXPECT_EQ(made.capacity(), 6);
        EXPECT_EQ(made.start(), 0);
        // The value is 9 and the number of copies 1: the count becomes 7, so the block grows to 7
        // + 3 and starts at (10 - 7) / 2 = 1.
        made.add_copies(9, 1);
        EXPECT_EQ(made.capacity(), 10);
        EXPECT_EQ(made.start(), 1);
    }

    // The block is outgrown and replaced several times here, yet a pointer to an element stays
    // good, because the block holds only pointers to separately owned objects.
    TEST(Deque, ElementsKeepTheirAddressesWhileOthersComeAndGo)
    {
        Deque<int> deque = deque_of({ 1, 2, 3 });
        int* second = deque.at(1);
        for (int i = 0; i < 100; ++i) {
            deque.add_front(-i);
            deque.add(i);
        }
        // Both positions are included, so 51 elements go. The hundred front adds pushed the
        // watched element from position 1 to 101; it now stands at 50, ahead of the insertion at
        // 152 / 2 = 76.
        deque.remove_range(0, 50);
        EXPECT_EQ(*second, 2);
        deque.insert_at(deque.count() / 2, 77);
        EXPECT_EQ(*second, 2);
    }

    TEST(Deque, AddingAtTheFrontManyTimesKeepsOrder)
    {
        Deque<int> deque;
        for (int i = 0; i < 1000; ++i)
            deque.add_front(i);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(*deque.at(i), 999 - i);
        // Front adds must not pile up unused room: for 1000 elements the block may hold at most
        // 2000 pointers.
        EXPECT_LE(deque.capacity(), 2 * deque.count());
    }

    TEST(Deque, DetachHandsOutTheObject)
    {
        Deque<String> deque;
        deque.add(String("a"));
        deque.add(String("b"));
        deque.add(String("c"));
        int start = deque.start();
        String* first = deque.detach_first();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->data(), "a");
        EXPECT_EQ(deque.count(), 2);
        EXPECT_EQ(deque.start(), start + 1);
        // Detaching passes ownership to the caller, so the test deletes both strings itself; "b"
        // is still held and goes with clear.
        delete first;
        String* last = deque.detach_last();
        EXPECT_STREQ(last->data(), "c");
        delete last;
        deque.clear();
        EXPECT_EQ(deque.detach_first(), nullptr);
        EXPECT_EQ(deque.detach_last(), nullptr);
    }

    TEST(Deque, AttachStoresTheObjectItself)
    {
        Deque<String> deque;
        String* made = new String("x");
        EXPECT_EQ(deque.attach(made), made);
        EXPECT_EQ(deque.at(0), made);
        EXPECT_EQ(deque.attach(nullptr), nullptr);
        EXPECT_EQ(deque.count(), 2);
        EXPECT_EQ(deque.at(1), nullptr); // a null pointer is stored as it is and skipped on destruction
        String* front = new String("f");
        deque.attach_front(front);
        EXPECT_EQ(deque.first(), front);
    }

    TEST(Deque, RemoveRangeShiftsTheShorterSide)
    {
        // Begins with capacity 6 and start 1. remove_range takes the first and the last position,
        // both included, so equal arguments remove exactly one element.
        Deque<int> deque = deque_of({ 1, 2, 3, 4, 5 });
        int start = deque.start();
        deque.remove_range(1, 1); // one element before, three after: the one before moves up
        EXPECT_EQ(deque.start(), start + 1);
        EXPECT_EQ(contents(deque), (std::vector<int> { 1, 3, 4, 5 }));
        start = deque.start();
        deque.remove_range(2, 2); // two before, one after: the one after moves down
        EXPECT_EQ(deque.start(), start);
        EXPECT_EQ(contents(deque), (std::vector<int> { 1, 3, 5 }));
    }

    TEST(Deque, ReserveShrinksOnlyOnAGrowthRequest)
    {
        Deque<int> deque;
        deque.reserve(2000); // capacity 3000
        EXPECT_EQ(deque.capacity(), 3000);
        deque.reserve(400);
        EXPECT_EQ(deque.capacity(), 3000);
        // Replaces the larger block by one of 600 + 300 places. The start is (900 - 600) / 2
        // although the deque is empty, so centring counts the reserved elements.
        deque.reserve(600);
        EXPECT_EQ(deque.capacity(), 900);
        EXPECT_EQ(deque.start(), 150);
    }

    TEST(Deque, RotationBuildsARecentredBlock)
    {
        Deque<int> deque = deque_of({ 1, 2, 3, 4, 5 });
        // Seven steps on five elements come to 7 mod 5 = 2. The result lies in a block of 5 + 2
        // pointers instead of the 6 that adding had given.
        EXPECT_TRUE(deque.rotate_left(7));
        EXPECT_EQ(contents(deque), (std::vector<int> { 3, 4, 5, 1, 2 }));
        EXPECT_EQ(deque.capacity(), 7);
        EXPECT_EQ(deque.start(), 1);
        EXPECT_FALSE(deque.rotate_left(0));
        EXPECT_FALSE(deque.rotate_left(-1));
        EXPECT_TRUE(deque.rotate_right(5)); // a whole turn still counts
        EXPECT_EQ(contents(deque), (std::vector<int> { 3, 4, 5, 1, 2 }));
        Deque<int> single = deque_of({ 1 });
        EXPECT_FALSE(single.rotate_left(5));
    }

    TEST(Deque, CopiesAreSizedFromTheCount)
    {
        Deque<String> source;
        for (const char* text : { "a", "b", "c", "d", "e" })
            source.add(String(text));
        // The source grew by adds to capacity 6; the copy gets 5 + 5 / 2 = 7 and start (7 - 5) / 2
        // = 1.
        Deque<String> copy(source);
        EXPECT_EQ(copy.capacity(), 7);
        EXPECT_EQ(copy.start(), 1);
        *copy.at(0) = "changed";
        EXPECT_STREQ(source.at(0)->data(), "a");
        EXPECT_STREQ(copy.at(4)->data(), "e");

        Deque<String> empty;
        Deque<String> empty_copy(empty);
        EXPECT_EQ(empty_copy.capacity(), 0);
        EXPECT_EQ(empty_copy.start(), 0);

        // Assigning to itself must not destroy the elements before they are read.
        copy = copy;
        EXPECT_EQ(copy.count(), 5);
    }

    TEST(Deque, TakeMovesTheStorage)
    {
        Deque<int> source = deque_of({ 1, 2, 3 });
        Deque<int> target;
        target.take(source);
        EXPECT_EQ(source.count(), 0);
        EXPECT_EQ(source.capacity(), 0);
        EXPECT_EQ(contents(target), (std::vector<int> { 1, 2, 3 }));
    }

    TEST(Deque, TakeRandomOfEmptyGivesADefault)
    {
        // With nothing to pick, the result is a default String made on the spot, so callers get a
        // value even from an empty deque.
        Deque<String> deque;
        EXPECT_TRUE(deque.take_random().is_empty());
    }

} // namespace

} // namespace deque_test
