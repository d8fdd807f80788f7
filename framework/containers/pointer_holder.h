#pragma once

// A pointer member that either owns the object it points to or only borrows it, so that one field can
// hold a part of its own or share one that belongs to someone else, and let it go correctly either way.
// Three states: empty (null, owned), owning (object, owned) and borrowing (object, not owned). Releasing
// destroys the object only when owned, through its virtual destructor where the type has one.
template <typename T> class PointerHolder {
public:
    PointerHolder() = default;
    PointerHolder(const PointerHolder& other) { assign(other); }
    PointerHolder& operator=(const PointerHolder& other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    ~PointerHolder() { release(); }

    T* get() const { return object; }
    bool is_owned() const { return owned; }

    // Destroys the object when owned; the holder is then empty.
    void release()
    {
        if (object && owned)
            delete object;
        object = nullptr;
        owned = true;
    }
    // Points at p without owning it.
    void borrow(T* p)
    {
        release();
        object = p;
        owned = false;
    }
    // Owns a new copy of *source, or a new default object when source is null.
    T* copy_from(const T* source)
    {
        // source may be the object about to be released: copy first.
        T* made = source ? new T(*source) : new T();
        release();
        object = made;
        owned = true;
        return made;
    }
    // Owns a new default object.
    T* reset_new()
    {
        release();
        object = new T();
        owned = true;
        return object;
    }
    // Empty from empty, an own copy from an owning holder, the same borrowed object from a borrowing one.
    T* assign(const PointerHolder& other)
    {
        if (!other.object) {
            release();
            return nullptr;
        }
        if (other.owned)
            return copy_from(other.object);
        borrow(other.object);
        return object;
    }

    T* object = nullptr;
    bool owned = true;
};
