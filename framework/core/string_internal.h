#pragma once

// Helpers shared by the String files of framework/core (storage and assignment).

#include "framework/core/c_string.h"
#include "framework/core/string.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace string_internal {

// The bytes of one C string of either width; null reads as empty.
template <typename Ch> int64_t piece_bytes(const Ch* piece)
{
    if constexpr (sizeof(Ch) == 1)
        return piece ? static_cast<int64_t>(std::strlen(piece)) : 0;
    else
        return static_cast<int64_t>(wcstr_length(piece)) * 2;
}

// The bytes of a list of C strings that starts with first and ends with a null pointer. The list is
// read through a copy, so the caller can walk it again.
template <typename Ch> int64_t cstr_list_bytes(const Ch* first, va_list more)
{
    int64_t total = 0;
    va_list walk;
    va_copy(walk, more);
    for (const Ch* piece = first; piece; piece = va_arg(walk, const Ch*))
        total += piece_bytes(piece);
    va_end(walk);
    return total;
}

// Copies the texts of such a list one after the other to out, without a terminator.
template <typename Ch> void cstr_list_copy(char* out, const Ch* first, va_list more)
{
    va_list walk;
    va_copy(walk, more);
    for (const Ch* piece = first; piece; piece = va_arg(walk, const Ch*)) {
        const size_t n = static_cast<size_t>(piece_bytes(piece));
        std::memcpy(out, piece, n);
        out += n;
    }
    va_end(walk);
}

// The same for a null-terminated array of C strings.
template <typename Ch> int64_t cstr_array_bytes(const Ch* const* array)
{
    int64_t total = 0;
    for (const Ch* const* piece = array; *piece; ++piece)
        total += piece_bytes(*piece);
    return total;
}

template <typename Ch> void cstr_array_copy(char* out, const Ch* const* array)
{
    for (const Ch* const* piece = array; *piece; ++piece) {
        const size_t n = static_cast<size_t>(piece_bytes(*piece));
        std::memcpy(out, *piece, n);
        out += n;
    }
}

} // namespace string_internal

// ---- Text forms (CV_TEXT_FORMS, the sanitizer test tree) ----
// The form marks of String's operations. CV_TEXT_MAKES(form) at the top of an operation that makes text
// of one form sets it when the operation returns; CV_TEXT_COPIES(other) gives the String the form of
// the String its text comes from; CV_TEXT_APPENDS(form) checks that text of that form may be appended
// (an empty String takes the form); CV_TEXT_READS(form) checks that the String holds that form; and
// CV_TEXT_READS_BOTH(other) that two Strings read together do not hold different forms. The site each
// records is the caller of the operation. Elsewhere they are nothing.
#ifdef CV_TEXT_FORMS

namespace string_internal {

// Ends the program: a String made as one form was read as the other.
// other_made_at: where the second of two Strings joined was made (null for a read).
[[noreturn]] void text_form_fault(const char* what, TextForm held, const void* made_at, TextForm wanted,
    const void* read_at, const void* other_made_at);

// The checks shared by String's operations and the marks below.
void text_form_check(const String& text, TextForm wanted, const void* site);
void text_forms_check_pair(const String& a, const String& b, const void* site);

class TextFormMade {
public:
    TextFormMade(String& text, TextForm form, const void* site)
        : m_text(text)
        , m_form(form)
        , m_site(site)
    {
    }
    ~TextFormMade() { m_text.form_set(m_form, m_site); }
    TextFormMade(const TextFormMade&) = delete;
    TextFormMade& operator=(const TextFormMade&) = delete;

private:
    String& m_text;
    TextForm m_form;
    const void* m_site;
};

// Appending: text of the other form ends the program; an empty String takes the appended form, text
// already there keeps its own (bytes stay bytes).
class TextFormAppended {
public:
    TextFormAppended(String& text, TextForm form, const void* site)
        : m_text(text)
        , m_form(form)
        , m_site(site)
        , m_was_empty(text.length() == 0)
    {
        text_form_check(text, form, site);
    }
    TextFormAppended(String& text, const String& source, const void* site)
        : m_text(text)
        , m_form(source.form())
        , m_site(source.form_site())
        , m_was_empty(text.length() == 0)
    {
        text_forms_check_pair(text, source, site);
    }
    ~TextFormAppended()
    {
        if (m_was_empty && m_form != TextForm::bytes)
            m_text.form_set(m_form, m_site);
    }
    TextFormAppended(const TextFormAppended&) = delete;
    TextFormAppended& operator=(const TextFormAppended&) = delete;

private:
    String& m_text;
    TextForm m_form;
    const void* m_site;
    bool m_was_empty;
};

} // namespace string_internal

#define CV_TEXT_SITE __builtin_return_address(0)
#define CV_TEXT_MAKES(form) string_internal::TextFormMade text_form_made_(*this, TextForm::form, CV_TEXT_SITE)
#define CV_TEXT_MAKES_IN(target, form)                                                                       \
    string_internal::TextFormMade text_form_made_(target, TextForm::form, CV_TEXT_SITE)
// The source's form is read at the start: the source may be the String itself, or a piece of it.
#define CV_TEXT_COPIES(source) CV_TEXT_COPIES_IN(*this, source)
#define CV_TEXT_COPIES_IN(target, source)                                                                    \
    string_internal::TextFormMade text_form_copied_(target, (source).form(), (source).form_site())
#define CV_TEXT_APPENDS(form)                                                                                \
    string_internal::TextFormAppended text_form_appended_(*this, TextForm::form, CV_TEXT_SITE)
#define CV_TEXT_APPENDS_STRING(source)                                                                       \
    string_internal::TextFormAppended text_form_appended_(*this, source, CV_TEXT_SITE)
#define CV_TEXT_READS(form) string_internal::text_form_check(*this, TextForm::form, CV_TEXT_SITE)
#define CV_TEXT_READS_IN(source, form) string_internal::text_form_check(source, TextForm::form, CV_TEXT_SITE)
#define CV_TEXT_READS_BOTH(other) CV_TEXT_READS_PAIR(*this, other)
#define CV_TEXT_READS_PAIR(first, second) string_internal::text_forms_check_pair(first, second, CV_TEXT_SITE)

#else

#define CV_TEXT_MAKES(form) ((void)0)
#define CV_TEXT_MAKES_IN(target, form) ((void)0)
#define CV_TEXT_COPIES(source) ((void)0)
#define CV_TEXT_COPIES_IN(target, source) ((void)0)
#define CV_TEXT_APPENDS(form) ((void)0)
#define CV_TEXT_APPENDS_STRING(source) ((void)0)
#define CV_TEXT_READS(form) ((void)0)
#define CV_TEXT_READS_IN(source, form) ((void)0)
#define CV_TEXT_READS_BOTH(other) ((void)0)
#define CV_TEXT_READS_PAIR(first, second) ((void)0)

#endif
