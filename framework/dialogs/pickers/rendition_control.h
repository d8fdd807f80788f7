#pragma once
// RenditionControl: a rendition (a laid-out page of drawing items, recorded_drawing.h) in a vertically
// scrolling pane, with coloured highlight rectangles (search marks) and a mouse selection in three modes
// (character, block of whole lines, rectangle) that can be copied to the clipboard.
//
// Units: the rendition is laid out in 1,440 units per inch. A pane pixel (x, y) relative to the content
// rectangle is x * units_per_pixel.x - offset.x, (y + scroll) * units_per_pixel.y - offset.y in the
// rendition, the scroll position being the scroll bar's value in pixels.
//
// The control borrows its rendition; the owner keeps it alive while it is shown and lays it out again
// for a new width in `content_width_changed`.

#include "framework/controls/control.h"
#include "framework/controls/scrollbar.h"
#include "framework/drawing/recorded_drawing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MemoryCanvas;
class Menu;

inline constexpr int32_t RENDITION_UNITS_PER_INCH = 1440;
inline constexpr int32_t RENDITION_NO_POINT = 0x7fffffff;
inline constexpr int32_t RENDITION_CLICK_MS = 200; // a shorter press leaves no selection
inline constexpr int32_t RENDITION_DRAG_PIXELS = 3; // a drag no longer than this leaves no selection
inline constexpr int32_t COMMAND_RENDITION_SELECT_ALL = 11184;
inline constexpr int32_t COMMAND_RENDITION_SELECTION_MODE = 11202;
inline constexpr int32_t COMMAND_RENDITION_DESELECT = 11318;
inline constexpr int32_t COMMAND_RENDITION_COPY = 11219;

enum RenditionSelectionMode : int32_t {
    RENDITION_SELECT_CHARACTER = 0,
    RENDITION_SELECT_BLOCK = 1,
    RENDITION_SELECT_RECTANGLE = 2,
};

// One highlight: a part of a text run and its rectangle in rendition units.
struct RenditionHilite {
    int32_t run = -1;
    int32_t start = 0;
    int32_t end = 0;
    Rect rect;
    int32_t kind = 0;
};

// The fill of a highlight kind (kinds repeat every eight).
Color rendition_hilite_color(int32_t kind);
// The texts a search text marks, in order: every term that is not excluded, then its children; quotes
// around a phrase are taken off.
std::vector<String> rendition_search_texts(const String& search);

class RenditionControl : public Control {
public:
    RenditionControl();
    ~RenditionControl() override;
    RenditionControl(const RenditionControl&) = delete;
    RenditionControl& operator=(const RenditionControl&) = delete;

    // ---- Queries ----
    Rendition* rendition_get() const { return m_rendition; }
    int32_t content_width_get() const { return m_content_width; }
    double zoom_get() const { return m_zoom; }
    bool has_selection() const { return m_has_selection; }
    bool dragging_get() const { return m_dragging; }
    int32_t selection_mode_get() const { return m_selection_mode; }
    Point anchor_get() const { return m_anchor; }
    Point caret_get() const { return m_caret; }
    const std::vector<RenditionHilite>& highlights_get() const { return m_highlights; }
    ScrollbarControl& scrollbar_get() { return m_scrollbar; }
    int32_t scroll_position_get() const { return m_scrollbar.value_get(); }
    Point offset_get() const { return m_offset; }
    double units_per_pixel_x() const { return m_units_x; }
    double units_per_pixel_y() const { return m_units_y; }
    // The pane pixel (relative to the content rectangle) in rendition units.
    Point pane_to_rendition(Point pane) const;

    // ---- Commands ----
    // Shows the rendition (borrowed; null empties the pane).
    void rendition_set(Rendition* rendition);
    void zoom_set(double zoom);
    void offset_set(Point offset)
    {
        m_offset = offset;
        invalidate();
    }
    void selection_mode_set(int32_t mode);
    void select_all();
    void deselect();
    // With a selection: its narrow text, cleaned, to the clipboard; false without one.
    bool copy();
    // The selected text in the current mode; false without a selection or rendition.
    bool selection_text_get(String& out) const;
    void scroll_to(int32_t y);
    // Replaces the highlights by marks of the search text's words and repaints.
    void search_marks_set(const String& search);
    int32_t search_marks_count() const { return int32_t(m_highlights.size()); }
    void search_marks_clear();
    // Checks the current mode's choice in the "Selection mode" submenu of a context menu.
    void selection_mode_menu_update(Menu& menu);
    // Paints the pane's content into the canvas at the content rectangle's place (screen or printer).
    void content_paint(Canvas& canvas, const Rect& area, bool printing);

    // ---- Hooks for derived panes ----
    // The content width changed: lay the rendition out again (nothing here).
    virtual void content_width_changed(int32_t width) { (void)width; }
    virtual void background_paint(Canvas& canvas, const Rect& area);
    virtual void selection_changed() { }

    // ---- Control ----
    void layout() override;
    void paint(Canvas& canvas) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool command_handle(int32_t id) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    void tick() override;
    void window_attached() override;
    void window_detached() override;
    String diagnostics_lines() const;

protected:
    // Ends a drag: the selection stays only when anchor and caret are far enough apart.
    void drag_end_apply();
    // The rendition's horizontal offset (rendition units) of character `index` in text run `run`.
    int32_t run_character_offset(int32_t run, int32_t index);

private:
    bool hit_position(Point units, int32_t direction, DrawPosition& out) const;
    void selection_paint(Canvas& canvas);
    void marks_place();
    int32_t content_height_pixels() const;
    void scrollbar_update();

    Rendition* m_rendition = nullptr;
    int32_t m_content_width = int32_t(0x80000000);
    double m_units_x = 1.0;
    double m_units_y = 1.0;
    Point m_offset;
    double m_zoom = 1.0;
    bool m_dragging = false;
    bool m_has_selection = false;
    int32_t m_selection_mode = RENDITION_SELECT_CHARACTER;
    Point m_anchor { RENDITION_NO_POINT, RENDITION_NO_POINT };
    Point m_caret { RENDITION_NO_POINT, RENDITION_NO_POINT };
    DrawPosition m_anchor_position;
    DrawPosition m_caret_position;
    bool m_anchor_valid = false;
    bool m_caret_valid = false;
    uint32_t m_press_tick = 0;
    Point m_press_pixel;
    Point m_last_pixel;
    std::vector<RenditionHilite> m_highlights;
    // The paint surface, kept between paints with the fonts it made.
    std::unique_ptr<MemoryCanvas> m_surface;
    // Measures text runs for the marks' rectangles, in rendition units.
    std::unique_ptr<MemoryCanvas> m_measure;
    ScrollbarControl m_scrollbar;
    Rect m_content;
};
