// List and Stack: node links, rotation by relinking, copying, and the self-assignment that must not
// empty a list.
#include "framework/containers/list.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <vector>

namespace list_test {

namespace {

    // Follows the next links from the head, so the result shows the order of the links and not
    // just the count. It never looks at previous, which is why several tests check the backward
    // links separately.
    std::vector<int> contents(List<int>& list)
    {
        std::vector<int> out;
        for (List<int>::Node* node = list.head(); node; node = node->next)
            out.push_back(node->element);
        return out;
    }

    // Appends the values in the order given, so the first one becomes the head. The list comes
    // back by value.
    List<int> list_of(std::initializer_list<int> values)
    {
        List<int> list;
        for (int v : values)
            list.add(v);
        return list;
    }

    TEST(List, AddsAtBothEndsAndKeepsLinksConsistent)
    {
        List<int> list;
        list.add(1);
        list.add(2);
        list.add_front(3);
        EXPECT_EQ(contents(list), (std::vector<int> { 3, 1, 2 }));
        EXPECT_EQ(*list.first(), 3);
        EXPECT_EQ(*list.last(), 2);
        EXPECT_EQ(list.head()->previous, nullptr);
        EXPECT_EQ(list.tail()->next, nullptr);
        // Backward from the tail the order is 2, 1, 3, so two steps must reach the head. This
        // covers the direction that contents does not walk.
        EXPECT_EQ(list.tail()->previous->previous, list.head());
    }

    TEST(List, RemovingTheOnlyNodeLeavesNoEnds)
    {
        List<int> list = list_of({ 1 });
        EXPECT_TRUE(list.remove_last());
        // Both ends have to be cleared together: an end left set would still name a node that is
        // no longer in the list.
        EXPECT_EQ(list.head(), nullptr);
        EXPECT_EQ(list.tail(), nullptr);
        EXPECT_EQ(list.count(), 0);
    }

    TEST(List, UnlinkKeepsTheNodeOwnLinks)
    {
        List<int> list = list_of({ 1, 2 });
        List<int>::Node* head = list.head();
        List<int>::Node* second = head->next;
        // The result is null here and also for a null argument further down, so null does not tell
        // a caller whether a node was unlinked.
        EXPECT_EQ(list.node_unlink(head), nullptr);
        EXPECT_EQ(list.head(), second);
        EXPECT_EQ(second->previous, nullptr);
        EXPECT_EQ(list.count(), 1);
        // Unlinking repairs the neighbours and the list's ends but leaves the node's own next in
        // place, so code holding the node can still step on from it.
        EXPECT_EQ(head->next, second);
        // Appending must overwrite the old next of the node. If it still led to second, the walk
        // in contents would go 2, 1, 2, 1 and never end. It also puts the node back into a list,
        // so no delete is needed here.
        list.node_append(head);
        EXPECT_EQ(contents(list), (std::vector<int> { 2, 1 }));
        EXPECT_EQ(list.node_unlink(nullptr), nullptr);
        EXPECT_FALSE(list.node_remove(nullptr));
    }

    TEST(List, DetachHandsTheNodeToTheCaller)
    {
        List<int> list = list_of({ 1, 2, 3 });
        // Equal in value to the second element but stored elsewhere. The null answer shows that
        // detach looks for the element's address and not for its value.
        int outside = 2;
        EXPECT_EQ(list.detach(&outside), nullptr);
        List<int>::Node* node = list.detach(&list.head()->next->element);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->element, 2);
        EXPECT_EQ(contents(list), (std::vector<int> { 1, 3 }));
        // A detached node belongs to the caller, who has to delete it.
        delete node;
    }

