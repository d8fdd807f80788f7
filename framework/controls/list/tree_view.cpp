// The tree's view: laying out the shown branches, scrolling in both directions with the embedded
// scroll bars, the feature-button row, and painting branches with furlers, linkage lines, images,
// the current branch and the hot frame, with the linkage lines fading in and out.

#include "framework/controls/balloon_request.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/window.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/surface.h"
#include "framework/os/window/clock.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t SETTING_SEPARATE_FOCUS = 58;
constexpr int32_t TREE_VIEW_SETTING_BLACK_CONTROL_EDGE = 29;
constexpr int32_t SETTING_TREE_HIDE_LINKAGE = 122;
constexpr int32_t SETTING_TREE_DRAW_LINKAGE = 124;
constexpr int32_t COLOR_TREE_FURLER_BACKGROUND = 75;
// Bits for the reasons the one shared tick is running. tick() also tests 0x10 for a slow rename,
// so a new reason needs a bit that clashes with none of these.
constexpr uint32_t TICK_FADE = 0x2;
constexpr uint32_t TICK_HOT = 0x4;

// The 32-bit count wraps, so tick() compares times by unsigned subtraction, which still gives the
// right elapsed time across the wrap.
uint32_t now_ms()
{
    return os::tick_count_get();
}

} // namespace

// Every margin, padding and spacing of the layout goes through here, so setting the print mode and
// the print em is enough to rescale them all. With a print em of 50, a spacing of 0.5 em becomes
// 25 printer pixels.
int32_t TreeControl::em_to_pixels(double em) const
{
    // Printing, the em is the print font's on the printer.
    if (m_print_mode && m_print_em > 0)
        return int32_t(std::lround(em * m_print_em));
    return em_pixels_get(em, window_get());
}

// Tests the same condition as em_to_pixels, so the font and the em switch to the printer's
// together. If the two differed, text would not fit the space measured for it.
void TreeControl::tree_font_get(FontSpec& out) const
{
    if (m_print_mode && m_print_em > 0)
        out = m_print_font;
    else
        font_spec_get(out);
}

// Falls back to one em when the control has no positive line height, since the row height, image
// gap and furler size are all derived from this value. The canvas is not used.
int32_t TreeControl::font_line_height_get(Canvas&)
{
    return line_height_get() > 0 ? line_height_get() : em_to_pixels(1.0);
}

// The branch's own scale and style are laid over the tree's font before measuring, so a branch
// scaled by 1.5 reserves the width of the larger text. The furler, image and padding are not
// included; branch_layout adds them.
int32_t TreeControl::label_width_get(Canvas& canvas, const TreeControlBranch& branch)
{
    const String label = branch_label_get(&branch);
    FontSpec spec;
    tree_font_get(spec);
    spec.size *= branch.font_scale;
    spec.flags |= branch.font_style;
    const bool pushed = canvas.font_push(spec, true) != nullptr;
    const int32_t width = canvas.text_width_gdi_wide_get(label.data_wide(), label.length_wide());
    // Popped only if the push succeeded, or the caller's font would be taken off the canvas
    // instead.
    if (pushed)
        canvas.font_pop();
    return width;
}

// ---- Layout ----

void TreeControl::layout_invalidate()
{
    // The display lists point into the branches; they are made again with the layout.
    m_options &= ~tree_option::LAYOUT_VALID;
    // Until the next layout a walk of the shown list finds nothing, which is why the hit tests
    // make the layout valid before they walk it.
    m_shown_first = m_shown_last = m_all_first = m_all_last = nullptr;
    m_shown_count = 0;
    invalidate();
}

// A visible tree is measured again at once. A hidden one is only marked stale, and the next paint
// or hit test after it is shown does the work.
void TreeControl::layout()
{
    Control::layout();
    layout_invalidate();
    if (visible_get())
        layout_make_valid(nullptr, 0);
}

// The same for whatever width is offered and however many branches there are; what doesn't fit is
// reached by scrolling.
int32_t TreeControl::height_preferred_get(int32_t)
{
    return em_to_pixels(6.0);
}

// Showing only marks the layout stale, and layout_make_valid then brings back the scroll bars that
// are needed. Hiding has to hide both bars itself, because layout_make_valid returns early for a
// hidden tree and would leave them as they were.
void TreeControl::shown_changed(bool shown)
{
    if (shown) {
        layout_invalidate();
    } else {
        if (renaming_is())
            rename_end(false);
        m_scrollbar_x.hidden_set(true);
        m_scrollbar_y.hidden_set(true);
    }
}

// Row heights, indents and label widths all come from the font, so no measured box survives a font
// change. The feature buttons hold fonts of their own and are given the tree's again.
void TreeControl::font_changed(int32_t flags)
{
    Control::font_changed(flags);
    layout_invalidate();
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        m_feature_buttons.at(i)->button.font_copy(this);
}

// The embedded controls have to follow the tree into its window. The scroll bars are checked again
// when they are placed, but the feature buttons get their window only here and in
// feature_button_add.
void TreeControl::window_attached_after()
{
    m_scrollbar_x.window_set(window_get());
    m_scrollbar_y.window_set(window_get());
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        m_feature_buttons.at(i)->button.window_set(window_get());
}

void TreeControl::subcontrols_link()
{
    subcontrol_add(&m_scrollbar_x);
    subcontrol_add(&m_scrollbar_y);
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        subcontrol_add(&m_feature_buttons.at(i)->button);
}

