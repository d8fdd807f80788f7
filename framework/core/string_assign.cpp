/*
 * Gives a String new content, or lengthens it, from byte runs, C strings, UTF-16 texts, other
 * Strings, lists, arrays and numbers. Stored lengths count bytes, so the wide forms measure in
 * units, double the count and then share the byte paths. Methods that take several pieces settle
 * the lengths first, add them in 64 bits, resize once and copy the pieces one behind the other. A
 * length of 0x7fffffff asks for a zero-terminated text to be measured, and it has to be resolved
 * before arithmetic is done with it. The try_ forms report failure through their result and leave
 * the String empty in that case.
 */
#include "framework/containers/deque.h"
#include "framework/core/memory.h"
#include "framework/core/memory_stream.h"
#include "framework/core/string.h"
#include "framework/core/string_internal.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

// Assignment, appending and the concatenation operators, all built on the storage rules of string.cpp:
// the plain assignments and appends go through replace_bytes (geometric growth), the exact forms
// through set_length_exact, the list forms through one set_length for all pieces.

namespace {

// Equal to INT32_MAX. As a length argument it means "measure up to the zero"; assign_bytes also
// passes it to replace_bytes as the count of old bytes to replace, so that the whole old content
// goes.
constexpr int32_t STRING_ASSIGN_TO_END = 0x7fffffff;

// strlen with a result that fits the 32-bit lengths used here. Null counts as an empty text, which
// lets the callers pass optional texts without a check of their own.
int32_t narrow_length(const char* text)
{
    if (!text)
        return 0;
    size_t n = strlen(text);
    if (n > static_cast<size_t>(INT32_MAX))
        memory_throw_bad_alloc(n);
    return static_cast<int32_t>(n);
}

// Bytes of a count of UTF-16 units; a count a 32-bit length cannot hold is memory that cannot be had.
int32_t wide_bytes(int64_t units)
{
    // The doubling is done in 64 bits: 0x40000000 units give 2147483648 bytes, one more than
    // INT32_MAX, which a 32-bit product could not show. The result is even, so it can never be
    // mistaken for STRING_ASSIGN_TO_END, which is odd.
    int64_t bytes = units * 2;
    if (bytes > INT32_MAX)
        memory_throw_bad_alloc(static_cast<size_t>(bytes));
    return static_cast<int32_t>(bytes < 0 ? 0 : bytes);
}

// Narrows a sum of lengths that the caller has already added in 64 bits. Widen at least one
// operand before the first addition, as in int64_t(old_length) + na + nb; otherwise the overflow
// happens before this check sees it.
int32_t checked_sum(int64_t total)
{
    if (total > INT32_MAX)
        memory_throw_bad_alloc(static_cast<size_t>(total));
    return static_cast<int32_t>(total);
}

// Assigns the texts of a null-terminated list of C strings with one length change.
template <typename Ch> void assign_list(String& s, const Ch* first, va_list more)
{
    // The list is walked twice, first to add up the byte lengths and then to copy, so both walks
    // have to see the same texts. The copy is skipped when set_length gives no buffer.
    char* out = s.set_length(checked_sum(string_internal::cstr_list_bytes(first, more)));
    if (out)
        string_internal::cstr_list_copy(out, first, more);
}

// Appends the texts of such a list with one length change.
template <typename Ch> void append_list(String& s, const Ch* first, va_list more)
{
    const int64_t total = string_internal::cstr_list_bytes(first, more);
    // With nothing to add, the String is left as it is, without a resize.
    if (total <= 0)
        return;
    const int32_t old_length = s.length();
    // The old length is read before the resize and added to the returned start, so out points just
    // behind the old text even if the block has moved.
    char* out = s.set_length(checked_sum(total + old_length)) + old_length;
    string_internal::cstr_list_copy(out, first, more);
}

// Appends the texts of a null-terminated array of C strings with one length change and room to spare.
template <typename Ch> void append_array(String& s, const Ch* const* array)
{
    if (!array)
        return;
    const int64_t total = string_internal::cstr_array_bytes(array);
    if (total <= 0)
        return;
    const int32_t old_length = s.length();
    // The 1024 goes to set_length_grow as the spare room, which helps when arrays are appended
    // again and again; append_list asks for the bare length instead.
    char* out = s.set_length_grow(checked_sum(total + old_length), 1024) + old_length;
    string_internal::cstr_array_copy(out, array);
}

// Appends two byte runs with a single resize. When one of them is null or empty, the other goes
// through append_bytes alone, so memcpy is never given a null pointer here.
void append_two_pieces(String& target, const void* a, int32_t na, const void* b, int32_t nb)
{
    if (na <= 0 || !a) {
        target.append_bytes(b, nb);
        return;
    }
    if (nb <= 0 || !b) {
        target.append_bytes(a, na);
        return;
    }
    int32_t old_length = target.length();
    char* out = target.set_length(checked_sum(int64_t(old_length) + na + nb));
    memcpy(out + old_length, a, static_cast<size_t>(na));
    // The second piece starts where the first ended: with an old length of 3, na 4 and nb 2, a
    // fills bytes 3 to 6, b fills bytes 7 and 8, and the new length is 9.
    memcpy(out + old_length + na, b, static_cast<size_t>(nb));
}

// The length in units (1 or 2 bytes) of a zero-terminated text that may not be readable, read through
// the kernel so that a bad address gives an error instead of a fault: -1 when a byte before the zero
// cannot be read. Where the kernel refuses such reads to this process, the text is measured directly.
int64_t guarded_text_units(const void* text, int unit_size)
{
    // Also the alignment of the reads. A text that starts 4000 bytes into a 4096-byte page is read
    // as 96 bytes first, then in whole chunks from the next page on.
    constexpr size_t CHUNK = 4096;
    const auto start = reinterpret_cast<uintptr_t>(text);
    unsigned char chunk[CHUNK];
    unsigned char carry = 0; // the first byte of a two-byte unit that straddles two chunks
    int64_t offset = 0;
    const pid_t self = getpid();
    for (;;) {
        uintptr_t address = start + static_cast<uintptr_t>(offset);
        // Never cross a page in one read, so a read either succeeds whole or fails whole.
        size_t length = CHUNK - (address % CHUNK);
        iovec local { chunk, length };
        iovec remote { reinterpret_cast<void*>(address), length };
        // The kernel copies from this process into chunk. A bad address makes the call fail with
        // EFAULT, where a plain read of the same address would raise a signal.
        ssize_t got = process_vm_readv(self, &local, 1, &remote, 1, 0);
        // Only EFAULT says that the text is unreadable. Any other error says that the call itself
        // is not available, and then the fallback below reads the text without a guard.
        if (got < 0) {
            if (errno == EFAULT)
                return -1;
            // No guard available here: measure directly.
            if (unit_size == 1)
                return static_cast<int64_t>(strlen(static_cast<const char*>(text)));
            return wcstr_length(static_cast<const char16_t*>(text));
        }
        // offset counts bytes from the start of the text and goes on across chunks, so a read that
        // returns fewer bytes than asked is simply continued from where it stopped.
        for (size_t i = 0; i < static_cast<size_t>(got); ++i, ++offset) {
            if (unit_size == 1) {
                if (chunk[i] == 0)
                    return offset;
            } else if (offset % 2 == 0) {
                // Even offsets hold the first byte of a unit and odd ones the second; only a pair
                // of zeros ends the text. For the bytes 41 00 00 00 the zero at offset 1 is passed
                // over because carry is 0x41, and offset 3 returns 3 / 2 = 1 unit.
                carry = chunk[i];
            } else if (carry == 0 && chunk[i] == 0) {
                return offset / 2;
            }
        }
        // Ends the walk through a text too long for a String. The returned value is above
        // INT32_MAX, which the callers test for and refuse.
        if (offset / unit_size > INT32_MAX)
            return offset / unit_size;
    }
}

// An empty text counts as ending in a break, so that append_cstr_as_line does not put a blank line
// in front of the first line.
bool text_ends_in_line_break(const String& text)
{
    if (text.length() == 0)
        return true;
    uint8_t last = text.byte_at(text.length() - 1);
    return last == '\r' || last == '\n';
}

// The same rule in UTF-16 units, for append_wcstr_as_line.
bool wide_text_ends_in_line_break(const String& text)
{
    if (text.length_wide() == 0)
        return true;
    char16_t last = text.wide_at(text.length_wide() - 1);
    return last == u'\r' || last == u'\n';
}

} // namespace

