// The toolbar's host window: opening on an owner, placing, the repeat timer, input and painting.

#include "framework/dialogs/bars/toolbar_window.h"

#include "framework/controls/balloon_request.h"
#include "framework/dialogs/bars/customize_toolbar_dialog.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/messages.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/window_class.h"

#include <algorithm>
#include <string>

namespace {

// The control font, or the label font: the control font at the size whose height is a quarter of the
// item height.
FontSpec toolbar_font(bool label, int32_t item_height)
{
    FontSpec spec;
    control_font_spec_fill(spec);
    if (label)
        spec.size = toolbar_label_points(item_height);
    return spec;
}

// An interface colour by its key, so the table's order is nobody's business here.
Color interface_color_by_key(const char* key, Color fallback)
{
    // The loop has no upper bound of its own: the null entry after the last index ends it. Entries
    // without a key are skipped, the keys are compared by content, and the first match wins.
    for (int32_t i = 0;; ++i) {
        const InterfaceColorEntry* entry = interface_color_entry_get(i);
        if (entry == nullptr)
            return fallback;
        if (entry->key != nullptr && std::string_view(entry->key) == key)
            return interface_color_get(i);
    }
}

} // namespace

// The toolbar's link to its window: Toolbar calls these overrides when it needs a timer, a
// repaint, a menu or a text measure. The window owns the Host through m_toolbar, so the reference
// back stays valid for as long as the Host lives. Overrides that need a window handle check for
// one first, since a toolbar can be filled before its window is opened.
class ToolbarWindow::Host : public Toolbar {
public:
    explicit Host(ToolbarWindow& window)
        : m_window(window)
    {
    }
    void timer_start() override
    {
        // The period is worked out anew from the items at each start, so a changed repeat interval
        // counts from the next start on.
        if (m_window.has_handle())
            m_window.timer_set(static_cast<uint32_t>(m_window.timer_period()), TIMER_REPEAT);
    }
    void timer_stop() override
    {
        if (m_window.has_handle())
            m_window.timer_kill(TIMER_REPEAT);
    }
    void relayout_request() override
    {
        // The request is posted instead of carried out here. It comes back through
        // ToolbarWindow::command as COMMAND_REPAINT, which invalidates, and paint then lays the
        // items out again if the layout is still dirty. Several requests before that paint
        // therefore cost one layout.
        if (m_window.has_handle() && !m_window.is_minimized())
            m_window.command_post(COMMAND_REPAINT, 0);
    }
    void command_execute(int32_t command) override
    {
        // The owner is offered the command first, and its true result ends the matter.
        WindowBase* owner = m_window.m_owner_window;
        if (owner != nullptr && WindowBase::is_valid(owner) && owner->command(command, 0))
            return;
        // The qualified call passes over ToolbarWindow::command on purpose: that override would
        // hand the id to the toolbar again and could offer it to the owner a second time.
        m_window.WindowBase::command(command, 0);
    }
    Window* control_host() override { return &m_window; }
    int32_t text_width_measure(const String& text, bool label) override
    {
        if (text.is_empty())
            return 0;
        // Measuring uses the screen's canvas, so it works before the window has a handle. The font
        // is built by the same function that paint uses, at the same item height, so the measured
        // width fits the words drawn later. A failed push must not be popped.
        Canvas& canvas = screen_canvas_get();
        const bool pushed = canvas.font_push(toolbar_font(label, item_height()), true) != nullptr;
        const Size size = canvas.text_size_gdi_get(text.data(), text.length());
        if (pushed)
            canvas.font_pop();
        return size.width;
    }
    void item_repaint(int32_t index) override
    {
        // The index only tells a real item from a negative "none"; the whole window is
        // invalidated, not just the item's rectangle.
        if (index >= 0 && m_window.has_handle())
            m_window.invalidate();
    }
    bool balloon_show(int32_t index, const String& title, const String& caption, const String& help) override
    {
        const BalloonHelpHooks& hooks = balloon_help_hooks_get();
        const ToolItem* item = item_at(index);
        // False means that no balloon was asked for, either because no hook is installed or
        // because the index has no item.
        if (hooks.take == nullptr || item == nullptr)
            return false;
        BalloonHelpRequest request;
        // The rectangles stay in this window's client coordinates, with the window given as the
        // request's owner. menu_open below differs: it converts to screen coordinates.
        request.target = item->rect;
        request.placement = item->rect;
        request.title = title;
        request.text = caption;
        request.extra = help;
        request.owner = &m_window;
        return hooks.take(request);
    }
    int32_t menu_open(int32_t index) override
    {
        const ToolItem* item = item_at(index);
        if (item == nullptr || !item->menu || !m_window.has_handle())
            return 0;
        // The item's rectangle is relative to the client area while the popup needs a screen
        // position. With the client origin at 300, 200, an item from 10, 2 to 34, 26 gives an
        // anchor from 310, 202 to 334, 226.
        const Point origin = m_window.client_origin_screen_get();
        const Rect anchor(item->rect.left + origin.x, item->rect.top + origin.y, item->rect.right + origin.x,
            item->rect.bottom + origin.y);
        WindowBase* owner = m_window.m_owner_window;
        WindowBase& shower = (owner != nullptr && WindowBase::is_valid(owner)) ? *owner : m_window;
        const MenuOption* chosen = shower.menu_popup_below(anchor, item->menu.get(), 0, nullptr);
        // The chosen id is returned to the caller, not run here; 0 stands for a menu closed
        // without a choice, as well as for an item that has no menu.
        return chosen != nullptr ? chosen->command_id : 0;
    }
    bool balloon_showing() override
    {
        const BalloonHelpHooks& hooks = balloon_help_hooks_get();
        return hooks.shown_for != nullptr && hooks.shown_for(nullptr);
    }

private:
    ToolbarWindow& m_window;
};

