/*
 * Pins the text that ElementName gives for built-in, class, pointer and nested template types, and
 * which types count as movable by their bytes. An outer template's text contains the texts of its
 * arguments. A handle type that is only declared gets a specialisation of its own, and the name
 * expected for a pointer to it is that text with a star added.
 */
#include "framework/containers/array.h"
#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/containers/hash_table.h"
#include "framework/containers/list.h"
#include "framework/core/string.h"

#include <gtest/gtest.h>
#include <string>

namespace element_traits_test {
namespace {
    struct dummy_BrushHandle;
} // namespace
} // namespace element_traits_test

// A specialisation must stand in a namespace enclosing its template and come before the first use,
// so the test namespace is closed above and reopened below.
template <> struct ElementName<element_traits_test::dummy_BrushHandle> {
    static const char* get() { return "struct dummy_BrushHandle"; }
};

namespace element_traits_test {

namespace {

    TEST(ElementNames, ReadableNamesOfBuiltInsClassesPointersAndTemplates)
    {
        struct Row {
            const char* name;
            const char* expected;
        };
        const Row rows[] = {
            { ElementName<int>::get(), "int" },
            { ElementName<String>::get(), "class String" },
            { ElementName<const char*>::get(), "char const *" },
            { ElementName<dummy_BrushHandle*>::get(), "struct dummy_BrushHandle *" },
            { ElementName<Array<String>>::get(), "class Array<class String>" },
            { ElementName<List<Bucket<int, int>>>::get(), "class List<class Bucket<int, int>>" },
            { ElementName<HashTable<Deque<String>, String>>::get(),
                "class HashTable<class Deque<class String>, class String>" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.expected);
            // Wrapped in std::string because two plain character pointers would be compared by
            // address.
            EXPECT_EQ(std::string(row.name), row.expected);
        }
    }

    TEST(ElementNames, RelocationByBytes)
    {
        EXPECT_TRUE(is_trivially_relocatable_v<int>);
        EXPECT_TRUE(is_trivially_relocatable_v<String>);
        EXPECT_FALSE(is_trivially_relocatable_v<List<int>>);
    }

} // namespace

} // namespace element_traits_test
