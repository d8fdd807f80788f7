// Clipboard data as other programs may hand it over, on arbitrary bytes:
//   the bitmap check never reads past the block and accepts no header larger than it;
//   a file-list block either fails and leaves the list alone, or appends names that hold no zero.

#include "framework/desktop/clipboard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (wnd::packed_dib_is_sane(bytes, int32_t(size))) {
        uint32_t header = 0;
        std::memcpy(&header, bytes, 4);
        check(header <= size);
    }

    String block;
    if (size > 0)
        std::memcpy(block.set_length(int32_t(size)), bytes, size);
    for (uint32_t flags : { 0u, 0x2u }) {
        Deque<String> list;
        list.add(String("kept"));
        if (!wnd::drop_files_expand(block, list, flags)) {
            check(list.count() == 1);
            continue;
        }
        for (int32_t i = 1; i < list.count(); ++i) {
            const String* name = list.at(i);
            if (flags == 0)
                check(std::memchr(name->data(), 0, size_t(name->length())) == nullptr);
            check(name->length() > 0);
        }
    }
    return 0;
}