// The Host is built before the fields declared after m_toolbar, such as m_owner_window, have their
// values. Its constructor may therefore store the reference but must not read the window through
// it.
ToolbarWindow::ToolbarWindow()
    : m_toolbar(std::make_unique<Host>(*this))
{
    class_name_set(TOOLBAR_WINDOW_CLASS);
}

ToolbarWindow::~ToolbarWindow() = default;

bool ToolbarWindow::attach(WindowBase* owner, int32_t top)
{
    if (owner == nullptr || !WindowBase::is_valid(owner))
        return false;
    // This comparison needs the old owner, so it comes before the assignment below. An open window
    // is a child of the previous owner and is destroyed, to be opened again under the new one.
    // Attaching again to the same owner keeps the handle and just records the new top, which takes
    // effect at the next place().
    if (m_owner_window != owner && has_handle())
        handle_destroy();
    m_owner_window = owner;
    m_top = top;
    parent_set(owner);
    // The class must exist under the name set in the constructor before open() creates a window of
    // it; the check lets several toolbars share one registration.
    if (!window_class_is_registered(TOOLBAR_WINDOW_CLASS))
        window_class_register(window_procedure, TOOLBAR_WINDOW_CLASS, {}, CLASS_STYLE_DEFAULT);
    if (has_handle())
        return true;
    return open(OPEN_CHILD);
}

void ToolbarWindow::item_controls_show(bool show)
{
    for (int32_t i = 0; i < m_toolbar->item_count(); ++i)
        if (Control* control = m_toolbar->item_at(i)->control.get())
            control->shown_set(show);
}

void ToolbarWindow::layout_rows()
{
    // The base pass runs first, so the places taken from the items below have the last word.
    Window::layout_rows();
    // Unchanged places return at once; a control waiting for its layout (a drop-down whose first
    // entries bring its list button) is laid out there again. Items not placed yet have no place.
    for (int32_t i = 0; i < m_toolbar->item_count(); ++i) {
        const ToolItem* item = m_toolbar->item_at(i);
        if (Control* control = item->control.get(); control && item->rect.is_valid())
            control->rect_set(item->rect);
    }
}

void ToolbarWindow::show_all()
{
    if (has_handle())
        show(true);
    // The controls' shown state is set even without a handle, so it is already right when the
    // window is opened later.
    item_controls_show(true);
}

void ToolbarWindow::hide_all()
{
    if (has_handle())
        show(false);
    item_controls_show(false);
    // The owner is repainted because the hidden toolbar uncovers a strip of it.
    if (m_owner_window != nullptr && WindowBase::is_valid(m_owner_window))
        m_owner_window->invalidate();
}

