// FlatVector: trivially copyable elements in one block with room at both ends.
#include "framework/containers/flat_vector.h"

#include <gtest/gtest.h>
#include <vector>

namespace flat_vector_test {

namespace {

    // data() points at the first element, not at the start of the block, so free places in front
    // are left out.
    std::vector<int> contents(FlatVector<int>& vector)
    {
        return std::vector<int>(vector.data(), vector.data() + vector.count());
    }

    // Seven 4-byte fields make 28 bytes, so the byte limit in the capacity rule is met at a much
    // smaller count than with int.
    struct Record28 {
        int32_t fields[7];
    };

    TEST(FlatVector, CapacityRule)
    {
        struct Row {
            int n, int_capacity, record_capacity;
        };
        // The rows fit n + n / 2, at least 6, while that stays within 8192 bytes, and n plus 8192
        // bytes' worth of elements beyond it. For 196 records, 294 x 28 = 8232 is too much, so 196
        // + 292 = 488; for 1366 ints, 2049 x 4 = 8196 leads to 1366 + 2048 = 3414.
        const Row rows[] = { { 1, 6, 6 }, { 4, 6, 6 }, { 5, 7, 7 }, { 195, 292, 292 }, { 196, 294, 488 },
            { 1365, 2047, 1657 }, { 1366, 3414, 1658 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.n);
            EXPECT_EQ(FlatVector<int32_t>::capacity_for(row.n), row.int_capacity);
            EXPECT_EQ(FlatVector<Record28>::capacity_for(row.n), row.record_capacity);
        }
    }

    TEST(FlatVector, FirstAddsFillTheBlockFromPlaceOne)
    {
        FlatVector<int> vector;
        vector.add(0);
        EXPECT_EQ(vector.capacity(), 6);
        EXPECT_EQ(vector.start(), 1);
        for (int v = 1; v <= 4; ++v)
            vector.add(v);
        EXPECT_EQ(vector.start(), 1);
        vector.add(5); // no place after the last: the five move down to place 0
        EXPECT_EQ(vector.start(), 0);
        EXPECT_EQ(vector.capacity(), 6);
        vector.add(6);
        EXPECT_EQ(vector.capacity(), 10);
        EXPECT_EQ(vector.start(), 0);
        EXPECT_EQ(contents(vector), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6 }));
    }

    TEST(FlatVector, AddFrontMovesIntoTheFreeRoom)
    {
        FlatVector<int> vector;
        for (int v = 1; v <= 6; ++v)
            vector.add(v);
        ASSERT_EQ(vector.start(), 0);
        vector.add(7); // capacity 10, start 0
        // The free places are all behind, so the seven elements shift to places 1 to 7 and the new
        // one takes place 0, as 2 / 4 rounds down to 0.
        vector.add_front(0);
        EXPECT_EQ(vector.start(), (10 - 7 - 1) / 4);
        EXPECT_EQ(contents(vector), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    }

    TEST(FlatVector, RemoveFromTheFrontMovesNothing)
    {
        FlatVector<int> vector;
        for (int v = 1; v <= 5; ++v)
            vector.add(v);
        int start = vector.start();
        // Positions 0 and 1 are both included, so two elements go and the start passes from 1 to
        // 3.
        vector.remove_range(0, 1);
        EXPECT_EQ(vector.start(), start + 2);
        EXPECT_EQ(contents(vector), (std::vector<int> { 3, 4, 5 }));
    }

    TEST(FlatVector, TrySetSizeShrinksAnOversizedBlock)
    {
        FlatVector<int> vector;
        vector.clear_and_resize(2500); // capacity 5000
        ASSERT_EQ(vector.capacity(), 5000);
        // The block is (5000 - 6) x 4 = 19,976 bytes larger than three ints call for, so it is
        // replaced. The result is true below as well, where the block is kept, so it does not tell
        // whether the block shrank.
        EXPECT_TRUE(vector.try_set_size(3));
        EXPECT_EQ(vector.capacity(), 6);
        FlatVector<int> smaller;
        smaller.clear_and_resize(1000); // capacity 2000: only 7,976 bytes too large
        EXPECT_TRUE(smaller.try_set_size(3));
        EXPECT_EQ(smaller.capacity(), 2000);
    }

    TEST(FlatVector, TakeOutOfRangeGivesZero)
    {
        FlatVector<int> vector;
        EXPECT_EQ(vector.take_random(), 0);
        for (int v = 1; v <= 3; ++v)
            vector.add(v);
        // A 0 could also be a stored element; the unchanged count is what shows that nothing was
        // removed.
        EXPECT_EQ(vector.take_at(5), 0);
        EXPECT_EQ(vector.count(), 3);
    }

    TEST(FlatVector, RotationPerStorageRules)
    {
        FlatVector<int> vector;
        for (int v = 1; v <= 3; ++v)
            vector.add(v);
        // A whole turn reports false and a negative count turns the other way, whereas Deque
        // reports true for a whole turn and refuses a negative count.
        EXPECT_FALSE(vector.rotate_left(3));
        EXPECT_TRUE(vector.rotate_left(-1));
        EXPECT_EQ(contents(vector), (std::vector<int> { 3, 1, 2 }));
        EXPECT_TRUE(vector.rotate_left(1));
        EXPECT_EQ(contents(vector), (std::vector<int> { 1, 2, 3 }));
        FlatVector<int> single;
        single.add(1);
        EXPECT_TRUE(single.rotate_left(5));
        EXPECT_EQ(*single.at(0), 1);
    }

    TEST(FlatVector, MovesCountFromTheStart)
    {
        FlatVector<int> vector;
        for (int v = 1; v <= 3; ++v)
            vector.add(v);
        // 301 mod 3 = 1, so this gives 2, 3, 1 and the right turn undoes it; the move then begins
        // from 1, 2, 3.
        vector.rotate_left(3 * 100 + 1);
        vector.rotate_right(1);
        EXPECT_TRUE(vector.move_forward(0, 1));
        EXPECT_EQ(contents(vector), (std::vector<int> { 2, 1, 3 }));
    }

    TEST(FlatVector, CopiesAndTakes)
    {
        FlatVector<int> source;
        for (int v = 1; v <= 3; ++v)
            source.add(v);
        FlatVector<int> copy(source);
        EXPECT_EQ(contents(copy), (std::vector<int> { 1, 2, 3 }));
        // The copy is sized by capacity_for(3) and packed from place 0, while the source, filled
        // by adds, begins at place 1.
        EXPECT_EQ(copy.capacity(), 6);
        EXPECT_EQ(copy.start(), 0);
        FlatVector<int> target;
        target.take(source);
        EXPECT_EQ(source.count(), 0);
        EXPECT_EQ(contents(target), (std::vector<int> { 1, 2, 3 }));
        FlatVector<int> empty;
        FlatVector<int> empty_copy(empty);
        EXPECT_EQ(empty_copy.capacity(), 0);
    }

} // namespace

} // namespace flat_vector_test
