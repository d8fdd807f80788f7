#pragma once

#include "framework/core/random.h"

#include <cstdint>

// Collection<T> is the abstract root of every container: List, the Vector storages (Deque, Array,
// FlatVector, RingQueue) and HashTable. Code holds containers through it to add, remove, pick and walk
// elements without knowing the kind. A container owns its elements: adding copies a value in (or takes
// over the heap object given to attach), removing destroys the element, clear destroys them all. Element
// pointers returned by the operations point into the container and hold until that element is removed;
// in the storages that move their elements (Array, FlatVector) only until the next change of size.
//
// Walks keep no state in the container: the caller owns an IterationState and passes it to every step,
// so any number of walks may run at once, a walk allocates nothing, and the element just returned may be
// removed (remove_at_iterator, take_at_iterator) without disturbing the walk. CollectionIterator bundles
// one container and one state for the usual loop:
//
//     CollectionIterator<T> it;
//     it.begin(list);
//     while (it.next()) { use(*it.current); if (gone) it.remove_current(); }
//
// No locks: a container shared between threads is guarded by its owner around every operation and walk.
// Containers may themselves be elements (a Deque of Arrays, the bucket Lists of a HashTable), and are
// deleted through their own or a base type, so the destructor is virtual.

// The position of one walk. What the words hold is up to the container: element indexes in the Vector
// storages (outside 0..count-1 means none), node addresses in a List, Bucket addresses in a HashTable
// (0 means none). Addresses need the full pointer width.
struct IterationState {
    intptr_t current = 0; // the element last returned
    intptr_t next = 0; // where a forward step goes
    intptr_t previous = 0; // where a backward step goes
};