// ---- Construction from lists ----

String string_from_cstrs(const char* text, ...)
{
    // The arguments must end with a null of pointer type, since a plain integer 0 passed through
    // an ellipsis need not have the size of a pointer. The same holds for the other variadic list
    // methods here.
    String result;
    va_list more;
    va_start(more, text);
    result.assign_cstrs_v(text, more);
    va_end(more);
    return result;
}

String string_from_wcstrs(const char16_t* text, ...)
{
    String result;
    va_list more;
    va_start(more, text);
    result.assign_wcstrs_v(text, more);
    va_end(more);
    return result;
}

// ---- Assignment ----

String& String::operator=(const String& other)
{
    CV_TEXT_COPIES(other);
    assign(other);
    return *this;
}

void String::assign(const String& other)
{
    CV_TEXT_COPIES(other);
    // Assigning a String to itself would change nothing, so it returns before any storage work.
    if (&other == this)
        return;
    assign_bytes(other.m_data, other.m_length);
}

// Replaces the content by n bytes, which may include zeros when n is a real count. A null source
// or a count of 0 or below clears the String.
void String::assign_bytes(const void* source, int32_t n)
{
    CV_TEXT_MAKES(bytes);
    if (n <= 0 || !source) {
        clear();
        return;
    }
    // Must come before the overlap test, since keep_range needs a real count. A text measured this
    // way can turn out empty, hence the second check of n.
    if (n == STRING_ASSIGN_TO_END)
        n = narrow_length(static_cast<const char*>(source));
    if (n <= 0) {
        clear();
        return;
    }
    // The source is part of this String's own text, so the wanted range is kept in place instead
    // of being copied from a block that is being rewritten. For "hello world", assigning 5 bytes
    // from offset 6 becomes keep_range(6, 5) and leaves "world".
    if (contains_pointer(source)) {
        keep_range(static_cast<int32_t>(static_cast<const char*>(source) - m_data), n);
        return;
    }
    replace_bytes(0, STRING_ASSIGN_TO_END, source, n);
}

