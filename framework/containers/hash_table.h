#pragma once

#include "framework/containers/array.h"
#include "framework/containers/flat_vector.h"
#include "framework/containers/list.h"
#include "framework/core/string.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// HashTable<T,K> stores values of type T under unique keys of type K (value type first, key second) in
// an array of bucket Lists, and presents its values as a Collection<T> in the order their keys were first
// added. It never resizes itself: its owner sets the bucket count (set_bucket_count, ensure_bucket_count,
// bucket_count_reserve) and may ask for a rehash after adding. A table without buckets finds nothing and
// stores nothing. Adding without a key and rotating are refused with an internal fatal error.
//
// Each entry is a Bucket, the element of one node of its bucket List. A Bucket keeps its address for its
// whole life (rehash relinks nodes and copies nothing), so pointers to values stay valid until the entry
// is removed. Walks hold Bucket addresses; removing the entry just returned is safe.

// The hash of a byte string: the seed 0x79E2BC9D, plus every whole little-endian 32-bit word, plus each
// remaining byte as a signed 8-bit number, plus the length; modulo 2^32. Null or n <= 0 gives the seed.
inline uint32_t hash_bytes(const void* p, int32_t n)
{
    uint32_t hash = 0x79E2BC9Du;
    if (!p || n <= 0)
        return hash;
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    int32_t words = n / 4;
    for (int32_t i = 0; i < words; ++i, bytes += 4)
        hash += uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
            | uint32_t(bytes[3]) << 24;
    for (int32_t i = 0; i < n % 4; ++i)
        hash += uint32_t(int32_t(static_cast<signed char>(bytes[i])));
    return hash + uint32_t(n);
}

// Same byte length and same bytes: the exact equality of two texts.
inline bool string_bytes_equal(const String& a, const String& b)
{
    return a.length() == b.length()
        && (a.length() == 0 || std::memcmp(a.data(), b.data(), size_t(a.length())) == 0);
}

// Hash and equality of a key type. String keys hash their bytes and compare exactly (case matters);
// 4-byte keys are their own hash; 8-byte keys and pointers hash as the sum of their two halves. Other key
// types (a font descriptor, say) specialise this next to their own definition.
template <typename K, typename Enable = void> struct HashKey;

template <> struct HashKey<String> {
    static uint32_t hash(const String& key) { return hash_bytes(key.data(), key.length()); }
    static bool equal(const String& a, const String& b) { return string_bytes_equal(a, b); }
};

template <typename K>
struct HashKey<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K> || std::is_pointer_v<K>>> {
    static uint32_t hash(const K& key)
    {
        uint64_t bits = 0;
        if constexpr (std::is_pointer_v<K>)
            bits = uint64_t(reinterpret_cast<uintptr_t>(key));
        else
            bits = uint64_t(key);
        if constexpr (sizeof(K) <= 4)
            return uint32_t(bits);
        else
            return uint32_t(bits) + uint32_t(bits >> 32);
    }
    static bool equal(const K& a, const K& b) { return a == b; }
};

// One entry: the key with its hash, the bucket List whose node holds it, its newer and older neighbours
// in insertion order, and the value.
template <typename T, typename K> struct Bucket {
    uint32_t hash = 0; // the key's hash: a walk of a bucket compares most keys by this number, which
                       // sits next to the node's links so that the walk reads one cache line per node
    K key {};
    List<Bucket>* list = nullptr;
    Bucket* next = nullptr; // the next newer entry; null for the newest
    Bucket* previous = nullptr; // the next older entry; null for the oldest
    T value {};
};

// Lines of the internal fatal errors of the operations a keyed table refuses.
inline constexpr int32_t LINE_HASH_TABLE_ADD_PTR = 8821;
inline constexpr int32_t LINE_HASH_TABLE_ADD = 8822;
inline constexpr int32_t LINE_HASH_TABLE_APPEND_ALL = 8823;
inline constexpr int32_t LINE_HASH_TABLE_ADD_FRONT_PTR = 8824;
inline constexpr int32_t LINE_HASH_TABLE_ADD_FRONT = 8825;
inline constexpr int32_t LINE_HASH_TABLE_PREPEND_ALL = 8826;
inline constexpr int32_t LINE_HASH_TABLE_ROTATE_LEFT = 8827;
inline constexpr int32_t LINE_HASH_TABLE_ROTATE_RIGHT = 8828;

