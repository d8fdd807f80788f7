/*
 * Turns one decoded picture into device renderings and icons, caches them, and blits them to a
 * canvas. Drawing enters through image_draw, which picks an opaque, alpha or transparent path by
 * mode, flags and depth; those paths ask CommandImage for a rendering, which is looked up by a
 * packed key and built on a miss. Decoding of a bound resource is put off until a query or a draw
 * needs pixels. The caches belong to one bitmap and are emptied when it changes, which ends the
 * life of the renderings and owned icons handed out before. Two lists are shared by the whole
 * process: icons made from resources, and the buffers in which transparent pictures are composed
 * over their background.
 */
#include "framework/drawing/command_image.h"

#include "framework/core/format.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap_internal.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/program_resources.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/icon.h"

#include <algorithm>
#include <cstring>

using namespace dib_internal;

namespace {

// Only render replaces such a side with the bitmap's own. In render_argb and icon_get it is just a
// negative size, and they return nothing.
constexpr int32_t SIZE_UNSET = INT32_MIN;
constexpr uint32_t ICON_ALPHA_TRANSPARENT = 0x5A; // an ARGB pixel under this alpha is masked
// Applied in icon_get to pictures without alpha: a pixel nearer than this to the transparent
// colour is masked, one at exactly 8 is kept.
constexpr int32_t ICON_KEY_DISTANCE = 8;

// Cuts a value to 16 bits so that it cannot spill into the neighbouring field of a key: 300 stays
// 300, 65536 becomes 0.
uint64_t key_part(int64_t v)
{
    return static_cast<uint64_t>(v) & 0xFFFF;
}

// The rows of a bitmap read back top-down at a depth, repacked to rows padded to 16 bits.
bool icon_rows_read(os::BitmapHandle bitmap, Size size, int32_t depth, std::vector<uint8_t>& out)
{
    // The 40-byte header and, for 16 bits, the red, green and blue masks of 5-5-5 fields.
    uint8_t info[40 + 3 * 4] = {};
    // The negative height asks for rows from the top down, the order the icon rows are built in.
    dib_info_header_write(size.width, -size.height, depth, info);
    if (depth == 16) {
        write32(info + 16, 3); // BI_BITFIELDS
        write32(info + 40, 0x7C00);
        write32(info + 44, 0x3E0);
        write32(info + 48, 0x1F);
    }
    const int32_t stride = dib_stride(size.width, depth);
    std::vector<uint8_t> rows(size_t(stride) * size_t(size.height));
    // Anything but the full number of rows counts as failure, and the output is then left
    // untouched.
    if (os::dib_bits_get(bitmap, 0, size.height, rows.data(), rows.size(), info, sizeof info) != size.height)
        return false;
    // Source rows have the stride of a DIB, while the icon rows are padded to 2 bytes only, so
    // they are copied one at a time. A row of 3 pixels at 24 bits has 9 bytes of data and is
    // padded to 10.
    const size_t row_bytes = (size_t(size.width) * size_t(depth) + 7) / 8;
    const size_t padded = (row_bytes + 1) & ~size_t { 1 };
    out.assign(padded * size_t(size.height), 0);
    for (int32_t y = 0; y < size.height; ++y)
        std::memcpy(out.data() + padded * size_t(y), rows.data() + size_t(stride) * size_t(y), row_bytes);
    return true;
}

// Process-wide composition buffers of transparent drawing, by size and depth; the oldest go first.
struct CompositionEntry {
    uint64_t key = 0;
    // Held by pointer, so a buffer keeps its address when the list grows or drops older entries.
    std::unique_ptr<DDBitmap> buffer;
};
constexpr size_t COMPOSITION_CACHE_MAX = 50;
std::vector<CompositionEntry>& composition_cache()
{
    static std::vector<CompositionEntry> cache;
    return cache;
}

// A picture of fewer bits as 32-bit ARGB, its transparent pixels (index, mask or colour) with alpha 0.
bool argb_of(const DibBitmap& source, DibBitmap& out)
{
    if (!out.create(source.width(), source.height(), 32))
        return false;
    // A transparent index or a mask takes precedence; the colour is compared only when the picture
    // has neither.
    const bool by_color = source.transparent_index_get() < 0 && !source.has_mask()
        && !source.transparent_color_get().is_none();
    for (int32_t y = 0; y < source.height(); ++y)
        for (int32_t x = 0; x < source.width(); ++x) {
            uint32_t argb = source.pixel_argb_get(x, y);
            // The alpha bits are left out of the comparison. A match clears the whole pixel, so
            // none of the key colour is passed on to the resampling.
            if (by_color && (argb & 0xFFFFFF) == source.transparent_color_get().value())
                argb = 0;
            out.pixel_set(x, y, argb);
        }
    return true;
}

// The flags scale the given brightness rather than replace it, and dimming wins when both are set.
// The product goes into the rendering key, so a dimmed picture gets a cache entry apart from the
// plain one.
double gain_of(uint32_t flags, double brightness)
{
    if (flags & IMAGE_DRAW_DIMMED)
        return brightness * IMAGE_DIMMED_GAIN;
    if (flags & IMAGE_DRAW_BRIGHTENED)
        return brightness * IMAGE_BRIGHTENED_GAIN;
    return brightness;
}

} // namespace

