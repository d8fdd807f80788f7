// The wait window, the progress window, the abort question and the current windows of the module.

#include "framework/dialogs/windows/wait_window.h"

#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/core/date_time.h"
#include "framework/core/format.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/stock_images.h"
#include "framework/drawing/text_box.h"
#include "framework/os/window/clock.h"
#include "framework/platform/thread.h"
#include "framework/window/framework_gui.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* ABORT_BALLOON = "Abort the operation.";

// The module's current windows, at most one of each kind. The free functions below own them: open
// creates, close deletes, and callers only borrow the pointer.
WaitWindow* g_wait = nullptr;
ProgressWindow* g_progress = nullptr;

int32_t tick_difference(uint32_t now, uint32_t then)
{
    // The unsigned subtraction stays right when the tick counter wraps: now 5 and then 0xFFFFFFFB
    // give 10. The absolute value also accepts a stamp slightly ahead of now.
    return std::abs(int32_t(now - then));
}

// "Elapsed time: ", "Remaining: " and the like with a duration in milliseconds. One second is said in
// the singular here (the shared duration text keeps "1 seconds" for its other readers).
String duration_line(const char* lead, int64_t milliseconds)
{
    char buffer[64];
    // Whole seconds are cut off, not rounded, so anything from 1000 to 1999 ms reads "1 second".
    if (milliseconds / 1000 == 1)
        std::snprintf(buffer, sizeof buffer, "1 second");
    else
        duration_text(buffer, milliseconds / 1000, 0);
    return string_format("%s%s", lead, buffer);
}

void entry_add(ControlPositionList& list, Control* control, uint32_t flags)
{
    ControlPosition entry;
    entry.control = control;
    entry.flags = flags;
    list.add(entry);
}

std::unique_ptr<ButtonControl> abort_button_make()
{
    auto button = std::make_unique<ButtonControl>();
    button->text_set("Abort");
    button->balloon_help_set("Abort", ABORT_BALLOON, nullptr, 0);
    // The click only sends COMMAND_ABORT. What it means, with or without a question, is decided in
    // each window's command().
    button->command_set(BUTTON_CLICK, COMMAND_ABORT);
    button->image_set(&stock_image_get(StockImage::AnswerAbort));
    return button;
}

// The owner chain's top window, or none.
WindowBase* owner_top(WindowBase* owner)
{
    // A stale owner pointer is treated like no owner, so a caller may pass a window that has
    // closed meanwhile.
    if (!owner || !WindowBase::is_valid(owner))
        return nullptr;
    return owner->owner_top_get();
}

// A wait or progress window is never the program's main window (whose close ends the program).
void main_window_claim_drop(WindowBase* window)
{
    if (main_framework_window_get() == window)
        main_framework_window_set(nullptr);
}

bool chain_minimized(WindowBase* owner)
{
    return owner && owner->is_minimized();
}

// Opens the window minimised with its owners: the chain minimises from its top (into the taskbar, or
// off the screen without a window manager), and the window shows once the chain is given back. Shown
// first, it would stay on the screen beside its minimised owner, marked minimised and never painted.
void minimized_open(WindowBase& window)
{
    (void)window.minimize_set(true, 0);
    // If minimizing had no effect the window would stay invisible, so it is shown normally
    // instead.
    if (WindowBase::is_valid(&window) && window.has_handle() && !window.is_minimized())
        window.show(true);
}

} // namespace

// ---- The progress bar ----

ProgressBarControl::ProgressBarControl()
{
    type_set(CONTROL_TYPE_PLAIN);
    tabstop_set(false);
}

void ProgressBarControl::fraction_set(double value)
{
    // NaN and both infinities become 0 before the clamp, so a division by zero in the caller shows
    // an empty bar.
    value = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
    // An unchanged value costs no repaint, which matters for callers that report often.
    if (value == m_value)
        return;
    m_value = value;
    invalidate();
}

int32_t ProgressBarControl::height_preferred_get(int32_t)
{
    const Window* window = window_get();
    // The bar is one and a half font heights tall but at least 8: a font of 12 gives 18. The 12
    // also stands in until the control has a window.
    const int32_t font = window ? const_cast<Window*>(window)->control_font_height_get() : 12;
    return std::max(8, font * 3 / 2);
}

