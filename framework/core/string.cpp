/*
 * Implements a growable byte buffer that holds narrow text, UTF-16 text or plain bytes. Lengths
 * are kept in bytes, and the wide functions turn units into bytes before using the same storage.
 * The length setters differ in how much spare room they take, whether they give memory back and
 * whether a failure throws or returns null. Inserting, replacing and cutting go through splice,
 * which opens or closes a gap that the caller then fills. A pointer into the text is good only
 * until the next call that may reallocate or free the block.
 */
#include "framework/core/string.h"

#include "framework/core/fatal_error.h"
#include "framework/core/memory.h"
#include "framework/core/string_internal.h"

#include <cstdlib>
#include <cstring>

// Storage, capacity and the edit primitive. Every length change ends by writing the 16-bit zero behind
// the data; every reallocation goes through reserve (or try_reserve), which is where the out-of-memory
// rules live. Sizes are worked out in 64 bits: a length or capacity that a 32-bit field cannot hold is
// memory that cannot be had.

namespace {

// As a count it is at least as large as any length, so splice cuts it down to the rest of the
// text.
constexpr int32_t TO_END = 0x7fffffff;
constexpr int32_t SHRINK_THRESHOLD = 1024;
constexpr int32_t OWN_SOURCE_STACK_BYTES = 256;

// The capacity includes the two bytes of the terminator: a length of 10 gives 12, 100 gives 140
// and 20000 gives 21024. Near the top of the range the result no longer fits 32 bits, which
// callers test with fits.
int64_t capacity_for_length64(int64_t n)
{
    if (n < 64)
        return n + 2;
    if (n < 16384)
        return n + 40;
    return n + 1024;
}

// The result already contains n, and set_length_grow adds it to the length again, so edited texts
// get about twice the room they need: n = 100 gives a slack of 114 and a capacity of 214. Repeated
// inserts therefore seldom reallocate.
int64_t edit_slack64(int64_t n)
{
    if (n < 128)
        return n + 14;
    if (n < 4096)
        return n + 48;
    if (n < 16384)
        return n + 96;
    return n + 2048;
}

// Inserts the texts of a null-terminated list of C strings at the start with one splice.
template <typename Ch> bool prepend_list(String& s, const Ch* first, va_list more)
{
    const int64_t total = string_internal::cstr_list_bytes(first, more);
    if (total > INT32_MAX)
        memory_throw_bad_alloc(static_cast<size_t>(total));
    // splice refuses an insertion of 0 bytes, so a list holding nothing but empty texts gives
    // false.
    if (!s.splice(0, 0, static_cast<int32_t>(total)))
        return false;
    // The texts are read after the splice has moved or replaced the block, so none of them may lie
    // in s itself.
    string_internal::cstr_list_copy(s.buffer(), first, more);
    return true;
}

bool fits(int64_t value)
{
    return value >= 0 && value <= INT32_MAX;
}

} // namespace

int32_t string_capacity_for_length(int32_t n)
{
    int64_t c = capacity_for_length64(n);
    return fits(c) ? static_cast<int32_t>(c) : INT32_MAX;
}

int32_t string_edit_slack(int32_t n)
{
    int64_t slack = edit_slack64(n);
    return fits(slack) ? static_cast<int32_t>(slack) : INT32_MAX;
}

// ---- Construction ----

String::String(const char* text)
{
    CV_TEXT_MAKES(narrow);
    assign_bytes(text, TO_END);
}

String::String(const char16_t* text)
{
    CV_TEXT_MAKES(wide);
    assign_wide(text, TO_END);
}

String::String(const String& other)
{
    CV_TEXT_COPIES(other);
    assign_bytes(other.m_data, other.m_length);
}

String::String(String&& other) noexcept
{
    m_data = other.m_data;
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    // The source must give up the pointer, or both destructors would free the same block.
    other.m_data = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
#ifdef CV_TEXT_FORMS
    m_form = other.m_form;
    m_form_site = other.m_form_site;
    other.m_form = TextForm::bytes;
#endif
}

