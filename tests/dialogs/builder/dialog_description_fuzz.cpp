// Parses arbitrary descriptions into a fresh builder. No input may crash, read outside the text, loop
// without end or leak; an error's offset must lie inside the text and its report must hold the text.
#include "framework/core/memory_stream.h"
#include "framework/dialogs/builder/dialog_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Longer inputs only make more controls of the same kinds.
constexpr size_t INPUT_SIZE_MAX = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INPUT_SIZE_MAX)
        return 0;
    MemoryStream stream;
    stream.write(data, int32_t(size));
    stream.seek(0);
    DialogBuilder builder;
    int32_t position = -1;
    String report;
    if (!builder.description_parse(nullptr, stream, &position, &report)) {
        if (position < 0 || position > int32_t(size))
            std::abort();
        if (report.length() < int32_t(size))
            std::abort();
    }
    builder.clear();
    return 0;
}