// ---- IconResource --------------------------------------------------------------------------------

IconResource::IconResource(IconResource&& other) noexcept
    : handle(other.handle)
    , owned(other.owned)
{
    other.handle = os::IconHandle {};
    other.owned = false;
}

// The icon held so far is released before the other's is taken over, and the source is emptied so
// that the handle is destroyed once. The self-check keeps an object from releasing the very handle
// it is about to take.
IconResource& IconResource::operator=(IconResource&& other) noexcept
{
    if (this != &other) {
        release();
        handle = other.handle;
        owned = other.owned;
        other.handle = os::IconHandle {};
        other.owned = false;
    }
    return *this;
}

// The former icon goes first, so a failure leaves the entry empty and not owned.
bool IconResource::create(Size size, int32_t depth, const uint8_t* and_bits, size_t and_length,
    const uint8_t* xor_bits, size_t xor_length)
{
    release();
    handle = os::icon_create(size.width, size.height, depth, and_bits, and_length, xor_bits, xor_length);
    owned = !os::is_null(handle);
    return owned;
}

namespace {

// Icons made from the program's icon resources, shared by every load of the same resource and kept
// for the whole run (the user-interface thread only). The bytes are kept to tell a table registered
// later under the same id from the one the icon was made of.
struct LoadedIcon {
    int32_t id;
    std::vector<uint8_t> bytes;
    os::IconHandle handle;
};

std::vector<LoadedIcon>& loaded_icons()
{
    static std::vector<LoadedIcon> icons;
    return icons;
}

} // namespace

