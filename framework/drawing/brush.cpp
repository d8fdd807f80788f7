#include "framework/drawing/brush.h"

#include "framework/drawing/gdi_object.h"
#include "framework/drawing/gdi_wrappers_internal.h"
#include "framework/os/drawing/gdi.h"

namespace {

os::BrushHandle warn_if_none(os::BrushHandle brush)
{
    if (os::is_null(brush))
        resources_low_warn();
    return brush;
}

} // namespace

Brush::~Brush()
{
    release();
}

void Brush::release()
{
    gdi_object_delete(m_handle);
}

void brush_solid_create(Brush& brush, Color color)
{
    brush.release();
    if (!color.is_none())
        brush.m_handle = warn_if_none(os::brush_solid_create(color.value()));
}

void Brush::null_create()
{
    release();
    os::LogBrush description;
    description.style = os::BS_NULL;
    m_handle = warn_if_none(os::brush_create(description));
}

void Brush::hatch_create(int32_t hatch_style, Color color)
{
    release();
    if (!color.is_none())
        m_handle = warn_if_none(os::brush_hatch_create(hatch_style, color.value()));
}

void Brush::pattern_create(const void* packed_dib)
{
    release();
    size_t info_length = 0, pixels_length = 0;
    if (packed_dib && gdi_internal::dib_lengths_get(packed_dib, info_length, pixels_length))
        m_handle = os::brush_pattern_create(packed_dib, info_length + pixels_length);
}

void Brush::from_spec(const BrushSpec& spec)
{
    if (spec.kind == BRUSH_KIND_NULL)
        null_create();
    else if (spec.kind == BRUSH_KIND_SOLID)
        brush_solid_create(*this, spec.color);
    else if (spec.kind == BRUSH_KIND_PATTERN)
        pattern_create(spec.pattern);
    else if (spec.kind >= BRUSH_KIND_HATCH_FIRST && spec.kind <= BRUSH_KIND_HATCH_LAST)
        hatch_create(spec.kind - BRUSH_KIND_HATCH_FIRST, spec.color);
    else
        release();
}

void Brush::copy_from(const Brush& other)
{
    release();
    os::LogBrush description;
    if (other.is_empty() || !os::brush_get(other.m_handle, description))
        return;
    m_handle = warn_if_none(os::brush_create(description));
}