String& String::operator=(String&& other) noexcept
{
    move_assign(other);
    return *this;
}

String::~String()
{
    clear();
}

// Gives the block back, whereas empty keeps it for reuse.
void String::clear()
{
    if (m_data) // most Strings that end hold nothing: no call for them
        std::free(m_data);
    m_data = nullptr;
    m_length = 0;
    m_capacity = 0;
#ifdef CV_TEXT_FORMS
    m_form = TextForm::bytes;
#endif
}

// ---- Length and capacity ----

char* String::reserve(int32_t c)
{
    // A request for nothing leaves the String as it is; it does not free the block.
    if (c <= 0)
        return nullptr;
    // Two bytes are the least a block can be: they hold the 16-bit zero.
    if (c < 2)
        c = 2;
    // The capacity is set to exactly c, downwards as well: reserving 8 bytes for a text of 10 cuts
    // it to 6.
    if (c != m_capacity || !m_data) {
        m_data = static_cast<char*>(memory_reallocate(m_data, static_cast<size_t>(c)));
        m_capacity = c;
        // A block smaller than the text keeps what fits.
        if (m_length > c - 2)
            m_length = c - 2;
        terminate();
    }
    return m_data;
}

char* String::try_reserve(int32_t c)
{
    if (c <= 0)
        return nullptr;
    if (c < 2)
        c = 2;
    if (c != m_capacity || !m_data) {
        void* block = memory_try_reallocate(m_data, static_cast<size_t>(c));
        // On failure no field has been changed yet, so the String goes on describing its old
        // block.
        if (!block)
            return nullptr;
        m_data = static_cast<char*>(block);
        m_capacity = c;
        if (m_length > c - 2)
            m_length = c - 2;
        terminate();
    }
    return m_data;
}

namespace {

// reserve for a capacity worked out in 64 bits: one past the 32-bit range cannot be had.
char* reserve_checked(String& text, int64_t c)
{
    if (!fits(c))
        memory_throw_bad_alloc(static_cast<size_t>(c));
    return text.reserve(static_cast<int32_t>(c));
}

} // namespace

char* String::set_length(int32_t n)
{
    // Null here means an empty String, not a failure.
    if (n <= 0) {
        clear();
        return nullptr;
    }
    if (m_data && n == m_length)
        return m_data;
    // The block is also replaced when it has more than 1024 bytes to spare: with a capacity of
    // 5000, length 3976 stays in place, while 3975 moves to a block of 4015.
    if (n > m_capacity - 2 || n < m_capacity - SHRINK_THRESHOLD)
        reserve_checked(*this, capacity_for_length64(n));
    // Bytes gained by a longer length are not filled here; the caller has to write them.
    m_length = n;
    terminate();
    return m_data;
}

char* String::try_set_length(int32_t n)
{
    // Null is returned for an emptied String and for lack of memory alike, so a caller that may
    // pass 0 has to tell the two apart by n.
    if (n <= 0) {
        clear();
        return nullptr;
    }
    if (m_data && n == m_length)
        return m_data;
    if (n > m_capacity - 2 || n < m_capacity - SHRINK_THRESHOLD) {
        int64_t c = capacity_for_length64(n);
        // The old text and length are kept when the memory cannot be had.
        if (!fits(c) || !try_reserve(static_cast<int32_t>(c)))
            return nullptr;
    }
    m_length = n;
    terminate();
    return m_data;
}

char* String::try_set_length_tight(int32_t n)
{
    if (n <= 0) {
        clear();
        return nullptr;
    }
    if (m_data && n == m_length)
        return m_data;
    if (n > m_capacity - 2 || n < m_capacity - SHRINK_THRESHOLD) {
        // Takes only the terminator on top of the text, where try_set_length adds spare room.
        int64_t c = int64_t(n) + 2;
        if (!fits(c) || !try_reserve(static_cast<int32_t>(c)))
            return nullptr;
    }
    m_length = n;
    terminate();
    return m_data;
}

