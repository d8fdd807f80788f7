#pragma once

#include <cstdint>

class String;
template <typename T> class Vector;

// Comparisons used as sort callbacks (CompareFunction: two pointers to the entries compared) and the
// sorting of String lists. Each returns -1, 0 or 1.

// Entries are int32_t.
int32_t compare_ints(const void* a, const void* b);
// Entries are double; a NaN on either side compares equal.
int32_t compare_doubles(const void* a, const void* b);
// n signed 32-bit values in order, the first unequal pair deciding; a null array gives 0.
int32_t compare_int_arrays(const int32_t* a, const int32_t* b, int32_t n);
// Entries are pointers, compared by the addresses they hold.
int32_t compare_pointers(const void* a, const void* b);

// Sorts ignoring case first (narrow: ASCII folding; UTF-16: full case folding), then exactly, then by
// the elements' positions, so equal texts keep their order. Descending swaps both sides of all three
// steps (equal texts then come in reverse order).
void string_list_sort(Vector<String>& list, bool descending);
void string_list_sort_wide(Vector<String>& list, bool descending);
