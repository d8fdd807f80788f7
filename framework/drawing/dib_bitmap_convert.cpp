// Pasting, cropping, resampling and the depth conversions of DibBitmap.
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/dib_bitmap_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace dib_internal;

namespace {

// What one source pixel adds to a box, per unit of covered area.
struct Contribution {
    // In Argb mode the colours are sums of coverage times alpha and `weight` is the sum of those
    // same factors, so colour divided by `weight` gives back a true average. `alpha` sums coverage
    // times the 0 to 255 alpha. The other modes leave `alpha` at 0 and count plain coverage in
    // `weight`.
    double red = 0, green = 0, blue = 0, alpha = 0, weight = 0;
};

// The source pixels a target pixel covers along one axis: [first, last] with the covered fraction of
// the two end pixels (those between weigh 1).
struct Span {
    int32_t first = 0;
    int32_t last = 0;
    double first_weight = 1;
    double last_weight = 1;
};

std::vector<Span> spans_make(int32_t source, int32_t target)
{
    std::vector<Span> spans(static_cast<size_t>(target));
    const double scale = double(source) / target;
    for (int32_t i = 0; i < target; ++i) {
        // The cap keeps a rounding error in the last product from reaching past the source edge.
        const double a = i * scale, b = std::min(double(source), (i + 1) * scale);
        Span& s = spans[size_t(i)];
        s.first = std::min(source - 1, int32_t(a));
        // ceil(b) - 1 leaves out the pixel that starts exactly at b: for b = 3 the last index is
        // 2. The outer max stops rounding from putting last before first.
        s.last = std::max(s.first, std::min(source - 1, int32_t(std::ceil(b)) - 1));
        s.first_weight = std::min(double(s.first + 1), b) - a;
        s.last_weight = b - std::max(double(s.last), a);
        // When the span lies inside one pixel, as it often does when enlarging, the two end
        // formulas would each measure only one side of it. Both weights become the covered length
        // instead, and the users of the span count the pixel once.
        if (s.first == s.last)
            s.first_weight = s.last_weight = b - a;
    }
    return spans;
}

int32_t clamp_channel(double v)
{
    // Clamping comes before the cast because converting a double outside the integer's range is
    // undefined. The cast truncates, so 254.9 becomes 254.
    return static_cast<int32_t>(std::clamp(v, 0.0, 255.0));
}

// 0xAABBGGRR of a colour and an alpha.
uint32_t argb_pack(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    return uint32_t(alpha) << 24 | uint32_t(blue) << 16 | uint32_t(green) << 8 | uint32_t(red);
}

// The raw value at `bits` that stands for a 0xAABBGGRR colour in `target`: indexed depths take the
// nearest palette entry.
uint32_t raw_of_argb(const DibBitmap& target, uint32_t argb)
{
    // The alpha byte is dropped here, so only the 32-bit case keeps it. Callers have to deal with
    // transparency themselves.
    const Color color(argb & 0xFFFFFF);
    switch (target.bits()) {
    case 32:
        return argb;
    case 24:
        return color.value();
    case 16:
        // Each channel loses its low three bits: red 255, green 8, blue 0 becomes 31 << 10 | 1 <<
        // 5 | 0 = 31776.
        return uint32_t(color.red() >> 3) << 10 | uint32_t(color.green() >> 3) << 5
            | uint32_t(color.blue() >> 3);
    default: {
        // Distance is the sum of the absolute channel differences. The strict comparison lets the
        // lowest index win a tie, and an empty palette gives index 0.
        int32_t best = 0, best_distance = INT32_MAX;
        for (int32_t i = 0; i < target.header().palette_count; ++i) {
            const Color entry = target.value_color_get(i);
            if (entry.is_none())
                continue;
            const int32_t d = std::abs(entry.red() - color.red()) + std::abs(entry.green() - color.green())
                + std::abs(entry.blue() - color.blue());
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }
        return uint32_t(best);
    }
    }
}

// The mode decides which source pixels count: Plain takes them whatever the key, KeyColor leaves
// out those whose colour equals the key, KeyIndex those whose raw value equals it, and Argb weighs
// each by its alpha.
enum class BoxMode { Plain, KeyColor, KeyIndex, Argb };

// The area-averaging filter shared by resample and resample_argb. Rows are decoded once each into
// contributions, summed across each target column's span, and the column sums added up per target row.
// `write` receives the target pixel's sums and the box area.
// Adds one source pixel of weight w to a box by the mode's rule.
template <BoxMode M>
inline void pixel_add(Contribution& a, double w, uint32_t raw, uint32_t c, uint32_t key, bool wide)
{
    if constexpr (M == BoxMode::Argb) {
        const uint32_t alpha = c >> 24;
        if (alpha == 0)
            return;
        // Weighing colour by alpha keeps the hidden colour of faint pixels from tinting the box. A
        // pixel with w 1, red 200 and alpha 51 gives f = 0.2 and adds 40 to red, 51 to alpha and
        // 0.2 to weight; 40 / 0.2 is 200 again.
        const double f = w * (alpha / 255.0);
        a.red += f * (c & 0xFF);
        a.green += f * (c >> 8 & 0xFF);
        a.blue += f * (c >> 16 & 0xFF);
        a.alpha += w * alpha;
        a.weight += f;
        return;
    }
    // Below 32 bits a value above 0xFFFFFF marks an index without a palette colour, and such a
    // pixel adds neither colour nor weight. At 32 bits the top byte is alpha, so `wide` turns the
    // test off.
    if (c > 0xFFFFFF && !wide)
        return;
    if constexpr (M == BoxMode::KeyIndex) {
        if (raw == key)
            return;
    }
    if constexpr (M == BoxMode::KeyColor) {
        // The mask matters for 32-bit sources, whose alpha byte would otherwise prevent a match
        // with the key.
        if ((c & 0xFFFFFF) == key)
            return;
    }
    a.red += w * (c & 0xFF);
    a.green += w * (c >> 8 & 0xFF);
    a.blue += w * (c >> 16 & 0xFF);
    a.weight += w;
}

// The sum of one target column's span in a decoded row. Plain boxes add the whole pixels between the
// two ends as integers.
template <BoxMode M>
inline Contribution span_sum(
    const Span& cs, const uint32_t* raw, const uint32_t* colors, uint32_t key, bool wide)
{
    Contribution a;
    pixel_add<M>(a, cs.first_weight, raw[cs.first], colors[cs.first], key, wide);
    // A one-pixel span already has its full coverage in first_weight; going on would add the pixel
    // a second time.
    if (cs.last == cs.first)
        return a;
    if constexpr (M == BoxMode::Plain) {
        // Pixels between the ends weigh exactly 1, so integer sums are enough. With an int32_t
        // width they stay below 2^39, which fits the counters and converts to double without loss.
        uint64_t red = 0, green = 0, blue = 0, count = 0;
        for (int32_t x = cs.first + 1; x < cs.last; ++x) {
            const uint32_t c = colors[x];
            if (c > 0xFFFFFF && !wide)
                continue;
            red += c & 0xFF;
            green += c >> 8 & 0xFF;
            blue += c >> 16 & 0xFF;
            ++count;
        }
        a.red += double(red);
        a.green += double(green);
        a.blue += double(blue);
        a.weight += double(count);
    } else {
        // The keyed and alpha modes must judge each inner pixel separately, so these go through
        // pixel_add with weight 1.
        for (int32_t x = cs.first + 1; x < cs.last; ++x)
            pixel_add<M>(a, 1.0, raw[x], colors[x], key, wide);
    }
    pixel_add<M>(a, cs.last_weight, raw[cs.last], colors[cs.last], key, wide);
    return a;
}

// The area-averaging filter shared by resample and resample_argb. Each source row is decoded once,
// summed across each target column's span, and the column sums added up per target row. `write`
// receives the target pixel's sums and the box area.
template <BoxMode M, typename Write>
void box_filter(const DibBitmap& source, int32_t width, int32_t height, uint32_t key, Write write)
{
    const int32_t sw = source.width(), sh = source.height();
    const bool wide = source.bits() == 32;
    const std::vector<Span> columns = spans_make(sw, width), rows = spans_make(sh, height);
    // Size of one target pixel's box in source pixels: 100 x 50 reduced to 25 x 25 gives 4 * 2 =
    // 8. The writers compare the summed weight with it to learn how much of the box counted.
    const double area = (double(sw) / width) * (double(sh) / height);
    std::vector<uint32_t> raw(static_cast<size_t>(sw)), colors(static_cast<size_t>(sw));
    std::vector<Contribution> sums(static_cast<size_t>(width));
    // Number of the source row now held in `raw` and `colors`. Neighbouring target rows can share
    // a boundary row, and enlarging uses one row several times, so remembering it saves decoding
    // it again.
    int32_t decoded = -1;
    for (int32_t j = 0; j < height; ++j) {
        std::fill(sums.begin(), sums.end(), Contribution {});
        const Span& rs = rows[size_t(j)];
        for (int32_t y = rs.first; y <= rs.last; ++y) {
            // The first row is tested before the last, so a span of a single row takes
            // first_weight, which then holds its whole coverage.
            const double wy = y == rs.first ? rs.first_weight : (y == rs.last ? rs.last_weight : 1.0);
            if (wy <= 0)
                continue;
            if (decoded != y) {
                // A row that cannot be decoded is replaced by zeros so that the previous row's
                // pixels are not used again. In Argb mode zeros add nothing; in Plain mode they
                // count as black.
                if (!source.row_decode(y, raw.data(), colors.data())) {
                    std::fill(raw.begin(), raw.end(), 0u);
                    std::fill(colors.begin(), colors.end(), 0u);
                }
                decoded = y;
            }
            for (int32_t i = 0; i < width; ++i) {
                const Contribution a = span_sum<M>(columns[size_t(i)], raw.data(), colors.data(), key, wide);
                Contribution& s = sums[size_t(i)];
                s.red += wy * a.red;
                s.green += wy * a.green;
                s.blue += wy * a.blue;
                s.alpha += wy * a.alpha;
                s.weight += wy * a.weight;
            }
        }
        for (int32_t i = 0; i < width; ++i)
            write(i, j, sums[size_t(i)], area);
    }
}

} // namespace

