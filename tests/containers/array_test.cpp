// Array: elements in a block of exactly count, rebuilt on every change of count.
#include "framework/containers/array.h"
#include "framework/containers/list.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <vector>

namespace array_test {

namespace {

    // The elements as a vector for comparing. An empty array has a null block and a count of 0,
    // which gives an empty vector.
    std::vector<int> contents(Array<int>& array)
    {
        return std::vector<int>(array.data(), array.data() + array.count());
    }

    // Both ends of remove_range are included: 0 to 1 removes the two elements, and with the count
    // at 0 the block is gone too.
    TEST(Array, BlockHoldsExactlyTheCount)
    {
        Array<int> array;
        EXPECT_EQ(array.data(), nullptr);
        array.add(1);
        array.add(2);
        EXPECT_EQ(array.count(), 2);
        int* before = array.data();
        array.set_size(2); // same count: nothing happens
        EXPECT_EQ(array.data(), before);
        EXPECT_TRUE(array.remove_range(0, 1));
        EXPECT_EQ(array.data(), nullptr);
    }

    // insert_new answers a pointer to the element it made. Inserting at 1 leaves "a" at 0 and
    // moves "b" and "c" to 2 and 3.
    TEST(Array, InsertNewPutsADefaultElementInPlace)
    {
        Array<String> array;
        array.add(String("a"));
        array.add(String("b"));
        array.add(String("c"));
        String* made = array.insert_new(1);
        EXPECT_TRUE(made->is_empty());
        EXPECT_STREQ(array.at(0)->data(), "a");
        EXPECT_STREQ(array.at(2)->data(), "b");
        EXPECT_STREQ(array.at(3)->data(), "c");
    }

    // A rotation that is refused answers false and leaves the order alone: after the two refused
    // ones, one step right turns 1, 2, 3 into 3, 1, 2.
    TEST(Array, RotationEdges)
    {
        Array<int> array;
        for (int v : { 1, 2, 3 })
            array.add(v);
        EXPECT_FALSE(array.rotate_left(3)); // a whole turn
        EXPECT_FALSE(array.rotate_left(-1));
        EXPECT_TRUE(array.rotate_right(1));
        EXPECT_EQ(contents(array), (std::vector<int> { 3, 1, 2 }));
    }

    // Assigning replaces what was there, so the 9 is gone, and the source may be another kind of
    // container.
    TEST(Array, AssignsFromAnyCollection)
    {
        List<int> list;
        list.add(4);
        list.add(5);
        Array<int> array;
        array.add(9);
        array.assign_from(list);
        EXPECT_EQ(contents(array), (std::vector<int> { 4, 5 }));
        Array<int> copy = array;
        EXPECT_EQ(contents(copy), (std::vector<int> { 4, 5 }));
        // Assigning an array to itself must not lose the elements by releasing the block before
        // reading it.
        copy = copy;
        EXPECT_EQ(contents(copy), (std::vector<int> { 4, 5 }));
    }

    // take moves the elements over: the 7 of the target is dropped and the source is left empty
    // without a block.
    TEST(Array, TakeReleasesItsOwnBlockFirst)
    {
        Array<int> source;
        source.add(1);
        source.add(2);
        Array<int> target;
        target.add(7);
        target.take(source);
        EXPECT_EQ(source.count(), 0);
        EXPECT_EQ(source.data(), nullptr);
        EXPECT_EQ(contents(target), (std::vector<int> { 1, 2 }));
    }

    // The sort hands over pointers to two elements and reads the sign of the result, as qsort
    // does.
    int compare_texts(const void* a, const void* b)
    {
        return strcmp(static_cast<const String*>(a)->data(), static_cast<const String*>(b)->data());
    }

    // Orders lists by their first element. Neither list may be empty, since head() is followed
    // unchecked, and the values must be small enough for the subtraction not to overflow.
    int compare_lists(const void* a, const void* b)
    {
        return static_cast<const List<int>*>(a)->head()->element
            - static_cast<const List<int>*>(b)->head()->element;
    }

    TEST(Array, SortsElementsThatMoveAsBytesAndThoseThatDoNot)
    {
        Array<String> texts;
        for (const char* text : { "d", "b", "a", "c" })
            texts.add(String(text));
        texts.sort(compare_texts);
        EXPECT_STREQ(texts.at(0)->data(), "a");
        EXPECT_STREQ(texts.at(3)->data(), "d");

        // A List is not marked as movable by bytes: it is sorted through pointers and moved by assignment.
        Array<List<int>> lists;
        // add_new makes an empty list inside the array, which is then filled in place.
        for (int v : { 3, 1, 2 })
            lists.add_new()->add(v);
        lists.sort(compare_lists);
        EXPECT_EQ(*lists.at(0)->first(), 1);
        EXPECT_EQ(*lists.at(2)->first(), 3);
        // The middle list still has a single node, so sorting has not joined the nodes of
        // different lists.
        EXPECT_EQ(lists.at(1)->head()->next, nullptr);
    }

} // namespace

} // namespace array_test