// An empty other leaves the present content alone, where assign would clear it.
void String::assign_if_not_empty(const String& other)
{
    if (other.m_length > 0)
        assign(other);
}

void String::assign_cstr_bounded(const char* text, int32_t n)
{
    CV_TEXT_MAKES(narrow);
    if (!text || n <= 0) {
        clear();
        return;
    }
    // strnlen looks at no more than n bytes, so the text needs no terminating zero when it fills
    // all n. A zero found earlier ends it.
    assign_bytes(text, static_cast<int32_t>(strnlen(text, static_cast<size_t>(n))));
}

// Takes the part of text in front of the first ch: "key=value" with '=' gives "key". When text is
// null or ch does not occur, the result is false and the old content stays. If ch is the first
// character, the String is cleared and the result is true.
bool String::assign_up_to_char(const char* text, char ch)
{
    CV_TEXT_MAKES(narrow);
    if (!text)
        return false;
    // A ch of 0 stands for the end of the text, so the whole text is taken.
    const char* end = ch ? strchr(text, ch) : text + strlen(text);
    if (!end)
        return false;
    assign_bytes(text, static_cast<int32_t>(end - text));
    return true;
}

void String::assign_first_line(const char* text)
{
    CV_TEXT_MAKES(narrow);
    if (!text) {
        clear();
        return;
    }
    // strcspn counts the bytes before the first CR or LF, or up to the zero when there is neither.
    // "one\r\ntwo" gives 3 and thus "one"; a text that starts with a break gives an empty String.
    assign_bytes(text, static_cast<int32_t>(strcspn(text, "\r\n")));
}

void String::assign_wide(const char16_t* text, int32_t units)
{
    CV_TEXT_MAKES(wide);
    if (!text || units <= 0) {
        clear();
        return;
    }
    // Measured before wide_bytes, which would otherwise double the marker and report it as memory
    // that cannot be had.
    if (units == STRING_ASSIGN_TO_END)
        units = wcstr_length(text);
    assign_bytes(text, wide_bytes(units));
}

// Turns each byte into one UTF-16 unit with the same number, without decoding a code page or
// UTF-8. A two-byte UTF-8 character therefore becomes two units.
void String::assign_widened(const char* text, int32_t n)
{
    CV_TEXT_MAKES(wide);
    if (!text || n <= 0) {
        clear();
        return;
    }
    if (n == STRING_ASSIGN_TO_END)
        n = narrow_length(text);
    if (n <= 0) {
        clear();
        return;
    }
    // Writing in place would destroy input not yet read: the unit for byte 0 already covers byte
    // 1. The text is widened into a separate String, whose block this one then takes over; the
    // inner call sees a foreign source and so does not recurse again.
    if (contains_pointer(text)) {
        String converted;
        converted.assign_widened(text, n);
        take(converted);
        return;
    }
    char* out = set_length_exact(wide_bytes(n));
    // Low byte first, then a zero high byte, which is the little-endian unit: "Hi" becomes 48 00
    // 69 00.
    for (int32_t i = 0; i < n; ++i) {
        out[2 * i] = text[i];
        out[2 * i + 1] = 0;
    }
}

