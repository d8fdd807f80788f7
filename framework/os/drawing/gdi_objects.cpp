// Drawing objects and device contexts: the handle table, object creation, context state and
// clipping. Mapping modes are in mapping.cpp.

#include "framework/os/drawing/gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace os {

using namespace gdi;

namespace {

    // Process-wide state behind the handles. Objects are shared: the table holds one reference,
    // and contexts and their saved states hold others. Each device context has the table as its
    // sole owner.
    struct Tables {
        std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
        // Holding each Dc by pointer keeps its address fixed when the map rehashes, which the raw
        // pointers from dc_find rely on.
        std::unordered_map<std::uintptr_t, std::unique_ptr<Dc>> dcs;
        // Objects and contexts draw from the same counter, so an object handle and a context
        // handle do not share a number. Ids are not reused, so the handle of a deleted object
        // stays unknown instead of naming a newer one.
        std::uintptr_t next_id = 0x10000;
        // Filled on demand by stock_get. The bounds check there repeats the length 20, so the two
        // must change together.
        std::shared_ptr<Object> stock[20];
        int screen_dpi = 96;
        Size screen_size { 1920, 1080 };
        int screen_bits = 32;
    };

    Tables& tables()
    {
        // Built on the first call, so it is ready even if another static initialiser asks for it.
        // Nothing here locks it afterwards, so calls must not overlap across threads.
        static Tables t;
        return t;
    }

    // Rounds halves away from zero, so mirrored coordinates round alike: 2.5 gives floor(3.0) = 3
    // and -2.5 gives ceil(-3.0) = -3. A plain floor(v + 0.5) would turn -2.5 into -2.
    int round_half_away(double v)
    {
        return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
    }

    // Registers a newly built object of a concrete type and returns its id, ready to wrap in the
    // matching handle type.
    template <typename T> std::uintptr_t make(std::shared_ptr<T> o)
    {
        return object_register(std::move(o));
    }

    // Builds a new, unregistered object for a stock index, or null for an index with no case here.
    // Going through stock_get instead is what keeps a single instance per index.
    std::shared_ptr<Object> stock_make(int index)
    {
        auto solid = [](Color c) {
            auto b = std::make_shared<BrushObject>();
            b->color = c;
            return std::static_pointer_cast<Object>(b);
        };
        auto pen = [](int style, Color c) {
            auto p = std::make_shared<PenObject>();
            p->style = style;
            p->color = c;
            return std::static_pointer_cast<Object>(p);
        };
        switch (index) {
        case WHITE_BRUSH:
            return solid(0xFFFFFF);
        case LTGRAY_BRUSH:
            return solid(0xC0C0C0);
        case GRAY_BRUSH:
            return solid(0x808080);
        case DKGRAY_BRUSH:
            return solid(0x404040);
        case BLACK_BRUSH:
            return solid(0);
        case NULL_BRUSH: {
            auto b = std::make_shared<BrushObject>();
            b->style = BS_NULL;
            return b;
        }
        case WHITE_PEN:
            return pen(PS_SOLID, 0xFFFFFF);
        case BLACK_PEN:
            return pen(PS_SOLID, 0);
        case NULL_PEN:
            return pen(PS_NULL, 0);
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT: {
            auto f = std::make_shared<FontObject>();
            f->description.height = index == SYSTEM_FONT ? 16 : -11;
            f->description.weight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
            std::u16string const face = u"Sans";
            // Copies the four letters without a terminator, so the rest of the array keeps
            // whatever FontObject initialised it to.
            std::copy(face.begin(), face.end(), f->description.face);
            return f;
        }
        default:
            return nullptr;
        }
    }

    // Creates a stock object on first request and returns the same one from then on, so its handle
    // stays constant. An index outside the array, or one stock_make does not know, gives null and
    // leaves the slot empty.
    std::shared_ptr<Object> stock_get(int index)
    {
        Tables& t = tables();
        if (index < 0 || index >= 20)
            return nullptr;
        if (!t.stock[index]) {
            auto o = stock_make(index);
            if (!o)
                return nullptr;
            // The mark makes object_delete leave the object in the table. Without it, a caller
            // deleting a stock handle would make that handle unknown while the cached object still
            // carried its id.
            o->stock = true;
            object_register(o);
            t.stock[index] = o;
        }
        return t.stock[index];
    }

    // The one-pixel, one-bit black bitmap a new memory context starts with. It is deliberately not
    // registered here; object_select gives it a handle if it is ever replaced.
    std::shared_ptr<BitmapObject> mono_default_bitmap()
    {
        auto b = std::make_shared<BitmapObject>();
        b->width = b->height = 1;
        b->bits = 1;
        b->pixels.assign(1, 0);
        return b;
    }

    // Sets the starting pen, brush and font. The bitmap is left to the caller because it depends
    // on the kind of context. The static casts hold only while stock_make returns the matching
    // type for these three indices.
    void state_defaults(DcState& s)
    {
        s.pen = std::static_pointer_cast<PenObject>(stock_get(BLACK_PEN));
        s.brush = std::static_pointer_cast<BrushObject>(stock_get(WHITE_BRUSH));
        s.font = std::static_pointer_cast<FontObject>(stock_get(SYSTEM_FONT));
    }