// Fills the measures in m_cache, then walks the branches to give each its box and rebuild the
// display lists. Boxes are in the tree's own coordinates, without scrolling or window position. It
// serves both the screen and the printer, so print mode and the print measures must be set before
// the call. It doesn't set LAYOUT_VALID; layout_make_valid does that for the screen, and printing
// invalidates the layout when its pages are done.
void TreeControl::layout_measure(Canvas& measure)
{
    FontSpec spec;
    tree_font_get(spec);
    const bool pushed = measure.font_push(spec, true) != nullptr;
    LayoutCache& c = m_cache;
    c.frame_left = em_to_pixels(m_frame_margins.left);
    c.frame_top = em_to_pixels(m_frame_margins.top);
    c.frame_right = em_to_pixels(m_frame_margins.right);
    c.frame_bottom = em_to_pixels(m_frame_margins.bottom);
    c.pad_left = em_to_pixels(m_label_padding.left);
    c.pad_top = em_to_pixels(m_label_padding.top);
    c.pad_right = em_to_pixels(m_label_padding.right);
    c.pad_bottom = em_to_pixels(m_label_padding.bottom);
    c.row_spacing = em_to_pixels(m_row_spacing);
    c.text_height
        = m_print_mode && m_print_line_height > 0 ? m_print_line_height : font_line_height_get(measure);
    c.row_height = c.text_height + c.pad_top + c.pad_bottom;
    c.image_gap = std::max(1, int32_t(std::lround(c.text_height * m_image_gap)));
    c.main_spacing = em_to_pixels(m_main_spacing);
    // A collapsable tree indents each level by about two thirds of the text height: a text height
    // of 20 gives 13 pixels. Without furlers the indent is the full text height.
    c.level_width = m_collapsable ? int32_t(std::lround(c.text_height * 0.67)) : c.text_height;
    // The product is cut down, not rounded, so 20 gives 1 pixel; the minimum of 1 keeps the mark
    // visible with tiny fonts.
    c.furler_line = std::max(1, int32_t(c.text_height * 0.09));
    c.furler_size = m_collapsable ? c.text_height : 0;
    // The furler less its line must be even, or the line could not sit in the exact middle. With a
    // size of 20 and a line of 1 the difference is 19, so the size drops to 19 and leaves 9 pixels
    // on each side.
    if (c.furler_size > 0 && (c.furler_size - c.furler_line) % 2 != 0)
        c.furler_size -= 1;
    c.furler_inset = int32_t(c.furler_size * 0.16);
    // branch_layout appends to the tails of these lists, so they have to be empty before the walk;
    // leftovers from the previous layout would be linked in again.
    m_shown_first = m_shown_last = m_all_first = m_all_last = nullptr;
    m_shown_count = 0;
    c.count = 0;
    c.deepest = 0;
    c.total_width = 0;
    // The cursor is the y where the next row goes, carried by reference through the whole
    // recursion. With a top frame of 4, two rows of 20, a row spacing of 2 and no main spacing it
    // ends at 48, and the bottom frame is added to that.
    int32_t cursor = c.frame_top;
    level_layout(&measure, &m_branches, nullptr, 0, true, cursor, m_print_mode);
    c.total_height = cursor + c.frame_bottom;
    if (pushed)
        measure.font_pop();
}

// Does nothing and returns false when the layout is already valid or the tree is hidden; true
// means it was rebuilt. The order matters: the branches are measured first, their total size
// decides the scroll bars, the bars decide m_content, and only then can the scroll offsets be
// clamped and the buttons placed.
bool TreeControl::layout_make_valid(Canvas* canvas, uint32_t flags)
{
    if (layout_valid() || !visible_get())
        return false;
    // Set before the work starts, so a call that comes back here while the scroll bars and buttons
    // are being placed returns at once instead of recursing.
    m_options |= tree_option::LAYOUT_VALID;
    // Labels are measured as they will be painted: the window paints in its own font quality, and
    // glyph advances differ between qualities (full hinting without antialiasing, slight hinting
    // with it), so the screen's canvas alone would measure labels narrower than they are drawn.
    MemoryCanvas window_like;
    if (!canvas && window_get() && window_like.create_for(screen_canvas_get(), Size { 1, 1 })) {
        window_like.font_quality_set(window_get()->font_quality_get());
        canvas = &window_like;
    }
    // The screen's canvas is the fallback when there is no window or the memory canvas can't be
    // made.
    layout_measure(canvas ? *canvas : screen_canvas_get());
    const LayoutCache& c = m_cache;

    // The scroll bars and the content rectangle.
    const Rect& content = content_rect_get();
    const int32_t heading = m_heading.height_get(*this);
    Rect area(content.left, content.top + heading, content.right, content.bottom);
    int32_t buttons = 0;
    // When the scroll bars are always there, a single button sits in the corner between them and
    // needs no row of its own. feature_buttons_place makes the same test, and the two must agree
    // or the button and the branches would overlap.
    if (m_feature_buttons.count() > 0
        && !((m_options & tree_option::SCROLLBARS_ALWAYS) && m_feature_buttons.count() == 1))
        buttons = m_feature_buttons.at(0)->button.height_preferred_get(area.right - area.left + 1);
    area.bottom -= buttons;
    const int32_t thick_y = m_scrollbar_y.thickness_get();
    const int32_t thick_x = m_scrollbar_x.thickness_get();
    const bool always = m_options & tree_option::SCROLLBARS_ALWAYS;
    const int32_t width = area.right - area.left + 1;
    const int32_t height = area.bottom - area.top + 1;
    // The bars depend on each other, since each takes space from the other's direction. The
    // vertical one is decided first on the full height, and the horizontal one then on the width
    // that is left.
    m_need_y = always || height < c.total_height;
    m_need_x = always || width - (m_need_y ? thick_y : 0) < c.total_width;
    // A horizontal bar can make the vertical one necessary. With a view 100 high, a tree 95 high
    // and a bar 16 thick, the tree fits at first, but only 84 pixels remain once the horizontal
    // bar is there.
    if (!m_need_y && m_need_x)
        m_need_y = height - thick_x < c.total_height;
    if (m_need_x)
        area.bottom -= thick_x;
    if (m_need_y)
        area.right -= thick_y;
    m_content = area;
    // A bar that is not needed also has its scroll offset set to zero; otherwise branches moved
    // out of view earlier would stay there with no bar to bring them back.
    const auto place = [this](ScrollbarControl& bar, bool needed, const Rect& rect, int32_t& scroll) {
        if (bar.window_get() != window_get())
            bar.window_set(window_get());
        if (needed) {
            bar.rect_set(rect);
            bar.hidden_set(!visible_get());
            bar.shown_set(visible_get());
        } else {
            bar.value_set(0, false);
            bar.hidden_set(true);
            scroll = 0;
        }
    };
    // The bars lie just outside m_content and end at its edges, which leaves the corner between
    // them free for the single feature button.
    place(m_scrollbar_y, m_need_y, Rect(area.right + 1, area.top, area.right + thick_y, area.bottom),
        m_scroll_y);
    place(m_scrollbar_x, m_need_x, Rect(area.left, area.bottom + 1, area.right, area.bottom + thick_x),
        m_scroll_x);
    // The tree may have shrunk or the view grown since the last layout. With 500 pixels of tree in
    // a view of 200 the furthest offset is 300, so an old offset of 400 comes back to 300.
    m_scroll_y = std::clamp(m_scroll_y, 0, std::max(0, c.total_height - (area.bottom - area.top + 1)));
    m_scroll_x = std::clamp(m_scroll_x, 0, std::max(0, c.total_width - (area.right - area.left + 1)));
    // The 0x4 holds back view_changed, because the bars are updated and the tree invalidated just
    // below.
    if (!(flags & tree_select::NO_SCROLL) && m_current)
        branch_scroll_to(m_current, 0, 0x4);
    feature_buttons_place();
    scroll_bars_update();
    invalidate();
    return true;
}