int32_t ToolbarWindow::place(int32_t width)
{
    // A return of 0 tells the caller to reserve no room. It does not hide a window that is already
    // visible; hide_all does that.
    if (!displayed || m_owner_window == nullptr || !WindowBase::is_valid(m_owner_window)
        || m_owner_window->is_minimized() || !has_handle())
        return 0;
    // The width is kept for paint, which lays out again by itself when the layout is dirty, and is
    // held at 1 or more so that the layout never gets an empty row.
    m_width = std::max(1, width);
    // The height is passed as 0 because it is a result: calcs arranges the items for the width,
    // and toolbar_height is read only afterwards.
    m_toolbar->calcs(Rect(0, 0, m_width, 0), metrics_measure());
    const int32_t height = m_toolbar->toolbar_height();
    // The window goes above its siblings without taking the activation, so placing it does not
    // disturb what the user is typing into.
    os::window_position_set(handle_get(), os::HWND_TOP, 0, m_top, m_width, height, os::SWP_NOACTIVATE);
    show_all();
    return height;
}

ToolbarMetrics ToolbarWindow::metrics_measure()
{
    return toolbar_metrics_measure(m_toolbar->has_labels(), control_height_get(), gap_get());
}

int32_t ToolbarWindow::timer_period() const
{
    int32_t period = 150;
    for (int32_t i = 0; i < m_toolbar->item_count(); ++i) {
        // An interval of 0 or less does not count. Intervals of 0, 400 and 50 give a period of 50;
        // 400 alone leaves it at 150, so the timer may fire more often than an item repeats.
        const int32_t interval = m_toolbar->item_at(i)->repeat_interval;
        if (interval > 0)
            period = std::min(period, interval);
    }
    return period;
}

bool ToolbarWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_REPAINT) {
        invalidate();
        return true;
    }
    // The toolbar gets the id before the customize and owner branches, so what it handles itself
    // goes no further.
    if (m_toolbar->command_handle(id))
        return true;
    // The dialog is run here only for a toolbar that may be customized; otherwise the same id
    // falls through to the owner below.
    if (id == Toolbar::COMMAND_CUSTOMIZE && m_toolbar->customizable && !m_toolbar->no_customization) {
        CustomizeToolbarDialog dialog;
        dialog.run(m_owner_window != nullptr ? m_owner_window : this, *m_toolbar);
        return true;
    }
    // The toolbar's own commands belong to the owner that shows it.
    if ((id == Toolbar::COMMAND_CUSTOMIZE || id == Toolbar::COMMAND_CUSTOMIZE_REQUEST
            || id == COMMAND_DISPLAY_TOGGLE)
        && m_owner_window != nullptr && WindowBase::is_valid(m_owner_window))
        return m_owner_window->command(id, argument);
    return Window::command(id, argument);
}

void ToolbarWindow::timer(uint32_t id)
{
    if (id != TIMER_REPEAT) {
        Window::timer(id);
        return;
    }
    // The toolbar decides when repeating is over: a false tick stops the timer, and timer_start or
    // a mouse move over an item sets it again.
    if (!m_toolbar->tick(os::clock_get().now_ms()))
        timer_kill(TIMER_REPEAT);
}

