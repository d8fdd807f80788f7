/*
 * Keeps a growable sequence as a sliding window inside one block, so that adding and removing at
 * either end often costs only a change of the start or the count. Single insertions go through
 * insert_new, which uses free room on one side, slides the elements, or grows the block. Bulk size
 * changes go through try_set_size, which can also move to a smaller block. Copying and taking over
 * begin from an empty vector, and clear_storage is the common way back to that state. The methods
 * share the block, start, capacity and inherited count, and rely on start plus count not passing
 * the capacity.
 */
#pragma once

#include "framework/containers/block_memory.h"
#include "framework/containers/vector.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// The Vector storage for trivially copyable elements (numbers, handles, pointers, small plain records):
// one block with free room at both ends, resized in place by the reallocation routine. Elements move as
// bytes; no constructor or destructor of T ever runs, and elements made without a value (add_new,
// insert_new, set_size, clear_and_resize) hold whatever the memory held. Element pointers hold only until
// the next change of the count or the block.
//
// Element i is block[start + i]. Capacity for a needed count n of s-byte elements: 3n/2, at least 6, and
// once the block passes 8,192 bytes, n plus at most 8,192 bytes' worth of elements.
template <typename T> class FlatVector : public Vector<T> {
    static_assert(std::is_trivially_copyable_v<T>, "FlatVector holds only trivially copyable elements");

public:
    FlatVector() = default;
    FlatVector(const FlatVector& other)
        : Vector<T>(other)
    {
        assign(other);
    }
    FlatVector(FlatVector&& other) noexcept { take(other); }
    FlatVector& operator=(const FlatVector& other)
    {
        // Without this test, self-assignment would free the elements before assign could read
        // them.
        if (this != &other) {
            clear_storage();
            assign(other);
        }
        return *this;
    }
    FlatVector& operator=(FlatVector&& other) noexcept
    {
        if (this != &other) {
            clear_storage();
            take(other);
        }
        return *this;
    }
    ~FlatVector() override { clear_storage(); }

    // The number of free places before element 0, not an element index.
    int32_t start() const { return m_start; }
    int32_t capacity() const { return m_capacity; }
    T* data() const { return m_block ? m_block + m_start : nullptr; }

    // The capacity for a needed count n.
    static int32_t capacity_for(int32_t n)
    {
        int64_t m = (3 * int64_t(n)) / 2;
        if (m <= 6)
            return 6;
        if (m * int64_t(sizeof(T)) <= 8192)
            return int32_t(m);
        int64_t capacity = int64_t(n) + int64_t(8192 / sizeof(T));
        // An element larger than 8,192 bytes makes the division give 0; one spare place is still
        // added.
        if (capacity <= n)
            capacity = int64_t(n) + 1;
        return capacity > INT32_MAX ? INT32_MAX : int32_t(capacity);
    }

    // Copies other's elements as bytes into this vector, which holds no storage (after construction or
    // clear).
    void assign(const FlatVector& other)
    {
        if (other.m_count <= 0)
            return;
        this->m_count = other.m_count;
        m_capacity = capacity_for(other.m_count);
        m_block = block_resize<T>(m_block, size_t(m_capacity));
        // A quarter of the free room goes in front and the rest behind: 10 elements get capacity
        // 15 and start 1, leaving 4 places after the last.
        m_start = (m_capacity - this->m_count) / 4;
        move_places(m_block + m_start, other.m_block + other.m_start, this->m_count);
    }
    // Takes over other's elements and block; other is left empty. This vector's own block is freed.
    void take(FlatVector& other)
    {
        clear_storage();
        this->m_count = other.m_count;
        m_block = other.m_block;
        m_start = other.m_start;
        m_capacity = other.m_capacity;
        // Both vectors point to the same block until this runs; without it, other's destructor
        // would free the block a second time.
        other.reset_fields();
    }

    // ---- Collection operations ----
    T* add(const T& value) override
    {
        // The block does not move on this path, so value can be read directly even when it refers
        // to an element of this vector.
        if (m_block && m_start + this->m_count < m_capacity) {
            // Room after the last element: what insert_new(count) does, without its checks.
            T* element = m_block + m_start + this->m_count++;
            *element = value;
            return element;
        }
        T copy = value; // value may lie in the block that the growth moves
        T* element = add_new();
        *element = copy;
        return element;
    }
    bool remove_last() override
    {
        if (this->m_count > 1) {
            --this->m_count; // a range that ends at the last element moves nothing
            return true;
        }
        return this->remove_at(this->m_count - 1);
    }
    bool remove_first() override
    {
        if (this->m_count > 1) {
            // The place given up becomes free room in front, which a later insertion at 0 or a
            // rotate_right can use without moving the other elements.
            ++m_start;
            --this->m_count;
            return true;
        }
        return this->remove_at(0);
    }
    T* add_ptr(const T* value) override
    {
        if (!value)
            return add_new();
        return add(*value);
    }
    void add_copies(const T& value, int32_t n) override
    {
        if (n <= 0)
            return;
        // value may refer to an element of this vector, and set_size can move or replace the
        // block. The loop reads m_block and m_start after that call for the same reason.
        T copy = value;
        int32_t old_count = this->m_count;
        set_size(old_count + n);
        for (int32_t i = old_count; i < this->m_count; ++i)
            m_block[m_start + i] = copy;
    }
    void copy_to(T* out) override
    {
        if (this->m_count > 0)
            move_places(out, m_block + m_start, this->m_count);
    }
    void clear() override { clear_storage(); }
    T* add_front_ptr(const T* value) override
    {
        if (!value)
            return insert_new(0);
        return add_front(*value);
    }
    T* add_front(const T& value) override
    {
        // The copy is needed because insert_new may shift elements over value or move the block
        // that holds it.
        T copy = value;
        T* element = insert_new(0);
        *element = copy;
        return element;
    }
    void prepend_all(Collection<T>& other) override
    {
        // Walk other from its last element and add each at the front, so its order is kept.
        int32_t remaining = other.count();
        IterationState state;
        for (T* element = other.iterate_last(state); element && remaining > 0;
             element = other.iterate_prev(state), --remaining)
            add_front(*element);
    }
    T take_random() override
    {
        if (this->m_count <= 0)
            return T {};
        return take_at(random_below(this->m_count));
    }
    bool rotate_left(int32_t n) override;
    bool rotate_right(int32_t n) override;

    // ---- Vector operations ----
    T* at(int32_t index) override
    {
        if (!this->is_index(index))
            vector_index_fail<T>(index, this->m_count);
        return m_block + m_start + index;
    }
    // Makes n elements without keeping the old values in their places: when the block is big
    // enough, only the start moves, not the bytes. With capacity 20 and n = 10 the start becomes
    // 5.
    void clear_and_resize(int32_t n) override
    {
        if (n <= 0) {
            clear_storage();
            return;
        }
        this->m_count = n;
        if (n <= m_capacity) {
            m_start = (m_capacity - n) / 2;
            return;
        }
        // Growth here doubles instead of using capacity_for: n = 10 gives capacity 20 and start 5,
        // so 5 places are free on each side.
        m_capacity = int32_t(std::min<int64_t>(std::max<int64_t>(2 * int64_t(n), 6), INT32_MAX));
        m_block = block_resize<T>(m_block, size_t(m_capacity));
        m_start = m_capacity / 4;
    }
    // Removes first to last, both included, after clamp_range has adjusted them. Removing every
    // element also frees the block, so the capacity falls to 0.
    bool remove_range(int32_t first, int32_t last) override
    {
        if (!this->clamp_range(first, last))
            return false;
        int32_t n = last - first + 1;
        int32_t count = this->m_count;
        if (n >= count) {
            clear_storage();
            return true;
        }
        T* base = m_block + m_start;
        if (first == 0) {
            m_start += n;
        } else if (last == count - 1) {
            // nothing moves
        } else if (first <= count - last) {
            move_places(base + n, base, first);
            m_start += n;
        } else {
            move_places(base + first, base + last + 1, count - last - 1);
        }
        this->m_count -= n;
        return true;
    }
    T* add_new() override { return insert_new(this->m_count); }
    // Forgets the block without freeing it, so the block must already be freed or belong to
    // another vector.
    void reset_fields() override
    {
        this->m_count = 0;
        m_block = nullptr;
        m_start = 0;
        m_capacity = 0;
    }
    T* insert_new(int32_t index) override;
    T* detach_first() override { internal_fatal_error_raise(CONTAINER_MODULE, LINE_VECTOR_DETACH_FIRST); }
    T* detach_last() override { internal_fatal_error_raise(CONTAINER_MODULE, LINE_VECTOR_DETACH_LAST); }
    T* get_or_null(int32_t index) override
    {
        return this->is_index(index) ? m_block + m_start + index : nullptr;
    }
    T take_at(int32_t index) override
    {
        if (!this->is_index(index))
            return T {};
        // The value is read first because the removal can overwrite its place or free the block.
        T value = m_block[m_start + index];
        this->remove_at(index);
        return value;
    }
    // On failure try_set_size has already emptied the vector, so the old elements are gone when
    // the error is raised.
    void set_size(int32_t n) override
    {
        if (!try_set_size(n))
            memory_throw_bad_alloc(size_t(n) * sizeof(T));
    }
    bool try_set_size(int32_t n) override;
    // Moves element first to index second and shifts those between down by one: A B C D with (0,
    // 2) becomes B C A D. It needs first < second and both in range, otherwise nothing changes.
    bool move_forward(int32_t first, int32_t second) override
    {
        if (!movable(first, second))
            return false;
        T* base = m_block + m_start;
        T kept = base[first];
        move_places(base + first, base + first + 1, second - first);
        base[second] = kept;
        return true;
    }
    // The reverse of move_forward: the element at second goes to first and those between shift up,
    // so A B C D with (0, 2) becomes C A B D.
    bool move_backward(int32_t first, int32_t second) override
    {
        if (!movable(first, second))
            return false;
        T* base = m_block + m_start;
        T kept = base[second];
        move_places(base + first + 1, base + first, second - first);
        base[first] = kept;
        return true;
    }
    void sort(CompareFunction compare) override
    {
        if (this->m_count > 1)
            raw_sort<sizeof(T)>(m_block + m_start, this->m_count, compare);
    }
    void sort_range(CompareFunction compare, int32_t first, int32_t last) override
    {
        if (this->clamp_range(first, last) && first < last)
            raw_sort<sizeof(T)>(m_block + m_start + first, last - first + 1, compare);
    }
    bool swap(int32_t a, int32_t b) override
    {
        // Equal indices also give false, since nothing would change.
        if (!this->is_index(a) || !this->is_index(b) || a == b)
            return false;
        T temporary = m_block[m_start + a];
        m_block[m_start + a] = m_block[m_start + b];
        m_block[m_start + b] = temporary;
        return true;
    }

protected:
    bool storage_holds(const T* address) const override
    {
        // The test covers the whole capacity, so an address in the free room at either end counts
        // as held too.
        return m_block && address >= m_block && address < m_block + m_capacity;
    }

private:
    void clear_storage()
    {
        block_free(m_block);
        reset_fields();
    }
    bool movable(int32_t first, int32_t second) const
    {
        return first<second&& this->m_count> 1 && this->is_index(first) && this->is_index(second);
    }
    // Moves the elements so that element 0 sits at place new_start.
    void move_elements_to(int32_t new_start)
    {
        if (new_start != m_start && this->m_count > 0)
            move_places(m_block + new_start, m_block + m_start, this->m_count);
        m_start = new_start;
    }
    static int32_t clamp_place(int32_t value, int32_t high)
    {
        return value < 0 ? 0 : value > high ? high : value;
    }

    T* m_block = nullptr;
    int32_t m_start = 0;
    int32_t m_capacity = 0;
};

