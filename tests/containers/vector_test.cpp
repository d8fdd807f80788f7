// The indexed interface shared by the Vector storages: the fatal bounds report of at and element_at,
// and the forgiving rules of every other indexed operation.
#include "framework/containers/array.h"
#include "framework/containers/deque.h"
#include "framework/containers/flat_vector.h"
#include "framework/containers/hash_table.h"
#include "framework/containers/list.h"
#include "framework/containers/ring_queue.h"
#include "framework/containers/vector.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <vector>

namespace vector_test {

namespace {

    using ::testing::ExitedWithCode;

    // The tests run once for each storage type, with a new fixture and so an empty vector each
    // time. The base class depends on the type parameter, which is why the tests reach its members
    // through this.
    template <typename V> class VectorStorages : public ::testing::Test {
    protected:
        // Appends to what is already there, so loops that reuse the vector clear it first.
        void fill(std::initializer_list<int> values)
        {
            for (int v : values)
                vector.add(v);
        }
        std::vector<int> contents()
        {
            std::vector<int> out;
            for (int i = 0; i < vector.count(); ++i)
                out.push_back(*vector.at(i));
            return out;
        }
        V vector;
    };

    using Storages = ::testing::Types<Deque<int>, Array<int>, FlatVector<int>>;
    TYPED_TEST_SUITE(VectorStorages, Storages);

    TYPED_TEST(VectorStorages, BadIndexInAtEndsTheProgramNamingTheType)
    {
        // The largest index is the count minus one, hence -1 for an empty vector. The message
        // names Vector<int> for all three storages and not the storage itself. The brackets are
        // escaped because the text is a regular expression.
        EXPECT_EXIT(this->vector.at(-1), ExitedWithCode(1), "^Vector<int>\\[-1\\]\r\nmax_index = -1\n$");
        this->fill({ 1, 2, 3 });
        EXPECT_EXIT(this->vector.element_at(3), ExitedWithCode(1), "^Vector<int>\\[3\\]\r\nmax_index = 2\n$");
    }

    TYPED_TEST(VectorStorages, ForgivingAccessAnswersNull)
    {
        this->fill({ 1, 2, 3 });
        EXPECT_EQ(this->vector.get_or_null(3), nullptr);
        EXPECT_EQ(this->vector.get_or_null(-1), nullptr);
        EXPECT_EQ(this->vector.element_or_null(-1), nullptr);
        EXPECT_EQ(*this->vector.element_or_null(2), 3);
        // An index out of range removes nothing and yields 0, which looks the same as a stored 0.
        // The contents are checked afterwards for that reason.
        EXPECT_EQ(this->vector.take_at(-1), 0);
        EXPECT_EQ(this->vector.take_at(5), 0);
        EXPECT_EQ(this->contents(), (std::vector<int> { 1, 2, 3 }));
        // A valid index returns the element and closes the gap.
        EXPECT_EQ(this->vector.take_at(1), 2);
        EXPECT_EQ(this->contents(), (std::vector<int> { 1, 3 }));
    }

    TYPED_TEST(VectorStorages, RemoveRangeClampsItsEnds)
    {
        struct Row {
            int first, last;
            bool result;
            std::vector<int> left;
        };
        // Both ends are inclusive. A first index below 0 is raised to 0 and a last index past the
        // end is lowered to 4, so -5 to 1 removes the 1 and the 2. A range that starts past the
        // end, such as 7 to 7, is not pulled back and answers false, as does a reversed one.
        const Row rows[] = {
            { -5, 1, true, { 3, 4, 5 } },
            { 3, 2, false, { 1, 2, 3, 4, 5 } },
            { 0, 99, true, {} },
            { 1, 1, true, { 1, 3, 4, 5 } },
            { 3, 3, true, { 1, 2, 3, 5 } },
            { 1, 3, true, { 1, 5 } },
            { 7, 7, false, { 1, 2, 3, 4, 5 } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "remove_range(" << row.first << ", " << row.last << ")");
            this->vector.clear();
            this->fill({ 1, 2, 3, 4, 5 });
            EXPECT_EQ(this->vector.remove_range(row.first, row.last), row.result);
            EXPECT_EQ(this->contents(), row.left);
        }
        EXPECT_FALSE(this->vector.remove_at(7));
        EXPECT_EQ(this->vector.remove_last_n(0), 0);
    }