// Lays out one level: puts the branches in display order, links them as siblings, and hands each
// to branch_layout, which calls back here for its children. The parent, depth and sibling links
// that painting relies on are written here, so they are only as fresh as the last layout.
void TreeControl::level_layout(Canvas* canvas, TreeBranchTable* table, TreeControlBranch* parent,
    int32_t depth, bool shown, int32_t& cursor, bool printer)
{
    if (!table)
        return;
    // Pointers are sorted instead of the table, so the table keeps its own order and the branches
    // stay where they are.
    std::vector<TreeControlBranch*> order;
    for (auto* b = table->first_bucket(); b; b = b->next)
        order.push_back(&b->value);
    const bool sorted = parent ? (parent->flags & tree_branch::ALPHABETIZED) : m_alphabetize_main;
    // The sort is stable, so names that differ only in case keep the table's order and don't swap
    // places between layouts.
    if (sorted)
        std::stable_sort(
            order.begin(), order.end(), [](const TreeControlBranch* a, const TreeControlBranch* b) {
                return a->name.compare_wide_nocase(b->name) < 0;
            });
    for (size_t i = 0; i < order.size(); ++i) {
        TreeControlBranch& branch = *order[i];
        branch.parent = parent;
        branch.depth = depth;
        branch.previous_sibling = i > 0 ? order[i - 1] : nullptr;
        branch.next_sibling = i + 1 < order.size() ? order[i + 1] : nullptr;
        const int32_t start = cursor;
        branch_layout(canvas, branch, shown, cursor, printer);
        // What the cursor advanced beyond the branch's own row. A row of 20 with spacing 2 and two
        // children alike advances it by 66, which leaves 44. A hidden branch moves nothing and has
        // no row to subtract, so it gets 0.
        branch.offspring_height = cursor - start
            - (branch.flags & tree_branch::SHOWN ? branch.row_height + m_cache.row_spacing : 0);
        // The extra gap goes between main branches only, not after the last one.
        if (!parent && shown && i + 1 < order.size())
            cursor += m_cache.main_spacing;
    }
}