void String::assign_widened_cstr(const char* text)
{
    CV_TEXT_MAKES(wide);
    assign_widened(text, STRING_ASSIGN_TO_END);
}

// Like assign_bytes in its handling of null, empty and unmeasured sources, but it sizes the
// storage through set_length_exact, without the growth reserve of replace_bytes. It suits texts
// that will not be appended to afterwards.
void String::assign_exact(const void* source, int32_t n)
{
    CV_TEXT_MAKES(bytes);
    if (!source || n <= 0) {
        clear();
        return;
    }
    if (n == STRING_ASSIGN_TO_END)
        n = narrow_length(static_cast<const char*>(source));
    if (n <= 0) {
        clear();
        return;
    }
    memcpy(set_length_exact(n), source, static_cast<size_t>(n));
}

void String::assign_cstr_exact(const char* text)
{
    CV_TEXT_MAKES(narrow);
    assign_exact(text, STRING_ASSIGN_TO_END);
}

void String::assign_string_exact(const String& other)
{
    CV_TEXT_COPIES(other);
    // The content is already right, so only the capacity is left to bring into line with the exact
    // form.
    if (&other == this) {
        compact();
        return;
    }
    assign_exact(other.m_data, other.m_length);
}

void String::assign_wcstr_exact(const char16_t* text)
{
    CV_TEXT_MAKES(wide);
    assign_exact(text, wide_bytes(wcstr_length(text)));
}

void String::assign_wide_exact(const char16_t* text, int32_t units)
{
    CV_TEXT_MAKES(wide);
    if (!text || units <= 0) {
        clear();
        return;
    }
    if (units == STRING_ASSIGN_TO_END)
        units = wcstr_length(text);
    assign_exact(text, wide_bytes(units));
}

// Returns false only when the storage for n bytes cannot be had. A null or empty source is a
// success that leaves the String empty, and a source inside this String's own block needs no new
// storage at all.
bool String::try_assign_bytes(const void* source, int32_t n)
{
    CV_TEXT_MAKES(bytes);
    if (!source || n <= 0) {
        clear();
        return true;
    }
    if (n == STRING_ASSIGN_TO_END)
        n = narrow_length(static_cast<const char*>(source));
    if (n <= 0) {
        clear();
        return true;
    }
    if (contains_pointer(source)) {
        keep_range(static_cast<int32_t>(static_cast<const char*>(source) - m_data), n);
        return true;
    }
    char* out = try_set_length_tight(n);
    // The old content is given up on failure, so a caller that gets false finds an empty String
    // and not the previous text.
    if (!out) {
        clear();
        return false;
    }
    memcpy(out, source, static_cast<size_t>(n));
    return true;
}

bool String::try_assign(const String& other)
{
    CV_TEXT_COPIES(other);
    if (&other == this)
        return true;
    return try_assign_bytes(other.m_data, other.m_length);
}

bool String::try_assign_cstr(const char* text)
{
    CV_TEXT_MAKES(narrow);
    // A text that cannot be read counts as empty instead of ending the program.
    int64_t n = text ? guarded_text_units(text, 1) : 0;
    // Longer than a 32-bit length can hold, so it is refused before the cast below could cut the
    // number. An unreadable text (-1) is passed on as length 0 instead and gives true with an
    // empty String.
    if (n > INT32_MAX) {
        clear();
        return false;
    }
    return try_assign_bytes(text, n < 0 ? 0 : static_cast<int32_t>(n));
}

bool String::try_assign_wcstr(const char16_t* text)
{
    CV_TEXT_MAKES(wide);
    int64_t units = text ? guarded_text_units(text, 2) : 0;
    // units is 64 bits wide, so the doubling cannot overflow here. A result of -1 passes this test
    // and becomes length 0 in the call below.
    if (units * 2 > INT32_MAX) {
        clear();
        return false;
    }
    return try_assign_bytes(text, units < 0 ? 0 : static_cast<int32_t>(units * 2));
}

// Joins two byte runs into the new content. If one is null or empty, the other is assigned through
// assign_bytes and so gets the growing storage; only a real join of two pieces uses
// set_length_exact.
void String::assign_concat(const void* source1, int32_t n1, const void* source2, int32_t n2)
{
    CV_TEXT_MAKES(bytes);
    if (!source1 || n1 <= 0) {
        assign_bytes(source2, n2 < 0 ? 0 : n2);
        return;
    }
    if (!source2 || n2 <= 0) {
        assign_bytes(source1, n1);
        return;
    }
    char* out = set_length_exact(checked_sum(int64_t(n1) + n2));
    memcpy(out, source1, static_cast<size_t>(n1));
    memcpy(out + n1, source2, static_cast<size_t>(n2));
}

