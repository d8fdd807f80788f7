/*
 * Compares raw sort entries and sorts lists of Strings. The callbacks copy their entries out of
 * untyped pointers and reduce them to -1, 0 or 1 through three_way. The two list sorts differ only
 * in the text comparison they hand to sort_strings, which sorts positions first and moves the
 * texts afterwards.
 */
#include "framework/core/sort_compare.h"

#include "framework/containers/vector.h"
#include "framework/core/string.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <typename T> int32_t three_way(T a, T b)
{
    // The difference of two truth values cannot overflow, while a - b would for INT32_MIN and 1.
    return (a > b) - (a < b);
}

// Sorts by a total order (case-insensitive, exact, position) and moves the texts into their places; the
// container's own storage is not touched, so element pointers stay where they are.
template <typename Compare> void sort_strings(Vector<String>& list, bool descending, Compare compare_text)
{
    int32_t n = list.count();
    if (n < 2)
        return;
    std::vector<String*> elements(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        elements[static_cast<size_t>(i)] = list.get_or_null(i);
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (descending)
            std::swap(a, b);
        int32_t result = compare_text(*elements[static_cast<size_t>(a)], *elements[static_cast<size_t>(b)]);
        // Two different entries never compare equal, since their positions differ; std::sort is
        // not stable, yet the result is fully determined.
        return result != 0 ? result < 0 : a < b;
    });
    // All texts are lifted out before the first is put back. Moving them directly from slot to
    // slot would overwrite texts that are still waiting for their turn.
    std::vector<String> sorted(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        sorted[static_cast<size_t>(i)].take(*elements[static_cast<size_t>(order[static_cast<size_t>(i)])]);
    for (int32_t i = 0; i < n; ++i)
        elements[static_cast<size_t>(i)]->take(sorted[static_cast<size_t>(i)]);
}

} // namespace

int32_t compare_ints(const void* a, const void* b)
{
    int32_t x, y;
    // Copying works for entries at any alignment.
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return three_way(x, y);
}

int32_t compare_doubles(const void* a, const void* b)
{
    double x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    if (std::isnan(x) || std::isnan(y))
        return 0;
    return three_way(x, y);
}

int32_t compare_int_arrays(const int32_t* a, const int32_t* b, int32_t n)
{
    if (!a || !b)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return three_way(a[i], b[i]);
    }
    return 0;
}

int32_t compare_pointers(const void* a, const void* b)
{
    const void* x;
    const void* y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // Ordering unrelated pointers with < is unspecified in C++; as integers they have a consistent
    // order.
    return three_way(reinterpret_cast<uintptr_t>(x), reinterpret_cast<uintptr_t>(y));
}

void string_list_sort(Vector<String>& list, bool descending)
{
    sort_strings(list, descending, [](const String& a, const String& b) {
        int32_t result = a.compare_nocase(b);
        return result != 0 ? result : a.compare(b);
    });
}

void string_list_sort_wide(Vector<String>& list, bool descending)
{
    sort_strings(list, descending, [](const String& a, const String& b) {
        int32_t result = a.compare_wide_nocase(b);
        return result != 0 ? result : a.compare_wide(b);
    });
}