// ---- Pasting and cropping ------------------------------------------------------------------------

bool DibBitmap::blit(const DibBitmap& source, int32_t source_x, int32_t source_y, int32_t x, int32_t y,
    int32_t width_, int32_t height_, bool transparent)
{
    if (source.is_empty() || is_empty())
        return false;
    // A negative corner on either side moves both corners and shrinks the size.
    const auto clip_negative = [](int32_t& own, int32_t& other, int32_t& size) {
        // With source_x = -3, x = 1 and width 10 the result is source_x 0, x 4 and width 7, so the
        // remaining pixels still land where they would have without clipping.
        if (own < 0) {
            other -= own;
            size += own;
            own = 0;
        }
    };
    // The source corner is handled first. That can only raise the target corner, and clipping the
    // target afterwards can only raise the source corner, so neither is negative at the end.
    clip_negative(source_x, x, width_);
    clip_negative(source_y, y, height_);
    clip_negative(x, source_x, width_);
    clip_negative(y, source_y, height_);
    width_ = std::min({ width_, source.width() - source_x, width() - x });
    height_ = std::min({ height_, source.height() - source_y, height() - y });
    if (width_ <= 0 || height_ <= 0)
        return false;
    // At equal depth raw values are copied without looking at colours. For indexed bitmaps this
    // means both palettes should agree, which is why crop_to copies the palette before it pastes.
    const bool same_depth = source.bits() == bits();
    // A 32-bit target blends by the source alpha and needs no key. At other depths the transparent
    // index of this bitmap, the target, decides, not that of `source`.
    const bool keyed = transparent && (bits() == 32 || m_transparent_index >= 0);
    for (int32_t row = 0; row < height_; ++row)
        for (int32_t column = 0; column < width_; ++column) {
            const int32_t sx = source_x + column, sy = source_y + row, tx = x + column, ty = y + row;
            uint32_t value = 0;
            uint32_t argb = 0;
            if (same_depth) {
                value = static_cast<uint32_t>(source.pixel_get(sx, sy));
                argb = bits() == 32 ? value : 0xFF000000u;
            } else {
                // The source's transparent pixels arrive as 0, and the zero alpha byte is what the
                // keyed branch below checks after a depth conversion.
                argb = source.pixel_argb_get(sx, sy);
                value = raw_of_argb(*this, argb);
            }
            if (keyed && bits() == 32) {
                // The source is laid over the existing pixel: alpha 51 gives a = 0.2, so existing
                // red 100 under source red 200 becomes 100 * 0.8 + 200 * 0.2 = 120.
                const uint32_t existing = static_cast<uint32_t>(pixel_get(tx, ty));
                const double a = (argb >> 24) / 255.0;
                const auto mix
                    = [a](uint32_t e, uint32_t s) { return int32_t(std::lround(e * (1 - a) + s * a)); };
                // An opaque pixel stays opaque: with source alpha 51, 255 * 0.8 + 51 = 255. The
                // cap matters because argb_pack does not mask its arguments.
                const int32_t alpha
                    = std::min(255, int32_t(std::lround((existing >> 24) * (1 - a))) + int32_t(argb >> 24));
                value = argb_pack(mix(existing & 0xFF, argb & 0xFF),
                    mix(existing >> 8 & 0xFF, argb >> 8 & 0xFF),
                    mix(existing >> 16 & 0xFF, argb >> 16 & 0xFF), alpha);
            } else if (keyed
                && (value == static_cast<uint32_t>(m_transparent_index)
                    || (!same_depth && argb >> 24 == 0))) {
                // The target pixel is kept. After a depth conversion this also happens to a
                // visible source pixel whose converted value equals the target's transparent
                // index.
                continue;
            }
            pixel_set(tx, ty, value);
        }
    // The stored average described the pixels before the paste.
    m_average_color = Color::NONE;
    return true;
}

