// Compiles arbitrary bytes as markup source and runs every topic compiled from it against a fake page.
// Nothing may crash, hang or read outside the source; sources that name \load are skipped, so the
// target never reads files of the machine it runs on.
#include "tests/help/yrf_test_support.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    if (size >= 4 && memmem(data, size, "load", 4))
        return 0;
    MarkupFixture fixture;
    if (!fixture.compile(std::string(reinterpret_cast<const char*>(data), size))
        && fixture.document.warnings().empty())
        __builtin_trap(); // a failed compile always says why
    const int32_t topics = fixture.document.topic_count() < 64 ? fixture.document.topic_count() : 64;
    for (int32_t i = 0; i < topics; ++i) {
        fixture.document.format_begin(i, (i & 1) != 0);
        MemoryStream& body = *fixture.document.topic_body_get(i);
        body.seek(0);
        (void)fixture.document.commands_run(body);
        fixture.document.flush();
    }
    return 0;
}