// An icon of a 32-bit picture: the colour rows as they are, mask bits set where alpha is 0.
os::IconHandle icon_from_argb(const DibBitmap& bitmap)
{
    const int32_t width = bitmap.width(), height = bitmap.height();
    if (bitmap.bits() != 32 || width <= 0 || height <= 0)
        return os::IconHandle {};
    // Mask rows hold one bit per pixel, padded to 16 bits: 20 pixels give (20 + 15) / 16 * 2 = 4
    // bytes. Colour rows of 4 bytes per pixel need no padding.
    const size_t mask_stride = size_t((width + 15) / 16 * 2), color_stride = size_t(width) * 4;
    std::vector<uint8_t> mask(mask_stride * size_t(height), 0), colors(color_stride * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const auto value = uint32_t(bitmap.pixel_get(x, y)); // 0xAABBGGRR
            uint8_t* c = &colors[size_t(y) * color_stride + size_t(x) * 4];
            // Icon colour rows are stored blue, green, red, alpha, so red and blue trade places:
            // 0x80FF2010 becomes the bytes FF 20 10 80.
            c[0] = uint8_t(value >> 16);
            c[1] = uint8_t(value >> 8);
            c[2] = uint8_t(value);
            c[3] = uint8_t(value >> 24);
            // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the
            // row.
            if ((value >> 24) == 0)
                mask[size_t(y) * mask_stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    return os::icon_create(width, height, 32, mask.data(), mask.size(), colors.data(), colors.size());
}

bool IconResource::load(int32_t id)
{
    release();
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (!program_resource_find(RESOURCE_TYPE_ICON, id, &bytes, &length))
        return false;
    auto& icons = loaded_icons();
    // The lengths are compared first, so memcmp stays within the stored bytes. A different table
    // under the same id matches nothing and gets an icon of its own.
    for (const LoadedIcon& icon : icons)
        if (icon.id == id && icon.bytes.size() == length
            && std::memcmp(icon.bytes.data(), bytes, length) == 0) {
            // The entry stays marked as not owned, as release left it; otherwise its destructor
            // would destroy an icon that other entries still use.
            handle = icon.handle;
            return true;
        }
    DibBitmap bitmap;
    if (!image_icon_load_memory(bytes, length, os::ICON_DEFAULT_SIZE, bitmap))
        return false;
    const os::IconHandle made = icon_from_argb(bitmap);
    if (os::is_null(made))
        return false;
    // Recorded only after the icon was made, so a resource that failed is decoded again at the
    // next call.
    icons.push_back(LoadedIcon { id, std::vector<uint8_t>(bytes, bytes + length), made });
    handle = made;
    return true;
}

// Destroys the handle only when it was made by create; a shared one is merely forgotten. Clearing
// both fields makes a second call do nothing.
void IconResource::release()
{
    if (owned && !os::is_null(handle))
        os::icon_destroy(handle);
    handle = os::IconHandle {};
    owned = false;
}

// ---- CommandImage --------------------------------------------------------------------------------

CommandImage::CommandImage(const CommandImage& other)
    : MemoryReleaseListener()
{
    *this = other;
}

// Takes over the bitmap and the resource binding but no renderings or icons: the copy builds its
// own on demand. A source not yet decoded passes on its resource id, and each of the two then
// decodes for itself.
CommandImage& CommandImage::operator=(const CommandImage& other)
{
    if (this != &other) {
        bitmap_set(other.bitmap);
        resource_id = other.resource_id;
        resource_kind = other.resource_kind;
        resource_size = other.resource_size;
        cache_limit = other.cache_limit;
    }
    return *this;
}

// Packs four 16-bit fields, from the top: brightness in 1/256 steps, width, height, depth. A 16 by
// 24 picture at depth 32 and brightness 1.0 gives 0x0100001000180020. Brightness values that fall
// in the same step share one rendering.
uint64_t CommandImage::rendering_key(Size size, int32_t depth, double brightness)
{
    return key_part(static_cast<int64_t>(brightness * 256)) << 48 | key_part(std::max(0, size.width)) << 32
        | key_part(std::max(0, size.height)) << 16 | key_part(std::max(1, depth));
}

// The bit 0x8000 in the depth field keeps these apart from plain 32-bit renderings of the same
// size, which share the list: the field reads 0x8020 here and 0x0020 there.
uint64_t CommandImage::rendering_key_argb(Size size, double brightness)
{
    return key_part(static_cast<int64_t>(brightness * 256)) << 48 | key_part(std::max(0, size.width)) << 32
        | key_part(std::max(0, size.height)) << 16 | (32 | 0x8000);
}

// Resets the binding and the limit only; the bitmap and the caches stay as they are.
void CommandImage::source_reset()
{
    cache_limit = 5;
    resource_id = -1;
    resource_kind = KIND_BITMAP;
    resource_size = Size {};
}

// The caches have to go with the old pixels, because their keys hold size, depth and brightness
// but nothing that tells one picture from another.
void CommandImage::bitmap_set(const DibBitmap& source)
{
    bitmap.clear();
    bitmap = source;
    caches_clear();
}

// Pointers from render and render_argb and handles from icon_get are dead after this; callers must
// not keep them across a change of the bitmap.
void CommandImage::caches_clear()
{
    m_renderings.clear();
    m_icons.clear();
}

bool CommandImage::binary_load(int32_t id)
{
    return image_resource_load(id, bitmap);
}

void CommandImage::load()
{
    // A bitmap that already has pixels wins over a bound resource, which then stays undecoded.
    if (resource_id < 0 || !bitmap.is_empty())
        return;
    const int32_t id = resource_id;
    // The id is given up on success too. From then on resource_size_known is false, and size_get
    // reports what was really decoded, or an empty size after a failure.
    resource_id = -1; // a failed load is not tried again
    if (resource_kind == KIND_BITMAP) {
        if (!bitmap.bitmap_resource_load(id))
            bitmap.clear();
    } else if (!binary_load(id)) {
        bitmap.clear();
    }
    caches_clear();
}

bool CommandImage::is_empty()
{
    load();
    return bitmap.width() <= 0;
}

bool CommandImage::resource_size_known() const
{
    return resource_id >= 0 && bitmap.is_empty() && resource_size.width > 0 && resource_size.height > 0;
}

// The known size is tested first, since is_empty would decode the resource.
bool CommandImage::is_absent()
{
    return !resource_size_known() && is_empty();
}

Size CommandImage::size_get()
{
    if (resource_size_known())
        return resource_size;
    load();
    // The height may be negative, so only its magnitude is reported.
    return Size { bitmap.width(), std::abs(bitmap.height()) };
}

bool CommandImage::has_rendering(uint64_t key) const
{
    return std::any_of(
        m_renderings.begin(), m_renderings.end(), [key](const auto& e) { return e.first == key; });
}

DDBitmap* CommandImage::rendering_find(uint64_t key)
{
    for (auto& e : m_renderings)
        if (e.first == key)
            return e.second.get();
    return nullptr;
}

// Entries are ordered by creation, and a cache hit does not move them, so the oldest made is
// dropped even if it was just used. The caller looks the key up first, since a second entry under
// one key would stay hidden behind the first. It must also fill the new rendering, or remove it
// again on failure.
DDBitmap& CommandImage::rendering_add(uint64_t key)
{
    if (m_renderings.empty())
        m_renderings.reserve(size_t(std::max(1, cache_limit)) + 1);
    m_renderings.emplace_back(key, std::make_unique<DDBitmap>());
    const size_t limit = size_t(std::max(1, cache_limit));
    // The limit counts as at least 1, so the entry just added survives. After cache_limit is
    // lowered from 5 to 2, the next addition makes six entries and removes the four oldest.
    if (m_renderings.size() > limit)
        m_renderings.erase(m_renderings.begin(), m_renderings.end() - std::ptrdiff_t(limit));
    DDBitmap& entry = *m_renderings.back().second;
    // Up to 8 bits the transparent index is turned into the colour it stands for, because a device
    // rendering is keyed by colour.
    const int32_t index = bitmap.transparent_index_get();
    entry.transparent_color_set(
        index >= 0 && bitmap.bits() <= 8 ? bitmap.value_color_get(index) : bitmap.transparent_color_get());
    return entry;
}

// Takes back a rendering that could not be filled; left in the list, it would be returned as a
// valid hit next time. References to it end here.
void CommandImage::rendering_remove(uint64_t key)
{
    m_renderings.erase(std::remove_if(m_renderings.begin(), m_renderings.end(),
                           [key](const auto& e) { return e.first == key; }),
        m_renderings.end());
}

DDBitmap* CommandImage::render(const Canvas& canvas, Size size, double brightness)
{
    if (is_empty())
        return nullptr;
    // Unset sides are settled before the key is formed, so asking for the bitmap's own size by
    // default or by number finds the same rendering.
    if (size.width == SIZE_UNSET)
        size.width = bitmap.width();
    if (size.height == SIZE_UNSET)
        size.height = bitmap.height();
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    const int32_t depth = canvas.color_depth_get();
    const uint64_t key = rendering_key(size, depth, brightness);
    if (DDBitmap* cached = rendering_find(key))
        return cached;
    DDBitmap& entry = rendering_add(key);
    const bool filled = depth == 32 ? entry.render_dib_section(canvas, bitmap, size, brightness)
                                    : entry.render_dib(canvas, bitmap, size, brightness);
    if (!filled) {
        rendering_remove(key);
        return nullptr;
    }
    return &entry;
}

DDBitmap* CommandImage::render_argb(Size size, double brightness)
{
    if (is_empty() || size.width <= 0 || size.height <= 0)
        return nullptr;
    const uint64_t key = rendering_key_argb(size, brightness);
    if (DDBitmap* cached = rendering_find(key))
        return cached;
    DDBitmap& entry = rendering_add(key);
    // A picture of fewer bits takes its transparency into the alpha channel first.
    DibBitmap converted;
    DibBitmap* source = &bitmap;
    if (bitmap.bits() != 32) {
        if (!argb_of(bitmap, converted)) {
            rendering_remove(key);
            return nullptr;
        }
        source = &converted;
    }
    DibBitmap resampled;
    // Brightness is applied while resampling, so the stored pixels already carry it and drawing
    // needs no further gain.
    if (!source->resample_argb(size.width, size.height, brightness, &resampled, true)
        || !entry.create_dib_section(size, 32, resampled.pixels())) {
        rendering_remove(key);
        return nullptr;
    }
    return &entry;
}

os::IconHandle CommandImage::icon_get(const Canvas& canvas, Size size, double brightness)
{
    if (is_empty() || size.width <= 0 || size.height <= 0)
        return os::IconHandle {};
    const int32_t d = canvas.color_depth_get(), b = bitmap.bits();
    // Transparency comes from one of three places. A 32-bit picture on a 32-bit canvas keeps its
    // alpha in the colour rows; on a canvas of another depth the alpha is read from a separate
    // rendering and turned into mask bits; a picture of fewer bits is masked by its transparent
    // colour.
    const bool argb = d == 32 && b == 32;
    // Without alpha the icon has at least 16 bits, so an 8-bit canvas gets a 16-bit icon and no
    // palette is involved.
    const int32_t depth = argb ? 32 : std::max(16, d);
    const String key = string_format("%d~%d~%d", size.width, size.height, depth);
    for (const auto& e : m_icons)
        if (e.first == key)
            return e.second->handle;
    DDBitmap* rendering = argb ? render_argb(size, brightness) : render(canvas, size, brightness);
    DDBitmap* alpha = !argb && b == 32 ? render_argb(size, brightness) : nullptr;
    if (!rendering || (b == 32 && !argb && !alpha))
        return os::IconHandle {};
    std::vector<uint8_t> colors, alpha_rows;
    if (!icon_rows_read(rendering->bitmap_get(), size, depth, colors)
        || (alpha && !icon_rows_read(alpha->bitmap_get(), size, 32, alpha_rows)))
        return os::IconHandle {};
    // Whole bytes rounded up to an even count: 16 pixels give (2 + 1) & ~1 = 2, 20 pixels give (3
    // + 1) & ~1 = 4.
    const size_t mask_stride = size_t(((size.width + 7) >> 3) + 1) & ~size_t { 1 };
    std::vector<uint8_t> mask(mask_stride * size_t(size.height), 0);
    const Color key_color = rendering->transparent_color_get();
    // With alpha in the colour rows the mask stays all zero.
    if (!argb && (b == 32 || !key_color.is_none())) {
        const size_t color_stride = colors.size() / size_t(size.height);
        const size_t pixel_bytes = size_t(depth / 8);
        for (int32_t y = 0; y < size.height; ++y)
            for (int32_t x = 0; x < size.width; ++x) {
                bool transparent = false;
                if (alpha) {
                    // Alpha is the last of the four bytes of a pixel: x = 2 reads offset 4 * 2 + 3
                    // = 11 in its row.
                    const size_t at
                        = (alpha_rows.size() / size_t(size.height)) * size_t(y) + 4 * size_t(x) + 3;
                    transparent = alpha_rows[at] < ICON_ALPHA_TRANSPARENT;
                } else {
                    const Color c = os::pixel_get(rendering->hdc_get(), x, y);
                    transparent = !c.is_none() && c.distance(key_color) < ICON_KEY_DISTANCE;
                }
                if (!transparent)
                    continue;
                // An icon is drawn by ANDing the mask and then XORing the colours. The background
                // shows through unchanged only where the mask bit is set and the colour is zero,
                // hence both writes.
                mask[mask_stride * size_t(y) + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
                std::memset(
                    colors.data() + color_stride * size_t(y) + pixel_bytes * size_t(x), 0, pixel_bytes);
            }
    }
    auto icon = std::make_unique<IconResource>();
    if (!icon->create(size, depth, mask.data(), mask.size(), colors.data(), colors.size()))
        return os::IconHandle {};
    // Only a finished icon is cached, so a failure is tried again at the next call.
    m_icons.emplace_back(key, std::move(icon));
    return m_icons.back().second->handle;
}

// Keeps the last entry, the newest, and reports whether anything was freed. Icons are not touched.
bool CommandImage::release_memory()
{
    if (m_renderings.size() <= 1)
        return false;
    m_renderings.erase(m_renderings.begin(), m_renderings.end() - 1);
    return true;
}

// ---- Drawing -------------------------------------------------------------------------------------

bool image_alpha_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, double brightness)
{
    if (os::is_null(canvas.hdc_get()) || image.is_empty() || !dest.is_valid())
        return false;
    const double gain = gain_of(flags, brightness);
    // Under a scaling mapping, or on request, the rendering has the picture's own size and the
    // blend stretches it, so one cache entry serves every destination size. Otherwise it is made
    // at the destination size and blended pixel for pixel.
    const Size size = canvas.scaling_get() || (flags & IMAGE_DRAW_OWN_SIZE)
        ? Size { image.bitmap.width(), image.bitmap.height() }
        : Size { dest.width(), dest.height() };
    DDBitmap* rendering = image.render_argb(size, gain);
    if (!rendering)
        return false;
    os::BlendFunction blend;
    blend.operation = os::AC_SRC_OVER;
    // A constant alpha of 255 leaves the transparency to the alpha of each pixel.
    blend.constant_alpha = 255;
    blend.alpha_format = os::AC_SRC_ALPHA;
    return os::alpha_blend(canvas.hdc_get(), dest.left, dest.top, dest.width(), dest.height(),
        rendering->hdc_get(), 0, 0, size.width, size.height, blend);
}

bool image_opaque_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, double brightness)
{
    if (os::is_null(canvas.hdc_get()) || image.is_empty() || !dest.is_valid())
        return false;
    if ((flags & IMAGE_DRAW_TRANSPARENT) && image.bitmap.bits() == 32)
        return image_alpha_draw(canvas, image, dest, flags, brightness);
    Size size { dest.width(), dest.height() };
    Point corner { dest.left, dest.top };
    const bool scaling = canvas.scaling_get();
    if (scaling) {
        // The right and bottom edges of a rectangle are inclusive, hence the + 1. At a scale of 2
        // with the origin at 0, left 10 and right 19 map to 20 and 40, a width of 20 device
        // pixels.
        size = Size { canvas.logical_to_device_x(dest.right + 1) - canvas.logical_to_device_x(dest.left),
            canvas.logical_to_device_y(dest.bottom + 1) - canvas.logical_to_device_y(dest.top) };
        corner = Point { canvas.logical_to_device_x(dest.left), canvas.logical_to_device_y(dest.top) };
    }
    DDBitmap* rendering = image.render(canvas, size, gain_of(flags, brightness));
    if (!rendering)
        return false;
    // The corner and size are device pixels by now, so the mapping is switched to one unit per
    // pixel; otherwise they would be scaled twice. No return lies between this and the matching
    // pop.
    if (scaling)
        canvas.mapping_push_text();
    bool ok = false;
    const os::DeviceContextHandle mask
        = (flags & IMAGE_DRAW_TRANSPARENT) ? rendering->mask_get(canvas) : os::DeviceContextHandle {};
    if (!os::is_null(mask)) {
        // The order matters: the AND with the mask prepares the background, and the OR then lays
        // the picture into it. The second blit runs even if the first failed, but success needs
        // both.
        const bool masked = os::bit_blt(
            canvas.hdc_get(), corner.x, corner.y, size.width, size.height, mask, 0, 0, ROP_SRCAND);
        ok = os::bit_blt(canvas.hdc_get(), corner.x, corner.y, size.width, size.height, rendering->hdc_get(),
                 0, 0, ROP_SRCPAINT)
            && masked;
    } else {
        ok = os::bit_blt(canvas.hdc_get(), corner.x, corner.y, size.width, size.height, rendering->hdc_get(),
            0, 0, ROP_SRCCOPY);
    }
    if (scaling)
        canvas.mapping_pop();
    return ok;
}

bool image_transparent_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, double brightness)
{
    if (os::is_null(canvas.hdc_get()) || image.is_empty())
        return false;
    const bool has_transparency = image.bitmap.transparent_index_get() >= 0
        || !image.bitmap.transparent_color_get().is_none() || image.bitmap.has_mask();
    // A picture with nothing transparent in it loses the flag and takes the plain opaque path
    // below.
    if (image.bitmap.bits() != 32 && !has_transparency)
        flags &= ~uint32_t { IMAGE_DRAW_TRANSPARENT };
    if (!(flags & IMAGE_DRAW_TRANSPARENT))
        return image_opaque_draw(canvas, image, dest, flags, 1.0);
    if (!(flags & IMAGE_DRAW_NO_ALPHA) && (image.bitmap.bits() == 32 || canvas.color_depth_get() == 32))
        return image_alpha_draw(canvas, image, dest, flags, brightness);
    if (canvas.scaling_get())
        return dib_draw(canvas, image.bitmap, dest, flags);
    // Nothing to show counts as drawn, and the background need not be read.
    if (canvas.rect_invisible(dest))
        return true;
    const Size own { image.bitmap.width(), image.bitmap.height() };
    const int32_t depth = canvas.color_depth_get();
    // Holds the picture's own size and the canvas depth, not the picture itself, so all pictures
    // of that size share a buffer. Its old content does not matter, as the background is copied
    // over it before each use.
    const uint64_t key
        = uint64_t(uint32_t(own.height)) << 32 | uint64_t(uint32_t(own.width)) << 16 | uint32_t(depth);
    auto& cache = composition_cache();
    DDBitmap* buffer = nullptr;
    for (auto& e : cache)
        if (e.key == key)
            buffer = e.buffer.get();
    if (!buffer) {
        // Makes room for exactly one more: with 50 entries, 50 - 50 + 1 = 1 is dropped from the
        // front.
        if (cache.size() >= COMPOSITION_CACHE_MAX)
            cache.erase(
                cache.begin(), cache.begin() + std::ptrdiff_t(cache.size() - COMPOSITION_CACHE_MAX + 1));
        auto made = std::make_unique<DDBitmap>();
        if (!made->create_dib_section(own, depth))
            return image_opaque_draw(canvas, image, dest, flags, 1.0);
        os::stretch_mode_set(made->hdc_get(), os::COLORONCOLOR);
        buffer = made.get();
        cache.push_back(CompositionEntry { key, std::move(made) });
    }
    const Rect whole(0, 0, own.width - 1, own.height - 1);
    // The background under the destination is brought to the picture's own size, the picture is
    // drawn on it unscaled, and the result is scaled back as one opaque image. Edges thus blend
    // with the real background instead of with the transparent colour.
    stretch_from(buffer->canvas(), canvas.hdc_get(), dest, whole);
    image_opaque_draw(buffer->canvas(), image, whole, flags, brightness);
    DibBitmap composed;
    if (!composed.hbitmap_load(buffer->bitmap_get(), os::DeviceContextHandle {}, 24))
        return image_opaque_draw(canvas, image, dest, flags, brightness);
    // No flags and a gain of 1.0, because transparency and brightness were already applied in the
    // buffer.
    return dib_draw_scaled(canvas, composed, dest, 0, 1.0);
}

bool image_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, int32_t mode, double brightness)
{
    // The branches below read the bitmap's depth directly, so it has to be decoded first.
    image.load();
    if (mode == 2)
        return image_transparent_draw(canvas, image, dest, flags, brightness);
    if (mode == 0) {
        // The own-size flag reaches image_alpha_draw through image_opaque_draw and makes it
        // stretch a single cached rendering.
        if (image.bitmap.bits() == 32 && (flags & IMAGE_DRAW_TRANSPARENT))
            return image_opaque_draw(canvas, image, dest, flags | IMAGE_DRAW_OWN_SIZE, brightness);
        // With no gain to apply, the bitmap is drawn directly and no rendering is cached.
        if (brightness == 1.0 && !(flags & (IMAGE_DRAW_BRIGHTENED | IMAGE_DRAW_DIMMED)))
            return dib_draw(canvas, image.bitmap, dest, flags);
    }
    return image_opaque_draw(canvas, image, dest, flags, brightness);
}

void image_composition_cache_clear()
{
    composition_cache().clear();
}

int32_t image_composition_cache_count()
{
    return static_cast<int32_t>(composition_cache().size());
}