    TYPED_TEST(VectorStorages, InsertClampsItsIndex)
    {
        this->fill({ 1, 2, 3 });
        int seven = 7;
        *this->vector.insert_new(-3) = 0;
        *this->vector.insert_new(99) = 9;
        // The two insert_new calls have made 0, 1, 2, 3, 9, since -3 is taken as the front and 99
        // as the end. Inserting at 2 gives 0, 1, 7, 2, 3, 9, and inserting at 1 then gives 0, 7,
        // 1, 7, 2, 3, 9. One call takes a reference, the other a pointer.
        this->vector.insert_at(2, seven);
        this->vector.insert_at(1, &seven);
        EXPECT_EQ(this->contents(), (std::vector<int> { 0, 7, 1, 7, 2, 3, 9 }));
        // Inserting an element of the vector itself copies it before the storage moves.
        for (int i = 0; i < 20; ++i)
            this->vector.insert_at(0, *this->vector.at(this->vector.count() - 1));
        // The last element stays 9 while the front grows, so all 20 inserted copies must be 9.
        EXPECT_EQ(*this->vector.first(), 9);
        // The same hazard for add: the argument lives in the storage that may have to grow.
        this->vector.add(*this->vector.at(0));
        EXPECT_EQ(*this->vector.last(), 9);
    }

    TYPED_TEST(VectorStorages, GrowsByIndexAndShrinksBySize)
    {
        // A negative index answers null and must not change the count.
        EXPECT_EQ(this->vector.at_grow(-1), nullptr);
        EXPECT_EQ(this->vector.count(), 0);
        // Asking for index 4 grows the empty vector to 5 elements and returns the address of the
        // last of them.
        int* fifth = this->vector.at_grow(4);
        ASSERT_NE(fifth, nullptr);
        EXPECT_EQ(this->vector.count(), 5);
        EXPECT_EQ(fifth, this->vector.at(4));
        this->vector.set_size(2);
        EXPECT_EQ(this->vector.count(), 2);
        EXPECT_TRUE(this->vector.try_set_size(3));
        // A negative size is taken as 0.
        this->vector.set_size(-4);
        EXPECT_EQ(this->vector.count(), 0);
        this->vector.clear_and_resize(4);
        EXPECT_EQ(this->vector.count(), 4);
    }

    TYPED_TEST(VectorStorages, WalkStateHoldsIndexes)
    {
        this->fill({ 1 });
        IterationState state;
        EXPECT_EQ(*this->vector.iterate_last(state), 1);
        EXPECT_EQ(state.current, 0);
        // The state holds indexes. After iterate_last, next is this large marker and not 1, and
        // previous is -1 because the single element has nothing before it.
        EXPECT_EQ(state.next, 0x7fffffff);
        EXPECT_EQ(state.previous, -1);
        EXPECT_EQ(this->vector.iterate_prev(state), nullptr);
        this->vector.clear();
        // Answers false for an empty vector but still fills the state in: next becomes 0, and as
        // the count is 0 too, the following step yields null.
        EXPECT_FALSE(this->vector.reset(state));
        EXPECT_EQ(state.current, -1);
        EXPECT_EQ(state.next, 0);
        EXPECT_EQ(state.previous, -1);
        EXPECT_EQ(this->vector.iterate_next(state), nullptr);
    }