    DeviceContextHandle dc_register(std::unique_ptr<Dc> dc)
    {
        Tables& t = tables();
        dc->id = t.next_id++;
        // The id is copied out first, because the next line moves the pointer away and dc can no
        // longer be read after it.
        auto id = dc->id;
        t.dcs.emplace(id, std::move(dc));
        return DeviceContextHandle(id);
    }

} // namespace

namespace gdi {

    // Gives the object a new id and adds a table reference. It does not check for an existing id,
    // so callers must pass an object that has none; a second registration would overwrite the id
    // while the old entry stayed in the table.
    std::uintptr_t object_register(std::shared_ptr<Object> object)
    {
        Tables& t = tables();
        object->id = t.next_id++;
        t.objects.emplace(object->id, object);
        return object->id;
    }

    // Returns a shared reference, so the object stays alive in the caller's hands even if its
    // handle is deleted meanwhile. An unknown id, including that of a deleted object, gives null.
    std::shared_ptr<Object> object_find(std::uintptr_t id)
    {
        Tables& t = tables();
        auto it = t.objects.find(id);
        return it == t.objects.end() ? nullptr : it->second;
    }

    // Returns a borrowed pointer that is valid until dc_delete removes the context. Callers look
    // it up afresh from the handle on each call and must test for null.
    Dc* dc_find(DeviceContextHandle dc)
    {
        Tables& t = tables();
        auto it = t.dcs.find(handle_value(dc));
        return it == t.dcs.end() ? nullptr : it->second.get();
    }

    // Describes the selected bitmap's pixels without copying them, so the result must not outlive
    // that bitmap. It is empty when no bitmap is selected, as in a new screen context, or when the
    // bitmap has no pixels.
    Surface Dc::surface_get() const
    {
        BitmapObject* b = state.bitmap.get();
        if (!b || !b->has_pixels())
            return {};
        return { b->data(), b->width, b->height, b->stride(), b->bits };
    }

    // Maps a logical x to a device x: take off the window origin, scale by viewport extent over
    // window extent, round, then add the viewport origin. With window origin 10, extents 100 and
    // 250, and viewport origin 5, x = 13 gives 3 * 2.5 = 7.5, rounded to 8, so 13.
    int Dc::to_device_x(int x) const
    {
        // Without scaling the mapping is a plain shift, done in integers and therefore exactly
        // reversible.
        if (!is_scaled())
            return x - state.window_origin.x + state.viewport_origin.x;
        // The product is formed in double, so a large offset times a large extent does not
        // overflow int. The window extent is the divisor and must not be zero here.
        return round_half_away(double(x - state.window_origin.x) * state.viewport_extent.width
                   / state.window_extent.width)
            + state.viewport_origin.x;
    }

    int Dc::to_device_y(int y) const
    {
        if (!is_scaled())
            return y - state.window_origin.y + state.viewport_origin.y;
        return round_half_away(double(y - state.window_origin.y) * state.viewport_extent.height
                   / state.window_extent.height)
            + state.viewport_origin.y;
    }

    // The inverse of to_device_x, with the two extents swapped. Rounding makes it approximate when
    // the mapping shrinks: with window extent 250 and viewport extent 100, logical 1 maps to 0.4,
    // so device 0, which comes back as logical 0.
    int Dc::from_device_x(int x) const
    {
        if (!is_scaled())
            return x - state.viewport_origin.x + state.window_origin.x;
        // Here the viewport extent is the divisor, so it must not be zero either.
        return round_half_away(double(x - state.viewport_origin.x) * state.window_extent.width
                   / state.viewport_extent.width)
            + state.window_origin.x;
    }

    int Dc::from_device_y(int y) const
    {
        if (!is_scaled())
            return y - state.viewport_origin.y + state.window_origin.y;
        return round_half_away(double(y - state.viewport_origin.y) * state.window_extent.height
                   / state.viewport_extent.height)
            + state.window_origin.y;
    }