// Appends the branch to the list of all branches, and to the shown list too if it is visible, then
// goes on to its children, so both lists run in reading order from parent to child. Hidden
// branches are still visited, to keep their links, depth and flags current.
void TreeControl::branch_layout(
    Canvas* canvas, TreeControlBranch& branch, bool shown, int32_t& cursor, bool printer)
{
    LayoutCache& c = m_cache;
    ++c.count;
    branch.previous_all = m_all_last;
    branch.next_all = nullptr;
    if (m_all_last)
        m_all_last->next_all = &branch;
    else
        m_all_first = &branch;
    m_all_last = &branch;
    c.deepest = std::max(c.deepest, branch.depth);
    // The cleared value is passed down to the children, so a branch that isn't printed takes its
    // whole subtree off the page.
    if (printer && (branch.flags & tree_branch::NOT_PRINTED))
        shown = false;
    branch.next_shown = branch.previous_shown = nullptr;
    if (!shown) {
        branch.flags &= ~tree_branch::SHOWN;
        // No old rectangle is left behind. Code that reaches a branch other than through the shown
        // list has to check SHOWN before using its box.
        branch.box = Rect(-1, -1, -1, -1);
        level_layout(canvas, branch.children.get(), &branch, branch.depth + 1, false, cursor, printer);
        return;
    }
    branch.flags |= tree_branch::SHOWN;
    ++m_shown_count;
    branch.previous_shown = m_shown_last;
    if (m_shown_last)
        m_shown_last->next_shown = &branch;
    else
        m_shown_first = &branch;
    m_shown_last = &branch;
    branch.text_height = int32_t(std::lround(c.text_height * branch.font_scale));
    int32_t label = canvas ? label_width_get(*canvas, branch) : 0;
    int32_t image_size = 0;
    if (m_collapsable)
        label += c.furler_size;
    if (m_show_images && branch.image) {
        image_size = int32_t(std::lround(branch.text_height * branch.image_scale));
        label += image_size + c.image_gap;
    }
    // The taller of text and image sets the row. Text 20 high with an image scale of 1.5 makes an
    // image of 30 and so a row of 30, before padding.
    const int32_t row = std::max(branch.text_height, image_size);
    branch.space_above_px = em_to_pixels(branch.space_above);
    cursor += branch.space_above_px;
    branch.box.left = c.level_width * branch.depth + c.frame_left;
    branch.box.top = cursor;
    // Box edges are inclusive, hence the minus one here and the plus one wherever a size is taken.
    // A left of 10, padding of 3 on both sides and a label of 50 give a right edge of 65, a width
    // of 56.
    branch.box.right = branch.box.left + c.pad_left + label + c.pad_right - 1;
    branch.box.bottom = branch.box.top + c.pad_top + row + c.pad_bottom - 1;
    c.total_width = std::max(c.total_width, branch.box.right + 1 + c.frame_right);
    branch.row_height = branch.box.bottom - branch.box.top + 1;
    cursor += branch.row_height + c.row_spacing;
    // The cursor is already below this row, so the children follow directly under it. Those of a
    // closed branch are walked as hidden and take no height.
    level_layout(
        canvas, branch.children.get(), &branch, branch.depth + 1, branch_open(branch), cursor, printer);
}

// Needs m_content from the current layout, as the corner button is fitted around it.
void TreeControl::feature_buttons_place()
{
    const int32_t n = m_feature_buttons.count();
    if (n == 0)
        return;
    const Rect& content = content_rect_get();
    if ((m_options & tree_option::SCROLLBARS_ALWAYS) && n == 1) {
        m_feature_buttons.at(0)->button.rect_set(
            Rect(m_content.right + 1, m_content.bottom + 1, content.right, content.bottom));
        return;
    }
    const int32_t height
        = m_feature_buttons.at(0)->button.height_preferred_get(content.right - content.left + 1);
    int32_t left = content.left;
    const int32_t width = (content.right - content.left + 1) / n;
    for (int32_t i = 0; i < n; ++i) {
        // The last button takes what the division left over: 100 pixels for three buttons become
        // 33, 33 and 34, with no gap at the right edge.
        const int32_t right = i + 1 == n ? content.right : left + width - 1;
        m_feature_buttons.at(i)->button.rect_set(
            Rect(left, content.bottom - height + 1, right, content.bottom));
        left = right + 1;
    }
}

// ---- Scrolling ----

void TreeControl::scroll_bars_update()
{
    // The bars get the last pixel of the tree as their maximum and the view as their page: 500
    // pixels in a view of 200 pass 0, 499 and 200. The lower limits cover an empty tree and a view
    // squeezed to nothing.
    const int32_t view_h = m_content.bottom - m_content.top + 1;
    const int32_t view_w = m_content.right - m_content.left + 1;
    m_scrollbar_y.state_set(0, std::max(0, m_cache.total_height - 1), std::max(1, view_h), m_scroll_y);
    m_scrollbar_x.state_set(0, std::max(0, m_cache.total_width - 1), std::max(1, view_w), m_scroll_x);
}

// The common end of scrolling done by code. The balloon is hidden because the branch it belongs to
// has moved.
void TreeControl::view_changed()
{
    scroll_bars_update();
    invalidate();
    balloon_help_hide_for();
}

// Moves the view just far enough to show the branch and returns whether it moved. Flag 0x1 leaves
// the horizontal offset alone, 0x2 the vertical one, and 0x4 leaves the updating to the caller. A
// branch that is not shown has no usable box and is refused.
bool TreeControl::branch_scroll_to(TreeControlBranch* branch, int32_t mode, uint32_t flags)
{
    if (!branch || !window_get() || !(branch->flags & tree_branch::SHOWN))
        return false;
    const int32_t view_w = m_content.right - m_content.left + 1;
    const int32_t view_h = m_content.bottom - m_content.top + 1;
    const int32_t old_x = m_scroll_x, old_y = m_scroll_y;
    if (!(flags & 0x1) && m_need_x) {
        // The right edge is brought in first and the left edge second, so the left wins for a
        // branch wider than the view. With a view of 100 and a box from 20 to 150, the offset goes
        // to 51 and then back to 20.
        if (branch->box.right - m_scroll_x >= view_w)
            m_scroll_x = branch->box.right - view_w + 1;
        if (branch->box.left < m_scroll_x)
            m_scroll_x = branch->box.left;
        m_scroll_x = std::clamp(m_scroll_x, 0, std::max(0, m_cache.total_width - view_w));
    }
    if (!(flags & 0x2) && m_need_y) {
        const int32_t height = branch->box.bottom - branch->box.top + 1;
        // Low and high bound the offsets that would do, and the present offset is moved only if it
        // lies outside them. Starting both at the present offset means a mode other than 0 or 1
        // leaves the view where it is.
        int32_t low = m_scroll_y, high = m_scroll_y;
        if (mode == 0) {
            // Mode 0 accepts any offset that shows the whole row. For a row from 150 to 169 in a
            // view of 100 and a tree of 500, that is 70 to 150: an offset of 0 moves to 70, and
            // 100 stays.
            low = branch->box.bottom - view_h + 1;
            high = std::min(branch->box.top, m_cache.total_height - view_h);
        } else if (mode == 1) {
            // Mode 1 brings the row near the middle. The same row gives 119 to 139, which puts its
            // bottom between 50 and 30 pixels down the view.
            low = branch->box.bottom - view_h / 2;
            high = low + height;
        }
        low = std::max(low, 0);
        // std::clamp is undefined when low exceeds high, which happens for a row taller than the
        // view. Low wins then, so the bottom of such a row is what shows.
        if (high < low)
            high = low;
        m_scroll_y = std::clamp(m_scroll_y, low, high);
    }
    if (old_x == m_scroll_x && old_y == m_scroll_y)
        return false;
    if (!(flags & 0x4))
        view_changed();
    return true;
}

