// Raster operations: pattern fills, blits, stretching, alpha blending and gradients, computed on
// the pixels of the context's bitmap.
//
// Every operation clips to the context's effective clip (its clip region within the bitmap) and
// works box by box over that region. Ternary raster codes are evaluated as the truth table they are
// (bits 16-23 of the code over pattern, source and destination); the common ones take a fast path
// with the same result.

#include "framework/os/drawing/gdi_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace os {

using namespace gdi;

namespace gdi {

    std::uint32_t rop3_apply(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d)
    {
        switch (code) {
        case 0x00:
            return 0;
        case 0xFF:
            return 0xFFFFFFFF;
        case 0xCC:
            return s;
        case 0xF0:
            return p;
        case 0xAA:
            return d;
        case 0x88:
            return s & d;
        case 0xEE:
            return s | d;
        case 0x66:
            return s ^ d;
        case 0x5A:
            return p ^ d;
        case 0x55:
            return ~d;
        case 0x33:
            return ~s;
        case 0xC0:
            return p & s;
        case 0xFC:
            return p | s;
        case 0xBB:
            return ~s | d;
        case 0x44:
            return s & ~d;
        case 0x11:
            return ~(s | d);
        default:
            break;
        }
        std::uint32_t r = 0;
        for (int i = 0; i < 8; ++i)
            if ((code >> i) & 1)
                r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        return r;
    }

    std::uint8_t rop3_from_rop2(int rop2)
    {
        // A binary code r has the truth table r - 1 over (pen << 1 | destination); the ternary table
        // repeats it for both source values.
        const int table = std::clamp(rop2, 1, 16) - 1;
        std::uint8_t code = 0;
        for (int i = 0; i < 8; ++i) {
            const int p = (i >> 2) & 1, d = i & 1;
            if ((table >> (p * 2 + d)) & 1)
                code |= std::uint8_t(1 << i);
        }
        return code;
    }

} // namespace gdi

namespace {

    bool uses_pattern(std::uint8_t code)
    {
        return ((code >> 4) & 0x0F) != (code & 0x0F);
    }
    bool uses_source(std::uint8_t code)
    {
        return ((code >> 2) & 0x33) != (code & 0x33);
    }

    std::uint32_t mono_of(std::uint32_t px)
    {
        const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        return (r * 30 + g * 59 + b * 11) >= 12800 ? 0xFFFFFF : 0;
    }

    // The 8 x 8 hatch patterns, one byte per row, bit 7 for the leftmost column.
    constexpr std::uint8_t HATCHES[6][8] = {
        { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF }, // HS_HORIZONTAL
        { 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01 }, // HS_VERTICAL
        { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 }, // HS_FDIAGONAL: top left to bottom right
        { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 }, // HS_BDIAGONAL: bottom left to top right
        { 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF }, // HS_CROSS
        { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 }, // HS_DIAGCROSS
    };

    int modulo(int a, int m)
    {
        int r = a % m;
        return r < 0 ? r + m : r;
    }

    // One row of brush pixels for device row y, columns x0..x0+n-1. `skip` marks the pixels a hatch
    // brush leaves alone on a transparent background. Returns false for a null brush.
    bool brush_row(const BrushObject& brush, const DcState& state, bool mono, int y, int x0, int n,
        std::uint32_t* out, std::uint8_t* skip)
    {
        std::fill_n(skip, n, 0);
        switch (brush.style) {
        case BS_SOLID: {
            std::uint32_t p = pixel_of(brush.color);
            if (mono)
                p = mono_of(p);
            std::fill_n(out, n, p);
            return true;
        }
        case BS_HATCHED: {
            std::uint8_t const bits = HATCHES[brush.hatch][modulo(y - state.brush_origin.y, 8)];
            std::uint32_t on = pixel_of(brush.color), off = pixel_of(state.bk_color);
            if (mono) {
                on = mono_of(on);
                off = mono_of(off);
            }
            const bool opaque = state.bk_mode == OPAQUE;
            for (int i = 0; i < n; ++i) {
                const bool set = (bits >> (7 - modulo(x0 + i - state.brush_origin.x, 8))) & 1;
                out[i] = set ? on : off;
                skip[i] = !set && !opaque;
            }
            return true;
        }
        case BS_DIBPATTERNPT:
        case BS_PATTERN: {
            if (brush.pattern.empty())
                return false;
            const int w = brush.pattern_width, h = brush.pattern_height;
            const std::uint32_t* row
                = brush.pattern.data() + std::size_t(modulo(y - state.brush_origin.y, h)) * std::size_t(w);
            int px = modulo(x0 - state.brush_origin.x, w);
            // One period, then doubling copies of what is already written.
            const int first = std::min(n, w);
            for (int i = 0; i < first; ++i) {
                out[i] = mono ? mono_of(row[px]) : row[px];
                if (++px == w)
                    px = 0;
            }
            for (int done = first; done < n;) {
                const int chunk = std::min(done, n - done);
                std::memcpy(out + done, out, std::size_t(chunk) * 4);
                done += chunk;
            }
            return true;
        }
        default:
            return false;
        }
    }

    bool brush_is_null(const BrushObject* b)
    {
        return !b || b->style == BS_NULL;
    }

