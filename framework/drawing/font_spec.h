#pragma once
// A font as a caller asks for it: face, size in points, style flags, character set and two angles.
// Specs are values; a canvas realises them as FontData (font_data.h) and keys its cache by key_get.

#include "framework/core/string.h"

#include <algorithm>
#include <cstdint>

// Style flags of a FontSpec.
inline constexpr uint32_t FONT_BOLD = 0x01;
inline constexpr uint32_t FONT_ITALIC = 0x02;
inline constexpr uint32_t FONT_UNDERLINE = 0x04;
inline constexpr uint32_t FONT_STRIKE_OUT = 0x10;
inline constexpr uint32_t FONT_HEAVY = 0x20;
inline constexpr uint32_t FONT_NO_KERNING = 0x40;
inline constexpr uint32_t FONT_SCALED_KEY
    = 0x80; // carried in cache keys of fonts made under a scaled mapping
inline constexpr uint32_t FONT_ALIGN_CENTER = 0x100; // line alignment carried by text box layout
inline constexpr uint32_t FONT_ALIGN_RIGHT = 0x200;
inline constexpr uint32_t FONT_ALIGN_MASK = 0x300;
inline constexpr uint32_t FONT_ROTATION_MASK = 0x3000; // 0x1000 270 degrees, 0x2000 180, 0x3000 90
inline constexpr uint32_t FONT_ROTATION_270 = 0x1000;
inline constexpr uint32_t FONT_ROTATION_180 = 0x2000;
inline constexpr uint32_t FONT_ROTATION_90 = 0x3000;

inline constexpr double FONT_SIZE_MIN = 2;
inline constexpr double FONT_SIZE_MAX = 200;

inline double font_size_clamp(double points)
{
    return std::clamp(points, FONT_SIZE_MIN, FONT_SIZE_MAX);
}

// Line alignment codes of text layout and their style flag bits (8-9): 96 left, 97 centred, 98 right.
inline constexpr int32_t TEXT_ALIGN_LEFT = 96;
inline constexpr int32_t TEXT_ALIGN_CENTER = 97;
inline constexpr int32_t TEXT_ALIGN_RIGHT = 98;
inline int32_t text_alignment_from_flags(uint32_t flags)
{
    switch (flags & FONT_ALIGN_MASK) {
    case FONT_ALIGN_CENTER:
        return TEXT_ALIGN_CENTER;
    case FONT_ALIGN_RIGHT:
        return TEXT_ALIGN_RIGHT;
    default:
        return TEXT_ALIGN_LEFT;
    }
}
// Any other code (the justified ones among them) has no bits.
inline uint32_t text_alignment_to_flags(int32_t alignment)
{
    return alignment == TEXT_ALIGN_CENTER ? FONT_ALIGN_CENTER
        : alignment == TEXT_ALIGN_RIGHT   ? FONT_ALIGN_RIGHT
                                          : 0;
}

struct FontSpec {
    String face;
    double size = 10; // points
    uint32_t flags = 0;
    int32_t charset = 1;
    int32_t orientation = 0; // tenths of a degree, used only without a rotation code
    int32_t escapement = 0; // tenths of a degree, used only without a rotation code

    FontSpec() = default;
    // The size is clamped to 2..200.
    FontSpec(const String& face_name, double points, uint32_t style)
        : face(face_name)
        , size(font_size_clamp(points))
        , flags(style)
    {
    }

    // Stores all three as given.
    void set(const String& face_name, double points, uint32_t style)
    {
        face = face_name;
        size = points;
        flags = style;
    }
    // Turned by 90 or 270 degrees: width and height of its text trade places.
    bool is_turned() const
    {
        const uint32_t r = flags & FONT_ROTATION_MASK;
        return r == FONT_ROTATION_270 || r == FONT_ROTATION_90;
    }
    // The text that keys the font in a canvas's font table: face, size with two decimals, flags (with
    // FONT_SCALED_KEY under a scaled mapping), 'A' plus the font quality, character set. The angles are
    // not part of it.
    String key_get(bool scaling, int32_t quality) const;

    // The line alignment carried in the style flags (96, 97 or 98); setting it keeps the other bits.
    int32_t alignment_get() const { return text_alignment_from_flags(flags); }
    void alignment_set(int32_t alignment)
    {
        flags = (flags & ~FONT_ALIGN_MASK) | text_alignment_to_flags(alignment);
    }
    // The angles in effect: a rotation code overrides the two members.
    int32_t escapement_get() const { return rotation_angle_get(escapement); }
    int32_t orientation_get() const { return rotation_angle_get(orientation); }

    // Face names compare without regard to case; sizes exactly.
    bool operator==(const FontSpec& other) const
    {
        return face.equals_nocase(other.face) && size == other.size && flags == other.flags
            && charset == other.charset && orientation == other.orientation && escapement == other.escapement;
    }
    bool operator!=(const FontSpec& other) const { return !(*this == other); }

private:
    int32_t rotation_angle_get(int32_t own) const
    {
        switch (flags & FONT_ROTATION_MASK) {
        case FONT_ROTATION_270:
            return 2700;
        case FONT_ROTATION_180:
            return 1800;
        case FONT_ROTATION_90:
            return 900;
        default:
            return own;
        }
    }
};
