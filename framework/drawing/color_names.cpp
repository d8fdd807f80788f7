/*
 * Walks a fixed table of named colours one entry per call, for code that fills a list of colours.
 * The walk has no state of its own: the caller holds the index, which named_color_first sets to 0
 * and named_color_next moves on. Both hand back the colour as the result and the name through an
 * optional pointer. COLOR_NONE marks the end, so a caller starts with the first function and
 * repeats the second until that value comes back.
 */
#include "framework/drawing/color.h"

namespace {

// Names and values need not be unique or sorted. "Maroon" and "Red, Burgundy" are both 0x000080,
// and "Black" stands before "Beige", so a value does not identify one name and a binary search by
// name would miss entries.
struct NamedColor {
    const char* name;
    // Amber, 0x00BFFF, reads as blue 0x00, green 0xBF, red 0xFF; a value written in the usual web
    // order would swap red and blue.
    uint32_t color; // red in the low byte
};

// The colours offered by colour pickers, in the order they are listed.
constexpr NamedColor NAMED_COLORS[] = {
    { "Amber", 0x00BFFF },
    { "Aqua", 0xFFFF00 },
    { "Aqua, Light", 0xFFFFE0 },
    { "Aquamarine", 0xD4FF80 },
    { "Auburn", 0x1A356F },
    { "Azure", 0xFFFFF0 },
    { "Black", 0x000000 },
    { "Beige", 0xDCF5F5 },
    { "Bisque", 0xC4E4FF },
    { "Blue", 0xFF0000 },
    { "Blue, Cadet", 0xA09E5F },
    { "Blue, Cobalt", 0xAB4700 },
    { "Blue, Cornflower", 0x8D1B15 },
    { "Blue, Dark", 0x960000 },
    { "Blue, Dodger", 0xFF901E },
    { "Blue, Denim", 0xBD6015 },
    { "Blue-Green", 0xFFC000 },
    { "Blue, Imperial", 0x952300 },
    { "Blue, Klein", 0xA72F00 },
    { "Blue, Midnight", 0x701919 },
    { "Blue, Navy", 0x800000 },
    { "Blue, Powder", 0xE6E0B0 },
    { "Blue, Royal", 0xE06940 },
    { "Blue, Sapphire", 0xBA520F },
    { "Blue, Slate", 0xCD5A6A },
    { "Blue, Steel", 0xB48246 },
    { "Blue, Sky", 0xEBCE87 },
    { "Blue, Violet", 0xE22B8A },
    { "Brass", 0x6CA3C7 },
    { "Brown", 0x0060C0 },
    { "Brown, Golden", 0x156599 },
    { "Brown, Hazel", 0x5384BD },
    { "Brown, Ochre", 0x2277CC },
    { "Brown, Rosy", 0x8F8FBC },
    { "Brown, Russet", 0x1B4680 },
    { "Brown, Sandy", 0x60A4F4 },
    { "Brown, Tawny", 0x0057CD },
    { "Burlywood", 0x87B8DE },
    { "Chartreuse", 0x00FF80 },
    { "Chocolate", 0x1E69D2 },
    { "Coral", 0x5080FF },
    { "Cornsilk", 0xDCF8FF },
    { "Copper", 0x3373B8 },
    { "Cream", 0xF0F0FA },
    { "Crimson", 0x3C14DC },
    { "Cyan", 0xE0E000 },
    { "Cyan, Dark", 0xA0A000 },
    { "Fuchsia", 0x8000FF },
    { "Gold", 0x00D7FF },
    { "Goldenrod", 0x20A5DA },
    { "Gray, Medium", 0xC0C0C0 },
    { "Gray, Dark", 0x808080 },
    { "Gray, Light", 0xE0E0E0 },
    { "Gray, Light Slate", 0x998877 },
    { "Green", 0x008000 },
    { "Green, Avocado", 0x6B8F84 },
    { "Green-Blue", 0xC0FF00 },
    { "Green, Dark", 0x005A00 },
    { "Green, Emerald", 0x78C850 },
    { "Green, Forest", 0x228B22 },
    { "Green, Grass", 0x808040 },
    { "Green, Light", 0x00E000 },
    { "Green, Light Sea", 0xAAB220 },
    { "Green, Lime", 0x00FF00 },
    { "Green, Malachite", 0x9CBA32 },
    { "Green, Sea", 0x57812E },
    { "Green, Spring", 0x7FFF00 },
    { "Honeydew", 0xF0FFF0 },
    { "Indigo", 0x82004B },
    { "Khaki", 0x8CE6F0 },
    { "Lavender", 0xFAE6E6 },
    { "Lemon Chiffon", 0xCDFAFF },
    { "Magenta", 0xFF00FF },
    { "Manila", 0x64C8E0 },
    { "Maroon", 0x000080 },
    { "Mauve", 0xFFB0E0 },
    { "Misty Rose", 0xE1E4FF },
    { "Moccasin", 0xB5E4FF },
    { "Olive", 0x008080 },
    { "Olive, Drab", 0x238E6B },
    { "Orange", 0x00A5FF },
    { "Orange, Dark", 0x0040C0 },
    { "Orchid", 0xD670DA },
    { "Parchment", 0xB3D5EB },
    { "Peach", 0xB4E5FF },
    { "Peach, Orange", 0x99CCFF },
    { "Peach, Puff", 0xB9DAFF },
    { "Peach, Yellow", 0xB8EBFF },
    { "Peru", 0x3F85CD },
    { "Pink", 0x6E00FF },
    { "Pink, Hot", 0xB469FF },
    { "Plum", 0xDDA0DD },
    { "Purple", 0xF020A0 },
    { "Purple, Dark", 0xB41878 },
    { "Red", 0x0000FF },
    { "Red, Burgundy", 0x000080 },
    { "Red, Cherry", 0x0000C4 },
    { "Red, Firebrick", 0x2222B2 },
    { "Red, Indian", 0x5C5CCD },
    { "Rust", 0x0E41B7 },
    { "Salmon", 0x7280FA },
    { "Sand", 0x75B0D6 },
    { "Sienna", 0x2D52A0 },
    { "Silver", 0xC0C0C0 },
    { "Tan", 0x3C8CC0 },
    { "Taupe", 0x95AFB3 },
    { "Teal", 0x808000 },
    { "Thistle", 0xD8BFD8 },
    { "Tomato", 0x4763FF },
    { "Turquoise", 0xD0E040 },
    { "Umber", 0x475163 },
    { "Umber, Burnt", 0x24338A },
    { "Umber, Raw", 0x446682 },
    { "Vermilion/Cinnabar", 0x3442E3 },
    { "Violet", 0xEE80EE },
    { "Wheat", 0xB3DEF5 },
    { "White", 0xFFFFFF },
    { "Yellow", 0x00D2D2 },
    { "Yellow, Bright", 0x00FFFF },
    { "Yellow, Dark", 0x009090 },
};

constexpr int32_t NAMED_COLOR_COUNT = static_cast<int32_t>(sizeof(NAMED_COLORS) / sizeof(NAMED_COLORS[0]));
// Adding or removing a colour stops the build here until the number is changed too.
static_assert(NAMED_COLOR_COUNT == 120);

} // namespace

Color named_color_first(int32_t& index, String* name)
{
    index = 0;
    return named_color_next(index, name);
}

Color named_color_next(int32_t& index, String* name)
{
    // Past the end the index and the name are left as they were, so further calls keep answering
    // COLOR_NONE. A negative index gets the same answer.
    if (index < 0 || index >= NAMED_COLOR_COUNT)
        return COLOR_NONE;
    if (name)
        *name = NAMED_COLORS[index].name;
    // The index moves on after the read and so names the entry to come: the call that returns
    // entry 119 leaves 120, and the next one ends the walk. Black has the value 0, so test the end
    // against COLOR_NONE, not against zero.
    return Color(NAMED_COLORS[index++].color);
}
