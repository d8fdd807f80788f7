// Compiles arbitrary bytes as markup source and runs every topic compiled from it against a fake page.
// Nothing may crash, hang or read outside the source. The document lies in a sandbox folder of the
// target's own, holding a few markup files for \load to include (one of them loads itself); literals
// are taken from the source byte for byte, so a source without '/' and ".." can only name files in that
// folder: a source that holds "load" has its slashes and the second dot of each ".." made '_' before it
// is compiled, which keeps the target off the machine's files and still runs every such input.
#include "tests/help/yrf_test_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_sandbox;

void sandbox_make()
{
    char pattern[] = "/tmp/yrf-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_sandbox = pattern;
    std::ofstream(g_sandbox + "/part.yrf") << "\\topic Loaded\\b bold\\b0 text\\par\\const @c,\"x\"\n";
    std::ofstream(g_sandbox + "/loop.yrf") << "\\load \"loop\"\n";
    std::ofstream(g_sandbox + "/broken.yrf") << "\\unknown \\topic";
    std::ofstream(g_sandbox + "/empty.yrf") << "";
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_sandbox, ignored);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    if (g_sandbox.empty())
        sandbox_make();
    std::string source(reinterpret_cast<const char*>(data), size);
    if (source.find("load") != std::string::npos)
        for (size_t i = 0; i < source.size(); ++i)
            if (source[i] == '/' || (source[i] == '.' && i > 0 && source[i - 1] == '.'))
                source[i] = '_';
    MarkupFixture fixture;
    fixture.document.set_document_path(String((g_sandbox + "/doc.yrf").c_str()));
    if (!fixture.compile(source) && fixture.document.warnings().empty())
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
