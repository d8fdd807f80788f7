#include "framework/interface_editor/interface_preview_windows.h"

#include "framework/drawing/glyph_table.h"
#include "framework/interface_editor/interface_preview.h"
#include "framework/os/window/window_system.h"
#include "framework/window/window_class.h"
#include "framework/window/window_frame.h"

#include <algorithm>

namespace {

// The skin's colour indices a frame, the toolbar and the balloon select.
enum : int32_t {
    WINDOW_BORDER_ACTIVE = 2,
    WINDOW_BORDER_INACTIVE = 3,
    CAPTION_BACKGROUND_ACTIVE = 4,
    CAPTION_BACKGROUND_INACTIVE = 5,
    CAPTION_TEXT_ACTIVE = 6,
    CAPTION_TEXT_INACTIVE = 7,
    BALLOON_BACKGROUND = 15,
    BALLOON_TEXT = 16,
    FRAME_BUTTON_BACKGROUND = 23,
    FRAME_BUTTON_TEXT = 24,
    TOOLBAR_BACKGROUND = 30,
    TOOLBAR_TEXT = 31,
    CAPTION_BUTTON_BACKGROUND = 50,
    CAPTION_BUTTON_TEXT = 51,
    EXIT_BACKGROUND = 66,
    EXIT_FOREGROUND = 67,
    MENU_BAR_BACKGROUND = 28,
    MENU_BAR_TEXT = 29,
    BALLOON_HOTKEY = 83,
};

// The toolbar's buttons: a group of three, the third pressed, and a group of four.
constexpr int32_t TOOLBAR_BUTTONS = 7;
constexpr GlyphId TOOLBAR_GLYPHS[TOOLBAR_BUTTONS] = { GLYPH_PLUS, GLYPH_MINUS, GLYPH_SQUARE_ROOT,
    GLYPH_ARROW_LEFT, GLYPH_ARROW_UP, GLYPH_ARROW_RIGHT, GLYPH_ARROW_DOWN };
constexpr int32_t TOOLBAR_FIRST_GROUP = 3;
constexpr int32_t TOOLBAR_PRESSED = 2;
// The commands of the buttons: never run, the toolbar keeps its clicks.
constexpr int32_t TOOLBAR_COMMAND_FIRST = 11000;

} // namespace

PreviewFrameClick preview_frame_click(int32_t window_number, bool caption_active, int32_t zone)
{
    switch (zone) {
    case FRAME_ZONE_CAPTION:
        return { caption_active ? std::vector<int32_t> { CAPTION_BACKGROUND_ACTIVE, CAPTION_TEXT_ACTIVE }
                                : std::vector<int32_t> { CAPTION_BACKGROUND_INACTIVE, CAPTION_TEXT_INACTIVE },
            false };
    case FRAME_ZONE_CLOSE:
        return { { EXIT_BACKGROUND, EXIT_FOREGROUND }, false };
    case FRAME_ZONE_MAXIMIZE:
    case FRAME_ZONE_MINIMIZE:
    case FRAME_ZONE_ENLARGE:
    case FRAME_ZONE_SHRINK:
        return { { CAPTION_BUTTON_BACKGROUND, CAPTION_BUTTON_TEXT }, false };
    case FRAME_ZONE_MENU_BAR:
        // The first window's sample menu bar: its colours, and no menu opens.
        return { { MENU_BAR_BACKGROUND, MENU_BAR_TEXT }, false };
    case FRAME_ZONE_MENU_BAR_LEFT:
    case FRAME_ZONE_MENU_BAR_RIGHT:
        // The menu bar's scroll arrows: the button colours, and the arrow scrolls as it always does.
        return { { FRAME_BUTTON_BACKGROUND, FRAME_BUTTON_TEXT }, true };
    case FRAME_ZONE_NONE:
    case FRAME_ZONE_CLIENT:
    case FRAME_ZONE_TOP:
    case FRAME_ZONE_TOP_LEFT:
    case FRAME_ZONE_TOP_RIGHT:
    case FRAME_ZONE_BOTTOM:
    case FRAME_ZONE_BOTTOM_LEFT:
    case FRAME_ZONE_BOTTOM_RIGHT:
    case FRAME_ZONE_LEFT:
    case FRAME_ZONE_RIGHT:
        return { { window_number == 1 ? WINDOW_BORDER_ACTIVE : WINDOW_BORDER_INACTIVE }, false };
    default:
        // The icon and anything else: the frame's own handling.
        return { {}, true };
    }
}

// ---- The host ----

PreviewHostWindow::PreviewHostWindow()
{
    if (!window_class_is_registered(WINDOWED_CONTROL_CLASS))
        (void)window_class_register(window_procedure, WINDOWED_CONTROL_CLASS, {}, CLASS_STYLE_DEFAULT);
    class_name_set(WINDOWED_CONTROL_CLASS);
}

bool PreviewHostWindow::wheel_offer_vertical(int32_t notches, os::Point screen, uint32_t)
{
    // The wheel over a sample window scrolls the preview, before any sample could take it.
    return wheel_turned && has_handle() && os::window_rect_get(handle_get()).contains(screen)
        && wheel_turned(notches);
}

// ---- A place for a window ----

int32_t WindowSlotControl::width_preferred_get()
{
    return width_get ? width_get() : 0;
}

int32_t WindowSlotControl::width_maximum_get()
{
    const int32_t width = width_get ? width_get() : 0;
    return width > 0 ? width : Control::width_maximum_get();
}

int32_t WindowSlotControl::height_preferred_get(int32_t width)
{
    return height_get ? height_get(width) : Control::height_preferred_get(width);
}

