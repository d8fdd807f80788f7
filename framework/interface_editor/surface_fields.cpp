/*
 * Turns a Surface into the values and texts a form can show, and such a form back into a Surface.
 * surface_fields_load formats the sizes and brightness as text, and surface_fields_store parses
 * those texts again, replacing what it cannot read by unset or by brightness 1. The enabling rules
 * and the colour tools work on the same SurfaceFields, so a tool's result reaches a Surface with
 * the next store.
 */
#include "framework/interface_editor/surface_fields.h"

#include "framework/drawing/surface.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

// Maps a list position to a colour type: position 1 holds 2, so the vertical gradient is listed
// before the horizontal one. Each type from 0 to 13 must appear exactly once. The swaps come in
// pairs, so the same table also maps a type back to its position.
const int32_t SURFACE_COLOR_TYPE_ORDER[SURFACE_COLOR_TYPE_COUNT]
    = { 0, 2, 1, 3, 5, 4, 7, 6, 9, 8, 10, 11, 12, 13 };

namespace {

struct ColorTypeRow {
    const char* name;
    const char* labels[4];
};

// The row number is the colour type stored in a Surface, so rows cannot be reordered for display.
// Labels marked unused match the fields that surface_fields_enabled turns off; change both
// together.
const ColorTypeRow COLOR_TYPES[SURFACE_COLOR_TYPE_COUNT] = {
    { "Solid color",
        { "Color 1 (everywhere):", "Color 2 (unused):", "Color 3 (unused):", "Color 4 (unused):" } },
    { "Horizontal gradient",
        { "Color 1 (left):", "Color 2 (right):", "Color 3 (unused):", "Color 4 (unused):" } },
    { "Vertical gradient",
        { "Color 1 (top):", "Color 2 (bottom):", "Color 3 (unused):", "Color 4 (unused):" } },
    { "Corner gradient",
        { "Color 1 (top left):", "Color 2 (top right):", "Color 3 (bottom left):",
            "Color 4 (bottom right):" } },
    { "Double horizontal gradient",
        { "Color 1 (left):", "Color 2 (middle):", "Color 3 (right):", "Color 4 (unused):" } },
    { "Double vertical gradient",
        { "Color 1 (top):", "Color 2 (middle):", "Color 3 (bottom):", "Color 4 (unused):" } },
    { "Triple horizontal gradient",
        { "Color 1 (left):", "Color 2 (middle/left):", "Color 3 (middle/right):", "Color 4 (right):" } },
    { "Triple vertical gradient",
        { "Color 1 (top):", "Color 2 (middle/top):", "Color 3 (middle/bottom):", "Color 4 (bottom):" } },
    { "Split horizontal gradient",
        { "Color 1 (left/left):", "Color 2 (left/right):", "Color 3 (right/left):",
            "Color 4 (right/right):" } },
    { "Split vertical gradient",
        { "Color 1 (top/top):", "Color 2 (top/bottom):", "Color 3 (bottom/top):",
            "Color 4 (bottom/bottom):" } },
    { "Center gradient",
        { "Color 1 (edges):", "Color 2 (center):", "Color 3 (unused):", "Color 4 (unused):" } },
    { "Edge gradient", { "Color 1 (left):", "Color 2 (top):", "Color 3 (right):", "Color 4 (bottom):" } },
    { "Slope down gradient",
        { "Color 1 (top left):", "Color 2 (center):", "Color 3 (bottom right):", "Color 4 (unused):" } },
    { "Slope up gradient",
        { "Color 1 (bottom left):", "Color 2 (center):", "Color 3 (top right):", "Color 4 (unused):" } },
};

// The leading number of a text after blanks (an integer or a decimal); false when there is none.
bool leading_number(const String& text, double& out)
{
    const char* begin = text.data();
    const char* end = begin + text.length();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    // std::from_chars skips no blanks and takes no plus sign, so both are stepped over first.
    if (begin < end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, out);
    // Parsing stops at the first character that does not fit, so "150%" yields 150.
    // std::from_chars also reads "inf" and "nan", which the finite test turns away.
    return result.ec == std::errc() && std::isfinite(out);
}

bool text_has(const String& text, char c)
{
    return std::memchr(text.data(), c, size_t(text.length())) != nullptr;
}

String bytes_text(const char* data, int32_t length)
{
    String out;
    out.assign_bytes(data, length);
    return out;
}

bool has_visible_character(const String& text)
{
    for (int32_t i = 0; i < text.length(); ++i) {
        const char c = text.data()[i];
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
            return true;
    }
    return false;
}

} // namespace

const char* surface_color_type_name(int32_t type)
{
    return type >= 0 && type < SURFACE_COLOR_TYPE_COUNT ? COLOR_TYPES[type].name : nullptr;
}

