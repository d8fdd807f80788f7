#pragma once
// The canvas: one platform device context with the drawing state the framework keeps beside it: the
// scale between logical units and device pixels, the scale from points to logical units for fonts, the
// physical page, and save stacks for pens, brushes, font tables, clip regions and mappings.
//
// Every drawing operation of the drawing layer works on a canvas and follows the same rules: without
// a device context it does nothing and reports false; a colour above 0xFFFFFF draws nothing;
// rectangles are inclusive and an inverted one draws nothing. Each save on a stack is paired with one
// restore by the same caller, last in first out.
//
// A canvas gets its context from one of the attach operations, which also record how it is given
// back (`DcKind`). Giving back or replacing the context empties the cached fonts unless keep_fonts is
// set. After destruction the live tag is zero, so a stale pointer is recognised by `is_valid`.

#include "framework/containers/flat_vector.h"
#include "framework/core/geometry.h"
#include "framework/drawing/color.h"
#include "framework/drawing/drawing_region.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/font_table.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>
#include <memory>
#include <vector>

CONTAINER_ELEMENT_NAME(os::ObjectHandle, "ObjectHandle");

class DibBitmap;

// Text output flags.
inline constexpr uint32_t TEXT_NO_CLIP = 0x1;
inline constexpr uint32_t TEXT_OPAQUE = 0x2;
inline constexpr uint32_t TEXT_CENTER_VERTICAL = 0x4;
inline constexpr uint32_t TEXT_CENTER = 0x8;
inline constexpr uint32_t TEXT_RIGHT = 0x10;
inline constexpr uint32_t TEXT_KERNING = 0x20;
inline constexpr uint32_t TEXT_BASELINE_CORRECTION
    = 0x40; // narrow text: with TEXT_CENTER_VERTICAL, up by leading / 3
inline constexpr int32_t TEXT_LENGTH_TO_TERMINATOR = 0x7FFFFFFF;
// The most characters one run of text output sends to the context.
inline constexpr int32_t TEXT_RUN_MAX = 512;

// The number of lines of a text broken at CR, LF, CR LF and LF CR, counting a last unterminated line.
int32_t text_lines_count(const char* text, int32_t length);
int32_t text_lines_count_wide(const char16_t* text, int32_t length);

// The characters a font covers: ranges of (first character, count) and the glyph total.
struct FontCoverage {
    struct Range {
        char16_t first = 0;
        int32_t count = 0;
    };
    std::vector<Range> ranges;
    int32_t glyphs = 0;
};
CONTAINER_ELEMENT_NAME(os::BrushHandle, "BrushHandle");
CONTAINER_ELEMENT_NAME(os::RegionHandle, "RegionHandle");

// How the context is given back.
enum DcKind : int32_t {
    DC_KIND_NOT_OWNED = 0,
    DC_KIND_CREATED = 1, // deleted by the canvas
    DC_KIND_SCREEN = 2, // the screen context, released
    DC_KIND_WINDOW = 3, // given back by the window itself
};

// One saved mapping.
struct MappingMode {
    int32_t mode = 1;
    Size window_extent;
    Size viewport_extent;
    double point_scale = 1.0;
};
CONTAINER_ELEMENT_NAME(MappingMode, "MappingMode");

class Canvas {
public:
    static constexpr uint32_t LIVE_TAG = 0x041AF4C9;

    Canvas();
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // ---- Queries ----
    bool is_valid() const { return m_live_tag == LIVE_TAG; }
    os::DeviceContextHandle hdc_get() const { return m_hdc; }
    int32_t dc_kind_get() const { return m_dc_kind; }
    double scale_x_get() const { return m_scale_x; }
    double scale_y_get() const { return m_scale_y; }
    // The horizontal scale; both scales into the out-values that are given.
    double scale_get() const { return m_scale_x; }
    void scales_get(double* scale_x, double* scale_y) const;
    // The device's resolution times the horizontal or vertical scale.
    double dpi_x_scaled_get() const;
    double dpi_y_scaled_get() const;
    int32_t pixel_width_get() const { return m_pixel_width; }
    int32_t pixel_height_get() const { return m_pixel_height; }
    double point_scale_get() const { return m_point_scale; }
    Size page_size_get() const { return Size { m_page_width, m_page_height }; }
    Rect printable_rect_get() const { return m_printable_rect; }
    Point printable_origin_get() const { return Point { m_printable_rect.left, m_printable_rect.top }; }
    bool scaling_get() const { return m_scaling; }
    bool is_window_dc() const { return m_window_dc; }
    bool keep_fonts_get() const { return m_keep_fonts; }
    int32_t font_table_count() const { return static_cast<int32_t>(m_font_tables.size()); }
    FontTable& font_table_current() { return *m_font_tables.back(); }
    int32_t font_stack_depth() const { return static_cast<int32_t>(m_font_stack.size()); }
    int32_t pen_stack_depth() const { return m_pen_stack.count(); }
    int32_t brush_stack_depth() const { return m_brush_stack.count(); }
    int32_t clip_stack_depth() const { return m_clip_stack.count(); }
    int32_t mapping_stack_depth() const { return m_mapping_stack.count(); }
    int32_t origin_stack_depth() const { return m_origin_stack.count(); }

