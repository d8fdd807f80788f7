#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The comparison of every container sort: two pointers to the entries compared (for a Deque, places of
// its pointer block; for an Array or FlatVector, elements; for a HashTable, places of an array of Bucket
// pointers). Negative when the first sorts before the second, positive when after, zero when equal.
using CompareFunction = int32_t (*)(const void* a, const void* b);

// In-place unstable sort of n entries of Size bytes each, moving entries as raw bytes.
//
// Callers hand in comparisons that need not be consistent (one breaks ties at random, another compares
// the entries' current addresses), so the sort may rely on nothing a comparison says: every scan is
// bounded by the range itself, the pivot stays in place (at the range's first entry) while a range is
// partitioned, and every entry handed to the comparison lies inside the range. Whatever the comparison
// returns, the sort ends, touches nothing outside the range and leaves a permutation of the entries.
//
// Quicksort with the median of three as pivot and Hoare-style scans that stop on equal entries (so runs
// of equal entries split evenly), insertion sort for short ranges, and heapsort once the recursion gets
// too deep, which bounds the work at O(n log n) for any comparison.
namespace container_detail {

template <size_t Size, typename Compare> struct RawSorter {
    Compare compare;

    struct Entry {
        unsigned char bytes[Size];
    };

    static unsigned char* entry(unsigned char* base, ptrdiff_t i) { return base + i * ptrdiff_t(Size); }

    static void exchange(unsigned char* a, unsigned char* b)
    {
        Entry temporary;
        std::memcpy(&temporary, a, Size);
        std::memcpy(a, b, Size);
        std::memcpy(b, &temporary, Size);
    }

    bool less(unsigned char* a, unsigned char* b) const { return compare(a, b) < 0; }

    // Exchanges neighbours only, so every comparison sees entries at their places in the range.
    void insertion_sort(unsigned char* base, ptrdiff_t n) const
    {
        for (ptrdiff_t k = 1; k < n; ++k) {
            for (ptrdiff_t j = k; j > 0 && less(entry(base, j), entry(base, j - 1)); --j)
                exchange(entry(base, j), entry(base, j - 1));
        }
    }

    void sift_down(unsigned char* base, ptrdiff_t root, ptrdiff_t n) const
    {
        for (;;) {
            ptrdiff_t child = 2 * root + 1;
            if (child >= n)
                return;
            if (child + 1 < n && less(entry(base, child), entry(base, child + 1)))
                ++child;
            if (!less(entry(base, root), entry(base, child)))
                return;
            exchange(entry(base, root), entry(base, child));
            root = child;
        }
    }

    void heap_sort(unsigned char* base, ptrdiff_t n) const
    {
        for (ptrdiff_t i = n / 2; i-- > 0;)
            sift_down(base, i, n);
        for (ptrdiff_t end = n - 1; end > 0; --end) {
            exchange(entry(base, 0), entry(base, end));
            sift_down(base, 0, end);
        }
    }

    // Moves the median of the first, middle and last entries to the front.
    void pivot_to_front(unsigned char* base, ptrdiff_t n) const
    {
        unsigned char* a = entry(base, 1);
        unsigned char* b = entry(base, n / 2);
        unsigned char* c = entry(base, n - 1);
        unsigned char* median;
        if (less(a, b))
            median = less(b, c) ? b : (less(a, c) ? c : a);
        else
            median = less(a, c) ? a : (less(b, c) ? c : b);
        exchange(base, median);
    }

    void sort(unsigned char* base, ptrdiff_t n, int depth) const
    {
        while (n > 16) {
            if (depth-- <= 0) {
                heap_sort(base, n);
                return;
            }
            pivot_to_front(base, n);
            unsigned char* pivot = base;
            ptrdiff_t i = 0;
            ptrdiff_t j = n;
            for (;;) {
                do
                    ++i;
                while (i < n && less(entry(base, i), pivot));
                do
                    --j;
                while (j > 0 && less(pivot, entry(base, j)));
                if (i >= j)
                    break;
                exchange(entry(base, i), entry(base, j));
            }
            // j lies in [0, n - 1]: the pivot goes there and both sides exclude it.
            exchange(base, entry(base, j));
            ptrdiff_t left = j;
            ptrdiff_t right = n - j - 1;
            // Recurse into the smaller side, loop on the larger one.
            if (left < right) {
                sort(base, left, depth);
                base = entry(base, j + 1);
                n = right;
            } else {
                sort(entry(base, j + 1), right, depth);
                n = left;
            }
        }
        insertion_sort(base, n);
    }
};

} // namespace container_detail

// compare is any callable of two const void* that returns a signed number, as CompareFunction does.
template <size_t Size, typename Compare> void raw_sort_with(void* base, int32_t n, Compare compare)
{
    if (!base || n < 2)
        return;
    int depth = 0;
    for (int32_t m = n; m > 1; m >>= 1)
        depth += 2;
    container_detail::RawSorter<Size, Compare> { compare }.sort(static_cast<unsigned char*>(base), n, depth);
}

template <size_t Size> void raw_sort(void* base, int32_t n, CompareFunction compare)
{
    if (compare)
        raw_sort_with<Size>(base, n, compare);
}