void ToolbarWindow::paint(Canvas& canvas, const Rect& area)
{
    // A relayout request merely invalidates, so a dirty layout is brought up to date here, before
    // any rectangle is read. The window itself keeps its size until the next place().
    if (m_toolbar->layout_dirty())
        m_toolbar->calcs(Rect(0, 0, std::max(1, m_width), 0), metrics_measure());
    const Color background = interface_color_by_key("ToolbarBackground", 0xFAECE9);
    const Color text = interface_color_by_key("ToolbarText", 0x000000);
    const Color highlight = interface_color_by_key("HighlightBackground", 0xFFDDC6);
    rect_fill(canvas, Rect(0, 0, m_width - 1, m_toolbar->toolbar_height() - 1), background);
    for (int32_t index : m_toolbar->display_order()) {
        ToolItem& item = *m_toolbar->item_at(index);
        if (!item.is_placed() || (item.flags & ToolItem::HIDDEN))
            continue;
        // Item rectangles end one past their last column and row, while the fills and borders here
        // take the last ones themselves: an item from 10 to 34 is filled from 10 to 33. The text
        // areas below add the one back.
        const Rect r(item.rect.left, item.rect.top, item.rect.right - 1, item.rect.bottom - 1);
        if ((item.flags & ToolItem::CHECKED) || m_toolbar->pressed_item() == index)
            rect_fill(canvas, r, highlight);
        if (item.level > 0) {
            // The level is a share of the height, filled from the bottom up and capped at 1. With
            // top 0, bottom 40 and level 0.25 the fill starts at row 30.
            const int32_t top
                = r.bottom - static_cast<int32_t>((r.bottom - r.top) * std::min(1.0, item.level));
            rect_fill(canvas, Rect(r.left, top, r.right, r.bottom), highlight);
        }
        const bool label = m_toolbar->has_labels() && item.kind == ToolItem::KIND_BUTTON
            && !(item.flags & ToolItem::NO_LABEL);
        const String& label_words = item.label.is_empty() ? item.caption : item.label;
        const std::string label_text(label_words.data(), static_cast<size_t>(label_words.length()));
        // Without a label this stays npos, so a line break in the caption of an unlabelled item
        // has no effect on the layout.
        const size_t line_break = label ? label_text.find('\n') : std::string::npos;
        // A label of two lines takes the lower half of the button, one line the lower quarter; the
        // picture (its square drawn up to and with its bottom row) ends on the row above.
        Rect image_rect = r;
        // Multiplying before dividing keeps the rounding small. For rows 0 to 39 the label starts
        // at row 29 with one line and at row 19 with two, and the picture's bottom is then 28 or
        // 18.
        const int32_t label_top = r.top + (r.bottom - r.top) * (line_break != std::string::npos ? 2 : 3) / 4;
        if (label)
            image_rect.bottom = label_top - 1;
        if (item.image) {
            const double brightness = (item.flags & ToolItem::DISABLED) ? 0.5 : 1.0;
            // The picture is the largest square that fits, centred across and set against the top.
            // In a space 59 wide and 28 high the side is 28 and the left edge 15.
            const int32_t side
                = std::min(image_rect.right - image_rect.left, image_rect.bottom - image_rect.top);
            const int32_t left = (image_rect.left + image_rect.right - side) / 2;
            image_draw(canvas, *item.image, Rect(left, image_rect.top, left + side, image_rect.top + side),
                IMAGE_DRAW_TRANSPARENT, 2, brightness);
        }
        if (item.kind == ToolItem::KIND_BUTTON && item.glyph != 0) {
            // A glyph is drawn in the text colour (half way to the background when disabled), a fifth of
            // its square left free round it.
            Color ink = text;
            if (item.flags & ToolItem::DISABLED)
                ink.mix_set(text, background, 0.5f);
            const int32_t side
                = std::min(image_rect.right - image_rect.left, image_rect.bottom - image_rect.top);
            // With a side of 28 the inset is 5, which leaves a glyph square of 18.
            const int32_t left = (image_rect.left + image_rect.right - side) / 2, inset = side / 5;
            (void)glyph_draw(canvas, item.glyph,
                Rect(
                    left + inset, image_rect.top + inset, left + side - inset, image_rect.top + side - inset),
                ink);
        }
        if (item.kind == ToolItem::KIND_BUTTON && !m_toolbar->has_labels()
            && (item.flags & ToolItem::DROPDOWN_ARROW)) {
            // The arrow takes a strip at the right edge, a third of the item height wide: at a
            // height of 24 it is 8 wide and starts 8 rows below the top.
            const int32_t arrow = m_toolbar->item_height() / 3;
            (void)glyph_draw(canvas, GLYPH_ARROW_DOWN,
                Rect(r.right - arrow, r.top + arrow, r.right, r.bottom - arrow), text);
        }
        // The String() branch makes the whole expression a temporary, which this reference keeps
        // alive to the end of the loop body. An unlabelled button gets empty words and so skips
        // the text drawing.
        const String& words = item.kind == ToolItem::KIND_TEXT ? item.text
            : label ? (item.label.is_empty() ? item.caption : item.label)
                    : String();
        if (!words.is_empty()) {
            const bool pushed
                = canvas.font_push(toolbar_font(label, m_toolbar->item_height()), false) != nullptr;
            const Color previous = canvas.text_color_set(text);
            // This area hides the parameter of the same name inside this block only; the
            // Window::paint call at the end still gets the area to be painted.
            const Rect area = label ? Rect(r.left, label_top, r.right + 1, r.bottom + 1)
                                    : Rect(r.left, r.top, r.right + 1, r.bottom + 1);
            if (line_break == std::string::npos) {
                canvas.text_draw(
                    area, words.data(), TEXT_CENTER | TEXT_CENTER_VERTICAL, words.length(), nullptr);
            } else {
                // The first line break splits the label and is itself dropped. An area from 19 to
                // 40 has its middle at 29, so the lines take rows 19 to 29 and 29 to 40.
                const int32_t middle = (area.top + area.bottom) / 2;
                const std::string first = label_text.substr(0, line_break),
                                  second = label_text.substr(line_break + 1);
                canvas.text_draw(Rect(area.left, area.top, area.right, middle), first.c_str(),
                    TEXT_CENTER | TEXT_CENTER_VERTICAL, static_cast<int32_t>(first.size()), nullptr);
                canvas.text_draw(Rect(area.left, middle, area.right, area.bottom), second.c_str(),
                    TEXT_CENTER | TEXT_CENTER_VERTICAL, static_cast<int32_t>(second.size()), nullptr);
            }
            canvas.text_color_set(previous);
            if (pushed)
                canvas.font_pop();
        }
        // The hot item's frame comes last so that the fills, the picture and the words cannot
        // cover it.
        if (index == m_toolbar->hot_item())
            border_fill(canvas, r, text, 1);
    }
    // The embedded controls (check boxes, drop-down lists, sliders) go over the toolbar's background.
    Window::paint(canvas, area);
}

