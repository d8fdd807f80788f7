#pragma once
// For the platform layer's own font files: the FreeType face behind a font as it is realised on a
// context.

#include "framework/os/drawing/gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

struct hb_font_t;

namespace os::font_internal {

// The face of the font realised at the context's scale, and how many of the context's logical units
// one font unit spans horizontally. False for a missing context or font, or a face that cannot be
// opened.
bool realised_face_get(DeviceContextHandle dc, FontHandle font, FT_Face& face, double& logical_per_unit);
// The HarfBuzz font of a face, at the face's own units (positions come back in font units). Made at the
// first call and kept for the process, as the faces are.
hb_font_t* hb_font_of(FT_Face face);

} // namespace os::font_internal