void String::assign_concat_strings(const String& a, const String& b)
{
    CV_TEXT_READS_PAIR(a, b);
    CV_TEXT_COPIES(a.form() != TextForm::bytes ? a : b);
    // The exact capacity holds also when one piece is empty.
    const int32_t na = a.m_length;
    const int32_t nb = b.m_length;
    // Both lengths are at most INT32_MAX, so their 64-bit sum is exact and checked_sum decides
    // whether a String can hold it.
    const int32_t total = checked_sum(int64_t(na) + nb);
    if (total <= 0) {
        clear();
        return;
    }
    char* out = set_length_exact(total);
    // An empty String may have no block, so its null m_data is kept away from memcpy by testing
    // each length.
    if (na > 0)
        memcpy(out, a.m_data, static_cast<size_t>(na));
    if (nb > 0)
        memcpy(out + na, b.m_data, static_cast<size_t>(nb));
}

void String::assign_concat_string_cstr(const String& a, const char* text)
{
    CV_TEXT_READS_IN(a, narrow);
    CV_TEXT_MAKES(narrow);
    // A null text measures as 0, so the result is then a copy of a alone.
    assign_concat(a.m_data, a.m_length, text, narrow_length(text));
}

void String::assign_concat_cstr_string(const char* text, const String& a)
{
    CV_TEXT_READS_IN(a, narrow);
    CV_TEXT_MAKES(narrow);
    assign_concat(text, narrow_length(text), a.m_data, a.m_length);
}

void String::assign_concat_cstr(const char* text1, const char* text2)
{
    CV_TEXT_MAKES(narrow);
    assign_concat(text1, narrow_length(text1), text2, narrow_length(text2));
}

void String::assign_concat_string_wcstr(const String& a, const char16_t* text)
{
    CV_TEXT_READS_IN(a, wide);
    CV_TEXT_MAKES(wide);
    // The wide joins hand byte counts to assign_concat, which knows nothing of units; a 3-unit
    // text arrives as 6 bytes.
    assign_concat(a.m_data, a.m_length, text, wide_bytes(wcstr_length(text)));
}

void String::assign_concat_wcstr_string(const char16_t* text, const String& a)
{
    CV_TEXT_READS_IN(a, wide);
    CV_TEXT_MAKES(wide);
    assign_concat(text, wide_bytes(wcstr_length(text)), a.m_data, a.m_length);
}

void String::assign_concat_wcstrs(const char16_t* text1, const char16_t* text2)
{
    CV_TEXT_MAKES(wide);
    assign_concat(text1, wide_bytes(wcstr_length(text1)), text2, wide_bytes(wcstr_length(text2)));
}

void String::assign_cstrs(const char* text, ...)
{
    va_list more;
    va_start(more, text);
    assign_cstrs_v(text, more);
    va_end(more);
}

void String::assign_cstrs_v(const char* text, va_list more)
{
    CV_TEXT_MAKES(narrow);
    assign_list(*this, text, more);
}

void String::assign_wcstrs(const char16_t* text, ...)
{
    va_list more;
    va_start(more, text);
    assign_wcstrs_v(text, more);
    va_end(more);
}

void String::assign_wcstrs_v(const char16_t* text, va_list more)
{
    CV_TEXT_MAKES(wide);
    assign_list(*this, text, more);
}

void String::assign_cstr_array(const char* const* array)
{
    CV_TEXT_MAKES(narrow);
    // The old content is dropped first, because append_array returns early for a null array or one
    // without text and would otherwise leave it standing. The array's texts must not lie in this
    // String for the same reason.
    empty();
    append_cstr_array(array);
}

void String::assign_wcstr_array(const char16_t* const* array)
{
    CV_TEXT_MAKES(wide);
    empty();
    append_wcstr_array(array);
}

namespace {

// Joins the elements into a stream and hands its buffer to target at the end, so target stays
// untouched while the list is read. The separator follows the last element too: "a" and "b" with
// ", " give "a, b, ".
void assign_joined_in_order(String& target, const Deque<String>& list, const char* separator, bool reverse)
{
    // Deque's element access is not const, though reading changes nothing.
    auto& elements = const_cast<Deque<String>&>(list);
    const int32_t separator_length = narrow_length(separator);
    const int32_t count = elements.count();
    MemoryStream joined;
    for (int32_t i = 0; i < count; ++i) {
        // In reverse order a list of 3 is read at indexes 2, 1 and 0.
        const String& element = *elements.at(reverse ? count - 1 - i : i);
        joined.write(element.data(), element.length());
        joined.write(separator, separator_length);
    }
    target.take(joined.buffer());
}

} // namespace

