// Key and character lookups for the keyboard layout in use. The backend answers them: X11 from the
// server's keymap, headless from the US layout, which is also the default answer here.

#include "framework/os/window/keyboard.h"
#include "framework/os/window/window_system_internal.h"

namespace os {

using namespace detail;

char32_t Backend::key_character(std::uint32_t virtual_key, const KeyModifiers& state)
{
    return virtual_key_character_us(virtual_key, state);
}

std::int16_t Backend::character_key(char32_t character)
{
    // The US layout types each character with at most Shift: try each key plain, then shifted.
    for (bool shift : { false, true }) {
        KeyModifiers state;
        state.shift = shift;
        for (std::uint32_t vk = 1; vk < 0xFF; ++vk) {
            if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)
                continue; // the main keyboard's key is the answer, not the keypad's
            if (virtual_key_character_us(vk, state) == character)
                return std::int16_t((shift ? 0x100 : 0) | vk);
        }
    }
    return -1;
}

char32_t virtual_key_character(std::uint32_t virtual_key, const KeyModifiers& state)
{
    State* s = state_get();
    return s ? s->backend->key_character(virtual_key, state) : 0;
}

std::int16_t character_virtual_key(char32_t character)
{
    State* s = state_get();
    return s && character != 0 ? s->backend->character_key(character) : std::int16_t(-1);
}

} // namespace os
