// The process's shared fonts and the installed-face cache.

#include "framework/drawing/font_resource.h"

#include "framework/core/code_page.h"
#include "framework/core/memory.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/window/clock.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int32_t TABLE_START_ENTRIES = 50;
constexpr double TABLE_LOAD = 4;
constexpr double TABLE_GROWTH = 2.5;
// The platform's font record holds 32 units for a face name, one of them for the terminating zero.
constexpr int32_t FACE_MAX = 31;

using ResourceTable = HashTable<FontResource, FontDescriptor>;

ResourceTable& resources()
{
    // Not being destroyed at exit, it can still take a release from a FontData that is itself
    // destroyed late.
    static ResourceTable* table = new ResourceTable(); // lives for the whole process
    return *table;
}

// The font handle has to go first, because removing the bucket drops the only record of it kept
// here.
void entry_delete(ResourceTable& table, ResourceTable::BucketType* bucket)
{
    if (!os::is_null(bucket->value.font))
        os::object_delete(os::object_of(bucket->value.font));
    table.bucket_remove(bucket);
}

// Gives unused fonts back when an allocation fails.
class FontMemoryListener final : public MemoryReleaseListener {
public:
    bool release_memory() override { return font_resources_trim(); }
};
FontMemoryListener font_memory_listener;

