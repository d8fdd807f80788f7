// Icons: their table, their pixels and drawing them with mask and image.

#include "framework/os/drawing/icon.h"

#include "framework/os/drawing/gdi_internal.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace os {

using namespace gdi;

namespace {

    // Keeps icons as decoded pixels in one table keyed by handle number and draws them into device
    // contexts. Creation unpacks the packed mask and colour rows into one 32-bit value and one
    // mask byte per pixel, so drawing does not depend on the source depth. Drawing turns the
    // logical rectangle into device pixels and samples the icon for each destination pixel within
    // the clip. With a background brush the same painting goes to a temporary bitmap, which is
    // then copied over.
    struct IconTable {
        std::unordered_map<std::uintptr_t, std::shared_ptr<const IconPixels>> icons;
        // Only counts up, so the number of a destroyed icon is not handed to a later one.
        std::uintptr_t next_id = 1;
    };

    IconTable& icon_table()
    {
        static IconTable table;
        return table;
    }

    // The caller gets a share in the pixels, so they outlive an icon_destroy that comes while they
    // are in use.
    std::shared_ptr<const IconPixels> icon_find(IconHandle icon)
    {
        IconTable& t = icon_table();
        auto it = t.icons.find(handle_value(icon));
        return it == t.icons.end() ? nullptr : it->second;
    }

    // Bytes of one row of a device-dependent bitmap: padded to a multiple of 16 bits.
    std::size_t row_bytes(int width, int bits)
    {
        // Rounds the bits up to whole 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16 = 2
        // words, so 4 bytes.
        return ((std::size_t(width) * std::size_t(bits) + 15) / 16) * 2;
    }

    // The weights 30, 59 and 11 add up to 100, so the threshold 12800 is a grey of 128: grey 128
    // becomes white, grey 127 (12700) black.
    std::uint32_t mono_of(std::uint32_t px)
    {
        const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        return (r * 30 + g * 59 + b * 11) >= 12800 ? 0xFFFFFF : 0;
    }

    // Mixes a source that is not premultiplied over `d`, adding 127 to round to nearest. With a =
    // 128, 255 over 0 gives (32640 + 127) / 255 = 128. The top byte of the result stays 0.
    std::uint32_t blend(std::uint32_t s, std::uint32_t d)
    {
        std::uint32_t const a = s >> 24;
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            std::uint32_t const sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
        }
        return out;
    }

    // Draws the icon's pixels over the device rectangle `to` of the context, within its clip.
    void icon_paint(Dc& dc, const Rect& to, const IconPixels& icon, unsigned flags)
    {
        Surface s = dc.surface_get();
        // The empty test also keeps the divisions by w and h below from dividing by zero.
        if (!s.pixels || to.is_empty())
            return;
        Region area(to);
        // Each pixel visited lies inside `to`, which keeps the sampled indices within the icon.
        area.combine(area, dc.clip_effective(), RGN_AND);
        dc.damage_add(area.bounds_get());
        const bool mask = flags & DI_MASK;
        const bool image = flags & DI_IMAGE;
        const bool alpha = icon.has_alpha && image;
        std::int64_t const w = to.width(), h = to.height();
        for (const Rect& box : area.rects_get()) {
            for (int y = box.top; y < box.bottom; ++y) {
                // Nearest-pixel sampling: the offset into `to` is scaled and truncated. An icon 32
                // high drawn 48 high maps offset 47 to 47 * 32 / 48 = 31, its last row.
                std::size_t const sy = std::size_t((std::int64_t(y - to.top) * icon.height) / h);
                std::uint32_t* row = s.row(y);
                for (int x = box.left; x < box.right; ++x) {
                    std::size_t const sx = std::size_t((std::int64_t(x - to.left) * icon.width) / w);
                    std::size_t const i = sy * std::size_t(icon.width) + sx;
                    std::uint32_t const src = icon.image[i];
                    std::uint32_t d = row[x] & 0xFFFFFF;
                    if (alpha) {
                        d = blend(src, d);
                    } else {
                        if (mask && !icon.mask[i])
                            d = 0;
                        if (image)
                            d = mask ? d ^ (src & 0xFFFFFF) : src & 0xFFFFFF;
                    }
                    row[x] = s.bits == 1 ? mono_of(d) : d;
                }
            }
        }
    }

} // namespace