    // Points to this canvas's units, and back; points to screen pixels.
    double points_to_pixels(double points) const;
    double pixels_to_points(double pixels) const;
    static double points_to_screen_pixels(double points);
    // The interface gap: the control font in this canvas's units times the scaled gap factor, at least 1.
    int32_t gap_square_pixels_get() const;
    Size gap_size_get() const;
    // 0.16 em in whole pixels.
    int32_t small_gap_get() const;
    int32_t color_depth_get() const; // 1 without a context
    Color text_color_get() const; // 0 without a context

    // ---- Virtual operations ----
    // Sets the scales from the extents when both viewport sides are positive.
    virtual void scale_set(Size viewport, Size window);
    virtual int32_t font_quality_get() const { return m_font_quality; }
    virtual bool is_printer() const { return false; }
    virtual void origin_reapply() { }

    // ---- State ----
    void reset();
    void point_scale_set(double scale);
    void font_quality_set(int32_t quality) { m_font_quality = quality; }
    void keep_fonts_set(bool keep) { m_keep_fonts = keep; }
    void dc_kind_set(int32_t kind) { m_dc_kind = kind; }
    // COLORONCOLOR when fast, else HALFTONE.
    void stretch_mode_set(bool fast);
    // Returns the previous colour; 0 without a context.
    Color text_color_set(Color color);

    // ---- Attaching a context ----
    void hdc_set(os::DeviceContextHandle dc);
    void hdc_adopt(os::DeviceContextHandle dc);
    bool screen_dc_get();
    // A canvas on a screen context takes a new one, made at the screen's present resolution (a context
    // keeps the resolution it was made at); false for a canvas on any other context.
    bool screen_dc_refresh();
    bool window_dc_get(os::WindowHandle window);
    bool window_frame_dc_get(os::WindowHandle window, os::RegionHandle region);
    void window_dc_release(os::WindowHandle window);
    void release();
    bool dc_create_compatible(os::DeviceContextHandle reference);
    bool dc_create_screen_compatible();
    // A bitmap compatible with the reference, selected into this canvas (the object it replaced is
    // deleted); the canvas's page becomes its size. The caller owns the bitmap.
    os::BitmapHandle bitmap_compatible_create(os::DeviceContextHandle reference, Size size);
    // A bottom-up DIB section of the size and depth (the initial bits copied in when given) on a new
    // context compatible with the screen. The caller owns the bitmap.
    os::BitmapHandle dib_canvas_create(Size size, int32_t bits_per_pixel, const void* initial_bits);

    // ---- Save stacks ----
    void object_select(os::ObjectHandle object);
    void object_restore();
    void brush_select(os::BrushHandle brush);
    void brush_restore();
    // Pushes the given table (taking it over), or a new empty one.
    void font_table_push(std::unique_ptr<FontTable> table = nullptr);
    // Deletes the top table when more than one is on the stack.
    void font_table_pop();
    // Takes the top table off and hands it over, only when more than one is on the stack (else null).
    std::unique_ptr<FontTable> font_table_detach();
    // The current table.
    FontTable& font_table_get() { return font_table_current(); }
    void font_table_clear() { font_table_current().clear(); }
    // Empties every font table on the stack.
    void font_tables_clear();
    void font_tables_swap(Canvas& other);

