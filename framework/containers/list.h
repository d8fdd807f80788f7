#pragma once

#include "framework/containers/collection.h"
#include "framework/containers/element_traits.h"

#include <cstdint>
#include <utility>

// A doubly linked list: one node per element, the element stored inside its node. Adding and removing
// at either end or under a walk moves no other element, and an element keeps its address while it is in
// the list. A walk's state holds node addresses; removing the node under the walk is safe, removing the
// node a walk holds as next or previous is not (start a new walk). HashTable keeps its buckets in Lists
// and uses the node operations directly.
template <typename T> class List : public Collection<T> {
public:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        T element {};
    };

    List() = default;
    List(const List& other)
        : Collection<T>()
    {
        *this = other;
    }
    List(List&& other) noexcept { take(other); }
    // Copies other's elements in order. Assigning a list to itself leaves it as it is.
    List& operator=(const List& other);
    List& operator=(List&& other) noexcept
    {
        if (this != &other) {
            clear_nodes();
            take(other);
        }
        return *this;
    }
    ~List() override { clear_nodes(); }

    Node* head() const { return m_head; }
    Node* tail() const { return m_tail; }

    // Takes over other's nodes; other is left empty. Nothing of this list is released.
    void take(List& other)
    {
        this->m_count = other.m_count;
        m_head = other.m_head;
        m_tail = other.m_tail;
        other.m_count = 0;
        other.m_head = other.m_tail = nullptr;
    }

    // ---- Collection operations ----
    T* add(const T& value) override
    {
        T* element = node_add(); // nodes never move, so value may be an element of this list
        *element = value;
        return element;
    }
    T* add_ptr(const T* value) override
    {
        if (!value)
            return node_add();
        return add(*value);
    }
    void clear() override { clear_nodes(); }
    bool remove_at_iterator(IterationState& state) override
    {
        if (!state.current)
            return false;
        node_remove(as_node(state.current));
        state.current = 0;
        return true;
    }
    bool remove_first() override { return m_head ? node_remove(m_head) : false; }
    bool remove_last() override { return m_tail ? node_remove(m_tail) : false; }
    T* first() override { return m_head ? &m_head->element : nullptr; }
    T* last() override { return m_tail ? &m_tail->element : nullptr; }
    T* current(IterationState& state) override { return element_of(state.current); }
    T* iterate_first(IterationState& state) override { return element_of(node_first(state)); }
    T* iterate_last(IterationState& state) override { return element_of(node_last(state)); }
    T* iterate_next(IterationState& state) override { return element_of(node_next(state)); }
    T* peek_next(IterationState& state) override { return element_of(state.next); }
    bool reset(IterationState& state) override
    {
        state.current = 0;
        state.next = address_of(m_head);
        state.previous = 0;
        return this->m_count != 0;
    }
    bool reset_back(IterationState& state) override
    {
        state.current = 0;
        state.next = 0;
        state.previous = address_of(m_tail);
        return this->m_count != 0;
    }
    T* iterate_prev(IterationState& state) override { return element_of(node_prev(state)); }
    T* peek_prev(IterationState& state) override { return element_of(state.previous); }
    T* add_front_ptr(const T* value) override
    {
        if (!value)
            return node_prepend();
        return add_front(*value);
    }
    T* add_front(const T& value) override
    {
        T* element = node_prepend();
        *element = value;
        return element;
    }
    T take_at_iterator(IterationState& state) override
    {
        if (!state.current)
            return T {};
        T value = std::move(as_node(state.current)->element);
        remove_at_iterator(state);
        return value;
    }
    bool rotate_left(int32_t n) override;
    bool rotate_right(int32_t n) override;

    // ---- Node operations ----

    // Makes a node with a default element, appends it and returns the element; the node's address goes
    // to *out_node when asked.
    T* node_add(Node** out_node = nullptr)
    {
        Node* node = new Node();
        if (out_node)
            *out_node = node;
        node_append(node);
        return &node->element;
    }
    // Links a made node at the tail.
    void node_append(Node* node)
    {
        node->next = nullptr;
        node->previous = m_tail;
        if (m_tail)
            m_tail->next = node;
        ++this->m_count;
        m_tail = node;
        if (this->m_count == 1)
            m_head = node;
    }
    // Makes a node with a default element at the head and returns the element.
    T* node_prepend()
    {
        Node* node = new Node();
        node->next = m_head;
        if (m_head)
            m_head->previous = node;
        ++this->m_count;
        m_head = node;
        if (this->m_count == 1)
            m_tail = node;
        return &node->element;
    }
    // Unlinks without freeing; the node keeps its own links. Returns the node before it.
    Node* node_unlink(Node* node)
    {
        if (!node)
            return nullptr;
        if (node->previous)
            node->previous->next = node->next;
        else
            m_head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            m_tail = node->previous;
        --this->m_count;
        return node->previous;
    }
    // Unlinks, destroys the element and frees the node.
    bool node_remove(Node* node)
    {
        if (!node)
            return false;
        node_unlink(node);
        delete node;
        return true;
    }
    // Unlinks the node that holds the element at the given address and hands it to the caller, who
    // frees it or links it again with node_append; null when no node holds that element.
    Node* detach(const T* element)
    {
        for (Node* node = m_head; node; node = node->next) {
            if (&node->element == element) {
                node_unlink(node);
                return node;
            }
        }
        return nullptr;
    }
    Node* node_first(IterationState& state)
    {
        if (!m_head)
            return nullptr;
        set_state(state, m_head);
        return m_head;
    }
    Node* node_last(IterationState& state)
    {
        if (!m_tail)
            return nullptr;
        state.current = address_of(m_tail);
        state.next = 0;
        state.previous = address_of(m_tail->previous);
        return m_tail;
    }
    Node* node_next(IterationState& state)
    {
        if (!state.next)
            return nullptr;
        Node* node = as_node(state.next);
        set_state(state, node);
        return node;
    }
    Node* node_prev(IterationState& state)
    {
        if (!state.previous)
            return nullptr;
        Node* node = as_node(state.previous);
        set_state(state, node);
        return node;
    }

