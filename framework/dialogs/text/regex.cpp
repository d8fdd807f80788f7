// Regex and RegexMatch over the 8-bit and 16-bit PCRE2 libraries. The two widths share one template
// that picks the library's functions through a traits record.

#include "framework/dialogs/text/regex.h"

// Compiles patterns and runs matches, searches and substitutions in either character width. Regex
// holds one compiled code as an untyped pointer, with m_wide telling which library made it. Its
// public calls pass that code to match_any, find_any or substitute_any, and these hand the PCRE2
// match data to RegexMatch::set, which owns it from then on. Nothing is found until compile or
// compile_wide has succeeded. Width 0 leaves pcre2.h without generic names, so the _8 and _16
// functions must be named in full; the define has to precede that include.
#define PCRE2_CODE_UNIT_WIDTH 0
#include "framework/core/code_page.h"

#include <algorithm>
#include <pcre2.h>

namespace {

// The code and match data come in as void pointers because Regex and RegexMatch store them
// untyped. The casts here are right only for pointers made by the 8-bit library.
struct Narrow {
    using Ch = char;
    using Code = pcre2_code_8;
    using Data = pcre2_match_data_8;
    using Context = pcre2_match_context_8;
    using Unit = PCRE2_UCHAR8;
    static constexpr bool wide = false;
    static Code* compile(const Ch* p, uint32_t o, int* e, PCRE2_SIZE* off)
    {
        return pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(p), PCRE2_ZERO_TERMINATED, o, e, off, nullptr);
    }
    static void code_free(void* c) { pcre2_code_free_8(static_cast<Code*>(c)); }
    // Sized from the pattern, so the offsets have a pair for the whole match and one for each
    // capture group.
    static Data* data_create(const void* c)
    {
        return pcre2_match_data_create_from_pattern_8(static_cast<const Code*>(c), nullptr);
    }
    static void data_free(void* d) { pcre2_match_data_free_8(static_cast<Data*>(d)); }
    // The limits make a pattern that backtracks too much end with an error code instead of running
    // on. A null return is usable: PCRE2 then matches with its built-in limits.
    static Context* context_create()
    {
        Context* context = pcre2_match_context_create_8(nullptr);
        if (context) {
            pcre2_set_match_limit_8(context, REGEX_MATCH_LIMIT);
            pcre2_set_depth_limit_8(context, REGEX_DEPTH_LIMIT);
        }
        return context;
    }
    static void context_free(Context* c) { pcre2_match_context_free_8(c); }
    static int match(
        const void* c, const Ch* s, PCRE2_SIZE n, PCRE2_SIZE start, uint32_t o, Data* d, Context* x)
    {
        return pcre2_match_8(
            static_cast<const Code*>(c), reinterpret_cast<PCRE2_SPTR8>(s), n, start, o, d, x);
    }
    // out_n works both ways: on entry the room in out, on return the length written or, on
    // overflow, the length needed. Both count code units, not bytes.
    static int substitute(const void* c, const Ch* s, PCRE2_SIZE n, PCRE2_SIZE start, uint32_t o, Data* d,
        Context* x, const Ch* r, PCRE2_SIZE rn, Ch* out, PCRE2_SIZE* out_n)
    {
        return pcre2_substitute_8(static_cast<const Code*>(c), reinterpret_cast<PCRE2_SPTR8>(s), n, start, o,
            d, x, reinterpret_cast<PCRE2_SPTR8>(r), rn, reinterpret_cast<Unit*>(out), out_n);
    }
    static Ch* room(String& s, int32_t units) { return s.try_set_length(units); }
    static void cut(String& s, int32_t units) { s.set_length(units); }
};

