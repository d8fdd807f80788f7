#pragma once

// Helpers shared by the String files of framework/core (storage and assignment).

#include "framework/core/c_string.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace string_internal {

// The bytes of one C string of either width; null reads as empty.
template <typename Ch> int64_t piece_bytes(const Ch* piece)
{
    if constexpr (sizeof(Ch) == 1)
        return piece ? static_cast<int64_t>(std::strlen(piece)) : 0;
    else
        return static_cast<int64_t>(wcstr_length(piece)) * 2;
}

// The bytes of a list of C strings that starts with first and ends with a null pointer. The list is
// read through a copy, so the caller can walk it again.
template <typename Ch> int64_t cstr_list_bytes(const Ch* first, va_list more)
{
    int64_t total = 0;
    va_list walk;
    va_copy(walk, more);
    for (const Ch* piece = first; piece; piece = va_arg(walk, const Ch*))
        total += piece_bytes(piece);
    va_end(walk);
    return total;
}

// Copies the texts of such a list one after the other to out, without a terminator.
template <typename Ch> void cstr_list_copy(char* out, const Ch* first, va_list more)
{
    va_list walk;
    va_copy(walk, more);
    for (const Ch* piece = first; piece; piece = va_arg(walk, const Ch*)) {
        const size_t n = static_cast<size_t>(piece_bytes(piece));
        std::memcpy(out, piece, n);
        out += n;
    }
    va_end(walk);
}

// The same for a null-terminated array of C strings.
template <typename Ch> int64_t cstr_array_bytes(const Ch* const* array)
{
    int64_t total = 0;
    for (const Ch* const* piece = array; *piece; ++piece)
        total += piece_bytes(*piece);
    return total;
}

template <typename Ch> void cstr_array_copy(char* out, const Ch* const* array)
{
    for (const Ch* const* piece = array; *piece; ++piece) {
        const size_t n = static_cast<size_t>(piece_bytes(*piece));
        std::memcpy(out, *piece, n);
        out += n;
    }
}

} // namespace string_internal
