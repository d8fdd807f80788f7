// Loads arbitrary bytes as a compiled document. A load that succeeds must write back and load again to
// the same topics; every topic's command stream then runs against a fake page. A failed load must leave
// the document empty.
#include "tests/help/yrf_test_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    MemoryStream file;
    if (size > 0 && !file.write(data, int32_t(size)))
        return 0;
    MarkupFixture fixture;
    if (!fixture.document.compiled_load(file)) {
        if (!fixture.document.is_empty() || fixture.document.topic_count() != 0)
            __builtin_trap();
        return 0;
    }
    MemoryStream written;
    YRFDocument again;
    if (!fixture.document.compiled_write(written) || !again.compiled_load(written)
        || again.topic_count() != fixture.document.topic_count()
        || again.toc_keywords().count() != fixture.document.toc_keywords().count())
        __builtin_trap();
    for (int32_t i = 0; i < again.topic_count(); ++i) {
        if (again.topic_body_get(i)->size() != fixture.document.topic_body_get(i)->size())
            __builtin_trap();
    }
    const int32_t topics = fixture.document.topic_count() < 64 ? fixture.document.topic_count() : 64;
    for (int32_t i = 0; i < topics; ++i) {
        fixture.document.format_begin(i, false);
        MemoryStream& body = *fixture.document.topic_body_get(i);
        body.seek(0);
        (void)fixture.document.commands_run(body);
        fixture.document.flush();
    }
    return 0;
}
