#pragma once
// The windows of long operations: the WaitWindow (a please-wait text with an optional Abort button) and
// the ProgressWindow (a text, a progress bar, the elapsed and the remaining time, a sub-text and Abort).
// Each exists at most once as the current window of the module functions below, so deep code reports
// progress and polls for an abort without a window pointer; every function does nothing (false, null)
// when no current window exists. The operation runs on the caller's thread; the windows stay responsive
// because their updates pump the thread's messages. Only the progress window takes work from other
// threads: progress and sub-texts arrive as window commands, and its command queue is drained by a timer.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/panel.h"
#include "framework/controls/window.h"
#include "framework/desktop/message_pumps.h"
#include "framework/platform/command_queue.h"

#include <atomic>
#include <cstdarg>
#include <functional>
#include <memory>
#include <vector>

class ButtonControl;

inline constexpr int32_t COMMAND_ABORT = 17000;
inline constexpr int32_t COMMAND_PROGRESS_SET = 11427; // argument: the fraction x 2^32
inline constexpr int32_t COMMAND_PROGRESS_SUBTEXT = 11428; // argument: a String* (narrow), taken
inline constexpr int32_t COMMAND_PROGRESS_SUBTEXT_WIDE = 11507;
inline constexpr uint32_t TIMER_WAIT_WINDOW_DELAY = 17001;
inline constexpr uint32_t TIMER_PROGRESS_QUEUE = 17002;
inline constexpr uint32_t PROGRESS_THROTTLE_MS = 200;

// Wait window flags.
namespace wait_flags {
inline constexpr int32_t ABORT_BUTTON = 0x1;
inline constexpr int32_t ABORT_AT_ONCE = 0x2; // no confirmation question
inline constexpr int32_t ABORTED = 0x4;
inline constexpr int32_t KEEP_BALLOON = 0x8;
inline constexpr int32_t NO_PUMP = 0x10;
inline constexpr int32_t MINIMIZED = 0x80;
inline constexpr int32_t ESCAPE_ABORTS = 0x100;
inline constexpr int32_t HIDDEN = 0x400;
inline constexpr int32_t NOT_CENTERED = 0x800;
inline constexpr int32_t ACTIVATE_MODE_1 = 0x1000;
inline constexpr int32_t DELAYED = 0x2000; // shown after one second; a wait cursor meanwhile
inline constexpr int32_t OWN_CLOSE = 0x4000;
inline constexpr int32_t FIXED_SIZE = 0x8000;
} // namespace wait_flags

// Progress window flags.
namespace progress_flags {
inline constexpr int32_t NEVER_SHOWN = 0x1;
inline constexpr int32_t ABORTED = 0x2;
inline constexpr int32_t NO_THROTTLE = 0x4;
inline constexpr int32_t CONFIRM_ABORT = 0x10;
inline constexpr int32_t NO_ESTIMATE = 0x40;
inline constexpr int32_t DESCRIPTION_STYLE = 0x80;
inline constexpr int32_t MINIMIZED = 0x100;
inline constexpr int32_t NO_TASKBAR = 0x200;
inline constexpr int32_t REDRAW_NEXT = 0x400;
inline constexpr int32_t OWN_CLOSE = 0x800;
} // namespace progress_flags

// A horizontal bar filled to its value (0..1).
class ProgressBarControl : public Control {
public:
    ProgressBarControl();
    double fraction_get() const { return m_value; }
    // Clamped to 0..1; repaints when it changed.
    void fraction_set(double value);
    bool value_is_default() override { return true; }
    int32_t height_preferred_get(int32_t width) override;
    void paint(Canvas& canvas) override;

private:
    double m_value = 0;
};

class WaitWindow : public Window {
public:
    WaitWindow();
    ~WaitWindow() override;

    // Opens the window (or, when it is open, only replaces its text).
    void open(WindowBase* owner, const String& caption, const String& text, int32_t flags);
    // Focuses the window and runs its modal loop until it closes.
    int32_t run();
    // Replaces the Abort button's balloon text; nothing without an Abort button.
    void abort_balloon_set(const String& text);
    // Replaces the text; true when it changed (the window grows when it needs more room).
    bool text_replace(const String& text);
    // The size the window wants in pixels, with or without the text's extra room.
    Size size_wanted(bool with_factors);

    int32_t flags_get() const { return m_flags; }
    bool aborted_get() const { return (m_flags & wait_flags::ABORTED) != 0; }
    void aborted_set(bool aborted);
    StaticEditbox& text_pane() { return m_text; }
    ButtonControl* abort_button_get() const { return m_abort.get(); }
    // How many times the window was laid out (tests watch that an unchanged text leaves it alone).
    int32_t layout_count_get() const { return m_layouts; }

    bool command(int32_t id, os::LParam argument) override;
    void timer(uint32_t id) override;
    void build() override;
    void after_layout() override;
    bool close_query(uint32_t flags) override;

    // Commands of the operation's owner the window takes before its own (true: taken).
    std::function<bool(WaitWindow& window, int32_t id)> command_take;

private:
    void show_now();