bool DibBitmap::crop_to(const Rect& rect, DibBitmap& target) const
{
    // Right and bottom are inclusive, hence the - 1. A rectangle entirely outside the bitmap ends
    // up with its edges crossed and is refused as invalid.
    const Rect r(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width() - 1),
        std::min(rect.bottom, height() - 1));
    // The target must be another bitmap because create would replace the pixels still to be
    // copied; crop goes through a temporary for this reason.
    if (is_empty() || !r.is_valid() || &target == this)
        return false;
    if (!target.create(r.width(), r.height(), bits()))
        return false;
    target.palette_copy(*this);
    target.m_transparent_color = m_transparent_color;
    // The indexes are written raw: no transparency while copying.
    const int32_t index = target.m_transparent_index;
    target.m_transparent_index = -1;
    const bool ok = target.blit(*this, r.left, r.top, 0, 0, r.width(), r.height(), false);
    target.m_transparent_index = index;
    return ok;
}

bool DibBitmap::crop(const Rect& rect)
{
    // The bitmap is replaced only after the copy succeeded, so a failed crop leaves it as it was.
    DibBitmap cropped;
    if (!crop_to(rect, cropped))
        return false;
    *this = std::move(cropped);
    return true;
}

// ---- Conversions ---------------------------------------------------------------------------------

