#pragma once
// A control that fills its rectangle with a Surface: the Interface Editor's element swatch and the
// Surface Editor's preview. It keeps its own copy of the surface (with the image loaded).

#include "framework/controls/control.h"
#include "framework/drawing/surface.h"

class SurfaceSwatch : public Control {
public:
    SurfaceSwatch();
    ~SurfaceSwatch() override;

    // A copy of the surface, its image loaded; repaints.
    void surface_set(const Surface& surface);
    const Surface& surface_get() const { return m_surface; }
    // Whether the copy's image loaded (false for a surface without one).
    bool image_loaded() const;
    // The preferred height in control-font sizes.
    void height_em_set(double height) { m_height_em = height; }

    void paint(Canvas& canvas) override;
    int32_t height_preferred_get(int32_t width) override;

private:
    Surface m_surface;
    double m_height_em = 4.0;
};
