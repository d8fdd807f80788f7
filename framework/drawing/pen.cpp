/*
 * Makes the platform pens behind the Pen holder and keeps the two process-wide states its
 * patterned pens draw on: the scaled dash table and the marching-ants clock. The creating methods
 * first release the old handle, stop if the colour is none, and record a width only once the
 * platform has returned a pen. Dotted and marching pens turn their width into a dash multiplier,
 * take their runs from the table and pass them to user_style_create; when that fails they fall
 * back to a cosmetic PS_DOT pen. No lock guards the two states.
 */
#include "framework/drawing/pen.h"

#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_object.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/clock.h"
#include "framework/platform/last_error.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Four units on and four off, shifted by one unit per phase.
constexpr uint32_t DASH_BASE[DASH_PHASES][DASH_RUNS] = {
    { 1, 4, 3, 0 },
    { 2, 4, 2, 0 },
    { 3, 4, 1, 0 },
    { 4, 4, 4, 4 },
    { 0, 1, 4, 3 },
    { 0, 2, 4, 2 },
    { 0, 3, 4, 1 },
    { 0, 4, 4, 0 },
};

struct DashTable {
    // -1 can never equal a wanted multiplier, because dash_table_get raises those to at least 0;
    // so the first call fills the table.
    int32_t multiplier = -1; // none yet
    uint32_t runs[DASH_PHASES * DASH_RUNS] = {};
};

DashTable g_dashes;

struct MarchingAnts {
    int32_t phase = 0;
    uint32_t last_step = 0;
};

MarchingAnts g_ants;

constexpr int32_t PS_MARCHING_ANTS = os::PS_GEOMETRIC | os::PS_ENDCAP_FLAT | os::PS_USERSTYLE;

bool step_due(uint32_t now)
{
    // The difference is taken in 64 bits and as a magnitude, so a last_step lying ahead of the
    // clock gives a plain distance and not a huge unsigned number.
    return std::llabs(int64_t { now } - int64_t { g_ants.last_step }) >= MARCHING_ANTS_STEP_MS;
}

} // namespace

int32_t dash_multiplier_get(int32_t width)
{
    // The factor is 1/72, points to pixels. The clamp comes before the cast because converting an
    // out-of-range double to an integer is undefined. A 9 point font at 96 dpi gives 12 pixels;
    // with width 2 the result is 0.564 + 0.5 = 1.064, cut to 1, while width 1 gives 0.
    const double points = control_font_size_get() * drawing_internal::screen_dpi_y() * 0.01388888888889;
    const float pixels = static_cast<float>(static_cast<int32_t>(std::clamp(points, -1.0e6, 1.0e6)));
    const float multiplier = 0.047f * pixels + 0.25f * static_cast<float>(width);
    return static_cast<int32_t>(std::clamp(multiplier, -1.0e6f, 1.0e6f));
}

const uint32_t* dash_table_get(int32_t width)
{
    const int32_t multiplier = std::max(0, dash_multiplier_get(width));
    // The pointer returned leads into the shared table, so its runs hold only until a call with
    // another multiplier rewrites them. Multiplier 0 makes every run zero; the platform refuses
    // such a pen and the callers fall back to PS_DOT.
    if (multiplier != g_dashes.multiplier) {
        for (int32_t phase = 0; phase < DASH_PHASES; ++phase)
            for (int32_t run = 0; run < DASH_RUNS; ++run)
                g_dashes.runs[phase * DASH_RUNS + run]
                    = DASH_BASE[phase][run] * static_cast<uint32_t>(multiplier);
        g_dashes.multiplier = multiplier;
    }
    return g_dashes.runs;
}

void marching_ants_advance()
{
    const uint32_t now = os::tick_count_get();
    if (!step_due(now))
        return;
    // Keeps an even beat without catching up on missed steps. From 1000 with now at 1160 it stores
    // 1150, so the next step is due at 1300; with now at 5000 it stores 4925 and the phase still
    // moves by one.
    g_ants.last_step = std::max(g_ants.last_step + MARCHING_ANTS_STEP_MS, now - 75u);
    g_ants.phase = (g_ants.phase + 1) % DASH_PHASES;
}

