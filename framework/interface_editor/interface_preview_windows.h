#pragma once
// The windows of the Interface Editor's preview besides the two sample windows themselves: the window
// of class "Corvane Windowed Control" that holds them, the second sample window's toolbar and balloon
// help samples (the framework's own toolbar and balloon windows, made inert), and what a click on a
// sample window's frame selects.

#include "framework/controls/balloon_help.h"
#include "framework/controls/control.h"
#include "framework/dialogs/bars/toolbar_window.h"

#include <cstdint>
#include <functional>
#include <vector>

class InterfacePreviewWindow;

// What a press on a sample window's frame does: the colour indices it selects (none, one, or a pair
// that alternates) and whether the press goes on to the frame's own handling afterwards.
struct PreviewFrameClick {
    std::vector<int32_t> candidates;
    bool passes = false;
};

// The press of sample window 1 or 2 on a point outside its client area, by the point's frame zone
// (FrameZone); a fixed border has no zone of its own, so FRAME_ZONE_NONE and FRAME_ZONE_CLIENT count as
// the border there. `caption_active`: the window's caption is drawn active.
PreviewFrameClick preview_frame_click(int32_t window_number, bool caption_active, int32_t zone);

// The window of class "Corvane Windowed Control" (registered on first use) that InterfacePreviewControl
// places over its rectangle; the two sample windows are its children.
class PreviewHostWindow : public Window {
public:
    PreviewHostWindow();
    // A turn of the wheel over the window (notches, up positive); true when it was taken.
    std::function<bool(int32_t notches)> wheel_turned;

    bool wheel_offer_vertical(int32_t notches, os::Point screen, uint32_t flags) override;
};

// A place in a sample window's rows for a window of its own: its height comes from the window, and at
// every layout the window is put over the place.
class WindowSlotControl : public Control {
public:
    std::function<int32_t(int32_t width)> height_get;
    std::function<int32_t()> width_get; // 0: as wide as the row allows
    std::function<void(const Rect& bounds)> place;

    int32_t width_preferred_get() override;
    int32_t width_maximum_get() override;
    int32_t height_preferred_get(int32_t width) override;
    void layout() override;
};

// The second sample window's toolbar "Toolbar": seven image buttons in two groups, the third pressed.
// A click selects the toolbar's colours and goes no further; hovering, the wheel and the context menu do
// nothing.
class PreviewToolbarWindow : public ToolbarWindow {
public:
    explicit PreviewToolbarWindow(InterfacePreviewWindow& preview);
    // The toolbar's background, then its text.
    static std::vector<int32_t> candidates();

    void mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags) override;
    void mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    void mouse_leave() override;
    void wheel_vertical(int32_t notches, os::Point point, uint32_t flags) override;

private:
    InterfacePreviewWindow& m_preview;
};

// The second sample window's balloon help: the framework's balloon window with the title "Title", the
// text "This is balloon help." and the hotkey "Hotkey", shown as a child of the sample window where it
// is placed. A click walks the balloon's three colours.
class PreviewBalloonWindow : public BalloonHelpWindow {
public:
    explicit PreviewBalloonWindow(InterfacePreviewWindow& preview);
    // Background, text, hotkey: a cycle.
    static std::vector<int32_t> candidates();
    // Shows the balloon with its top-left corner at a point of the sample window's client area, made on
    // first use; false when it cannot be shown.
    bool show_at(Point at);

    void mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags) override;

private:
    InterfacePreviewWindow& m_preview;
};