template <typename T> class Collection {
public:
    using ElementType = T;

    int32_t count() const { return m_count; }

    // Adding at the end. add_ptr with null adds a default element. attach takes over a heap object
    // made with new; a null pointer adds nothing (a Deque stores it).
    virtual T* add(const T& value) = 0;
    virtual T* add_ptr(const T* value) = 0;
    virtual T* attach(T* object)
    {
        if (!object)
            return nullptr;
        T* element = add(*object);
        delete object;
        return element;
    }
    virtual void append_all(Collection<T>& other)
    {
        // other may be this collection: take exactly the elements it had at the start.
        int32_t remaining = other.count();
        IterationState state;
        for (T* element = other.iterate_first(state); element && remaining > 0;
             element = other.iterate_next(state), --remaining)
            add_ptr(element);
    }
    virtual void add_copies(const T& value, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            add(value);
    }
    virtual void copy_to(T* out)
    {
        IterationState state;
        for (T* element = iterate_first(state); element; element = iterate_next(state))
            *out++ = *element;
    }
    virtual void clear() = 0;

    virtual bool remove_at_iterator(IterationState& state) = 0;
    virtual int32_t remove_first_n(int32_t n)
    {
        int32_t removed = 0;
        while (removed < n && remove_first())
            ++removed;
        return removed;
    }
    virtual bool remove_first() = 0;
    virtual int32_t remove_last_n(int32_t n)
    {
        int32_t removed = 0;
        while (removed < n && remove_last())
            ++removed;
        return removed;
    }
    virtual bool remove_last() = 0;

    virtual T* first() = 0;
    virtual T* last() = 0;
    virtual T* random()
    {
        if (m_count <= 1)
            return first();
        int32_t steps = random_below(m_count);
        IterationState state;
        T* element = iterate_first(state);
        while (element && steps-- > 0)
            element = iterate_next(state);
        return element;
    }

    // Walking. iterate_first/iterate_last start a walk; reset/reset_back put the state before the
    // first or after the last element and answer whether there is any.
    virtual T* current(IterationState& state) = 0;
    virtual T* iterate_first(IterationState& state) = 0;
    virtual T* iterate_last(IterationState& state) = 0;
    virtual T* iterate_next(IterationState& state) = 0;
    virtual T* peek_next(IterationState& state) = 0;
    virtual bool reset(IterationState& state) = 0;
    virtual bool reset_back(IterationState& state) = 0;
    virtual T* iterate_prev(IterationState& state) = 0;
    virtual T* peek_prev(IterationState& state) = 0;

    // Shortening: truncate keeps the first n (a Stack and a HashTable keep the last n), keep_last the
    // last n. Both return how many were removed.
    virtual int32_t truncate(int32_t n) { return remove_last_n(excess_over(n)); }
    virtual int32_t keep_last(int32_t n) { return remove_first_n(excess_over(n)); }

    // Adding at the front.
    virtual T* add_front_ptr(const T* value) = 0;
    virtual T* add_front(const T& value) = 0;
    virtual T* attach_front(T* object)
    {
        if (!object)
            return nullptr;
        T* element = add_front(*object);
        delete object;
        return element;
    }
    virtual void prepend_all(Collection<T>& other)
    {
        int32_t remaining = other.count();
        IterationState state;
        for (T* element = other.iterate_last(state); element && remaining > 0;
             element = other.iterate_prev(state), --remaining)
            add_front_ptr(element);
    }

    // Taking out: a copy of the element, which is removed. Nothing to take gives a default value.
    virtual T take_at_iterator(IterationState& state) = 0;
    virtual T take_random();

    // Rotation: rotate_left moves the first element to the end, n times over. Edge results (n <= 0, a
    // whole number of turns, one element) differ by container kind.
    virtual bool rotate_left(int32_t n) = 0;
    virtual bool rotate_right(int32_t n) = 0;

    // Removes the last element into out; false, with out untouched, when empty. Stacks pop with it.
    bool pop_last(T& out)
    {
        T* element = last();
        if (!element)
            return false;
        out = *element;
        remove_last();
        return true;
    }
    // The removed last element, or a default value when empty.
    T pop_last()
    {
        T value {};
        pop_last(value);
        return value;
    }

protected:
    // How many elements lie beyond the first n (0 when none; no overflow for any n).
    int32_t excess_over(int32_t n) const
    {
        int64_t excess = int64_t(m_count) - n;
        return excess <= 0 ? 0 : excess > m_count ? m_count : int32_t(excess);
    }

    Collection() = default;
    Collection(const Collection&)
        : m_count(0)
    {
    }
    Collection& operator=(const Collection&) { return *this; }

public:
    virtual ~Collection() = default;

protected:
    int32_t m_count = 0;
};

// One container and one walk state. Unbound after construction: next, previous and remove_current then
// answer false. It owns nothing.
template <typename T> class CollectionIterator {
public:
    CollectionIterator() = default;

    void begin(Collection<T>& collection)
    {
        container = &collection;
        container->reset(state);
        current = nullptr;
    }
    void begin_reverse(Collection<T>& collection)
    {
        container = &collection;
        container->reset_back(state);
        current = nullptr;
    }
    bool next()
    {
        if (!container)
            return false;
        current = container->iterate_next(state);
        return current != nullptr;
    }
    bool previous()
    {
        if (!container)
            return false;
        current = container->iterate_prev(state);
        return current != nullptr;
    }
    // Removes the current element; current then points at nothing valid until the next step.
    bool remove_current()
    {
        if (!container)
            return false;
        return container->remove_at_iterator(state);
    }

    Collection<T>* container = nullptr;
    IterationState state;
    T* current = nullptr;
};

// An iterator positioned after the last element of a collection, for walking backward.
template <typename T> CollectionIterator<T> begin_reverse(Collection<T>& collection)
{
    CollectionIterator<T> it;
    it.begin_reverse(collection);
    return it;
}

template <typename T> T Collection<T>::take_random()
{
    if (m_count <= 0)
        return T {};
    int32_t index = random_below(m_count);
    CollectionIterator<T> it;
    it.begin(*this);
    for (int32_t seen = 0; seen <= index; ++seen) {
        if (!it.next())
            return T {};
    }
    T value = *it.current;
    it.remove_current();
    return value;
}
