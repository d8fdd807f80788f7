#pragma once

#include "framework/containers/collection.h"
#include "framework/containers/element_traits.h"
#include "framework/containers/raw_sort.h"
#include "framework/core/fatal_error.h"

#include <cstdint>
#include <utility>

// Vector<T> is the indexed container interface over Collection<T>, implemented by Deque, Array,
// FlatVector and RingQueue. Only at and element_at treat a bad index as a programming error: they end the
// program with "Vector<%s>[%d]\r\nmax_index = %d" (the element type's name, the index, count - 1). Every
// other indexed operation is forgiving in a fixed way (it clamps, or answers null, false or a default).
//
// A walk's state holds element indexes: current (-1 when none), next and previous.

// Ends the program with the bounds report of Vector<T>.
template <typename T> [[noreturn]] void vector_index_fail(int32_t index, int32_t count)
{
    fatal_error_raise("Vector<%s>[%d]\r\nmax_index = %d", ElementName<T>::get(), index, count - 1);
}

// Module and lines of the internal fatal errors of operations a container kind refuses.
inline constexpr const char* CONTAINER_MODULE = "cv_core";
inline constexpr int32_t LINE_VECTOR_CLEAR_AND_RESIZE = 4407;
inline constexpr int32_t LINE_VECTOR_INSERT_NEW = 4444;
inline constexpr int32_t LINE_VECTOR_DETACH_FIRST = 4447;
inline constexpr int32_t LINE_VECTOR_DETACH_LAST = 4448;
inline constexpr int32_t LINE_VECTOR_SET_SIZE = 4469;
inline constexpr int32_t LINE_VECTOR_SORT = 4475;
inline constexpr int32_t LINE_VECTOR_SORT_RANGE = 4476;
inline constexpr int32_t LINE_VECTOR_SWAP = 4477;
inline constexpr int32_t LINE_VECTOR_ROTATE_LEFT = 4007;
inline constexpr int32_t LINE_VECTOR_ROTATE_RIGHT = 4008;