private:
    static Node* as_node(intptr_t word) { return reinterpret_cast<Node*>(word); }
    static intptr_t address_of(Node* node) { return reinterpret_cast<intptr_t>(node); }
    static T* element_of(Node* node) { return node ? &node->element : nullptr; }
    static T* element_of(intptr_t word) { return element_of(as_node(word)); }
    static void set_state(IterationState& state, Node* node)
    {
        state.current = address_of(node);
        state.next = address_of(node->next);
        state.previous = address_of(node->previous);
    }
    // Elements are destroyed first to last.
    void clear_nodes()
    {
        Node* node = m_head;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        this->m_count = 0;
        m_head = m_tail = nullptr;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};

template <typename T> List<T>& List<T>::operator=(const List& other)
{
    // Clearing first would empty a list assigned to itself, so a self-assignment keeps the list.
    if (this == &other)
        return *this;
    clear_nodes();
    for (Node* source = other.m_head; source; source = source->next) {
        Node* node = new Node();
        node->element = source->element;
        node_append(node);
    }
    return *this;
}

template <typename T> bool List<T>::rotate_left(int32_t n)
{
    if (this->m_count <= 1 || n == 0)
        return false;
    if (n < 0) {
        if (n == INT32_MIN) // -n would overflow; a turn by count steps changes nothing
            n += this->m_count;
        return rotate_right(-n);
    }
    for (int32_t k = n % this->m_count; k > 0; --k) {
        Node* moved = m_head;
        m_head = moved->next;
        m_head->previous = nullptr;
        moved->previous = m_tail;
        m_tail->next = moved;
        moved->next = nullptr;
        m_tail = moved;
    }
    return true;
}

template <typename T> bool List<T>::rotate_right(int32_t n)
{
    if (this->m_count <= 1 || n == 0)
        return false;
    if (n < 0) {
        if (n == INT32_MIN)
            n += this->m_count;
        return rotate_left(-n);
    }
    for (int32_t k = n % this->m_count; k > 0; --k) {
        Node* moved = m_tail;
        m_tail = moved->previous;
        m_tail->next = nullptr;
        moved->next = m_head;
        m_head->previous = moved;
        moved->previous = nullptr;
        m_head = moved;
    }
    return true;
}

// A List used as a stack: push is add (the top is the last element), pop is pop_last. Its truncate keeps
// the top n elements.
template <typename T> class Stack : public List<T> {
public:
    int32_t truncate(int32_t n) override { return this->keep_last(n); }
};

CONTAINER_TEMPLATE_NAME_1(List, "class");
CONTAINER_TEMPLATE_NAME_1(Stack, "class");