// Mirrors Narrow name for name, since the templates below reach the library only through these
// members; a member they use must exist in both records.
struct Wide {
    using Ch = char16_t;
    using Code = pcre2_code_16;
    using Data = pcre2_match_data_16;
    using Context = pcre2_match_context_16;
    using Unit = PCRE2_UCHAR16;
    static constexpr bool wide = true;
    static Code* compile(const Ch* p, uint32_t o, int* e, PCRE2_SIZE* off)
    {
        return pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(p), PCRE2_ZERO_TERMINATED, o, e, off, nullptr);
    }
    static void code_free(void* c) { pcre2_code_free_16(static_cast<Code*>(c)); }
    static Data* data_create(const void* c)
    {
        return pcre2_match_data_create_from_pattern_16(static_cast<const Code*>(c), nullptr);
    }
    static void data_free(void* d) { pcre2_match_data_free_16(static_cast<Data*>(d)); }
    static Context* context_create()
    {
        Context* context = pcre2_match_context_create_16(nullptr);
        if (context) {
            pcre2_set_match_limit_16(context, REGEX_MATCH_LIMIT);
            pcre2_set_depth_limit_16(context, REGEX_DEPTH_LIMIT);
        }
        return context;
    }
    static void context_free(Context* c) { pcre2_match_context_free_16(c); }
    static int match(
        const void* c, const Ch* s, PCRE2_SIZE n, PCRE2_SIZE start, uint32_t o, Data* d, Context* x)
    {
        return pcre2_match_16(
            static_cast<const Code*>(c), reinterpret_cast<PCRE2_SPTR16>(s), n, start, o, d, x);
    }
    static int substitute(const void* c, const Ch* s, PCRE2_SIZE n, PCRE2_SIZE start, uint32_t o, Data* d,
        Context* x, const Ch* r, PCRE2_SIZE rn, Ch* out, PCRE2_SIZE* out_n)
    {
        return pcre2_substitute_16(static_cast<const Code*>(c), reinterpret_cast<PCRE2_SPTR16>(s), n, start,
            o, d, x, reinterpret_cast<PCRE2_SPTR16>(r), rn, reinterpret_cast<Unit*>(out), out_n);
    }
    static Ch* room(String& s, int32_t units) { return s.try_set_length_wide(units); }
    static void cut(String& s, int32_t units) { s.try_set_length_wide(units); }
};

// The match context with the limits, freed with the scope.
template <typename W> struct ContextHolder {
    typename W::Context* context = W::context_create();
    ~ContextHolder()
    {
        if (context)
            W::context_free(context);
    }
};

