// The Collection contract, run over every container kind: walking, adding at both ends, removing during
// a walk, truncating and rotating, with the differences each kind is allowed.
#include "framework/containers/array.h"
#include "framework/containers/collection.h"
#include "framework/containers/deque.h"
#include "framework/containers/flat_vector.h"
#include "framework/containers/hash_table.h"
#include "framework/containers/list.h"
#include "framework/containers/ring_queue.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace collection_test {

namespace {

    // How a test reaches each kind: fill it, and what the kind does where kinds differ.
    template <typename C> struct Kind;

    // What the kinds filled through add have in common. The flags are read at compile time by the
    // typed tests, which choose the expected result or leave out a call the kind refuses.
    template <typename C> struct SequenceKind {
        using Container = C;
        static void fill(C& c, const std::vector<int>& values)
        {
            for (int v : values)
                c.add(v);
        }
        // Whether add, add_front and the calls built on them work; where false, add ends the
        // program.
        static constexpr bool adds_anywhere = true;
        // Which end survives truncate: false keeps the first elements, true the last.
        static constexpr bool truncate_keeps_last = false;
        static constexpr bool rotates = true;
        static constexpr bool truncates = true;
    };

    template <> struct Kind<List<int>> : SequenceKind<List<int>> {
    };
    template <> struct Kind<Deque<int>> : SequenceKind<Deque<int>> {
    };
    template <> struct Kind<Array<int>> : SequenceKind<Array<int>> {
    };
    template <> struct Kind<FlatVector<int>> : SequenceKind<FlatVector<int>> {
    };
    // Hides the flag of the base: truncate(3) on 1 to 5 leaves 3, 4, 5 in a stack, where the other
    // sequences keep 1, 2, 3.
    template <> struct Kind<Stack<int>> : SequenceKind<Stack<int>> {
        static constexpr bool truncate_keeps_last = true;
    };

    // Written out without SequenceKind because a table is filled by key; a bare add has no key to
    // store under and ends the program.
    template <> struct Kind<HashTable<int, int>> {
        using Container = HashTable<int, int>;
        static void fill(Container& c, const std::vector<int>& values)
        {
            // Sets the buckets up before the first element goes in.
            c.ensure_bucket_count(10);
            // The values 1, 2, 3 get the keys 7, 14, 21. The walks are expected in the order of
            // insertion, not of the keys or buckets.
            for (int v : values)
                c.set(v * 7, v); // keys spread over the buckets, values in insertion order
        }
        static constexpr bool adds_anywhere = false;
        static constexpr bool truncate_keeps_last = true;
        static constexpr bool rotates = false;
        static constexpr bool truncates = true;
        // The line number expected in the fatal error's message when the call is refused. It has
        // to match what the container reports, so a change there needs one here.
        static constexpr int rotate_left_line = 8827;
        static constexpr int add_line = 8822;
    };

    // Also without SequenceKind: elements enter through push, and add, rotating and shortening by
    // truncate are refused.
    template <> struct Kind<RingQueue<int>> {
        using Container = RingQueue<int>;
        // Expects an empty queue and at least one value: the two fillers are popped only after the
        // first value is in, so with no values they would stay. For 1, 2, 3 the queue goes -1, -2,
        // then -1, -2, 1, then 1, and ends as 1, 2, 3.
        static void fill(Container& c, const std::vector<int>& values)
        {
            // Leave the oldest element away from slot 0, so walks cross the seam of the ring.
            c.push(-1);
            c.push(-2);
            int scratch = 0;
            for (int v : values) {
                c.push(v);
                // scratch doubles as the mark that the fillers are still inside. The pops
                // overwrite it with -1 and -2, and setting it to 1 keeps later rounds from popping
                // real values.
                if (scratch == 0) {
                    c.pop(scratch);
                    c.pop(scratch);
                    scratch = 1;
                }
            }
        }
        static constexpr bool adds_anywhere = false;
        static constexpr bool truncate_keeps_last = false;
        static constexpr bool rotates = false;
        static constexpr bool truncates = false; // shortening resizes, which a ring queue refuses
        static constexpr int rotate_left_line = 4007;
        static constexpr int add_line = 4444;
    };

