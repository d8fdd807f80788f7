/*
 * Draws the stock pictures from discs, strokes and polygons and serves their pixels through a
 * resource callback. stock_images_load hands the resource registry one entry per picture, without
 * bytes, and gives each CommandImage the matching number; a lookup of that number comes back to
 * picture_resource_make, which draws on demand. The enum value links it all: it indexes the
 * pictures and the images, and added to STOCK_IMAGE_RESOURCE_FIRST it is the resource number. Both
 * tables are function-local statics, so pixels and images stay in place for the rest of the run.
 */
#include "framework/drawing/stock_images.h"

#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/program_resources.h"
#include "framework/drawing/system_icons.h"
#include "framework/drawing/vector_picture.h"
#include "framework/platform/shell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <strings.h>
#include <vector>

namespace {

// Count must stay the last enumerator, since it sizes every table here; with 16 images the
// resource numbers run from 2200 to 2215.
constexpr int32_t COUNT = int32_t(StockImage::Count);
constexpr int32_t S = STOCK_IMAGE_SIZE;

using Segment = PictureSegment;

// The stock pictures are all of one size.
class Picture : public VectorPicture {
public:
    Picture()
        : VectorPicture(S)
    {
    }
};

// Packed as 0xRRGGBB: RED has its large byte on top, BLUE at the bottom.
constexpr uint32_t RED = 0xD0302A, BLUE = 0x2F6FD0, YELLOW = 0xF2C31E, GREEN = 0x2A9A3A, WHITE = 0xFFFFFF,
                   BLACK = 0x202020;

// Each segment is x0, y0, x1, y1 on the 32-unit square, with y growing downwards.
const std::vector<Segment> CROSS = { { 10.5, 10.5, 21.5, 21.5 }, { 21.5, 10.5, 10.5, 21.5 } };
const std::vector<Segment> CHECK = { { 6.5, 16.5, 13, 24 }, { 13, 24, 26, 8.5 } };

void letter_i(Picture& p, uint32_t rgb)
{
    p.disc(16, 9.5, 2.2, rgb);
    p.strokes({ { 16, 14, 16, 24 } }, 3.2, rgb);
}

DibBitmap picture_make(StockImage image)
{
    Picture p;
    switch (image) {
    case StockImage::MessageError:
        // The backing shape goes first, because the white strokes have to land on top of it.
        p.disc(16, 16, 14.5, RED);
        p.strokes(CROSS, 3.4, WHITE);
        break;
    case StockImage::MessageInformation:
    case StockImage::MessageInformation2:
    case StockImage::BalloonInformation:
        p.disc(16, 16, 14.5, BLUE);
        letter_i(p, WHITE);
        break;
    case StockImage::MessageWarning:
    case StockImage::MessageWarning2:
        p.polygon({ { 16, 2.5 }, { 30, 28.5 }, { 2, 28.5 } }, YELLOW);
        p.strokes({ { 16, 10.5, 16, 19.5 } }, 3.2, BLACK);
        p.disc(16, 24, 2, BLACK);
        break;
    case StockImage::MessageQuestion:
        p.disc(16, 16, 14.5, BLUE);
        p.strokes(
            { { 11, 12, 12.5, 8.5 }, { 12.5, 8.5, 16, 7 }, { 16, 7, 19.5, 8.5 }, { 19.5, 8.5, 21, 11.5 },
                { 21, 11.5, 19.5, 14.5 }, { 19.5, 14.5, 16, 16.5 }, { 16, 16.5, 16, 19.5 } },
            3, WHITE);
        p.disc(16, 24, 2, WHITE);
        break;
    case StockImage::MessageStop:
        p.polygon(
            { { 10, 2 }, { 22, 2 }, { 30, 10 }, { 30, 22 }, { 22, 30 }, { 10, 30 }, { 2, 22 }, { 2, 10 } },
            RED);
        p.strokes({ { 9, 16, 23, 16 } }, 4, WHITE);
        break;
    case StockImage::AnswerOk:
    case StockImage::AnswerYes:
        p.strokes(CHECK, 3.6, GREEN);
        break;
    case StockImage::AnswerCancel:
    case StockImage::AnswerNo:
        p.strokes(CROSS, 3.6, RED);
        break;
    case StockImage::AnswerRetry: {
        // Most of a ring, its end turned into an arrowhead.
        std::vector<Segment> ring;
        constexpr double PI = 3.14159265358979;
        for (int i = 0; i < 10; ++i) {
            // The arc runs counter-clockwise from 45 to 315 degrees in ten steps of 27.
            // Subtracting the sine turns it upright, as y grows downwards: it starts near (22.4,
            // 9.6), under the arrowhead, and ends near (22.4, 22.4).
            const double a0 = PI * (0.25 + 1.5 * i / 10), a1 = PI * (0.25 + 1.5 * (i + 1) / 10);
            ring.push_back({ 16 + 9 * std::cos(a0), 16 - 9 * std::sin(a0), 16 + 9 * std::cos(a1),
                16 - 9 * std::sin(a1) });
        }
        p.strokes(ring, 3.2, BLUE);
        p.polygon({ { 17, 5 }, { 27, 8 }, { 20, 15 } }, BLUE);
        break;
    }
    case StockImage::AnswerAbort:
        p.polygon({ { 8, 8 }, { 24, 8 }, { 24, 24 }, { 8, 24 } }, RED);
        break;
    case StockImage::AnswerContinue:
        p.polygon({ { 9, 7 }, { 26, 16 }, { 9, 25 } }, GREEN);
        break;
    case StockImage::FontBrowse:
        p.strokes({ { 6, 28, 16, 4 }, { 16, 4, 26, 28 }, { 10, 19.5, 22, 19.5 } }, 3.4,
            BLUE); // on light and dark faces
        break;
    // Listed instead of a default, so a compiler that checks switches can report a new enumerator
    // without a picture.
    case StockImage::Count:
        break;
    }
    return p.bitmap();
}

// Each picture is drawn the first time its resource is looked up: a run that shows none draws none.
bool picture_resource_make(int32_t id, const uint8_t** bytes, size_t* length)
{
    // Resource 2211 gives index 11, AnswerRetry; 2199 and 2216 fall outside and leave the outputs
    // untouched.
    const int32_t index = id - STOCK_IMAGE_RESOURCE_FIRST;
    if (index < 0 || index >= COUNT)
        return false;
    // Owns the pixels whose address is handed out, so a drawn picture must not be replaced or
    // released.
    static std::array<DibBitmap, size_t(COUNT)> pictures;
    DibBitmap& picture = pictures[size_t(index)];
    // An empty DIB means not drawn yet. If drawing yields no bytes, the lookup fails and the next
    // one tries again.
    if (picture.dib().length() == 0)
        picture = picture_make(StockImage(index));
    *bytes = reinterpret_cast<const uint8_t*>(picture.dib().data());
    *length = size_t(picture.dib().length());
    return *length > 0;
}

std::array<CommandImage, size_t(COUNT)>& images()
{
    static std::array<CommandImage, size_t(COUNT)> table;
    return table;
}

} // namespace

