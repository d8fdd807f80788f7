// TableText: short texts inline, longer ones in a block of their own.

#include "framework/controls/table/table_text.h"

#include "framework/core/memory.h"
#include "framework/core/string.h"

#include <cstdlib>
#include <cstring>
#include <utility>

TableText::TableText(const TableText& other)
{
    assign_bytes(other.data(), other.m_length);
}

TableText::TableText(TableText&& other) noexcept
{
    std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    other.m_capacity = 0;
    other.m_length = 0;
    other.m_inline[0] = other.m_inline[1] = 0;
}

TableText& TableText::operator=(const TableText& other)
{
    if (this != &other)
        assign_bytes(other.data(), other.m_length);
    return *this;
}

TableText& TableText::operator=(TableText&& other) noexcept
{
    if (this != &other) {
        TableText taken(std::move(other));
        swap(taken);
    }
    return *this;
}

TableText& TableText::operator=(const String& text)
{
    assign_bytes(text.data(), text.length());
    return *this;
}

TableText::~TableText()
{
    if (m_capacity)
        std::free(m_heap);
}

void TableText::assign_bytes(const void* bytes, int32_t n)
{
    if (n < 0)
        n = 0;
    if (n <= INLINE_BYTES) {
        // Into the object: the source may be this text's own block, which goes only after the copy.
        char* block = m_capacity ? m_heap : nullptr;
        if (n > 0)
            std::memmove(m_inline, bytes, size_t(n));
        m_inline[n] = m_inline[n + 1] = 0;
        m_length = n;
        m_capacity = 0;
        std::free(block);
        return;
    }
    const int32_t needed = n + 2;
    // A block much larger than the text is given up: a table holds many cells, and spare room in each
    // would add up.
    if (m_capacity >= needed && m_capacity / 2 <= needed) {
        std::memmove(m_heap, bytes, size_t(n));
    } else {
        char* block = static_cast<char*>(memory_reallocate(nullptr, size_t(needed)));
        std::memcpy(block, bytes, size_t(n));
        if (m_capacity)
            std::free(m_heap);
        m_heap = block;
        m_capacity = needed;
    }
    m_heap[n] = m_heap[n + 1] = 0;
    m_length = n;
}

void TableText::clear()
{
    if (m_capacity)
        std::free(m_heap);
    m_capacity = 0;
    m_length = 0;
    m_inline[0] = m_inline[1] = 0;
}

String TableText::string_get() const
{
    String text;
    if (m_length > 0)
        text.assign_bytes(data(), m_length);
    return text;
}

void TableText::swap(TableText& other) noexcept
{
    char bytes[sizeof(m_inline)];
    std::memcpy(bytes, m_inline, sizeof(m_inline));
    std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
    std::memcpy(other.m_inline, bytes, sizeof(m_inline));
    std::swap(m_length, other.m_length);
    std::swap(m_capacity, other.m_capacity);
}