char* String::set_length_exact(int32_t n)
{
    if (n <= 0) {
        clear();
        return nullptr;
    }
    // Reallocates on any difference, so that no spare byte remains; compact uses this to trim a
    // finished text.
    if (int64_t(m_capacity) != int64_t(n) + 2)
        reserve_checked(*this, int64_t(n) + 2);
    m_length = n;
    terminate();
    return m_data;
}

char* String::set_length_grow(int32_t n, int32_t slack)
{
    if (n <= 0) {
        clear();
        return nullptr;
    }
    // Only ever grows the block. The slack has to cover the terminator, hence the minimum of 2: n
    // = 10 with slack 0 gives a capacity of 12.
    if (n > m_capacity - 2)
        reserve_checked(*this, int64_t(n) + (slack > 2 ? slack : 2));
    m_length = n;
    terminate();
    return m_data;
}

char16_t* String::try_set_length_wide(int32_t units)
{
    // Doubled in 64 bits, since 0x40000000 units would already overflow an int32_t.
    int64_t n = int64_t(units) * 2;
    if (n > INT32_MAX)
        return nullptr;
    return reinterpret_cast<char16_t*>(try_set_length(static_cast<int32_t>(n)));
}

char16_t* String::set_length_exact_wide(int32_t units)
{
    int64_t n = int64_t(units) * 2;
    if (n > INT32_MAX)
        memory_throw_bad_alloc(static_cast<size_t>(n) + 2);
    return reinterpret_cast<char16_t*>(set_length_exact(static_cast<int32_t>(n)));
}

void String::compact()
{
    set_length_exact(m_length);
}

bool String::extend_to(int32_t n, int32_t slack)
{
    if (n <= m_length)
        return false;
    // Worked out before the call changes the capacity. True tells the caller that pointers taken
    // earlier must be fetched again.
    bool reallocates = n > m_capacity - 2;
    set_length_grow(n, slack);
    return reallocates;
}

char* String::reserve_at_least(int32_t n)
{
    // n is a capacity, terminator included, not a length. The result never falls below what the
    // present text needs.
    int64_t needed = int64_t(m_length) + 2;
    if (n > needed)
        needed = n;
    if (m_capacity < needed)
        reserve_checked(*this, needed);
    return m_data;
}

void String::empty()
{
    if (!m_data)
        return;
    m_length = 0;
    terminate();
}

char* String::empty_with_room(int32_t n)
{
    int64_t c = int64_t(n) + 2;
    if (fits(c))
        try_reserve(static_cast<int32_t>(c));
    empty();
    return m_data;
}

char* String::append_room(int32_t n)
{
    // Adding nothing still gives the place behind the last byte, or null when there is no block.
    if (n <= 0)
        return m_data ? m_data + m_length : nullptr;
    int32_t old_length = m_length;
    int64_t new_length = int64_t(m_length) + n;
    if (!fits(new_length))
        memory_throw_bad_alloc(static_cast<size_t>(new_length) + 2);
    // Appending only ever grows the block: room reserved ahead stays reserved.
    if (!m_data || new_length > m_capacity - 2)
        reserve_checked(*this, capacity_for_length64(new_length));
    m_length = static_cast<int32_t>(new_length);
    terminate();
    // Computed from m_data after the reservation, as the block may have moved.
    return m_data + old_length;
}

char* String::append_space(int32_t n)
{
    if (n < 0)
        return nullptr;
    return append_room(n);
}

char* String::try_append_space(int32_t n)
{
    if (n < 0)
        return nullptr;
    if (n == 0)
        return m_data ? m_data + m_length : nullptr;
    int32_t old_length = m_length;
    int64_t new_length = int64_t(m_length) + n;
    // Uses try_set_length, so unlike append_room it may also shrink a block with much spare room.
    if (!fits(new_length) || !try_set_length(static_cast<int32_t>(new_length)))
        return nullptr;
    return m_data + old_length;
}

