#pragma once

#include "framework/containers/block_memory.h"
#include "framework/containers/vector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// The Vector storage for elements that are objects in their own right (texts, records, controls). Each
// element is a heap object of its own, made with new and destroyed with delete (through a virtual
// destructor where the type has one); the deque keeps a block of pointers to them with free room at both
// ends. Adding, inserting and removing near either end shift pointers only, an element keeps its address
// until it is removed, and elements can be handed out (detach_first, detach_last) or taken in (attach,
// attach_front) without a copy. A stored pointer may be null when a null pointer was attached.
//
// Element i is block[start + i]. The pointer block grows by half of the needed size. Adding at the back
// re-centres the free room in place before it makes a new block (so the back room halves at each
// re-centre: about log2(count) pointer moves per element added, no element copies); inserting at the
// front or inside shifts the shorter side and makes room on that side when it has none, so repeated
// front inserts stay amortised constant.
template <typename T> class Deque : public Vector<T> {
public:
    Deque() = default;
    Deque(const Deque& other)
        : Vector<T>(other)
    {
        copy_from(const_cast<Deque&>(other));
    }
    Deque(Deque&& other) noexcept { take(other); }
    Deque& operator=(const Deque& other)
    {
        if (this != &other) {
            clear_storage();
            copy_from(const_cast<Deque&>(other));
        }
        return *this;
    }
    Deque& operator=(Deque&& other) noexcept
    {
        if (this != &other) {
            clear_storage();
            take(other);
        }
        return *this;
    }
    ~Deque() override { clear_storage(); }

    int32_t start() const { return m_start; }
    int32_t capacity() const { return m_capacity; }

    // ---- Collection operations ----
    T* add(const T& value) override
    {
        T* element;
        if (m_start + this->m_count < m_capacity) {
            // Room after the last element: what add_new does, without its checks.
            element = new T();
            m_block[m_start + this->m_count++] = element;
        } else {
            element = add_new();
        }
        *element = value;
        return element;
    }
    T* add_ptr(const T* value) override
    {
        T* element = add_new();
        if (value)
            *element = *value;
        return element;
    }
    T* attach(T* object) override { return insert_pointer(this->m_count, object); }
    void append_all(Collection<T>& other) override
    {
        int32_t added = other.count();
        if (added <= 0)
            return;
        int32_t n = this->m_count;
        set_size(n + added);
        IterationState state;
        T* source = other.iterate_first(state);
        for (int32_t i = 0; i < added && source; ++i, source = other.iterate_next(state))
            *at_unchecked(n + i) = *source;
    }
    void add_copies(const T& value, int32_t n) override
    {
        if (n <= 0)
            return;
        int32_t old_count = this->m_count;
        set_size(old_count + n);
        for (int32_t i = old_count; i < this->m_count; ++i)
            *at_unchecked(i) = value;
    }
    void copy_to(T* out) override
    {
        for (int32_t i = 0; i < this->m_count; ++i)
            out[i] = *at_unchecked(i);
    }
    void clear() override { clear_storage(); }
    T* add_front_ptr(const T* value) override
    {
        T* element = insert_new(0);
        if (value)
            *element = *value;
        return element;
    }
    T* add_front(const T& value) override
    {
        T* element = insert_new(0);
        *element = value;
        return element;
    }
    T* attach_front(T* object) override { return insert_pointer(0, object); }
    void prepend_all(Collection<T>& other) override
    {
        int32_t added = other.count();
        append_all(other);
        rotate_right(added);
    }
    T take_random() override
    {
        if (this->m_count <= 0)
            return T {};
        return take_at(random_below(this->m_count));
    }
    bool rotate_left(int32_t k) override { return rotate(k, true); }
    bool rotate_right(int32_t k) override { return rotate(k, false); }

    // ---- Vector operations ----
    T* at(int32_t index) override
    {
        if (!this->is_index(index))
            vector_index_fail<T>(index, this->m_count);
        return at_unchecked(index);
    }
    void clear_and_resize(int32_t n) override
    {
        clear_storage();
        set_size(n);
    }
    bool remove_range(int32_t first, int32_t last) override;
    T* add_new() override
    {
        set_size(this->m_count + 1);
        return at_unchecked(this->m_count - 1);
    }
    void reset_fields() override
    {
        this->m_count = 0;
        m_start = 0;
        m_capacity = 0;
        m_block = nullptr;
    }
    T* insert_new(int32_t index) override { return insert_pointer(index, new T()); }
    T* detach_first() override
    {
        if (this->m_count <= 0)
            return nullptr;
        T* object = m_block[m_start];
        ++m_start;
        --this->m_count;
        return object;
    }
    T* detach_last() override
    {
        if (this->m_count <= 0)
            return nullptr;
        --this->m_count;
        return m_block[m_start + this->m_count];
    }
    T* get_or_null(int32_t index) override { return this->is_index(index) ? at_unchecked(index) : nullptr; }
    T take_at(int32_t index) override
    {
        if (!this->is_index(index))
            return T {};
        T value = *at_unchecked(index);
        this->remove_at(index);
        return value;
    }
    void set_size(int32_t n) override;
    bool move_forward(int32_t first, int32_t second) override
    {
        if (!clamp_move(first, second))
            return false;
        T** base = m_block + m_start;
        T* kept = base[first];
        move_places(base + first, base + first + 1, second - first);
        base[second] = kept;
        return true;
    }
    bool move_backward(int32_t first, int32_t second) override
    {
        if (!clamp_move(first, second))
            return false;
        T** base = m_block + m_start;
        T* kept = base[second];
        move_places(base + first + 1, base + first, second - first);
        base[first] = kept;
        return true;
    }
    void sort(CompareFunction compare) override
    {
        if (this->m_count > 1)
            raw_sort<sizeof(T*)>(m_block + m_start, this->m_count, compare);
    }
    void sort_range(CompareFunction compare, int32_t first, int32_t last) override
    {
        if (this->clamp_range(first, last) && first < last)
            raw_sort<sizeof(T*)>(m_block + m_start + first, last - first + 1, compare);
    }
    bool swap(int32_t a, int32_t b) override
    {
        if (!this->is_index(a) || !this->is_index(b) || a == b)
            return false;
        std::swap(m_block[m_start + a], m_block[m_start + b]);
        return true;
    }

    // Makes this deque, which holds no storage, a copy of other (any storage): one new object per
    // element, copy-constructed. Frees nothing.
    virtual void copy_from(Vector<T>& other);

    // ---- Mechanics ----

    // Puts a pointer at index (clamped into [0, count]) and returns it; the deque owns the object.
    T* insert_pointer(int32_t index, T* object);
    // Makes the block hold at least n pointers from start on.
    void reserve(int32_t n);
    // Takes over other's elements and storage; other is left empty. This deque's own storage is not
    // released: take into a deque that holds none.
    void take(Deque& other)
    {
        this->m_count = other.m_count;
        m_start = other.m_start;
        m_capacity = other.m_capacity;
        m_block = other.m_block;
        other.reset_fields();
    }

protected:
    bool storage_holds(const T*) const override { return false; } // elements never move

private:
    T* at_unchecked(int32_t index) const { return m_block[m_start + index]; }
    void clear_storage()
    {
        for (int32_t i = 0; i < this->m_count; ++i)
            delete m_block[m_start + i];
        block_free(m_block);
        reset_fields();
    }
    bool clamp_move(int32_t& first, int32_t& second) const
    {
        if (first < 0)
            first = 0;
        if (second > this->m_count - 1)
            second = this->m_count - 1;
        return first < second;
    }
    // A new block of capacity places with the elements placed from new_start on.
    // The block is resized in place where the heap can (large blocks are remapped, not copied); the
    // pointers then move inside it.
    void replace_block(int32_t capacity, int32_t new_start)
    {
        if (capacity >= m_capacity) {
            m_block = block_resize<T*>(m_block, size_t(capacity));
            move_places(m_block + new_start, m_block + m_start, this->m_count);
        } else {
            move_places(m_block + new_start, m_block + m_start, this->m_count);
            m_block = block_resize<T*>(m_block, size_t(capacity));
        }
        m_capacity = capacity;
        m_start = new_start;
    }
    void recentre(int32_t new_start)
    {
        if (new_start != m_start && this->m_count > 0)
            move_places(m_block + new_start, m_block + m_start, this->m_count);
        m_start = new_start;
    }
    // Gives room for one more pointer on the wanted side (front or back) of a block that has room only
    // on the other side: re-centres when the free room is a fair share of the count, else grows.
    void open_room_for_one();
    bool rotate(int32_t k, bool left);

    int32_t m_start = 0;
    int32_t m_capacity = 0;
    T** m_block = nullptr;
};