template <typename T> T* FlatVector<T>::insert_new(int32_t index)
{
    int32_t count = this->m_count;
    // An empty vector without a block comes here too, since its capacity is 0; its first block has
    // 6 places and start (6 - 0 - 1) / 4 = 1. A full block already has start 0 and keeps it, so
    // the new room lies behind the elements.
    if (count >= m_capacity) {
        int32_t capacity = capacity_for(count + 1);
        if (!m_block)
            m_start = (capacity - count - 1) / 4;
        m_block = block_resize<T>(m_block, size_t(capacity));
        m_capacity = capacity;
    }
    int32_t free_high = m_capacity - count - 1; // the highest start that leaves one place after the last
    if (index >= count) {
        index = count;
        // The room behind is used up but places are free in front, so the elements slide down
        // instead of the block growing. With capacity 40, count 20 and start 20, the new start is
        // (20 / 4) / 2 = 2, leaving 18 places behind.
        if (m_start + count >= m_capacity)
            move_elements_to(clamp_place(((m_capacity - count) / 4) / 2, free_high));
    } else if (index <= 0) {
        index = 0;
        if (m_start > 0) {
            --m_start;
        } else {
            // No room in front: the elements move up to leave a gap for the new one and some spare
            // places before it. With capacity 15 and count 10, new_start is 1, the old elements
            // begin at place 2 and the new one takes place 1.
            int32_t new_start = clamp_place((m_capacity - count - 1) / 4, free_high);
            move_places(m_block + new_start + 1, m_block + m_start, count);
            m_start = new_start;
        }
    } else {
        bool room_after = m_start + count < m_capacity;
        // Shifts the front part down when the index is in the first half or there is no room
        // behind, otherwise the back part up. Since the count is below the capacity here, one side
        // has a free place. In both cases the gap ends up at m_start + index, after any change of
        // m_start.
        if (m_start > 0 && (index < count / 2 || !room_after)) {
            move_places(m_block + m_start - 1, m_block + m_start, index);
            --m_start;
        } else {
            move_places(m_block + m_start + index + 1, m_block + m_start + index, count - index);
        }
    }
    ++this->m_count;
    return m_block + m_start + index;
}