    // The source pixel as the destination sees it: monochrome bitmaps turn into the destination's text
    // (black) and background (white) colours, colour pixels into monochrome by the source's background.
    struct SourceConversion {
        enum class Mode { None, MonoToColor, ColorToMono } mode = Mode::None;
        std::uint32_t white = 0, black = 0, key = 0;
        std::uint32_t operator()(std::uint32_t s) const
        {
            switch (mode) {
            case Mode::None:
                return s;
            case Mode::MonoToColor:
                return (s & 0xFFFFFF) ? white : black;
            case Mode::ColorToMono:
                return (s & 0xFFFFFF) == key ? 0xFFFFFF : 0;
            }
            return s;
        }
    };

    SourceConversion conversion_for(const Dc& dst, const Surface& src, const Dc* src_dc)
    {
        SourceConversion c;
        const bool dst_mono = dst.state.bitmap && dst.state.bitmap->bits == 1;
        if (src.bits == 1 && !dst_mono) {
            c.mode = SourceConversion::Mode::MonoToColor;
            c.white = pixel_of(dst.state.bk_color);
            c.black = pixel_of(dst.state.text_color);
        } else if (src.bits != 1 && dst_mono) {
            c.mode = SourceConversion::Mode::ColorToMono;
            c.key = pixel_of(src_dc ? src_dc->state.bk_color : 0xFFFFFF);
        }
        return c;
    }