    // Maps both corners and then sorts them, since extents of opposite sign flip an axis. With y
    // scaled by -1 and origins at zero, top 0 and bottom 10 become 0 and -10, and the result runs
    // from -10 to 0.
    Rect Dc::rect_to_device(const Rect& r) const
    {
        int l = to_device_x(r.left), rr = to_device_x(r.right);
        int t = to_device_y(r.top), b = to_device_y(r.bottom);
        return { std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b) };
    }

    // The drawable area in device units. A selected bitmap decides first, whatever the kind; only
    // without one do the page or screen sizes count, and any remaining case is empty.
    Rect Dc::bounds_get() const
    {
        if (state.bitmap)
            return { 0, 0, state.bitmap->width, state.bitmap->height };
        if (kind == DcKind::Printer)
            return { 0, 0, page_width, page_height };
        if (kind == DcKind::Screen)
            return { 0, 0, screen_device_size_get().width, screen_device_size_get().height };
        return {};
    }

    // The area drawing may touch, in device units: the surface bounds cut by the caller's clip and
    // then by the system clip. The system clip is held outside DcState, so dc_save, dc_restore and
    // clip_select leave it alone.
    Region Dc::clip_effective() const
    {
        Region r(bounds_get());
        // The region is both operand and result, so Region::combine has to cope with its output
        // being one of its inputs.
        if (state.clip)
            r.combine(r, *state.clip, RGN_AND);
        if (system_clip)
            r.combine(r, *system_clip, RGN_AND);
        return r;
    }

    // Grows the damage rectangle to the bounding box of everything reported so far, in the same
    // coordinates as the rectangles passed in. Contexts with no damage target skip the work.
    void Dc::damage_add(const Rect& rect)
    {
        if (!damage || rect.is_empty())
            return;
        // An empty rectangle must be replaced, not extended: stretching {0, 0, 0, 0} to take in
        // {50, 50, 60, 60} would give {0, 0, 60, 60} and mark far too much.
        if (damage->is_empty()) {
            *damage = rect;
            return;
        }
        damage->left = std::min(damage->left, rect.left);
        damage->top = std::min(damage->top, rect.top);
        damage->right = std::max(damage->right, rect.right);
        damage->bottom = std::max(damage->bottom, rect.bottom);
    }

    // The context owns these cairo handles, so a Dc must not be copied along with them. Each is
    // optional and released only if it was created.
    Dc::~Dc()
    {
        if (vector)
            cairo_destroy(vector);
        if (path)
            cairo_path_destroy(path);
        if (path_cr)
            cairo_destroy(path_cr);
    }

} // namespace gdi

// ---- Objects ----------------------------------------------------------------------------------------

PenHandle pen_create(int style, int width, Color color)
{
    // Colours use the low 24 bits. Anything larger, CLR_INVALID among them, gives a null handle.
    if (color > 0xFFFFFF)
        return PenHandle {};
    const int basic = style & PS_STYLE_MASK;
    // A user-defined dash needs a run array, which only pen_create_ext accepts.
    if (basic > PS_ALTERNATE || basic == PS_USERSTYLE)
        return PenHandle {};
    auto p = std::make_shared<PenObject>();
    p->color = color;
    p->width = std::max(0, width);
    p->style = basic;
    // A pen wider than one unit becomes geometric and keeps its dash style, so PS_DASH with width
    // 3 is stored as a geometric dash of width 3. The other branch changes a width only for
    // PS_NULL, the one style that can arrive there above 1.
    if (p->width > 1 && basic != PS_NULL)
        p->style |= PS_GEOMETRIC;
    else if (basic != PS_SOLID && basic != PS_INSIDEFRAME)
        p->width = std::min(p->width, 1);
    return PenHandle(make(p));
}

PenHandle pen_create_ext(
    int style, int width, const LogBrush& brush, const std::uint32_t* runs, std::size_t run_count)
{
    // The colour range is checked only for a solid brush, since a null brush's colour is not used.
    if (brush.color > 0xFFFFFF && brush.style == BS_SOLID)
        return PenHandle {};
    const int basic = style & PS_STYLE_MASK;
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (basic > PS_ALTERNATE)
        return PenHandle {};
    // A cosmetic pen must be requested with width exactly 1, though it is stored below with width
    // 0. A geometric pen takes any width and is raised to at least 1.
    if (!geometric && width != 1)
        return PenHandle {};
    auto p = std::make_shared<PenObject>();
    p->style = style;
    p->color = brush.style == BS_NULL ? 0 : brush.color;
    // A null brush makes a pen that draws nothing, whatever style was asked for. The type, cap and
    // join bits outside the style mask are kept, and the run checks below still follow the
    // requested style.
    if (brush.style == BS_NULL)
        p->style = (style & ~PS_STYLE_MASK) | PS_NULL;
    p->width = geometric ? std::max(1, width) : 0;
    if (basic == PS_USERSTYLE) {
        // A user style needs 1 to 16 runs. They are copied, so the caller's array may go away
        // after the call.
        if (!runs || run_count == 0 || run_count > 16)
            return PenHandle {};
        p->runs.assign(runs, runs + run_count);
        // A pattern of zeros has no length, so a dash could not advance along the line. {4, 0} is
        // accepted, {0, 0} is not.
        if (std::all_of(p->runs.begin(), p->runs.end(), [](std::uint32_t r) { return r == 0; }))
            return PenHandle {};
    } else if (runs && run_count) {
        // Runs given with any other style are refused rather than silently dropped.
        return PenHandle {};
    }
    return PenHandle(make(p));
}

bool pen_get(PenHandle pen, LogPen& out)
{
    auto p = object_find_as<PenObject>(handle_value(pen), Kind::Pen);
    if (!p)
        return false;
    // Reports the stored values, which can differ from those passed at creation: a PS_SOLID pen
    // made with width 3 reports PS_GEOMETRIC as well.
    out.style = p->style;
    out.width = p->width;
    out.color = p->color;
    return true;
}

BrushHandle brush_solid_create(Color color)
{
    if (color > 0xFFFFFF)
        return BrushHandle {};
    auto b = std::make_shared<BrushObject>();
    b->color = color;
    return BrushHandle(make(b));
}