void ProgressBarControl::paint(Canvas& canvas)
{
    const Rect area = bounds_get();
    // Below 3 pixels nothing would be left inside the one pixel border.
    if (area.width() < 3 || area.height() < 3)
        return;
    const Color back = background_color_get();
    rect_fill(canvas, area, back.shade_get(-0.15));
    Rect inner { area.left + 1, area.top + 1, area.right - 1, area.bottom - 1 };
    rect_fill(canvas, inner, back.shade_get(0.2));
    // The fill is rounded down: an inner width of 200 at 0.25 fills 50 pixels, and at 0.004 it
    // gives 0 and draws no bar.
    const int32_t filled = int32_t(double(inner.width()) * m_value);
    if (filled > 0) {
        Rect bar = inner;
        // The right edge is inclusive, hence the minus 1: 50 pixels from left 10 end at 59.
        bar.right = inner.left + filled - 1;
        rect_fill(canvas, bar, Color(0x3C7A2Eu));
    }
}

// ---- The abort question ----

bool abort_confirm(WindowBase* owner, const char* question)
{
    // While the session ends there is no one to ask, and a question would hold it up, so the
    // answer is yes.
    if (session_ending_get())
        return true;
    MessageWindow window;
    // The order of the answers matters: Resume is first and therefore the default, and Abort has
    // index 1, which the return value tests. Cancelling the question counts as Resume.
    window.answer_add(
        MessageAnswer { String("`Resume"), String("Continue the operation without aborting.") });
    window.answer_add(MessageAnswer {
        String("`Abort"), String(ABORT_BALLOON), String(), &stock_image_get(StockImage::AnswerAbort) });
    const String text(question && *question ? question : "Abort the operation?");
    const int32_t answer = window.run(
        owner && WindowBase::is_valid(owner) ? owner->modal_child_get() : nullptr, String("Abort?"), text,
        message_flags::FIRST_DEFAULT | message_flags::CANCELLABLE | message_flags::ICON_QUESTION);
    return answer == 1;
}

// ---- WaitWindow ----

WaitWindow::WaitWindow()
{
    m_text.static_flags = 0;
}

WaitWindow::~WaitWindow()
{
    // The wait cursor may still be on if the window goes before its delay has passed.
    if (m_wait_cursor)
        m_wait_cursor->stop();
    controls_release_and_close();
}

void WaitWindow::aborted_set(bool aborted)
{
    // This only records the wish. The running operation learns of it when it next asks, for
    // instance through wait_window_aborted.
    m_flags = aborted ? (m_flags | wait_flags::ABORTED) : (m_flags & ~wait_flags::ABORTED);
}

void WaitWindow::open(WindowBase* owner, const String& caption, const String& text, int32_t flags)
{
    caption.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    text.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    owner = owner_top(owner);
    // With an owner, the window takes the focus only if the owner's chain is in the foreground, so
    // that it does not pull the user away from another program.
    m_activate = !owner || owner->is_foreground_chain();
    // The flags are replaced as a whole, which also clears an earlier ABORTED.
    m_flags = flags;
    if (!caption.is_empty())
        title_set(caption);
    // Calling open() on a window that is already open only updates the title, flags and text; the
    // button, hotkey and style stay as they were first made.
    if (has_handle()) {
        text_replace(text);
        return;
    }
    m_text.text_set(text.data());
    // Without its own close commands the window must not vanish while the operation runs, so the
    // close keys are off and close_query turns the close button into an abort request.
    if (!(flags & wait_flags::OWN_CLOSE)) {
        state_set(WINDOW_STATE_CLOSE_HANDLED, true);
        state2_set(WINDOW_STATE2_NO_CLOSE_KEYS, true);
    }
    // The button is made before the window opens, so that build() finds it and attaches it.
    m_abort.reset();
    if (flags & wait_flags::ABORT_BUTTON)
        m_abort = abort_button_make();
    if (!(flags & wait_flags::KEEP_BALLOON) && window_base_hooks_get().balloon_help_hide)
        window_base_hooks_get().balloon_help_hide(nullptr);
    if (flags & wait_flags::ESCAPE_ABORTS)
        hotkey_add(KEY_ESCAPE, 0, COMMAND_ABORT);
    uint32_t style = caption.is_empty() ? 0x40020u : 0x4002Bu;
    if (!(flags & wait_flags::FIXED_SIZE))
        style |= OPEN_SIZABLE;
    if (!(flags & wait_flags::OWN_CLOSE))
        style |= OPEN_NO_EXIT;
    if (owner)
        parent_set(owner);
    else
        style &= ~uint32_t(OPEN_MODAL);
    if (!WindowBase::open(style))
        return;
    main_window_claim_drop(this);
    if (!(flags & wait_flags::NOT_CENTERED))
        m_text.text_box.alignment_set(97);
    // DELAYED wins over the other show flags. The wait cursor appears at once and the window only
    // after a second, so an operation that closes it sooner shows no window at all.
    if (flags & wait_flags::DELAYED) {
        m_wait_cursor = std::make_unique<wnd::WaitCursor>();
        m_wait_cursor->start();
        timer_set(1000, TIMER_WAIT_WINDOW_DELAY);
    } else if (!(flags & wait_flags::HIDDEN)
        || (flags & (wait_flags::ACTIVATE_MODE_1 | wait_flags::MINIMIZED))) {
        show_now();
    }
    // Handles pending messages other than input, so the window can paint before the caller starts
    // its long work, without clicks or keys starting something else in between.
    if (!(flags & wait_flags::NO_PUMP))
        wnd::messages_pump_noninput();
}

