// tool_icons: the unit converter's and the speech window's pictures.

#include "framework/dialogs/bars/tool_icons.h"

#include "framework/drawing/command_image.h"
#include "framework/drawing/vector_picture.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t BLUE = 0x2F6FD0, YELLOW = 0xF2C31E, DARK = 0x303030;

DibBitmap converter_picture()
{
    VectorPicture p(TOOL_ICON_SIZE);
    // The ruler with its marks.
    p.box(2, 17, 30, 28, 2, YELLOW);
    std::vector<PictureSegment> marks;
    for (int32_t i = 0; i < 6; ++i) {
        const double x = 6.0 + 4.0 * i;
        // The marks stand 4 apart, from x = 6 to x = 26. Even ones reach down to 23.5 and odd ones
        // stop at 21, so long and short marks alternate.
        marks.push_back({ x, 17.5, x, i % 2 == 0 ? 23.5 : 21.0 });
    }
    p.strokes(marks, 1.4, DARK);
    // The arrow pointing both ways: from one unit to the other.
    p.strokes({ { 7, 8, 25, 8 } }, 2.6, BLUE);
    p.polygon({ { 1.5, 8 }, { 9, 2.5 }, { 9, 13.5 } }, BLUE);
    p.polygon({ { 30.5, 8 }, { 23, 13.5 }, { 23, 2.5 } }, BLUE);
    return p.bitmap();
}

DibBitmap speech_picture()
{
    VectorPicture p(TOOL_ICON_SIZE);
    p.box(2, 11, 9, 21, 1, DARK);
    p.polygon({ { 8, 11 }, { 17, 4 }, { 17, 28 }, { 8, 21 } }, DARK);
    // Two arcs of sound to the right of the cone.
    constexpr double PI = 3.14159265358979;
    for (const double radius : { 5.5, 10.5 }) {
        std::vector<PictureSegment> arc;
        constexpr int32_t STEPS = 8;
        for (int32_t i = 0; i < STEPS; ++i) {
            // The arc runs from -54 to 54 degrees around (18, 16), in 8 chords of 13.5 degrees.
            // The end angle of one chord is the start angle of the next, so the strokes join
            // without gaps.
            const double a0 = PI * (-0.3 + 0.6 * i / STEPS), a1 = PI * (-0.3 + 0.6 * (i + 1) / STEPS);
            arc.push_back({ 18 + radius * std::cos(a0), 16 + radius * std::sin(a0),
                18 + radius * std::cos(a1), 16 + radius * std::sin(a1) });
        }
        p.strokes(arc, 2.4, BLUE);
    }
    return p.bitmap();
}

} // namespace

CommandImage& tool_icon_get(ToolIcon icon)
{
    static CommandImage converter;
    static CommandImage speech;
    CommandImage& image = icon == ToolIcon::UnitConverter ? converter : speech;
    // A width of 0 marks a picture not drawn yet. The first request draws it into the static
    // image, and later requests return that same object, so a caller that changes it changes it
    // for the other users too.
    if (image.bitmap.width() <= 0)
        image.bitmap = icon == ToolIcon::UnitConverter ? converter_picture() : speech_picture();
    return image;
}