// Keys gives the hash and the equality of the keys: HashKey<K> unless the table names another, for keys
// whose bytes the plain hash spreads poorly.
template <typename T, typename K, typename Keys = HashKey<K>> class HashTable : public Collection<T> {
public:
    using BucketType = Bucket<T, K>;
    using BucketList = List<BucketType>;

    HashTable() = default;
    HashTable(const HashTable& other)
        : Collection<T>(other)
    {
        *this = other;
    }
    HashTable(HashTable&& other) noexcept { take(other); }
    // A table with other's keys and values in other's order, with (other's bucket count + 1) x 1.25
    // buckets. Assigning a table to itself leaves it as it is.
    HashTable& operator=(const HashTable& other);
    HashTable& operator=(HashTable&& other) noexcept
    {
        if (this != &other)
            take(other);
        return *this;
    }
    ~HashTable() override { release(); }

    int32_t bucket_count() const { return m_buckets.count(); }
    BucketType* first_bucket() const { return m_first; }
    BucketType* last_bucket() const { return m_last; }
    Array<BucketList>& buckets() { return m_buckets; }

    // ---- Sizing ----

    // Destroys every entry and gives the table n (at least 0) empty buckets.
    void set_bucket_count(int32_t n)
    {
        if (n < 0)
            n = 0;
        m_buckets.clear_and_resize(n);
        this->m_count = 0;
        m_first = m_last = nullptr;
    }
    // Sizes a table that has no buckets yet for the expected number of entries; false when it has some.
    bool ensure_bucket_count(int32_t expected)
    {
        if (bucket_count() > 0)
            return false;
        set_bucket_count(buckets_for(expected));
        return true;
    }
    // Sizes the table for the expected number of entries, emptying it.
    void bucket_count_reserve(int32_t expected) { set_bucket_count(buckets_for(expected)); }
    // Moves every entry into n + 1 x 1.25 new buckets, keeping their order and addresses. n <= 0 picks a
    // size: the table grows at four entries per bucket, and shrinks only from 400 buckets at one entry
    // per 16 buckets.
    void rehash(int32_t n);
    // Rehashes to count x factor when there are more than load entries per bucket.
    bool grow_if_needed(double load, double factor)
    {
        if (bucket_count() * load >= this->m_count)
            return false;
        double target = this->m_count * factor;
        int32_t n = target >= INT32_MAX ? INT32_MAX : int32_t(target);
        if (n < target)
            ++n;
        rehash(n);
        return true;
    }
    // Destroys this table's entries and takes over other's buckets and entries; other is left with no
    // buckets and no entries.
    void take(HashTable& other)
    {
        if (&other == this)
            return;
        m_buckets.take(other.m_buckets);
        m_first = other.m_first;
        m_last = other.m_last;
        this->m_count = other.m_count;
        other.m_count = 0;
        other.m_first = other.m_last = nullptr;
    }

    // ---- Keyed access ----

    // hash(key) modulo the bucket count; INT32_MIN when there are no buckets.
    int32_t bucket_index(const K& key) const
    {
        uint32_t buckets = uint32_t(m_buckets.count());
        if (m_buckets.count() <= 0)
            return INT32_MIN;
        return int32_t(Keys::hash(key) % buckets);
    }
    BucketList* bucket_list_get(const K& key) { return list_for_hash(Keys::hash(key)); }
    BucketType* find_bucket(const K& key)
    {
        uint32_t hash = Keys::hash(key);
        BucketList* list = list_for_hash(hash);
        return list ? find_in(list, key, hash) : nullptr;
    }
    // The first entry of this hash whose key equal(key) accepts: a caller that keeps a key's hash finds
    // it without making the key.
    template <typename Equal> BucketType* find_hashed(uint32_t hash, Equal&& equal)
    {
        BucketList* list = list_for_hash(hash);
        return list ? find_matching(list, hash, equal) : nullptr;
    }
    T* find(const K& key)
    {
        BucketType* bucket = find_bucket(key);
        return bucket ? &bucket->value : nullptr;
    }
    // Stores value under key. true when a new entry was made; false when an existing entry's value was
    // replaced, or when the table has no buckets (nothing stored).
    bool set(const K& key, const T& value)
    {
        uint32_t hash = Keys::hash(key);
        BucketList* list = list_for_hash(hash);
        if (!list)
            return false;
        if (BucketType* found = find_in(list, key, hash)) {
            found->value = value;
            return false;
        }
        bucket_add_hashed(list, key, hash)->value = value;
        return true;
    }
    // The entry for key, made with a default value when missing; null when the table has no buckets.
    BucketType* find_or_add(const K& key) { return find_or_add_keyed(key); }
    // The same, taking the key over when the entry is new (a key built for one lookup is not copied).
    BucketType* find_or_add(K&& key) { return find_or_add_keyed(std::move(key)); }
    // Appends a Bucket for key to the given list and to the insertion order; the caller sets the value.
    BucketType* bucket_add(BucketList* list, const K& key)
    {
        return bucket_add_hashed(list, key, Keys::hash(key));
    }
    // Links a Bucket that sits in list at the newest end of the insertion order.
    void bucket_link(BucketList* list, BucketType* bucket)
    {
        bucket->list = list;
        bucket->previous = m_last;
        bucket->next = nullptr;
        if (m_last)
            m_last->next = bucket;
        ++this->m_count;
        m_last = bucket;
        if (!m_first)
            m_first = bucket;
    }
    // Removes one entry, destroying its key and value.
    bool bucket_remove(BucketType* bucket)
    {
        if (!bucket)
            return false;
        chain_unlink(bucket);
        BucketList* list = bucket->list;
        for (typename BucketList::Node* node = list->head(); node; node = node->next) {
            if (&node->element == bucket) {
                list->node_remove(node);
                break;
            }
        }
        --this->m_count;
        return true;
    }
    BucketType* bucket_first(IterationState& state)
    {
        reset(state);
        return bucket_next(state);
    }
    BucketType* bucket_next(IterationState& state)
    {
        if (!state.next)
            return nullptr;
        BucketType* bucket = as_bucket(state.next);
        set_state(state, bucket);
        return bucket;
    }
    BucketType* bucket_prev(IterationState& state)
    {
        if (!state.previous)
            return nullptr;
        BucketType* bucket = as_bucket(state.previous);
        set_state(state, bucket);
        return bucket;
    }
    // The value of an entry, which is then removed; a default value for null.
    T bucket_take(BucketType* bucket)
    {
        if (!bucket)
            return T {};
        T value = std::move(bucket->value);
        bucket_remove(bucket);
        return value;
    }
    // The entry whose value lies at the given address; null when none.
    BucketType* bucket_of_value(const T* value) const
    {
        for (BucketType* bucket = m_first; bucket; bucket = bucket->next) {
            if (&bucket->value == value)
                return bucket;
        }
        return nullptr;
    }

    // ---- Insertion-order edits (the bucket Lists are not touched) ----

    // Takes a Bucket out of the insertion order; its own links are left as they were.
    void chain_unlink(BucketType* bucket)
    {
        if (bucket->previous)
            bucket->previous->next = bucket->next;
        else
            m_first = bucket->next;
        if (bucket->next)
            bucket->next->previous = bucket->previous;
        else
            m_last = bucket->previous;
    }
    // Makes an entry the newest; false when it is null or already the newest.
    bool move_to_end(BucketType* bucket)
    {
        if (!bucket || !bucket->next)
            return false;
        bucket->next->previous = bucket->previous;
        if (bucket->previous)
            bucket->previous->next = bucket->next;
        else
            m_first = bucket->next;
        bucket->previous = m_last;
        m_last->next = bucket;
        bucket->next = nullptr;
        m_last = bucket;
        return true;
    }
    // Makes an entry the oldest.
    void move_to_front(BucketType* bucket)
    {
        if (!bucket || bucket == m_first)
            return;
        chain_unlink(bucket);
        bucket->next = m_first;
        bucket->previous = nullptr;
        if (m_first)
            m_first->previous = bucket;
        else
            m_last = bucket;
        m_first = bucket;
    }
    // Puts a right after b in the insertion order.
    bool move_after(BucketType* a, BucketType* b)
    {
        if (!a || !b || a == b)
            return false;
        if (a->previous == b)
            return true;
        chain_unlink(a);
        a->next = b->next;
        if (b->next)
            b->next->previous = a;
        else
            m_last = a;
        a->previous = b;
        b->next = a;
        return true;
    }
    // Gives an entry a new key, keeping its value and its place in the insertion order; null when the
    // entry is null or the new key is already in the table.
    T* rekey(BucketType* bucket, const K& new_key);
    // Reorders the insertion order by a comparison of Bucket pointers (each argument points to a place
    // holding a BucketType*). Keys, values and bucket Lists do not change.
    void sort(CompareFunction compare);

    // ---- Collection operations ----
    T* add(const T&) override { refuse(LINE_HASH_TABLE_ADD); }
    T* add_ptr(const T*) override { refuse(LINE_HASH_TABLE_ADD_PTR); }
    void append_all(Collection<T>&) override { refuse(LINE_HASH_TABLE_APPEND_ALL); }
    // Empties the table and gives back its buckets: set stores nothing until it is sized again.
    void clear() override { release(); }
    bool remove_at_iterator(IterationState& state) override
    {
        if (!state.current)
            return false;
        bucket_remove(as_bucket(state.current));
        state.current = 0;
        return true;
    }
    bool remove_first() override { return bucket_remove(m_first); }
    bool remove_last() override { return bucket_remove(m_last); }
    T* first() override { return m_first ? &m_first->value : nullptr; }
    T* last() override { return m_last ? &m_last->value : nullptr; }
    T* current(IterationState& state) override { return value_of(state.current); }
    T* iterate_first(IterationState& state) override
    {
        reset(state);
        return iterate_next(state);
    }
    T* iterate_last(IterationState& state) override
    {
        reset_back(state);
        return iterate_prev(state);
    }
    T* iterate_next(IterationState& state) override
    {
        BucketType* bucket = bucket_next(state);
        return bucket ? &bucket->value : nullptr;
    }
    T* peek_next(IterationState& state) override { return value_of(state.next); }
    bool reset(IterationState& state) override
    {
        state.current = 0;
        state.next = address_of(m_first);
        state.previous = 0;
        return this->m_count != 0;
    }
    bool reset_back(IterationState& state) override
    {
        state.current = 0;
        state.next = 0;
        state.previous = address_of(m_last);
        return this->m_count != 0;
    }
    T* iterate_prev(IterationState& state) override
    {
        BucketType* bucket = bucket_prev(state);
        return bucket ? &bucket->value : nullptr;
    }
    T* peek_prev(IterationState& state) override { return value_of(state.previous); }
    // Keeps the newest n entries; n <= 0 empties the table and keeps its buckets.
    int32_t truncate(int32_t n) override
    {
        if (n > 0)
            return this->remove_first_n(this->excess_over(n));
        int32_t removed = this->m_count;
        set_bucket_count(bucket_count());
        return removed;
    }
    T* add_front_ptr(const T*) override { refuse(LINE_HASH_TABLE_ADD_FRONT_PTR); }
    T* add_front(const T&) override { refuse(LINE_HASH_TABLE_ADD_FRONT); }
    void prepend_all(Collection<T>&) override { refuse(LINE_HASH_TABLE_PREPEND_ALL); }
    T take_at_iterator(IterationState& state) override
    {
        if (!state.current)
            return T {};
        T value = bucket_take(as_bucket(state.current));
        state.current = 0;
        return value;
    }
    bool rotate_left(int32_t) override { refuse(LINE_HASH_TABLE_ROTATE_LEFT); }
    bool rotate_right(int32_t) override { refuse(LINE_HASH_TABLE_ROTATE_RIGHT); }

private:
    [[noreturn]] static void refuse(int32_t line) { internal_fatal_error_raise(CONTAINER_MODULE, line); }
    BucketList* list_for_hash(uint32_t hash)
    {
        int32_t buckets = m_buckets.count();
        if (buckets <= 0)
            return nullptr;
        return m_buckets.at(int32_t(hash % uint32_t(buckets)));
    }
    template <typename Equal> static BucketType* find_matching(BucketList* list, uint32_t hash, Equal& equal)
    {
        for (typename BucketList::Node* node = list->head(); node; node = node->next) {
            if (node->element.hash == hash && equal(node->element.key))
                return &node->element;
        }
        return nullptr;
    }
    static BucketType* find_in(BucketList* list, const K& key, uint32_t hash)
    {
        auto equal = [&key](const K& stored) { return Keys::equal(stored, key); };
        return find_matching(list, hash, equal);
    }
    template <typename Key> BucketType* find_or_add_keyed(Key&& key)
    {
        uint32_t hash = Keys::hash(key);
        BucketList* list = list_for_hash(hash);
        if (!list)
            return nullptr;
        if (BucketType* found = find_in(list, key, hash))
            return found;
        return bucket_add_hashed(list, std::forward<Key>(key), hash);
    }
    template <typename Key> BucketType* bucket_add_hashed(BucketList* list, Key&& key, uint32_t hash)
    {
        BucketType* bucket = list->node_add();
        bucket->key = std::forward<Key>(key);
        bucket->hash = hash;
        bucket_link(list, bucket);
        return bucket;
    }
    static int32_t buckets_for(int32_t expected)
    {
        double n = (double(expected) + 1) * 1.25;
        if (n <= 0)
            return 0;
        return n >= INT32_MAX ? INT32_MAX : int32_t(n);
    }
    static BucketType* as_bucket(intptr_t word) { return reinterpret_cast<BucketType*>(word); }
    static intptr_t address_of(BucketType* bucket) { return reinterpret_cast<intptr_t>(bucket); }
    static T* value_of(intptr_t word) { return word ? &as_bucket(word)->value : nullptr; }
    static void set_state(IterationState& state, BucketType* bucket)
    {
        state.current = address_of(bucket);
        state.previous = address_of(bucket->previous);
        state.next = address_of(bucket->next);
    }
    // Destroys every entry (bucket Lists from the last index down) and frees the bucket array.
    void release()
    {
        m_buckets.clear();
        this->m_count = 0;
        m_first = m_last = nullptr;
    }

    Array<BucketList> m_buckets;
    BucketType* m_first = nullptr;
    BucketType* m_last = nullptr;
};