// Counts code units up to the zero, not characters or bytes. A length other than REGEX_TO_ZERO
// comes back unchanged and the text is not read.
template <typename Ch> int32_t measured(const Ch* text, int32_t length)
{
    if (length != REGEX_TO_ZERO)
        return length;
    int32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

template <typename W>
int match_any(const void* code, RegexMatch& result, const typename W::Ch* subject, int32_t length,
    int32_t start, uint32_t options)
{
    // Cleared before the checks, so a call that returns early does not leave the previous match in
    // result.
    result.clear();
    if (!code)
        return 0;
    typename W::Data* data = W::data_create(code);
    if (!data)
        return REGEX_NO_MEMORY;
    ContextHolder<W> holder;
    // A negative length other than REGEX_TO_ZERO counts as an empty subject.
    const PCRE2_SIZE n = length == REGEX_TO_ZERO ? PCRE2_ZERO_TERMINATED : PCRE2_SIZE(std::max(length, 0));
    const int rc = W::match(code, subject, n, PCRE2_SIZE(std::max(start, 0)), options, data, holder.context);
    // set takes over data whatever the outcome, so it must not be freed here. A negative start is
    // reported as PCRE2_ERROR_BADOFFSET, and set then drops whatever the match from 0 found.
    result.set(start < 0 ? PCRE2_ERROR_BADOFFSET : rc, data, W::wide);
    return start < 0 ? PCRE2_ERROR_BADOFFSET : rc;
}

// position is both the place to start and the result, and stays unchanged when nothing is found.
// Searching "aabb" for "b" from 0 gives position 2 and length 1. It is the match's start, not its
// end, so a caller that loops must step past the match itself, and by at least one unit after an
// empty one.
template <typename W>
bool find_any(const void* code, const typename W::Ch* subject, int32_t length, int32_t& position,
    int32_t* match_length, uint32_t options)
{
    RegexMatch found;
    if (match_any<W>(code, found, subject, length, position, options) <= 0)
        return false;
    position = found.group_start(0);
    if (match_length)
        *match_length = found.group_length(0);
    return true;
}

// Returns the number of replacements or a negative error. With no match the result is 0 and output
// is a copy of the subject; on an error output is empty. The subject and replacement must not lie
// in output, which is resized and written while they are still being read.
template <typename W>
int substitute_any(const void* code, RegexMatch* result, const typename W::Ch* subject, int32_t length,
    const typename W::Ch* replacement, int32_t replacement_length, String& output, int32_t start,
    uint32_t options)
{
    // Without a code for this width output is left as it was, unlike the 0 returned for a subject
    // without matches.
    if (!code) {
        if (result)
            result->clear();
        return 0;
    }
    length = measured(subject, length);
    const PCRE2_SIZE replacement_units = replacement_length == REGEX_TO_ZERO
        ? PCRE2_ZERO_TERMINATED
        : PCRE2_SIZE(std::max(replacement_length, 0));
    // Match data is made only for a caller that wants it; given null, PCRE2 uses a block of its
    // own.
    typename W::Data* data = result ? W::data_create(code) : nullptr;
    // A first size a little above the subject; PCRE2 tells the size it needs when that is too small.
    int64_t size = int64_t(length) + length / 16;
    if (W::wide)
        size *= 2;
    // An empty subject would otherwise ask for a buffer of no units.
    size = std::max<int64_t>(size, 1);
    ContextHolder<W> holder;
    int rc = REGEX_NO_MEMORY;
    PCRE2_SIZE out_units = 0;
    for (;;) {
        // The cap is tested on the 64-bit size, before the cast to int32_t could overflow, and it
        // also bounds the retries.
        if (size >= 0x3fffffff || !W::room(output, int32_t(size))) {
            rc = REGEX_NO_MEMORY;
            break;
        }
        out_units = PCRE2_SIZE(size);
        // Both branches are compiled for both widths, so each needs the cast to give the
        // conditional one type.
        typename W::Ch* buffer = W::wide ? reinterpret_cast<typename W::Ch*>(output.buffer_wide())
                                         : reinterpret_cast<typename W::Ch*>(output.buffer());
        // The overflow option makes PCRE2 go on counting after the buffer is full, so a second try
        // can usually be given the right size. Each try substitutes again from the start.
        rc = W::substitute(code, subject, PCRE2_SIZE(length), PCRE2_SIZE(std::max(start, 0)),
            options | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, data, holder.context, replacement, replacement_units,
            buffer, &out_units);
        if (rc != PCRE2_ERROR_NOMEMORY)
            break;
        // out_units now holds the size needed (with the terminating zero); never grow by less than a step.
        size = std::max<int64_t>(int64_t(out_units), size + 16384);
    }
    // On success out_units is the length without the terminating zero, so output is cut to exactly
    // the text.
    if (rc >= 0)
        W::cut(output, int32_t(out_units));
    else
        W::cut(output, 0);
    output.terminate();
    if (result)
        result->set(rc, data, W::wide);
    else if (data)
        W::data_free(data);
    return rc;
}

} // namespace

// ---- RegexMatch ----

int RegexMatch::group_start(int n) const
{
    if (n < 0 || uint32_t(n) >= m_pair_count || !m_offsets)
        return -1;
    // Offsets lie in pairs, start then end, with group 0 for the whole match. A group that took no
    // part in the match holds PCRE2_UNSET and gives -1.
    const size_t start = m_offsets[2 * n];
    return start == PCRE2_UNSET ? -1 : int(start);
}