    // Same-size transfer of `src` (at sx, sy) onto the device rectangle `to` of the destination.
    void blit_core(
        Dc& dst, const Rect& to, const Surface& src, int sx, int sy, std::uint8_t code, const Dc* src_dc)
    {
        Surface d = dst.surface_get();
        if (!d.pixels || to.is_empty())
            return;
        // Only destination pixels whose source lies inside the source surface are drawn.
        const Rect source_area { to.left + (0 - sx), to.top + (0 - sy), to.left + (src.width - sx),
            to.top + (src.height - sy) };
        // Without a clip region the area is one rectangle and needs no region (nor any allocation).
        std::vector<Rect> clipped;
        Rect single = to;
        const Rect* boxes = &single;
        std::size_t box_count = 1;
        if (!dst.state.clip && !dst.system_clip) {
            const auto cut = [&single](const Rect& r) {
                single = { std::max(single.left, r.left), std::max(single.top, r.top),
                    std::min(single.right, r.right), std::min(single.bottom, r.bottom) };
            };
            if (uses_source(code))
                cut(source_area);
            cut(dst.bounds_get());
            if (single.is_empty())
                return;
            dst.damage_add(single);
        } else {
            Region area(to);
            if (uses_source(code))
                area.intersect(source_area);
            area.combine(area, dst.clip_effective(), RGN_AND);
            if (area.is_empty())
                return;
            dst.damage_add(area.bounds_get());
            clipped = area.rects_get();
            boxes = clipped.data();
            box_count = clipped.size();
        }
        const SourceConversion convert
            = uses_source(code) ? conversion_for(dst, src, src_dc) : SourceConversion {};
        const bool need_pattern = uses_pattern(code);
        const BrushObject* brush = dst.state.brush.get();
        if (need_pattern && brush_is_null(brush))
            return;
        const bool dst_mono = d.bits == 1;
        const int dx = sx - to.left, dy = sy - to.top;
        const bool same = src.pixels == d.pixels;
        // Row buffers kept between calls: repeated blits of the same width allocate nothing.
        thread_local std::vector<std::uint32_t> pattern, source_row;
        thread_local std::vector<std::uint8_t> skip;
        for (std::size_t b = 0; b < box_count; ++b) {
            const Rect& box = boxes[b];
            const int w = box.width();
            pattern.resize(std::size_t(w));
            skip.resize(std::size_t(w));
            source_row.resize(std::size_t(w));
            const bool upward = same && dy < 0;
            for (int i = 0; i < box.height(); ++i) {
                const int y = upward ? box.bottom - 1 - i : box.top + i;
                std::uint32_t* out = d.row(y) + box.left;
                const std::uint32_t* in = uses_source(code) ? src.row(y + dy) + box.left + dx : nullptr;
                if (code == 0xCC && convert.mode == SourceConversion::Mode::None) {
                    std::memmove(out, in, std::size_t(w) * 4);
                    continue;
                }
                if (in) {
                    for (int x = 0; x < w; ++x)
                        source_row[std::size_t(x)] = convert(in[x]);
                }
                if (need_pattern)
                    brush_row(*brush, dst.state, dst_mono, y, box.left, w, pattern.data(), skip.data());
                for (int x = 0; x < w; ++x) {
                    if (need_pattern && skip[std::size_t(x)])
                        continue;
                    std::uint32_t r = rop3_apply(code, need_pattern ? pattern[std::size_t(x)] : 0,
                        in ? source_row[std::size_t(x)] : 0, out[x]);
                    out[x] = dst_mono ? ((r & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0) : r;
                }
            }
        }
    }

    constexpr int HORIZONTAL_FUSED_TAPS = 6;

    // Separable area-averaging weights of one direction: for each destination index the first source
    // index and weights in 1/256 that add up to 256.
    struct Taps {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<std::uint32_t> weights; // count[i] entries per destination index, in order
        std::vector<std::size_t> offset;
        int uniform = 0; // the count of every index where all have one, up to HORIZONTAL_FUSED_TAPS; else 0
    };

    Taps taps_make(int src, int dst, int d0, int d1)
    {
        Taps t;
        std::size_t const n = std::size_t(d1 - d0);
        t.first.resize(n);
        t.count.resize(n);
        t.offset.resize(n);
        const double scale = double(src) / dst;
        for (int i = d0; i < d1; ++i) {
            double a = i * scale, b = (i + 1) * scale;
            if (scale < 1) {
                // Enlarging: a one-pixel-wide window centred on the destination pixel's centre in the
                // source, so that neighbouring source pixels blend linearly.
                const double c = (i + 0.5) * scale;
                a = std::max(0.0, c - 0.5);
                b = std::min(double(src), c + 0.5);
                if (b <= a) {
                    a = std::min(a, double(src) - 1);
                    b = a + 1;
                }
            }
            const int s0 = std::min(src - 1, int(std::floor(a))),
                      s1 = std::max(s0, std::min(src - 1, int(std::ceil(b)) - 1));
            t.first[std::size_t(i - d0)] = s0;
            t.offset[std::size_t(i - d0)] = t.weights.size();
            const double total = b - a;
            std::uint32_t used = 0;
            for (int s = s0; s <= s1; ++s) {
                const double cover = std::min(b, double(s + 1)) - std::max(a, double(s));
                std::uint32_t w
                    = std::min<std::uint32_t>(256 - used, std::uint32_t(std::lround(cover / total * 256)));
                if (s == s1)
                    w = 256 - used;
                used += w;
                t.weights.push_back(w);
            }
            t.count[std::size_t(i - d0)] = s1 - s0 + 1;
        }
        if (!t.count.empty() && t.count.front() <= HORIZONTAL_FUSED_TAPS
            && std::all_of(t.count.begin(), t.count.end(), [&](int c) { return c == t.count.front(); }))
            t.uniform = t.count.front();
        return t;
    }

    // A 64-bit word of four 16-bit lanes, each holding a channel value below 256, packed back into a pixel.
    inline std::uint32_t pixel_of_lanes(std::uint64_t v)
    {
        v &= 0x00FF00FF00FF00FFull;
        v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
        return std::uint32_t(v | (v >> 16));
    }

    // The vertical pass of area averaging over N source rows at once: each channel byte times its row's
    // weight, summed in 16 bits (the weights add up to 256), rounded to 8 bits. One pass over the rows, no
    // partial sums kept between them.
    template <int N>
    void vertical_sum(const std::uint8_t* const* rows, const std::uint16_t* weights,
        std::uint16_t* __restrict out, std::size_t n)
    {
        const std::uint8_t* __restrict r[N];
        std::uint16_t w[N];
        for (int k = 0; k < N; ++k) {
            r[k] = rows[k];
            w[k] = weights[k];
        }
        for (std::size_t x = 0; x < n; ++x) {
            std::uint16_t sum = 128;
            for (int k = 0; k < N; ++k)
                sum = std::uint16_t(sum + r[k][x] * w[k]);
            out[x] = std::uint16_t(sum >> 8);
        }
    }

    // The horizontal pass of one row: each destination pixel the weighted sum of its source pixels' four
    // channels at once, in the 16-bit lanes of one 64-bit word (see halftone_scale).
    inline std::uint32_t pixel_sum(const std::uint16_t* pixel, const std::uint32_t* weights, int n)
    {
        std::uint64_t c = 0x0080008000800080ull;
        for (int k = 0; k < n; ++k, pixel += 4) {
            std::uint64_t v;
            std::memcpy(&v, pixel, sizeof v);
            c += v * weights[k];
        }
        return pixel_of_lanes(c >> 8);
    }

    void horizontal_sum(const std::uint16_t* lanes, const Taps& tx, std::uint32_t* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = pixel_sum(lanes + std::size_t(tx.first[std::size_t(i)]) * 4,
                tx.weights.data() + tx.offset[std::size_t(i)], tx.count[std::size_t(i)]);
    }

    // The same where every destination pixel has N source pixels: their weights lie N apart, the loop
    // over them unrolled.
    template <int N>
    void horizontal_sum_of(const std::uint16_t* lanes, const Taps& tx, std::uint32_t* out, int n)
    {
        const std::uint32_t* weights = tx.weights.data();
        const int* first = tx.first.data();
        for (int i = 0; i < n; ++i, weights += N)
            out[i] = pixel_sum(lanes + std::size_t(first[i]) * 4, weights, N);
    }

    using HorizontalSum = void (*)(const std::uint16_t*, const Taps&, std::uint32_t*, int);
    constexpr HorizontalSum horizontal_fused[HORIZONTAL_FUSED_TAPS + 1] = {
        nullptr,
        horizontal_sum_of<1>,
        horizontal_sum_of<2>,
        horizontal_sum_of<3>,
        horizontal_sum_of<4>,
        horizontal_sum_of<5>,
        horizontal_sum_of<6>,
    };

    constexpr int VERTICAL_FUSED_TAPS = 6;
    using VerticalSum
        = void (*)(const std::uint8_t* const*, const std::uint16_t*, std::uint16_t*, std::size_t);
    constexpr VerticalSum vertical_fused[VERTICAL_FUSED_TAPS + 1] = {
        nullptr,
        vertical_sum<1>,
        vertical_sum<2>,
        vertical_sum<3>,
        vertical_sum<4>,
        vertical_sum<5>,
        vertical_sum<6>,
    };

    // The source rectangle scaled to w x h by area averaging (all four channels), computed for the
    // destination window `part` only (coordinates relative to the w x h result).
    std::vector<std::uint32_t> halftone_scale(
        const Surface& src, const Rect& from, int w, int h, const Rect& part)
    {
        const Taps tx = taps_make(from.width(), w, part.left, part.right);
        const Taps ty = taps_make(from.height(), h, part.top, part.bottom);
        const int sw = from.width();
        const int pw = part.width(), ph = part.height();
        std::size_t const row_bytes = std::size_t(sw) * 4;
        std::vector<std::uint32_t> out(std::size_t(pw) * std::size_t(ph));
        // The vertical pass sums each channel byte times a weight of at most 256 (weights add up to 256),
        // which never leaves 16 bits. Both passes keep 8 bits per channel between them (rounded), so each
        // is a 16-bit multiply-add; the horizontal one does the four channels of a pixel at once in the
        // 16-bit lanes of one 64-bit word, which cannot carry into each other for the same reason.
        std::vector<std::uint16_t> column(row_bytes);
        // The row after the vertical pass, one rounded channel value per 16-bit unit: four units are the
        // lanes of one pixel.
        std::vector<std::uint16_t> rounded(row_bytes);
        for (int j = 0; j < ph; ++j) {
            std::uint16_t* __restrict acc = column.data();
            std::uint16_t* __restrict lanes = rounded.data();
            const int taps = ty.count[std::size_t(j)];
            const std::uint32_t* wy = ty.weights.data() + ty.offset[std::size_t(j)];
            auto source_bytes = [&](int k) {
                return reinterpret_cast<std::uint8_t const*>(
                    src.row(from.top + ty.first[std::size_t(j)] + k) + from.left);
            };
            if (taps == 1) {
                // A weight of 256 on one row: the rounded result is that row.
                const std::uint8_t* __restrict only = source_bytes(0);
                for (std::size_t x = 0; x < row_bytes; ++x)
                    lanes[x] = only[x];
            } else if (taps <= VERTICAL_FUSED_TAPS) {
                const std::uint8_t* rows[VERTICAL_FUSED_TAPS];
                std::uint16_t weights[VERTICAL_FUSED_TAPS];
                for (int k = 0; k < taps; ++k) {
                    rows[k] = source_bytes(k);
                    weights[k] = std::uint16_t(wy[k]);
                }
                vertical_fused[taps](rows, weights, lanes, row_bytes);
            } else {
                std::uint16_t const w0 = std::uint16_t(wy[0]);
                const std::uint8_t* __restrict first = source_bytes(0);
                for (std::size_t x = 0; x < row_bytes; ++x)
                    acc[x] = std::uint16_t(first[x] * w0);
                for (int k = 1; k + 1 < taps; ++k) {
                    std::uint16_t const wk = std::uint16_t(wy[k]);
                    const std::uint8_t* __restrict bytes = source_bytes(k);
                    for (std::size_t x = 0; x < row_bytes; ++x)
                        acc[x] = std::uint16_t(acc[x] + bytes[x] * wk);
                }
                std::uint16_t const wl = std::uint16_t(wy[taps - 1]);
                const std::uint8_t* __restrict last = source_bytes(taps - 1);
                for (std::size_t x = 0; x < row_bytes; ++x)
                    lanes[x] = std::uint16_t(std::uint16_t(acc[x] + last[x] * wl + 128) >> 8);
            }
            std::uint32_t* o = out.data() + std::size_t(j) * std::size_t(pw);
            if (horizontal_fused[tx.uniform])
                horizontal_fused[tx.uniform](lanes, tx, o, pw);
            else
                horizontal_sum(lanes, tx, o, pw);
        }
        return out;
    }

    // Scales the source rectangle `from` onto the device rectangle `to`; a negative extent in either
    // mirrors that direction.
    void stretch_core(Dc& dst, int x, int y, int w, int h, const Surface& src, Rect from, bool mirror_x,
        bool mirror_y, std::uint8_t code, const Dc* src_dc)
    {
        if (w <= 0 || h <= 0 || from.is_empty())
            return;
        // Source pixels outside the surface are cut away with the matching destination part.
        if (from.left < 0 || from.top < 0 || from.right > src.width || from.bottom > src.height) {
            const Rect c { std::max(from.left, 0), std::max(from.top, 0), std::min(from.right, src.width),
                std::min(from.bottom, src.height) };
            if (c.is_empty())
                return;
            const double kx = double(w) / from.width(), ky = double(h) / from.height();
            int nl = int(std::lround((c.left - from.left) * kx)),
                nr = int(std::lround((c.right - from.left) * kx));
            int nt = int(std::lround((c.top - from.top) * ky)),
                nb = int(std::lround((c.bottom - from.top) * ky));
            if (mirror_x) {
                const int l = w - nr, r = w - nl;
                nl = l;
                nr = r;
            }
            if (mirror_y) {
                const int t = h - nb, b = h - nt;
                nt = t;
                nb = b;
            }
            x += nl;
            y += nt;
            w = nr - nl;
            h = nb - nt;
            from = c;
            if (w <= 0 || h <= 0)
                return;
        }
        // Only the destination pixels inside the clip are computed.
        Region area(Rect { x, y, x + w, y + h });
        area.combine(area, dst.clip_effective(), RGN_AND);
        if (area.is_empty())
            return;
        const Rect visible = area.bounds_get();
        dst.damage_add(visible);
        // The visible window in the unmirrored result's coordinates.
        Rect part { visible.left - x, visible.top - y, visible.right - x, visible.bottom - y };
        if (mirror_x)
            part = { w - part.right, part.top, w - part.left, part.bottom };
        if (mirror_y)
            part = { part.left, h - part.bottom, part.right, h - part.top };
        auto source_column = [&](int i) {
            return from.left
                + int((std::int64_t(2 * std::int64_t(i) + 1) * from.width()) / (2 * std::int64_t(w)));
        };
        auto source_row = [&](int j) {
            return from.top
                + int((std::int64_t(2 * std::int64_t(j) + 1) * from.height()) / (2 * std::int64_t(h)));
        };
        const bool halftone = dst.state.stretch_mode == HALFTONE && src.bits != 1;
        if (halftone || mirror_x || mirror_y || code != 0xCC) {
            const int pw = part.width(), ph = part.height();
            std::vector<std::uint32_t> scaled;
            if (halftone) {
                scaled = halftone_scale(src, from, w, h, part);
            } else {
                scaled.resize(std::size_t(pw) * std::size_t(ph));
                for (int j = 0; j < ph; ++j) {
                    const std::uint32_t* in = src.row(source_row(part.top + j));
                    std::uint32_t* out = scaled.data() + std::size_t(j) * std::size_t(pw);
                    for (int i = 0; i < pw; ++i)
                        out[i] = in[source_column(part.left + i)];
                }
            }
            if (mirror_x)
                for (int j = 0; j < ph; ++j)
                    std::reverse(
                        scaled.begin() + std::ptrdiff_t(j) * pw, scaled.begin() + std::ptrdiff_t(j + 1) * pw);
            if (mirror_y)
                for (int j = 0; j < ph / 2; ++j)
                    std::swap_ranges(scaled.begin() + std::ptrdiff_t(j) * pw,
                        scaled.begin() + std::ptrdiff_t(j + 1) * pw,
                        scaled.begin() + std::ptrdiff_t(ph - 1 - j) * pw);
            Surface s { scaled.data(), pw, ph, pw, src.bits };
            blit_core(dst, visible, s, 0, 0, code, src_dc);
            return;
        }
        // Nearest pixel straight into the destination.
        Surface d = dst.surface_get();
        const SourceConversion convert = conversion_for(dst, src, src_dc);
        std::vector<int> column(static_cast<std::size_t>(visible.width()));
        for (int i = 0; i < visible.width(); ++i)
            column[std::size_t(i)] = source_column(visible.left - x + i);
        // A shrink by a whole factor takes every step-th pixel: the columns are a stride, not a table.
        const int step = from.width() % w == 0 ? from.width() / w : 0;
        for (const Rect& box : area.rects_get()) {
            const int* cols = column.data() + (box.left - visible.left);
            const int n = box.width();
            for (int yy = box.top; yy < box.bottom; ++yy) {
                const std::uint32_t* in = src.row(source_row(yy - y));
                std::uint32_t* out = d.row(yy) + box.left;
                if (convert.mode != SourceConversion::Mode::None) {
                    for (int i = 0; i < n; ++i)
                        out[i] = convert(in[cols[i]]);
                } else if (step > 0) {
                    const std::uint32_t* p = in + cols[0];
                    for (int i = 0; i < n; ++i, p += step)
                        out[i] = *p;
                } else {
                    for (int i = 0; i < n; ++i)
                        out[i] = in[cols[i]];
                }
            }
        }
    }

    Surface source_surface(Dc* src)
    {
        if (!src)
            return {};
        return src->surface_get();
    }

} // namespace

namespace gdi {