    // ---- Fonts (canvas_font.cpp) ----
    // Selects the font that `spec` describes, made on first use and then kept in the current font
    // table, and pushes what it replaced; every successful push is matched by one font_pop in the same
    // routine. Null without a context. The FontData is returned even when its font could not be made
    // (nothing is selected for it then).
    FontData* font_push(const FontSpec& spec, bool fill_metrics);
    FontData* font_push_face(const String& face, double size, uint32_t flags, bool fill_metrics);
    void font_pop();
    // The most recently used font of the current table: the pushed one right after a push.
    FontData* font_current_get() { return font_table_current().most_recent(); }
    // The cell height of the font that `spec` describes; -1 when no font could be pushed.
    int32_t font_height_get(const FontSpec& spec);
    // The interface fonts from the framework settings, pushed with metrics.
    FontData* control_font_push();
    FontData* caption_font_push();
    FontData* menubar_font_push();
    FontData* menu_font_push(double factor);
    FontData* menu_font_italic_push(double factor);
    void text_justification_reset();
    // The ranges of characters the current font covers, and its glyph count.
    bool unicode_ranges_get(FontCoverage& coverage);
    // The size of a text measured by the context (justification reset first); (0, 0) without a
    // context or text. A length of FONT_TEXT_TO_TERMINATOR measures up to the terminating zero.
    Size text_size_gdi_get(const char* text, int32_t length);
    Size text_size_gdi_wide_get(const char16_t* text, int32_t length);
    int32_t text_width_gdi_get(const char* text, int32_t length)
    {
        return text_size_gdi_get(text, length).width;
    }
    int32_t text_width_gdi_wide_get(const char16_t* text, int32_t length)
    {
        return text_size_gdi_wide_get(text, length).width;
    }
    // point_scale from the context's vertical resolution and scale.
    void point_scale_from_device();

    // ---- Text output (canvas_text.cpp) ----
    // With the font selected by font_push. Narrow text is in the ANSI code page; a length of
    // TEXT_LENGTH_TO_TERMINATOR means up to the terminating zero. `advances` (may be null) gives the
    // distance from each character (UTF-16 unit) to the next. Text of more than TEXT_RUN_MAX characters
    // is drawn in several runs, one after the other along the baseline.
    bool text_out(int32_t x, int32_t y, const char* text, const Rect& clip, uint32_t flags, int32_t length,
        const int32_t* advances);
    bool text_out_wide(int32_t x, int32_t y, const char16_t* text, const Rect& clip, uint32_t flags,
        int32_t length, const int32_t* advances);
    // Aligned in the rectangle by TEXT_CENTER_VERTICAL, TEXT_CENTER and TEXT_RIGHT and clipped to it.
    bool text_draw(
        const Rect& rect, const char* text, uint32_t flags, int32_t length, const int32_t* advances);
    bool text_draw_wide(
        const Rect& rect, const char16_t* text, uint32_t flags, int32_t length, const int32_t* advances);
    // As text_draw_wide, but a text wider than the rectangle is cut after its longest start that fits
    // with an ellipsis ("\u2026") behind it, drawn from the rectangle's left edge.
    bool text_draw_ellipsis_wide(const Rect& rect, const char16_t* text, uint32_t flags, int32_t length);
    // The number of units of the text's longest start that fits the width with an ellipsis behind it
    // (a surrogate pair is never split, blanks before the ellipsis are dropped); the whole length when
    // the text itself fits.
    int32_t text_ellipsis_length_wide(const char16_t* text, int32_t length, int32_t width);
    // By an alignment letter: 'a' centred, 'b' right, anything else left; always centred vertically.
    bool text_draw_aligned(
        const Rect& rect, const char* text, char alignment, int32_t length, const int32_t* advances);
    bool text_draw_aligned_wide(
        const Rect& rect, const char16_t* text, char alignment, int32_t length, const int32_t* advances);
    // Unclipped, kerned.
    bool text_out_at(int32_t x, int32_t y, const char* text, int32_t length);
    // Plain text output of at most 8,192 characters.
    bool text_out_plain(int32_t x, int32_t y, const char* text, int32_t length);
    bool text_out_plain_wide(int32_t x, int32_t y, const char16_t* text, int32_t length);
    // Line by line (CR, LF, CR LF and LF CR break lines), each a font height lower.
    bool text_lines_draw(const Rect& rect, const char* text, uint32_t flags, int32_t length);
    bool text_lines_draw_wide(const Rect& rect, const char16_t* text, uint32_t flags, int32_t length);
    // A caption in which '&' marks the next character as the accelerator, drawn underlined.
    bool text_out_accelerated(int32_t x, int32_t y, const char* text);