void WaitWindow::show_now()
{
    // Size and position are worked out only once, so showing the window again does not move it.
    // text_replace clears the mark when a hidden window needs a new size.
    if (!m_sized) {
        m_sized = true;
        const Size size = size_wanted(true);
        client_size_set(size);
        center_current();
    }
    after_layout();
    if (m_flags & wait_flags::ACTIVATE_MODE_1) {
        // ACTIVATE_MODE_1 comes before MINIMIZED when both are set. A minimized owner chain makes
        // the window open minimized without any flag.
        activate_by_kind(1);
    } else if ((m_flags & wait_flags::MINIMIZED) || chain_minimized(owner_get())) {
        minimized_open(*this);
    } else {
        show(true);
        if (m_activate)
            activate();
        if (m_abort)
            focus_set(m_abort.get(), true);
    }
}

int32_t WaitWindow::run()
{
    if (!has_handle())
        return modal_result_get();
    // Blocks in the message loop, for callers that use the window as a dialog. Operations that do
    // their own work poll the abort flag instead.
    focus_take();
    return message_loop_run();
}

void WaitWindow::abort_balloon_set(const String& text)
{
    // The button exists only after open() with ABORT_BUTTON; earlier calls have no effect.
    if (m_abort)
        m_abort->balloon_help_set("Abort", text.data(), nullptr, 0);
}

Size WaitWindow::size_wanted(bool with_factors)
{
    int32_t width = m_text.width_preferred_get();
    int32_t height = m_text.height_preferred_get(std::max(1, width));
    // The factors leave spare room around the text. text_replace asks without them to see whether
    // a new text still fits.
    if (with_factors) {
        width = int32_t(width * m_width_factor);
        height = int32_t(height * m_height_factor);
    }
    const int32_t gap = gap_get();
    width += 3 * gap;
    height += 3 * gap;
    const Rect work = work_area_get();
    // The text area takes at least a twelfth of the work area each way. With factors of 1, a text
    // of 200 by 40 and a gap of 8 give 224 by 64; on a work area of 1920 by 1080 the least is 160
    // by 90, so the result is 224 by 90. The Abort button's height comes on top of that.
    width = std::max(width, (work.right - work.left + 1) / 12);
    height = std::max(height, (work.bottom - work.top + 1) / 12);
    if (m_abort)
        height += m_abort->height_preferred_get(9999) + 2 * gap;
    TextBox caption_box;
    caption_box.canvas_set(this);
    caption_box.text_set(title_get());
    const os::Rect frame = frame_thickness_get();
    // A long title widens the window, so the caption is not cut off.
    width = std::max(width, caption_box.natural_width_get() + frame.left + frame.right);
    return Size { width, height };
}

bool WaitWindow::text_replace(const String& text)
{
    text.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    if (m_text.text_get() == text)
        return false;
    m_text.text_set(text.data());
    if (has_handle()) {
        const Size wanted = size_wanted(false);
        const Size client = client_size_get();
        // The window grows when a text no longer fits but does not shrink for a shorter one, so a
        // run of changing texts does not make it jump about.
        if (client.width < wanted.width || client.height < wanted.height) {
            m_sized = false;
            // A visible window is resized now. A hidden one keeps m_sized false, and show_now
            // computes the size when it appears.
            if (os::window_is_visible(handle_get())) {
                m_sized = true;
                client_size_set(size_wanted(true));
            }
        }
        after_layout();
    }
    return true;
}

void WaitWindow::build()
{
    Window::build();
    m_text.window_set(this);
    if (m_abort)
        m_abort->window_set(this);
}

void WaitWindow::after_layout()
{
    if (!has_handle())
        return;
    ++m_layouts;
    ControlPositionList list;
    entry_add(list, &m_text, 0x44000000);
    if (m_abort)
        entry_add(list, m_abort.get(), 0x1400080);
    controls_arrange_list(ARRANGE_GROW_WINDOW, list);
}

