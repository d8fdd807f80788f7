// HashTable: keyed entries in bucket Lists, walked in insertion order, sized only by its owner.
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hash_table_test {

namespace {

    using ::testing::ExitedWithCode;
    using Table = HashTable<int, String>;

    // The state carries the position from one call to the next: bucket_first sets it, bucket_next
    // advances it, and null ends the walk.
    std::vector<std::string> keys(Table& table)
    {
        std::vector<std::string> out;
        IterationState state;
        for (Table::BucketType* b = table.bucket_first(state); b; b = table.bucket_next(state))
            out.emplace_back(b->key.data());
        return out;
    }

    std::vector<std::string> keys_backward(Table& table)
    {
        std::vector<std::string> out;
        IterationState state;
        // Puts the walk behind the last entry, so the first bucket_prev already gives the last
        // one.
        table.reset_back(state);
        for (Table::BucketType* b = table.bucket_prev(state); b; b = table.bucket_prev(state))
            out.emplace_back(b->key.data());
        return out;
    }

    Table table_of(std::initializer_list<const char*> names, int buckets = 13)
    {
        Table table;
        // Must come before the first set, since a table without buckets stores nothing. Values
        // count up from 1 in the order of the names, and later tests rely on that: "b" in { "a",
        // "b" } has the value 2.
        table.set_bucket_count(buckets);
        int value = 1;
        for (const char* name : names)
            table.set(String(name), value++);
        return table;
    }

    TEST(HashBytes, AddsWordsBytesAndLength)
    {
        const unsigned char e9 = 0xE9;
        // The expected values are the hash of empty input plus the data and the length. "abc" adds
        // 97 + 98 + 99 + 3 = 0x129. "abcd" is added as one little-endian word, 0x64636261, plus 4.
        EXPECT_EQ(hash_bytes("abc", 3), 0x79E2BDC6u);
        EXPECT_EQ(hash_bytes("abcd", 4), 0xDE461F02u);
        EXPECT_EQ(hash_bytes("", 0), 0x79E2BC9Du);
        // A null pointer hashes like empty input; the length of 5 is not added.
        EXPECT_EQ(hash_bytes(nullptr, 5), 0x79E2BC9Du);
        // Bytes are added as signed values: 0xE9 counts as -23, and with the length of 1 the sum
        // falls 22 below that of empty input.
        EXPECT_EQ(hash_bytes(&e9, 1), 0x79E2BC87u);
        EXPECT_EQ(HashKey<String>::hash(String()), 0x79E2BC9Du);
    }

    TEST(HashKeys, IntegerKeysHashFromTheirHalves)
    {
        // The two halves are added and the carry is dropped: 0xFFFFFFFF + 1 wraps to 0. A 32-bit
        // key is its own hash, as the -1 below shows.
        EXPECT_EQ(HashKey<int64_t>::hash(int64_t(0xFFFFFFFF00000001ull)), 0u);
        EXPECT_EQ(HashKey<uint64_t>::hash(0), 0u);
        EXPECT_EQ(HashKey<int32_t>::hash(-1), 0xFFFFFFFFu);
    }

    TEST(HashTable, BucketIndexOfATextKey)
    {
        Table table;
        // Without buckets there is no valid place, and 0 would look like one, so the answer is a
        // negative number no bucket can have.
        EXPECT_EQ(table.bucket_index(String("abc")), INT32_MIN);
        table.set_bucket_count(63);
        // The index is the unsigned hash modulo the bucket count: 0x79E2BDC6 is 2,044,902,854,
        // which leaves 29 for 63 buckets and 612 for 626.
        EXPECT_EQ(table.bucket_index(String("abc")), 29);
        table.set_bucket_count(626);
        EXPECT_EQ(table.bucket_index(String("abc")), 612);
    }

    TEST(HashTable, TableWithoutBucketsStoresNothing)
    {
        Table table;
        EXPECT_FALSE(table.set(String("a"), 1));
        EXPECT_EQ(table.find(String("a")), nullptr);
        EXPECT_EQ(table.find_or_add(String("a")), nullptr);
        // A negative count is taken as no buckets, so the call below still finds a table to size.
        table.set_bucket_count(-5);
        EXPECT_EQ(table.bucket_count(), 0);
        EXPECT_TRUE(table.ensure_bucket_count(10));
        // Ten are asked for and a quarter is added: 12.5 becomes 13. A table that already has
        // buckets is refused by the next call, even for a larger number.
        EXPECT_EQ(table.bucket_count(), 13);
        EXPECT_FALSE(table.ensure_bucket_count(100));
        EXPECT_TRUE(table.set(String("a"), 1));
        // The result says whether a new entry was made, not whether the value was stored: here it
        // is false and the value still becomes 2. On a table without buckets false means that
        // nothing was stored.
        EXPECT_FALSE(table.set(String("a"), 2));
        EXPECT_EQ(table.count(), 1);
        EXPECT_EQ(*table.find(String("a")), 2);
        EXPECT_EQ(table.find(String("A")), nullptr); // keys are exact
    }

    TEST(HashTable, AKeyMovedInIsTakenOnlyForANewEntry)
    {
        Table table;
        EXPECT_EQ(table.find_or_add(String("a")), nullptr); // no buckets: nothing made
        table.set_bucket_count(13);
        String key("key");
        // Noted before the move, so that the stored key can be compared by address: the same
        // address afterwards means the text was handed over without a copy.
        const char* const block = key.data();
        auto* made = table.find_or_add(std::move(key));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->key.data(), block); // taken over, not copied
        made->value = 7;
        String again("key");
        auto* found = table.find_or_add(std::move(again));
        EXPECT_EQ(found, made);
        EXPECT_EQ(found->value, 7);
        EXPECT_EQ(std::string(again.data()), "key"); // an existing entry leaves the key with the caller
        EXPECT_EQ(table.count(), 1);
    }

    TEST(HashTable, ClearGivesBackTheBucketsAndTruncateKeepsThem)
    {
        Table table = table_of({ "a", "b" });
        // The result is the number of entries removed. The buckets stay, so the next set works at
        // once, while after clear a bucket count must be set again.
        EXPECT_EQ(table.truncate(0), 2);
        EXPECT_EQ(table.bucket_count(), 13);
        EXPECT_TRUE(table.set(String("c"), 3));
        table.clear();
        EXPECT_EQ(table.bucket_count(), 0);
        EXPECT_FALSE(table.set(String("c"), 3));
    }

    TEST(HashTable, WalksInInsertionOrderWhateverTheBuckets)
    {
        // Three keys in two buckets must share: "a" and "c" have odd hashes and fall in bucket 1,
        // "b" in bucket 0. Walking bucket by bucket could therefore not give a, b, c.
        Table table = table_of({ "a", "b", "c" }, 2);
        EXPECT_EQ(keys(table), (std::vector<std::string> { "a", "b", "c" }));
        EXPECT_EQ(keys_backward(table), (std::vector<std::string> { "c", "b", "a" }));
        EXPECT_TRUE(table.bucket_remove(table.find_bucket(String("b"))));
        EXPECT_EQ(keys(table), (std::vector<std::string> { "a", "c" }));
    }

    // Both ends must be reset whichever way the last entry goes; an end still pointing at the
    // removed entry would send the next walk or add into freed memory.
    TEST(HashTable, RemovingTheOnlyEntryLeavesNoEnds)
    {
        struct Row {
            const char* how;
            void (*remove)(Table&);
        };
        const Row rows[] = {
            { "by key", [](Table& t) { t.bucket_remove(t.find_bucket(String("a"))); } },
            { "remove_first", [](Table& t) { t.remove_first(); } },
            { "remove_last", [](Table& t) { t.remove_last(); } },
            { "walk",
                [](Table& t) {
                    // Removing the current entry must leave the iterator able to go on, as next is
                    // called again right after it.
                    CollectionIterator<int> it;
                    it.begin(t);
                    while (it.next())
                        it.remove_current();
                } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.how);
            Table table = table_of({ "a" });
            row.remove(table);
            EXPECT_EQ(table.count(), 0);
            EXPECT_EQ(table.first_bucket(), nullptr);
            EXPECT_EQ(table.last_bucket(), nullptr);
            IterationState state;
            EXPECT_EQ(table.iterate_first(state), nullptr);
        }
    }

    TEST(HashTable, InsertionOrderEdits)
    {
        struct Row {
            const char* name;
            bool (*edit)(Table&);
            bool result;
            std::vector<std::string> order;
        };
        auto bucket = [](Table& t, const char* key) { return t.find_bucket(String(key)); };
        (void)bucket;
        // The result column follows each call's own meaning. Moving the last entry to the end
        // reports false, rekey to a key already in use gives null and changes nothing, and
        // truncate drops the oldest entries and returns how many went.
        const Row rows[] = {
            { "move_to_end(a)", [](Table& t) { return t.move_to_end(t.find_bucket(String("a"))); }, true,
                { "b", "c", "a" } },
            { "move_to_end(c)", [](Table& t) { return t.move_to_end(t.find_bucket(String("c"))); }, false,
                { "a", "b", "c" } },
            { "move_after(c, a)",
                [](Table& t) { return t.move_after(t.find_bucket(String("c")), t.find_bucket(String("a"))); },
                true, { "a", "c", "b" } },
            { "move_after(b, a)",
                [](Table& t) { return t.move_after(t.find_bucket(String("b")), t.find_bucket(String("a"))); },
                true, { "a", "b", "c" } },
            { "move_to_front(c)",
                [](Table& t) {
                    // The call's own result is not used; the row returns true itself and the order
                    // alone decides.
                    t.move_to_front(t.find_bucket(String("c")));
                    return true;
                },
                true, { "c", "a", "b" } },
            { "move_to_front(a)",
                [](Table& t) {
                    t.move_to_front(t.find_bucket(String("a")));
                    return true;
                },
                true, { "a", "b", "c" } },
            { "rekey(b, a)",
                [](Table& t) { return t.rekey(t.find_bucket(String("b")), String("a")) != nullptr; }, false,
                { "a", "b", "c" } },
            { "rekey(b, d)",
                [](Table& t) { return t.rekey(t.find_bucket(String("b")), String("d")) != nullptr; }, true,
                { "a", "d", "c" } },
            { "truncate(2)", [](Table& t) { return t.truncate(2) == 1; }, true, { "b", "c" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Every row gets a fresh table, so no edit sees the outcome of another. With two
            // buckets "a" and "c" collide, so the edits also run against a shared bucket.
            Table table = table_of({ "a", "b", "c" }, 2);
            EXPECT_EQ(row.edit(table), row.result);
            EXPECT_EQ(keys(table), row.order);
            // The backward walk follows the other set of links, so an edit that mends only one
            // direction fails here.
            std::vector<std::string> reversed(row.order.rbegin(), row.order.rend());
            EXPECT_EQ(keys_backward(table), reversed);
            for (const std::string& key : row.order)
                EXPECT_NE(table.find(String(key.c_str())), nullptr);
        }
        // With two buckets "b" and "d" share a bucket. With 13 their hashes, two apart, fall in
        // different ones, so here the entry has to change buckets while keeping its value.
        Table table = table_of({ "a", "b", "c" });
        table.rekey(table.find_bucket(String("b")), String("d"));
        EXPECT_EQ(*table.find(String("d")), 2);
        EXPECT_EQ(table.find(String("b")), nullptr);
    }

    TEST(HashTable, RehashKeepsOrderAndAddresses)
    {
        struct Row {
            int buckets, entries, after;
        };
        // Rows stand on both sides of each limit. Four entries per bucket grow the table, 39 in 10
        // do not; 25 entries in 400 buckets shrink it, 26 do not. The new sizes 81 and 51 are
        // twice the entries plus one, while five entries give 21 rather than 11, so small tables
        // do not shrink all the way.
        const Row rows[]
            = { { 10, 39, 10 }, { 10, 40, 81 }, { 400, 25, 51 }, { 400, 5, 21 }, { 400, 26, 400 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.buckets << " buckets, " << row.entries << " entries");
            HashTable<int, int> table;
            table.set_bucket_count(row.buckets);
            for (int i = 0; i < row.entries; ++i)
                table.set(i * 31, i);
            // Kept across the rehash to show that entries are linked into other buckets, not
            // copied: pointers to values held by callers stay good.
            int* first_value = table.find(0);
            table.rehash(0);
            EXPECT_EQ(table.bucket_count(), row.after);
            EXPECT_EQ(table.count(), row.entries);
            EXPECT_EQ(table.find(0), first_value);
            IterationState state;
            int expected = 0;
            for (int* v = table.iterate_first(state); v; v = table.iterate_next(state))
                EXPECT_EQ(*v, expected++);
            for (int i = 0; i < row.entries; ++i)
                EXPECT_EQ(*table.find(i * 31), i);
        }
    }

    // Keys of its own: the first byte is the hash, and keys that differ only in case are equal.
    struct FirstByteNocaseKeys {
        // Setting bit 0x20 turns an ASCII capital into its small letter, 0x41 into 0x61, so that
        // keys which compare equal also hash equal. If they did not, "ABC" would be looked for in
        // another bucket than "abc". An empty key hashes to 0 without reading a byte.
        static uint32_t hash(const String& key) { return key.length() ? uint32_t(key.byte_at(0) | 0x20) : 0; }
        static bool equal(const String& a, const String& b) { return a.equals_nocase(b); }
    };

    TEST(HashTable, KeysOfItsOwnHashAndCompare)
    {
        HashTable<int, String, FirstByteNocaseKeys> table;
        table.set_bucket_count(7);
        EXPECT_EQ(table.bucket_index(String("abc")), int32_t('a' % 7));
        EXPECT_TRUE(table.set(String("abc"), 1));
        EXPECT_FALSE(table.set(String("ABC"), 2)); // the same key under these Keys
        // Starts with the same byte as "abc" and so lands in the same bucket; only equal tells the
        // two apart.
        EXPECT_TRUE(table.set(String("axe"), 3));
        ASSERT_NE(table.find(String("AbC")), nullptr);
        EXPECT_EQ(*table.find(String("AbC")), 2);
        // Rehashing and copying both place entries anew, and each must go on using these Keys, or
        // the lookup in other case below would miss.
        table.rehash(50);
        HashTable<int, String, FirstByteNocaseKeys> copy(table);
        EXPECT_EQ(*copy.find(String("AXE")), 3);
        EXPECT_EQ(copy.count(), 2);
    }

    TEST(HashTable, GrowIfNeededKeepsFewerThanFourPerBucket)
    {
        HashTable<int, int> table;
        table.set_bucket_count(2);
        EXPECT_FALSE(table.grow_if_needed(4.0, 2.5));
        // Nine entries in two buckets make 4.5 per bucket, above the limit of 4.0; the empty table
        // before was below it.
        for (int i = 0; i < 9; ++i)
            table.set(i, i);
        EXPECT_TRUE(table.grow_if_needed(4.0, 2.5));
        EXPECT_EQ(table.bucket_count(), 30); // (23 + 1) x 1.25; 23 = 9 x 2.5 rounded up
    }

    TEST(HashTable, CopyIsSizedFromTheSourceBuckets)
    {
        Table source = table_of({ "x", "y", "z" }, 626);
        Table copy(source);
        // A quarter more than the source has: 626 x 1.25 = 782.5, rounded up to 783.
        EXPECT_EQ(copy.bucket_count(), 783);
        EXPECT_EQ(keys(copy), (std::vector<std::string> { "x", "y", "z" }));
        EXPECT_EQ(*copy.find(String("y")), 2);
        *copy.find(String("y")) = 20;
        EXPECT_EQ(*source.find(String("y")), 2);
        Table unsized;
        Table from_unsized;
        from_unsized = unsized;
        // A source without buckets still gives the target one, so unlike a new table this one can
        // store entries.
        EXPECT_EQ(from_unsized.bucket_count(), 1);
        EXPECT_EQ(from_unsized.count(), 0);
        copy = copy;
        EXPECT_EQ(copy.count(), 3);
    }

    TEST(HashTable, TakeLeavesTheSourceWithoutBuckets)
    {
        Table source = table_of({ "a", "b" });
        Table target = table_of({ "q" });
        // The target's own entry "q" is dropped, not merged. The source ends up like a new table
        // and needs a bucket count before it can store again.
        target.take(source);
        EXPECT_EQ(keys(target), (std::vector<std::string> { "a", "b" }));
        EXPECT_EQ(source.bucket_count(), 0);
        EXPECT_FALSE(source.set(String("a"), 1));
        EXPECT_EQ(source.find(String("a")), nullptr);
        EXPECT_TRUE(target.bucket_remove(target.find_bucket(String("a")))); // Buckets still know their list
    }

    // Each argument points at a slot that holds a bucket pointer, as with qsort over an array of
    // pointers, hence the extra dereference.
    int compare_keys(const void* a, const void* b)
    {
        const Table::BucketType* x = *static_cast<Table::BucketType* const*>(a);
        const Table::BucketType* y = *static_cast<Table::BucketType* const*>(b);
        return strcmp(x->key.data(), y->key.data());
    }

    TEST(HashTable, SortReordersTheWalkOnly)
    {
        // The values follow the order of adding, so "b" is 1, "c" is 2 and "a" is 3. After the
        // sort each key must still find its own value, which shows that entries were reordered
        // whole and the buckets still lead to them.
        Table table = table_of({ "b", "c", "a" }, 3);
        table.sort(compare_keys);
        EXPECT_EQ(keys(table), (std::vector<std::string> { "a", "b", "c" }));
        EXPECT_EQ(keys_backward(table), (std::vector<std::string> { "c", "b", "a" }));
        EXPECT_EQ(*table.find(String("a")), 3);
        EXPECT_EQ(*table.find(String("c")), 2);
        Table single = table_of({ "only" });
        single.sort(compare_keys);
        EXPECT_EQ(keys(single), (std::vector<std::string> { "only" }));
    }

    TEST(HashTable, ValueAndBucketLookups)
    {
        Table table = table_of({ "a", "b" });
        Table::BucketType* b = table.find_bucket(String("b"));
        EXPECT_EQ(table.bucket_of_value(&b->value), b);
        int outside = 0;
        // An address that belongs to no entry gives null, so the bucket cannot simply be worked
        // out by an offset from the value.
        EXPECT_EQ(table.bucket_of_value(&outside), nullptr);
        EXPECT_EQ(table.bucket_take(b), 2);
        // Null is accepted and gives a default value, 0 for int, without touching the count.
        EXPECT_EQ(table.bucket_take(nullptr), 0);
        EXPECT_EQ(table.count(), 1);
    }

    TEST(HashTable, AddingWithoutAKeyIsRefused)
    {
        struct Row {
            const char* name;
            void (*call)(Table&);
            int line;
        };
        // The number is the one printed in the fatal message, not a position in this file. attach
        // expects the same number as add.
        const Row rows[] = {
            { "add_ptr", [](Table& t) { t.add_ptr(nullptr); }, 8821 },
            { "add", [](Table& t) { t.add(1); }, 8822 },
            { "append_all", [](Table& t) { t.append_all(t); }, 8823 },
            { "add_front_ptr", [](Table& t) { t.add_front_ptr(nullptr); }, 8824 },
            { "add_front", [](Table& t) { t.add_front(1); }, 8825 },
            { "prepend_all", [](Table& t) { t.prepend_all(t); }, 8826 },
            { "rotate_left", [](Table& t) { t.rotate_left(1); }, 8827 },
            { "rotate_right", [](Table& t) { t.rotate_right(1); }, 8828 },
            { "attach", [](Table& t) { t.attach(new int(1)); }, 8822 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            Table table = table_of({ "a" });
            // The call runs in a child process, which must end with exit code 1, so the table in
            // this process is unchanged. The anchors at both ends require the message to be the
            // whole error output.
            EXPECT_EXIT(row.call(table), ExitedWithCode(1),
                "^Internal Fatal Error\r\nModule: cv_core\r\nLine: " + std::to_string(row.line) + "\n$");
        }
        Table table;
        // Attaching null returns before the refusal, so it is the one keyless call here that does
        // not end the process.
        EXPECT_EQ(table.attach(nullptr), nullptr);
    }

} // namespace

} // namespace hash_table_test
