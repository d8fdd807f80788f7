#pragma once
// Fonts and text of the drawing interface, on fontconfig, FreeType and Cairo.
//
// A font is created from a description (height, weight, italic, underline, strike-out, escapement,
// character set, face). The face name is matched through fontconfig's substitution, so "Arial"
// resolves to whatever the system maps it to; `font_family_is_installed` matches the family exactly.
// A positive height is the cell height (ascent plus descent), a negative one the em height, both in
// logical units of the context the font is used on. Metrics, widths and kerning are whole pixels
// and agree with what text output draws: a run of glyphs advances by exactly the sum of their
// advances (A + B + C), and kerning is applied only where the caller passes advances.
// Text is UTF-16; a surrogate pair is one glyph.
//
// A text that holds letters of a script written right to left (Hebrew, Arabic, ...) or of one whose
// letters change with their neighbours (Arabic joining, the Indic scripts, ...) is laid out in the
// Unicode bidirectional order (ICU) and shaped (HarfBuzz); any other text is drawn glyph by glyph from
// the characters' own advances. `text_needs_shaping` tells the two apart; measuring and text output of
// a shaped text agree, and `text_units_place` gives its units' widths and places.

#include "framework/os/drawing/gdi.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace os {

struct LogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0; // tenths of a degree, counter-clockwise
    std::int32_t orientation = 0; // tenths of a degree
    std::int32_t weight = FW_NORMAL;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strike_out = 0;
    std::uint8_t charset = DEFAULT_CHARSET;
    std::uint8_t out_precision = 0;
    std::uint8_t clip_precision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitch_and_family = 0;
    char16_t face[32] = {};
};

struct TextMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;
    int external_leading = 0;
    int ave_char_width = 0;
    int max_char_width = 0;
    int weight = 0;
    int overhang = 0;
    int digitized_aspect_x = 96;
    int digitized_aspect_y = 96;
    char16_t first_char = 0;
    char16_t last_char = 0;
    char16_t default_char = 0;
    char16_t break_char = 0x20;
    std::uint8_t italic = 0;
    std::uint8_t underlined = 0;
    std::uint8_t struck_out = 0;
    std::uint8_t pitch_and_family = 0; // TMPF_FIXED_PITCH is set for a variable-pitch font
    std::uint8_t charset = 0;
};

struct AbcWidths {
    int a = 0;
    int b = 0;
    int c = 0;
};

struct KerningPair {
    char16_t first = 0;
    char16_t second = 0;
    int amount = 0;
};

struct UnicodeRange {
    char16_t first = 0;
    std::uint16_t count = 0;
};

// One UTF-16 unit of a shaped text, in logical order: its width (the units of one cluster of glyphs
// share the cluster's width), the left edge of its part of the run from the run's start and whether
// it reads right to left.
struct TextUnitPlace {
    int advance = 0;
    int left = 0;
    bool right_to_left = false;
};

struct FontFamily {
    std::u16string name;
    int font_type = TRUETYPE_FONTTYPE; // TRUETYPE_FONTTYPE, RASTER_FONTTYPE, DEVICE_FONTTYPE
    int pitch = VARIABLE_PITCH; // FIXED_PITCH or VARIABLE_PITCH
};

FontHandle font_create(const LogFont& description);
bool font_get(FontHandle font, LogFont& out);

// Measurements with the font selected in the context, in its logical units.
bool text_metrics_get(DeviceContextHandle dc, TextMetrics& out);
std::u16string text_face_get(DeviceContextHandle dc); // the family actually used
// A, B and C widths of the code points first..last (UTF-16 units or supplementary code points).
bool char_abc_widths_get(DeviceContextHandle dc, std::uint32_t first, std::uint32_t last, AbcWidths* out);
bool char_widths_get(DeviceContextHandle dc, std::uint32_t first, std::uint32_t last, int* out);
// The kerning pairs of the selected font between characters of the basic plane. With `out` null
// returns the number of pairs; otherwise fills at most `capacity` and returns how many it filled.
int kerning_pairs_get(DeviceContextHandle dc, KerningPair* out, int capacity);
// Width (sum of advances, with the justification set) and height (the cell height) of a text.
bool text_extent_get(DeviceContextHandle dc, const char16_t* text, int length, Size& out);
// The basic-plane characters of the selected font as fontconfig's character set of its face lists them
// (mapped to a glyph that draws), in ranges of a first character and a count, and how many there are.
bool unicode_ranges_get(DeviceContextHandle dc, std::vector<UnicodeRange>& out, int& glyph_count);

// True when text output shapes and reorders the text (see above); false for text drawn glyph by glyph.
bool text_needs_shaping(const char16_t* text, int length);
// The units of a text as text output lays it out with the selected font (`out` holds `length`). With
// `advances` (may be null) the units take those widths, placed in their visual order; without, their
// own. False without a font.
bool text_units_place(
    DeviceContextHandle dc, const char16_t* text, int length, const int* advances, TextUnitPlace* out);

// Text output at (x, y) by the context's text alignment, text colour and background mode.
// `advances` (may be null) gives the distance from each UTF-16 unit's origin to the next; for a shaped
// text, the width of each unit's part of the run, the parts placed in their visual order.
bool text_out(DeviceContextHandle dc, int x, int y, const char16_t* text, int length);
bool ext_text_out(DeviceContextHandle dc, int x, int y, unsigned options, const Rect* rect,
    const char16_t* text, int length, const int* advances);

// Installed fonts.
bool font_family_is_installed(const std::u16string& family);
std::vector<FontFamily> font_families_list();

} // namespace os