const char* surface_color_label(int32_t type, int32_t field)
{
    if (type < 0 || type >= SURFACE_COLOR_TYPE_COUNT || field < 1 || field > 4)
        return nullptr;
    return COLOR_TYPES[type].labels[field - 1];
}

String surface_number_text(double value, bool one_as_decimal)
{
    if (one_as_decimal && value == 1.0)
        return String("1.0");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // std::to_chars writes no terminating zero, so the length comes from its end pointer. 2.0
    // becomes "2" and 0.5 becomes "0.5".
    return bytes_text(buffer, int32_t(result.ptr - buffer));
}

// Examples: "0.5*" gives factor 0.5 with the size unset, "150%" gives -100, "40" gives 40. A "*"
// wins over a "%" in the same text. Without a "*" the caller's factor is left as it was.
void surface_size_from_text(const String& text, int32_t& size, float& factor, bool& is_factor)
{
    is_factor = false;
    size = SURFACE_SIZE_UNSET;
    double number = 0;
    const bool has_number = leading_number(text, number);
    if (text_has(text, '*')) {
        is_factor = true;
        factor = float(has_number ? number : 0.0);
        return;
    }
    // A text that is no number stores 0, which means unset.
    const double whole = has_number ? std::trunc(std::clamp(number, -2147483647.0, 2147483647.0)) : 0.0;
    // The clamp above keeps the number in the int32_t range, as an out-of-range cast would be
    // undefined. Truncation turns "0.9" into 0, hence unset.
    const int32_t pixels = int32_t(whole);
    if (pixels == 0)
        return;
    size = text_has(text, '%') ? -std::clamp(pixels, 1, 100) : pixels;
}

bool surface_size_to_text(int32_t size, float factor, bool is_factor, String& text)
{
    text.clear();
    if (is_factor) {
        text = surface_number_text(double(factor), false);
        text.append("*");
        return true;
    }
    // Tested before the sign, so the unset marker is never printed as a size. After this, -75
    // becomes "75%" and 40 becomes "40".
    if (size == SURFACE_SIZE_UNSET)
        return false;
    char buffer[24];
    if (size < 0)
        std::snprintf(buffer, sizeof buffer, "%d%%", -size);
    else
        std::snprintf(buffer, sizeof buffer, "%d", size);
    text = String(buffer);
    return true;
}

void surface_size_percent_toggle(String& text)
{
    String out;
    const char* percent = static_cast<const char*>(std::memchr(text.data(), '%', size_t(text.length())));
    if (percent) {
        const int32_t at = int32_t(percent - text.data());
        out = bytes_text(text.data(), at);
        out.append(bytes_text(percent + 1, text.length() - at - 1));
    } else {
        out = text;
        out.append("%");
    }
    // percent points into text, so text is replaced only after both pieces around the first "%"
    // are copied.
    text = out;
}

// Every member of fields is overwritten whichever image branch is taken, so a reused SurfaceFields
// keeps nothing from an earlier surface.
void surface_fields_load(const Surface& surface, SurfaceFields& fields)
{
    fields.color_type = surface.ctype;
    fields.image_type = surface.itype;
    fields.colors[0] = surface.color1;
    fields.colors[1] = surface.color2;
    fields.colors[2] = surface.color3;
    fields.colors[3] = surface.color4;
    fields.width_checked
        = surface_size_to_text(surface.width, surface.widthf, surface.width_is_fraction, fields.width_text);
    fields.height_checked = surface_size_to_text(
        surface.height, surface.heightf, surface.height_is_fraction, fields.height_text);
    fields.offset_x = surface.offsetx;
    fields.offset_y = surface.offsety;
    fields.offset_delta = surface.offsetd;
    fields.brightness_text = surface_number_text(surface.bright, true);
    // A positive stock number wins over a file name. With neither, the form falls back to the
    // stock choice with no texture picked.
    if (surface.stock <= 0) {
        fields.image_file = surface.imagefile;
        fields.use_image_file = has_visible_character(surface.imagefile);
        fields.stock_texture = -1;
    } else {
        fields.use_image_file = false;
        fields.image_file.clear();
        fields.stock_texture = surface.stock;
    }
}

