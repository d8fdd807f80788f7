#pragma once
// The frames of an animated notification-area icon. A window runs any number of animations at once,
// each under its own icon id; one timer (TIMER_ANIMATED_ICONS) drives them all.

#include "framework/window/window_base.h"

#include <cstdint>
#include <vector>

class CommandImage;

struct TrayImageFrame {
    CommandImage* image = nullptr; // borrowed
    int32_t duration_ms = -1; // negative: the list's default duration
    CommandImage* window_icon = nullptr; // made the window's icon while the frame shows; may be null
};

struct TrayImageList {
    std::vector<TrayImageFrame> frames;
    int32_t current = 0;
    int32_t default_duration_ms = 100;
    uint32_t last_change = 0; // tick of the last frame change
    bool paused = false;

    int32_t duration_of(const TrayImageFrame& frame) const
    {
        return frame.duration_ms < 0 ? default_duration_ms : frame.duration_ms;
    }
};

// The longest interval of the animation timer.
inline constexpr int32_t TRAY_ANIMATION_INTERVAL_MAX = 1000;

// The animation timer's routine.
void tray_animation_timer(WindowBase& window);