    // ---- Mapping ----
    void mapping_push();
    void mapping_pop();
    void mapping_text_set();
    void mapping_push_text();
    void mapping_anisotropic_set();
    void extents_set(Size viewport, Size window);
    void mapping_twips_set();
    void mapping_units_set(Size units_per_inch);
    void mapping_copy(const Canvas& other);
    Size window_extent_get() const;
    Size viewport_extent_get() const;
    // The window origin in device pixels.
    Point window_origin_get() const;
    // ---- Window origins (in the context's own units) ----
    // Sets the window origin; returns the previous one. (0, 0) and nothing set without a context.
    Point window_origin_set(Point origin);
    // The window origin as the context holds it; (0, 0) without a context.
    Point window_origin_device_get() const;
    Point origin_reset() { return window_origin_set(Point {}); }
    // Sets the window origin and saves the previous one ((0, 0) without a context) on the origin stack;
    // returns the previous origin.
    Point origin_push(Point origin);
    // Saves the current window origin on the origin stack without changing it.
    void origin_save();
    // origin_push of a point in layout units (multiplied by the scales); the previous origin is returned
    // in layout units.
    Point origin_push_scaled(Point origin);
    // Takes the most recently saved origin off the stack, makes it the window origin and returns it; with
    // nothing saved, returns the current window origin and changes nothing.
    Point origin_pop();
    Point origin_get() { return origin_pop(); }

    // Logical units to device pixels by the scales (rounded half away from zero), and back.
    int32_t logical_to_device_x(int32_t x) const;
    int32_t logical_to_device_y(int32_t y) const;

    // ---- Clipping (each false and nothing without a context) ----
    bool clip_rect_intersect(const Rect& rect);
    bool clip_rect_exclude(const Rect& rect);
    bool clip_region_and(os::RegionHandle region);
    // The region is in logical units; it is shifted by the window origin first.
    bool clip_region_intersect(os::RegionHandle region);
    bool clip_set(os::RegionHandle region);
    bool clip_clear() { return clip_set(os::RegionHandle {}); }
    // The unbounded rectangle and false without a context or with an empty clip.
    bool clip_box_get(Rect& out) const;
    bool rect_invisible(const Rect& rect) const;
    bool clip_push();
    bool clip_pop();
    bool clip_push_rect(const Rect& rect);
    bool clip_push_region(os::RegionHandle region);
    bool clip_push_region_raw(os::RegionHandle region);
    bool clip_push_clear();

    // ---- Paths ----
    bool path_begin();
    bool path_end();
    bool path_stroke_fill();

    // ---- Device binding, device queries and pixels (canvas_device.cpp) ----
    // The names the window layer uses for binding: hdc_set and hdc_adopt.
    void dc_attach(os::DeviceContextHandle dc) { hdc_set(dc); }
    void dc_attach_owned(os::DeviceContextHandle dc) { hdc_adopt(dc); }
    // Hands the context over and forgets it, neither released nor deleted; the canvas owns none after.
    os::DeviceContextHandle dc_detach();
    // The physical page (or the resolution when the device reports no physical size).
    Size size_get() const { return page_size_get(); }
    // The device's resolution; 1 (never 0, so that it can be divided by) without a context.
    Size dpi_get() const;
    int32_t dpi_x_get() const;
    int32_t dpi_y_get() const;
    // The logical units one device pixel covers (the ceilings of the scales, at least 1).
    Size pixel_size_get() const { return Size { m_pixel_width, m_pixel_height }; }
    int32_t pixel_size_x_get() const { return m_pixel_width; }
    int32_t pixel_size_y_get() const { return m_pixel_height; }
    // Whether the background mode is not OPAQUE; false without a context.
    bool background_transparent_get() const;
    // Sets TRANSPARENT or OPAQUE; returns whether the previous mode was not OPAQUE (true without a context).
    bool background_transparent_set(bool transparent);
    // The background colour alone, the mode unchanged.
    void background_color_apply(Color color);
    // A colour makes the background opaque in that colour; no colour (above 0xFFFFFF) makes it transparent
    // and leaves the colour as it was.
    void background_color_set(Color color);
    // The width of a caption in the current font, an '&' marking the next character ("&&" is one '&', a
    // last '&' counts nothing); 0 without a current font (canvas_text.cpp).
    int32_t mnemonic_text_width_get(const String& text);
    // Copies pixels from the source's context; false when either has none or the copy fails.
    bool blit_from(const Canvas& source, Point source_point, Size size, Point destination, uint32_t rop);
    // The inclusive rectangle as a 24-bit picture; false without a context or for an inverted rectangle.
    bool rect_capture(DibBitmap& out, const Rect& rect);
    void move_to(Point point);
    // The two diagonals in the selected pen; nothing for an inverted rectangle.
    void cross_draw(const Rect& rect);
    // The same in a flat-ended pen of the colour and width; CROSS_WIDTH_AUTOMATIC insets the rectangle
    // by 8 % on each side and takes a quarter of its smaller side (at least 1).
    static constexpr int32_t CROSS_WIDTH_AUTOMATIC = INT32_MIN;
    void cross_draw_coloured(const Rect& rect, Color color, int32_t width);

