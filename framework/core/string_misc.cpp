// Enclosing a text, reversing its bytes or lines, assigning UTF-16 text across byte orders and widths,
// and the operations over containers of Strings.

#include "framework/containers/collection.h"
#include "framework/core/c_string.h"
#include "framework/core/string.h"
#include "framework/core/string_collection.h"
#include "framework/core/string_internal.h"
#include "framework/core/text_internal.h"

#include <cstdarg>
#include <cstring>
#include <vector>

using text_internal::cstr_len;

// ---- Enclosing ----

bool String::enclose(char byte)
{
    return enclose_pair(byte, byte);
}

bool String::enclose_pair(char open, char close)
{
    // The second offset is read after the first insertion has lengthened the String, so close
    // lands behind the old text: "ab" grows to 3 bytes and close goes in at offset 3. The && keeps
    // that order and skips the second step if the first fails.
    return replace_bytes(0, 0, &open, 1) && replace_bytes(m_length, 0, &close, 1);
}

bool String::enclose_cstr(const char* text)
{
    // Has to come before the insertions: in the CV_TEXT_FORMS build it notes whether the String is
    // still empty, and an empty one takes the narrow form on return.
    CV_TEXT_APPENDS(narrow);
    const int32_t n = cstr_len(text);
    // An empty text counts as failure here and leaves the String's bytes as they were.
    if (n <= 0)
        return false;
    return replace_bytes(0, 0, text, n) && replace_bytes(m_length, 0, text, n);
}

bool String::enclose_wcstr(const char16_t* text)
{
    CV_TEXT_APPENDS(wide);
    const int32_t n = cstr_len(text);
    if (n <= 0)
        return false;
    // Offsets and sizes are in bytes while n counts 16-bit units, hence the doubling.
    // length_wide() is read again after the first insertion, so the second copy goes to the new
    // end.
    return replace_bytes(0, 0, text, 2 * n) && replace_bytes(2 * length_wide(), 0, text, 2 * n);
}

// ---- Reversal ----

void String::reverse_bytes()
{
    if (m_length > 1)
        memory_reverse(m_data, m_length);
}

void String::reverse_lines_in_place()
{
    CV_TEXT_READS(narrow);
    reverse_lines(*this);
}

void String::reverse_lines_in_place_wide()
{
    CV_TEXT_READS(wide);
    reverse_lines_wide(*this);
}

// ---- Byte orders and widths ----

bool String::assign_wide_swapped(const char16_t* units, int32_t count)
{
    // Declared first so that the form is set on every return path below, the cleared ones
    // included.
    CV_TEXT_MAKES(wide);
    // The count 0x7fffffff means "up to the terminator" and is replaced by the measured length
    // before the range tests.
    if (count == 0x7fffffff)
        count = cstr_len(units);
    if (!units || count <= 0) {
        clear();
        return true;
    }
    const char* source = reinterpret_cast<const char*>(units);
    // The test is on bytes and half-open: a source exactly at the end of the text counts as
    // outside.
    if (m_data && source >= m_data && source < m_data + m_length) {
        // A source inside this String: keep its range and swap it in place.
        const int32_t index = static_cast<int32_t>((source - m_data) / 2);
        // For a source at the start, cutting the tail is enough, and a count beyond the text keeps
        // all of it. Otherwise the range is first moved to the front: a source 4 bytes in gives
        // index 2. Trimming comes before the swap, which works on whatever the String then holds.
        if (source == m_data) {
            if (count < length_wide())
                set_length(2 * count);
        } else {
            keep_range_wide(index, count);
        }
        swap_byte_pairs();
        return true;
    }
    char* out = try_set_length(2 * count);
    // The one path that returns false; the String is left empty, not with its former text.
    if (!out) {
        clear();
        return false;
    }
    memory_swap_bytes(out, units, count);
    return true;
}

bool String::assign_narrowed(const char16_t* units, int32_t count)
{
    CV_TEXT_MAKES(narrow);
    if (count == 0x7fffffff)
        count = cstr_len(units);
    if (!units || count <= 0) {
        clear();
        return true;
    }
    const char* source = reinterpret_cast<const char*>(units);
    if (m_data && source >= m_data && source < m_data + m_length) {
        // A source inside this String's own buffer goes through a temporary.
        String temporary;
        // The vector holds its own copy of the units, so the nested call sees a source outside the
        // temporary's buffer and takes the direct path below. Writing straight into this String
        // would overwrite units or resize the buffer while they are still to be read.
        temporary.assign_narrowed(std::vector<char16_t>(units, units + count).data(), count);
        take(temporary);
        return true;
    }
    // One byte is reserved per unit: 5 units, 10 bytes of source, give a length of 5.
    char* out = set_length_exact(count);
    narrow_units(units, out, count);
    return true;
}

