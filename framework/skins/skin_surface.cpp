/*
 * Turns the one-line surface text into the fields the skin layer acts on, and adjusts text and
 * fields together when a plain colour is set or the image is dropped. Parsing and setting a colour
 * both begin with a reset, so nothing of an earlier surface survives.
 */
#include "framework/skins/skin_surface.h"

#include "framework/core/format.h"
#include "framework/core/var_list.h"

bool SkinSurface::parse(const String& value)
{
    reset();
    if (value.is_empty())
        return false;
    text = value;
    int32_t separator = value.find_char(';');
    String colour = separator < 0 ? value : value.mid(0, separator);
    color1.parse(colour.data());
    if (color1.is_none())
        color1 = Color(0u);
    if (separator < 0)
        return true;

    // For "50,114,210;ctype=4" the separator is at 10, so mid(11, 7) gives "ctype=4".
    String rest = value.mid(separator + 1, value.length() - separator - 1);
    VarList pairs;
    (void)pairs.parse_text(rest); // the pairs read before an error stay
    if (const Var* v = pairs.find("color1")) {
        color1.parse(v->to_string().data());
        if (color1.is_none())
            color1 = Color(0u);
    }
    if (const Var* v = pairs.find("ctype"))
        ctype = v->to_int();
    if (const Var* v = pairs.find("itype"))
        itype = v->to_int();
    // Without an image type the stock and imagefile keys go unread and keep their reset values.
    if (itype == 0)
        return true;
    if (const Var* v = pairs.find("stock"))
        stock = v->to_int();
    // A positive stock number wins over imagefile; zero or less becomes -1 and the file name is
    // read instead.
    if (stock <= 0) {
        stock = -1;
        if (const Var* v = pairs.find("imagefile"))
            imagefile = v->to_string();
    }
    return true;
}

void SkinSurface::reset()
{
    text = "0,0,0";
    color1 = Color(0u);
    ctype = 0;
    itype = 0;
    stock = -1;
    imagefile.clear();
    image = nullptr;
}

void SkinSurface::solid_set(Color color)
{
    reset();
    color1 = color;
    text = string_format("%d,%d,%d", color.red(), color.green(), color.blue());
}

void SkinSurface::image_mode_clear()
{
    itype = 0;
    stock = -1;
    imagefile.clear();
    image = nullptr;
    // The image keys follow the colour keys in the text form.
    int32_t at = text.find(";itype=");
    // Cuts from the key to the end, so any pair after it goes too.
    if (at >= 0)
        text.keep_range(0, at);
}
