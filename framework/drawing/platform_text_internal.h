#pragma once
// Fonts and single lines of text straight on the platform layer, for the recorded drawings and the
// printing code of this folder.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/font_spec.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>
#include <string>

namespace platform_text {

// A font of the spec for a context of `dpi` pixels per inch (the size clamped to 2..200 points).
os::FontHandle font_create(const FontSpec& spec, int32_t dpi);
// Narrow (ANSI) text as UTF-16.
std::u16string wide_of(const String& text);
// The width of a text with the context's font.
int32_t text_width(os::DeviceContextHandle dc, const std::u16string& text);
// One line of text in an inclusive rectangle, clipped to it: left aligned, centred with flag 0x8, right
// aligned with 0x10. `advances` (may be null) gives each unit's advance.
void line_draw(os::DeviceContextHandle dc, const Rect& rect, const std::u16string& text, int32_t flags,
               const int32_t* advances);

} // namespace platform_text