template <typename T> class Vector : public Collection<T> {
public:
    // ---- Indexed operations ----

    // Element i; fatal when i is outside 0..count-1.
    virtual T* at(int32_t index) = 0;
    // Empties the vector, then gives it n new elements (default, or uninitialised in a FlatVector).
    virtual void clear_and_resize(int32_t n) = 0;
    // Removes elements first..last (clamped into the vector); false when no index remains.
    virtual bool remove_range(int32_t first, int32_t last) = 0;
    virtual bool remove_at(int32_t index) { return remove_range(index, index); }
    virtual T* add_new() = 0;
    // Forgets the storage without freeing it: the last step of clear.
    virtual void reset_fields() = 0;
    // A new element at index (clamped into [0, count]), assigned *value unless value is null.
    virtual T* insert_at(int32_t index, const T* value)
    {
        if (!value)
            return insert_new(index);
        return insert_at(index, *value);
    }
    virtual T* insert_at(int32_t index, const T& value)
    {
        if (storage_holds(&value)) {
            // value lies in storage that the insertion may move: copy it out first.
            T copy = value;
            T* element = insert_new(index);
            *element = std::move(copy);
            return element;
        }
        T* element = insert_new(index);
        *element = value;
        return element;
    }
    virtual T* insert_new(int32_t index) = 0;
    // Hands the first or last element to the caller (Deque only; the other storages refuse).
    virtual T* detach_first() = 0;
    virtual T* detach_last() = 0;
    virtual T* element_at(int32_t index) { return at(index); }
    virtual T* get_or_null(int32_t index) = 0;
    // A copy of element i, which is then removed; a default value when i is out of range.
    virtual T take_at(int32_t index) = 0;
    virtual void reverse()
    {
        for (int32_t i = 0; i < this->m_count - 1 - i; ++i)
            swap(i, this->m_count - 1 - i);
    }
    virtual void set_size(int32_t n) = 0;
    virtual bool try_set_size(int32_t n)
    {
        set_size(n);
        return true;
    }
    // move_forward takes the element at first out and puts it at second; move_backward takes the element
    // at second out and puts it at first. false when first >= second.
    virtual bool move_forward(int32_t first, int32_t second) = 0;
    virtual bool move_backward(int32_t first, int32_t second) = 0;
    virtual void sort(CompareFunction compare) = 0;
    // Sorts elements first..last (clamped) when first < last.
    virtual void sort_range(CompareFunction compare, int32_t first, int32_t last) = 0;
    // false when either index is out of range or both are equal.
    virtual bool swap(int32_t a, int32_t b) = 0;

    // ---- Non-virtual helpers ----

    T* element_or_null(int32_t index) { return is_index(index) ? at(index) : nullptr; }
    // Element i, made first (with every element before it) when it does not exist yet; null for i < 0.
    T* at_grow(int32_t index)
    {
        if (index >= this->m_count && index < INT32_MAX)
            set_size(index + 1);
        return is_index(index) ? at(index) : nullptr;
    }
    // Moves the element at from to index to, in either direction; false unless both are indexes.
    bool element_move(int32_t from, int32_t to)
    {
        if (!is_index(from) || !is_index(to))
            return false;
        if (from < to)
            move_forward(from, to);
        else if (from > to)
            move_backward(to, from);
        return true;
    }
    // Takes over other's elements and storage; other is left empty. Declared by each storage.

    // ---- Collection operations shared by the storages ----
    bool remove_at_iterator(IterationState& state) override
    {
        if (!is_index(state.current) || !remove_at(int32_t(state.current)))
            return false;
        state.next -= 1;
        state.current = -1;
        return true;
    }
    int32_t remove_first_n(int32_t n) override
    {
        if (n <= 0)
            return 0;
        if (n > this->m_count)
            n = this->m_count;
        return remove_range(0, n - 1) ? n : 0;
    }
    bool remove_first() override { return remove_at(0); }
    int32_t remove_last_n(int32_t n) override
    {
        if (n <= 0)
            return 0;
        if (n > this->m_count)
            n = this->m_count;
        return remove_range(this->m_count - n, this->m_count - 1) ? n : 0;
    }
    bool remove_last() override { return remove_at(this->m_count - 1); }
    T* first() override { return this->m_count <= 0 ? nullptr : at(0); }
    T* last() override { return this->m_count <= 0 ? nullptr : at(this->m_count - 1); }
    T* random() override
    {
        if (this->m_count <= 1)
            return first();
        return at(random_below(this->m_count));
    }
    T* current(IterationState& state) override
    {
        return is_index(state.current) ? at(int32_t(state.current)) : nullptr;
    }
    T* iterate_first(IterationState& state) override
    {
        if (this->m_count <= 0)
            return nullptr;
        state.current = 0;
        state.next = 1;
        state.previous = -1;
        return at(0);
    }
    T* iterate_last(IterationState& state) override
    {
        if (this->m_count <= 0)
            return nullptr;
        state.current = this->m_count - 1;
        state.next = INT32_MAX;
        state.previous = this->m_count - 2;
        return at(this->m_count - 1);
    }
    T* iterate_next(IterationState& state) override
    {
        state.current = state.next;
        return step_to(state);
    }
    T* peek_next(IterationState& state) override
    {
        return is_index(state.next) ? at(int32_t(state.next)) : nullptr;
    }
    bool reset(IterationState& state) override
    {
        state.current = -1;
        state.next = 0;
        state.previous = -1;
        return this->m_count != 0;
    }
    bool reset_back(IterationState& state) override
    {
        state.current = -1;
        state.next = this->m_count;
        state.previous = this->m_count - 1;
        return this->m_count != 0;
    }
    T* iterate_prev(IterationState& state) override
    {
        state.current = state.previous;
        return step_to(state);
    }
    T* peek_prev(IterationState& state) override
    {
        return is_index(state.previous) ? at(int32_t(state.previous)) : nullptr;
    }
    int32_t truncate(int32_t n) override
    {
        if (n < 0)
            n = 0;
        int32_t removed = this->m_count - n;
        if (removed <= 0)
            return 0;
        set_size(n);
        return removed;
    }
    T take_at_iterator(IterationState& state) override
    {
        if (!is_index(state.current))
            return T {};
        T value = take_at(int32_t(state.current));
        state.current = -1;
        state.next -= 1;
        return value;
    }

protected:
    Vector() = default;
    Vector(const Vector& other)
        : Collection<T>(other)
    {
    }
    Vector& operator=(const Vector&) { return *this; }

    bool is_index(intptr_t index) const { return index >= 0 && index < this->m_count; }
    // Whether an element address lies in storage that adding or inserting may move or rebuild.
    virtual bool storage_holds(const T* address) const = 0;

    // Clamps a range the way remove_range and sort_range do; false when no index remains.
    bool clamp_range(int32_t& first, int32_t& last) const
    {
        if (first < 0)
            first = 0;
        if (last > this->m_count - 1)
            last = this->m_count - 1;
        return first <= last;
    }

private:
    T* step_to(IterationState& state)
    {
        if (!is_index(state.current))
            return nullptr;
        state.next = state.current + 1;
        state.previous = state.current - 1;
        return at(int32_t(state.current));
    }
};

CONTAINER_TEMPLATE_NAME_1(Vector, "class");
