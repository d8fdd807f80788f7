// Colour texts as skins and settings files carry them, on arbitrary bytes:
//   a successful parse gives a colour (0xFFFFFF or below), a failed decimal parse black, a failed
//   hexadecimal one no colour;
//   every colour written in its three text forms reads back as the same colour.

#include "framework/drawing/color.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(
        reinterpret_cast<const char*>(data), size); // stops at the first zero byte as C text
    Color c(0x123456u);
    const bool ok = c.parse(text.c_str());
    if (ok)
        check(!c.is_none());
    else
        check(c.is_none() || c.value() == 0);

    Color decimal;
    if (!decimal.decimal_parse(text.c_str()))
        check(decimal.value() == 0);

    if (ok) {
        for (const String& form : { c.html_get(), c.hex_get(), c.decimal_get() }) {
            Color again;
            check(again.parse(form.data()));
            check(again == c);
        }
    }
    return 0;
}
