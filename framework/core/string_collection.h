#pragma once

#include "framework/core/string.h"

#include <cstdint>

template <typename T> class Vector;

// Operations that treat any container of Strings as a list of texts, through its Collection
// operations.

// Appends each text of a null-terminated array / argument list as a new element; returns the count.
int32_t string_collection_add_cstrs(Collection<String>& collection, const char* const* texts);
int32_t string_collection_add_cstr_list(Collection<String>& collection, const char* text, ...);

// The sum of the byte lengths of all elements.
int32_t string_collection_total_length(Collection<String>& collection);

// Appends every element followed by the separator (the last one included) to out, lengthening it once;
// nothing at all when the elements' total length is 0.
void string_collection_join(Collection<String>& collection, String& out, const char* separator);
void string_collection_join_wide(Collection<String>& collection, String& out, const char16_t* separator);

// The index of the first element equal to the text ignoring case, -1 when none.
int32_t string_collection_index_of_nocase(Collection<String>& collection, const char* text);

// Removes the first element equal to the text (n as the length argument of String::compare_cstr).
bool string_collection_remove_text(Collection<String>& collection, const char* text, int32_t n = 0x7fffffff);

// Removes every element equal to an earlier one ignoring case; the first of each group stays in place.
int32_t string_collection_remove_duplicates(Collection<String>& collection);

// Puts a list of 2 or more Strings in random order: each position, first to last, is swapped with one
// drawn from the whole list (random_below).
void string_list_shuffle(Vector<String>& list);
