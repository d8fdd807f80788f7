// Font selection on a canvas: the per-canvas font tables, the push/pop stack, the interface fonts and
// the context's own text measures.

#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/interface_measures.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <cstring>

namespace {

// How many fonts the canvas's table keeps when creating a font fails and font_push makes room for
// its second attempt.
constexpr int32_t FONT_TABLE_KEEP_ON_FAILURE = 32;
// One seventy-second: a point is 1/72 inch, so this turns dots per inch into pixels per point.
constexpr double POINTS_PER_INCH_INVERSE = 0.01388888888889;

// The height is the point size times the scale, cut to a whole number: 10 points at a scale of
// 1.3333 become 13. Clamping comes before the cast because converting a double outside the int32_t
// range is undefined.
void descriptor_fill(FontDescriptor& d, const FontSpec& spec, double point_scale, int32_t quality)
{
    d = FontDescriptor {};
    d.height = static_cast<int32_t>(std::clamp(spec.size * point_scale, -1.0e9, 1.0e9));
    d.escapement = spec.escapement_get();
    d.orientation = spec.orientation_get();
    // Heavy wins when both heavy and bold are set.
    d.weight = (spec.flags & FONT_HEAVY) ? 900 : (spec.flags & FONT_BOLD) ? 700 : 400;
    d.italic = (spec.flags & FONT_ITALIC) ? 1 : 0;
    d.underline = (spec.flags & FONT_UNDERLINE) ? 1 : 0;
    d.strike_out = (spec.flags & FONT_STRIKE_OUT) ? 1 : 0;
    d.charset = uint8_t(spec.charset);
    d.out_precision = 4; // OUT_TT_PRECIS
    d.quality = uint8_t(quality);
    d.face_set(spec.face.data());
}

// Chooses which corner of the text sits at the drawing position, so that turned text still extends
// right and down from it. At 180 degrees, for example, the text's own bottom right corner is the
// one that appears at the upper left. TA_LEFT and TA_TOP are zero in GDI, so a case that omits
// them still means left or top.
uint32_t text_align_of(uint32_t flags)
{
    switch (flags & FONT_ROTATION_MASK) {
    case FONT_ROTATION_270:
        return os::TA_BOTTOM;
    case FONT_ROTATION_180:
        return os::TA_BOTTOM | os::TA_RIGHT;
    case FONT_ROTATION_90:
        return os::TA_RIGHT;
    default:
        return os::TA_LEFT | os::TA_TOP;
    }
}

} // namespace

// Builds the text that identifies a font in the canvas's table. Arial at size 10 with no flags, no
// scaling, quality 0 and charset 1 gives "Arial~10.00~0A1". Sizes are told apart to two decimals
// only, so 10.001 and 10.002 share one entry. Anything else that must distinguish two fonts has to
// go into this key, or font_push will return the wrong one.
String FontSpec::key_get(bool scaling, int32_t quality) const
{
    String key;
    key.assign_format("%s~%.2f~%d%c%d", face.data(), size, int32_t(flags | (scaling ? FONT_SCALED_KEY : 0)),
        char('A' + quality), charset);
    return key;
}

// Finds or creates the font, selects it and records on the stack what font_pop needs to undo that.
// Null is returned only without a context, and then nothing was pushed; every other return needs
// one font_pop, even if no font handle could be created.
FontData* Canvas::font_push(const FontSpec& spec, bool fill_metrics)
{
    if (os::is_null(m_hdc))
        return nullptr;
    FontTable& table = font_table_get();
    const int32_t quality = font_quality_get();
    const String key = spec.key_get(m_scaling, quality);
    FontStackEntry entry;
    // Read before the lookup, because finding or adding the new key changes which entry is the
    // most recent.
    entry.had_recent = table.count() > 0;
    if (entry.had_recent)
        entry.recent_key = table.most_recent_key();

    FontData* font = table.find_and_touch(key);
    if (!font) {
        font = table.add(key);
        font->spec = spec;
        FontDescriptor d;
        descriptor_fill(d, spec, m_point_scale, quality);
        font->resource_set(font_resource_acquire(d));
        if (os::is_null(font->font_get())) {
            // Out of fonts: give back this table's oldest fonts and the process's unused ones, then once
            // more.
            font->clear();
            table.trim_to(FONT_TABLE_KEEP_ON_FAILURE);
            font_resources_trim();
            font->resource_set(font_resource_acquire(d));
        }
    }
    // The alignment changes even when there is no font handle to select. In that case
    // previous_font stays null and font_pop restores the alignment alone.
    entry.previous_align = os::text_align_set(m_hdc, text_align_of(spec.flags));
    if (!os::is_null(font->font_get()))
        entry.previous_font = os::object_select(m_hdc, os::object_of(font->font_get()));
    m_font_stack.push_back(std::move(entry));
    // Measuring has to wait until the font is selected, since the metrics are read through the
    // context. They are filled once per table entry and reused by later pushes.
    if (fill_metrics && !font->metrics_filled)
        font->metrics_fill(m_hdc);
    return font;
}

FontData* Canvas::font_push_face(const String& face, double size, uint32_t flags, bool fill_metrics)
{
    return font_push(FontSpec(face, size, flags), fill_metrics);
}