bool TreeControl::scroll_y_set(int32_t y)
{
    return scroll_set(y, false);
}

bool TreeControl::scroll_x_set(int32_t x)
{
    return scroll_set(x, true);
}

// Both directions share this. It works from the measures of the last layout, and a direction
// without a scroll bar is held at zero. An unchanged offset returns false without a repaint.
bool TreeControl::scroll_set(int32_t value, bool horizontal)
{
    const int32_t view
        = horizontal ? m_content.right - m_content.left + 1 : m_content.bottom - m_content.top + 1;
    const int32_t total = horizontal ? m_cache.total_width : m_cache.total_height;
    int32_t& scroll = horizontal ? m_scroll_x : m_scroll_y;
    value = (horizontal ? m_need_x : m_need_y) ? std::clamp(value, 0, std::max(0, total - view)) : 0;
    if (value == scroll)
        return false;
    scroll = value;
    view_changed();
    return true;
}

void TreeControl::scroll_to_end()
{
    // Any value beyond the end will do, as scroll_set clamps it to the last full view.
    scroll_y_set(INT32_MAX / 2);
}

// Scrolls as little as possible to show a vertical range given in the tree's coordinates. A range
// taller than the view counts as one view high, so its top is shown: in a view of 100, a range at
// 150 with height 300 scrolls to 150.
void TreeControl::range_scroll_to(int32_t top, int32_t height)
{
    if (!m_need_y)
        return;
    const int32_t view_h = m_content.bottom - m_content.top + 1;
    if (top < m_scroll_y)
        scroll_y_set(top);
    else if (top + std::min(height, view_h) > m_scroll_y + view_h)
        scroll_y_set(top + std::min(height, view_h) - view_h);
}

// The value comes from the bar itself, so the bars are not updated again here. The hover is
// refreshed because the rows have moved under a mouse that may be standing still.
void TreeControl::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    if (bar == &m_scrollbar_y)
        m_scroll_y = m_need_y ? value : 0;
    else if (bar == &m_scrollbar_x)
        m_scroll_x = m_need_x ? value : 0;
    else
        return;
    balloon_help_hide_for();
    invalidate();
    hover_refresh();
}

// ---- Balloon help ----

bool TreeControl::balloon_request_fill(BalloonHelpRequest& request)
{
    if (request.control != this || !m_hot || !(m_hot->flags & tree_branch::SHOWN))
        return false;
    const Rect& label = m_hot->label_rect;
    // The balloon is only for a label cut off at the left or right; one that fits would merely be
    // repeated. The rectangle is the one branch_paint stored when it last painted the row.
    if (label.right <= label.left || (label.left >= m_content.left && label.right <= m_content.right))
        return false;
    std::u16string text = u"\uFEFF";
    const String whole = branch_label_get(m_hot);
    text.append(whole.data_wide(), size_t(whole.length_wide()));
    request.text = String(text.c_str());
    request.title = String();
    request.extra = String();
    request.target = label;
    request.placement = label;
    request.flags |= BALLOON_REQUEST_REPLACE;
    return false;
}

// ---- Hit tests ----

TreeControlBranch* TreeControl::branch_at_point(int32_t x, int32_t y, bool* on_furler)
{
    // Cleared before any test, so the caller gets a definite answer on a miss as well.
    if (on_furler)
        *on_furler = false;
    // A stale layout is rebuilt first, but without scrolling to the current branch, which would
    // move the rows away from the point being tested.
    layout_make_valid(nullptr, tree_select::NO_SCROLL);
    if (x < m_content.left || x > m_content.right || y < m_content.top || y > m_content.bottom)
        return nullptr;
    // Turns a window position into the tree's coordinates, the reverse of what paint does with
    // m_scroll_offset. With the content starting at 10 and an offset of 30, x 25 becomes 45.
    const int32_t tx = x - m_content.left + m_scroll_x;
    const int32_t ty = y - m_content.top + m_scroll_y;
    for (TreeControlBranch* b = m_shown_first; b; b = b->next_shown) {
        if (ty < b->box.top || ty > b->box.bottom)
            continue;
        // Rows don't share a height, so once the row is found a point beside its box can't belong
        // to another branch.
        if (tx < b->box.left || tx > b->box.right)
            return nullptr;
        // The whole strip at the box's left counts, even for a branch that has no furler drawn;
        // the caller has to check for children if that matters.
        if (on_furler && m_collapsable && tx < b->box.left + m_cache.furler_size)
            *on_furler = true;
        return b;
    }
    return nullptr;
}