template <typename T, typename K, typename Keys>
HashTable<T, K, Keys>& HashTable<T, K, Keys>::operator=(const HashTable& other)
{
    if (this == &other)
        return *this;
    set_bucket_count(buckets_for(other.bucket_count()));
    for (BucketType* bucket = other.m_first; bucket; bucket = bucket->next) {
        K key = bucket->key;
        set(key, bucket->value);
    }
    return *this;
}

template <typename T, typename K, typename Keys> void HashTable<T, K, Keys>::rehash(int32_t n)
{
    int32_t buckets = bucket_count();
    int32_t entries = this->m_count;
    if (n <= 0) {
        if (int64_t(entries) < 4 * int64_t(buckets) && (buckets < 400 || 16 * int64_t(entries) > buckets))
            return;
        double target = entries * 1.6;
        n = target < 16 ? 16 : target >= INT32_MAX ? INT32_MAX : int32_t(target);
    }
    if (n == buckets)
        return;
    HashTable temporary;
    temporary.set_bucket_count(buckets_for(n));
    BucketType* bucket = m_first;
    while (bucket) {
        BucketType* following = bucket->next;
        typename BucketList::Node* node = bucket->list->detach(bucket);
        BucketList* target = temporary.list_for_hash(bucket->hash);
        target->node_append(node);
        temporary.bucket_link(target, bucket);
        bucket = following;
    }
    take(temporary);
}