// For offsets 2, 6, 3, 5 group 0 has length 4 and group 1 has length 2. A length of 0 is a group
// that matched empty text, while -1 means no such group or one that was not set.
int RegexMatch::group_length(int n) const
{
    if (n < 0 || uint32_t(n) >= m_pair_count || !m_offsets)
        return -1;
    const size_t start = m_offsets[2 * n];
    const size_t end = m_offsets[2 * n + 1];
    if (start == PCRE2_UNSET || end == PCRE2_UNSET)
        return -1;
    return int(end) - int(start);
}

// Takes ownership of match_data, which must come from the library that wide names. A result of 0
// or below is not kept: the block is freed at once, and the caller learns the error from the
// return value of the match.
void RegexMatch::set(int result, void* match_data, bool wide)
{
    clear();
    if (!match_data)
        return;
    if (result <= 0) {
        if (wide)
            Wide::data_free(match_data);
        else
            Narrow::data_free(match_data);
        return;
    }
    m_result = result;
    m_match_data = match_data;
    m_wide = wide ? 1 : 0;
    if (wide) {
        // The offsets point into the match data block, so they are valid only as long as it is
        // held.
        m_offsets = pcre2_get_ovector_pointer_16(static_cast<pcre2_match_data_16*>(match_data));
        m_pair_count = pcre2_get_ovector_count_16(static_cast<pcre2_match_data_16*>(match_data));
    } else {
        m_offsets = pcre2_get_ovector_pointer_8(static_cast<pcre2_match_data_8*>(match_data));
        m_pair_count = pcre2_get_ovector_count_8(static_cast<pcre2_match_data_8*>(match_data));
    }
}

void RegexMatch::clear()
{
    if (!m_match_data)
        return;
    // m_wide must still describe the block held here, as each library has to free its own.
    if (m_wide)
        Wide::data_free(m_match_data);
    else
        Narrow::data_free(m_match_data);
    m_result = 0;
    m_match_data = nullptr;
    m_offsets = nullptr;
    m_pair_count = 0;
}

// ---- Regex ----

void Regex::reset()
{
    // Forgets the code without freeing it, so this is for an object that owns none; free() is the
    // call that releases one.
    m_code = nullptr;
    m_error_code = 0;
    m_error_offset = 0;
    m_wide = 0;
    m_pattern.clear();
    m_pattern_wide.clear();
}

// The error code and offset stay as they were, and m_wide too; only the code and both pattern
// copies go.
void Regex::free()
{
    if (m_code) {
        if (m_wide)
            Wide::code_free(m_code);
        else
            Narrow::code_free(m_code);
        m_code = nullptr;
    }
    m_pattern.clear();
    m_pattern_wide.clear();
}

bool Regex::compile(const char* pattern, uint32_t options)
{
    // Has to run before m_wide changes, or the old code would go to the wrong library. It also
    // clears the stored patterns, so pattern must not point into them.
    free();
    if (!pattern || !*pattern) {
        // An empty pattern fails with error code 0, which sets it apart from a pattern PCRE2
        // rejected.
        m_error_code = 0;
        m_error_offset = 0;
        return false;
    }
    m_wide = 0;
    m_pattern.assign_cstr_bounded(pattern, measured(pattern, REGEX_TO_ZERO));
    // The wide copy is not compiled; error_text builds its message from it. Both copies survive a
    // failed compile for that purpose.
    multibyte_to_wide(m_pattern.data(), m_pattern.length(), m_pattern_wide, ansi_code_page_get());
    PCRE2_SIZE offset = 0;
    m_code = Narrow::compile(m_pattern.data(), options, &m_error_code, &offset);
    m_error_offset = int(offset);
    return m_code != nullptr;
}