int32_t marching_ants_phase_get()
{
    return g_ants.phase;
}

bool marching_ants_step_due()
{
    return step_due(os::tick_count_get());
}

void marching_ants_reset()
{
    g_ants = MarchingAnts {};
}

Pen::~Pen()
{
    release();
}

void Pen::release()
{
    gdi_object_delete(m_handle);
    m_width = 0;
}

void Pen::solid_create(Color color, int32_t width)
{
    release();
    if (color.is_none())
        return;
    m_handle = os::pen_create(os::PS_SOLID, width, color.value());
    if (is_empty())
        resources_low_warn();
    else
        m_width = width;
}

void Pen::create(int32_t style, Color color, int32_t width)
{
    release();
    if (color.is_none())
        return;
    int32_t made_width = width;
    if ((style & os::PS_STYLE_MASK) == os::PS_SOLID) {
        m_handle = os::pen_create(style, width, color.value());
    } else if (width < 2) {
        // Width 0 is both passed on and recorded, so width_get reports 0 for this cosmetic pen
        // whatever was asked.
        made_width = 0;
        m_handle = os::pen_create(style, 0, color.value());
    } else {
        os::LogBrush brush;
        brush.color = color.value();
        m_handle = os::pen_create_ext(style | os::PS_GEOMETRIC, width, brush, nullptr, 0);
    }
    if (is_empty())
        resources_low_warn();
    else
        m_width = made_width;
}

void Pen::geometric_create(Color color, int32_t width)
{
    release();
    if (color.is_none())
        return;
    os::LogBrush brush;
    brush.color = color.value();
    m_handle = os::pen_create_ext(os::PS_GEOMETRIC | os::PS_ENDCAP_FLAT, width, brush, nullptr, 0);
    if (is_empty())
        resources_low_warn();
    else
        m_width = width;
}

bool Pen::user_style_create(
    Color color, const uint32_t* runs, int32_t run_count, int32_t width, int32_t style)
{
    release();
    if (color.is_none())
        return false;
    if (style == -1)
        style = width <= 0 ? os::PS_USERSTYLE : PS_MARCHING_ANTS;
    os::LogBrush brush;
    brush.color = color.value();
    // A cosmetic pen of this kind must have width 1, so widths up to 0 are passed as 1, while
    // m_width keeps the value asked for.
    m_handle = os::pen_create_ext(
        style, width > 0 ? width : 1, brush, runs, run_count > 0 ? size_t(run_count) : 0);
    if (is_empty()) {
        // The platform refuses only what it is given wrongly (a style, or runs that are missing or all
        // zero); the caller falls back without a warning.
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_width = width;
    return true;
}

void Pen::dotted_create(Color color, const Canvas* canvas)
{
    const int32_t width = em_line_width_get(canvas);
    if (!user_style_create(color, dash_table_get(width), DASH_RUNS, width, -1))
        create(os::PS_DOT, color, 0);
}

void Pen::marching_ants_create(Color color, int32_t width)
{
    marching_ants_advance();
    width = std::max(width, 1);
    // Each phase is a row of four runs, so phase 3 starts at run 12. The clock is advanced before
    // the phase is read, and the runs are used at once, before another width can rescale the
    // table.
    const uint32_t* runs = dash_table_get(width) + marching_ants_phase_get() * DASH_RUNS;
    if (!user_style_create(color, runs, DASH_RUNS, width, PS_MARCHING_ANTS))
        create(os::PS_DOT, color, 0);
}

void Pen::copy_from(const Pen& other)
{
    release();
    os::LogPen description;
    if (other.is_empty() || !os::pen_get(other.m_handle, description))
        return;
    // Only the basic line style survives the copy: the mask drops the geometric and end-cap bits,
    // and no dash runs are passed.
    m_handle = os::pen_create(description.style & os::PS_STYLE_MASK, description.width, description.color);
    if (is_empty())
        resources_low_warn();
    else
        m_width = description.width;
}