void String::assign_joined(const Deque<String>& list, const char* separator)
{
    CV_TEXT_MAKES(narrow);
    assign_joined_in_order(*this, list, separator, false);
}

void String::assign_joined_reverse(const Deque<String>& list, const char* separator)
{
    CV_TEXT_MAKES(narrow);
    assign_joined_in_order(*this, list, separator, true);
}

// ---- Appending ----

void String::append(const String& other)
{
    CV_TEXT_APPENDS_STRING(other);
    append_bytes(other.m_data, other.m_length);
}

// Appending expressed as an edit: 0 old bytes are replaced at position m_length. The 0x7fffffff
// marker is not understood here, so n must be a real count.
void String::append_bytes_edit(const void* source, int32_t n)
{
    if (!source || n <= 0)
        return;
    replace_bytes(m_length, 0, source, n);
}

void String::append_two(const String& a, const String& b)
{
    CV_TEXT_READS_PAIR(a, b);
    CV_TEXT_APPENDS_STRING(a.form() != TextForm::bytes ? a : b);
    // Pieces that are this String itself are read after the resize: its old bytes are still in front.
    const int32_t na = a.m_length;
    const int32_t nb = b.m_length;
    // With one piece empty, a plain append of the other is enough; when both are empty, b is
    // appended and adds nothing.
    if (na <= 0 || nb <= 0) {
        append(na > 0 ? a : b);
        return;
    }
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + na + nb));
    // m_data is read again after the resize, so a piece that is this String follows its moved
    // block. With "ab" as this String and as a, and "c" as b, the length goes from 2 to 5 and the
    // text becomes "ababc".
    memcpy(out + old_length, a.m_data, static_cast<size_t>(na));
    memcpy(out + old_length + na, b.m_data, static_cast<size_t>(nb));
}

void String::append_string_cstr(const String& a, const char* text)
{
    CV_TEXT_READS_IN(a, narrow);
    CV_TEXT_APPENDS(narrow);
    const int32_t na = a.m_length;
    const int32_t nt = narrow_length(text);
    // Covers one or both pieces being empty, so the copies below run with two positive lengths.
    if (na <= 0 || nt <= 0) {
        if (na > 0)
            append(a);
        else
            append_bytes(text, nt);
        return;
    }
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + na + nt));
    memcpy(out + old_length, a.m_data, static_cast<size_t>(na));
    memcpy(out + old_length + na, text, static_cast<size_t>(nt));
}

// The counterpart of append_string_cstr with the text in front of the String.
void String::append_cstr_string(const char* text, const String& a)
{
    CV_TEXT_READS_IN(a, narrow);
    CV_TEXT_APPENDS(narrow);
    const int32_t na = a.m_length;
    const int32_t nt = narrow_length(text);
    if (na <= 0 || nt <= 0) {
        if (na > 0)
            append(a);
        else
            append_bytes(text, nt);
        return;
    }
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + na + nt));
    memcpy(out + old_length, text, static_cast<size_t>(nt));
    memcpy(out + old_length + nt, a.m_data, static_cast<size_t>(na));
}

void String::append_two_cstrs(const char* text1, const char* text2)
{
    CV_TEXT_APPENDS(narrow);
    append_two_pieces(*this, text1, narrow_length(text1), text2, narrow_length(text2));
}

void String::append_wide(const char16_t* text, int32_t units)
{
    CV_TEXT_APPENDS(wide);
    if (!text || units <= 0)
        return;
    // As in assign_wide, the marker is replaced by a real count before it is doubled.
    if (units == STRING_ASSIGN_TO_END)
        units = wcstr_length(text);
    append_bytes(text, wide_bytes(units));
}

// Appends one UTF-16 unit, a zero included. A character outside the basic plane takes two calls,
// one for each half of its surrogate pair.
void String::append_wide_char(char16_t unit)
{
    CV_TEXT_APPENDS(wide);
    append_bytes(&unit, 2);
}

