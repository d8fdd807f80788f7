#pragma once
// BarDrawerControl: a drawer whose tabs stand in one bar that scrolls sideways with two arrow buttons
// when they do not fit, with a row of icon buttons at the bar's right end, and an optional slide of
// the folder panels when the open folder changes.
//
// Scrolling: pressing an arrow scrolls one step at once; held, it repeats after ARROW_DELAY_MS and
// then every ARROW_REPEAT_MS while the pointer stays on the arrow. The repeats run on the control's
// tick and are counted from the window system's clock, so a late tick catches up the steps it missed.

#include "framework/dialogs/bars/drawer.h"

#include <cstdint>
#include <memory>
#include <vector>

class ButtonControl;

// One icon button of the bar; a hidden icon takes no room.
struct BarDrawerIcon {
    std::unique_ptr<ButtonControl> button;
    bool hidden = false;
};

// Which arrow of the bar is held or under the pointer.
enum BarArrowState : int32_t {
    BAR_ARROW_NONE = 0,
    BAR_ARROW_LEFT_HELD = 2,
    BAR_ARROW_RIGHT_HELD = 3,
    BAR_ARROW_LEFT_HOT = 10,
    BAR_ARROW_RIGHT_HOT = 11,
};

class BarDrawerControl : public DrawerControl {
public:
    static constexpr uint32_t ARROW_DELAY_MS = 190;
    static constexpr uint32_t ARROW_REPEAT_MS = 70;
    static constexpr int32_t SLIDE_MS = 100;

    BarDrawerControl();
    ~BarDrawerControl() override;

    // Appends an icon button at the bar's right end (the drawer owns it); its index.
    int32_t icon_add(std::unique_ptr<ButtonControl> button);
    void icon_hidden_set(int32_t index, bool hidden);
    int32_t icon_count() const { return static_cast<int32_t>(m_icons.size()); }
    ButtonControl* icon_get(int32_t index) const;

    bool overflow_get() const { return m_overflow; }
    int32_t scroll_offset_get() const { return m_scroll_offset; }
    int32_t max_scroll_get() const { return m_max_scroll; }
    // One scroll step: 1.7 control-font sizes, at least a pixel.
    int32_t scroll_step_get() const;
    // Scrolls the tabs (clamped to 0 .. max_scroll_get()).
    void scroll_set(int32_t offset);
    int32_t arrow_state_get() const { return m_arrow_state; }
    const Rect& arrow_left_rect_get() const { return m_arrow_left; }
    const Rect& arrow_right_rect_get() const { return m_arrow_right; }
    // The tab area between the arrows (or the whole bar without them), inclusive.
    const Rect& tab_area_get() const { return m_tab_area; }
    int32_t hot_tab_get() const { return m_hot_tab; }

    // 0 off, 1 as the framework's slide setting says, 2 always.
    int32_t animation = 0;
    bool separators = false;

    void layout() override;
    // Wide enough for every tab side by side with the icons, and for the widest folder's content.
    int32_t width_minimum_get() override;
    void paint(Canvas& canvas) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    void mouse_leave() override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    void tick() override;
    int32_t folder_at_point(Point point) const override;
    void window_attached() override;
    void window_detached() override;

protected:
    void folder_opened(int32_t old, uint32_t flags) override;

private:
    int32_t em_get() const;
    // The frame inset, the gap, the row height and the icons' inset, size and gap for the control font,
    // as the layout takes them.
    void metrics_measure();
    // Each tab's width: its caption with room on either side.
    std::vector<int32_t> tab_widths_measure();
    // The room the visible icons take at the bar's right end, with their gaps.
    int32_t icons_width_get() const;
    void tabs_place();
    void scroll_into_view(int32_t index);
    void arrow_step(int32_t state);
    void arrow_release();

    std::vector<BarDrawerIcon> m_icons;
    std::vector<int32_t> m_tab_lefts; // each tab's left edge in the unscrolled row, from the tab area
    int32_t m_border = 0;
    int32_t m_icon_left = 0;
    int32_t m_icon_inset = 0;
    int32_t m_icon_size = 1;
    int32_t m_icon_gap = 0;
    bool m_overflow = false;
    int32_t m_max_scroll = 0;
    int32_t m_scroll_offset = 0;
    int32_t m_arrow_width = 0;
    Rect m_bar;
    Rect m_tab_area;
    Rect m_arrow_left;
    Rect m_arrow_right;
    int32_t m_arrow_state = BAR_ARROW_NONE;
    uint64_t m_repeat_due = 0;
    int32_t m_hot_tab = -1;
    uint64_t m_ants_due = 0;
};