char16_t* String::append_space_wide(int32_t units)
{
    int64_t n = int64_t(units) * 2;
    if (n > INT32_MAX)
        memory_throw_bad_alloc(static_cast<size_t>(n));
    return reinterpret_cast<char16_t*>(append_space(static_cast<int32_t>(n)));
}

void String::terminate()
{
    if (m_data) {
        m_data[m_length] = 0;
        // The second zero byte ends the data as UTF-16 as well. Every path that sets a length must
        // therefore leave a capacity of at least m_length + 2.
        m_data[m_length + 1] = 0;
    }
}

void String::update_length()
{
    if (!m_data) {
        m_length = 0;
        return;
    }
    // For use after the bytes were written from outside through a pointer: the length becomes the
    // distance to the first zero. The bound stops the search in front of the two terminator bytes
    // when no zero was written.
    m_length = static_cast<int32_t>(strnlen(m_data, static_cast<size_t>(m_capacity - 2)));
    terminate();
}

void String::update_length_wide()
{
    if (!m_data) {
        m_length = 0;
        return;
    }
    // Rounds down to whole units: a capacity of 11 leaves 9 bytes and thus 4 units.
    int32_t limit = (m_capacity - 2) / 2;
    int32_t units = 0;
    while (units < limit) {
        char16_t unit;
        memcpy(&unit, m_data + 2 * units, 2);
        if (unit == 0)
            break;
        ++units;
    }
    m_length = units * 2;
    terminate();
}

// ---- The edit primitive ----

bool String::splice(int32_t pos, int32_t count, int32_t new_count)
{
    const int32_t length = m_length;
    if (pos < 0 || pos > length)
        return false;
    // With a count, the range is replaced, and a new_count of 0 deletes it. Without one, this is a
    // pure insertion, and inserting nothing is reported as false.
    if (count > 0) {
        if (new_count < 0)
            return false;
        // Compared by subtraction, because pos + count would overflow for TO_END.
        if (count > length - pos)
            count = length - pos;
    } else {
        if (new_count <= 0)
            return false;
        count = 0;
    }
    const int64_t new_length = int64_t(length) - count + new_count;
    if (!fits(new_length))
        memory_throw_bad_alloc(static_cast<size_t>(new_length) + 2);
    const int32_t n = static_cast<int32_t>(new_length);
    const int32_t slack = string_edit_slack(n);

    if (pos + count >= length) {
        // The replaced range reaches the end: the gap becomes the new end of the text.
        set_length_grow(n, slack);
        return true;
    }
    // The tail after the range moves to pos + new_count, with the first byte of the 16-bit zero.
    const int32_t tail = length - pos - count;
    // When shrinking, the tail moves before set_length, which may cut the block and lose it. In
    // "abcdef" with pos 1, count 3 and new_count 1, the tail "ef" moves from 4 to 2 and the length
    // becomes 4.
    if (new_count < count) {
        memmove(m_data + pos + new_count, m_data + pos + count, static_cast<size_t>(tail) + 1);
        set_length(n);
    } else if (new_count > count) {
        set_length_grow(n, slack);
        // When growing, the room must exist before the tail moves. "abcd" with pos 1, count 1 and
        // new_count 3 grows to 6, and "cd" moves from 2 to 4. The gap keeps old bytes until the
        // caller fills it.
        memmove(m_data + pos + new_count, m_data + pos + count, static_cast<size_t>(tail) + 1);
    }
    return true;
}

bool String::replace_bytes(int32_t pos, int32_t count, const void* source, int32_t source_length)
{
    // A missing source counts as empty text, which turns the call into a deletion of the range.
    if (!source || source_length < 0)
        source_length = 0;
    if (source_length > 0 && contains_pointer(source)) {
        // The source lies in this String's own bytes: keep them as they were before the edit.
        char stack_copy[OWN_SOURCE_STACK_BYTES];
        char* copy = stack_copy;
        if (source_length > OWN_SOURCE_STACK_BYTES)
            copy = static_cast<char*>(memory_reallocate(nullptr, static_cast<size_t>(source_length)));
        // Copied before the splice, which may shift the source bytes or free the block they are
        // in.
        memcpy(copy, source, static_cast<size_t>(source_length));
        bool done = splice(pos, count, source_length);
        if (done)
            memcpy(m_data + pos, copy, static_cast<size_t>(source_length));
        if (copy != stack_copy)
            std::free(copy);
        return done;
    }
    if (!splice(pos, count, source_length))
        return false;
    // m_data is read again here, since the splice may have replaced the block.
    if (source_length > 0)
        memcpy(m_data + pos, source, static_cast<size_t>(source_length));
    return true;
}