IconHandle icon_create(int width, int height, int bits, const void* and_bits, std::size_t and_length,
    const void* xor_bits, std::size_t xor_length)
{
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !and_bits || !xor_bits)
        return IconHandle {};
    if (bits != 1 && bits != 16 && bits != 24 && bits != 32)
        return IconHandle {};
    std::size_t const mask_row = row_bytes(width, 1), image_row = row_bytes(width, bits);
    // Full padded rows are required before anything is read: 32 x 32 at 24 bits needs 96 * 32 =
    // 3072 image bytes and 4 * 32 = 128 mask bytes.
    if (and_length < mask_row * std::size_t(height) || xor_length < image_row * std::size_t(height))
        return IconHandle {};
    auto icon = std::make_shared<IconPixels>();
    icon->width = width;
    icon->height = height;
    icon->bits_per_pixel = bits;
    icon->image.resize(std::size_t(width) * std::size_t(height));
    icon->mask.resize(icon->image.size());
    const auto* m = static_cast<const std::uint8_t*>(and_bits);
    const auto* p = static_cast<const std::uint8_t*>(xor_bits);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* mrow = m + std::size_t(y) * mask_row;
        const std::uint8_t* prow = p + std::size_t(y) * image_row;
        for (int x = 0; x < width; ++x) {
            std::size_t const i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            icon->mask[i] = (mrow[x / 8] >> (7 - x % 8)) & 1;
            std::uint32_t v = 0;
            switch (bits) {
            case 1:
                v = (prow[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
                break;
            case 16: {
                std::uint32_t const w = std::uint32_t(prow[2 * x]) | std::uint32_t(prow[2 * x + 1]) << 8;
                // Repeats the top bits in the low ones so that 5 bits cover the full 8-bit range:
                // 31 gives 248 | 7 = 255, and 0 stays 0.
                auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
                v = widen((w >> 10) & 0x1F) << 16 | widen((w >> 5) & 0x1F) << 8 | widen(w & 0x1F);
                break;
            }
            case 24:
                v = std::uint32_t(prow[3 * x]) | std::uint32_t(prow[3 * x + 1]) << 8
                    | std::uint32_t(prow[3 * x + 2]) << 16;
                break;
            default:
                v = std::uint32_t(prow[4 * x]) | std::uint32_t(prow[4 * x + 1]) << 8
                    | std::uint32_t(prow[4 * x + 2]) << 16 | std::uint32_t(prow[4 * x + 3]) << 24;
                // A single non-zero alpha byte switches the whole icon to blending, and its mask
                // is then ignored whenever the image is drawn. If they are all 0, the mask decides
                // as at other depths.
                icon->has_alpha = icon->has_alpha || (v >> 24) != 0;
                break;
            }
            icon->image[i] = v;
        }
    }
    IconTable& t = icon_table();
    std::uintptr_t const id = t.next_id++;
    t.icons.emplace(id, std::move(icon));
    return IconHandle(id);
}

bool icon_destroy(IconHandle icon)
{
    return icon_table().icons.erase(handle_value(icon)) != 0;
}

bool icon_pixels_get(IconHandle icon, IconPixels& out)
{
    auto found = icon_find(icon);
    if (!found)
        return false;
    out = *found;
    return true;
}

bool icon_draw(DeviceContextHandle handle, int x, int y, IconHandle icon_handle, int width, int height,
    unsigned step, BrushHandle background, unsigned flags)
{
    Dc* dc = dc_find(handle);
    auto icon = icon_find(icon_handle);
    if (!dc || !icon || step != 0 || !(flags & DI_NORMAL) || width < 0 || height < 0)
        return false;
    if (width == 0)
        width = flags & DI_DEFAULTSIZE ? ICON_DEFAULT_SIZE : icon->width;
    if (height == 0)
        height = flags & DI_DEFAULTSIZE ? ICON_DEFAULT_SIZE : icon->height;
    const Rect to = dc->rect_to_device({ x, y, x + width, y + height });
    auto brush = object_find_as<BrushObject>(handle_value(background), Kind::Brush);
    if (!brush || brush->style == BS_NULL) {
        icon_paint(*dc, to, *icon, flags);
        return true;
    }
    // Off screen: the background, then the icon over it; the result is copied in one pass.
    if (to.is_empty())
        return true;
    // Sized in device pixels, so the icon is scaled once, into the buffer, and the copy is one to
    // one.
    BitmapHandle buffer = bitmap_create(to.width(), to.height(), 32);
    DeviceContextHandle buffer_dc = dc_create_for_bitmap(buffer);
    Dc* off = dc_find(buffer_dc);
    bool ok = off != nullptr;
    if (ok) {
        ok = fill_rect(buffer_dc, { 0, 0, to.width(), to.height() }, background);
        icon_paint(*off, { 0, 0, to.width(), to.height() }, *icon, flags);
        // Copy in device pixels: the destination's mapping is set aside for the copy.
        const DcState kept = dc->state;
        dc->state.map_mode = MM_TEXT;
        dc->state.window_origin = {};
        dc->state.viewport_origin = {};
        // The copy stands before `&& ok` so that it runs even when the fill failed; the failure
        // still reaches the result.
        ok = bit_blt(handle, to.left, to.top, to.width(), to.height(), buffer_dc, 0, 0, SRCCOPY) && ok;
        dc->state = kept;
    }
    // Reached also when no context was found for the buffer. The context goes before the bitmap it
    // draws into.
    dc_delete(buffer_dc);
    object_delete(object_of(buffer));
    return ok;
}

} // namespace os