// Like branch_at_point, but the whole width of the row counts, including the space beside the
// label. The gaps between rows still give null.
TreeControlBranch* TreeControl::row_at_point(int32_t x, int32_t y)
{
    layout_make_valid(nullptr, tree_select::NO_SCROLL);
    if (x < m_content.left || x > m_content.right || y < m_content.top || y > m_content.bottom)
        return nullptr;
    const int32_t ty = y - m_content.top + m_scroll_y;
    for (TreeControlBranch* b = m_shown_first; b; b = b->next_shown)
        if (ty >= b->box.top && ty <= b->box.bottom)
            return b;
    return nullptr;
}

// Walks forward from a: -1 if b comes later, otherwise 1, which is also the answer when b is not
// shown at all. Null or equal branches give 0. The cost grows with the number of rows after a.
int32_t TreeControl::shown_order_compare(const TreeControlBranch* a, const TreeControlBranch* b) const
{
    if (!a || !b || a == b)
        return 0;
    for (const TreeControlBranch* x = a->next_shown; x; x = x->next_shown)
        if (x == b)
            return -1;
    return 1;
}

// The whole tree is repainted whichever rows are given.
void TreeControl::rows_repaint(TreeControlBranch*, TreeControlBranch*)
{
    invalidate();
}

void TreeControl::hot_set(TreeControlBranch* branch)
{
    if (branch == m_hot)
        return;
    m_hot = branch;
    invalidate();
    // The animated frame needs the tick to keep it moving. Nothing stops it here when the hot
    // branch goes; tick() drops the reason itself once m_hot is null.
    if (branch && m_animated_frames) {
        tick_reasons_add(TICK_HOT);
        tick_start();
    }
}

// ---- Feature buttons ----

ButtonControl* TreeControl::feature_button_add(
    const String& caption, int32_t command, const String& tip, uint32_t rule, CommandImage* image)
{
    TreeFeatureButton* feature = m_feature_buttons.insert_new(m_feature_buttons.count());
    feature->rule = rule;
    ButtonControl& button = feature->button;
    button.text_set(caption.data());
    button.command_set(BUTTON_CLICK, command);
    button.state_set(control_state::OUTSIDE_FOCUS_CHAIN | control_state::FOCUS_ROOT, true);
    if (image)
        button.image_set(image);
    if (!tip.is_empty()) {
        // The balloon's title is the caption with its backquotes left out, so "`Print" gives
        // "Print".
        std::string title;
        for (int32_t i = 0; i < caption.length(); ++i)
            if (caption.data()[i] != '`')
                title += caption.data()[i];
        button.balloon_help_set(title.c_str(), tip.data(), nullptr, 0);
    }
    // The button is new to the tree, so it is linked and given its window here as well as in
    // subcontrols_link and window_attached_after.
    subcontrol_add(&button);
    if (window_get())
        button.window_set(window_get());
    if (!visible_get())
        button.hidden_set(true);
    feature_buttons_update();
    // The first button can take a row from the branches and a further one narrows the others, so
    // everything is placed again.
    layout_invalidate();
    return &button;
}

// Enables each button by its rule: 0x1 asks for the focus, 0x2 for at least one branch, 0x4 for a
// current branch, and all the bits that are set must hold. A rule of 0x5 thus needs focus and a
// current branch. With none of the three bits set, the button's state is left to whoever else sets
// it.
void TreeControl::feature_buttons_update()
{
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i) {
        TreeFeatureButton* feature = m_feature_buttons.at(i);
        if ((feature->rule & 0x7) == 0)
            continue;
        bool enable = true;
        if (feature->rule & 0x1)
            enable = enable && has_focus();
        if (feature->rule & 0x2)
            enable = enable && m_branches.count() > 0;
        if (feature->rule & 0x4)
            enable = enable && m_current;
        if (feature->button.enabled_get() != enable)
            feature->button.enabled_set(enable);
    }
}

// ---- Linkage fade ----

bool TreeControl::linkage_drawn() const
{
    // A collapsable tree passes whatever its linkage mode. Without furlers, mode 2 draws the lines
    // outright and mode 1 leaves it to the setting.
    if (!m_collapsable
        && !(m_linkage_mode == 2 || (m_linkage_mode == 1 && setting_get_bool(SETTING_TREE_DRAW_LINKAGE))))
        return false;
    // Paper has no mouse to fade the lines in, so printing ignores the fade state.
    return m_print_mode || m_fade_state != 0;
}

// Goes straight to a settled state, 0 for hidden lines or 1 for drawn ones; 2 and 3 are the
// running fades in and out. A fade cut short here leaves its tick reason set, and tick() clears
// that on its next call.
void TreeControl::fade_mode_set(int32_t mode)
{
    m_fade_mode = mode;
    const bool inside = state_has(control_state::MOUSE_INSIDE);
    switch (mode) {
    case 0:
        m_fade_state = 0;
        break;
    case 2:
        m_fade_state = (inside || !setting_get_bool(SETTING_TREE_HIDE_LINKAGE)) ? 1 : 0;
        break;
    case 3:
        m_fade_state = inside ? 1 : 0;
        break;
    default:
        m_fade_state = 1;
        break;
    }
    m_fade_fraction = m_fade_state ? 1.0f : 0.0f;
    invalidate();
}