    void area_paint(Dc& dc, const Region& area, const BrushObject* brush, std::uint8_t code)
    {
        Surface d = dc.surface_get();
        if (!d.pixels)
            return;
        const bool need_pattern = uses_pattern(code);
        if (need_pattern && brush_is_null(brush))
            return;
        Region r;
        r.combine(area, dc.clip_effective(), RGN_AND);
        if (r.is_empty())
            return;
        dc.damage_add(r.bounds_get());
        const bool mono = d.bits == 1;
        std::vector<std::uint32_t> pattern;
        std::vector<std::uint8_t> skip;
        for (const Rect& box : r.rects_get()) {
            const int w = box.width();
            if ((code == 0xF0 && brush->style == BS_SOLID) || code == 0x00 || code == 0xFF) {
                std::uint32_t v = code == 0x00 ? 0
                    : code == 0xFF             ? (mono ? 0xFFFFFF : 0xFFFFFFFF)
                                               : pixel_of(brush->color);
                if (mono && code == 0xF0)
                    v = mono_of(v);
                for (int y = box.top; y < box.bottom; ++y)
                    std::fill_n(d.row(y) + box.left, w, v);
                continue;
            }
            pattern.resize(std::size_t(w));
            skip.resize(std::size_t(w));
            const bool plain_copy
                = code == 0xF0 && (brush->style != BS_HATCHED || dc.state.bk_mode == OPAQUE);
            for (int y = box.top; y < box.bottom; ++y) {
                std::uint32_t* out = d.row(y) + box.left;
                if (plain_copy) {
                    brush_row(*brush, dc.state, mono, y, box.left, w, out, skip.data());
                    continue;
                }
                if (need_pattern)
                    brush_row(*brush, dc.state, mono, y, box.left, w, pattern.data(), skip.data());
                for (int x = 0; x < w; ++x) {
                    if (need_pattern && skip[std::size_t(x)])
                        continue;
                    std::uint32_t r2
                        = rop3_apply(code, need_pattern ? pattern[std::size_t(x)] : 0, 0, out[x]);
                    out[x] = mono ? ((r2 & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0) : r2;
                }
            }
        }
    }

} // namespace gdi

bool fill_rect(DeviceContextHandle handle, const Rect& rect, BrushHandle brush)
{
    Dc* dc = dc_find(handle);
    auto b = object_find_as<BrushObject>(handle_value(brush), Kind::Brush);
    if (!dc || !b || rect.is_empty())
        return false;
    area_paint(*dc, Region(dc->rect_to_device(rect)), b.get(), 0xF0);
    return true;
}

namespace {

