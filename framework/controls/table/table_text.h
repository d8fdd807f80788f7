#pragma once
// TableText: the text a table cell keeps, narrow bytes or UTF-16 units as the cell's flags say. A table
// holds a great many of them, most short, so a text of up to INLINE_BYTES bytes lives inside the object
// and only a longer one takes a heap block, sized to the text. A 16-bit zero always follows the bytes, so
// data() reads as a C string of either width.

#include <cstdint>

class String;

class TableText {
public:
    // The bytes held in the object itself (the room holds two more for the closing zero).
    static constexpr int32_t INLINE_BYTES = 22;

    TableText() = default;
    TableText(const TableText& other);
    TableText(TableText&& other) noexcept;
    TableText& operator=(const TableText& other);
    TableText& operator=(TableText&& other) noexcept;
    TableText& operator=(const String& text);
    ~TableText();

    const char* data() const { return m_capacity ? m_heap : m_inline; }
    const char16_t* data_wide() const { return reinterpret_cast<const char16_t*>(data()); }
    int32_t length() const { return m_length; }
    int32_t length_wide() const { return m_length / 2; }
    bool is_empty() const { return m_length == 0; }
    // Whether the bytes are in a heap block of their own (for the tests of the storage).
    bool is_on_heap() const { return m_capacity != 0; }

    // Takes a copy of n bytes (which may lie in this text's own storage).
    void assign_bytes(const void* bytes, int32_t n);
    void clear();
    // A String holding the same bytes.
    String string_get() const;
    void swap(TableText& other) noexcept;

private:
    union {
        char* m_heap;
        char m_inline[INLINE_BYTES + 2] = {};
    };
    int32_t m_length = 0;
    int32_t m_capacity = 0; // the heap block's size in bytes; 0 while the bytes are inline
};

inline void swap(TableText& a, TableText& b) noexcept
{
    a.swap(b);
}