// Undoes the latest font_push, so calls must nest in reverse order. An empty stack or a missing
// context makes it a no-op.
void Canvas::font_pop()
{
    if (os::is_null(m_hdc) || m_font_stack.empty())
        return;
    FontStackEntry& entry = m_font_stack.back();
    if (!os::is_null(entry.previous_font))
        os::object_select(m_hdc, entry.previous_font);
    os::text_align_set(m_hdc, entry.previous_align);
    // Makes the font that was current before the push the most recent again. It is looked up by
    // key, so no pointer into the table has to survive the pushes in between.
    if (entry.had_recent)
        font_table_get().find_and_touch(entry.recent_key);
    m_font_stack.pop_back();
}

int32_t Canvas::font_height_get(const FontSpec& spec)
{
    // The height alone is read from the context: the font's character widths are measured when text is
    // first measured with it, not for every control that only asks how tall its font is.
    FontData* font = font_push(spec, false);
    if (!font)
        return -1;
    // Uses the stored height if the metrics are already filled; otherwise the context is asked,
    // which must happen before font_pop selects the old font again. A failed query gives 0, while
    // a canvas without a context gives -1.
    int32_t height = font->height;
    if (!font->metrics_filled) {
        os::TextMetrics tm;
        height = os::text_metrics_get(m_hdc, tm) ? tm.height : 0;
    }
    font_pop();
    return height;
}

FontData* Canvas::control_font_push()
{
    FontSpec spec;
    control_font_spec_fill(spec);
    return font_push(spec, true);
}

namespace {

// A frame font from its face, bold, italic and size settings; the size setting scales the bar's height.
FontSpec frame_font_spec(const Canvas& canvas, int32_t face, int32_t bold, int32_t italic, int32_t size,
    int32_t bar_height, double factor)
{
    FontSpec spec;
    spec.face = interface_setting_text_get(face);
    spec.flags = (interface_setting_bool_get(bold) ? FONT_BOLD : 0)
        | (interface_setting_bool_get(italic) ? FONT_ITALIC : 0);
    // With a size setting of 0.5, a bar of 20 and a factor of 0.75 the height is (0.5 + 0.5) * 20
    // * 0.75 = 15 pixels. It is converted to points because descriptor_fill multiplies the size by
    // the point scale again.
    spec.size = canvas.pixels_to_points((interface_setting_number_get(size) + 0.5) * bar_height * factor);
    return spec;
}

} // namespace

FontData* Canvas::caption_font_push()
{
    return font_push(
        frame_font_spec(*this, SETTING_CAPTION_FONT_FACE, SETTING_CAPTION_FONT_BOLD,
            SETTING_CAPTION_FONT_ITALICS, SETTING_CAPTION_FONT_SIZE, frame_caption_height_get(), 0.77),
        true);
}

FontData* Canvas::menubar_font_push()
{
    return font_push(
        frame_font_spec(*this, SETTING_MENUBAR_FONT_FACE, SETTING_MENUBAR_FONT_BOLD,
            SETTING_MENUBAR_FONT_ITALICS, SETTING_MENUBAR_FONT_SIZE, frame_menubar_height_get(), 0.75),
        true);
}

FontData* Canvas::menu_font_push(double factor)
{
    FontSpec spec;
    menu_font_spec_fill(spec, factor);
    return font_push(spec, true);
}

FontData* Canvas::menu_font_italic_push(double factor)
{
    FontSpec spec;
    menu_font_spec_fill(spec, factor);
    // Assigned rather than added, so a bold or underlined menu font comes out as plain italic.
    spec.flags = FONT_ITALIC;
    return font_push(spec, true);
}

void Canvas::text_justification_reset()
{
    if (!os::is_null(m_hdc))
        os::text_justification_set(m_hdc, 0, 0);
}

// The coverage is emptied first, so a failure never leaves old ranges behind. Its glyph total is
// summed from the ranges: counts of 95 and 96 give 191.
bool Canvas::unicode_ranges_get(FontCoverage& coverage)
{
    coverage = FontCoverage {};
    std::vector<os::UnicodeRange> ranges;
    int glyphs = 0;
    if (os::is_null(m_hdc) || !os::unicode_ranges_get(m_hdc, ranges, glyphs))
        return false;
    for (const os::UnicodeRange& r : ranges) {
        coverage.ranges.push_back(FontCoverage::Range { r.first, r.count });
        coverage.glyphs += r.count;
    }
    return true;
}

Size Canvas::text_size_gdi_get(const char* text, int32_t length)
{
    if (os::is_null(m_hdc) || !text)
        return Size {};
    // GDI adds any justification left on the context to the extent it reports, so it is cleared
    // before measuring. It stays cleared afterwards.
    text_justification_reset();
    return gdi::text_extent_get(m_hdc, text, length, false);
}

Size Canvas::text_size_gdi_wide_get(const char16_t* text, int32_t length)
{
    if (os::is_null(m_hdc) || !text)
        return Size {};
    text_justification_reset();
    return gdi::text_extent_get_wide(m_hdc, text, length, false);
}

// At 96 dots per inch and a vertical scale of 1 this sets 96 / 72 = 1.3333 pixels per point, the
// factor descriptor_fill applies to font sizes.
void Canvas::point_scale_from_device()
{
    point_scale_set(gdi::dpi_y_get(m_hdc) * m_scale_y * POINTS_PER_INCH_INVERSE);
}