    Region region_to_device(const Dc& dc, const Region& logical)
    {
        if (!dc.is_scaled()) {
            Region r(logical);
            r.offset(dc.to_device_x(0), dc.to_device_y(0));
            return r;
        }
        std::vector<Rect> rects = logical.rects_get();
        for (Rect& r : rects)
            r = dc.rect_to_device(r);
        return Region::from_rects(rects.data(), rects.size());
    }

} // namespace

bool region_fill(DeviceContextHandle handle, const Region& region, BrushHandle brush)
{
    Dc* dc = dc_find(handle);
    auto b = object_find_as<BrushObject>(handle_value(brush), Kind::Brush);
    if (!dc || !b)
        return false;
    area_paint(*dc, region_to_device(*dc, region), b.get(), 0xF0);
    return true;
}

bool region_paint(DeviceContextHandle handle, const Region& region)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    area_paint(*dc, region_to_device(*dc, region), dc->state.brush.get(), rop3_from_rop2(dc->state.rop2));
    return true;
}

bool region_invert(DeviceContextHandle handle, const Region& region)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    area_paint(*dc, region_to_device(*dc, region), nullptr, 0x55);
    return true;
}

bool region_frame(DeviceContextHandle handle, const Region& region, BrushHandle brush, int width, int height)
{
    Dc* dc = dc_find(handle);
    auto b = object_find_as<BrushObject>(handle_value(brush), Kind::Brush);
    if (!dc || !b || width <= 0 || height <= 0)
        return false;
    // The frame is the region less the region shrunk by the width and height: a pixel stays inside
    // the shrunk region only when the whole (2w+1) x (2h+1) block around it is inside. Shrinking by a
    // block is shrinking by a row of 2w+1 pixels and then by a column of 2h+1.
    const Region device = region_to_device(*dc, region);
    const int w = std::max(1, int(std::lround(width * std::abs(dc->scale_x()))));
    const int h = std::max(1, int(std::lround(height * std::abs(dc->scale_y()))));
    Region across(device);
    for (int dx = -w; dx <= w; ++dx) {
        Region moved(device);
        moved.offset(dx, 0);
        across.combine(across, moved, RGN_AND);
    }
    Region inner(across);
    for (int dy = -h; dy <= h; ++dy) {
        Region moved(across);
        moved.offset(0, dy);
        inner.combine(inner, moved, RGN_AND);
    }
    Region frame;
    frame.combine(device, inner, RGN_DIFF);
    area_paint(*dc, frame, b.get(), 0xF0);
    return true;
}

