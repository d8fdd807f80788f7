// Loads arbitrary bytes as a settings.ini document into the settings table, and deciphers them as a
// stored password text. Nothing may crash; every loaded setting keeps its default's kind, and a value
// that is enciphered again deciphers back to itself.
#include "framework/core/var.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_cipher.h"
#include "framework/persistence/settings_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    String text;
    text.assign_bytes(data, int32_t(size));

    INI_File document;
    document.parse(text, 0);
    settings_load_all(document, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
    for (int32_t number = 0; number < SETTINGS_COUNT; ++number) {
        const Corvane_Setting* setting = setting_get(number);
        if (setting->current.kind() != setting->default_value.kind())
            std::abort();
    }

    String stored(text);
    setting_value_decipher(stored, 0);
    String round(stored);
    setting_value_encipher(round, 0);
    if (!setting_value_decipher(round, 0) || !round.equals(stored))
        std::abort();
    return 0;
}
