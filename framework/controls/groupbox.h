#pragma once
// GroupboxControl: a framed area with an optional caption that holds a list of controls and arranges
// them in rows with its window's row layout engine. When the items are taller than the room they get,
// the group scrolls them: the item area narrows by a scroll bar's width on the right and the items move
// up by the scroll offset.

#include "framework/controls/panel.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/scrollbar.h"
#include "framework/drawing/text_box.h"

#include <initializer_list>

class CommandImage;

// Group flags.
inline constexpr uint32_t GROUP_CAPTION_LABEL = 0x1; // the caption is drawn as a highlighted label
inline constexpr uint32_t GROUP_NOT_ARRANGED = 0x2; // the caller places the items
inline constexpr uint32_t GROUP_NEVER_SCROLL = 0x4;

class GroupboxControl : public PanelControl {
public:
    using GroupboxItem = ControlPosition;

    GroupboxControl();
    ~GroupboxControl() override;

    // ---- Items ----
    // Adds a control with its layout flags (ROW_...): skipped with ROW_SKIP or when the control is not
    // valid; otherwise the control becomes a subcontrol attached to the group's window, outside the
    // window's focus chain, hidden while the group is hidden.
    void item_add(Control* control, uint32_t flags);
    // Adds pairs in order up to the first null control.
    void items_add(std::initializer_list<ControlPosition> items);
    void items_add_from(const ControlPositionList& items);
    void children_add(std::initializer_list<ControlPosition> items) { items_add(items); }
    const ControlPositionList& items_get() const { return m_items; }
    // Forgets the items whose controls were destroyed.
    void items_prune();
    // The item whose control is the control or holds it at any depth; null when none.
    const GroupboxItem* item_find(const Control* control) const;

    // ---- Settings ----
    uint32_t group_flags_get() const { return m_group_flags; }
    void group_flags_set(uint32_t flags) { m_group_flags = flags; }
    uint32_t arrange_flags_get() const { return m_arrange_flags; }
    void arrange_flags_set(uint32_t flags) { m_arrange_flags = flags; }
    void caption_alignment_set(int32_t alignment) { m_caption_alignment = alignment; }
    // The preferred height when above 0 (ROW_WIDTH_UNASSIGNED computes it).
    void fixed_height_set(int32_t pixels) { m_fixed_height = pixels; }
    void maximum_height_set(int32_t pixels) { m_maximum_height = pixels; }
    void columns_set(bool columns) { m_columns = columns; }
    // 1: the preferred width is the widest item's; 0: none.
    void width_mode_set(int32_t mode) { m_width_mode = mode; }
    void keeps_scroll_set(bool keeps) { m_keeps_scroll = keeps; }
    // Room between the items and the scroll bar: 0 none, 1 the window gap when the right margin is 0,
    // 2 always the window gap.
    void gap_mode_set(int32_t mode) { m_gap_mode = mode; }
    void caption_image_set(CommandImage* image) { m_caption_image = image; }
    // Inner margins in gap units.
    const Margins& margins_get() const { return m_margins; }
    void margins_set(const Margins& margins) { m_margins = margins; }
    // Fixed padding and no margins: the items take the whole group.
    void margins_clear();

    // ---- Layout results ----
    const Rect& caption_rect_get() const { return m_caption_rect; }
    // The rectangle the items are arranged in (the content rectangle).
    const Rect& item_area_get() const { return content_rect_get(); }
    int32_t content_height_get() const { return m_content_height; }
    bool scrolling_get() const { return m_scrolling; }
    // The group's own vertical scroll bar, shown while the items are taller than the group.
    ScrollbarControl& scrollbar_get() { return m_scrollbar; }
    int32_t scroll_offset_get() const { return m_scroll_offset; }
    // Where the scroll bar goes while scrolling, its range (0 .. maximum) and visible height.
    const Rect& scrollbar_rect_get() const { return m_scrollbar_rect; }
    int32_t scroll_maximum_get() const { return m_content_height - 1; }
    int32_t scroll_page_get() const { return m_visible_height; }
    int32_t caption_inset_get();

    // ---- Scrolling ----
    // Moves every item vertically by the difference to the current offset and repaints.
    void scroll_to(int32_t offset);
    // Scrolls the item holding the control into view: to the top with to_top, else just enough to show
    // the control's top and bottom (the top wins for a control taller than the view).
    void item_show(Control* control, bool to_top);

    // ---- Control operations ----
    String text_get() const override { return m_caption; }
    bool text_set(const char* text) override;
    void clear() override;
    int32_t padding_update() override;
    int32_t padding_left_get() const override { return m_group_padding; }
    int32_t padding_top_get() const override { return m_group_padding; }
    int32_t padding_right_get() const override { return m_group_padding; }
    int32_t padding_bottom_get() const override { return m_group_padding; }
    void layout() override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    // The least width of the items' rows, with the insets (and the scroll bar while it scrolls).
    int32_t width_minimum_get() override;
    bool hit_test(int32_t x, int32_t y) override;
    void paint(Canvas& canvas) override;
    // The own scroll bar scrolls the items; while scrolling, the wheel goes to it.
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    // While scrolling, the items show only inside the item area; the scroll bar is not cut.
    bool child_clip_get(const Control* child, Rect& clip) const override;
    bool children_scroll_get() const override { return m_scrolling; }
    void child_focus_changed(Control* child, bool gained) override;

private:
    struct Insets {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };
    Insets insets_get();
    void caption_measure();
    int32_t items_arrange(const Rect& area, uint32_t extra_flags);
    int32_t scroll_limit_get() const;
    // Shows the own scroll bar with the range and place of the scrolling, or hides it.
    void scrollbar_show();

    String m_caption;
    uint32_t m_group_flags = 0;
    uint32_t m_arrange_flags = ARRANGE_NO_LAST_GAP;
    ControlPositionList m_items;
    int32_t m_caption_alignment = 96;
    int32_t m_fixed_height = ROW_WIDTH_UNASSIGNED;
    int32_t m_maximum_height = 2147483647;
    int32_t m_scroll_offset = 0;
    int32_t m_scroll_value = 0; // the scroll bar's value
    bool m_columns = false;
    int32_t m_width_mode = 0;
    bool m_scrolling = false;
    bool m_keeps_scroll = false;
    int32_t m_gap_mode = 1;
    Rect m_caption_rect;
    int32_t m_content_height = 0;
    int32_t m_visible_height = 0;
    CommandImage* m_caption_image = nullptr; // borrowed
    Size m_caption_size { ROW_WIDTH_UNASSIGNED, 0 };
    int32_t m_caption_gap = 0;
    Margins m_margins { 1.0, 1.0, 1.0, 1.0 };
    int32_t m_group_padding = 2;
    Rect m_scrollbar_rect;
    ScrollbarControl m_scrollbar;
    bool m_in_layout = false;
};