    int32_t m_flags = 0;
    double m_width_factor = 1.1;
    double m_height_factor = 1.0;
    bool m_abort_running = false;
    std::unique_ptr<wnd::WaitCursor> m_wait_cursor;
    StaticEditbox m_text;
    std::unique_ptr<ButtonControl> m_abort;
    bool m_activate = false;
    bool m_sized = false;
    int32_t m_layouts = 0;
};

class ProgressWindow : public Window {
public:
    ProgressWindow();
    ~ProgressWindow() override;

    void open(
        WindowBase* owner, const String& caption, const String& text, int32_t flags, const String& subtext);
    // Sets the progress (0..1, through the pushed ranges); the aborted state. From another thread the
    // value is posted to the window.
    bool progress_set(double fraction);
    // Refreshes the elapsed and remaining times without a new fraction; the aborted state.
    bool time_update();
    void range_push(double scale, double offset);
    void range_pop();
    // The fraction as the pushed ranges map it, innermost first.
    double range_map(double fraction) const;

    void text_set(const String& text);
    void text_set_wide(const String& text_wide);
    void text_format(const char* format, ...);
    void subtext_set(const String& text);
    void subtext_set_wide(const String& text_wide);
    void subtext_format(const char* format, ...);
    void subtext_format_wide(const char16_t* format, ...);
    // The progress callback of copy routines: done / total on the window given as data.
    static bool fraction_callback(int64_t done, int64_t total, void* window);

    bool aborted_get() const { return (m_flags.load() & progress_flags::ABORTED) != 0; }
    void aborted_set(bool aborted);
    int32_t flags_get() const { return m_flags.load(); }
    // Milliseconds since the window opened.
    uint32_t elapsed_get() const;
    // Commands of other threads: 1 main text, 2 main text (UTF-16), 8 progress in hundredths, 9 sub-text.
    CommandQueue& command_queue() { return m_queue; }
    // Takes every queued command (the timer does this every 100 ms).
    void queue_drain();

    ProgressBarControl& bar() { return m_bar; }
    StaticEditbox& main_text() { return m_main; }
    StaticEditbox& sub_text() { return m_sub; }
    StaticEditbox& elapsed_text() { return m_elapsed; }
    StaticEditbox& remaining_text() { return m_remaining; }
    ButtonControl& abort_button() { return *m_abort; }
    // How many redraws progress_set made (tests watch the throttle).
    int32_t redraw_count_get() const { return m_redraws; }

    bool command(int32_t id, os::LParam argument) override;
    void timer(uint32_t id) override;
    void build() override;
    bool close_query(uint32_t flags) override;
    void on_close() override;
    void after_layout() override;

private:
    struct Range {
        double scale;
        double offset;
    };
    void remaining_update(double fraction, uint32_t elapsed);
    void subtext_apply(const String& text, bool wide);
    bool pane_text_set(StaticEditbox& pane, const String& text, bool wide);

    CommandQueue m_queue;
    std::vector<Range> m_ranges;
    bool m_remaining_shown = false;
    int32_t m_shown_remaining = 0x7FFFFFFF;
    double m_abort_font_factor = 1.0;
    std::atomic<int32_t> m_flags { 0 };
    uint32_t m_start_tick = 0;
    uint32_t m_last_update = 0;
    bool m_busy = false;
    bool m_draining = false;
    bool m_activate = false;
    int32_t m_redraws = 0;
    ProgressBarControl m_bar;
    StaticEditbox m_main;
    StaticEditbox m_sub;
    StaticEditbox m_further;
    StaticEditbox m_elapsed;
    StaticEditbox m_remaining;
    SpacerControl m_spacer;
    std::unique_ptr<ButtonControl> m_abort;
};

// Asks whether to abort ("Abort the operation?" without a question): true for Abort, and at once while
// the session ends.
bool abort_confirm(WindowBase* owner, const char* question);

// ---- The current wait window ----
WaitWindow* wait_window_open(
    WindowBase* owner, const String& caption, const String& text, int32_t flags, CommandImage* icon);
void wait_window_close();
WaitWindow* wait_window_get();
bool wait_window_aborted(int32_t flags);
bool wait_window_text_set(int32_t flags, const String& text);
bool wait_window_text_format(int32_t flags, const char* format, ...);

// ---- The current progress window ----
ProgressWindow* progress_window_open(
    WindowBase* owner, const String& caption, const String& text, CommandImage* icon, int32_t flags);
// Destroys the current window; the milliseconds since it opened (0 without one).
uint32_t progress_window_close();
ProgressWindow* progress_window_get();
bool progress_window_update(double fraction);
bool progress_window_fraction(int64_t done, int64_t total);
bool progress_window_update_confirm(double fraction, const char* question);
bool progress_window_aborted_get();
void progress_window_aborted_set(bool aborted);
void progress_window_text_set(const String& text);
void progress_window_subtext_set(const String& text);
void progress_window_subtext_set_wide(const String& text_wide);
void progress_window_subtext_format(const char* format, ...);
