#pragma once
// Window appearance and state operations that the window classes call: fading windows in and out
// through their opacity, the message that tells the other running instances to reload shared
// options, whether the program is quitting, menu mnemonics, the records of a window's default
// position, size and icon, and the timing of animated icons.
//
// Opacity needs a compositing manager; without one a fade is not started (the window simply shows).

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>
#include <functional>
#include <vector>

// ---- Fading ----------------------------------------------------------------------------------------------

inline constexpr uint32_t FADE_TIMER_ID = 11086;
inline constexpr uint32_t FADE_TIMER_MS = 50;

// The opacity of a translucency t (0 opaque, 1 invisible): clamp(trunc((1 - t) x 255), 0, 255).
uint8_t translucency_alpha(double translucency);
// Gives a top-level window a translucency; alpha 255 takes the layered style away. False when the
// window system cannot (the layered style is then removed again).
bool window_translucency_set(os::WindowHandle window, double translucency);

enum class FadeKind { None = 0, In = 1, Out = 2 };

// The fade of one window. The window's timer FADE_TIMER_ID calls tick.
class WindowFade {
public:
    // `transparency_percent` is the window's configured transparency.
    explicit WindowFade(os::WindowHandle window, int32_t transparency_percent = 0)
        : m_window(window)
        , m_transparency(transparency_percent)
    {
    }

    // Starts when the window can be translucent (`translucent_ok`: a compositor runs and the window
    // allows it); a fade-in first makes the window invisible. Otherwise the state stays None.
    void start(bool fade_out, uint32_t now, bool translucent_ok);
    // The translucency at `now` for the durations, or a negative value when the fade has ended (ended
    // through end()).
    double tick(uint32_t now, uint32_t fade_in_ms, uint32_t fade_out_ms);
    void end();
    FadeKind kind() const { return m_kind; }
    // The translucency a fade of `kind` shows after the fraction x (0..1) of its time.
    static double translucency_at(FadeKind kind, double x, int32_t transparency_percent);

private:
    os::WindowHandle m_window {};
    int32_t m_transparency = 0;
    FadeKind m_kind = FadeKind::None;
    uint32_t m_start = 0;
};

// Whether fades and the like should be shown: a compositing manager runs.
bool visual_effects_allowed();

// ---- Instances
// ----------------------------------------------------------------------------------------------

// Registers a window's own message (shared by every process); 0 on failure.
uint32_t own_message_register(const char* name);
// Runs `options_store` and posts the message to every top-level framework window of every process,
// with this process's id as wParam. False without a message or a window.
bool peer_instances_notify(
    os::WindowHandle window, uint32_t own_message, const std::function<void()>& options_store);
// The receiving side: true (after running `options_reload`) for the message of another process; a
// message from this process is ignored.
bool peer_message_receive(uint32_t wparam, const std::function<void()>& options_reload);

// The framework begins to shut down.
void framework_shutting_down_set(bool shutting_down);
// The pumps' quit flag, the framework's shutting-down flag or the system shutting down.
bool quit_pending();

// ---- Menu texts
// ---------------------------------------------------------------------------------------------

// The character after the first '&' that is not followed by another ("&&" is a literal ampersand),
// upper-cased (ASCII); 0 when none.
char menu_mnemonic_get(const String& title);
// The index of the first title whose mnemonic is the upper-cased character; -1 when none.
int32_t menu_mnemonic_find(const std::vector<String>& titles, char character);

// ---- Records of a window's default place -----------------------------------------------------------------

struct WindowPositionSpec {
    int32_t kind = 0;
    Point point; // kind 1
    Rect rect; // kind 4
    void set_point(Point p)
    {
        kind = 1;
        point = p;
    }
    void set_rect(const Rect& r)
    {
        kind = 4;
        rect = r;
    }
    // Kinds 1, 3 and 4 are anchored.
    bool is_anchored() const { return kind == 1 || kind == 3 || kind == 4; }
};

struct WindowSizeSpec {
    int32_t kind = 0;
    double width = 0;
    double height = 0;
    void set_pixels(Size size)
    {
        kind = 1;
        width = size.width;
        height = size.height;
    }
    // Fractions of the screen; one value gives both.
    void set_fractions(double w, double h = -1)
    {
        kind = 2;
        width = w;
        height = h < 0 ? w : h;
    }
    void set_pixel_doubles(double w, double h)
    {
        kind = 6;
        width = w;
        height = h;
    }
};

struct WindowIconSpec {
    int32_t kind = 0;
    String path; // kind 5: an icon file
    // An empty path is refused.
    bool set_file(const String& icon_path);
};

// ---- Animated icons ---------------------------------------------------------------------------------------

inline constexpr uint32_t ANIMATED_ICON_TIMER_ID = 11326;

struct AnimatedIcon {
    std::vector<int32_t> frame_intervals_ms; // one per frame; negative: the default
    int32_t default_interval_ms = 100;
    int32_t current = 0;
    uint32_t last_change = 0;
    bool stopped = false;

    // The frame's own interval when the index is valid and the interval not negative, else the default.
    int32_t interval_get(int32_t index) const;
    // True (and the time of the change taken) when the current frame's interval has passed or the
    // clock went backwards; false when stopped or the current frame is outside the frames.
    bool frame_due(uint32_t now);
    // Moves to the next frame (back to 0 after the last); the new index.
    int32_t frame_advance();
};
