/*
 * Implements a growable collection over one heap block with no spare capacity. Changes of the
 * count allocate a block, move or copy elements into it and hand it to install, which frees the
 * old one; single additions go through add_new and set_size, so each costs a pass over the whole
 * array. Moves within the array and swaps work in place, which keeps element pointers valid but
 * changes which value they see. Sorting also writes its result back into the same block.
 */
#pragma once

#include "framework/containers/vector.h"

#include <cstdint>
#include <cstring>
#include <utility>

// The Vector storage that holds the elements themselves in a block of exactly count elements, made by
// array construction (every element default-constructed) and released by array destruction. Every change
// of the count builds a new block and moves the kept elements over, so it suits counts that are set once
// and rarely change: the bucket arrays of every HashTable, table cells, fixed sets of controls. Element
// pointers hold only until the next change of the count.
template <typename T> class Array : public Vector<T> {
public:
    Array() = default;
    Array(const Array& other)
        : Vector<T>(other)
    {
        // The cast is needed because the walk functions of Collection take a non-const object;
        // other is only read.
        assign_from(const_cast<Array&>(other));
    }
    Array(Array&& other) noexcept { take(other); }
    Array& operator=(const Array& other)
    {
        if (this != &other)
            assign_from(const_cast<Array&>(other));
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        // take destroys this array's elements first, so a self-move without this test would lose
        // them.
        if (this != &other)
            take(other);
        return *this;
    }
    ~Array() override { clear_storage(); }

    // Becomes a copy of any collection, in its walk order.
    void assign_from(Collection<T>& other)
    {
        if (&other == this)
            return;
        int32_t n = other.count();
        // The old elements are gone before the first copy is made. Should the walk end before n
        // elements, the rest keep their value-initialised state.
        clear_and_resize(n);
        IterationState state;
        T* source = other.iterate_first(state);
        for (int32_t i = 0; i < n && source; ++i, source = other.iterate_next(state))
            m_elements[i] = *source;
    }
    // Takes over other's elements; this array's own elements are destroyed first. other is left empty.
    void take(Array& other)
    {
        clear_storage();
        this->m_count = other.m_count;
        m_elements = other.m_elements;
        other.reset_fields();
    }

    T* data() const { return m_elements; }

    // ---- Collection operations ----
    T* add(const T& value) override
    {
        // add_new frees the block that value refers into, so an element of this array is copied
        // out before the growth. An outside value skips that extra copy.
        if (storage_holds(&value)) {
            T copy = value;
            T* element = add_new();
            *element = std::move(copy);
            return element;
        }
        T* element = add_new();
        *element = value;
        return element;
    }
    T* add_ptr(const T* value) override
    {
        if (!value)
            return add_new();
        return add(*value);
    }
    void append_all(Collection<T>& other) override
    {
        // The count is read before the resize and the walk starts after it, so an array of 3
        // appended to itself grows to 6 and copies just its first 3 elements.
        int32_t added = other.count();
        if (added <= 0)
            return;
        int32_t n = this->m_count;
        set_size(n + added);
        IterationState state;
        T* source = other.iterate_first(state);
        for (int32_t i = 0; i < added && source; ++i, source = other.iterate_next(state))
            m_elements[n + i] = *source;
    }
    void add_copies(const T& value, int32_t n) override
    {
        if (n <= 0)
            return;
        T copy = value; // value may lie in the block that set_size replaces
        int32_t old_count = this->m_count;
        set_size(old_count + n);
        for (int32_t i = old_count; i < this->m_count; ++i)
            m_elements[i] = copy;
    }
    // out must have room for the whole count; nothing here checks it.
    void copy_to(T* out) override
    {
        for (int32_t i = 0; i < this->m_count; ++i)
            out[i] = m_elements[i];
    }
    void clear() override { clear_storage(); }
    T* add_front_ptr(const T* value) override
    {
        if (!value)
            return insert_new(0);
        return this->insert_at(0, *value);
    }
    T* add_front(const T& value) override { return this->insert_at(0, value); }
    void prepend_all(Collection<T>& other) override
    {
        int32_t added = other.count();
        if (added <= 0)
            return;
        int32_t total = added + this->m_count;
        T* block = new T[size_t(total)]();
        IterationState state;
        T* source = other.iterate_first(state);
        // other is copied before this array's own elements are moved out. When other is this
        // array, the reverse order would copy moved-from values.
        for (int32_t i = 0; i < added && source; ++i, source = other.iterate_next(state))
            block[i] = *source;
        for (int32_t i = 0; i < this->m_count; ++i)
            block[added + i] = std::move(m_elements[i]);
        install(block, total);
    }
    T take_random() override
    {
        if (this->m_count <= 0)
            return T {};
        return take_at(random_below(this->m_count));
    }
    bool rotate_left(int32_t n) override { return rotate(n, true); }
    bool rotate_right(int32_t n) override { return rotate(n, false); }

    // ---- Vector operations ----
    T* at(int32_t index) override
    {
        if (!this->is_index(index))
            vector_index_fail<T>(index, this->m_count);
        return m_elements + index;
    }
    void clear_and_resize(int32_t n) override
    {
        clear_storage();
        if (n > 0) {
            m_elements = new T[size_t(n)]();
            this->m_count = n;
        }
    }
    // last is inclusive. Removing 1 to 2 from 5 elements leaves 3: element 0 stays, and elements 3
    // and 4 land at 3 - 2 = 1 and 4 - 2 = 2.
    bool remove_range(int32_t first, int32_t last) override
    {
        if (!this->clamp_range(first, last))
            return false;
        int32_t remaining = this->m_count - (last - first + 1);
        if (remaining <= 0) {
            clear_storage();
            return true;
        }
        T* block = new T[size_t(remaining)]();
        for (int32_t i = 0; i < first; ++i)
            block[i] = std::move(m_elements[i]);
        for (int32_t i = last + 1; i < this->m_count; ++i)
            block[i - (last - first + 1)] = std::move(m_elements[i]);
        install(block, remaining);
        return true;
    }
    T* add_new() override
    {
        set_size(this->m_count + 1);
        return m_elements + this->m_count - 1;
    }
    // Forgets the block without freeing it, so it may be called only once the block is deleted or
    // owned by another array, as in take.
    void reset_fields() override
    {
        this->m_count = 0;
        m_elements = nullptr;
    }
    // An index outside the array is clamped to the nearest end. The new element is first made at
    // the end and lifted out, then the tail shifts up by one: at index 1 of 3 elements, 2 goes to
    // 3 and 1 to 2. Slot 1 is then moved-from, so the fresh value is put there.
    T* insert_new(int32_t index) override
    {
        if (index < 0)
            index = 0;
        if (index > this->m_count)
            index = this->m_count;
        add_new();
        T fresh = std::move(m_elements[this->m_count - 1]);
        for (int32_t i = this->m_count - 1; i > index; --i)
            m_elements[i] = std::move(m_elements[i - 1]);
        m_elements[index] = std::move(fresh);
        return m_elements + index;
    }
    // Elements are parts of one block and cannot be released singly to a caller, so both detach
    // operations raise a fatal error.
    T* detach_first() override { internal_fatal_error_raise(CONTAINER_MODULE, LINE_VECTOR_DETACH_FIRST); }
    T* detach_last() override { internal_fatal_error_raise(CONTAINER_MODULE, LINE_VECTOR_DETACH_LAST); }
    T* get_or_null(int32_t index) override { return this->is_index(index) ? m_elements + index : nullptr; }
    // A bad index gives a default value, which the caller cannot tell from a stored one.
    T take_at(int32_t index) override
    {
        if (!this->is_index(index))
            return T {};
        T value = m_elements[index];
        this->remove_at(index);
        return value;
    }
    void set_size(int32_t n) override
    {
        if (n == this->m_count)
            return;
        if (n <= 0) {
            clear_storage();
            return;
        }
        // The parentheses value-initialise the block, so added elements of plain types start at
        // zero.
        T* block = new T[size_t(n)]();
        int32_t kept = n < this->m_count ? n : this->m_count;
        for (int32_t i = 0; i < kept; ++i)
            block[i] = std::move(m_elements[i]);
        install(block, n);
    }
    // Takes the element at first to second and shifts those between one place down: 0 to 3 turns A
    // B C D into B C D A. move_backward is the inverse and gives D A B C.
    bool move_forward(int32_t first, int32_t second) override
    {
        if (!clamp_move(first, second))
            return false;
        T kept = std::move(m_elements[first]);
        for (int32_t i = first; i < second; ++i)
            m_elements[i] = std::move(m_elements[i + 1]);
        m_elements[second] = std::move(kept);
        return true;
    }
    bool move_backward(int32_t first, int32_t second) override
    {
        if (!clamp_move(first, second))
            return false;
        T kept = std::move(m_elements[second]);
        for (int32_t i = second; i > first; --i)
            m_elements[i] = std::move(m_elements[i - 1]);
        m_elements[first] = std::move(kept);
        return true;
    }
    void sort(CompareFunction compare) override { sort_entries(compare, 0, this->m_count); }
    void sort_range(CompareFunction compare, int32_t first, int32_t last) override
    {
        // sort_entries wants a start and a length, so the inclusive range 2 to 4 becomes 3
        // elements from 2.
        if (this->clamp_range(first, last) && first < last)
            sort_entries(compare, first, last - first + 1);
    }
    bool swap(int32_t a, int32_t b) override
    {
        if (!this->is_index(a) || !this->is_index(b) || a == b)
            return false;
        std::swap(m_elements[a], m_elements[b]);
        return true;
    }

protected:
    bool storage_holds(const T* address) const override
    {
        return m_elements && address >= m_elements && address < m_elements + this->m_count;
    }

private:
    void clear_storage()
    {
        delete[] m_elements;
        reset_fields();
    }
    // Replaces the block by a new one of count elements; the old one is destroyed.
    void install(T* block, int32_t count)
    {
        delete[] m_elements;
        m_elements = block;
        this->m_count = count;
    }
    // Pulls first up to 0 and second down to the last index. An empty array gives second = -1 and
    // so false, as does any range with fewer than two elements.
    bool clamp_move(int32_t& first, int32_t& second) const
    {
        if (first < 0)
            first = 0;
        if (second > this->m_count - 1)
            second = this->m_count - 1;
        return first < second;
    }
    bool rotate(int32_t n, bool left)
    {
        int32_t count = this->m_count;
        if (count <= 1)
            return false;
        // With 5 elements, 7 steps reduce to 2. Left starts reading at index 2, right at 5 - 2 =
        // 3, which brings the last two to the front. Whole turns and negative n change nothing and
        // return false.
        int32_t k = n % count;
        if (k <= 0)
            return false;
        int32_t shift = left ? k : count - k;
        T* block = new T[size_t(count)]();
        for (int32_t j = 0; j < count; ++j)
            block[j] = std::move(m_elements[(shift + j) % count]);
        install(block, count);
        return true;
    }
    // The comparison receives pointers to elements in the block. Types that may be moved as bytes are
    // sorted in place; the others are sorted through pointers and then moved into a new block.
    void sort_entries(CompareFunction compare, int32_t first, int32_t n)
    {
        if (n < 2 || !compare)
            return;
        if constexpr (is_trivially_relocatable_v<T>) {
            raw_sort<sizeof(T)>(static_cast<void*>(m_elements + first), n, compare);
        } else {
            T** order = new T*[size_t(n)];
            for (int32_t i = 0; i < n; ++i)
                order[i] = m_elements + first + i;
            // What is sorted here are pointers, so the callback gets the address of a pointer and
            // follows it once to give compare the elements themselves.
            raw_sort_with<sizeof(T*)>(order, n, [compare](const void* a, const void* b) {
                return compare(*static_cast<T* const*>(a), *static_cast<T* const*>(b));
            });
            // The sorted order needs a second buffer: writing straight into the block would
            // overwrite elements not yet moved out.
            T* sorted = new T[size_t(n)]();
            for (int32_t i = 0; i < n; ++i)
                sorted[i] = std::move(*order[i]);
            for (int32_t i = 0; i < n; ++i)
                m_elements[first + i] = std::move(sorted[i]);
            delete[] sorted;
            delete[] order;
        }
    }

    // Owned by this array; null while it is empty, otherwise a block from new[] that holds exactly
    // m_count elements.
    T* m_elements = nullptr;
};

CONTAINER_TEMPLATE_NAME_1(Array, "class");