template <typename T, typename K, typename Keys>
T* HashTable<T, K, Keys>::rekey(BucketType* bucket, const K& new_key)
{
    if (!bucket || find_bucket(new_key))
        return nullptr;
    BucketType* older = bucket->previous;
    T value = std::move(bucket->value);
    bucket_remove(bucket);
    BucketType* made = find_or_add(new_key);
    if (!made)
        return nullptr;
    // find_or_add linked the new entry as the newest: put it where the old one was.
    chain_unlink(made);
    made->previous = older;
    made->next = older ? older->next : m_first;
    if (made->next)
        made->next->previous = made;
    else
        m_last = made;
    if (older)
        older->next = made;
    else
        m_first = made;
    made->value = std::move(value);
    return &made->value;
}

template <typename T, typename K, typename Keys> void HashTable<T, K, Keys>::sort(CompareFunction compare)
{
    if (this->m_count < 2 || !compare)
        return;
    FlatVector<BucketType*> order;
    order.clear_and_resize(this->m_count);
    int32_t i = 0;
    for (BucketType* bucket = m_first; bucket; bucket = bucket->next)
        *order.at(i++) = bucket;
    order.sort(compare);
    BucketType* previous = nullptr;
    for (int32_t j = 0; j < order.count(); ++j) {
        BucketType* bucket = *order.at(j);
        bucket->previous = previous;
        if (previous)
            previous->next = bucket;
        else
            m_first = bucket;
        previous = bucket;
    }
    previous->next = nullptr;
    m_last = previous;
}

CONTAINER_TEMPLATE_NAME_2(Bucket, "class");
CONTAINER_TEMPLATE_NAME_2(HashTable, "class");