void stock_images_load()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Static, so the address passed to the registry stays valid after this call returns.
        static std::array<ProgramResource, size_t(COUNT)> table;
        for (int32_t i = 0; i < COUNT; ++i)
            table[size_t(i)] = ProgramResource { RESOURCE_TYPE_BITMAP, STOCK_IMAGE_RESOURCE_FIRST + i,
                nullptr, 0, picture_resource_make };
        program_resources_register(table.data(), table.size());
    }
    system_icon_loader_set(stock_system_icon_load);
    // Bound to its number; the pixels are decoded when the image is first drawn.
    for (int32_t i = 0; i < COUNT; ++i) {
        CommandImage& image = images()[size_t(i)];
        // A repeated call leaves an image that already has its bitmap as it is.
        if (image.bitmap.is_empty()) {
            image.resource_kind = CommandImage::KIND_BITMAP;
            image.resource_id = STOCK_IMAGE_RESOURCE_FIRST + i;
        }
    }
}

CommandImage& stock_image_get(StockImage image)
{
    // Out-of-range values give the nearest image: -1 yields MessageError, Count yields FontBrowse.
    return images()[size_t(std::clamp(int32_t(image), 0, COUNT - 1))];
}

// ---- Dialog builder: stock images by name ----

CommandImage* stock_image_named(const char* name)
{
    struct Named {
        const char* name;
        StockImage image;
    };
    // Exit shows the stop sign and Help the question mark: the pictures the set already has for them.
    static constexpr Named NAMES[] = {
        { "Accept", StockImage::AnswerOk },
        { "Cancel", StockImage::AnswerCancel },
        { "No", StockImage::AnswerNo },
        { "Abort", StockImage::AnswerAbort },
        { "Exit", StockImage::MessageStop },
        { "Help", StockImage::MessageQuestion },
    };
    // strcasecmp needs a real string, so null is answered first.
    if (!name)
        return nullptr;
    for (const Named& entry : NAMES)
        if (strcasecmp(entry.name, name) == 0)
            return &stock_image_get(entry.image);
    return nullptr;
}
