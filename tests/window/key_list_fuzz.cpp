// Arbitrary bytes as a key list, as a player's key text or a command line may hold them: parsing may
// meet anything and never crashes, and every key it finds that has a name reads back as the same key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/window/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    String text;
    text.assign_bytes(data, int32_t(size));
    std::vector<KeyStroke> keys;
    int32_t count = key_list_parse(keys, text);
    if (count < 0 || size_t(count) != keys.size())
        std::abort();
    for (KeyStroke const& key : keys) {
        String name = key_stroke_name_get(key);
        if (name.is_empty())
            continue;
        std::vector<KeyStroke> back;
        if (key_list_parse(back, name) != 1 || !(back[0] == key))
            std::abort();
    }
    return 0;
}
