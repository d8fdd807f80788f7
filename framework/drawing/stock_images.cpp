#include "framework/drawing/stock_images.h"

#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/program_resources.h"
#include "framework/drawing/system_icons.h"
#include "framework/platform/shell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <strings.h>
#include <vector>

namespace {

constexpr int32_t COUNT = int32_t(StockImage::Count);
constexpr int32_t S = STOCK_IMAGE_SIZE;

struct Segment {
    double ax, ay, bx, by;
};

double segment_distance(double px, double py, const Segment& s)
{
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

// Coverage of a pixel centre by a shape whose signed distance (negative inside) is d: one pixel of
// smoothing across the edge.
double coverage(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

// A picture being drawn: straight (not premultiplied) ARGB, transparent at first.
class Picture {
public:
    Picture() : m_pixels(size_t(S * S), 0u) {}

    // Lays colour over the pixel with the given coverage.
    void blend(int32_t x, int32_t y, uint32_t rgb, double alpha)
    {
        if (alpha <= 0)
            return;
        uint32_t& p = m_pixels[size_t(y * S + x)];
        const double under = double(p >> 24) / 255.0;
        const double out = alpha + under * (1 - alpha);
        auto channel = [&](int shift) {
            const double top = double((rgb >> shift) & 0xFF), bottom = double((p >> shift) & 0xFF);
            return uint32_t(std::lround((top * alpha + bottom * under * (1 - alpha)) / out)) << shift;
        };
        p = (uint32_t(std::lround(out * 255)) << 24) | channel(16) | channel(8) | channel(0);
    }
    // Fills the shape given by its signed distance function.
    template <typename Distance>
    void fill(uint32_t rgb, Distance distance)
    {
        for (int32_t y = 0; y < S; ++y)
            for (int32_t x = 0; x < S; ++x)
                blend(x, y, rgb, coverage(distance(x + 0.5, y + 0.5)));
    }
    void disc(double cx, double cy, double r, uint32_t rgb)
    {
        fill(rgb, [&](double x, double y) { return std::hypot(x - cx, y - cy) - r; });
    }
    void strokes(const std::vector<Segment>& segments, double width, uint32_t rgb)
    {
        fill(rgb, [&](double x, double y) {
            double d = 1e9;
            for (const Segment& s : segments)
                d = std::min(d, segment_distance(x, y, s));
            return d - width / 2;
        });
    }
    // A convex polygon, its points in clockwise order on the screen.
    void polygon(const std::vector<std::array<double, 2>>& points, uint32_t rgb)
    {
        fill(rgb, [&](double x, double y) {
            double d = -1e9;
            for (size_t i = 0; i < points.size(); ++i) {
                const auto& a = points[i];
                const auto& b = points[(i + 1) % points.size()];
                const double ex = b[0] - a[0], ey = b[1] - a[1], length = std::hypot(ex, ey);
                // Distance from the edge's line, positive outside (clockwise on the screen, the
                // inside gives a negative cross product).
                d = std::max(d, ((x - a[0]) * ey - (y - a[1]) * ex) / length);
            }
            return d;
        });
    }
    DibBitmap bitmap() const
    {
        DibBitmap b;
        if (!b.create(S, S, 32))
            return b;
        // The picture is drawn as 0xAARRGGBB; a 32-bit bitmap holds 0xAABBGGRR.
        for (int32_t y = 0; y < S; ++y)
            for (int32_t x = 0; x < S; ++x) {
                const uint32_t argb = m_pixels[size_t(y * S + x)];
                const uint32_t abgr = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
                (void)b.pixel_set(x, y, int64_t(abgr));
            }
        return b;
    }

private:
    std::vector<uint32_t> m_pixels;
};

constexpr uint32_t RED = 0xD0302A, BLUE = 0x2F6FD0, YELLOW = 0xF2C31E, GREEN = 0x2A9A3A, WHITE = 0xFFFFFF,
                   BLACK = 0x202020;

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
        p.strokes({ { 11, 12, 12.5, 8.5 }, { 12.5, 8.5, 16, 7 }, { 16, 7, 19.5, 8.5 }, { 19.5, 8.5, 21, 11.5 },
                    { 21, 11.5, 19.5, 14.5 }, { 19.5, 14.5, 16, 16.5 }, { 16, 16.5, 16, 19.5 } },
                  3, WHITE);
        p.disc(16, 24, 2, WHITE);
        break;
    case StockImage::MessageStop:
        p.polygon({ { 10, 2 }, { 22, 2 }, { 30, 10 }, { 30, 22 }, { 22, 30 }, { 10, 30 }, { 2, 22 }, { 2, 10 } }, RED);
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
            const double a0 = PI * (0.25 + 1.5 * i / 10), a1 = PI * (0.25 + 1.5 * (i + 1) / 10);
            ring.push_back({ 16 + 9 * std::cos(a0), 16 - 9 * std::sin(a0), 16 + 9 * std::cos(a1), 16 - 9 * std::sin(a1) });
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
    case StockImage::Count:
        break;
    }
    return p.bitmap();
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
        static std::array<DibBitmap, size_t(COUNT)> pictures;
        static std::array<ProgramResource, size_t(COUNT)> table;
        for (int32_t i = 0; i < COUNT; ++i) {
            pictures[size_t(i)] = picture_make(StockImage(i));
            table[size_t(i)] = ProgramResource { RESOURCE_TYPE_BITMAP, STOCK_IMAGE_RESOURCE_FIRST + i,
                                                 reinterpret_cast<const uint8_t*>(pictures[size_t(i)].dib().data()),
                                                 size_t(pictures[size_t(i)].dib().length()) };
        }
        program_resources_register(table.data(), table.size());
    }
    system_icon_loader_set(stock_system_icon_load);
    // Bound to its number; the pixels are decoded when the image is first drawn.
    for (int32_t i = 0; i < COUNT; ++i) {
        CommandImage& image = images()[size_t(i)];
        if (image.bitmap.is_empty()) {
            image.resource_kind = CommandImage::KIND_BITMAP;
            image.resource_id = STOCK_IMAGE_RESOURCE_FIRST + i;
        }
    }
}

CommandImage& stock_image_get(StockImage image)
{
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
        { "Accept", StockImage::AnswerOk },    { "Cancel", StockImage::AnswerCancel },
        { "No", StockImage::AnswerNo },        { "Abort", StockImage::AnswerAbort },
        { "Exit", StockImage::MessageStop },   { "Help", StockImage::MessageQuestion },
    };
    if (!name)
        return nullptr;
    for (const Named& entry : NAMES)
        if (strcasecmp(entry.name, name) == 0)
            return &stock_image_get(entry.image);
    return nullptr;
}