bool pat_blt(DeviceContextHandle handle, int x, int y, int width, int height, std::uint32_t rop)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    std::uint8_t const code = std::uint8_t(rop >> 16);
    if (uses_source(code))
        return false;
    const Rect r = dc->rect_to_device({ x, y, x + width, y + height });
    area_paint(*dc, Region(r), dc->state.brush.get(), code);
    return true;
}

bool bit_blt(DeviceContextHandle handle, int x, int y, int width, int height, DeviceContextHandle source,
    int source_x, int source_y, std::uint32_t rop)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    std::uint8_t const code = std::uint8_t(rop >> 16);
    if (!uses_source(code))
        return pat_blt(handle, x, y, width, height, rop);
    Dc* src = dc_find(source);
    if (!src)
        return false;
    const Rect to = dc->rect_to_device({ x, y, x + width, y + height });
    const Rect from = src->rect_to_device({ source_x, source_y, source_x + width, source_y + height });
    const Surface s = source_surface(src);
    if (!s.pixels)
        return false;
    if (to.width() == from.width() && to.height() == from.height()) {
        blit_core(*dc, to, s, from.left, from.top, code, src);
        return true;
    }
    stretch_core(*dc, to.left, to.top, to.width(), to.height(), s, from, false, false, code, src);
    return true;
}

bool stretch_blt(DeviceContextHandle handle, int x, int y, int width, int height, DeviceContextHandle source,
    int source_x, int source_y, int source_width, int source_height, std::uint32_t rop)
{
    Dc* dc = dc_find(handle);
    Dc* src = dc_find(source);
    if (!dc || !src)
        return false;
    std::uint8_t const code = std::uint8_t(rop >> 16);
    Point p0 = dc->to_device({ x, y }), p1 = dc->to_device({ x + width, y + height });
    Point q0 = src->to_device({ source_x, source_y }),
          q1 = src->to_device({ source_x + source_width, source_y + source_height });
    const bool mirror_x = (p1.x < p0.x) != (q1.x < q0.x);
    const bool mirror_y = (p1.y < p0.y) != (q1.y < q0.y);
    const Rect to { std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y) };
    const Rect from { std::min(q0.x, q1.x), std::min(q0.y, q1.y), std::max(q0.x, q1.x),
        std::max(q0.y, q1.y) };
    const Surface s = source_surface(src);
    if (!s.pixels || to.is_empty() || from.is_empty())
        return false;
    if (!mirror_x && !mirror_y && to.width() == from.width() && to.height() == from.height()) {
        blit_core(*dc, to, s, from.left, from.top, code, src);
        return true;
    }
    stretch_core(*dc, to.left, to.top, to.width(), to.height(), s, from, mirror_x, mirror_y, code, src);
    return true;
}