bool String::replace_cstr(int32_t pos, int32_t count, const char* text)
{
    return replace_bytes(pos, count, text, text ? static_cast<int32_t>(strlen(text)) : 0);
}

bool String::splice_wide(int32_t index, int32_t count, int32_t new_count)
{
    // Unit index 3 is byte 6; the sum is kept in 64 bits so that a large index is refused instead
    // of wrapping into the text.
    int64_t pos = int64_t(index) * 2;
    if (pos < 0 || pos > m_length)
        return false;
    // TO_END is passed on undoubled and larger counts are capped to it, so "the rest" keeps its
    // meaning in bytes.
    int64_t bytes = count == TO_END ? TO_END : int64_t(count) * 2;
    if (bytes > TO_END)
        bytes = TO_END;
    int64_t new_bytes = int64_t(new_count) * 2;
    if (new_bytes > INT32_MAX)
        memory_throw_bad_alloc(static_cast<size_t>(new_bytes));
    // Keeps very negative counts negative: INT32_MIN doubled would become 0 in a plain cast.
    if (bytes < INT32_MIN)
        bytes = INT32_MIN;
    if (new_bytes < INT32_MIN)
        new_bytes = INT32_MIN;
    return splice(static_cast<int32_t>(pos), static_cast<int32_t>(bytes), static_cast<int32_t>(new_bytes));
}

bool String::insert_wide(const char16_t* text, int32_t index)
{
    return insert_wide_n(text, index, TO_END);
}

bool String::insert_wide_char(char16_t unit, int32_t index)
{
    CV_TEXT_APPENDS(wide);
    if (!splice_wide(index, 0, 1))
        return false;
    memcpy(m_data + 2 * index, &unit, 2);
    return true;
}

bool String::insert_wide_n(const char16_t* text, int32_t index, int32_t n)
{
    CV_TEXT_APPENDS(wide);
    int32_t units = 0;
    // Stops at the terminator or after n units, whichever comes first. A null text counts 0 units,
    // which splice_wide then refuses.
    while (text && units < n && text[units])
        ++units;
    if (!splice_wide(index, 0, units))
        return false;
    // The text is read after the splice, so it must not lie in this String; replace_bytes is the
    // function that allows for that.
    memcpy(m_data + 2 * index, text, static_cast<size_t>(units) * 2);
    return true;
}

bool String::insert_fill(uint8_t value, int32_t count, int32_t pos)
{
    // A count of 0 or less is refused here, so the size given to memset is positive.
    if (!splice(pos, 0, count))
        return false;
    memset(m_data + pos, value, static_cast<size_t>(count));
    return true;
}

bool String::insert_string_part(int32_t pos, const String& other, int32_t n)
{
    CV_TEXT_APPENDS_STRING(other);
    int32_t count = n < other.m_length ? n : other.m_length;
    if (count <= 0)
        return false;
    // other may be this String: replace_bytes notices a source in its own bytes and copies it
    // first.
    return replace_bytes(pos, 0, other.m_data, count);
}

char* String::insert_space(int32_t pos, int32_t n)
{
    if (!splice(pos, 0, n))
        return nullptr;
    // The gap's bytes are undefined for the caller until written.
    return m_data + pos;
}

bool String::prepend_cstrs(const char* text, ...)
{
    va_list more;
    va_start(more, text);
    bool done = prepend_cstrs_v(text, more);
    va_end(more);
    return done;
}

