#pragma once
// The fields of the Surface Editor apart from their controls: what the form shows for a Surface, how
// the form's texts become a Surface again, which fields are usable for a colour type and an image
// type, the labels of the four colour fields, and the tools that compute colours (lighting effects,
// colour adjustment). The window (surface_editor.h) moves these values in and out of its controls, so
// every rule here can be tested without a window.
//
// Size fields: "150%" is a percentage of the surface (stored negated and clamped to 1..100), "0.5*"
// a factor of the image's own size, a plain number pixels, and 0 (or a text without a number) unset.

#include "framework/core/string.h"
#include "framework/drawing/color.h"

#include <cstdint>

struct Surface;

inline constexpr int32_t SURFACE_COLOR_TYPE_COUNT = 14;

// The colour types in the order the colour type list shows them.
extern const int32_t SURFACE_COLOR_TYPE_ORDER[SURFACE_COLOR_TYPE_COUNT];

// The list text of a colour type ("Solid color", ...); null outside 0..13.
const char* surface_color_type_name(int32_t type);
// The label of colour field 1..4 for a colour type ("Color 2 (right):"); null outside the table.
const char* surface_color_label(int32_t type, int32_t field);

struct SurfaceFields {
    int32_t color_type = 0;
    int32_t image_type = 0;
    Color colors[4] = { Color(0u), Color(0u), Color(0u), Color(0u) };
    bool width_checked = false;
    String width_text;
    bool height_checked = false;
    String height_text;
    int32_t offset_x = 0;
    int32_t offset_y = 0;
    int32_t offset_delta = 0;
    String brightness_text;
    bool use_image_file = false; // else "Use stock texture:"
    String image_file;
    int32_t stock_texture = -1; // the texture chosen in the list; -1 for none
};

// The form for a Surface.
void surface_fields_load(const Surface& surface, SurfaceFields& fields);
// The form into a Surface: colours, sizes, offsets, brightness and the image's source. The image itself
// is not loaded here (the caller checks it).
void surface_fields_store(const SurfaceFields& fields, Surface& surface);

// A size field's text as a Surface size: SURFACE_SIZE_UNSET, a pixel count, or a negative percentage;
// with "*" the factor goes to *factor and *is_factor is set.
void surface_size_from_text(const String& text, int32_t& size, float& factor, bool& is_factor);
// A Surface size as a size field shows it; false (text emptied) when the size is unset and no factor.
bool surface_size_to_text(int32_t size, float factor, bool is_factor, String& text);
// The "%" toggle of a size field: removes a "%" when the text has one, appends one otherwise.
void surface_size_percent_toggle(String& text);

// Which fields are usable.
struct SurfaceFieldsEnabled {
    bool colors[4] = { true, false, false, false };
    bool averages[4] = { false, false, false, false };
    bool image_source = false; // "Use stock texture:", "Use image file:" and "Brightness:"
    bool stock_list = false;
    bool image_file = false;
    bool alter_sizes = false; // the two "Alter ..." check boxes
    bool width = false;
    bool height = false;
    bool offsets = false;
};
SurfaceFieldsEnabled surface_fields_enabled(const SurfaceFields& fields);

// ---- Colour tools ----
enum class LightingEffect : int32_t { Cylinder, Dome, Pyramid, Split };

// Fills the four colours and the colour type from the base colour and the effect's values (the
// cylinder, dome and pyramid use values[0]; the split its top, middle and bottom in values[0..2]); the
// image type becomes none.
void lighting_effect_apply(LightingEffect effect, Color base, const int32_t values[3], SurfaceFields& fields);

// Multiplies the HSL lightness, then the saturation, of all four colours by the factors given.
void surface_colors_adjust(SurfaceFields& fields, bool luminosity, double luminosity_factor, bool saturation,
    double saturation_factor);

// "%d" for a whole number, otherwise the shortest decimal form ("0.5"); "1.0" for exactly one.
String surface_number_text(double value, bool one_as_decimal);