bool DibBitmap::resample(int32_t width_, int32_t height_, int32_t bits_, double gain, DibBitmap* target)
{
    if (is_empty() || (bits_ != 24 && bits_ != 32))
        return false;
    // The unset marker is INT32_MIN, so it has to be recognised before the clamp to 1 below, which
    // would turn it into a one-pixel size.
    if (width_ == DIB_SIZE_UNSET)
        width_ = width();
    if (height_ == DIB_SIZE_UNSET)
        height_ = height();
    width_ = std::max(1, width_);
    height_ = std::max(1, height_);
    DibBitmap& out = target ? *target : *this;
    if (width_ == width() && height_ == height() && bits_ == bits() && gain == 1.0) {
        if (&out != this)
            out = *this;
        return true;
    }
    if (bits() == 32 && bits_ == 24) {
        // Alpha is averaged first and cut to a key afterwards, so edges are judged by their
        // resampled alpha. Pixels under 115, about 45% of 255, take the default key colour, close
        // to the 0.45 coverage limit used for keyed sources below.
        DibBitmap argb;
        return resample_argb(width_, height_, gain, &argb, false) && argb.to_24_keyed(&out, 115, COLOR_NONE);
    }
    // A 32-bit source going to 32 bits also takes this path, where its alpha does not weigh the
    // colours; resample_argb is the one that honours it. A transparent index takes precedence over
    // a transparent colour.
    BoxMode mode = BoxMode::Plain;
    uint32_t key = 0;
    Color key_color = COLOR_NONE;
    if (m_transparent_index >= 0) {
        mode = BoxMode::KeyIndex;
        key = static_cast<uint32_t>(m_transparent_index);
        key_color = value_color_get(m_transparent_index);
    } else if (!m_transparent_color.is_none()) {
        mode = BoxMode::KeyColor;
        key = m_transparent_color.value();
        key_color = m_transparent_color;
    }
    DibBitmap result;
    if (!result.create(width_, height_, bits_))
        return false;
    const uint32_t key_value = key_color.is_none() ? 0 : key_color.value();
    const auto write = [&](int32_t i, int32_t j, const Contribution& s, double area) {
        if (mode == BoxMode::Plain) {
            // Dividing by the box area turns the sums into averages, and gain scales the
            // brightness before the clamp.
            const double g = gain / area;
            result.pixel_set(i, j,
                argb_pack(
                    clamp_channel(g * s.red), clamp_channel(g * s.green), clamp_channel(g * s.blue), 255));
            return;
        }
        // Too little of the box is visible, so the pixel becomes the key. For a 2 x 2 box the
        // limit is 1.8: one visible pixel gives the key, two give their average.
        if (s.weight < 0.45 * area) {
            result.pixel_set(i, j, key_value);
            return;
        }
        // Dividing by the visible weight rather than the area keeps left-out key pixels from
        // darkening the edges. The alpha passed on is the visible share: 2 of 4 pixels give 127.
        const double g = gain / s.weight;
        result.pixel_set(i, j,
            argb_pack(clamp_channel(g * s.red), clamp_channel(g * s.green), clamp_channel(g * s.blue),
                clamp_channel(s.weight * 255 / area)));
    };
    // The mode is turned into a template argument here so that the inner loops do not test it for
    // each pixel.
    if (mode == BoxMode::KeyIndex)
        box_filter<BoxMode::KeyIndex>(*this, width_, height_, key, write);
    else if (mode == BoxMode::KeyColor)
        box_filter<BoxMode::KeyColor>(*this, width_, height_, key, write);
    else
        box_filter<BoxMode::Plain>(*this, width_, height_, key, write);
    // The result has no palette to index, so its key is the colour itself: a source index 3 whose
    // colour is 0x0000FF becomes the raw value 255.
    result.transparent_index_set(mode == BoxMode::Plain || key_color.is_none() ? -1 : int32_t(key_value));
    // Assigned last because the filter reads this bitmap until the end, and `out` may be this
    // bitmap.
    out = std::move(result);
    return true;
}