template <typename T> void Deque<T>::reserve(int32_t n)
{
    int64_t wanted = n;
    if (wanted > m_capacity || (wanted > 500 && wanted < m_capacity / 4)) {
        int64_t capacity = wanted + wanted / 2;
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        replace_block(int32_t(capacity), int32_t((wanted / 2) / 2));
    } else if (m_start + wanted > m_capacity) {
        // The block is big enough but the room is in front: re-centre in place.
        recentre((m_capacity - n) / 2);
    }
}

template <typename T> void Deque<T>::open_room_for_one()
{
    int32_t count = this->m_count;
    int32_t room = m_capacity - count;
    if (room >= 2 && room >= count / 4) {
        recentre(room / 2);
        return;
    }
    int64_t n = int64_t(count) + 1;
    int32_t capacity = int32_t(std::min<int64_t>(n + n / 2, INT32_MAX));
    replace_block(capacity, (capacity - count) / 2);
}

template <typename T> T* Deque<T>::insert_pointer(int32_t index, T* object)
{
    int32_t count = this->m_count;
    if (index < 0)
        index = 0;
    if (index > count)
        index = count;
    if (count >= m_capacity)
        reserve(count + 1);
    // The shorter side shifts; when it has no free place, room is made there first, so that adding at
    // either end never shifts the whole block each time.
    bool front = index < count - index;
    if (front ? m_start == 0 : m_start + count >= m_capacity)
        open_room_for_one();
    if (front) {
        move_places(m_block + m_start - 1, m_block + m_start, index);
        --m_start;
    } else {
        move_places(m_block + m_start + index + 1, m_block + m_start + index, count - index);
    }
    ++this->m_count;
    m_block[m_start + index] = object;
    return object;
}

