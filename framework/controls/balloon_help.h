#pragma once
// Balloon help: the program's one tooltip window (class "Corvane Balloon Help"), never activated. A
// control, a popup menu option or a caption button asks for it with a request; a 200 ms timer decides
// from the pointer, the time since the last input and the balloon settings when it appears next to the
// pointed-at rectangle and when it goes away. Main thread only.
//
// The timer runs on the handle of the window that asked (the pending owner), so it ends with that
// window; the balloon window gets a handle only while it is shown.

#include "framework/controls/balloon_request.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/text_box.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"

#include <cstdint>
#include <memory>

class Control;

// Request flags beyond the ones of balloon_request.h.
inline constexpr uint32_t BALLOON_AT_POINT = 0x2; // at the preferred point, own size, no fitting
inline constexpr uint32_t BALLOON_TITLE_ALWAYS = 0x4; // the title pane even in the plain mode
inline constexpr uint32_t BALLOON_OWN_FONT = 0x10; // the text pane takes balloon_help_font_set's font
inline constexpr uint32_t BALLOON_ABOVE_ALL = 0x20; // stays above all other windows
inline constexpr uint32_t BALLOON_TYPING_KEEPS = 0x40; // typing does not hide the balloon
inline constexpr uint32_t BALLOON_MONITOR_OF_POINT
    = 0x100; // the work area of the preferred rectangle's monitor
inline constexpr uint32_t BALLOON_BACKGROUND_OWNER = BALLOON_REQUEST_KEYBOARD; // owner need not be in front

inline constexpr uint32_t TIMER_BALLOON_HELP = 11122;
inline constexpr uint32_t BALLOON_TIMER_MS = 200;
// How long the owner must have been in front before a balloon appears over it (unless shown at once).
inline constexpr uint32_t BALLOON_OWNER_ACTIVE_MS = 2000;
inline constexpr int32_t BALLOON_POINT_NONE = 0x7fffffff;

enum BalloonMode : int32_t {
    BALLOON_MODE_PLAIN = 0,
    BALLOON_MODE_FULL = 1, // a title, the tail pointing at the target
    BALLOON_MODE_TIP = 2, // a compact tip
    BALLOON_MODE_CHOOSE = 3,
};

// What the balloon is asked to show; rectangles in screen coordinates (inclusive edges).
struct BalloonShowRequest {
    String title;
    String text; // empty: the balloon hides instead
    String third;
    Rect target; // the balloon goes when the pointer leaves it (unless BALLOON_REQUEST_KEEP)
    Rect preferred; // where it is placed; empty: the target
    WindowBase* owner = nullptr;
    uint32_t flags = 0;
    int32_t mode = BALLOON_MODE_CHOOSE;
    Control* control = nullptr;
    int32_t value = -1;
    bool force = false; // shown even while balloon help is switched off
    int32_t fixed_height = 0; // replaces the measured height
};

// The single entry: false when refused or when the text is empty (which hides the balloon).
bool balloon_help_request(const BalloonShowRequest& request);
// Hides the balloon (the control that asked is told) and forgets the pending owner.
void balloon_help_hide();
// Whether the balloon is up, the control it is about (null when none or hidden) and its owner.
bool balloon_help_is_up();
Control* balloon_help_control_get();
WindowBase* balloon_help_owner_get();
// One step of the 200 ms timer; `pointer_forget` first forgets the last pointer position.
void balloon_help_timer_step(bool pointer_forget = false);
// Stops the timer and destroys the balloon window (framework shutdown).
void balloon_help_destroy();
// Installs the balloon into the hooks that wait for it: the control requests, the window life, the key
// chain, the popup menu's options and the frame's caption tips.
void balloon_help_install();
// The same, and the shutdown step that stops the timer and destroys the window.
void balloon_help_hooks_fill(FrameworkGuiHooks& hooks);

// The font of the text pane of requests with BALLOON_OWN_FONT (a tree shows a label tip in its own
// font): face, size in points, style (FONT_*), alignment code and character set.
void balloon_help_font_set(
    const String& face, double size, uint32_t style, int32_t alignment, int32_t charset, WindowBase* owner);

// Where a balloon of a size goes for a preferred rectangle within a work area: below the rectangle at
// its left edge, above it when below has too little room and above has more, kept inside the area.
// `below` tells on which side it went (the tail then points up).
Rect balloon_help_place(
    Size size, const Rect& preferred, const Rect& area, uint32_t flags, bool* below = nullptr);

// The balloon window: the title, the text and the third text in panes laid out with the drawing
// layer's text boxes.
class BalloonHelpWindow : public WindowBase {
public:
    BalloonHelpWindow();
    ~BalloonHelpWindow() override;

    // Creates, measures, places and shows the window without activating it; false when it could not.
    bool show_for(WindowBase* owner, const Rect& preferred, uint32_t flags);
    void texts_set(const String& title, const String& text, const String& third);
    bool texts_equal(const String& title, const String& text, const String& third) const;
    void mode_set(int32_t mode) { m_mode = mode == BALLOON_MODE_CHOOSE ? BALLOON_MODE_FULL : mode; }
    int32_t mode_get() const { return m_mode; }
    void fixed_height_set(int32_t height) { m_fixed_height = height; }
    void target_set(const Rect& target) { m_target = target; }
    const String& text_get() const { return m_text.text_string(); }
    const String& title_get() const { return m_title.text_string(); }
    const String& third_get() const { return m_third.text_string(); }
    bool title_shown_get() const { return m_title_shown; }
    const Rect& placed_get() const { return m_placed; }
    Size measured_get() const { return m_size; }
    // The window's text panes are cleared.
    void texts_clear();

    Color background_color_get() override;
    void paint(Canvas& canvas, const Rect& area) override;
    bool region_custom_get(os::Region& region) override;

private:
    void fonts_apply();
    Size measure();
    int32_t margin_get() const;
    int32_t tail_height_get() const;

    TextBox m_title;
    TextBox m_text;
    TextBox m_third;
    int32_t m_mode = BALLOON_MODE_FULL;
    int32_t m_fixed_height = 0;
    uint32_t m_flags = 0;
    bool m_title_shown = false;
    bool m_below = true; // placed below the target: the tail is on the top edge
    Rect m_target;
    Rect m_placed;
    Size m_size;
};

// The balloon window (null until the first request).
BalloonHelpWindow* balloon_help_window_get();