    TYPED_TEST(VectorStorages, ReorderingOperations)
    {
        struct Row {
            const char* name;
            // Takes the common base, so one table serves all the storages. The lambdas capture
            // nothing and therefore convert to plain function pointers.
            bool (*operation)(Vector<int>&);
            bool result;
            std::vector<int> after;
        };
        // The operations disagree about doing nothing: swap and move_forward answer false for
        // equal indexes, element_move answers true. In move_forward(0, 2) the 1 travels from index
        // 0 to 2; in move_backward(0, 2) the 3 travels from index 2 to 0. An index of 4 equals the
        // count and is refused.
        const Row rows[] = {
            { "swap(1, 1)", [](Vector<int>& v) { return v.swap(1, 1); }, false, { 1, 2, 3, 4 } },
            { "swap(0, count)", [](Vector<int>& v) { return v.swap(0, 4); }, false, { 1, 2, 3, 4 } },
            { "swap(0, 2)", [](Vector<int>& v) { return v.swap(0, 2); }, true, { 3, 2, 1, 4 } },
            { "move_forward(0, 2)", [](Vector<int>& v) { return v.move_forward(0, 2); }, true,
                { 2, 3, 1, 4 } },
            { "move_backward(0, 2)", [](Vector<int>& v) { return v.move_backward(0, 2); }, true,
                { 3, 1, 2, 4 } },
            { "move_forward(2, 2)", [](Vector<int>& v) { return v.move_forward(2, 2); }, false,
                { 1, 2, 3, 4 } },
            { "element_move(2, 2)", [](Vector<int>& v) { return v.element_move(2, 2); }, true,
                { 1, 2, 3, 4 } },
            { "element_move(3, 0)", [](Vector<int>& v) { return v.element_move(3, 0); }, true,
                { 4, 1, 2, 3 } },
            { "element_move(0, 4)", [](Vector<int>& v) { return v.element_move(0, 4); }, false,
                { 1, 2, 3, 4 } },
            { "reverse",
                [](Vector<int>& v) {
                    v.reverse();
                    // The table needs a bool, so the lambda supplies one itself.
                    return true;
                },
                true, { 4, 3, 2, 1 } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            this->vector.clear();
            this->fill({ 1, 2, 3, 4 });
            EXPECT_EQ(row.operation(this->vector), row.result);
            EXPECT_EQ(this->contents(), row.after);
        }
    }

    TYPED_TEST(VectorStorages, MoveClampingDiffersByStorage)
    {
        this->fill({ 1, 2, 3 });
        bool moved = this->vector.move_forward(-3, 1);
        // FlatVector refuses the negative index. The other two raise -3 to 0, so the 1 moves to
        // index 1, and then lower 9 to the last index 2, so it moves on to the end. Code written
        // for any storage cannot rely on either rule.
        if constexpr (std::is_same_v<TypeParam, FlatVector<int>>) {
            EXPECT_FALSE(moved);
            EXPECT_EQ(this->contents(), (std::vector<int> { 1, 2, 3 }));
        } else {
            EXPECT_TRUE(moved);
            EXPECT_EQ(this->contents(), (std::vector<int> { 2, 1, 3 }));
            EXPECT_TRUE(this->vector.move_forward(1, 9));
            EXPECT_EQ(this->contents(), (std::vector<int> { 2, 3, 1 }));
        }
    }

    TEST(VectorBounds, ElementTypeNamesAreExplicit)
    {
        Deque<String> texts;
        texts.add_new();
        texts.add_new();
        texts.add_new();
        EXPECT_EXIT(texts.at(3), ExitedWithCode(1), "^Vector<class String>\\[3\\]\r\nmax_index = 2\n$");

        HashTable<int, int> table;
        // Three buckets make 2 the largest index. The element type here is itself a template, and
        // its full name has to appear in the message.
        table.set_bucket_count(3);
        EXPECT_EXIT(table.buckets().at(5), ExitedWithCode(1),
            "^Vector<class List<class Bucket<int, int>>>\\[5\\]\r\nmax_index = 2\n$");

        // For pointers the name ends in a space and a star; the star is escaped because it has a
        // meaning in the pattern.
        FlatVector<Deque<String>*> pointers;
        EXPECT_EXIT(pointers.at(0), ExitedWithCode(1),
            "^Vector<class Deque<class String> \\*>\\[0\\]\r\nmax_index = -1\n$");

        RingQueue<String> queue;
        queue.push(String());
        // The limit follows the number of queued elements, here one, so the largest index is 0.
        EXPECT_EXIT(queue.at(1), ExitedWithCode(1), "^Vector<class String>\\[1\\]\r\nmax_index = 0\n$");
    }

    TEST(VectorBounds, DetachIsRefusedByStoragesWithoutPointers)
    {
        // Both containers are empty, and the call still ends the program instead of answering
        // null. The numbers match the ones that RingQueue reports for the same two calls.
        Array<int> array;
        FlatVector<int> flat;
        EXPECT_EXIT(array.detach_first(), ExitedWithCode(1),
            "^Internal Fatal Error\r\nModule: cv_core\r\nLine: 4447\n$");
        EXPECT_EXIT(flat.detach_last(), ExitedWithCode(1),
            "^Internal Fatal Error\r\nModule: cv_core\r\nLine: 4448\n$");
    }

} // namespace

} // namespace vector_test
