#pragma once
// Brushes: an owning holder of one platform brush. Making a new brush deletes the old one first; no
// colour leaves the holder empty. When the platform cannot make a brush (other than a pattern brush)
// the low-resources warning is given.

#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>

// Brush kinds of a BrushSpec.
inline constexpr int32_t BRUSH_KIND_NULL = 0;
inline constexpr int32_t BRUSH_KIND_SOLID = 1;
inline constexpr int32_t BRUSH_KIND_PATTERN = 2;
inline constexpr int32_t BRUSH_KIND_HATCH_FIRST = 3; // hatch style kind - 3, up to ...
inline constexpr int32_t BRUSH_KIND_HATCH_LAST = 8; // ... the diagonal cross

// A brush description; `pattern` is a packed DIB (header, palette, pixels) for the pattern kind, borrowed.
struct BrushSpec {
    int32_t kind = BRUSH_KIND_SOLID;
    Color color;
    const void* pattern = nullptr;
};

class Brush {
public:
    Brush() = default;
    ~Brush();
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    os::BrushHandle handle_get() const { return m_handle; }
    bool is_empty() const { return os::is_null(m_handle); }

    void null_create();
    void hatch_create(int32_t hatch_style, Color color);
    // A missing DIB, or one whose header does not describe it, gives an empty brush.
    void pattern_create(const void* packed_dib);
    void from_spec(const BrushSpec& spec);
    void copy_from(const Brush& other);
    void release();

    friend void brush_solid_create(Brush& brush, Color color);

private:
    os::BrushHandle m_handle {};
};

void brush_solid_create(Brush& brush, Color color);