// Sets the count while keeping the elements that fit, and gives false only when a needed larger
// block can't be had; the vector is then empty. n <= 0 frees the block and succeeds.
template <typename T> bool FlatVector<T>::try_set_size(int32_t n)
{
    if (n <= 0) {
        clear_storage();
        return true;
    }
    int32_t want = capacity_for(n);
    if (n > m_capacity) {
        T* block = block_try_resize<T>(m_block, size_t(want));
        if (!block) {
            clear_storage();
            return false;
        }
        m_block = block;
        m_capacity = want;
        // The old start may be too far in for the new count: start 12 with n = 20 and capacity 30
        // would end at 32, so the elements move to start 2. This must come before the count
        // changes, so that only existing elements are moved.
        if (m_start + n > m_capacity)
            move_elements_to((m_capacity - n) / 4);
        this->m_count = n;
        return true;
    }
    // Moves to a smaller block once at least 8,192 bytes would be saved. With 4-byte elements,
    // capacity 3414 and n = 100, capacity 150 is wanted and 13,056 bytes are spare, so the new
    // block starts its elements at 12. If that allocation fails, the larger block stays in use and
    // the call still succeeds.
    if ((int64_t(m_capacity) - want) * int64_t(sizeof(T)) >= 8192) {
        T* block = block_try_resize<T>(nullptr, size_t(want));
        if (block) {
            int32_t new_start = (want - n) / 4;
            int32_t kept = n < this->m_count ? n : this->m_count;
            if (kept > 0)
                move_places(block + new_start, m_block + m_start, kept);
            block_free(m_block);
            m_block = block;
            m_capacity = want;
            m_start = new_start;
            this->m_count = n;
            return true;
        }
    }
    if (m_start + n > m_capacity)
        move_elements_to((m_capacity - n) / 4);
    this->m_count = n;
    return true;
}

