/*
 * Keeps a private copy of a Surface with its image loaded, and fills the control's rectangle from
 * that copy whenever it is painted.
 */
#include "framework/interface_editor/surface_swatch.h"

#include "framework/controls/window.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/skins/skin_textures.h"

#include <cmath>

SurfaceSwatch::SurfaceSwatch() = default;
SurfaceSwatch::~SurfaceSwatch() = default;

void SurfaceSwatch::surface_set(const Surface& surface)
{
    m_surface = surface;
    // A failed check releases the image of the copy; the caller's surface is not touched.
    if (m_surface.itype != Surface::IMAGE_NONE && !surface_image_check(m_surface))
        m_surface.image_release();
    invalidate();
}

bool SurfaceSwatch::image_loaded() const
{
    return m_surface.itype != Surface::IMAGE_NONE && m_surface.image.get() != nullptr;
}

void SurfaceSwatch::paint(Canvas& canvas)
{
    const Rect area = bounds_get();
    if (area.width() < 1 || area.height() < 1)
        return;
    (void)surface_fill(canvas, area, m_surface, 1.0, 0);
}

int32_t SurfaceSwatch::height_preferred_get(int32_t width)
{
    Window* window = window_get();
    const int32_t font = window ? window->control_font_height_get() : 16;
    // Without a window the font height is taken as 16, so the default 4.0 gives 64.
    return int32_t(std::lround(m_height_em * font));
}