BrushHandle brush_hatch_create(int hatch_style, Color color)
{
    // The range test relies on the hatch constants being consecutive from HS_HORIZONTAL to
    // HS_DIAGCROSS.
    if (color > 0xFFFFFF || hatch_style < HS_HORIZONTAL || hatch_style > HS_DIAGCROSS)
        return BrushHandle {};
    auto b = std::make_shared<BrushObject>();
    b->style = BS_HATCHED;
    b->hatch = hatch_style;
    b->color = color;
    return BrushHandle(make(b));
}

BrushHandle brush_null_create()
{
    auto b = std::make_shared<BrushObject>();
    b->style = BS_NULL;
    return BrushHandle(make(b));
}

BrushHandle brush_pattern_create(const void* packed_dib, std::size_t length)
{
    DibFormat f;
    if (!packed_dib || !dib_format_parse(packed_dib, length, f))
        return BrushHandle {};
    // The header and pixels share one block here, so the pixel data has to end within length
    // before a row is read. The size limits also cap the decoded pattern at 4096 * 4096 entries.
    if (f.pixel_offset + f.image_size() > length || f.width > 4096 || f.height > 4096)
        return BrushHandle {};
    auto b = std::make_shared<BrushObject>();
    b->style = BS_DIBPATTERNPT;
    b->pattern_width = f.width;
    b->pattern_height = f.height;
    b->pattern.resize(std::size_t(f.width) * std::size_t(f.height));
    const auto* pixels = static_cast<const std::uint8_t*>(packed_dib) + f.pixel_offset;
    // Decodes each row to 32-bit values, packed with no padding. For a pattern 8 wide, row 2
    // starts at entry 16.
    for (int y = 0; y < f.height; ++y)
        dib_row_decode(
            f, dib_row(f, pixels, y), b->pattern.data() + std::size_t(y) * std::size_t(f.width), 0, f.width);
    // Clears the top byte so that only the colour remains: 0xFF123456 becomes 0x00123456.
    for (auto& px : b->pattern)
        px &= 0x00FFFFFF;
    return BrushHandle(make(b));
}

BrushHandle brush_create(const LogBrush& d)
{
    // Handles the styles that a LogBrush describes fully. Pattern brushes need pixel data and are
    // made by brush_pattern_create, so they end in the default case.
    switch (d.style) {
    case BS_SOLID:
        return brush_solid_create(d.color);
    case BS_NULL:
        return brush_null_create();
    case BS_HATCHED:
        return brush_hatch_create(d.hatch, d.color);
    default:
        return BrushHandle {};
    }
}

bool brush_get(BrushHandle brush, LogBrush& out)
{
    auto b = object_find_as<BrushObject>(handle_value(brush), Kind::Brush);
    if (!b)
        return false;
    out.style = b->style;
    out.color = b->color;
    out.hatch = b->hatch;
    return true;
}

RegionHandle region_create(const Region& region)
{
    auto r = std::make_shared<RegionObject>();
    // The region is copied, so later changes to the caller's region do not reach the object.
    r->region = region;
    return RegionHandle(make(r));
}

RegionHandle region_rect_create(int left, int top, int right, int bottom)
{
    // The corners may come in any order: (10, 10, 0, 0) makes the same region as (0, 0, 10, 10).
    return region_create(Region(
        Rect { std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom) }));
}

Region* region_get(RegionHandle region)
{
    // The returned pointer leads into the stored object, so changes through it alter the region
    // behind the handle. The local reference ends on return, which leaves the pointer valid only
    // while the object stays registered.
    auto r = object_find_as<RegionObject>(handle_value(region), Kind::Region);
    return r ? &r->region : nullptr;
}

int region_combine(RegionHandle out, RegionHandle a, RegionHandle b, int mode)
{
    Region* o = region_get(out);
    Region* ra = region_get(a);
    // A copy has no second operand, so b may be null or unknown then. Reusing a keeps the null
    // test below valid for every mode. The out handle must already name a region, as none is
    // created here.
    Region* rb = mode == RGN_COPY ? ra : region_get(b);
    if (!o || !ra || !rb)
        return REGION_ERROR;
    return o->combine(*ra, *rb, mode);
}

BitmapHandle bitmap_create(int width, int height, int bits_per_pixel)
{
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
        return BitmapHandle {};
    auto b = std::make_shared<BitmapObject>();
    b->width = width;
    b->height = height;
    // Two depths are stored: 1 stays 1 and any other request, such as 8 or 24, becomes 32. Either
    // way each pixel takes one 32-bit entry, so the depth describes the content and not the memory
    // layout.
    b->bits = bits_per_pixel == 1 ? 1 : 32;
    b->pixels.assign(std::size_t(width) * std::size_t(height), 0);
    return BitmapHandle(make(b));
}