    // The values met from first to last. The position lives in the state, which iterate_first sets
    // up and iterate_next moves on; a null pointer ends the walk.
    std::vector<int> forward(Collection<int>& c)
    {
        std::vector<int> out;
        IterationState state;
        for (int* e = c.iterate_first(state); e; e = c.iterate_next(state))
            out.push_back(*e);
        return out;
    }

    // The same from the other end, so comparing it with forward checks the links or indexes in
    // both directions.
    std::vector<int> backward(Collection<int>& c)
    {
        std::vector<int> out;
        IterationState state;
        for (int* e = c.iterate_last(state); e; e = c.iterate_prev(state))
            out.push_back(*e);
        return out;
    }

    // One fresh container per test. The tests fill it through Kind and then use it mostly as a
    // Collection<int>, so the calls go through the common interface.
    template <typename C> class CollectionKinds : public ::testing::Test {
    protected:
        using K = Kind<C>;
        void fill(const std::vector<int>& values) { K::fill(container, values); }
        C container;
    };

    using Kinds = ::testing::Types<List<int>, Stack<int>, Deque<int>, Array<int>, FlatVector<int>,
        HashTable<int, int>, RingQueue<int>>;

    // Gives the typed tests readable names in place of the index GoogleTest would use.
    class KindNames {
    public:
        template <typename C> static std::string GetName(int)
        {
            std::string name = ElementName<C>::get();
            // Test names should hold only letters, digits and underscores, so characters such as
            // angle brackets and commas are replaced.
            for (char& ch : name) {
                // The cast matters because isalnum is undefined for a negative char.
                if (!isalnum(static_cast<unsigned char>(ch)))
                    ch = '_';
            }
            return name;
        }
    };

    TYPED_TEST_SUITE(CollectionKinds, Kinds, KindNames);

    // On an empty collection, calls that answer a pointer give null, those that answer success
    // give false, and take_random gives a default value, 0 for int.
    TYPED_TEST(CollectionKinds, EmptyCollectionHasNothingToWalkOrTake)
    {
        Collection<int>& c = this->container;
        IterationState state;
        EXPECT_FALSE(c.reset(state));
        EXPECT_FALSE(c.reset_back(state));
        EXPECT_EQ(c.first(), nullptr);
        EXPECT_EQ(c.last(), nullptr);
        EXPECT_EQ(c.random(), nullptr);
        EXPECT_EQ(c.iterate_first(state), nullptr);
        EXPECT_EQ(c.iterate_last(state), nullptr);
        EXPECT_FALSE(c.remove_first());
        EXPECT_FALSE(c.remove_last());
        EXPECT_EQ(c.take_random(), 0);
        CollectionIterator<int> it;
        it.begin(c);
        EXPECT_FALSE(it.next());
        // The 42 shows that a failed pop_last leaves the caller's variable as it was.
        int out = 42;
        EXPECT_FALSE(c.pop_last(out));
        EXPECT_EQ(out, 42);
    }

    TYPED_TEST(CollectionKinds, WalksForwardAndBackwardInOrder)
    {
        this->fill({ 1, 2, 3, 4, 5 });
        Collection<int>& c = this->container;
        EXPECT_EQ(forward(c), (std::vector<int> { 1, 2, 3, 4, 5 }));
        EXPECT_EQ(backward(c), (std::vector<int> { 5, 4, 3, 2, 1 }));
        EXPECT_EQ(*c.first(), 1);
        EXPECT_EQ(*c.last(), 5);

        // After running off the end, a backward step still answers the element before the last one.
        IterationState state;
        // The empty body is meant: the loop only brings the state past the last element.
        for (int* e = c.iterate_first(state); e; e = c.iterate_next(state)) { }
        EXPECT_EQ(c.iterate_next(state), nullptr);
        int* back = c.iterate_prev(state);
        ASSERT_NE(back, nullptr);
        // The answer is 4 and not 5, so the state still counts as standing on the last element
        // after the walk has ended.
        EXPECT_EQ(*back, 4);

        // peek looks without stepping; reset then next gives the first element.
        ASSERT_TRUE(c.reset(state));
        EXPECT_EQ(*c.peek_next(state), 1);
        EXPECT_EQ(*c.iterate_next(state), 1);
        EXPECT_EQ(*c.current(state), 1);
        EXPECT_EQ(*c.peek_next(state), 2);
        // The mirror image: after reset_back the first step backward gives the last element.
        ASSERT_TRUE(c.reset_back(state));
        EXPECT_EQ(*c.peek_prev(state), 5);
        EXPECT_EQ(*c.iterate_prev(state), 5);
        EXPECT_EQ(c.iterate_last(state), c.last());
        EXPECT_EQ(c.iterate_next(state), nullptr);
    }

