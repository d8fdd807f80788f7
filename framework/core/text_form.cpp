#include "framework/core/string.h"
#include "framework/core/string_internal.h"

// The text-form records of the sanitizer test tree: which form of text a String holds and where it was
// made, and the end of the program when an operation reads the other form. Outside that tree String has
// no such records and this file is empty.

#ifdef CV_TEXT_FORMS

#include <cstdio>
#include <cstdlib>
#include <sanitizer/common_interface_defs.h>

namespace {

const char* form_name(TextForm form)
{
    switch (form) {
    case TextForm::narrow:
        return "narrow text";
    case TextForm::wide:
        return "UTF-16 text";
    case TextForm::bytes:
        break;
    }
    return "bytes";
}

// "function file:line" of a return address (the call before it), through the sanitizer's symbolizer.
void site_print(const char* label, const void* site)
{
    char where[1024] = "(unknown)";
    if (site) {
        // A return address points behind its call: one byte back lies inside the call instruction.
        const auto pc = reinterpret_cast<uintptr_t>(site) - 1;
        __sanitizer_symbolize_pc(reinterpret_cast<void*>(pc), "%F %S", where, sizeof(where));
    }
    std::fprintf(stderr, "  %s %s\n", label, where);
}

} // namespace

namespace string_internal {

void text_form_fault(const char* what, TextForm held, const void* made_at, TextForm wanted,
    const void* read_at, const void* other_made_at)
{
    std::fprintf(stderr, "Text form mix-up: %s %s as %s\n", form_name(held), what, form_name(wanted));
    site_print("made", made_at);
    if (other_made_at)
        site_print("the other made", other_made_at);
    site_print(what, read_at);
    __sanitizer_print_stack_trace();
    std::fflush(stderr);
    std::abort();
}

void text_form_check(const String& text, TextForm wanted, const void* site)
{
    const TextForm held = text.form();
    if (held != TextForm::bytes && wanted != TextForm::bytes && held != wanted)
        text_form_fault("read", held, text.form_site(), wanted, site, nullptr);
}

void text_forms_check_pair(const String& a, const String& b, const void* site)
{
    const TextForm form = b.form();
    if (form == TextForm::bytes)
        return;
    const TextForm held = a.form();
    if (held != TextForm::bytes && held != form)
        text_form_fault("joined", held, a.form_site(), form, site, b.form_site());
}

} // namespace string_internal

void String::form_set(TextForm form, const void* site)
{
    m_form = m_length > 0 ? form : TextForm::bytes;
    m_form_site = site ? site : CV_TEXT_SITE;
}

void String::form_expect(TextForm form, const void* site) const
{
    string_internal::text_form_check(*this, form, site ? site : CV_TEXT_SITE);
}

const char16_t* String::data_wide() const
{
    CV_TEXT_READS(wide);
    return m_data ? reinterpret_cast<const char16_t*>(m_data) : empty_text;
}

int32_t String::length_wide() const
{
    CV_TEXT_READS(wide);
    return m_length / 2;
}

#endif