void TreeControl::tick()
{
    const uint32_t reasons = tick_reasons_get();
    if (reasons & TICK_FADE) {
        // Invalidated before the end of the fade is tested, so the settled state gets a last paint
        // of its own.
        invalidate();
        const uint32_t elapsed = now_ms() - m_fade_start;
        if (m_fade_state == 2 && elapsed >= 250) {
            m_fade_state = 1;
            tick_reason_clear(TICK_FADE);
        } else if (m_fade_state == 3 && elapsed >= 750) {
            m_fade_state = 0;
            tick_reason_clear(TICK_FADE);
        } else if (m_fade_state != 2 && m_fade_state != 3) {
            tick_reason_clear(TICK_FADE);
        }
    }
    if (reasons & TICK_HOT) {
        if (!m_hot)
            tick_reason_clear(TICK_HOT);
        else
            invalidate();
    }
    if (reasons & 0x10)
        slow_rename_tick();
    // Read again because the steps above may have cleared reasons; the tick stops only when none
    // is left.
    if (tick_reasons_get() == 0)
        tick_stop();
}

// ---- Painting ----

void TreeControl::paint(Canvas& canvas)
{
    // Everything below uses boxes and m_content, so the layout comes first, measured on the very
    // canvas being painted.
    layout_make_valid(&canvas, tree_select::NO_SCROLL);
    scroll_bars_update();
    const Rect& b = bounds_get();
    const int32_t heading = m_heading.height_get(*this);
    if (heading > 0)
        m_heading.paint(
            canvas, Rect(b.left, b.top, b.right, b.top + heading - 1), padding_get(), color_factor_get());
    const Rect content = content_rect_get();
    const int32_t pad = padding_get();
    const Rect field(
        content.left - pad, content.top + heading - pad, content.right + pad, content.bottom + pad);
    m_text_colour = state_text_color_get();
    m_background_colour = background_color_get();
    if (Surface* surface = state_background_get()) {
        // Shifting the surface's origin makes the background scroll along with the branches. It is
        // put back after the fill, or the offset would add up from one paint to the next.
        surface->offsetx += m_scroll_x;
        surface->offsety += m_scroll_y;
        surface_fill(canvas, field, *surface, color_factor_get(), 0);
        surface->offsetx -= m_scroll_x;
        surface->offsety -= m_scroll_y;
    }
    if (setting_get_bool(TREE_VIEW_SETTING_BLACK_CONTROL_EDGE))
        frame_draw(canvas, field, 0, Color(0), 1, 0);
    m_fade_fraction = 1.0f;
    if (m_fade_state == 2 || m_fade_state == 3) {
        const float span = m_fade_state == 2 ? 250.0f : 750.0f;
        // The share of the fade that has passed, turned round when fading out: 125 ms into the 250
        // of a fade in gives 0.5, and 150 ms into the 750 of a fade out gives 0.8.
        float f = std::clamp(float(now_ms() - m_fade_start) / span, 0.0f, 1.0f);
        m_fade_fraction = m_fade_state == 3 ? 1.0f - f : f;
    } else if (m_fade_state == 0) {
        m_fade_fraction = 0.0f;
    }
    m_linkage_colour = m_text_colour;
    if (m_fade_state == 2 || m_fade_state == 3)
        m_linkage_colour.mix_set(m_background_colour, m_text_colour, m_fade_fraction);
    // Added to a box in the tree's coordinates, this gives its place on the canvas.
    m_scroll_offset = Point { m_content.left - m_scroll_x, m_content.top - m_scroll_y };
    branches_paint(canvas, m_content);
}

// The caller must have set the text, background and linkage colours, the fade fraction and the
// scroll offset: paint does so for the window and TreePrintPages for a page. The clip keeps rows
// that are only partly in view inside the area.
void TreeControl::branches_paint(Canvas& canvas, const Rect& clip)
{
    FontSpec spec;
    tree_font_get(spec);
    const bool pushed = canvas.font_push(spec, true) != nullptr;
    canvas.clip_push_rect(clip);
    // The first shown branch is a main one, since a child is shown only after its parent, so
    // following siblings from it covers the top level. The -1 says there is no parent line to
    // join.
    for (TreeControlBranch* main = m_shown_first; main; main = main->next_sibling)
        branch_paint(canvas, *main, clip, -1);
    canvas.clip_pop();
    if (pushed)
        canvas.font_pop();
}