bool DibBitmap::resample_argb(
    int32_t width_, int32_t height_, double gain, DibBitmap* target, bool premultiply)
{
    // Unlike resample, sizes are not adjusted here: zero, negative values and DIB_SIZE_UNSET all
    // fail.
    if (is_empty() || bits() != 32 || width_ <= 0 || height_ <= 0)
        return false;
    DibBitmap& out = target ? *target : *this;
    // Premultiplying changes pixels even at the same size, so it rules out the shortcut.
    if (width_ == width() && height_ == height() && gain == 1.0 && !premultiply) {
        if (&out != this)
            out = *this;
        return true;
    }
    DibBitmap result;
    if (!result.create(width_, height_, 32))
        return false;
    box_filter<BoxMode::Argb>(
        *this, width_, height_, 0, [&](int32_t i, int32_t j, const Contribution& s, double area) {
            // Nothing visible fell into the box; returning here also avoids the division by a zero
            // weight below.
            if (s.weight <= 0) {
                result.pixel_set(i, j, 0);
                return;
            }
            // Alpha is averaged over the whole box, colour only over its visible part. One pixel
            // of red 200 at alpha 255 beside a transparent one gives alpha 127 and red 200, or red
            // 99 when premultiplied.
            const int32_t alpha = clamp_channel(s.alpha / area);
            double g = gain / s.weight;
            if (premultiply)
                g *= alpha / 255.0;
            result.pixel_set(i, j,
                argb_pack(
                    clamp_channel(g * s.red), clamp_channel(g * s.green), clamp_channel(g * s.blue), alpha));
        });
    out = std::move(result);
    return true;
}