void WindowSlotControl::layout()
{
    Control::layout();
    if (place && visible_get())
        place(bounds_get());
}

// ---- The toolbar ----

PreviewToolbarWindow::PreviewToolbarWindow(InterfacePreviewWindow& preview)
    : m_preview(preview)
{
    title_set(String("Toolbar"));
    Toolbar& bar = toolbar();
    for (int32_t i = 0; i < TOOLBAR_BUTTONS; ++i) {
        uint32_t flags = 0;
        if (i == TOOLBAR_FIRST_GROUP - 1)
            flags |= ToolItem::GAP_AFTER;
        if (i == TOOLBAR_PRESSED)
            flags |= ToolItem::CHECKED;
        (void)bar.button_add_glyph(
            TOOLBAR_GLYPHS[i], TOOLBAR_COMMAND_FIRST + 1 + i, 0, String(), String(), flags);
    }
}

std::vector<int32_t> PreviewToolbarWindow::candidates()
{
    return { TOOLBAR_BACKGROUND, TOOLBAR_TEXT };
}

void PreviewToolbarWindow::mouse_button(MouseButton button, bool down, os::Point, uint32_t)
{
    if (button == MouseButton::Left && down)
        (void)m_preview.select(candidates());
}

void PreviewToolbarWindow::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    Window::mouse_move(x, y, flags);
}

void PreviewToolbarWindow::mouse_leave()
{
    Window::mouse_leave();
}

void PreviewToolbarWindow::wheel_vertical(int32_t, os::Point, uint32_t) { }

// ---- The balloon ----

PreviewBalloonWindow::PreviewBalloonWindow(InterfacePreviewWindow& preview)
    : m_preview(preview)
{
    texts_set(String("Title"), String("This is balloon help."), String("Hotkey"));
    mode_set(BALLOON_MODE_FULL);
}

std::vector<int32_t> PreviewBalloonWindow::candidates()
{
    return { BALLOON_BACKGROUND, BALLOON_TEXT, BALLOON_HOTKEY };
}

bool PreviewBalloonWindow::show_at(Point at)
{
    if (!m_preview.has_handle())
        return false;
    if (!has_handle()) {
        WindowCreateOptions options;
        options.class_name = BALLOON_HELP_CLASS;
        options.style = os::WS_CHILD;
        options.size = { 1, 1 };
        options.parent = m_preview.handle_get();
        if (!create(options))
            return false;
    }
    // The tail points up at a spot just above the balloon's left part.
    target_set(Rect(at.x, at.y - 8, at.x + 24, at.y - 1));
    return show_for(&m_preview, Rect(at.x, at.y, at.x, at.y), BALLOON_AT_POINT | BALLOON_TITLE_ALWAYS);
}

void PreviewBalloonWindow::mouse_button(MouseButton button, bool down, os::Point, uint32_t)
{
    if (button == MouseButton::Left && down)
        (void)m_preview.select(candidates());
}

// ---- The sample windows' frames and window samples ----

bool InterfacePreviewWindow::nc_left_down(os::Point point)
{
    const PreviewFrameClick click
        = preview_frame_click(m_number, state_has(WINDOW_STATE_CAPTION_ACTIVE), hit_test(point));
    (void)select(click.candidates);
    return click.passes ? DialogWindow::nc_left_down(point) : true;
}

void InterfacePreviewWindow::nc_double_click(os::Point screen)
{
    if (!has_handle())
        return;
    const os::Rect rect = os::window_rect_get(handle_get());
    const int32_t zone = hit_test({ screen.x - rect.left, screen.y - rect.top });
    const PreviewFrameClick click
        = preview_frame_click(m_number, state_has(WINDOW_STATE_CAPTION_ACTIVE), zone);
    (void)select(click.candidates);
    if (click.passes)
        DialogWindow::nc_double_click(screen);
}

void InterfacePreviewWindow::toolbar_sample_add()
{
    m_toolbar = std::make_unique<PreviewToolbarWindow>(*this);
    auto* slot = new WindowSlotControl();
    slot->name_set("Toolbar");
    slot->height_get = [this](int32_t width) {
        Toolbar& bar = m_toolbar->toolbar();
        bar.calcs(Rect(0, 0, std::max(1, width), 0), m_toolbar->metrics_measure());
        return bar.toolbar_height();
    };
    // Edge to edge, as a window's toolbar lies.
    slot->place = [this](const Rect& bounds) {
        if (!has_handle() || !m_toolbar->attach(this, bounds.top))
            return;
        (void)m_toolbar->place(client_size_get().width);
    };
    builder_get().control_add(slot, ROW_NEW);
}

void InterfacePreviewWindow::balloon_sample_add()
{
    m_balloon = std::make_unique<PreviewBalloonWindow>(*this);
    auto* slot = new WindowSlotControl();
    slot->name_set("Balloon help");
    // Until the balloon has been measured, room for its title, text, hotkey and tail.
    slot->height_get = [this](int32_t) {
        const int32_t measured = m_balloon->measured_get().height;
        return measured > 0 ? measured : 4 * control_height_get();
    };
    slot->width_get = [this]() { return m_balloon->measured_get().width; };
    slot->place = [this](const Rect& bounds) {
        const int32_t before = m_balloon->measured_get().height;
        if (!m_balloon->show_at(Point { bounds.left, bounds.top }))
            return;
        // Measured for the first time, or anew after a change of its fonts: the rows make room for it.
        if (m_balloon->measured_get().height != before)
            relayout();
    };
    builder_get().control_add(slot, ROW_NEW);
}
