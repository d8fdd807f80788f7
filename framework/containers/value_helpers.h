#pragma once

#include <cstdint>

// Small helpers that take their operands by pointer, and the shared trivial bodies that stand for the
// many operations and callbacks that do nothing or answer a constant. The integer clamp is int_clamp of
// the numeric helpers.

// *v becomes *lo when below it, otherwise *hi when above it (the lower bound is tested first). A NaN
// value stays as it is.
inline void double_clamp(double* v, const double* lo, const double* hi)
{
    if (*v < *lo)
        *v = *lo;
    else if (*v > *hi)
        *v = *hi;
}
inline void int_min_assign(int32_t* a, const int32_t* b)
{
    if (*a > *b)
        *a = *b;
}
inline void double_min_assign(double* a, const double* b)
{
    if (*a > *b)
        *a = *b;
}
inline void int_max_assign(int32_t* a, const int32_t* b)
{
    if (*a < *b)
        *a = *b;
}
inline void uint_max_assign(uint32_t* a, const uint32_t* b)
{
    if (*a < *b)
        *a = *b;
}
inline int32_t int_min(const int32_t* a, const int32_t* b)
{
    return *a < *b ? *a : *b;
}
inline int32_t int_max(const int32_t* a, const int32_t* b)
{
    return *a > *b ? *a : *b;
}
inline void int_swap(int32_t* a, int32_t* b)
{
    int32_t temporary = *a;
    *a = *b;
    *b = temporary;
}
// Exchanges two values of any type through a temporary copy of *a.
template <typename T> void swap_values(T* a, T* b)
{
    T temporary = *a;
    *a = *b;
    *b = temporary;
}

// Shared trivial bodies.
inline void empty_function() { }
inline int32_t return_zero()
{
    return 0;
}
inline bool return_false()
{
    return false;
}
inline bool return_true()
{
    return true;
}
inline bool return_true_ignoring(intptr_t, intptr_t)
{
    return true;
}
inline int32_t return_two()
{
    return 2;
}
template <typename T> T* return_object(T* object)
{
    return object;
}
