#pragma once

#include "framework/containers/collection.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <cstdint>

// Functions over any collection of String. They are inline so that the core layer's own text tools can
// use them without linking the container library.

// The 0-based position of the first element equal to text (exact bytes); -1 when none is.
inline int32_t string_collection_index_of(Collection<String>& collection, const String& text)
{
    IterationState state;
    int32_t index = 0;
    for (String* element = collection.iterate_first(state); element;
         element = collection.iterate_next(state), ++index) {
        if (string_bytes_equal(*element, text))
            return index;
    }
    return -1;
}

// Removes the first element into out; false, with out untouched, when empty.
inline bool string_collection_pop_first(Collection<String>& collection, String& out)
{
    String* element = collection.first();
    if (!element)
        return false;
    out = *element;
    return collection.remove_first();
}

// The removed first element, or an empty text when the collection was empty.
inline String string_collection_pop_first(Collection<String>& collection)
{
    String text;
    string_collection_pop_first(collection, text);
    return text;
}

// Removes every element whose text equals that of the nearest kept element before it (exact bytes), so a
// sorted collection keeps each text once. Returns the number removed.
inline int32_t string_list_dedupe(Collection<String>& collection)
{
    CollectionIterator<String> it;
    it.begin(collection);
    if (!it.next())
        return 0;
    String* reference = it.current;
    int32_t removed = 0;
    while (it.next()) {
        if (string_bytes_equal(*it.current, *reference)) {
            it.remove_current();
            ++removed;
        } else {
            reference = it.current;
        }
    }
    return removed;
}