    // Removing the current element must leave the iterator where the next step finds its follower:
    // after 2 is removed the walk goes on with 3, not 4. The 6 covers removal at the very end.
    TYPED_TEST(CollectionKinds, RemovingDuringWalkVisitsEachElementOnce)
    {
        this->fill({ 1, 2, 3, 4, 5, 6 });
        Collection<int>& c = this->container;
        std::vector<int> visited;
        CollectionIterator<int> it;
        it.begin(c);
        while (it.next()) {
            // The value is noted before the removal, after which the element is gone.
            visited.push_back(*it.current);
            if (*it.current % 2 == 0) {
                EXPECT_TRUE(it.remove_current());
            }
        }
        EXPECT_EQ(visited, (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
        EXPECT_EQ(forward(c), (std::vector<int> { 1, 3, 5 }));
        // The backward walk is checked as well, since a removal has to mend both directions.
        EXPECT_EQ(backward(c), (std::vector<int> { 5, 3, 1 }));

        // Taking the current element in a backward walk continues with the one before it.
        IterationState state;
        std::vector<int> taken;
        for (int* e = c.iterate_last(state); e; e = c.iterate_prev(state))
            taken.push_back(c.take_at_iterator(state));
        EXPECT_EQ(taken, (std::vector<int> { 5, 3, 1 }));
        EXPECT_EQ(c.count(), 0);
        EXPECT_EQ(c.first(), nullptr);
        // The last take left the state without an element to remove, which is answered with false.
        EXPECT_FALSE(c.remove_at_iterator(state));
    }

    // Here the current element is the first one at each removal, and the last removal leaves
    // nothing to step to.
    TYPED_TEST(CollectionKinds, RemovingEveryElementThroughIteratorEmptiesIt)
    {
        this->fill({ 1, 2, 3 });
        Collection<int>& c = this->container;
        CollectionIterator<int> it;
        it.begin(c);
        int visits = 0;
        while (it.next()) {
            ++visits;
            it.remove_current();
        }
        EXPECT_EQ(visits, 3);
        EXPECT_EQ(c.count(), 0);
        IterationState state;
        EXPECT_EQ(c.iterate_first(state), nullptr);
    }

    // These calls answer how many elements they removed, so a limit at or above the count gives 0.
    TYPED_TEST(CollectionKinds, TruncateAndKeepLast)
    {
        using K = Kind<TypeParam>;
        Collection<int>& c = this->container;
        this->fill({ 1, 2, 3, 4, 5 });
        EXPECT_EQ(c.truncate(10), 0);
        EXPECT_EQ(c.keep_last(5), 0);
        // truncate(3) on five elements removes two in each kind that allows it; only which two
        // differs.
        if constexpr (K::truncates) {
            EXPECT_EQ(c.truncate(3), 2);
            std::vector<int> kept
                = K::truncate_keeps_last ? std::vector<int> { 3, 4, 5 } : std::vector<int> { 1, 2, 3 };
            EXPECT_EQ(forward(c), kept);
        }
        // Starts again from empty, because the kinds differ in what is left by now and fill
        // expects an empty container.
        c.clear();
        this->fill({ 1, 2, 3, 4, 5 });
        // keep_last drops from the front, which the ring queue allows too, so this runs for all
        // kinds.
        EXPECT_EQ(c.keep_last(2), 3);
        EXPECT_EQ(forward(c), (std::vector<int> { 4, 5 }));
        // Asking for more than there is removes the two that are left, and a negative number
        // removes none.
        EXPECT_EQ(c.remove_first_n(9), 2);
        EXPECT_EQ(c.remove_first_n(-1), 0);
        EXPECT_EQ(c.count(), 0);
    }

    TYPED_TEST(CollectionKinds, TruncateToZeroEmpties)
    {
        this->fill({ 1, 2, 3 });
        Collection<int>& c = this->container;
        // EXPECT_EXIT runs the call in a child process, so the fatal error does not end the test
        // program; it checks the exit code and the message.
        if constexpr (std::is_same_v<TypeParam, RingQueue<int>>) {
            // A ring queue shortens only through resizing, which it refuses.
            EXPECT_EXIT(c.truncate(0), ::testing::ExitedWithCode(1),
                "Internal Fatal Error\r\nModule: cv_core\r\nLine: 4469");
        } else {
            EXPECT_EQ(c.truncate(0), 3);
            EXPECT_EQ(c.count(), 0);
        }
    }

    // Where adding is allowed, the order after each mix of front and back is checked; elsewhere,
    // that add ends the program while calls with nothing to add return.
    TYPED_TEST(CollectionKinds, AddsAtBothEnds)
    {
        using K = Kind<TypeParam>;
        Collection<int>& c = this->container;
        if constexpr (K::adds_anywhere) {
            c.add(2);
            // The front takes 1 and later 0, the back 2, 3 and 4, which together read 0 to 4.
            c.add_front(1);
            c.add(3);
            int four = 4;
            c.add_ptr(&four);
            int zero = 0;
            c.add_front_ptr(&zero);
            EXPECT_EQ(forward(c), (std::vector<int> { 0, 1, 2, 3, 4 }));
            c.add_copies(7, 2);
            // A negative number of copies adds nothing, so only the two 7s appear below.
            c.add_copies(8, -2);
            EXPECT_EQ(forward(c), (std::vector<int> { 0, 1, 2, 3, 4, 7, 7 }));
            if constexpr (!std::is_same_v<TypeParam, Deque<int>>) { // a Deque stores a null pointer
                EXPECT_EQ(c.attach(nullptr), nullptr);
            }
            // attach is handed an element made with new, which the test does not delete itself: it
            // belongs to the collection from here on.
            int* attached = c.attach(new int(9));
            ASSERT_NE(attached, nullptr);
            EXPECT_EQ(*c.last(), 9);
            c.attach_front(new int(-1));
            EXPECT_EQ(*c.first(), -1);
            int out = 0;
            EXPECT_TRUE(c.pop_last(out));
            EXPECT_EQ(out, 9);
            // With the 9 taken off, the last element is the second of the two copies of 7.
            EXPECT_EQ(c.pop_last(), 7);
        } else {
            EXPECT_EXIT(c.add(1), ::testing::ExitedWithCode(1),
                "Internal Fatal Error\r\nModule: cv_core\r\nLine: " + std::to_string(K::add_line));
            // Neither a null pointer nor zero copies reaches the refusing add, so these run in the
            // test's own process.
            EXPECT_EQ(c.attach(nullptr), nullptr);
            c.add_copies(5, 0);
            EXPECT_EQ(c.count(), 0);
        }
    }

    // The other collection goes in as a block: 1, 2 put before 3 gives 1, 2, 3 and not 2, 1, 3. It
    // is only read, so it can be appended again afterwards.
    TYPED_TEST(CollectionKinds, AppendAndPrependKeepTheOtherOrder)
    {
        using K = Kind<TypeParam>;
        if constexpr (K::adds_anywhere) {
            Collection<int>& c = this->container;
            this->fill({ 3 });
            List<int> other;
            other.add(1);
            other.add(2);
            c.prepend_all(other);
            EXPECT_EQ(forward(c), (std::vector<int> { 1, 2, 3 }));
            c.append_all(other);
            EXPECT_EQ(forward(c), (std::vector<int> { 1, 2, 3, 1, 2 }));
            List<int> empty;
            // An empty collection changes nothing at either end; the count stays 5.
            c.append_all(empty);
            c.prepend_all(empty);
            EXPECT_EQ(c.count(), 5);
            // A collection appended to itself doubles once.
            c.append_all(c);
            EXPECT_EQ(forward(c), (std::vector<int> { 1, 2, 3, 1, 2, 1, 2, 3, 1, 2 }));
            // copy_to gets only a pointer, so the caller has to provide room for count elements.
            std::vector<int> copied(size_t(c.count()));
            c.copy_to(copied.data());
            EXPECT_EQ(copied, forward(c));
        }
    }

    // Rotating left by one moves the first element to the end, and rotating right by one undoes
    // it.
    TYPED_TEST(CollectionKinds, RotatesLeftAndRight)
    {
        using K = Kind<TypeParam>;
        Collection<int>& c = this->container;
        this->fill({ 1, 2, 3 });
        if constexpr (K::rotates) {
            EXPECT_TRUE(c.rotate_left(1));
            EXPECT_EQ(forward(c), (std::vector<int> { 2, 3, 1 }));
            EXPECT_TRUE(c.rotate_right(1));
            EXPECT_EQ(forward(c), (std::vector<int> { 1, 2, 3 }));
            // More steps than elements wrap around: 4 on three elements is one step right, so 1,
            // 2, 3 becomes 3, 1, 2.
            EXPECT_TRUE(c.rotate_right(4));
            EXPECT_EQ(forward(c), (std::vector<int> { 3, 1, 2 }));
            // Zero steps are answered with false and leave the order alone.
            EXPECT_FALSE(c.rotate_left(0));
            EXPECT_EQ(forward(c), (std::vector<int> { 3, 1, 2 }));
        } else {
            EXPECT_EXIT(c.rotate_left(1), ::testing::ExitedWithCode(1),
                "Internal Fatal Error\r\nModule: cv_core\r\nLine: " + std::to_string(K::rotate_left_line));
        }
    }

    // The picks are random, so the checks hold whichever element is drawn.
    TYPED_TEST(CollectionKinds, RandomPicksComeFromTheCollection)
    {
        this->fill({ 10, 20, 30 });
        Collection<int>& c = this->container;
        for (int round = 0; round < 20; ++round) {
            int* picked = c.random();
            ASSERT_NE(picked, nullptr);
            EXPECT_TRUE(*picked == 10 || *picked == 20 || *picked == 30);
        }
        int taken = c.take_random();
        EXPECT_EQ(c.count(), 2);
        std::vector<int> rest = forward(c);
        // Putting the taken value back and sorting must give the original three, which shows that
        // exactly the element answered was removed.
        rest.push_back(taken);
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, (std::vector<int> { 10, 20, 30 }));
        c.clear();
        this->fill({ 5 });
        // With a single element the draw can have only one result.
        EXPECT_EQ(c.take_random(), 5);
        EXPECT_EQ(c.count(), 0);
    }

    // An iterator that begin was not called on has no collection; it answers false instead of
    // following a null pointer.
    TEST(CollectionIterator, UnboundIteratorAnswersFalse)
    {
        CollectionIterator<int> it;
        EXPECT_FALSE(it.next());
        EXPECT_FALSE(it.previous());
        EXPECT_FALSE(it.remove_current());
        EXPECT_EQ(it.current, nullptr);
    }

    // begin_reverse places the iterator behind the last element, so the first previous() gives 2,
    // and previous() rather than next() drives the loop.
    TEST(CollectionIterator, BeginReverseWalksBackward)
    {
        List<int> list;
        list.add(1);
        list.add(2);
        CollectionIterator<int> it = begin_reverse<int>(list);
        std::vector<int> seen;
        while (it.previous())
            seen.push_back(*it.current);
        EXPECT_EQ(seen, (std::vector<int> { 2, 1 }));
    }

} // namespace

} // namespace collection_test