bool String::assign_narrowed_string(const String& other)
{
    // The check runs before the narrow form is set on return, so other may be this String;
    // assign_narrowed then handles the shared buffer.
    CV_TEXT_READS_IN(other, wide);
    CV_TEXT_MAKES(narrow);
    return assign_narrowed(other.data_wide(), other.length_wide());
}

// ---- String collections ----

int32_t string_collection_add_cstrs(Collection<String>& collection, const char* const* texts)
{
    int32_t count = 0;
    // A null array adds nothing, and the array itself must end with a null pointer.
    for (; texts && *texts; ++texts, ++count)
        collection.add_ptr(nullptr)->assign_bytes(*texts, 0x7fffffff);
    return count;
}

int32_t string_collection_add_cstr_list(Collection<String>& collection, const char* text, ...)
{
    va_list args;
    va_start(args, text);
    int32_t count = 0;
    // The arguments must end with a null pointer of pointer type, since va_arg reads each as const
    // char*. A null first text adds nothing.
    for (const char* t = text; t; t = va_arg(args, const char*), ++count)
        collection.add_ptr(nullptr)->assign_bytes(t, 0x7fffffff);
    va_end(args);
    return count;
}

int32_t string_collection_total_length(Collection<String>& collection)
{
    int64_t total = 0;
    IterationState state;
    for (String* s = collection.iterate_first(state); s; s = collection.iterate_next(state))
        total += s->length();
    return static_cast<int32_t>(total);
}

namespace {

void join(Collection<String>& collection, String& out, const void* separator, int32_t separator_bytes)
{
    const int32_t total = string_collection_total_length(collection);
    // Elements that are all empty append nothing, not even separators.
    if (total <= 0)
        return;
    // A separator follows every element, the last and the empty ones too: "ab", "" and "c" with
    // "," need 3 + 3 * 1 = 6 bytes and append "ab,,c,".
    const int64_t added = total + static_cast<int64_t>(collection.count()) * separator_bytes;
    const int32_t old_length = out.length();
    // The write pointer is taken from the resized String, because growing may move the buffer; the
    // old text stays in front.
    char* p = out.set_length(old_length + static_cast<int32_t>(added)) + old_length;
    IterationState state;
    for (String* s = collection.iterate_first(state); s; s = collection.iterate_next(state)) {
        if (s->length() > 0)
            std::memcpy(p, s->data(), static_cast<size_t>(s->length()));
        p += s->length();
        if (separator_bytes > 0)
            std::memcpy(p, separator, static_cast<size_t>(separator_bytes));
        p += separator_bytes;
    }
}

} // namespace

void string_collection_join(Collection<String>& collection, String& out, const char* separator)
{
    join(collection, out, separator, cstr_len(separator));
}

void string_collection_join_wide(Collection<String>& collection, String& out, const char16_t* separator)
{
    // join counts separators in bytes, two per UTF-16 unit.
    join(collection, out, separator, 2 * cstr_len(separator));
}

int32_t string_collection_index_of_nocase(Collection<String>& collection, const char* text)
{
    const int32_t n = cstr_len(text);
    int32_t index = 0;
    IterationState state;
    for (String* s = collection.iterate_first(state); s; s = collection.iterate_next(state), ++index)
        if (s->equals_bytes_nocase(text, n))
            return index;
    return -1;
}

bool string_collection_remove_text(Collection<String>& collection, const char* text, int32_t n)
{
    CollectionIterator<String> it;
    it.begin(collection);
    while (it.next()) {
        // Removes the first match and leaves the loop at once, so the iterator isn't advanced
        // after the removal.
        if (it.current->compare_cstr(text, true, n) == 0)
            return it.remove_current();
    }
    return false;
}

int32_t string_collection_remove_duplicates(Collection<String>& collection)
{
    const int32_t n = collection.count();
    if (n < 2)
        return 0;
    // These pointers are used just for comparing, which ends before the first removal.
    std::vector<String*> elements;
    elements.reserve(static_cast<size_t>(n));
    IterationState state;
    for (String* s = collection.iterate_first(state); s; s = collection.iterate_next(state))
        elements.push_back(s);
    std::vector<uint8_t> marked(elements.size(), 0);
    int32_t removed = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (marked[i])
            continue;
        // Starting behind i keeps the earliest of equal texts: for "a", "B", "A", "b" the marks
        // fall on 2 and 3, and 2 is returned.
        for (size_t j = i + 1; j < elements.size(); ++j) {
            if (!marked[j] && elements[i]->equals_nocase(*elements[j])) {
                marked[j] = 1;
                ++removed;
            }
        }
    }
    // Remove the marked elements walking from the end.
    if (removed > 0) {
        IterationState back;
        // Starts one past the last index and drops before each use, so k matches the element the
        // backward walk stands on. Removing from the end leaves the indices of elements still to
        // be visited unchanged.
        size_t k = elements.size();
        for (String* s = collection.iterate_last(back); s; s = collection.iterate_prev(back)) {
            --k;
            if (marked[k])
                collection.remove_at_iterator(back);
        }
    }
    return removed;
}