void ToolbarWindow::mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags)
{
    // The menu opens on the release; a right press falls through to the base class.
    if (button == MouseButton::Right && !down && has_handle()) {
        // The toolbar's context menu: its options, shown at the pointer; the choice runs as a command.
        Menu menu;
        m_toolbar->context_menu_options(menu);
        const Point origin = client_origin_screen_get();
        const Point at { point.x + origin.x, point.y + origin.y };
        if (const MenuOption* chosen = menu_popup(&at, Rect(), &menu, 0, nullptr))
            if (chosen->command_id > 0)
                command(chosen->command_id, 0);
        return;
    }
    if (button != MouseButton::Left) {
        Window::mouse_button(button, down, point, flags);
        return;
    }
    const Point at { point.x, point.y };
    // The press is stamped from the same clock that timer() passes to tick, so the toolbar can
    // compare the two times.
    const bool changed
        = down ? m_toolbar->mouse_press(at, os::clock_get().now_ms()) : m_toolbar->mouse_release(at);
    // A release repaints even when nothing changed, because the pressed item's highlight has to
    // go; a press repaints only on a change.
    if (changed || !down)
        invalidate();
}

void ToolbarWindow::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    const int32_t hot = m_toolbar->item_at_point(Point { x, y });
    // A negative index is passed on too: it tells the toolbar that the pointer is over no item,
    // just as mouse_leave does with -1.
    m_toolbar->hover_update(hot);
    if (hot >= 0 && has_handle())
        timer_set(static_cast<uint32_t>(timer_period()), TIMER_REPEAT);
    Window::mouse_move(x, y, flags);
}

void ToolbarWindow::mouse_leave()
{
    m_toolbar->hover_update(-1);
    Window::mouse_leave();
}

void ToolbarWindow::wheel_vertical(int32_t notches, os::Point point, uint32_t flags)
{
    // Both modifiers are masked but only Ctrl may be set, so Ctrl+Shift and the plain wheel go to
    // the base class.
    const bool ctrl_only = (flags & (os::MK_CONTROL | os::MK_SHIFT)) == os::MK_CONTROL;
    if (ctrl_only) {
        m_toolbar->wheel(notches, true);
        return;
    }
    Window::wheel_vertical(notches, point, flags);
}

void ToolbarWindow::checkbox_changed(Control* control, bool checked)
{
    // The toolbar is asked first whether it deals with the control; the base class hears of the
    // change only if it does not.
    if (!m_toolbar->control_item_changed(control))
        Window::checkbox_changed(control, checked);
}

void ToolbarWindow::dropdown_choice_changed(Control* control, int32_t choice)
{
    if (!m_toolbar->control_item_changed(control))
        Window::dropdown_choice_changed(control, choice);
}

void ToolbarWindow::scrollbar_changed(ScrollbarControl* control, int32_t value)
{
    if (m_owner_window != nullptr && WindowBase::is_valid(m_owner_window))
        if (auto* owner = dynamic_cast<Window*>(m_owner_window)) {
            owner->scrollbar_changed(control, value);
            return;
        }
    Window::scrollbar_changed(control, value);
}

bool ToolbarWindow::key_char(int32_t key, uint32_t modifiers)
{
    // The modifiers are not tested, so Shift+F1 goes to the owner as well. The owner's answer is
    // final: a false result is returned without trying the base class.
    if (key >= key_function(1) && key <= key_function(12) && m_owner_window != nullptr
        && WindowBase::is_valid(m_owner_window))
        return m_owner_window->key_char(key, modifiers);
    return Window::key_char(key, modifiers);
}