bool String::prepend_cstrs_v(const char* text, va_list more)
{
    CV_TEXT_APPENDS(narrow);
    return prepend_list(*this, text, more);
}

bool String::prepend_wcstrs(const char16_t* text, ...)
{
    va_list more;
    va_start(more, text);
    bool done = prepend_wcstrs_v(text, more);
    va_end(more);
    return done;
}

bool String::prepend_wcstrs_v(const char16_t* text, va_list more)
{
    CV_TEXT_APPENDS(wide);
    return prepend_list(*this, text, more);
}

// ---- Element access and copying out ----

char* String::pointer_at(int32_t i)
{
    // The terminator is not an element: an index equal to the length gives null.
    return i >= 0 && i < m_length ? m_data + i : nullptr;
}

const char* String::pointer_at(int32_t i) const
{
    return i >= 0 && i < m_length ? m_data + i : nullptr;
}

char16_t* String::wide_pointer_at(int32_t i)
{
    CV_TEXT_READS(wide);
    // An odd last byte belongs to no unit: 5 bytes have the indices 0 and 1.
    return i >= 0 && i < m_length / 2 ? reinterpret_cast<char16_t*>(m_data + 2 * i) : nullptr;
}

const char16_t* String::wide_pointer_at(int32_t i) const
{
    CV_TEXT_READS(wide);
    return i >= 0 && i < m_length / 2 ? reinterpret_cast<const char16_t*>(m_data + 2 * i) : nullptr;
}

uint8_t String::byte_at(int32_t i) const
{
    // Out of range gives 0, the same as a stored zero byte.
    return i >= 0 && i < m_length ? static_cast<uint8_t>(m_data[i]) : 0;
}

char16_t String::wide_at(int32_t i) const
{
    CV_TEXT_READS(wide);
    if (i < 0 || i >= m_length / 2)
        return 0;
    char16_t unit;
    memcpy(&unit, m_data + 2 * i, 2);
    return unit;
}

bool String::set_byte_at(int32_t i, uint8_t value)
{
    if (i < 0 || i >= m_length)
        return false;
    m_data[i] = static_cast<char>(value);
    return true;
}

bool String::set_wide_at(int32_t i, char16_t value)
{
    CV_TEXT_READS(wide);
    if (i < 0 || i >= m_length / 2)
        return false;
    memcpy(m_data + 2 * i, &value, 2);
    return true;
}

char& String::operator[](int32_t i)
{
    // Unlike byte_at and pointer_at, a bad index is a fatal error here, as a reference has no
    // value for "none".
    if (i < 0 || i >= m_length)
        internal_fatal_error_raise("cv_core", 20419);
    return m_data[i];
}

const char& String::operator[](int32_t i) const
{
    if (i < 0 || i >= m_length)
        internal_fatal_error_raise("cv_core", 20419);
    return m_data[i];
}

bool String::contains_pointer(const void* p) const
{
    auto address = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(m_data);
    // Only the text itself counts; an address at the terminator or in the spare room gives false.
    return m_data && address >= start && address < start + static_cast<uintptr_t>(m_length);
}

bool String::range_invalid(int32_t pos, int32_t count) const
{
    // The sum is taken in 64 bits, so a large pos and count cannot wrap into a valid range.
    return count < 1 || pos < 0 || int64_t(pos) + count > m_length;
}

bool String::read_bytes_at(void* destination, int32_t pos, int32_t count) const
{
    // All or nothing: a range that reaches past the end copies no byte, where copy_to takes what
    // there is.
    if (range_invalid(pos, count) || !destination)
        return false;
    memcpy(destination, m_data + pos, static_cast<size_t>(count));
    return true;
}

bool String::copy_to(void* destination, int32_t n) const
{
    int32_t count = n < m_length ? n : m_length;
    if (!destination || count <= 0)
        return false;
    memcpy(destination, m_data, static_cast<size_t>(count));
    return true;
}

