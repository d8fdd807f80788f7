#pragma once
// A font as a caller asks for it: face, size in points, style flags, character set and two angles.

#include "framework/core/string.h"

#include <cstdint>

// Style flags of a FontSpec.
inline constexpr uint32_t FONT_BOLD = 0x01;
inline constexpr uint32_t FONT_ITALIC = 0x02;
inline constexpr uint32_t FONT_UNDERLINE = 0x04;
inline constexpr uint32_t FONT_STRIKE_OUT = 0x10;
inline constexpr uint32_t FONT_HEAVY = 0x20;
inline constexpr uint32_t FONT_NO_KERNING = 0x40;
inline constexpr uint32_t FONT_ROTATION_MASK = 0x3000; // 0x1000 270 degrees, 0x2000 180, 0x3000 90

inline constexpr double FONT_SIZE_MIN = 2;
inline constexpr double FONT_SIZE_MAX = 200;

struct FontSpec {
    String face;
    double size = 10; // points
    uint32_t flags = 0;
    int32_t charset = 1;
    double angle = 0;
    double orientation = 0;
};