template <typename T> bool FlatVector<T>::rotate_left(int32_t n)
{
    int32_t count = this->m_count;
    if (count <= 0 || n == 0)
        return false;
    // -INT32_MIN does not fit in an int32_t. Adding count first gives the same turn modulo count
    // and a number that can be negated.
    if (n < 0)
        return n == INT32_MIN ? rotate_right(-(n + count)) : rotate_right(-n);
    if (count == 1)
        return true; // one element turns onto itself
    int32_t k = n < count ? n : n % count;
    if (k == 0)
        return false;
    // With k free places behind, only k elements are copied: A B C D E turned by 2 gets A B copied
    // after E, and moving the start by 2 makes it read C D E A B.
    if (m_capacity - m_start - count >= k) {
        move_places(m_block + m_start + count, m_block + m_start, k);
        m_start += k;
        return true;
    }
    int32_t capacity = capacity_for(count);
    T* block = block_resize<T>(nullptr, size_t(capacity));
    int32_t new_start = (capacity - count) / 4;
    // The old block is the source of both copies, so it is freed only after the second one.
    move_places(block + new_start, m_block + m_start + k, count - k);
    move_places(block + new_start + count - k, m_block + m_start, k);
    block_free(m_block);
    m_block = block;
    m_capacity = capacity;
    m_start = new_start;
    return true;
}

template <typename T> bool FlatVector<T>::rotate_right(int32_t n)
{
    int32_t count = this->m_count;
    if (count <= 0 || n == 0)
        return false;
    if (n < 0)
        return n == INT32_MIN ? rotate_left(-(n + count)) : rotate_left(-n);
    if (count == 1)
        return true; // one element turns onto itself
    int32_t k = n < count ? n : n % count;
    if (k == 0)
        return false;
    // The mirror of rotate_left: with start 3 and k = 2, the last two elements are copied to
    // places 1 and 2 and the start becomes 1.
    if (m_start >= k) {
        move_places(m_block + m_start - k, m_block + m_start + count - k, k);
        m_start -= k;
        return true;
    }
    // The new block gets twice the count instead of capacity_for: 10 elements get capacity 20 and
    // start 2, with the last k elements placed first.
    int32_t capacity = int32_t(std::min<int64_t>(2 * int64_t(count), INT32_MAX));
    T* block = block_resize<T>(nullptr, size_t(capacity));
    int32_t new_start = count / 4;
    move_places(block + new_start, m_block + m_start + count - k, k);
    move_places(block + new_start + k, m_block + m_start, count - k);
    block_free(m_block);
    m_block = block;
    m_capacity = capacity;
    m_start = new_start;
    return true;
}

CONTAINER_TEMPLATE_NAME_1(FlatVector, "class");