BitmapHandle dib_section_create(
    const void* info, std::size_t info_length, const void* pixels, std::size_t pixels_length)
{
    DibFormat f;
    // The parse must come first, because the later tests read the fields it fills in. Pixels are
    // optional, and without them the section starts as all zeros; when given, they must cover the
    // whole image.
    if (!info || !dib_format_parse(info, info_length, f) || f.width <= 0 || f.height <= 0 || f.width > 32768
        || f.height > 32768 || (pixels && pixels_length < f.image_size()))
        return BitmapHandle {};
    auto b = std::make_shared<BitmapObject>();
    b->width = f.width;
    b->height = f.height;
    b->bits = f.bits;
    b->pixels.assign(std::size_t(f.width) * std::size_t(f.height), 0);
    if (pixels)
        for (int y = 0; y < f.height; ++y)
            dib_row_decode(f, dib_row(f, pixels, y), b->row(y), 0, f.width);
    // Only full white stays white, so 0xFFFFFE becomes black. The top byte is ignored in the
    // comparison.
    if (f.bits == 1) {
        // A one-bit section keeps black and white pixels, as a monochrome bitmap does.
        for (auto& px : b->pixels)
            px = (px & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0;
    } else {
        // The rows were already decoded to 32-bit values, so the source depth, such as 8 or 24, no
        // longer applies.
        b->bits = 32;
    }
    return BitmapHandle(make(b));
}

bool bitmap_description_get(BitmapHandle bitmap, BitmapDescription& out)
{
    auto b = object_find_as<BitmapObject>(handle_value(bitmap), Kind::Bitmap);
    if (!b)
        return false;
    out = { b->width, b->height, b->bits };
    return true;
}

BitmapHandle bitmap_copy(BitmapHandle bitmap)
{
    auto b = object_find_as<BitmapObject>(handle_value(bitmap), Kind::Bitmap);
    if (!b)
        return BitmapHandle {};
    auto copy = std::make_shared<BitmapObject>();
    copy->width = b->width;
    copy->height = b->height;
    copy->bits = b->bits;
    // Copies into storage of its own, so a copy of a bitmap over caller memory no longer depends
    // on that memory. Going row by row allows for a source whose rows are padded.
    if (b->has_pixels()) {
        copy->pixels.resize(std::size_t(b->width) * std::size_t(b->height));
        for (int y = 0; y < b->height; ++y)
            std::copy_n(b->row(y), b->width, copy->row(y));
    }
    return BitmapHandle(make(copy));
}

PixelBuffer bitmap_pixels_get(BitmapHandle bitmap)
{
    auto b = object_find_as<BitmapObject>(handle_value(bitmap), Kind::Bitmap);
    if (!b)
        return {};
    if (!b->has_pixels())
        return {};
    // Internally the stride counts pixels, while this result counts bytes, hence the factor 4. The
    // pointer is to the live pixels, so writes show up in the bitmap.
    return { b->data(), b->width, b->height, b->stride() * 4 };
}

BitmapHandle bitmap_create_for_memory(void* pixels, int width, int height, int stride_bytes)
{
    // Rows are accessed as 32-bit values, so both the start address and the stride must keep them
    // aligned. A width of 100 needs a stride of at least 400 bytes; 402 is refused because it is
    // not a multiple of 4.
    if (!pixels || width <= 0 || height <= 0 || width > 32768 || height > 32768 || stride_bytes < width * 4
        || stride_bytes % 4 != 0 || reinterpret_cast<std::uintptr_t>(pixels) % alignof(std::uint32_t) != 0)
        return BitmapHandle {};
    auto b = std::make_shared<BitmapObject>();
    b->width = width;
    b->height = height;
    // The memory is used in place and not copied. It must stay valid for as long as the bitmap is
    // in use, including by a context that still has it selected after its handle is deleted.
    b->external = static_cast<std::uint32_t*>(pixels);
    b->external_stride = stride_bytes / 4;
    return BitmapHandle(make(b));
}

ObjectHandle stock_object_get(int index)
{
    auto o = stock_get(index);
    return o ? ObjectHandle(o->id) : ObjectHandle {};
}

int object_kind_get(ObjectHandle object)
{
    auto o = object_find(handle_value(object));
    return o ? int(o->kind) : 0;
}

bool object_delete(ObjectHandle object)
{
    Tables& t = tables();
    auto it = t.objects.find(handle_value(object));
    if (it == t.objects.end())
        return false;
    // Erasing drops only the table's reference. A context or saved state that holds the object can
    // go on using it, though its handle no longer resolves. Deleting a stock object reports
    // success and changes nothing.
    if (!it->second->stock)
        t.objects.erase(it);
    return true;
}

// ---- Device contexts -------------------------------------------------------------------------------

void screen_dpi_set(int dpi)
{
    // Kept at 1 or more because device_caps_get divides by the resolution copied from here.
    // Existing contexts keep the value they were created with.
    tables().screen_dpi = std::max(1, dpi);
}
int screen_dpi_get()
{
    return tables().screen_dpi;
}

void screen_device_set(Size size, int bits_per_pixel)
{
    // Size and depth are checked separately, so passing zero for one updates only the other. Both
    // dimensions must be positive for the size to change.
    if (size.width > 0 && size.height > 0)
        tables().screen_size = size;
    if (bits_per_pixel > 0)
        tables().screen_bits = bits_per_pixel;
}

Size screen_device_size_get()
{
    return tables().screen_size;
}
int screen_bits_per_pixel_get()
{
    return tables().screen_bits;
}

DeviceContextHandle dc_create_compatible(DeviceContextHandle reference)
{
    // A null reference means the screen, while a non-null handle that is unknown is an error. Only
    // the resolution is taken from the reference; pen, brush, font and mapping start from
    // defaults.
    Dc* ref = is_null(reference) ? nullptr : dc_find(reference);
    if (!is_null(reference) && !ref)
        return DeviceContextHandle {};
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Memory;
    dc->dpi_x = ref ? ref->dpi_x : screen_dpi_get();
    dc->dpi_y = ref ? ref->dpi_y : screen_dpi_get();
    state_defaults(dc->state);
    // A one-pixel surface makes bounds_get return 1 by 1, so nothing larger can be drawn until a
    // bitmap is selected.
    dc->state.bitmap = mono_default_bitmap();
    return dc_register(std::move(dc));
}

DeviceContextHandle dc_create_for_bitmap(BitmapHandle target)
{
    auto b = object_find_as<BitmapObject>(handle_value(target), Kind::Bitmap);
    if (!b)
        return DeviceContextHandle {};
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Bitmap;
    dc->dpi_x = dc->dpi_y = screen_dpi_get();
    state_defaults(dc->state);
    // The context shares ownership of the target, so deleting the bitmap's handle does not end
    // drawing to it. object_select refuses to swap the bitmap of this kind of context.
    dc->state.bitmap = b;
    return dc_register(std::move(dc));
}

DeviceContextHandle dc_create_screen()
{
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Screen;
    dc->dpi_x = dc->dpi_y = screen_dpi_get();
    // No bitmap is set, so bounds_get falls through to the screen size and follows later calls to
    // screen_device_set.
    state_defaults(dc->state);
    return dc_register(std::move(dc));
}

bool dc_delete(DeviceContextHandle dc)
{
    // Destroys the context along with its saved states, releasing their references to objects. Any
    // Dc pointer obtained earlier is invalid afterwards.
    return tables().dcs.erase(handle_value(dc)) > 0;
}

bool dc_is_valid(DeviceContextHandle dc)
{
    return dc_find(dc) != nullptr;
}

// Puts an object into the slot for its kind and returns the handle it replaced, which the caller
// can select again to undo the change. The context takes a reference of its own. An unknown
// context or object changes nothing and gives a null handle.
ObjectHandle object_select(DeviceContextHandle handle, ObjectHandle object)
{
    Dc* dc = dc_find(handle);
    auto o = object_find(handle_value(object));
    if (!dc || !o)
        return ObjectHandle {};
    auto id_of = [](const auto& p) { return p ? ObjectHandle(p->id) : ObjectHandle {}; };
    ObjectHandle previous {};
    switch (o->kind) {
    case Kind::Pen:
        previous = id_of(dc->state.pen);
        dc->state.pen = std::static_pointer_cast<PenObject>(o);
        break;
    case Kind::Brush:
        previous = id_of(dc->state.brush);
        dc->state.brush = std::static_pointer_cast<BrushObject>(o);
        break;
    case Kind::Font:
        previous = id_of(dc->state.font);
        dc->state.font = std::static_pointer_cast<FontObject>(o);
        break;
    case Kind::Bitmap:
        // Only a memory context can change its surface; the other kinds stay tied to the one they
        // were created for.
        if (dc->kind != DcKind::Memory)
            return ObjectHandle {};
        previous = id_of(dc->state.bitmap);
        // Registering also adds a table reference. Without it, the assignment below could drop the
        // last one and destroy the bitmap that the returned handle is meant to name.
        if (is_null(previous)) {
            // The context's own first bitmap gets a handle when it is handed out.
            object_register(dc->state.bitmap);
            previous = ObjectHandle(dc->state.bitmap->id);
        }
        dc->state.bitmap = std::static_pointer_cast<BitmapObject>(o);
        break;
    case Kind::Region:
        // The region is copied and becomes the clip, in device units. A null handle is returned on
        // success too, so for regions it does not tell success from failure.
        dc->state.clip = std::static_pointer_cast<RegionObject>(o)->region;
        return ObjectHandle {};
    }
    return previous;
}

ObjectHandle object_current_get(DeviceContextHandle handle, int kind)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return ObjectHandle {};
    Object* o = nullptr;
    switch (kind) {
    case OBJ_PEN:
        o = dc->state.pen.get();
        break;
    case OBJ_BRUSH:
        o = dc->state.brush.get();
        break;
    case OBJ_FONT:
        o = dc->state.font.get();
        break;
    case OBJ_BITMAP:
        o = dc->state.bitmap.get();
        break;
    default:
        break;
    }
    // An id of zero means the object was not registered, as with a memory context's first bitmap
    // before another is selected. The result is then null although a bitmap is present.
    return o && o->id ? ObjectHandle(o->id) : ObjectHandle {};
}

