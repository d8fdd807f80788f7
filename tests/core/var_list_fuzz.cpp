// Parses arbitrary text as a VarList in either syntax (chosen by the first byte), writes the list back
// as text and parses that again. Neither parse may crash or read past the text.
#include "framework/core/var_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const bool comma = (data[0] & 1) != 0;
    String text;
    text.assign_bytes(data + 1, static_cast<int32_t>(size - 1));

    VarList list;
    if (comma)
        list.use_comma_syntax();
    (void)list.parse_text(text);
    String written;
    list.to_text(written);

    VarList again;
    if (comma)
        again.use_comma_syntax();
    (void)again.parse_text(written);
    return 0;
}