void String::append_wide_pair(const char16_t* text, const String& a)
{
    CV_TEXT_READS_IN(a, wide);
    CV_TEXT_APPENDS(wide);
    const int32_t nt = wide_bytes(wcstr_length(text));
    // Fewer than 2 bytes cannot hold a whole unit, so such a String counts as empty.
    const int32_t na = a.m_length >= 2 ? a.m_length : 0;
    if (nt <= 0 || na <= 0) {
        if (na > 0)
            append(a);
        else
            append_bytes(text, nt);
        return;
    }
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + nt + na));
    memcpy(out + old_length, text, static_cast<size_t>(nt));
    memcpy(out + old_length + nt, a.m_data, static_cast<size_t>(na));
}

void String::append_wide_string_wcstr(const String& a, const char16_t* text)
{
    CV_TEXT_READS_IN(a, wide);
    CV_TEXT_APPENDS(wide);
    const int32_t nt = wide_bytes(wcstr_length(text));
    // The same minimum of one whole unit as in append_wide_pair; here the String goes in front of
    // the text.
    const int32_t na = a.m_length >= 2 ? a.m_length : 0;
    if (nt <= 0 || na <= 0) {
        if (na > 0)
            append(a);
        else
            append_bytes(text, nt);
        return;
    }
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + nt + na));
    memcpy(out + old_length, a.m_data, static_cast<size_t>(na));
    memcpy(out + old_length + na, text, static_cast<size_t>(nt));
}

void String::append_two_wcstrs(const char16_t* text1, const char16_t* text2)
{
    CV_TEXT_APPENDS(wide);
    append_two_pieces(*this, text1, wide_bytes(wcstr_length(text1)), text2, wide_bytes(wcstr_length(text2)));
}

void String::append_cstrs(const char* text, ...)
{
    va_list more;
    va_start(more, text);
    append_cstrs_v(text, more);
    va_end(more);
}

void String::append_cstrs_v(const char* text, va_list more)
{
    CV_TEXT_APPENDS(narrow);
    append_list(*this, text, more);
}

void String::append_wcstrs(const char16_t* text, ...)
{
    va_list more;
    va_start(more, text);
    append_wcstrs_v(text, more);
    va_end(more);
}

void String::append_wcstrs_v(const char16_t* text, va_list more)
{
    CV_TEXT_APPENDS(wide);
    append_list(*this, text, more);
}

void String::append_cstr_array(const char* const* array)
{
    CV_TEXT_APPENDS(narrow);
    append_array(*this, array);
}

void String::append_wcstr_array(const char16_t* const* array)
{
    CV_TEXT_APPENDS(wide);
    append_array(*this, array);
}

// Appends other and a CR LF pair; an empty other still adds the line break. Appending a String to
// itself works because n is taken before the resize and m_data after it.
void String::append_line(const String& other)
{
    CV_TEXT_APPENDS_STRING(other);
    const int32_t n = other.m_length;
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + n + 2)) + old_length;
    if (n > 0)
        memcpy(out, other.m_data, static_cast<size_t>(n));
    // out starts at the old end. With an old length of 3 and n 5, the new length is 10, CR lands
    // at byte 8 and LF at byte 9.
    out[n] = '\r';
    out[n + 1] = '\n';
}

void String::append_line_bytes(const void* source, int32_t n)
{
    // A null source or a negative count gives an empty line, just the break, while
    // append_bytes_edit would add nothing. n has to be settled before it enters the sum below.
    if (!source || n < 0)
        n = 0;
    else if (n == STRING_ASSIGN_TO_END)
        n = narrow_length(static_cast<const char*>(source));
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + n + 2)) + old_length;
    if (n > 0)
        memcpy(out, source, static_cast<size_t>(n));
    out[n] = '\r';
    out[n + 1] = '\n';
}

void String::append_line_wide(const char16_t* text, int32_t units)
{
    CV_TEXT_APPENDS(wide);
    if (!text || units < 0)
        units = 0;
    else if (units == STRING_ASSIGN_TO_END)
        units = wcstr_length(text);
    const int32_t bytes = wide_bytes(units);
    const int32_t old_length = m_length;
    // The break takes two units, hence 4 bytes where the narrow forms add 2.
    char* out = set_length(checked_sum(int64_t(old_length) + bytes + 4)) + old_length;
    if (bytes > 0)
        memcpy(out, text, static_cast<size_t>(bytes));
    const char16_t line_break[2] = { u'\r', u'\n' };
    // Copied as bytes because the old length may be odd, and then the target address is not
    // aligned for char16_t.
    memcpy(out + bytes, line_break, 4);
}

