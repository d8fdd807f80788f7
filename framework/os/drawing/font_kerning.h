#pragma once
// Kerning that a font keeps only in its OpenType positioning table (GPOS) and not in a 'kern' table:
// looked up one pair at a time by shaping the pair with and without the 'kern' feature (HarfBuzz).
// The callers cache the answers; a lookup costs a shaping of two characters.

#include "framework/os/drawing/gdi.h"

namespace os {

// True when the font has no 'kern' table but its GPOS table has a 'kern' feature.
bool font_kerning_is_positioning_only(DeviceContextHandle dc, FontHandle font);
// The kerning between two UTF-16 units in the context's logical units (0 for a pair the font does not
// kern, or that it joins into one glyph). False when the font cannot be read.
bool kerning_pair_positioning_get(
    DeviceContextHandle dc, FontHandle font, char16_t first, char16_t second, int& amount);

} // namespace os