void surface_fields_store(const SurfaceFields& fields, Surface& surface)
{
    surface.ctype = std::clamp(fields.color_type, 0, Surface::TYPE_MAX);
    surface.itype = std::clamp(fields.image_type, 0, int32_t(Surface::IMAGE_TILE));
    surface.color1 = fields.colors[0];
    surface.color2 = fields.colors[1];
    surface.color3 = fields.colors[2];
    surface.color4 = fields.colors[3];
    // An unticked size skips the parser, so unset has to be written first. widthf and heightf keep
    // their old values unless a "*" is parsed.
    surface.width_is_fraction = false;
    surface.height_is_fraction = false;
    surface.width = SURFACE_SIZE_UNSET;
    surface.height = SURFACE_SIZE_UNSET;
    if (fields.width_checked)
        surface_size_from_text(fields.width_text, surface.width, surface.widthf, surface.width_is_fraction);
    if (fields.height_checked)
        surface_size_from_text(
            fields.height_text, surface.height, surface.heightf, surface.height_is_fraction);
    surface.offsetx = fields.offset_x;
    surface.offsety = fields.offset_y;
    surface.offsetd = fields.offset_delta;
    double brightness = 1.0;
    // Unreadable text gives 1.0, and "3" is limited to 2.0.
    surface.bright
        = leading_number(fields.brightness_text, brightness) ? std::clamp(brightness, 0.0, 2.0) : 1.0;
    // Both sources are cleared before one is set, so a stock number and a file name are never
    // stored together.
    surface.stock = -1;
    surface.imagefile.clear();
    // Without an image type no source is kept, even if the form still names one, and the image
    // already held is released.
    if (surface.itype == Surface::IMAGE_NONE) {
        surface.image_release();
        return;
    }
    if (fields.use_image_file)
        surface.imagefile = fields.image_file;
    else
        surface.stock = fields.stock_texture > 0 ? fields.stock_texture : -1;
}

SurfaceFieldsEnabled surface_fields_enabled(const SurfaceFields& fields)
{
    SurfaceFieldsEnabled on;
    const int32_t t = fields.color_type;
    const int32_t i = fields.image_type;
    // Type 10, the center gradient, lies inside the range but has two colours, so it is left out
    // here and named separately for the second field.
    const bool three_or_four = t >= 3 && t <= 13 && t != 10;
    on.colors[0] = true;
    on.colors[1] = t == 1 || t == 2 || t == 10 || three_or_four;
    on.colors[2] = three_or_four;
    on.colors[3] = t == 3 || t == 6 || t == 7 || t == 8 || t == 9 || t == 11;
    // An average needs an image to be taken from and a colour field in use to receive it.
    for (int32_t n = 0; n < 4; ++n)
        on.averages[n] = on.colors[n] && i != Surface::IMAGE_NONE;
    on.image_source = i != Surface::IMAGE_NONE;
    on.stock_list = on.image_source && !fields.use_image_file;
    on.image_file = on.image_source && fields.use_image_file;
    // The tick boxes are usable for tiled and centred images, and each tick then opens its own
    // text field. Offsets need a tiled image.
    on.alter_sizes = i == Surface::IMAGE_TILE || i == Surface::IMAGE_CENTRE;
    on.width = on.alter_sizes && fields.width_checked;
    on.height = on.alter_sizes && fields.height_checked;
    on.offsets = i == Surface::IMAGE_TILE;
    return on;
}

void lighting_effect_apply(LightingEffect effect, Color base, const int32_t values[3], SurfaceFields& fields)
{
    const double b = values[0];
    switch (effect) {
    case LightingEffect::Cylinder:
        fields.colors[0] = base;
        // A value of 30 becomes a shade of 0.3. Type 7 runs from top to bottom, so the last two
        // shades, which are fixed, lie towards the bottom.
        fields.colors[1] = base.shade_get(b * 0.01);
        fields.colors[2] = base.shade_get(-0.07);
        fields.colors[3] = base.shade_get(-0.4);
        fields.color_type = 7;
        break;
    case LightingEffect::Dome:
        fields.colors[0] = base;
        // The dome's step is larger: 50 gives 1.28, where the cylinder would get 0.5.
        fields.colors[1] = base.shade_get(b * 0.0256);
        fields.color_type = 10;
        break;
    case LightingEffect::Pyramid:
        fields.colors[0] = base;
        fields.colors[1] = base.shade_get(b * 0.01);
        fields.colors[2] = base;
        // Type 11 puts the colours at the left, top, right and bottom: the sides keep the base,
        // while 30 gives 0.3 at the top and -0.3 at the bottom.
        fields.colors[3] = base.shade_get(-b * 0.01);
        fields.color_type = 11;
        break;
    case LightingEffect::Split:
        fields.colors[0] = base.shade_get(b * 0.01);
        fields.colors[1] = base;
        // The base ends the upper of the two gradients of type 9. The lower one runs between the
        // negated values: 10 and 40 give -0.1 and -0.4.
        fields.colors[2] = base.shade_get(-values[1] * 0.01);
        fields.colors[3] = base.shade_get(-values[2] * 0.01);
        fields.color_type = 9;
        break;
    }
    fields.image_type = 0;
}

void surface_colors_adjust(SurfaceFields& fields, bool luminosity, double luminosity_factor, bool saturation,
    double saturation_factor)
{
    // Colours the current type leaves unused are changed too. A second call starts from the first
    // one's result, so factors compound.
    for (Color& color : fields.colors) {
        if (luminosity)
            color.lightness_scale(luminosity_factor);
        if (saturation)
            color.saturation_scale(saturation_factor);
    }
}