// Paints the branch's own row, then its children, then the line running down to them. A row
// outside the clip draws nothing itself but is still descended into, because its children or the
// line beside them may be in view.
void TreeControl::branch_paint(
    Canvas& canvas, TreeControlBranch& branch, const Rect& clip, int32_t parent_line_x)
{
    if (!(branch.flags & tree_branch::SHOWN))
        return;
    const LayoutCache& c = m_cache;
    const Rect row(branch.box.left + m_scroll_offset.x, branch.box.top + m_scroll_offset.y,
        branch.box.right + m_scroll_offset.x, branch.box.bottom + m_scroll_offset.y);
    const int32_t middle = (row.top + row.bottom) / 2;
    const bool lines = linkage_drawn();
    const bool has_furler = branch.children_count() > 0
        || ((m_options & tree_option::FURLERS_ALWAYS)
            && !(branch.flags & tree_branch::FURLER_ONLY_WITH_CHILDREN));
    Rect furler(row.left, middle - c.furler_size / 2, row.left + c.furler_size - 1,
        middle - c.furler_size / 2 + c.furler_size - 1);
    // A furler taller than the text area would rise into the padding, so it is moved down whole.
    // In a row from 0 to 19 with a padding of 2, a furler of 19 goes from 0..18 to 2..20.
    if (furler.top < row.top + c.pad_top) {
        furler.bottom += row.top + c.pad_top - furler.top;
        furler.top = row.top + c.pad_top;
    }
    const int32_t line_x
        = m_collapsable ? (furler.left + furler.right) / 2 : row.left + branch.text_height / 2;
    const bool visible = row.bottom >= clip.top && row.top <= clip.bottom;
    Pen pen;
    if (lines && visible && parent_line_x >= 0) {
        pen.dotted_create(m_linkage_colour, &canvas);
        // The line stops at the furler if there is one. Otherwise it runs on through the empty
        // furler space to the label.
        const int32_t end
            = (m_collapsable && has_furler) ? furler.left : row.left + (m_collapsable ? c.furler_size : 0);
        line_colored_draw(canvas, parent_line_x, middle, end, middle, m_linkage_colour);
    }
    int32_t left = row.left;
    if (m_collapsable) {
        if (lines && visible && has_furler) {
            Color fill = m_background_colour;
            const bool plain = m_hot == &branch || (has_focus() && !setting_get_bool(SETTING_SEPARATE_FOCUS))
                || m_print_mode;
            if (!plain)
                fill.mix(interface_color_get(COLOR_TREE_FURLER_BACKGROUND), m_fade_fraction);
            const Rect box(furler.left + c.furler_inset, furler.top + c.furler_inset,
                furler.right - c.furler_inset, furler.bottom - c.furler_inset);
            Color mark = m_text_colour;
            mark.mix(m_background_colour, 0.3);
            rect_fill(canvas, box, fill);
            border_fill(canvas, box, mark, 1);
            const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            // The arms stop short of the border. A furler of 19 with an inset of 3 has a box 13
            // wide, which gives arms of 4 and a stroke of 9 pixels.
            const int32_t arm = std::max(1, (box.right - box.left) / 2 - 2);
            rect_fill(canvas, Rect(cx - arm, cy, cx + arm, cy + c.furler_line - 1), mark);
            // The upright stroke turns the minus into a plus. A furler without children shows the
            // plus even when its branch is open.
            if (!branch_open(branch) || branch.children_count() == 0)
                rect_fill(canvas, Rect(cx, cy - arm, cx + c.furler_line - 1, cy + arm), mark);
        }
        // The space is kept whether or not a furler was drawn, so labels on one level line up.
        left += c.furler_size;
    }
    Rect label(left, row.top, row.right, row.bottom);
    Color text = branch.colour.is_none() ? m_text_colour : branch.colour;
    if (visible) {
        if (&branch == m_current) {
            // The selection is marked with or without the focus: the highlight, made to stand out from
            // the tree's background where the skin's is too close to it, under text that reads on it;
            // the focus adds the dotted frame.
            const Color highlight = highlight_background_color_get();
            // This call also sets the text colour to go with the fill, and the focus frame, the
            // hot frame and the label below all use it.
            const Color fill = color_selection_fill(
                highlight, m_background_colour, highlight_text_color_get(), m_text_colour, &text);
            Surface* surface = highlight_background_get();
            // The skin's surface is used only if its colour was kept; after an adjustment it would
            // no longer match the fill chosen for contrast.
            if (surface && fill == highlight)
                surface_fill(canvas, label, *surface, 1.0, 0);
            else
                rect_fill(canvas, label, fill);
            if (has_focus()) {
                Pen focus;
                focus.dotted_create(text, &canvas);
                rect_outline_draw(canvas, label, focus);
            }
        }
        if (&branch == m_hot && !m_print_mode) {
            Pen hot;
            if (m_animated_frames)
                hot.marching_ants_create(text, std::max(1, em_to_pixels(0.06)));
            else
                hot.dotted_create(text, &canvas);
            rect_outline_draw(canvas, label, hot);
        }
        int32_t text_left = label.left + c.pad_left;
        if (m_show_images && branch.image) {
            // The same formula as in branch_layout, so the image fills exactly the space reserved
            // for it.
            const int32_t size = int32_t(std::lround(branch.text_height * branch.image_scale));
            const int32_t top = (label.top + label.bottom - size) / 2;
            image_draw(
                canvas, *branch.image, Rect(text_left, top, text_left + size - 1, top + size - 1), 0, 2, 1.0);
            text_left += size + c.image_gap;
        }
        // Kept for balloon_request_fill. It is in canvas coordinates and isn't updated while the
        // row is out of view.
        branch.label_rect = label;
        const String wide = branch_label_get(&branch);
        const Color previous = canvas.text_color_set(text);
        const Rect box(
            text_left, label.top + c.pad_top, label.right - c.pad_right, label.bottom - c.pad_bottom);
        if (box.right >= box.left)
            canvas.text_draw_wide(box, wide.data_wide(), 0, wide.length_wide(), nullptr);
        canvas.text_color_set(previous);
    }
    if (branch_open(branch) && branch.children_count() > 0) {
        TreeControlBranch* last = nullptr;
        TreeControlBranch* first = nullptr;
        // The table's order need not be the display order, so the first child is found by its
        // missing previous sibling, as level_layout linked it.
        for (auto* b = branch.children->first_bucket(); b; b = b->next)
            if (!b->value.previous_sibling)
                first = &b->value;
        for (TreeControlBranch* child = first; child; child = child->next_sibling) {
            branch_paint(canvas, *child, clip, lines ? line_x : -1);
            // Children left out of a print are skipped, so the line down ends at one that was
            // really drawn.
            if (child->flags & tree_branch::SHOWN)
                last = child;
        }
        if (lines && last) {
            // Runs from below the furler or row to the middle of the last child's row, where that
            // child's own line joins it. Both ends are held to the clip, which leaves nothing to
            // draw when the stretch lies wholly outside.
            const int32_t from = std::max(m_collapsable ? furler.bottom + 1 : row.bottom + 1, clip.top);
            const int32_t to
                = std::min((last->box.top + last->box.bottom) / 2 + m_scroll_offset.y, clip.bottom);
            if (to >= from)
                line_colored_draw(canvas, line_x, from, line_x, to, m_linkage_colour);
        }
    }
}