// Gives an empty string when the conversion fails, which leaves the face name unset in the font
// request.
std::u16string face_wide(const char* face, int32_t length)
{
    String wide;
    if (!multibyte_to_wide(face, length, wide, ansi_code_page_get()))
        return {};
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

os::FontHandle font_from_descriptor(const FontDescriptor& d)
{
    os::LogFont f;
    f.height = d.height;
    f.width = d.width;
    f.escapement = d.escapement;
    f.orientation = d.orientation;
    f.weight = d.weight;
    f.italic = d.italic;
    f.underline = d.underline;
    f.strike_out = d.strike_out;
    f.charset = d.charset;
    f.out_precision = d.out_precision;
    f.clip_precision = d.clip_precision;
    f.quality = d.quality;
    f.pitch_and_family = d.pitch_and_family;
    const std::u16string face = face_wide(d.face, int32_t(strnlen(d.face, FACE_MAX)));
    // The limit applies again after conversion, so the last unit of the record is left for the
    // terminating zero.
    for (size_t i = 0; i < face.size() && i < FACE_MAX; ++i)
        f.face[i] = face[i];
    return os::font_create(f);
}

struct InstalledFaces {
    std::mutex lock;
    HashTable<bool, String> table;
};

InstalledFaces& installed_faces()
{
    static InstalledFaces* faces = [] {
        auto* made = new InstalledFaces(); // lives for the whole process
        made->table.bucket_count_reserve(TABLE_START_ENTRIES);
        return made;
    }();
    return *faces;
}

bool is_face_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void FontDescriptor::face_set(const char* text)
{
    // Clearing the whole array first ends a name of the full 31 bytes with a zero and leaves no
    // bytes of an earlier, longer name.
    std::memset(face, 0, sizeof face);
    if (text)
        std::memcpy(face, text, strnlen(text, FACE_MAX));
}

// Covers the bytes before face and the name up to its zero. Equal descriptors must therefore agree
// in all the bytes before face, or they would land under different hashes.
uint32_t HashKey<FontDescriptor>::hash(const FontDescriptor& d)
{
    return hash_bytes(&d, int32_t(offsetof(FontDescriptor, face) + strnlen(d.face, sizeof d.face)));
}

// Equal descriptors share one entry and one font handle. Each acquire adds a user and needs one
// font_resource_release; the returned pointer belongs to the table and must not be deleted by the
// caller.
FontResource* font_resource_acquire(const FontDescriptor& descriptor)
{
    ResourceTable& table = resources();
    table.ensure_bucket_count(TABLE_START_ENTRIES);
    ResourceTable::BucketType* bucket = table.find_bucket(descriptor);
    if (!bucket) {
        bucket = table.find_or_add(descriptor);
        FontResource& r = bucket->value;
        r.font = font_from_descriptor(descriptor);
        if (os::is_null(r.font)) {
            // The new entry has no users yet, so the trim below could take it for an old unused
            // font. Stamping it with the current time keeps it, and bucket stays valid.
            r.released_at = os::tick_count_get();
            // A second attempt is made only if the trim really gave some fonts back.
            if (font_resources_trim())
                r.font = font_from_descriptor(descriptor);
        }
    }
    ++bucket->value.users;
    // The bucket is used again after this, so growing the table must not move its entries in
    // memory.
    table.grow_if_needed(TABLE_LOAD, TABLE_GROWTH);
    return &bucket->value;
}

// The font is not deleted when its last user leaves. It stays in the table, ready to be acquired
// again, until a trim finds it unused for longer than FONT_UNUSED_LIFETIME_MS.
void font_resource_release(FontResource* resource)
{
    if (!resource)
        return;
    --resource->users;
    resource->released_at = os::tick_count_get();
}

bool font_resources_trim()
{
    ResourceTable& table = resources();
    const uint32_t now = os::tick_count_get();
    bool removed = false;
    for (ResourceTable::BucketType* b = table.first_bucket(); b;) {
        // Read before the entry may be removed, since b is gone after entry_delete.
        ResourceTable::BucketType* next = b->next;
        const int64_t elapsed = std::llabs(int64_t(now) - int64_t(b->value.released_at));
        if (b->value.users <= 0 && elapsed > FONT_UNUSED_LIFETIME_MS) {
            entry_delete(table, b);
            removed = true;
        }
        b = next;
    }
    return removed;
}

int32_t font_resources_count()
{
    return resources().count();
}
int32_t font_resources_bucket_count()
{
    return resources().bucket_count();
}

// Makes a font outside the shared table, so it has no user count and font_resources_trim will not
// delete it; the handle is the caller's to keep.
os::FontHandle font_create(const String& face, int32_t height, uint32_t style, int32_t charset,
    int32_t weight, int32_t escapement, int32_t orientation, int32_t quality, int32_t pitch_and_family,
    int32_t clip_precision, int32_t out_precision)
{
    FontDescriptor d;
    d.height = height;
    d.escapement = escapement;
    d.orientation = orientation;
    // A negative weight means that style bit 0x01 chooses between bold and normal; any other
    // weight overrides that bit.
    d.weight = weight < 0 ? ((style & 0x01) ? os::FW_BOLD : os::FW_NORMAL) : weight;
    d.italic = (style & 0x02) ? 1 : 0;
    d.underline = (style & 0x04) ? 1 : 0;
    d.strike_out = (style & 0x10) ? 1 : 0;
    d.charset = uint8_t(charset);
    d.out_precision = uint8_t(out_precision);
    d.clip_precision = uint8_t(clip_precision);
    d.quality = uint8_t(quality);
    d.pitch_and_family = uint8_t(pitch_and_family);
    d.face_set(face.data());
    return font_from_descriptor(d);
}

// Both answers are remembered for the rest of the run, so a face installed or removed after the
// first question goes unnoticed.
bool font_installed(const String& face)
{
    if (face.is_empty())
        return false;
    String key;
    // Cut and lowered so that spellings differing only in case share one cache entry.
    key.assign_cstr_bounded(face.data(), FACE_MAX);
    key.to_lower();
    InstalledFaces& faces = installed_faces();
    if (const bool* cached = faces.table.find(key))
        return *cached;
    const bool installed = os::font_family_is_installed(face_wide(key.data(), key.length()));
    faces.table.set(key, installed);
    faces.table.grow_if_needed(TABLE_LOAD, TABLE_GROWTH);
    return installed;
}

String face_first_installed(const Deque<String>& faces)
{
    auto& list = const_cast<Deque<String>&>(faces);
    for (int32_t i = 0; i < list.count(); ++i)
        if (font_installed(*list.at(i)))
            return *list.at(i);
    // Returned without a check when the list is empty or has no installed face.
    return String("Arial");
}

// Order in the text is order of preference: " A , B" is tried as A, then B, with the blanks around
// each name removed.
String face_from_list(const String& text)
{
    Deque<String> faces;
    const char* p = text.data();
    const char* end = p + text.length();
    // Because p may equal end, an empty text or a trailing comma yields one empty name, which
    // font_installed turns down.
    while (p <= end) {
        const char* comma = p;
        while (comma < end && *comma != ',')
            ++comma;
        const char* a = p;
        const char* b = comma;
        while (a < b && is_face_blank(*a))
            ++a;
        while (b > a && is_face_blank(b[-1]))
            --b;
        String face;
        face.assign_bytes(a, int32_t(b - a));
        faces.add(face);
        p = comma + 1;
    }
    return face_first_installed(faces);
}

// Each filter bit narrows the list further. A family has a single font type, so asking for two
// types at once leaves nothing, while one type and one pitch combine well.
void font_families_list(Deque<String>& list, uint32_t filter)
{
    list.clear();
    for (const os::FontFamily& family : os::font_families_list()) {
        if ((filter & FONT_FAMILIES_TRUETYPE) && family.font_type != os::TRUETYPE_FONTTYPE)
            continue;
        if ((filter & FONT_FAMILIES_DEVICE) && family.font_type != os::DEVICE_FONTTYPE)
            continue;
        if ((filter & FONT_FAMILIES_RASTER) && family.font_type != os::RASTER_FONTTYPE)
            continue;
        if ((filter & FONT_FAMILIES_FIXED) && family.pitch != os::FIXED_PITCH)
            continue;
        if ((filter & FONT_FAMILIES_VARIABLE) && family.pitch != os::VARIABLE_PITCH)
            continue;
        String name;
        wide_to_multibyte(
            family.name.data(), int(family.name.size()), name, ansi_code_page_get(), nullptr, 0);
        list.add(name);
    }
}

namespace {

os::FontHandle g_dialog_fixed_font {};

} // namespace

// The size is settled by the first call that manages to create the font; later calls reuse that
// font whatever points they pass.
bool dialog_item_fixed_font_set(os::WindowHandle dialog, int32_t item, double points)
{
    if (os::is_null(g_dialog_fixed_font)) {
        int32_t height = 0;
        if (points > 0) {
            // A point is 1/72 inch, so 9 points at 96 dots per inch give a height of 12. Without a
            // positive size the dialog's base unit height is used instead.
            height = int32_t(std::lround(points / 72.0 * os::screen_dpi_get()));
        } else {
            Size units;
            if (!wnd::dialog_base_units_get(dialog, units))
                return false;
            height = units.height;
        }
        // Made once and kept for the rest of the run: every dialog shares it.
        g_dialog_fixed_font = font_create("Courier New", height, 0, os::DEFAULT_CHARSET, os::FW_NORMAL, 0, 0,
            os::ANTIALIASED_QUALITY, os::FIXED_PITCH, os::CLIP_DEFAULT_PRECIS, os::OUT_TT_PRECIS);
        if (os::is_null(g_dialog_fixed_font))
            return false;
    }
    // A missing item fails the call, but the font made above is kept for the next one.
    if (os::is_null(wnd::dialog_item_get(dialog, item)))
        return false;
    wnd::dialog_item_font_set(dialog, item, g_dialog_fixed_font);
    return true;
}