int dc_save(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return 0;
    // Copies the whole state, and its shared pointers keep the selected objects alive while saved.
    // The returned level counts from 1, so the first save gives 1.
    dc->saved.push_back(dc->state);
    return int(dc->saved.size());
}

bool dc_restore(DeviceContextHandle handle, int level)
{
    Dc* dc = dc_find(handle);
    if (!dc || dc->saved.empty())
        return false;
    const int n = int(dc->saved.size());
    // A negative level counts back from the latest save. With three saves, -1 means level 3 and -3
    // means level 1, while -4 works out as 0 and is rejected, as is a level of 0 itself.
    const int target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n)
        return false;
    // Outside memory contexts the surface belongs to the context and not to the saved state, so
    // the current bitmap is carried across the restore.
    auto bitmap = dc->state.bitmap;
    dc->state = dc->saved[std::size_t(target - 1)];
    if (dc->kind != DcKind::Memory)
        dc->state.bitmap = bitmap;
    // Drops the restored level and those above it. Restoring level 2 of 3 leaves one save, and the
    // next dc_save returns 2 again.
    dc->saved.resize(std::size_t(target - 1));
    return true;
}

int device_caps_get(DeviceContextHandle handle, int index)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return 0;
    const bool printer = dc->kind == DcKind::Printer;
    int width = 0, height = 0;
    if (printer) {
        // The printable area leaves out the unprintable margin on both sides: a page 2550 wide
        // with an offset of 50 gives 2450. PHYSICALWIDTH below reports the full page.
        width = dc->page_width - 2 * dc->offset_x;
        height = dc->page_height - 2 * dc->offset_y;
    } else if (dc->kind == DcKind::Screen || !dc->state.bitmap) {
        width = screen_device_size_get().width;
        height = screen_device_size_get().height;
    } else {
        width = dc->state.bitmap->width;
        height = dc->state.bitmap->height;
    }
    switch (index) {
    case HORZRES:
        return width;
    case VERTRES:
        return height;
    case HORZSIZE:
        // Converts pixels to millimetres at 25.4 per inch: 1920 pixels at 96 dpi are 20 inches, so
        // 508.
        return int(std::lround(width * 25.4 / dc->dpi_x));
    case VERTSIZE:
        return int(std::lround(height * 25.4 / dc->dpi_y));
    case BITSPIXEL:
        // Memory and bitmap contexts report 32 even with a one-bit bitmap selected;
        // bitmap_description_get gives the bitmap's own depth.
        return printer ? 24 : dc->kind == DcKind::Screen ? screen_bits_per_pixel_get() : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
        return dc->dpi_x;
    case LOGPIXELSY:
        return dc->dpi_y;
    case PHYSICALWIDTH:
        return printer ? dc->page_width : 0;
    case PHYSICALHEIGHT:
        return printer ? dc->page_height : 0;
    case PHYSICALOFFSETX:
        return printer ? dc->offset_x : 0;
    case PHYSICALOFFSETY:
        return printer ? dc->offset_y : 0;
    default:
        return 0;
    }
}

