#pragma once
// Margins: four lengths (left, top, right, bottom), never in pixels. Layouts give them in control-font
// sizes (em) or in window gaps: the em form converts with the control font (scaled by a canvas when one
// is given), the gap form with a window's canvas, which applies the window's magnification. A text
// box keeps its margins in points.

#include "framework/core/geometry.h"

class Canvas;

struct Margins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    void clear() { left = top = right = bottom = 0; }
    bool operator==(const Margins&) const = default;

    // In control-font sizes.
    int32_t left_get(const Canvas* canvas = nullptr) const;
    int32_t top_get(const Canvas* canvas = nullptr) const;
    int32_t right_get(const Canvas* canvas = nullptr) const;
    int32_t bottom_get(const Canvas* canvas = nullptr) const;
    int32_t horizontal_get(const Canvas* canvas = nullptr) const;
    int32_t vertical_get(const Canvas* canvas = nullptr) const;
    Rect rect_get(const Canvas* canvas = nullptr) const;
    Size size_get(const Canvas* canvas = nullptr) const;

    // In gap units of a window's canvas.
    int32_t left_gap_get(const Canvas& window) const;
    int32_t top_gap_get(const Canvas& window) const;
    int32_t right_gap_get(const Canvas& window) const;
    int32_t bottom_gap_get(const Canvas& window) const;
    int32_t horizontal_gap_get(const Canvas& window) const;
    int32_t vertical_gap_get(const Canvas& window) const;
    Rect rect_gap_get(const Canvas& window) const;
};
