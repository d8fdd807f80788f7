// Parses arbitrary bytes as a registry store file. A parse must never read past the data or allocate
// beyond the store's limits, and a tree that parses must write back to bytes that parse to the same
// bytes again.
#include "framework/platform/registry_store_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    registry_store::Node tree;
    if (!registry_store::store_parse(bytes, tree))
        return 0;
    std::string written = registry_store::store_serialise(tree);
    registry_store::Node again;
    if (!registry_store::store_parse(written, again) || registry_store::store_serialise(again) != written)
        std::abort();
    return 0;
}