bool WaitWindow::command(int32_t id, os::LParam argument)
{
    // The window's user sees each command first and may take it, COMMAND_ABORT included.
    if (command_take && command_take(*this, id))
        return true;
    if (id == COMMAND_ABORT) {
        // The question runs its own message loop, in which Escape or the close button can send
        // COMMAND_ABORT again. The mark swallows these, so there is only one question at a time.
        if (!m_abort_running) {
            m_abort_running = true;
            if ((m_flags & wait_flags::ABORT_AT_ONCE) || abort_confirm(this, nullptr))
                aborted_set(true);
            if (is_valid(this))
                m_abort_running = false;
        }
        return true;
    }
    return Window::command(id, argument);
}

void WaitWindow::timer(uint32_t id)
{
    if (id != TIMER_WAIT_WINDOW_DELAY) {
        Window::timer(id);
        return;
    }
    // The delay is meant to fire once, but the timer repeats until it is killed.
    timer_kill(TIMER_WAIT_WINDOW_DELAY);
    // The window may have been shown by other means during the delay; then only the wait cursor is
    // ended.
    if (!os::window_is_visible(handle_get()) || is_minimized())
        show_now();
    if (m_wait_cursor)
        m_wait_cursor->stop();
    m_wait_cursor.reset();
}

bool WaitWindow::close_query(uint32_t flags)
{
    // The caption's close button: an abort request when the window has no close commands of its own.
    if (!(m_flags & wait_flags::OWN_CLOSE)) {
        // Posted, not handled here, so that the question does not open in the middle of the close
        // request. Answering false keeps the window open.
        command_post(COMMAND_ABORT, 0);
        return false;
    }
    return Window::close_query(flags);
}

// ---- The current wait window ----

WaitWindow* wait_window_open(
    WindowBase* owner, const String& caption, const String& text, int32_t flags, CommandImage* icon)
{
    // A second open replaces the current window; they do not nest.
    wait_window_close();
    g_wait = new WaitWindow;
    if (icon)
        g_wait->icon_set(icon);
    g_wait->open(owner, caption, text, flags);
    return g_wait;
}

void wait_window_close()
{
    WaitWindow* window = g_wait;
    if (!window)
        return;
    // The global is cleared before the close, so code that runs during it finds no current window,
    // and a nested wait_window_close returns at once.
    g_wait = nullptr;
    if (window->has_handle())
        (void)window->close(CLOSE_FORCED | CLOSE_NO_FADE);
    delete window;
}

WaitWindow* wait_window_get()
{
    return g_wait;
}

bool wait_window_aborted(int32_t flags)
{
    // The pump is what lets a click on Abort arrive while the caller is busy. With NO_PUMP the
    // flag is only read, and someone else must handle the messages.
    if (!(flags & wait_flags::NO_PUMP))
        wnd::messages_pump();
    // The global is read after the pump, whose handlers may have closed the window. No window
    // means not aborted.
    return g_wait && g_wait->has_handle() && g_wait->aborted_get();
}

bool wait_window_text_set(int32_t flags, const String& text)
{
    if (g_wait)
        g_wait->text_replace(text);
    // Changing the text doubles as an abort poll, so a loop can do both in one call. True means
    // stop.
    return wait_window_aborted(flags);
}

bool wait_window_text_format(int32_t flags, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const String text = string_format_v(format ? format : "", arguments);
    va_end(arguments);
    return wait_window_text_set(flags, text);
}

// ---- ProgressWindow ----

ProgressWindow::ProgressWindow()
{
    m_abort = abort_button_make();
    m_main.text_box.margins.top = 0.3 * std::max(1.0, double(m_main.font_get().size));
    m_main.text_box.margins.bottom = m_main.text_box.margins.top;
    m_spacer.font_scale_set(0.5);
    m_elapsed.static_flags = static_flags::ONE_LINE;
    m_remaining.static_flags = static_flags::ONE_LINE;
}

ProgressWindow::~ProgressWindow()
{
    controls_release_and_close();
}

void ProgressWindow::aborted_set(bool aborted)
{
    // The flags are changed atomically, because progress_set reads them on worker threads while
    // the main thread sets them.
    if (aborted)
        m_flags.fetch_or(progress_flags::ABORTED);
    else
        m_flags.fetch_and(~progress_flags::ABORTED);
}

uint32_t ProgressWindow::elapsed_get() const
{
    // Milliseconds since build() set the start tick. The unsigned difference stays right across
    // one wrap of the counter.
    return os::tick_count_get() - m_start_tick;
}

