#pragma once
// The current value of one interface colour as the skin layer keeps it: the one-line surface text
// stored in skins ("50,114,210;ctype=4;color2='50,114,210';color3='96,146,220'") with the parts the
// skin layer acts on read out of it: the first colour, the colour and image types, and the image the
// surface names (a stock texture number or an image file). The text is kept as read, so a skin
// written back holds exactly what was loaded.
//
// FIXME: hold the drawing layer's full surface value here once it is in the tree, and paint from it.

#include "framework/core/string.h"
#include "framework/drawing/color.h"

#include <cstdint>

class TextureImage;

struct SkinSurface {
    // Reads the text form: the leading "r,g,b" is the first colour, the name=value pairs after the
    // first ';' give the rest. False for an empty text (the surface is then reset).
    bool parse(const String& text);
    const String& text_get() const { return text; }
    // Black, solid, no image.
    void reset();
    // A plain fill of the colour.
    void solid_set(Color color);
    bool is_solid(Color color) const { return ctype == 0 && itype == 0 && color1 == color; }
    // Drops the image: the image keys leave the text.
    void image_mode_clear();

    String text;
    Color color1{0u};
    int32_t ctype = 0;
    int32_t itype = 0;
    int32_t stock = -1;
    String imagefile;
    TextureImage* image = nullptr; // borrowed from the texture cache
};
