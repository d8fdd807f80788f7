#pragma once
// Pens: an owning holder of one platform pen, and the framework's special pens, the dotted pen scaled
// to the interface size and the animated marching-ants pen of selection outlines. Making a new pen
// deletes the old one first; no colour leaves the holder empty. When the platform cannot make a pen the
// low-resources warning is given (`resources_low_warn`).

#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>

class Canvas;

// A pen description: a platform pen style (PS_ bits), a colour and a width.
struct PenSpec {
    int32_t style = 0;
    Color color;
    int32_t width = 0;
};

class Pen {
public:
    Pen() = default;
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    os::PenHandle handle_get() const { return m_handle; }
    bool is_empty() const { return os::is_null(m_handle); }
    // The width the pen was made with; 0 for a cosmetic pen.
    int32_t width_get() const { return m_width; }

    void solid_create(Color color, int32_t width);
    // A solid style gives a pen of the width; other styles below width 2 a cosmetic pen, from width 2 a
    // geometric one.
    void create(int32_t style, Color color, int32_t width);
    void from_spec(const PenSpec& spec) { create(spec.style, spec.color, spec.width); }
    // A solid geometric pen with flat ends, as wide as asked.
    void geometric_create(Color color, int32_t width);
    // A pen of dash runs; style -1 picks a cosmetic style for widths up to 0 and a geometric one with
    // flat ends above. False when the platform refuses it (an invalid style or all runs zero are
    // silent, so that the caller can fall back).
    bool user_style_create(
        Color color, const uint32_t* runs, int32_t run_count, int32_t width, int32_t style);
    // The dotted line of the interface: dashes by the interface line width, or a cosmetic dotted pen
    // when dashes cannot be made. The canvas (may be null) gives the scale.
    void dotted_create(Color color, const Canvas* canvas);
    // The selection outline: advances the marching-ants clock and takes its current phase.
    void marching_ants_create(Color color, int32_t width);
    void copy_from(const Pen& other);
    void release();

private:
    os::PenHandle m_handle {};
    int32_t m_width = 0;
};

// The dash table: 8 phases of 4 runs (dash, gap, dash, gap) scaled for a pen width; the process keeps
// one table and rebuilds it when the multiplier changes.
inline constexpr int32_t DASH_PHASES = 8;
inline constexpr int32_t DASH_RUNS = 4;
const uint32_t* dash_table_get(int32_t width);
int32_t dash_multiplier_get(int32_t width);

// The marching-ants clock: a phase 0..7 that steps every 150 ms of the platform clock.
inline constexpr uint32_t MARCHING_ANTS_STEP_MS = 150;
void marching_ants_advance();
int32_t marching_ants_phase_get();
// True when a step is due, so that the window system repaints the outline.
bool marching_ants_step_due();
// Back to phase 0 with no step taken (for tests).
void marching_ants_reset();