void ProgressWindow::open(
    WindowBase* owner, const String& caption, const String& text, int32_t flags, const String& subtext)
{
    caption.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    text.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    subtext.form_expect(TextForm::narrow, CV_TEXT_CALLER);
    // The flags are added to those already set, not replaced.
    m_flags.fetch_or(flags);
    owner = owner_top(owner);
    // Without an owner the window is shown but not activated, unlike WaitWindow.
    m_activate = owner && owner->is_foreground_chain();
    if (owner)
        parent_set(owner);
    title_set(caption);
    m_main.text_set(text.data());
    m_sub.text_set(subtext.data());
    if (flags & progress_flags::DESCRIPTION_STYLE)
        m_main.description_style_set();
    uint32_t style = owner ? 59u : 27u;
    if (!(flags & progress_flags::OWN_CLOSE))
        style |= OPEN_NO_EXIT;
    if (!WindowBase::open(style))
        return;
    main_window_claim_drop(this);
    const double width = 76.5 * std::max(1.0, control_char_width_get());
    // The starting size is 76.5 characters by 9.5 lines: with a character width of 8 and a font
    // height of 16 that is 612 by 152. after_layout then fits the window to its controls.
    client_size_set(Size { int32_t(width), int32_t(19 * std::max(1, control_font_height_get()) / 2) });
    center_current();
    after_layout();
    // An owner that is minimized or not visible makes the progress window start minimized as well,
    // so it does not appear alone on the screen.
    if ((flags & progress_flags::MINIMIZED) || chain_minimized(owner)
        || (owner && owner->has_handle() && !os::window_is_visible(owner->handle_get()))) {
        minimized_open(*this);
    } else if (!(flags & progress_flags::NEVER_SHOWN)) {
        show(true);
        if (m_activate)
            activate();
    }
    // Ten times a second the timer takes in texts that other threads have queued, even if the
    // posted command has not come through yet.
    timer_set(100, TIMER_PROGRESS_QUEUE);
    wnd::messages_pump_noninput();
}

void ProgressWindow::build()
{
    Window::build();
    // Everything about a run is reset here, so a window opened again starts with a cleared abort
    // flag and a fresh clock.
    aborted_set(false);
    // Zero is normally far from the present tick, so the first update gets past the throttle.
    m_last_update = 0;
    m_start_tick = os::tick_count_get();
    m_elapsed.text_set(" ");
    m_remaining.text_set("");
    m_remaining_shown = false;
    // The largest int32 stands for no estimate shown yet.
    m_shown_remaining = 0x7FFFFFFF;
    m_bar.fraction_set(0);
    m_abort->text_set("Abort");
    m_abort->command_set(BUTTON_CLICK, COMMAND_ABORT);
    m_abort->image_set(&stock_image_get(StockImage::AnswerAbort));
    m_abort->wide_margins_set();
    if (m_abort_font_factor != 1.0)
        m_abort->font_scale_set(m_abort_font_factor);
    for (Control* control : std::initializer_list<Control*> {
             &m_main, &m_bar, &m_elapsed, &m_remaining, &m_sub, &m_further, &m_spacer, m_abort.get() })
        control->window_set(this);
}

void ProgressWindow::after_layout()
{
    if (!has_handle())
        return;
    ControlPositionList list;
    entry_add(list, &m_main, 0);
    entry_add(list, &m_bar, ROW_NEW);
    entry_add(list, &m_elapsed, ROW_NEW);
    // A flag of 0 continues the row begun with ROW_NEW, so the elapsed and remaining times stand
    // side by side.
    entry_add(list, &m_remaining, 0);
    entry_add(list, &m_sub, ROW_NEW);
    entry_add(list, &m_further, ROW_NEW);
    entry_add(list, &m_spacer, ROW_NEW);
    entry_add(list, m_abort.get(), 0x1400080);
    controls_arrange_list(ARRANGE_FIT_WINDOW, list);
}

void ProgressWindow::range_push(double scale, double offset)
{
    // Lets a step report 0 to 1 while it fills only part of the whole bar. Each push needs its
    // range_pop when the step ends, or later steps are squeezed into the same part.
    m_ranges.push_back(Range { scale, offset });
}

void ProgressWindow::range_pop()
{
    if (!m_ranges.empty())
        m_ranges.pop_back();
}

double ProgressWindow::range_map(double fraction) const
{
    // The innermost range applies first. With (0.5, 0.5) pushed and then (0.2, 0.4), a fraction of
    // 0.5 becomes 0.5 * 0.2 + 0.4 = 0.5, and then 0.5 * 0.5 + 0.5 = 0.75.
    for (auto range = m_ranges.rbegin(); range != m_ranges.rend(); ++range)
        fraction = fraction * range->scale + range->offset;
    return fraction;
}

