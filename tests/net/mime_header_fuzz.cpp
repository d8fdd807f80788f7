// Decodes arbitrary bytes as mail header text: encoded words in the ANSI code page, in UTF-16 with the
// charset reported, with and without the space between words, and finds, measures and removes fields
// of a header block. Nothing may crash, and a field's end never lies before its start or past the text.
#include "framework/core/code_page.h"
#include "framework/net/mime_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 15)
        return 0;
    String text;
    text.assign_bytes(data, int32_t(size));

    String ansi(text);
    (void)mime_header_decode_ansi(ansi, size > 0 && (data[0] & 1) ? MIME_DECODE_KEEP_SPACE : 0);
    String wide(text);
    String charset;
    (void)mime_header_word_decode(wide, CODE_PAGE_UTF8, &charset, 0);
    String plain(text);
    (void)mime_header_word_decode(plain, CP_ACP, nullptr, MIME_DECODE_KEEP_SPACE);

    int32_t start = 0;
    for (int guard = 0; guard < 256 && start < text.length(); ++guard) {
        const int32_t end = mime_header_field_end(text, start);
        if (end < 0)
            break;
        if (end <= start || end > text.length())
            std::abort();
        start = end;
    }
    int32_t found_start = 0;
    int32_t found_end = 0;
    if (mime_header_field_find(text, "Subject", &found_start, &found_end)
        && (found_start < 0 || found_end < found_start || found_end > text.length()))
        std::abort();
    static const char* const NAMES[] = { "Bcc", "Content-Type", "X-Mailer", nullptr };
    String removed(text);
    mime_header_fields_remove(removed, NAMES);
    if (removed.length() > text.length())
        std::abort();
    return 0;
}
