// The Surface value and its one-line text form.
#include "framework/drawing/surface.h"

#include "framework/core/format.h"
#include "framework/core/numeric.h"
#include "framework/core/var.h"
#include "framework/core/var_list.h"
#include "framework/drawing/command_image.h"

#include <cmath>
#include <cstring>

namespace {

// Gives the "50,114,210" form that color_of_text reads back; text_get uses it for the leading
// colour and for the color2 to color4 values alike.
String color_text(Color c)
{
    return string_format("%d,%d,%d", c.red(), c.green(), c.blue());
}

Color color_of_text(const String& text)
{
    Color c;
    c.decimal_parse(text.data());
    return c;
}

} // namespace

Surface::Surface() = default;
Surface::~Surface() = default;
Surface::Surface(const Surface& other) = default;
Surface& Surface::operator=(const Surface& other) = default;

// Averages the colours by how much of the gradient each one governs; the image plays no part. In
// the three-span types 6 and 7 each inner colour ends one span and starts the next, so it counts
// twice: (c1 + 2*c2 + 2*c3 + c4) / 6. Types 4, 5, 12 and 13 weigh the middle colour twice for the
// same reason. Solid and unknown types give color1. A change to what a type paints in colors_paint
// must be matched here.
Color Surface::average_color_get() const
{
    switch (ctype) {
    case 1:
    case 2:
    case 10: {
        const Color c[] = { color1, color2 };
        return Color::average_of(c, 2);
    }
    case 3:
    case 8:
    case 9:
    case 11: {
        const Color c[] = { color1, color2, color3, color4 };
        return Color::average_of(c, 4);
    }
    case 6:
    case 7: {
        const Color c[] = { color1, color2, color2, color3, color3, color4 };
        return Color::average_of(c, 6);
    }
    case 4:
    case 5:
    case 12:
    case 13: {
        const Color c[] = { color1, color2, color2, color3 };
        return Color::average_of(c, 4);
    }
    default:
        return color1;
    }
}

Size Surface::image_size_get(Size area) const
{
    Size size { width, height };
    // The unset marker is INT32_MIN, itself negative, so it has to be kept out of the percentage
    // rule. A width of -50 in an area 200 wide gives -50 * 200 / -100 = 100; the 64-bit product
    // keeps large values from overflowing.
    if (size.width < 0 && size.width != SURFACE_SIZE_UNSET)
        size.width = int32_t(int64_t { size.width } * area.width / -100);
    if (size.height < 0 && size.height != SURFACE_SIZE_UNSET)
        size.height = int32_t(int64_t { size.height } * area.height / -100);
    // A fraction of the image's size overrides whatever was worked out above. Without an image, or
    // with an empty one, an unset size is returned still unset, so callers need an image before
    // using the result.
    if (CommandImage* own = image.get(); own && !own->is_empty()) {
        const int32_t iw = own->bitmap.width(), ih = own->bitmap.height();
        if (width_is_fraction)
            size.width = round_to_int(iw * double(widthf));
        else if (size.width == SURFACE_SIZE_UNSET)
            size.width = iw;
        if (height_is_fraction)
            size.height = round_to_int(ih * double(heightf));
        else if (size.height == SURFACE_SIZE_UNSET)
            size.height = std::abs(ih);
    }
    return size;
}

Color Surface::image_average_color_get() const
{
    CommandImage* own = image.get();
    if (!own)
        return Color(Color::NONE);
    // The load has to come before the average is taken, so this const query can make the image do
    // work.
    own->load();
    return own->bitmap.average_color_get();
}

CommandImage* Surface::image_create()
{
    return image.reset_new();
}

void Surface::image_release()
{
    image.release();
}

void Surface::image_borrow(CommandImage* borrowed)
{
    image.borrow(borrowed);
}

void Surface::image_pixels_set(const DibBitmap* pixels)
{
    // image_create lets go of the current image before the pixels are read, so they must not
    // belong to an image this surface owns. image_copy_from takes a temporary copy for that
    // reason.
    if (pixels && pixels->width() > 0)
        image_create()->bitmap_set(*pixels);
    else
        image_release();
}

void Surface::image_copy_from(const Surface& other)
{
    if (&other == this)
        return;
    CommandImage* source = other.image.get();
    // Two surfaces without an image also compare equal here; the null test sends them on to the
    // last line, which leaves this one without an image.
    if (source == image.get() && source) {
        // Borrowing the same image: copy it before this surface lets go of it.
        const DibBitmap pixels = source->bitmap;
        image_pixels_set(&pixels);
        return;
    }
    image_pixels_set(source ? &source->bitmap : nullptr);
}

// Restores the fields that the text form describes but leaves the image attached, so parse does
// not drop it. Use clear to let go of the image too.
void Surface::reset()
{
    ctype = itype = 0;
    color1 = color2 = color3 = color4 = Color(0u);
    width = height = SURFACE_SIZE_UNSET;
    offsetx = offsety = offsetd = 0;
    stock = -1;
    bright = 1.0;
    widthf = heightf = 1.0f;
    width_is_fraction = height_is_fraction = false;
    imagefile.clear();
}