    TEST(List, RotationRelinksNodes)
    {
        struct Row {
            const char* name;
            bool (*rotate)(List<int>&);
            bool result;
            std::vector<int> after;
        };
        // Counts are taken modulo the length of 3: right 4 equals right 1, and left -1 is also
        // right 1. Left 3 is a full turn that changes nothing yet answers true, while a count of 0
        // answers false. Right INT32_MIN means left 2147483648, which leaves 2 after division by 3
        // and gives 3, 1, 2; its negation does not fit an int32_t.
        const Row rows[] = {
            { "left 1", [](List<int>& l) { return l.rotate_left(1); }, true, { 2, 3, 1 } },
            { "left -1", [](List<int>& l) { return l.rotate_left(-1); }, true, { 3, 1, 2 } },
            { "right 4", [](List<int>& l) { return l.rotate_right(4); }, true, { 3, 1, 2 } },
            { "left 3", [](List<int>& l) { return l.rotate_left(3); }, true, { 1, 2, 3 } },
            { "left 0", [](List<int>& l) { return l.rotate_left(0); }, false, { 1, 2, 3 } },
            { "right INT32_MIN", [](List<int>& l) { return l.rotate_right(INT32_MIN); }, true, { 3, 1, 2 } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            List<int> list = list_of({ 1, 2, 3 });
            // Taken before the rotation. Had the values been shifted between the nodes instead,
            // this address would read 2 after left 1.
            int* first_element = list.first();
            EXPECT_EQ(row.rotate(list), row.result);
            EXPECT_EQ(contents(list), row.after);
            EXPECT_EQ(list.head()->previous, nullptr);
            EXPECT_EQ(list.tail()->next, nullptr);
            EXPECT_EQ(*first_element, 1); // elements keep their addresses
        }
        // With one node there is nothing to relink, so even a count other than 0 answers false.
        List<int> single = list_of({ 7 });
        EXPECT_FALSE(single.rotate_left(5));
    }

    TEST(List, WalkRemovingEverySecondElementKeepsTheOthers)
    {
        List<int> list = list_of({ 1, 2, 3, 4, 5 });
        IterationState state;
        bool remove = false;
        // The current element is removed in the middle of the walk, and iterate_next must still
        // find the one after it from the state. The flag flips on each turn, so 2 and 4 go.
        for (int* e = list.iterate_first(state); e; e = list.iterate_next(state)) {
            if (remove)
                list.remove_at_iterator(state);
            remove = !remove;
        }
        EXPECT_EQ(contents(list), (std::vector<int> { 1, 3, 5 }));
        // Puts the state on the 5, the last element left, so the next step has nowhere to go and
        // answers null.
        list.iterate_last(state);
        EXPECT_EQ(list.iterate_next(state), nullptr);
    }

    TEST(List, CopyHasItsOwnElements)
    {
        List<String> texts;
        texts.add(String("a"));
        texts.add(String("b"));
        List<String> copy(texts);
        // Written through the copy. If the two lists shared elements, the first text of the source
        // would change as well.
        copy.first()->assign("changed");
        EXPECT_STREQ(texts.first()->data(), "a");
        EXPECT_STREQ(copy.last()->data(), "b");
        EXPECT_NE(copy.first(), texts.first());
    }

    TEST(List, AssignmentReplacesWhatTheListHeld)
    {
        // Longer than the source on purpose of the check: a 9 left over after the assignment would
        // show up in the contents or at the tail.
        List<int> target = list_of({ 9, 9, 9, 9 });
        List<int> source = list_of({ 1, 2, 3 });
        target = source;
        EXPECT_EQ(contents(target), (std::vector<int> { 1, 2, 3 }));
        EXPECT_EQ(target.head()->element, 1);
        EXPECT_EQ(target.tail()->element, 3);
        List<int> empty;
        target = empty;
        EXPECT_EQ(target.count(), 0);
    }

    TEST(List, AssigningAListToItselfKeepsIt)
    {
        List<int> list = list_of({ 1, 2, 3 });
        List<int>& same = list;
        // Source and target are one list here. An assignment that cleared its target before
        // reading the source would find nothing left to copy.
        list = same;
        EXPECT_EQ(contents(list), (std::vector<int> { 1, 2, 3 }));
    }

    TEST(Stack, TruncateKeepsTheTop)
    {
        Stack<int> stack;
        List<int> list = list_of({ 1, 2, 3 });
        stack.add(1);
        stack.add(2);
        stack.add(3);
        // The argument is the number of elements to keep and the result the number removed, 3 - 1
        // = 2. The two containers keep opposite ends: the stack keeps 3, the value added last, and
        // the list keeps 1, the value added first.
        EXPECT_EQ(stack.truncate(1), 2);
        EXPECT_EQ(list.truncate(1), 2);
        EXPECT_EQ(*stack.first(), 3);
        EXPECT_EQ(*list.first(), 1);
    }

    TEST(Stack, PopsTheTop)
    {
        Stack<String> stack;
        String out("unchanged");
        // On an empty stack this form answers false and leaves the output alone. The form without
        // an argument returns an empty String instead, which looks the same as a stored empty
        // text.
        EXPECT_FALSE(stack.pop_last(out));
        EXPECT_STREQ(out.data(), "unchanged");
        EXPECT_TRUE(stack.pop_last().is_empty());
        stack.add(String("a"));
        stack.add(String("b"));
        EXPECT_TRUE(stack.pop_last(out));
        EXPECT_STREQ(out.data(), "b");
        EXPECT_STREQ(stack.pop_last().data(), "a");
        EXPECT_EQ(stack.count(), 0);
    }

} // namespace

} // namespace list_test
