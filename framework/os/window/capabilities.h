#pragma once
// What the running display offers beyond the basics. Features that need a missing facility stay off;
// nothing is pretended.

#include <cstdint>

namespace os {

enum DisplayCapability : std::uint32_t {
    DISPLAY_SHAPE = 0x1, // windows of any shape (the X Shape extension)
    DISPLAY_MONITORS = 0x2, // a list of monitors with their areas (Xrandr)
    DISPLAY_SYNTHETIC_INPUT = 0x4, // keys and pointer typed into other programs (XTest)
    DISPLAY_OPACITY = 0x8, // see-through top-level windows (a compositing manager runs)
};

// The DISPLAY_* flags of the running window system; 0 when none runs. The headless backend has its
// virtual monitors, synthetic input and opacity, but no shapes.
std::uint32_t display_capabilities_get();

} // namespace os