template <typename T> void Deque<T>::set_size(int32_t n)
{
    if (n <= 0) {
        clear_storage();
        return;
    }
    if (n > this->m_count) {
        reserve(n);
        for (int32_t j = this->m_count; j < n; ++j)
            m_block[m_start + j] = new T();
    } else {
        for (int32_t j = n; j < this->m_count; ++j)
            delete m_block[m_start + j];
    }
    this->m_count = n;
}

template <typename T> bool Deque<T>::remove_range(int32_t first, int32_t last)
{
    if (!this->clamp_range(first, last))
        return false;
    int32_t n = last - first + 1;
    if (n >= this->m_count) {
        clear_storage();
        return true;
    }
    T** base = m_block + m_start;
    for (int32_t i = first; i <= last; ++i)
        delete base[i];
    int32_t tail = this->m_count - n - first;
    if (tail <= first) {
        move_places(base + first, base + last + 1, tail);
    } else {
        move_places(base + n, base, first);
        m_start += n;
    }
    this->m_count -= n;
    return true;
}

template <typename T> bool Deque<T>::rotate(int32_t k, bool left)
{
    int32_t count = this->m_count;
    if (count <= 1 || k <= 0)
        return false;
    k %= count;
    int32_t capacity = count + count / 2;
    int32_t new_start = count / 4;
    T** block = block_resize<T*>(nullptr, size_t(capacity));
    T** source = m_block + m_start;
    int32_t split = left ? k : count - k; // the element that becomes the first
    move_places(block + new_start, source + split, count - split);
    move_places(block + new_start + (count - split), source, split);
    block_free(m_block);
    m_block = block;
    m_start = new_start;
    m_capacity = capacity;
    return true;
}

template <typename T> void Deque<T>::copy_from(Vector<T>& other)
{
    int32_t count = other.count();
    if (count <= 0) {
        reset_fields();
        return;
    }
    m_capacity = count + count / 2;
    m_block = block_resize<T*>(nullptr, size_t(m_capacity));
    m_start = (count / 2) / 2;
    this->m_count = 0;
    for (int32_t i = 0; i < count; ++i) {
        m_block[m_start + i] = new T(*other.at(i));
        this->m_count = i + 1;
    }
}

CONTAINER_TEMPLATE_NAME_1(Deque, "class");