bool ProgressWindow::progress_set(double fraction)
{
    if (!main_thread_is_current()) {
        // A worker thread must not touch the controls, so the fraction travels as a 32-bit number
        // in a posted command; 0.5 is sent as 2147483647. It is clamped first, since a negative or
        // NaN value cannot be converted. The ranges are applied later, on the main thread.
        const double clamped = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
        command_post(COMMAND_PROGRESS_SET, os::LParam(uint32_t(clamped * 4294967295.0)));
        return aborted_get();
    }
    fraction = range_map(fraction);
    if (!has_handle()) {
        m_bar.fraction_set(fraction);
        return aborted_get();
    }
    // Once aborted, the display stands still and each call answers true at once, until the caller
    // stops or clears the flag.
    if (aborted_get())
        return true;
    // The pump below can run code that reports progress again. Such a nested call is dropped, not
    // drawn inside the outer one.
    if (m_busy)
        return false;
    const uint32_t now = os::tick_count_get();
    const int32_t flags = m_flags.load();
    // Callers may report far more often than is worth drawing. A call inside the throttle time is
    // skipped, message pump included, unless throttling is off, a text has changed, or the bar
    // reaches its end for the first time.
    if (!(flags & (progress_flags::NO_THROTTLE | progress_flags::REDRAW_NEXT))
        && tick_difference(now, m_last_update) < int32_t(PROGRESS_THROTTLE_MS)
        && !(fraction >= 1.0 && m_bar.fraction_get() < 1.0))
        return aborted_get();
    m_busy = true;
    ++m_redraws;
    m_bar.fraction_set(fraction);
    // A bar without width has not been laid out yet.
    if (m_bar.bounds_get().width() <= 0)
        after_layout();
    m_last_update = now;
    const uint32_t elapsed = now - m_start_tick;
    pane_text_set(m_elapsed, duration_line("Elapsed time: ", elapsed), false);
    // At zero no estimate is possible, so an old one is taken away and its state reset, as at the
    // start of a run.
    if (m_bar.fraction_get() > 0) {
        remaining_update(m_bar.fraction_get(), elapsed);
    } else if (!m_remaining.text_get().is_empty()) {
        m_remaining.text_set("");
        m_remaining_shown = false;
        m_shown_remaining = 0x7FFFFFFF;
        after_layout();
    }
    layout_if_needed();
    if (!(flags & progress_flags::NO_TASKBAR))
        wnd::taskbar_progress_fraction_set(m_bar.fraction_get());
    // Cleared before the pump, so a text changed by a handler in the pump marks the next call for
    // redrawing again.
    m_flags.fetch_and(~progress_flags::REDRAW_NEXT);
    // A click on Abort is handled in here, which is why the flag is read again for the return
    // value.
    wnd::messages_pump();
    if (is_valid(this))
        m_busy = false;
    return aborted_get();
}

void ProgressWindow::remaining_update(double fraction, uint32_t elapsed)
{
    if (m_flags.load() & progress_flags::NO_ESTIMATE)
        return;
    if (fraction <= 0)
        return;
    // The first estimate waits for 5 percent, since earlier ones swing widely, and it is not
    // started at the very end. Once shown it is kept up to date at any fraction above zero.
    if (!m_remaining_shown && (fraction < 0.05 || fraction >= 1.0))
        return;
    // Assumes steady speed: 10000 ms at 0.25 make a total of 40000 and leave 30000.
    const double total = std::ceil(double(elapsed) / fraction);
    // At least one second is shown, and the upper bound keeps the value inside int32 when the
    // fraction is tiny.
    const int32_t estimate = int32_t(std::max(1000.0, std::min(total - double(elapsed), 2.0e9)));
    // Falling estimates are taken at once, rises only from 10 seconds on, so the text does not
    // flicker up and down. With 30000 shown, 35000 is ignored and 40000 is taken.
    if (m_remaining_shown && estimate >= m_shown_remaining
        && int64_t(estimate) < int64_t(m_shown_remaining) + 10000)
        return;
    m_shown_remaining = estimate;
    // Rounded up to whole seconds: 29200 ms reads as 30 seconds.
    m_remaining.text_set(duration_line("Remaining: ", int64_t(std::ceil(estimate / 1000.0)) * 1000).data());
    if (!m_remaining_shown) {
        m_remaining_shown = true;
        // The pane was empty until now and needs its place in the row.
        after_layout();
    }
}