// Defines a setter and getter pair for one DcState field. The setter stores any value unchecked
// and returns the previous one, and both return the last argument for an unknown context.
// Attributes with a limited set of values have hand-written setters below.
#define DC_ATTRIBUTE(type, name, field, invalid)                                                             \
    type name##_set(DeviceContextHandle handle, type value)                                                  \
    {                                                                                                        \
        Dc* dc = dc_find(handle);                                                                            \
        if (!dc)                                                                                             \
            return invalid;                                                                                  \
        type previous = dc->state.field;                                                                     \
        dc->state.field = value;                                                                             \
        return previous;                                                                                     \
    }                                                                                                        \
    type name##_get(DeviceContextHandle handle)                                                              \
    {                                                                                                        \
        Dc* dc = dc_find(handle);                                                                            \
        return dc ? dc->state.field : invalid;                                                               \
    }

DC_ATTRIBUTE(Color, text_color, text_color, CLR_INVALID)
DC_ATTRIBUTE(Color, bk_color, bk_color, CLR_INVALID)
DC_ATTRIBUTE(unsigned, text_align, text_align, 0xFFFFFFFFu)
DC_ATTRIBUTE(int, rop2, rop2, 0)
DC_ATTRIBUTE(int, stretch_mode, stretch_mode, 0)
#undef DC_ATTRIBUTE

int bk_mode_set(DeviceContextHandle handle, int mode)
{
    Dc* dc = dc_find(handle);
    // Zero is the failure result and leaves the mode unchanged. Checking the value here means the
    // state only receives OPAQUE or TRANSPARENT from this setter.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int previous = dc->state.bk_mode;
    dc->state.bk_mode = mode;
    return previous;
}

int bk_mode_get(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    return dc ? dc->state.bk_mode : 0;
}

int poly_fill_mode_set(DeviceContextHandle handle, int mode)
{
    Dc* dc = dc_find(handle);
    // As with the background mode, an unknown fill mode is refused with 0 and the current one
    // stays.
    if (!dc || (mode != ALTERNATE && mode != WINDING))
        return 0;
    int previous = dc->state.poly_fill_mode;
    dc->state.poly_fill_mode = mode;
    return previous;
}

