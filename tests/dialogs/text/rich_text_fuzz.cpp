// The RTF reader on arbitrary bytes: it never reads outside its input, and a refused text leaves the
// document empty.

#include "framework/dialogs/text/rich_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    String text;
    text.assign_bytes(data, int32_t(size));
    RichTextDocument document;
    if (!rtf_read(text, document) && !document.paragraphs.empty())
        std::abort();
    for (const RichTextParagraph& paragraph : document.paragraphs)
        for (const RichTextRun& run : paragraph.runs)
            if (run.link != RICH_TEXT_NO_LINK && size_t(run.link) >= document.links.size())
                std::abort();
    return 0;
}