void Surface::clear()
{
    reset();
    image_release();
}

void Surface::solid_keep()
{
    // Saved first because clear zeroes color1 along with the rest.
    const Color keep = color1;
    clear();
    color1 = keep;
}

// Changes just the two types and color1. The other colours, the sizes and the image stay in place,
// ignored while both types are 0.
void Surface::solid_set(Color color)
{
    ctype = 0;
    itype = 0;
    color1 = color;
}

void Surface::vertical_gradient4_set(Color c1, Color c2, Color c3, Color c4)
{
    ctype = 7;
    itype = 0;
    color1 = c1;
    color2 = c2;
    color3 = c3;
    color4 = c4;
}

// Reads an optional leading colour, then a list of name=value pairs. Keys that are absent keep the
// values from reset. On a list that fails to parse it returns false with the surface already reset
// and perhaps color1 set, so the former contents are lost.
bool Surface::parse(const String& text)
{
    reset();
    const char* p = text.data();
    const char* rest = p;
    // Text that does not start with a digit is taken as pairs from its first character. A colour
    // with no semicolon after it is a complete solid surface.
    if (*p >= '0' && *p <= '9') {
        color1.decimal_parse(p);
        const char* semicolon = std::strchr(p, ';');
        if (!semicolon)
            return true;
        rest = semicolon + 1;
    }
    VarList list;
    String pairs(rest);
    if (list.parse_text(pairs) != VAR_LIST_OK)
        return false;
    const auto number = [&list](const char* name, int32_t fallback) {
        const Var* v = list.find(String(name));
        return v ? v->to_int() : fallback;
    };
    const auto color = [&list](const char* name, Color& out) {
        const Var* v = list.find(String(name));
        if (v)
            out = color_of_text(v->text_string());
    };
    ctype = number("ctype", 0);
    // A color1 pair, when present, replaces the leading colour. The type is read before the
    // colours because uses_color3 and uses_color4 depend on it.
    color("color1", color1);
    if (ctype != 0) {
        color("color2", color2);
        if (uses_color3())
            color("color3", color3);
        if (uses_color4())
            color("color4", color4);
    }
    itype = number("itype", 0);
    if (itype == 0)
        return true;
    // A stretched image takes its size from the area, so sizes are not read for it. For the others
    // widthf wins over width: with both present, width stays unset.
    if (itype != IMAGE_STRETCH) {
        if (const Var* v = list.find(String("widthf"))) {
            width_is_fraction = true;
            widthf = float(v->to_double());
        } else {
            width = number("width", SURFACE_SIZE_UNSET);
        }
        if (const Var* v = list.find(String("heightf"))) {
            height_is_fraction = true;
            heightf = float(v->to_double());
        } else {
            height = number("height", SURFACE_SIZE_UNSET);
        }
        if (itype == IMAGE_TILE) {
            offsetx = number("offsetx", 0);
            offsety = number("offsety", 0);
            offsetd = number("offsetd", 0);
        }
    }
    stock = number("stock", -1);
    // A positive stock number makes the file name irrelevant, and imagefile then stays empty.
    if (stock <= 0) {
        if (const Var* v = list.find(String("imagefile")))
            imagefile = v->text_string();
    }
    const Var* b = list.find(String("bright"));
    bright = b ? b->to_double() : 1.0;
    return true;
}

// Appends to the text already in out. Unset sizes, zero offsets and a brightness of 1.0 are left
// out because parse falls back to the same values.
void Surface::text_get(String& out) const
{
    out.append(color_text(color1));
    if (ctype == 0 && itype == 0)
        return;
    VarList list;
    Var v;
    const auto put_int = [&](const char* name, int32_t value) {
        v.set_int(value);
        list.set(String(name), v);
    };
    const auto put_text = [&](const char* name, const String& value) {
        v.set_string(value);
        list.set(String(name), v);
    };
    const auto put_double = [&](const char* name, double value) {
        v.set_double(value);
        list.set(String(name), v);
    };
    if (ctype != 0) {
        put_int("ctype", ctype);
        put_text("color2", color_text(color2));
        if (uses_color3())
            put_text("color3", color_text(color3));
        if (uses_color4())
            put_text("color4", color_text(color4));
    }
    if (itype != 0) {
        put_int("itype", itype);
        if (itype == IMAGE_CENTRE || itype == IMAGE_TILE) {
            if (width_is_fraction)
                put_double("widthf", widthf);
            else if (width != SURFACE_SIZE_UNSET)
                put_int("width", width);
            if (height_is_fraction)
                put_double("heightf", heightf);
            else if (height != SURFACE_SIZE_UNSET)
                put_int("height", height);
        }
        if (itype == IMAGE_TILE) {
            if (offsetx)
                put_int("offsetx", offsetx);
            if (offsety)
                put_int("offsety", offsety);
            if (offsetd)
                put_int("offsetd", offsetd);
        }
        if (stock < 0)
            put_text("imagefile", imagefile);
        else
            put_int("stock", stock);
        if (bright != 1.0)
            put_double("bright", bright);
    }
    // The first semicolon is where parse ends the leading colour and starts the pairs.
    out.append(";");
    list.to_text(out);
}