void String::append_line_wide_string(const String& a)
{
    CV_TEXT_READS_IN(a, wide);
    CV_TEXT_APPENDS(wide);
    const int32_t bytes = a.m_length;
    const int32_t old_length = m_length;
    char* out = set_length(checked_sum(int64_t(old_length) + bytes + 4)) + old_length;
    if (bytes > 0)
        memcpy(out, a.m_data, static_cast<size_t>(bytes));
    const char16_t line_break[2] = { u'\r', u'\n' };
    memcpy(out + bytes, line_break, 4);
}

// Puts the break in front of the new text and only where one is missing, so the result has no
// break at its end: "a" followed by "b" gives "a\r\nb". A null or empty text adds nothing, not
// even a break.
void String::append_cstr_as_line(const char* text)
{
    CV_TEXT_APPENDS(narrow);
    if (!text || !*text)
        return;
    if (!text_ends_in_line_break(*this))
        append_bytes("\r\n", 2);
    append_bytes(text, narrow_length(text));
}

void String::append_wcstr_as_line(const char16_t* text)
{
    CV_TEXT_APPENDS(wide);
    if (!text || !*text)
        return;
    if (!wide_text_ends_in_line_break(*this))
        append_wide(u"\r\n", 2);
    append_wide(text, wcstr_length(text));
}

void String::append_int(int32_t value)
{
    CV_TEXT_APPENDS(narrow);
    // The longest value, -2147483648, takes 11 characters and the zero, so snprintf never cuts the
    // text and n is its true length.
    char digits[16];
    int n = snprintf(digits, sizeof digits, "%" PRId32, value);
    append_bytes(digits, n);
}

void String::append_int64(int64_t value)
{
    CV_TEXT_APPENDS(narrow);
    // The longest value here has 20 characters, a sign and 19 digits, plus the zero.
    char digits[24];
    int n = snprintf(digits, sizeof digits, "%" PRId64, value);
    append_bytes(digits, n);
}

void String::append_int_wide(int32_t value)
{
    CV_TEXT_APPENDS(wide);
    char digits[16];
    int n = snprintf(digits, sizeof digits, "%" PRId32, value);
    char16_t units[16];
    // Decimal digits and the minus sign have the same numbers in ASCII and UTF-16, so a cast per
    // character is the whole conversion.
    for (int i = 0; i < n; ++i)
        units[i] = static_cast<char16_t>(digits[i]);
    append_bytes(units, n * 2);
}

void String::append_int32_raw(int32_t value)
{
    // Stores the value's 4 bytes in the machine's own order, not as digits. memcpy is used because
    // the end of the text need not be aligned for an int32_t.
    memcpy(append_space(4), &value, 4);
}

// Appends text in a field of width units filled up with fill. A text as wide as the field or wider
// is appended whole, never cut.
void String::append_wide_padded(const char16_t* text, int32_t width, char16_t fill, char align)
{
    CV_TEXT_APPENDS(wide);
    const int32_t units = wcstr_length(text);
    if (units >= width) {
        append_wide(text, units);
        return;
    }
    const int32_t padding = width - units;
    // 'a' centres the text, 'b' moves it to the right edge, and any other align leaves it at the
    // left. With width 10 and 5 units the padding is 5: 'a' puts 2 fills before and 3 after, 'b'
    // puts all 5 before.
    const int32_t before = align == 'a' ? padding / 2 : align == 'b' ? padding : 0;
    char* out = reinterpret_cast<char*>(append_space_wide(width));
    for (int32_t i = 0; i < width; ++i) {
        // Positions from before up to before + units take the text, the rest take fill.
        char16_t unit = i < before || i >= before + units ? fill : text[i - before];
        memcpy(out + 2 * i, &unit, 2);
    }
}

// ---- Operators ----

String operator+(const String& a, const String& b)
{
    // The sum is built in a fresh String, so neither operand is changed.
    String result;
    result.assign_concat_strings(a, b);
    return result;
}

String operator+(const String& a, const char* text)
{
    String result;
    result.assign_concat_string_cstr(a, text);
    return result;
}

String operator+(const String& a, char ch)
{
    CV_TEXT_READS_IN(a, narrow);
    String result;
    CV_TEXT_MAKES_IN(result, narrow);
    // The character is passed as a run of one byte, so a ch of 0 is appended as well and counts in
    // the length.
    result.assign_concat(a.data(), a.length(), &ch, 1);
    return result;
}

String operator+(const char* text, const String& a)
{
    String result;
    result.assign_concat_cstr_string(text, a);
    return result;
}

String operator+(char ch, const String& a)
{
    CV_TEXT_READS_IN(a, narrow);
    String result;
    CV_TEXT_MAKES_IN(result, narrow);
    result.assign_concat(&ch, 1, a.data(), a.length());
    return result;
}