bool Regex::compile_wide(const char16_t* pattern, uint32_t options)
{
    free();
    if (!pattern || !*pattern) {
        m_error_code = 0;
        m_error_offset = 0;
        return false;
    }
    m_wide = 1;
    m_pattern_wide.assign_wide(pattern, measured(pattern, REGEX_TO_ZERO));
    // Here the narrow string is the side copy, and the wide one is compiled.
    wide_to_multibyte(
        m_pattern_wide.data_wide(), m_pattern_wide.length_wide(), m_pattern, ansi_code_page_get(), "?", 0);
    PCRE2_SIZE offset = 0;
    m_code = Wide::compile(m_pattern_wide.data_wide(), options, &m_error_code, &offset);
    m_error_offset = int(offset);
    return m_code != nullptr;
}

String Regex::error_message() const
{
    PCRE2_UCHAR16 buffer[1024];
    String out;
    // The 16-bit library serves both widths because the error codes are shared. A negative return,
    // as for a code it has no text for, leaves the message empty.
    const int n = pcre2_get_error_message_16(m_error_code, buffer, 1024);
    if (n > 0)
        out.assign_wide(reinterpret_cast<const char16_t*>(buffer), n);
    else
        out.assign_wide(u"", 0);
    return out;
}

String Regex::error_text() const
{
    String text;
    text.assign_format_wide(u"Code %d: ", m_error_code);
    const String message = error_message();
    text.append_wide(message.data_wide(), message.length_wide());
    const int32_t n = text.length_wide();
    // A message already ending in a newline gets one more line break and any other gets two, so a
    // blank line precedes the pattern.
    if (n > 0 && text.data_wide()[n - 1] == u'\n')
        text.append_wide(u"\r\n", 2);
    else
        text.append_wide(u"\r\n\r\n", 4);
    const int32_t pattern_units = m_pattern_wide.length_wide();
    // Clamped so that both slices of the pattern stay inside it. Pattern "a(b" with offset 3 gives
    // "a(b <HERE> ", with nothing after the mark.
    const int32_t at = std::clamp(m_error_offset, 0, pattern_units);
    text.append_wide(m_pattern_wide.data_wide(), at);
    text.append_wide(u" <HERE> ", 8);
    text.append_wide(m_pattern_wide.data_wide() + at, pattern_units - at);
    return text;
}

int Regex::match(
    RegexMatch& result, const char* subject, int32_t length, int32_t start, uint32_t options) const
{
    // A code compiled for the other width is passed as null, so the call returns 0 with an empty
    // result instead of handing it to the wrong library.
    return match_any<Narrow>(m_wide ? nullptr : m_code, result, subject, length, start, options);
}

int Regex::match_wide(
    RegexMatch& result, const char16_t* subject, int32_t length, int32_t start, uint32_t options) const
{
    return match_any<Wide>(m_wide ? m_code : nullptr, result, subject, length, start, options);
}

bool Regex::find(
    const char* subject, int32_t length, int32_t& position, int32_t* match_length, uint32_t options) const
{
    return find_any<Narrow>(m_wide ? nullptr : m_code, subject, length, position, match_length, options);
}

bool Regex::find_wide(
    const char16_t* subject, int32_t length, int32_t& position, int32_t* match_length, uint32_t options) const
{
    // After a narrow compile this gives false, the same as for a subject without a match.
    return find_any<Wide>(m_wide ? m_code : nullptr, subject, length, position, match_length, options);
}

int Regex::substitute(RegexMatch* result, const char* subject, int32_t length, const char* replacement,
    int32_t replacement_length, String& output, int32_t start, uint32_t options) const
{
    return substitute_any<Narrow>(m_wide ? nullptr : m_code, result, subject, length, replacement,
        replacement_length, output, start, options);
}

int Regex::substitute_wide(RegexMatch* result, const char16_t* subject, int32_t length,
    const char16_t* replacement, int32_t replacement_length, String& output, int32_t start,
    uint32_t options) const
{
    return substitute_any<Wide>(m_wide ? m_code : nullptr, result, subject, length, replacement,
        replacement_length, output, start, options);
}