bool String::copy_to_wide(char16_t* destination, int32_t units) const
{
    CV_TEXT_READS(wide);
    if (!destination)
        return false;
    int32_t count = units < m_length / 2 ? units : m_length / 2;
    if (count < 0)
        count = 0;
    if (count > 0)
        memcpy(destination, m_data, static_cast<size_t>(count) * 2);
    // Written in addition to the copied units, so the destination needs room for units + 1.
    destination[count] = 0;
    return true;
}

// ---- Extraction ----

String String::mid(int32_t pos, int32_t count) const
{
    String result;
    CV_TEXT_COPIES_IN(result, *this);
    // Moving the start does not shorten the count: mid(-2, 3) of "abcdef" gives "abc".
    if (pos < 0)
        pos = 0;
    if (pos < m_length && count > 0) {
        if (count > m_length - pos)
            count = m_length - pos;
        result.assign_exact(m_data + pos, count);
    }
    return result;
}

String String::mid_wide(int32_t pos, int32_t count) const
{
    CV_TEXT_READS(wide);
    String result;
    CV_TEXT_COPIES_IN(result, *this);
    const int32_t units = m_length / 2;
    if (pos < 0)
        pos = 0;
    if (pos < units && count > 0) {
        if (count > units - pos)
            count = units - pos;
        result.assign_exact(m_data + 2 * pos, count * 2);
    }
    return result;
}

bool String::mid_into(String& target, int32_t count, int32_t pos) const
{
    // count comes before pos here, the other way round from mid. When the target is this String,
    // the range is cut out in place.
    if (&target == this)
        return target.keep_range(pos, count);
    target = mid(pos, count);
    return target.m_length > 0;
}

bool String::mid_wide_into(String& target, int32_t count, int32_t pos) const
{
    if (&target == this)
        return target.keep_range_wide(pos, count);
    target = mid_wide(pos, count);
    return target.m_length > 0;
}

bool String::keep_range(int32_t pos, int32_t count)
{
    // A start below 0 counts as 0, as in mid: the String keeps what mid would give.
    if (pos < 0)
        pos = 0;
    if (count <= 0 || pos >= m_length) {
        clear();
        return false;
    }
    // The end is cut first, because removing the front would shift it. For "abcdef" with pos 2 and
    // count 3 the end is 5: "abcde" remains, then "cde".
    const int64_t end = int64_t(pos) + count;
    if (end < m_length)
        splice(static_cast<int32_t>(end), TO_END, 0);
    if (pos > 0)
        splice(0, pos, 0);
    return m_length > 0;
}

bool String::keep_range_wide(int32_t pos, int32_t count)
{
    CV_TEXT_READS(wide);
    if (pos < 0)
        pos = 0;
    const int32_t units = m_length / 2;
    if (count <= 0 || pos >= units) {
        clear();
        return false;
    }
    // A range that reaches the last unit must also lose an odd byte behind it: 7 bytes are 3
    // units, and byte 6 is cut.
    const int64_t end = int64_t(pos) + count;
    if (end < units)
        splice(static_cast<int32_t>(end * 2), TO_END, 0);
    else if (m_length % 2)
        splice(units * 2, TO_END, 0);
    if (pos > 0)
        splice(0, pos * 2, 0);
    return m_length > 0;
}

// ---- Transfer of ownership ----

void String::take(String& other)
{
    // Without this test the String would free its own block and then lose track of it.
    if (&other == this)
        return;
    if (m_data)
        std::free(m_data);
    m_data = other.m_data;
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    other.m_data = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
#ifdef CV_TEXT_FORMS
    m_form = other.m_form;
    m_form_site = other.m_form_site;
    other.m_form = TextForm::bytes;
#endif
}

void String::move_assign(String& other)
{
    // Must come before clear, which would otherwise destroy the text being moved.
    if (&other == this)
        return;
    clear();
    take(other);
}

char* String::detach()
{
    // The caller now owns the block and has to release it with std::free. The length is gone
    // afterwards, so it must be read beforehand.
    char* block = m_data;
    m_data = nullptr;
    m_length = 0;
    m_capacity = 0;
#ifdef CV_TEXT_FORMS
    m_form = TextForm::bytes;
#endif
    return block;
}

