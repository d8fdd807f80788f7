// The other forms of the global allocation functions, for a benchmark that replaces the plain
// operator new and operator delete to count allocations: array and nothrow allocations then go through
// the same pair too. Without them, a library's nothrow new would still come from the runtime's own
// allocator (under a memory checker, a heap of its own) and reach the replaced delete. Include it in
// one source file of the program, after the replacements.
#pragma once

#include <cstddef>
#include <new>

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}