bool ProgressWindow::time_update()
{
    const uint32_t now = os::tick_count_get();
    // Moves the clock on during a step that has no new fraction to report. Unlike progress_set it
    // does not hand over from other threads, so it belongs on the main thread.
    if (!has_handle() || m_busy)
        return aborted_get();
    if (!(m_flags.load() & progress_flags::NO_THROTTLE)
        && tick_difference(now, m_last_update) < int32_t(PROGRESS_THROTTLE_MS))
        return aborted_get();
    m_busy = true;
    m_last_update = now;
    if (m_bar.bounds_get().width() <= 0)
        after_layout();
    const uint32_t elapsed = now - m_start_tick;
    pane_text_set(m_elapsed, duration_line("Elapsed time: ", elapsed), false);
    remaining_update(m_bar.fraction_get(), elapsed);
    layout_if_needed();
    wnd::messages_pump();
    if (is_valid(this))
        m_busy = false;
    return aborted_get();
}

bool ProgressWindow::pane_text_set(StaticEditbox& pane, const String& text, bool wide)
{
    // The same text in the same encoding changes nothing and answers false, which saves the layout
    // and lets the callers skip REDRAW_NEXT.
    if (pane.text_get() == text && pane.wide_is() == wide)
        return false;
    if (wide)
        pane.text_set_wide_units(text.data_wide(), text.length_wide());
    else {
        text.form_expect(TextForm::narrow, CV_TEXT_CALLER);
        pane.text_set(text.data());
    }
    if (has_handle()) {
        pane.invalidate();
        after_layout();
    }
    return true;
}

void ProgressWindow::text_set(const String& text)
{
    // A new text makes the next progress_set draw at once, even within the throttle time.
    if (pane_text_set(m_main, text, false))
        m_flags.fetch_or(progress_flags::REDRAW_NEXT);
}

void ProgressWindow::text_set_wide(const String& text_wide)
{
    if (pane_text_set(m_main, text_wide, true))
        m_flags.fetch_or(progress_flags::REDRAW_NEXT);
}

void ProgressWindow::text_format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const String text = string_format_v(format ? format : "", arguments);
    va_end(arguments);
    text_set(text);
}

void ProgressWindow::subtext_apply(const String& text, bool wide)
{
    if (!main_thread_is_current()) {
        // Another thread queues the text; the window takes it on its next timer tick or at once on the
        // command posted behind it.
        GenericCommand command;
        // Code 9 is the subtext in queue_drain, and the value tells it whether the text is wide.
        command.code = 9;
        command.value = wide ? 1 : 0;
        command.text = text;
        // The text is queued before the command is posted, so the command finds it there.
        m_queue.post(command);
        command_post(wide ? COMMAND_PROGRESS_SUBTEXT_WIDE : COMMAND_PROGRESS_SUBTEXT, 0);
        return;
    }
    if (pane_text_set(m_sub, text, wide))
        m_flags.fetch_or(progress_flags::REDRAW_NEXT);
}

void ProgressWindow::subtext_set(const String& text)
{
    subtext_apply(text, false);
}

void ProgressWindow::subtext_set_wide(const String& text_wide)
{
    subtext_apply(text_wide, true);
}

void ProgressWindow::subtext_format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const String text = string_format_v(format ? format : "", arguments);
    va_end(arguments);
    subtext_set(text);
}

void ProgressWindow::subtext_format_wide(const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const String text = string_format_wide_v(format ? format : u"", arguments);
    va_end(arguments);
    subtext_set_wide(text);
}

bool ProgressWindow::fraction_callback(int64_t done, int64_t total, void* window)
{
    auto* progress = static_cast<ProgressWindow*>(window);
    if (!progress)
        return false;
    // True tells the reporting code to stop. A missing window or an unknown total answers false,
    // and the work goes on without display; 30 of 120 sets 0.25.
    if (progress->aborted_get())
        return true;
    if (total <= 0)
        return false;
    return progress->progress_set(double(done) / double(total));
}

void ProgressWindow::queue_drain()
{
    // progress_set pumps messages, which can bring the timer or a posted command back here. The
    // outer loop takes the remaining entries, so their order is kept.
    if (m_draining)
        return;
    m_draining = true;
    GenericCommand command;
    // Carrying out an entry can pump messages and so close the window; it is checked before the
    // queue is touched again.
    while (is_valid(this) && m_queue.take(command)) {
        switch (command.code) {
        case 1:
            text_set(command.text);
            break;
        case 2:
            text_set_wide(command.text);
            break;
        case 8:
            // The queue carries whole percent: 25 becomes 0.25.
            progress_set(command.value * 0.01);
            break;
        case 9:
            subtext_apply(command.text, command.value != 0);
            break;
        default:
            break;
        }
    }
    if (is_valid(this))
        m_draining = false;
}

