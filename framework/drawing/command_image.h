#pragma once
// The picture of a command (a toolbar button, a menu item, a banner): bound to a resource of the
// program and decoded when first drawn. It keeps its `DibBitmap`, the device renderings it was drawn
// at (by size, colour depth and brightness, the newest `cache_limit` kept) and icons made from them,
// so that repainting never resamples. When memory runs short it drops all but its newest rendering.
//
// Also here: the canvas operations that draw command images (opaque, through alpha, or composed over
// the real background for smooth transparent edges).

#include "framework/core/geometry.h"
#include "framework/core/memory.h"
#include "framework/core/string.h"
#include "framework/drawing/dd_bitmap.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Canvas;

// An icon held by an icon cache entry; destroyed with the entry when it was made here.
class IconResource {
public:
    IconResource() = default;
    ~IconResource() { release(); }
    IconResource(const IconResource&) = delete;
    IconResource& operator=(const IconResource&) = delete;
    IconResource(IconResource&& other) noexcept;
    IconResource& operator=(IconResource&& other) noexcept;

    // An icon of the size and depth from a one-bit mask and colour rows (both top-down, rows padded to
    // 16 bits); owned.
    bool create(Size size, int32_t depth, const uint8_t* and_bits, size_t and_length, const uint8_t* xor_bits,
        size_t xor_length);
    // The program's icon resource `id` at the system's icon size. Such an icon is shared by every
    // load of the same resource and lives for the whole run: it is not owned. False, leaving the
    // entry empty, for an id without an icon or one that does not decode.
    bool load(int32_t id);
    void release();

    os::IconHandle handle {};
    bool owned = false;
};

class CommandImage final : public MemoryReleaseListener {
public:
    // Resource kinds.
    static constexpr int32_t KIND_BITMAP = 0; // a packed DIB
    static constexpr int32_t KIND_BINARY = 1; // an image file decoded by the image library (also 2)

    CommandImage() { source_reset(); }
    CommandImage(const CommandImage& other);
    CommandImage& operator=(const CommandImage& other);
    ~CommandImage() = default;

    static uint64_t rendering_key(Size size, int32_t depth, double brightness);
    static uint64_t rendering_key_argb(Size size, double brightness);
    // The same keys under the names the window code uses.
    static uint64_t rendering_key_get(Size size, int32_t depth, double scale)
    {
        return rendering_key(size, depth, scale);
    }
    static uint64_t alpha_rendering_key_get(Size size, double scale)
    {
        return rendering_key_argb(size, scale);
    }

    // ---- Queries ----
    // Loads on first use; true when there is no picture.
    bool is_empty();
    // The same, but a bound resource of a known size answers without being decoded: for a layout that
    // only needs to know that a picture will be there.
    bool is_absent();
    // The picture's size: the known size of a bound resource not yet decoded (nothing is drawn for
    // it), else the bitmap's, loading it on first use.
    Size size_get();
    int32_t rendering_count() const { return static_cast<int32_t>(m_renderings.size()); }
    bool has_rendering(uint64_t key) const;
    int32_t icon_count() const { return static_cast<int32_t>(m_icons.size()); }

    // ---- Commands ----
    // Copies the bitmap (both buffers, average colour and transparency) and empties the caches.
    void bitmap_set(const DibBitmap& source);
    void caches_clear();
    void renderings_clear() { caches_clear(); }
    // No pixels yet: the limit of 5 renderings and no resource bound.
    void source_reset();
    // Decodes the bound resource once; a failed load is not tried again.
    void load();
    bool binary_load(int32_t id);
    // The rendering for the canvas's depth at the size (0x80000000 for a side: the bitmap's own) and
    // brightness; null when there is none. The cache owns it.
    DDBitmap* render(const Canvas& canvas, Size size, double brightness);
    // A 32-bit premultiplied rendering; null when there is none.
    DDBitmap* render_argb(Size size, double brightness);
    // The same two under the names the window code uses.
    DDBitmap* rendering_get(const Canvas& canvas, Size size, double scale)
    {
        return render(canvas, size, scale);
    }
    DDBitmap* alpha_rendering_get(Size size, double scale) { return render_argb(size, scale); }
    // A new empty rendering under the key, the newest; the oldest beyond `cache_limit` are destroyed.
    DDBitmap& rendering_add(uint64_t key);
    // An icon of the rendering; owned by the cache, none on failure.
    os::IconHandle icon_get(const Canvas& canvas, Size size, double brightness);
    bool release_memory() override;

    DibBitmap bitmap;
    int32_t cache_limit = 5;
    int32_t resource_id = -1;
    int32_t resource_kind = KIND_BITMAP;
    // The size the bound resource is known to decode to (empty: not known); lets a layout size the
    // picture before, or without, drawing it.
    Size resource_size {};

private:
    bool resource_size_known() const;
    DDBitmap* rendering_find(uint64_t key);
    void rendering_remove(uint64_t key);

    std::vector<std::pair<uint64_t, std::unique_ptr<DDBitmap>>> m_renderings; // oldest first
    std::vector<std::pair<String, std::unique_ptr<IconResource>>> m_icons;
};

// ---- Drawing command images on a canvas (image draw flags of image_drawing.h) ----
// Mode 0: the pixels directly when nothing changes them, else opaque; mode 2: transparent over the
// background; others: opaque.
bool image_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, int32_t mode, double brightness);
bool image_opaque_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, double brightness);
bool image_alpha_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, double brightness);
bool image_transparent_draw(
    Canvas& canvas, CommandImage& image, const Rect& dest, uint32_t flags, double brightness);
// Empties the process-wide composition buffers of image_transparent_draw.
void image_composition_cache_clear();
int32_t image_composition_cache_count();

// ---- Icons of pictures (the system icons) ----
// An icon of a 32-bit picture (transparent where its alpha is 0), owned by the caller; none for any
// other depth or an empty picture.
os::IconHandle icon_from_argb(const DibBitmap& bitmap);
