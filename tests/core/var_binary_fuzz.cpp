// Reads Vars one after the other from arbitrary bytes until a read fails. Every value read must write
// back and read again as the same kind, and a failed read must never read past the data.
#include "framework/core/memory_stream.h"
#include "framework/core/var.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    MemoryStream stream;
    if (size > 0 && !stream.write(data, static_cast<int32_t>(size)))
        return 0;
    Var value;
    while (value.read_binary(stream)) {
        MemoryStream copy;
        if (!value.write_binary(copy))
            std::abort();
        Var again;
        if (!again.read_binary(copy) || again.kind() != value.kind())
            std::abort();
        (void)value.text_string();
    }
    return 0;
}