int dib_stretch(DeviceContextHandle handle, int x, int y, int width, int height, int source_x, int source_y,
    int source_width, int source_height, const void* pixels, std::size_t pixels_length, const void* info,
    std::size_t info_length, std::uint32_t rop)
{
    Dc* dc = dc_find(handle);
    DibFormat f;
    std::vector<std::uint8_t> expanded;
    if (!dc || !pixels || !info || !dib_format_parse(info, info_length, f, true) || source_width == 0
        || source_height == 0)
        return 0;
    if (dib_rle_expand(f, pixels, pixels_length, expanded)) {
        pixels = expanded.data();
        pixels_length = expanded.size();
    }
    if (pixels_length < f.image_size())
        return 0;
    // The source rectangle in rows counted from the top, cut to the bitmap.
    auto clamp_int = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -0x40000000, 0x40000000)); };
    int sx0 = clamp_int(std::min<std::int64_t>(source_x, std::int64_t(source_x) + source_width));
    int sx1 = clamp_int(std::max<std::int64_t>(source_x, std::int64_t(source_x) + source_width));
    int sy0 = clamp_int(std::min<std::int64_t>(source_y, std::int64_t(source_y) + source_height));
    int sy1 = clamp_int(std::max<std::int64_t>(source_y, std::int64_t(source_y) + source_height));
    if (!f.top_down) {
        const int t = f.height - sy1, b = f.height - sy0;
        sy0 = t;
        sy1 = b;
    }
    const Rect wanted { sx0, sy0, sx1, sy1 };
    const Rect cut { std::max(sx0, 0), std::max(sy0, 0), std::min(sx1, f.width), std::min(sy1, f.height) };
    if (cut.is_empty())
        return 0;
    // Only the part of the source inside the bitmap is decoded; the rest of the source rectangle
    // draws nothing, and its share of the destination is left alone.
    std::vector<std::uint32_t> buffer(std::size_t(cut.width()) * std::size_t(cut.height()));
    for (int yy = cut.top; yy < cut.bottom; ++yy)
        dib_row_decode(f, dib_row(f, pixels, yy),
            buffer.data() + std::size_t(yy - cut.top) * std::size_t(cut.width()), cut.left, cut.width());
    const Surface s { buffer.data(), cut.width(), cut.height(), cut.width(), 32 };
    const Rect from { wanted.left - cut.left, wanted.top - cut.top, wanted.right - cut.left,
        wanted.bottom - cut.top };
    Point p0 = dc->to_device({ x, y }), p1 = dc->to_device({ x + width, y + height });
    const bool mirror_x = (p1.x < p0.x) != (source_width < 0);
    const bool mirror_y = (p1.y < p0.y) != (source_height < 0);
    const Rect to { std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y) };
    std::uint8_t const code = std::uint8_t(rop >> 16);
    if (!mirror_x && !mirror_y && to.width() == from.width() && to.height() == from.height())
        blit_core(*dc, to, s, from.left, from.top, code, nullptr);
    else
        stretch_core(
            *dc, to.left, to.top, to.width(), to.height(), s, from, mirror_x, mirror_y, code, nullptr);
    return cut.height();
}

bool alpha_blend(DeviceContextHandle handle, int x, int y, int width, int height, DeviceContextHandle source,
    int source_x, int source_y, int source_width, int source_height, BlendFunction blend)
{
    Dc* dc = dc_find(handle);
    Dc* src = dc_find(source);
    if (!dc || !src || blend.operation != AC_SRC_OVER || width < 0 || height < 0 || source_width < 0
        || source_height < 0)
        return false;
    const Surface s = source_surface(src);
    Surface d = dc->surface_get();
    if (!s.pixels || !d.pixels)
        return false;
    const Rect to = dc->rect_to_device({ x, y, x + width, y + height });
    const Rect from
        = src->rect_to_device({ source_x, source_y, source_x + source_width, source_y + source_height });
    if (from.left < 0 || from.top < 0 || from.right > s.width || from.bottom > s.height)
        return false;
    if (to.is_empty() || from.is_empty())
        return true;
    Region area(to);
    area.combine(area, dc->clip_effective(), RGN_AND);
    dc->damage_add(area.bounds_get());
    std::uint32_t const ca = blend.constant_alpha;
    const bool per_pixel = blend.alpha_format & AC_SRC_ALPHA;
    auto div255 = [](std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; };
    for (const Rect& box : area.rects_get())
        for (int yy = box.top; yy < box.bottom; ++yy) {
            const int sy = from.top
                + int(
                    (std::int64_t(2 * (yy - to.top) + 1) * from.height()) / (2 * std::int64_t(to.height())));
            const std::uint32_t* in = s.row(sy);
            std::uint32_t* out = d.row(yy);
            for (int xx = box.left; xx < box.right; ++xx) {
                std::uint32_t const sp = in[from.left
                    + int((std::int64_t(2 * (xx - to.left) + 1) * from.width())
                        / (2 * std::int64_t(to.width())))];
                std::uint32_t const dp = out[xx];
                std::uint32_t result = 0;
                // Source channels are premultiplied by their alpha when the source has alpha.
                std::uint32_t const sa = per_pixel ? div255((sp >> 24) * ca) : ca;
                for (int shift = 0; shift < 32; shift += 8) {
                    std::uint32_t const sc = div255(((sp >> shift) & 0xFF) * ca);
                    std::uint32_t const dc8 = (dp >> shift) & 0xFF;
                    std::uint32_t v = per_pixel ? sc + div255(dc8 * (255 - sa))
                                                : div255(((sp >> shift) & 0xFF) * ca + dc8 * (255 - ca));
                    result |= std::min<std::uint32_t>(v, 255) << shift;
                }
                out[xx] = result;
            }
        }
    return true;
}

