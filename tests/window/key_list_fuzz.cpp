// Arbitrary bytes as a key list, as a player's key text, a command line or a stored keystroke macro may
// hold them: parsing may meet anything and never crashes, every key it finds that has a name reads back
// as the same key, and the macro text of the parsed keys reads back as the same keys less those the
// text leaves out.
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool macro_writable(const KeyStroke& key)
{
    return !key_list_text_get({ key }).is_empty();
}

// The macro text drops Shift on a plain printable character.
KeyStroke macro_form(KeyStroke key)
{
    const bool printable = key.code >= 33 && key.code <= 255;
    if (printable && !(key.modifiers & (INPUT_CTRL | INPUT_ALT)))
        key.modifiers &= ~uint32_t(INPUT_SHIFT);
    return key;
}

} // namespace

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
    for (const KeyStroke& key : keys) {
        String name = key_stroke_name_get(key);
        if (name.is_empty())
            continue;
        std::vector<KeyStroke> back;
        if (key_list_parse(back, name) != 1 || !(back[0] == key))
            std::abort();
    }
    std::vector<KeyStroke> kept;
    for (const KeyStroke& key : keys)
        if (macro_writable(key))
            kept.push_back(macro_form(key));
    std::vector<KeyStroke> again;
    key_list_parse(again, key_list_text_get(keys));
    if (again != kept)
        std::abort();
    return 0;
}