bool ProgressWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_ABORT:
        // With CONFIRM_ABORT the user may still resume, and the flag then stays clear. Without it
        // the abort counts at once.
        if ((m_flags.load() & progress_flags::CONFIRM_ABORT)
            && !abort_confirm(owner_get() ? owner_get() : this, nullptr))
            return true;
        aborted_set(true);
        return true;
    case COMMAND_PROGRESS_SET:
        // Now on the main thread, the value passes through the ranges and the throttle like a
        // direct call.
        progress_set(double(uint32_t(argument)) / 4294967296.0);
        return true;
    case COMMAND_PROGRESS_SUBTEXT:
    case COMMAND_PROGRESS_SUBTEXT_WIDE:
        // The command carries no text itself. It empties the whole queue, so a later one may find
        // nothing left.
        queue_drain();
        return true;
    default:
        break;
    }
    return Window::command(id, argument);
}

void ProgressWindow::timer(uint32_t id)
{
    if (id == TIMER_PROGRESS_QUEUE)
        queue_drain();
    else
        Window::timer(id);
}

bool ProgressWindow::close_query(uint32_t flags)
{
    // The caption's close button aborts; with close commands of its own the window's exit also aborts
    // and then closes.
    if (m_flags.load() & progress_flags::OWN_CLOSE) {
        aborted_set(true);
        return Window::close_query(flags);
    }
    command_post(COMMAND_ABORT, 0);
    // The window stays until the code that runs the operation closes it.
    return false;
}

void ProgressWindow::on_close()
{
    // The timer goes first, so no tick drains the queue into a closing window.
    timer_kill(TIMER_PROGRESS_QUEUE);
    if (!(m_flags.load() & progress_flags::NO_TASKBAR))
        wnd::taskbar_progress_state_set(0);
    Window::on_close();
}

// ---- The current progress window ----

ProgressWindow* progress_window_open(
    WindowBase* owner, const String& caption, const String& text, CommandImage* icon, int32_t flags)
{
    // Only one progress window is current at a time; opening another closes the one before.
    progress_window_close();
    g_progress = new ProgressWindow;
    if (icon)
        g_progress->icon_set(icon);
    g_progress->open(owner, caption, text, flags, String());
    return g_progress;
}

uint32_t progress_window_close()
{
    ProgressWindow* window = g_progress;
    if (!window)
        return 0;
    // Cleared first, so that code running during the close sees no current window and cannot
    // delete it twice.
    g_progress = nullptr;
    // Read before the delete. The caller gets the run time in milliseconds, or 0 when there was no
    // window.
    const uint32_t elapsed = window->elapsed_get();
    if (window->has_handle())
        (void)window->close(CLOSE_FORCED | CLOSE_NO_FADE);
    delete window;
    return elapsed;
}

ProgressWindow* progress_window_get()
{
    return g_progress;
}

bool progress_window_update(double fraction)
{
    // Without a window the answer is false, so the same working code runs with or without a
    // progress display.
    return g_progress ? g_progress->progress_set(fraction) : false;
}

bool progress_window_fraction(int64_t done, int64_t total)
{
    return g_progress ? ProgressWindow::fraction_callback(done, total, g_progress) : false;
}

bool progress_window_update_confirm(double fraction, const char* question)
{
    if (!g_progress)
        return false;
    // An abort that was already recorded is final here and is not asked about again.
    if (g_progress->aborted_get()) {
        g_progress->progress_set(fraction);
        return true;
    }
    if (!g_progress->progress_set(fraction))
        return false;
    // The flag was raised during this update, so the user is asked now.
    if (abort_confirm(g_progress, question))
        return true;
    // Resume takes the abort back, or the next update would report it again. The question ran a
    // message loop, so the window may be gone by now.
    if (g_progress)
        g_progress->aborted_set(false);
    return false;
}

bool progress_window_aborted_get()
{
    return g_progress && g_progress->aborted_get();
}

void progress_window_aborted_set(bool aborted)
{
    if (g_progress)
        g_progress->aborted_set(aborted);
}

void progress_window_text_set(const String& text)
{
    if (g_progress)
        g_progress->text_set(text);
}

void progress_window_subtext_set(const String& text)
{
    if (g_progress)
        g_progress->subtext_set(text);
}

void progress_window_subtext_set_wide(const String& text_wide)
{
    if (g_progress)
        g_progress->subtext_set_wide(text_wide);
}

void progress_window_subtext_format(const char* format, ...)
{
    // Leaves before formatting, so calls without a window cost next to nothing.
    if (!g_progress)
        return;
    va_list arguments;
    va_start(arguments, format);
    const String text = string_format_v(format ? format : "", arguments);
    va_end(arguments);
    g_progress->subtext_set(text);
}