bool gradient_fill(DeviceContextHandle handle, const TriVertex* vertices, std::size_t vertex_count,
    const void* mesh, std::size_t mesh_count, std::uint32_t mode)
{
    Dc* dc = dc_find(handle);
    if (!dc || !vertices || !mesh)
        return false;
    Surface d = dc->surface_get();
    if (!d.pixels)
        return dc->kind == DcKind::Printer || dc->kind == DcKind::Screen;
    const Region clip = dc->clip_effective();
    dc->damage_add(clip.bounds_get()); // the meshes may reach anywhere in the clip
    auto channels = [](const TriVertex& v) {
        return std::array<double, 4> { double(v.blue), double(v.green), double(v.red), double(v.alpha) };
    };
    auto pack = [](const std::array<double, 4>& c) {
        std::uint32_t p = 0;
        for (int i = 0; i < 4; ++i)
            p |= (std::uint32_t(std::clamp(c[std::size_t(i)], 0.0, 65535.0)) >> 8) << (8 * i);
        return p;
    };
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        const auto* rects = static_cast<const GradientRect*>(mesh);
        for (std::size_t m = 0; m < mesh_count; ++m) {
            if (rects[m].upper_left >= vertex_count || rects[m].lower_right >= vertex_count)
                return false;
            const TriVertex& a = vertices[rects[m].upper_left];
            const TriVertex& b = vertices[rects[m].lower_right];
            const Point pa = dc->to_device({ a.x, a.y }), pb = dc->to_device({ b.x, b.y });
            const Rect r { std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x),
                std::max(pa.y, pb.y) };
            const bool horizontal = mode == GRADIENT_FILL_RECT_H;
            // The colour runs from the first vertex's edge to the second's, whichever way they lie.
            const bool reversed = horizontal ? pa.x > pb.x : pa.y > pb.y;
            const auto c0 = channels(reversed ? b : a), c1 = channels(reversed ? a : b);
            const int extent = horizontal ? r.width() : r.height();
            Region area(r);
            area.combine(area, clip, RGN_AND);
            // The colour depends on the position along the gradient only: one packed value per position.
            std::vector<std::uint32_t> colors(std::size_t(std::max(extent, 0)));
            for (int pos = 0; pos < extent; ++pos) {
                std::array<double, 4> c;
                for (std::size_t i = 0; i < 4; ++i)
                    c[i] = c0[i] + std::trunc((c1[i] - c0[i]) * pos / extent);
                colors[std::size_t(pos)] = pack(c);
            }
            for (const Rect& box : area.rects_get())
                for (int y = box.top; y < box.bottom; ++y) {
                    std::uint32_t* out = d.row(y);
                    if (horizontal) {
                        std::memcpy(out + box.left, colors.data() + (box.left - r.left),
                            std::size_t(box.right - box.left) * 4);
                    } else {
                        std::fill(out + box.left, out + box.right, colors[std::size_t(y - r.top)]);
                    }
                }
        }
        return true;
    }
    if (mode != GRADIENT_FILL_TRIANGLE)
        return false;
    const auto* tris = static_cast<const GradientTriangle*>(mesh);
    for (std::size_t m = 0; m < mesh_count; ++m) {
        std::uint32_t const idx[3] = { tris[m].vertex1, tris[m].vertex2, tris[m].vertex3 };
        if (idx[0] >= vertex_count || idx[1] >= vertex_count || idx[2] >= vertex_count)
            return false;
        Point p[3];
        std::array<double, 4> c[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = dc->to_device({ vertices[idx[k]].x, vertices[idx[k]].y });
            c[k] = channels(vertices[idx[k]]);
        }
        const double det
            = double(p[1].y - p[2].y) * (p[0].x - p[2].x) + double(p[2].x - p[1].x) * (p[0].y - p[2].y);
        if (det == 0)
            continue;
        // Without alpha at any corner the fourth byte is 0 everywhere and need not be computed.
        std::size_t const channel_count = c[0][3] == 0 && c[1][3] == 0 && c[2][3] == 0 ? 3 : 4;
        Region area = Region::polygon(p, 3, ALTERNATE);
        area.combine(area, clip, RGN_AND);
        for (const Rect& box : area.rects_get())
            for (int y = box.top; y < box.bottom; ++y) {
                std::uint32_t* out = d.row(y);
                // The row's terms that do not change along x, computed once per row.
                const double row0 = double(p[2].x - p[1].x) * (y - p[2].y);
                const double row1 = double(p[0].x - p[2].x) * (y - p[2].y);
                for (int x = box.left; x < box.right; ++x) {
                    const double l0 = (double(p[1].y - p[2].y) * (x - p[2].x) + row0) / det;
                    const double l1 = (double(p[2].y - p[0].y) * (x - p[2].x) + row1) / det;
                    const double l2 = 1 - l0 - l1;
                    std::uint32_t packed = 0;
                    for (std::size_t i = 0; i < channel_count; ++i) {
                        const double v = l0 * c[0][i] + l1 * c[1][i] + l2 * c[2][i];
                        packed |= (std::uint32_t(std::clamp(v, 0.0, 65535.0)) >> 8) << (8 * i);
                    }
                    out[x] = packed;
                }
            }
    }
    return true;
}

} // namespace os
