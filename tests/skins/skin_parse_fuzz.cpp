// Skin files and texture images as they may arrive from anywhere, on arbitrary bytes:
//   the bytes as a skin document: reading its colours always leaves every entry a defined colour, and
//   the fixed black and white entries unchanged;
//   the bytes as a surface text: its first colour is a colour;
//   the bytes as an image file: a decoded image has a positive size.

#include "framework/drawing/command_image.h"
#include "framework/drawing/surface.h"
#include "framework/persistence/ini_file.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_textures.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    String bytes;
    bytes.assign_bytes(data, int32_t(size));

    INI_File document;
    String text = bytes;
    document.parse(text, 0);
    skin_colours_read(document, size % 2 ? SKIN_LOAD_DEFAULT_MISSING : 0);
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
        check(!Color(uint32_t(colour_rgb_get(i))).is_none());
    check(colour_rgb_get(INTERFACE_COLOR_FIXED_BLACK) == 0x000000);
    check(colour_rgb_get(INTERFACE_COLOR_FIXED_WHITE) == 0xFFFFFF);

    Surface surface;
    (void)surface.parse(bytes);
    check(!surface.color1.is_none());

    CommandImage image;
    if (texture_decode(bytes, image))
        check(image.bitmap.width() > 0 && image.bitmap.height() > 0);
    return 0;
}