Point brush_origin_set(DeviceContextHandle handle, Point origin)
{
    Dc* dc = dc_find(handle);
    // An unknown context returns the point (0, 0), which a caller cannot tell from a previous
    // origin at zero.
    if (!dc)
        return {};
    Point previous = dc->state.brush_origin;
    dc->state.brush_origin = origin;
    return previous;
}

bool text_justification_set(DeviceContextHandle handle, int extra, int break_count)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    // Without breaks there is nowhere to put the extra space, so a count of zero or less clears
    // both values and turns justification off.
    dc->state.justify_extra = break_count > 0 ? extra : 0;
    dc->state.justify_count = std::max(0, break_count);
    return true;
}

// ---- Clipping ----------------------------------------------------------------------------------------

int clip_select(DeviceContextHandle handle, const Region* region)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return REGION_ERROR;
    // Having no clip is different from having an empty one: null lifts the restriction and reports
    // the plain rectangle that remains, while an empty region hides everything and reports
    // NULLREGION.
    if (!region) {
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    dc->state.clip = *region;
    return dc->state.clip->is_empty() ? NULLREGION : dc->state.clip->complexity();
}

int clip_combine(DeviceContextHandle handle, const Region* region, int mode)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return REGION_ERROR;
    // A copy replaces the clip without looking at the current one, and a null region then removes
    // it. The other modes need a second operand, so null is an error for them.
    if (mode == RGN_COPY || !region) {
        if (!region && mode != RGN_COPY)
            return REGION_ERROR;
        return clip_select(handle, region);
    }
    // Without a clip region the whole surface is the clip.
    Region current = dc->state.clip ? *dc->state.clip : Region(dc->bounds_get());
    // Combining into a separate region leaves the current clip untouched on failure. On success an
    // implied whole-surface clip becomes explicit: excluding the left half of a 100 by 100 bitmap
    // stores x from 50 to 100, which stays in force even if a larger bitmap is selected later.
    Region result;
    if (result.combine(current, *region, mode) == REGION_ERROR)
        return REGION_ERROR;
    dc->state.clip = std::move(result);
    return dc->state.clip->is_empty() ? NULLREGION : dc->state.clip->complexity();
}

int clip_rect_intersect(DeviceContextHandle handle, int left, int top, int right, int bottom)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return REGION_ERROR;
    // The clip is kept in device units, so the logical rectangle is converted with the mapping in
    // force now. Later mapping changes do not move the clip.
    Region r(dc->rect_to_device({ left, top, right, bottom }));
    return clip_combine(handle, &r, RGN_AND);
}

int clip_rect_exclude(DeviceContextHandle handle, int left, int top, int right, int bottom)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return REGION_ERROR;
    Region r(dc->rect_to_device({ left, top, right, bottom }));
    // RGN_DIFF takes the converted rectangle away from the current clip, or from the whole surface
    // when there is none.
    return clip_combine(handle, &r, RGN_DIFF);
}

int clip_offset(DeviceContextHandle handle, int dx, int dy)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return REGION_ERROR;
    // With no clip there is nothing to move, and the whole surface still counts as a simple
    // region.
    if (!dc->state.clip)
        return SIMPLEREGION;
    // A distance is scaled but not shifted by the origins. With scale_x() at 1.5, a dx of 10 moves
    // the clip by 15 device units.
    const int ddx = int(std::lround(dx * dc->scale_x()));
    const int ddy = int(std::lround(dy * dc->scale_y()));
    return dc->state.clip->offset(ddx, ddy);
}

bool clip_region_get(DeviceContextHandle handle, Region& out)
{
    Dc* dc = dc_find(handle);
    // False covers both an unknown context and one without a clip, and out is left as it was. The
    // region returned is in device units and leaves out the surface bounds and the system clip.
    if (!dc || !dc->state.clip)
        return false;
    out = *dc->state.clip;
    return true;
}

int clip_box_get(DeviceContextHandle handle, Rect& out)
{
    Dc* dc = dc_find(handle);
    // Cleared first, so the caller gets an empty rectangle on the error and empty-clip returns as
    // well.
    out = {};
    if (!dc)
        return REGION_ERROR;
    const Region r = dc->clip_effective();
    if (r.is_empty())
        return NULLREGION;
    const Rect b = r.bounds_get();
    // The box is found in device units and reported in logical ones. The corners are sorted again
    // because a flipped axis reverses them.
    int l = dc->from_device_x(b.left), rr = dc->from_device_x(b.right);
    int t = dc->from_device_y(b.top), bb = dc->from_device_y(b.bottom);
    out = { std::min(l, rr), std::min(t, bb), std::max(l, rr), std::max(t, bb) };
    return r.complexity();
}

bool rect_visible(DeviceContextHandle handle, const Rect& rect)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    // True if any part of the rectangle lies inside the effective clip, so a partly hidden
    // rectangle still counts as visible.
    return dc->clip_effective().intersects(dc->rect_to_device(rect));
}

bool point_visible(DeviceContextHandle handle, int x, int y)
{
    Dc* dc = dc_find(handle);
    // Takes a logical point and tests it in device units against the surface bounds, the clip and
    // the system clip together.
    return dc && dc->clip_effective().contains(dc->to_device({ x, y }));
}

} // namespace os
