#pragma once

#include "framework/controls/control.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class GroupboxControl;

// One tab of a drawer's tab strip, as the arrangement works on it.
struct DrawerTab {
    int32_t width = 0; // wanted width in pixels; the arrangement may shrink it
    int32_t row = 0;
    int32_t index_in_row = 0;
    Rect rect; // inclusive
};

// The interface colours of the open folder's tab or button ("Highlight2Background", "Highlight2Text").
inline constexpr int32_t COLOR_HIGHLIGHT2_BACKGROUND = 69;
inline constexpr int32_t COLOR_HIGHLIGHT2_TEXT = 70;

// Drawer option bits.
inline constexpr uint32_t DRAWER_SOUND_ON_NO_CHANGE = 0x1;
inline constexpr uint32_t DRAWER_SINGLE_ROW = 0x2;
inline constexpr uint32_t DRAWER_HOT_TRACKING = 0x4;
inline constexpr uint32_t DRAWER_NO_FRAME_INSET = 0x8;
inline constexpr uint32_t DRAWER_NO_SHRINK = 0x10;

// Arranges tabs in rows over a strip `width` pixels wide: widths clamped to 1..width, as many rows as
// the summed width needs (one with DRAWER_SINGLE_ROW), rows filled evenly in order; a single row that
// overflows shrinks its tabs evenly unless DRAWER_NO_SHRINK. The row holding tab `current` is drawn at
// the bottom, next to the content. Returns the number of rows; *current_row gets the open tab's row.
int32_t drawer_tabs_arrange(std::vector<DrawerTab>& tabs, int32_t width, uint32_t flags, int32_t current,
    int32_t row_height, int32_t border, int32_t* current_row);

struct DrawerFolder {
    String name;
    String help_topic;
    String tip;
    std::unique_ptr<GroupboxControl> panel;
    Control* focus = nullptr; // the control that had the focus when the folder was left
    Control* first_focus = nullptr; // the control that takes the focus when the folder first opens
    DrawerTab tab;
};

// A control of several folders of child controls that shows one folder at a time.
class DrawerControl : public Control {
public:
    DrawerControl();
    ~DrawerControl() override;

    // Appends a folder (an empty help topic takes the drawer's own); its index. `focus` is the control
    // that takes the focus when the folder first opens (null: the folder's first control that takes it).
    int32_t folder_add(const String& name, const String& help_topic, Control* focus);
    // Names the control that takes the focus when the folder first opens, and whenever the control
    // that had it when the folder was left cannot take it; false for a folder that does not exist.
    bool folder_focus_set(int32_t index, Control* control);
    // Adds (control, layout flags) pairs to a folder's panel; false at the first null control or for a
    // folder that does not exist. The first control of a folder does not start a new row.
    bool controls_add(int32_t folder, const std::vector<std::pair<Control*, uint32_t>>& controls);
    int32_t folder_count() const { return static_cast<int32_t>(m_folders.size()); }
    DrawerFolder* folder_get(int32_t index) const;
    int32_t current_get() const { return m_current; }
    // Opens a folder (flag 1 keeps the focus where it is, flag 2 no animation); false for an index out
    // of range or a vetoed change; true (and nothing done) for the open folder. Unless kept, or held by
    // the drawer itself, the focus goes into the opened folder: to the control that had it when the
    // folder was left, else to the folder's first-focus control, else to its first control that takes
    // the focus. A window without the keyboard focus keeps that control for when it gets it back.
    bool folder_set(int32_t index, uint32_t flags = 0);
    bool folder_first() { return folder_set(0); }
    bool folder_last() { return folder_set(folder_count() - 1); }
    bool folder_step(int32_t step);
    // The folder whose panel holds the control, -1 for none.
    int32_t folder_of_control(const Control* control) const;

    uint32_t drawer_flags = 0;
    String help_topic;

    // Home, End, the arrows, Ctrl+1 .. Ctrl+9, and Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageUp and Ctrl+PageDown
    // (round).
    bool key_down(int32_t key, uint32_t modifiers) override;
    // The tab strip and the folder panels over the content area; the open folder's panel alone shown.
    void layout() override;
    void paint(Canvas& canvas) override;
    // A click on another folder's tab opens it.
    bool mouse_left_down(int32_t x, int32_t y, uint32_t flags) override;
    // The folder whose tab is at the point, -1 for none.
    virtual int32_t folder_at_point(Point point) const;
    int32_t rows_get() const { return m_rows; }
    // Six lines high.
    int32_t height_preferred_get(int32_t width) override;
    // The widest folder's least width within the frame.
    int32_t width_minimum_get() override;
    // The folder panels follow the drawer onto and off its window.
    void window_attached() override;
    void window_detached() override;
    int32_t row_height_get() const { return m_row_height; }
    int32_t gap_get() const { return m_gap; }

protected:
    // After the open folder changed from `old` (the new panel shown, the old one hidden): derived
    // drawers scroll and animate here. Nothing by default.
    virtual void folder_opened(int32_t old, uint32_t flags) { (void)old, (void)flags; }
    // Slides the old folder's controls out and the open folder's in (animation 0 off, 1 as the
    // framework's slide setting says, 2 always; never with flag 2).
    void panels_slide(int32_t animation, int32_t old, uint32_t flags);
    // After a folder was appended (its panel made): derived drawers add their own parts here.
    virtual void folder_added(int32_t index) { (void)index; }
    // The least width of the widest folder panel's content.
    int32_t panels_width_least() const;
    // The control of a folder that takes the focus when it opens, null for none.
    Control* folder_focus_target(const DrawerFolder& folder) const;

    std::vector<std::unique_ptr<DrawerFolder>> m_folders;
    int32_t m_current = 0;
    int32_t m_rows = 0;
    int32_t m_row_height = 0;
    int32_t m_gap = 0;
};
