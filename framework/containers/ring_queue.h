#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/vector.h"

#include <cstdint>

// The first-in, first-out store behind the command queues of worker threads. Slots are reused in a
// circle, so push and pop shift nothing while there is room; when full the ring grows by one slot, put at
// the seam behind the newest element, and it never shrinks (only clear gives the slots back). Through the
// Vector interface the queue reads oldest first; only push adds, and the operations that add any other
// way, resize, rotate, sort, swap or detach are refused with an internal fatal error.
//
// Element i (0 = oldest) is ring slot start + i, wrapped at the capacity. Slots outside the queued range
// keep what they last held until they are reused.
template <typename T> class RingQueue : public Vector<T> {
public:
    RingQueue() = default;
    RingQueue(const RingQueue&) = delete;
    RingQueue& operator=(const RingQueue&) = delete;
    ~RingQueue() override { m_ring.clear(); }

    int32_t start() const { return m_start; }
    int32_t capacity() const { return m_ring.count(); }

    // Appends a copy of value at the back.
    void push(const T& value);
    // Copies the oldest element into out and drops it; false, with out untouched, when empty.
    bool pop(T& out)
    {
        if (this->m_count == 0)
            return false;
        out = *m_ring.at(m_start);
        --this->m_count;
        if (this->m_count > 0) {
            if (++m_start >= m_ring.count())
                m_start = 0;
        } else {
            m_start = 0;
        }
        return true;
    }

    // ---- Collection operations ----
    T* add(const T&) override { refuse(LINE_VECTOR_INSERT_NEW); }
    T* add_ptr(const T*) override { refuse(LINE_VECTOR_INSERT_NEW); }
    void copy_to(T* out) override
    {
        for (int32_t i = 0; i < this->m_count; ++i)
            out[i] = *slot(i);
    }
    void clear() override
    {
        m_ring.clear();
        this->m_count = 0;
        m_start = 0;
    }
    T* add_front_ptr(const T*) override { refuse(LINE_VECTOR_INSERT_NEW); }
    T* add_front(const T&) override { refuse(LINE_VECTOR_INSERT_NEW); }
    T take_random() override
    {
        if (this->m_count <= 0)
            return T {};
        return take_at(random_below(this->m_count));
    }
    bool rotate_left(int32_t) override { refuse(LINE_VECTOR_ROTATE_LEFT); }
    bool rotate_right(int32_t) override { refuse(LINE_VECTOR_ROTATE_RIGHT); }

    // ---- Vector operations ----
    T* at(int32_t index) override
    {
        if (!this->is_index(index))
            vector_index_fail<T>(index, this->m_count);
        return slot(index);
    }
    void clear_and_resize(int32_t) override { refuse(LINE_VECTOR_CLEAR_AND_RESIZE); }
    bool remove_range(int32_t first, int32_t last) override;
    T* add_new() override { refuse(LINE_VECTOR_INSERT_NEW); }
    void reset_fields() override
    {
        this->m_count = 0;
        m_start = 0;
    }
    T* insert_new(int32_t) override { refuse(LINE_VECTOR_INSERT_NEW); }
    T* detach_first() override { refuse(LINE_VECTOR_DETACH_FIRST); }
    T* detach_last() override { refuse(LINE_VECTOR_DETACH_LAST); }
    T* get_or_null(int32_t index) override { return this->is_index(index) ? slot(index) : nullptr; }
    T take_at(int32_t index) override
    {
        if (!this->is_index(index))
            return T {};
        T value = *slot(index);
        this->remove_at(index);
        return value;
    }
    void set_size(int32_t) override { refuse(LINE_VECTOR_SET_SIZE); }
    bool try_set_size(int32_t) override { refuse(LINE_VECTOR_SET_SIZE); }
    bool move_forward(int32_t, int32_t) override { return false; }
    bool move_backward(int32_t, int32_t) override { return false; }
    void sort(CompareFunction) override { refuse(LINE_VECTOR_SORT); }
    void sort_range(CompareFunction, int32_t, int32_t) override { refuse(LINE_VECTOR_SORT_RANGE); }
    bool swap(int32_t, int32_t) override { refuse(LINE_VECTOR_SWAP); }

protected:
    bool storage_holds(const T*) const override { return false; }

private:
    [[noreturn]] static void refuse(int32_t line) { internal_fatal_error_raise(CONTAINER_MODULE, line); }
    int32_t slot_index(int32_t index) const
    {
        int32_t position = m_start + index;
        return position >= m_ring.count() ? position - m_ring.count() : position;
    }
    T* slot(int32_t index) { return m_ring.get_or_null(slot_index(index)); }

    int32_t m_start = 0;
    Deque<T> m_ring;
};

template <typename T> void RingQueue<T>::push(const T& value)
{
    int32_t n = ++this->m_count;
    int32_t capacity = m_ring.count();
    if (n <= capacity) {
        *slot(n - 1) = value;
        return;
    }
    // Full: one new slot at the seam between the newest and the oldest element, shifting the shorter
    // side.
    if (m_start == 0) {
        m_ring.add(value);
    } else if (m_start < n / 2) {
        m_ring.add_front(value);
        m_ring.move_forward(0, m_start);
        ++m_start;
    } else {
        m_ring.add(value);
        m_ring.move_backward(m_start, capacity);
        ++m_start;
    }
}

template <typename T> bool RingQueue<T>::remove_range(int32_t first, int32_t last)
{
    if (!this->clamp_range(first, last))
        return false;
    int32_t n = last - first + 1;
    int32_t capacity = m_ring.count();
    if (first == 0) {
        m_start = (m_start + n) % capacity;
    } else if (last < this->m_count - 1) {
        int32_t behind = this->m_count - 1 - last;
        if (first < behind) {
            for (int32_t i = first - 1; i >= 0; --i)
                *slot(i + n) = *slot(i);
            m_start = (m_start + n) % capacity;
        } else {
            for (int32_t i = last + 1; i < this->m_count; ++i)
                *slot(i - n) = *slot(i);
        }
    }
    this->m_count -= n;
    if (this->m_count == 0)
        m_start = 0;
    return true;
}

CONTAINER_TEMPLATE_NAME_1(RingQueue, "class");
