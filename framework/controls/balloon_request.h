#pragma once
// What a control asks of the balloon help window: the area the balloon points at, the rectangle it is
// placed beside, its texts, owner window and flags. The balloon window installs the taker; without one
// no balloon is shown and every request answers false.

#include "framework/core/geometry.h"
#include "framework/core/string.h"

#include <cstdint>

class Control;
class Window;

// Request flags.
inline constexpr uint32_t BALLOON_REQUEST_PARENT_AREA = 0x1; // the placement covers the parent control
inline constexpr uint32_t BALLOON_REQUEST_AT_ONCE = 0x8; // shown without waiting for the pointer to rest
inline constexpr uint32_t BALLOON_REQUEST_KEEP = 0x80;
inline constexpr uint32_t BALLOON_REQUEST_KEYBOARD = 0x400;
inline constexpr uint32_t BALLOON_REQUEST_REPLACE = 0x1000; // allowed while another balloon is up

struct BalloonHelpRequest {
    Rect target;
    Rect placement;
    String text;
    String title;
    String extra;
    Window* owner = nullptr;
    uint32_t flags = 0;
    int32_t value = 0;
    Control* control = nullptr;
    // A picture the control adds to the balloon (a button's image or glyph); borrowed.
    const void* image = nullptr;
    int32_t glyph = 0;
};

// The balloon window's side. `take` answers whether the request was taken; `shown_for` whether a
// balloon is up (for the control, or any when null); `hide` hides it; `timer_run` runs the resting
// timer at once with the last pointer position forgotten.
struct BalloonHelpHooks {
    bool (*take)(const BalloonHelpRequest& request) = nullptr;
    bool (*shown_for)(const Control* control) = nullptr;
    void (*hide)() = nullptr;
    void (*timer_run)() = nullptr;
};

void balloon_help_hooks_set(const BalloonHelpHooks& hooks);
const BalloonHelpHooks& balloon_help_hooks_get();

// The capture dialog ("Capture Control Image") is built by the dialog layer and installed here; without
// it asking answers false and nothing happens.
using CaptureDialogShow = bool (*)(Control& control);
void capture_dialog_set(CaptureDialogShow show);