void String::swap(String& a, String& b)
{
    // Only pointers change hands, so this needs no memory whatever the length.
    String temporary;
    temporary.take(a);
    a.take(b);
    b.take(temporary);
}

void String::adopt(void* block, int32_t n)
{
    // Given its own block, the String lets go of it first, or clear would free what is about to be
    // adopted.
    if (block == m_data && block)
        detach();
    clear();
    if (!block)
        return;
    // Ownership passes to the String in every case, so a block with no text is freed here.
    if (n <= 0) {
        std::free(block);
        return;
    }
    int64_t c = int64_t(n) + 2;
    if (!fits(c)) {
        // Freed before the throw, as the caller no longer owns it.
        std::free(block);
        memory_throw_bad_alloc(static_cast<size_t>(c));
    }
    // The block is resized to make room for the terminator and may move, so the caller's old
    // pointer must not be used again.
    m_data = static_cast<char*>(memory_reallocate(block, static_cast<size_t>(c)));
    m_length = n;
    m_capacity = static_cast<int32_t>(c);
    terminate();
}

void String::adopt_wide(void* block, int32_t units)
{
    int64_t n = int64_t(units) * 2;
    if (n > INT32_MAX) {
        std::free(block);
        memory_throw_bad_alloc(static_cast<size_t>(n));
    }
    adopt(block, static_cast<int32_t>(n));
}

// ---- Width conversions in place ----

char16_t* String::widen()
{
    CV_TEXT_READS(narrow);
    CV_TEXT_MAKES(wide);
    const int32_t length = m_length;
    if (length <= 0)
        return nullptr;
    if (int64_t(length) * 2 > INT32_MAX)
        memory_throw_bad_alloc(static_cast<size_t>(length) * 2);
    set_length(length * 2);
    // Runs from the end: byte i goes to 2 * i, which is never below i, so bytes not yet read stay
    // intact. "ab" becomes 61 00 62 00; each unit has the value of its byte, with no code page
    // involved.
    for (int32_t i = length - 1; i >= 0; --i) {
        m_data[2 * i + 1] = 0;
        m_data[2 * i] = m_data[i];
    }
    return reinterpret_cast<char16_t*>(m_data);
}

char* String::narrow()
{
    CV_TEXT_READS(wide);
    CV_TEXT_MAKES(narrow);
    if (m_length <= 0)
        return nullptr;
    String result;
    // Rounds up, so an odd last byte is kept: 5 bytes give 3. narrow_copy rounds down and drops
    // it.
    const int32_t n = (m_length + 1) / 2;
    result.set_length(n);
    // Keeps the low byte of each unit; 0x0141 becomes 0x41.
    for (int32_t i = 0; i < n; ++i)
        result.m_data[i] = m_data[2 * i];
    take(result);
    return m_data;
}

void String::narrow_copy(String& target) const
{
    CV_TEXT_READS(wide);
    CV_TEXT_MAKES_IN(target, narrow);
    const int32_t n = m_length / 2;
    // In place this runs forwards: the byte read at 2 * i has not been overwritten yet, and the
    // length is cut only after the last read.
    if (&target == this) {
        for (int32_t i = 0; i < n; ++i)
            target.m_data[i] = target.m_data[2 * i];
        target.set_length(n);
        return;
    }
    // Null means that there was no whole unit; the target has already been cleared.
    if (!target.set_length(n))
        return;
    for (int32_t i = 0; i < n; ++i)
        target.m_data[i] = m_data[2 * i];
}

void String::swap_byte_pairs()
{
    // Exchanges the byte order of UTF-16 text. An odd last byte stays where it is, and a second
    // call restores the original.
    for (int32_t i = 0; i + 1 < m_length; i += 2) {
        char first = m_data[i];
        m_data[i] = m_data[i + 1];
        m_data[i + 1] = first;
    }
}
