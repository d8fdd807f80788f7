// Reads arbitrary bytes as a branch stream and as a tree's saved contents, then writes the tree out
// and reads that back. No input may crash, read outside the bytes or leak; what was read must write
// out to a stream that reads back into the same number of branches.
#include "framework/controls/list/tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t STREAM_BYTES_MAX = 1 << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > STREAM_BYTES_MAX)
        return 0;
    String bytes;
    bytes.assign_bytes(reinterpret_cast<const char*>(data), int32_t(size));
    TreeControl tree;
    TreeControlBranch* first = nullptr;
    tree.stream_insert(nullptr, bytes, 0, &first);
    tree.contents_set(bytes, false);
    const int32_t count = tree.descendants_count(nullptr);
    TreeControl copy;
    if (!copy.contents_set(tree.contents_get(), false))
        std::abort();
    if (copy.descendants_count(nullptr) != count)
        std::abort();
    return 0;
}