bool DibBitmap::to_24_keyed(DibBitmap* target, int32_t threshold, Color key)
{
    if (bits() != 32 || is_empty())
        return false;
    if (key.is_none())
        key = Color(DIB_DEFAULT_KEY);
    DibBitmap result;
    if (!result.create(width(), height(), 24))
        return false;
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x) {
            const auto v = static_cast<uint32_t>(pixel_get(x, y));
            // Alpha is cut, not blended: a pixel at or above the threshold keeps its colour
            // unchanged, and a threshold of 0 keeps every pixel. A kept pixel that already has the
            // key colour cannot be told from a transparent one afterwards.
            result.pixel_set(x, y, int32_t(v >> 24) < threshold ? key.value() : (v & 0xFFFFFF));
        }
    // At 24 bits the raw value is the colour, so the key serves as the transparent index that blit
    // and resample compare with.
    result.transparent_index_set(int32_t(key.value()));
    (target ? *target : *this) = std::move(result);
    return true;
}

bool DibBitmap::flatten(DibBitmap* target, Color background)
{
    if (bits() != 32 || is_empty())
        return false;
    if (background.is_none())
        background = Color(0xFFFFFFu);
    DibBitmap result;
    if (!result.create(width(), height(), 24))
        return false;
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x) {
            const auto v = static_cast<uint32_t>(pixel_get(x, y));
            // Fully transparent pixels take the background exactly and opaque ones keep their
            // colour; only those between are mixed. Alpha 51 passes (255 - 51) / 255 = 0.8 as the
            // background's share.
            const uint32_t alpha = v >> 24;
            Color c(v & 0xFFFFFF);
            if (alpha == 0)
                c = background;
            else if (alpha < 255)
                c.mix(background, (255 - alpha) / 255.0);
            result.pixel_set(x, y, c.value());
        }
    (target ? *target : *this) = std::move(result);
    return true;
}

bool DibBitmap::checkerboard(int32_t square)
{
    if (bits() < 16 || is_empty() || square <= 0)
        return false;
    // With squares of 8, (0, 0) and (8, 8) are light while (8, 0) is dark, because its column
    // number is odd and its row number even.
    const auto light = [square](int32_t x, int32_t y) { return (x / square) % 2 == (y / square) % 2; };
    if (bits() == 32) {
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) {
                const auto v = static_cast<uint32_t>(pixel_get(x, y));
                const uint32_t alpha = v >> 24;
                const uint32_t g = light(x, y) ? 255 : 224;
                if (alpha == 0) {
                    pixel_set(x, y, light(x, y) ? 0xFFFFFFFFu : 0xFFE0E0E0u);
                } else if (alpha < 255) {
                    // The shift divides by 256 rather than 255, so blended values come out
                    // slightly lower: white at alpha 128 over a light square gives 255 * 255 >> 8
                    // = 254.
                    const auto over
                        = [&](uint32_t c) { return int32_t((g * (255 - alpha) + c * alpha) >> 8); };
                    pixel_set(
                        x, y, argb_pack(over(v & 0xFF), over(v >> 8 & 0xFF), over(v >> 16 & 0xFF), 255));
                }
            }
    } else {
        // Without an alpha channel only the transparent index tells which pixels show the board;
        // when none is set the call fails and changes nothing.
        if (m_transparent_index < 0)
            return false;
        const bool wide = bits() == 24;
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x)
                if (pixel_get(x, y) == m_transparent_index)
                    pixel_set(x, y, light(x, y) ? (wide ? 0xFFFFFF : 0xFF00) : (wide ? 0xE0E0E0 : 0x00FF));
    }
    m_average_color = Color::NONE;
    return true;
}