    // ---- Print jobs (canvas_print.cpp) ----
    // Each is false, and does nothing, without a context. A failure is reported ("Printer Error") only
    // when asked; a page that fails ends the job when asked (`abort`).
    bool print_start(const String& document_name, bool report); // narrow, the ANSI code page
    bool print_start_wide(const String& document_name_wide, bool report);
    bool page_start(bool report, bool abort);
    bool page_end(bool report, bool abort);
    bool document_end(bool report);
    bool print_abort();
    // The message followed by the system's text of the last error, over the printer canvas's owner
    // window while that window exists.
    void printer_error_report(const char* message) const;

protected:
    void page_read();

private:
    uint32_t m_live_tag = LIVE_TAG;
    os::DeviceContextHandle m_hdc {};
    double m_scale_x = 1.0;
    double m_scale_y = 1.0;
    int32_t m_pixel_width = 1;
    int32_t m_pixel_height = 1;
    double m_point_scale = 1.0;
    int32_t m_page_width = 0;
    int32_t m_page_height = 0;
    Rect m_printable_rect;
    int32_t m_dc_kind = DC_KIND_NOT_OWNED;
    int32_t m_font_quality = 3;
    bool m_scaling = false;
    bool m_window_dc = false;
    bool m_keep_fonts = false;
    std::vector<std::unique_ptr<FontTable>> m_font_tables;
    struct FontStackEntry {
        os::ObjectHandle previous_font {};
        uint32_t previous_align = 0;
        String recent_key; // the table's most recently used font at push time
        bool had_recent = false;
    };
    std::vector<FontStackEntry> m_font_stack;
    FlatVector<os::ObjectHandle> m_pen_stack;
    FlatVector<os::BrushHandle> m_brush_stack;
    FlatVector<os::RegionHandle> m_clip_stack;
    FlatVector<MappingMode> m_mapping_stack;
    FlatVector<Point> m_origin_stack;
};

// Layout units to the canvas's units: the point multiplied by the canvas's scales (rounded half away
// from zero) while it is scaling, else unchanged.
Point scale_point_apply(const Canvas& canvas, Point point);
// Back: divided by the scales while scaling; unchanged when a scale is 0.
Point scale_point_unapply(const Canvas& canvas, Point point);

// The off-screen canvas: a context with a DIB section of its own. The buffer only grows.
class MemoryCanvas : public Canvas {
public:
    MemoryCanvas() = default;
    ~MemoryCanvas() override;

    Size size_get() const { return Size { m_width, m_height }; }
    os::BitmapHandle bitmap_get() const { return m_bitmap; }

    // A context compatible with the reference and a bitmap of the size at its depth. Kept when the
    // canvas already has one of the same size and depth.
    bool create_for(const Canvas& reference, Size size);
    // Grows the bitmap to at least the size; never shrinks it.
    bool ensure_size(Size size);
    void free();
    // A DIB section of the canvas's size at the depth; none for a side below 1 or a depth above 32.
    os::BitmapHandle bitmap_create(int32_t bits_per_pixel) const;
    // Width, height and depth of the bitmap; all 0 when it cannot be read.
    Size bitmap_size_get(int32_t* bits) const;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    os::BitmapHandle m_bitmap {};
    os::ObjectHandle m_previous_bitmap {};
};

// A canvas that owns one bitmap, deleted after the context is given back.
class BitmapCanvas : public Canvas {
public:
    BitmapCanvas() = default;
    ~BitmapCanvas() override { free(); }

    void bitmap_set(os::BitmapHandle bitmap) { m_bitmap = bitmap; }
    os::BitmapHandle bitmap_get() const { return m_bitmap; }
    void free();

private:
    os::BitmapHandle m_bitmap {};
};

// The canvas of a print job: page coordinates start at the physical page's corner.
class PrinterCanvas : public Canvas {
public:
    bool is_printer() const override { return true; }
    void origin_reapply() override;
    // The window that owns the job's error reports; none for reports without an owner.
    void owner_set(os::WindowHandle owner) { m_owner = owner; }
    os::WindowHandle owner_get() const { return m_owner; }

private:
    os::WindowHandle m_owner {};
};

// Selects the object into the canvas's context and returns the object it displaced; none when no
// object is given, the canvas has no context or the selection fails.
os::ObjectHandle dc_object_select(Canvas& canvas, os::ObjectHandle object);

// The process-wide canvas on the screen's context.
Canvas& screen_canvas_get();
// Takes the screen's context again (after the screen's resolution changed).
void screen_canvas_refresh();
