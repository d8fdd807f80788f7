// The editbox's view: the rectangles of its pieces, painting the background, selection, text and cue
// text, and keeping the caret in view by scrolling.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/window.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/shapes.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>

using namespace control_state;
using namespace editbox_flags;

namespace {

constexpr int32_t SETTING_LINE_SPACING = 116;
constexpr int32_t SETTING_TAB_DISTANCE_FIXED = 93;
constexpr int32_t SETTING_TAB_DISTANCE_VARIABLE = 94;

// Points to pixels on the control's window; a plain 96 dpi measure without one.
constexpr int32_t INTERFACE_COLOR_CAPTION_BACK = 84;
constexpr int32_t INTERFACE_COLOR_CAPTION_TEXT = 85;

// An empty text counts as blank too, so a label of nothing but spaces, tabs or line ends is given
// no room by layout_pass and height_preferred_get.
bool text_blank(const String& text)
{
    for (int32_t i = 0; i < text.length(); ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            return false;
    return true;
}

int32_t points_in_pixels(const Window* window, double points)
{
    // A point is 1/72 inch, and the added 0.5 rounds to the nearest pixel before the cast cuts the
    // fraction. At 96 dpi 9 points give 12 pixels, and 10 points give 13.33 and so 13.
    return int32_t(window ? window->points_to_pixels(points) + 0.5 : points * 96.0 / 72.0 + 0.5);
}

} // namespace

void EditboxControl::line_spacing_update()
{
    // A single-line box keeps a spacing of 1.0 whatever the setting says. For a multi-line box a
    // setting of zero or less is replaced by 1.1.
    double spacing = 1.0;
    if (multi_line_is()) {
        spacing = setting_get_double(SETTING_LINE_SPACING);
        if (spacing <= 0)
            spacing = 1.1;
    }
    text_box.line_spacing_set(spacing);
}

void EditboxControl::tab_distance_set(double inches)
{
    // The second argument tells the text box the unit of the value: 2 goes with inches here, 3
    // with characters in tab_distance_chars_set.
    tab_stops_apply(inches, 2);
}

void EditboxControl::tab_distance_chars_set(double characters)
{
    tab_stops_apply(characters, 3);
}

// Both setters end here. New tab stops move the text that follows a tab, so the remembered caret
// line is dropped before the caret is placed again. The flag set last makes tab_distance_update
// leave the distance alone from then on.
void EditboxControl::tab_stops_apply(double value, int32_t kind)
{
    text_box.tab_set(value, kind);
    caret_line_forget();
    caret_update(false);
    invalidate();
    tab_distance_fixed = true;
}

// Takes the tab distance from the settings unless one was set through the setters. The unit
// follows the font: characters for a fixed pitch, inches otherwise, with 8 characters or 1 inch
// where the setting is not positive.
void EditboxControl::tab_distance_update()
{
    if (tab_distance_fixed)
        return;
    if (state_has(FIXED_PITCH)) {
        const int32_t characters = setting_get_int(SETTING_TAB_DISTANCE_FIXED);
        tab_distance_chars_set(characters > 0 ? characters : 8);
    } else {
        const double inches = setting_get_double(SETTING_TAB_DISTANCE_VARIABLE);
        tab_distance_set(inches > 0 ? inches : 1.0);
    }
    // The setters just called have marked the distance as fixed. Clearing the mark keeps it a
    // default, so that the next call reads the settings again.
    tab_distance_fixed = false;
}

// Hands the text box its canvas and font, which font_changed skips while there is no window, and
// then the tab distance. The feature buttons get the window before they are updated.
void EditboxControl::window_attached()
{
    text_box.canvas_set(window_get());
    FontSpec spec;
    font_spec_get(spec);
    text_box.font_set(spec);
    tab_distance_update();
    caret_line_forget();
    for (int32_t i = 0; i < feature_buttons.count(); ++i)
        feature_buttons.at(i)->button.window_set(window_get());
    feature_buttons_update();
}

void EditboxControl::window_detached()
{
    // The caret is given up before the text box loses its canvas.
    if (state_has(OWNS_CARET))
        caret_hide();
    text_box.canvas_set(nullptr);
    caret_line_forget();
    for (int32_t i = 0; i < feature_buttons.count(); ++i)
        feature_buttons.at(i)->button.window_set(nullptr);
}

void EditboxControl::font_changed(int32_t flags)
{
    Control::font_changed(flags);
    // A negative width means not measured, so label_width_get measures again with the new font.
    label_width = -1;
    if (window_get()) {
        FontSpec spec;
        font_spec_get(spec);
        text_box.font_set(spec);
    }
    caret_line_forget();
    if (visible_get())
        layout();
}

// The strip is one font height plus the caption's own paddings, which are in ems, plus the
// control's padding twice. With a 9 point font at 96 dpi an em is 12 pixels; for a font height of
// 15, caption paddings of 0.25 each and a control padding of 2 that is 15 + 6 + 4 = 25. Without a
// caption or a window it is 0, which leaves caption_rect empty.
int32_t EditboxControl::caption_height_get()
{
    Window* window = window_get();
    if (caption.text.is_empty() || !window)
        return 0;
    const int32_t em = points_in_pixels(window, font_get().size > 0 ? font_get().size : 10);
    return std::max(1, text_box.font_height_get())
        + int32_t((caption.padding_above + caption.padding_below) * em + 0.5) + 2 * padding_get();
}

// The width is measured once and kept until font_changed resets it. The zero returned without a
// canvas, a label or a usable font is not kept, so a later call tries again.
int32_t EditboxControl::label_width_get()
{
    if (label_width >= 0)
        return label_width;
    Canvas* canvas = text_box.canvas_get();
    if (!canvas || label.is_empty())
        return 0;
    if (!text_box.font_push(*canvas))
        return 0;
    // A third of the font height is added as the gap between label and text: 5 pixels for a height
    // of 15.
    label_width = canvas->text_width_gdi_get(label.data(), label.length())
        + std::max(1, text_box.font_height_get()) / 3;
    canvas->font_pop();
    return label_width;
}

void EditboxControl::layout()
{
    // With the automatic vertical bar the text is laid out without the bar first, and again with it
    // when it then has more lines than fit; a text that fits shows from its first line.
    if (!auto_vertical_bar) {
        layout_pass(true);
        return;
    }
    // This pass has to come before text_overflows, which counts the lines at the width it sets.
    // Starting with the bar would wrap the text in a narrower space, and could show a bar for a
    // text that fits without one.
    layout_pass(false);
    // Where no window is ever seen (a job without a display) the text's lines are not counted for a bar
    // nobody would see: the text shows from its first line, as one that fits.
    if (!os::window_system_is_unseen() && text_overflows())
        layout_pass(true);
    else
        text_box.first_line_set(0);
}

// A page of no lines counts as one. With a page of 10 lines, 10 lines do not overflow and 11 do.
bool EditboxControl::text_overflows()
{
    return multi_line_is() && text_box.lines_count() > std::max(1, text_box.page_lines_get());
}

// Cuts the control's area into its pieces from the outside in: label, caption, feature buttons,
// scroll bars, margins, icon. What remains is text_rect. Each step works on what the one before
// left, so their order decides which piece spans which. The rectangles include their right and
// bottom pixels, hence the many additions and subtractions of 1.
void EditboxControl::layout_pass(bool vertical_bar)
{
    Control::layout();
    Rect content = content_rect_get();
    Window* window = window_get();
    // Without a window or with no room at all, the pieces keep the rectangles of the last pass.
    if (!window || content.right < content.left || content.bottom < content.top)
        return;
    // The label, then the caption strip, come off the content area.
    label_rect = Rect(content.left, content.top, content.left - 1, content.top - 1);
    // Without a visible label label_rect stays as just set, its right and bottom one less than its
    // left and top. That is the empty form which paint skips.
    if (!label.is_empty() && !text_blank(label)) {
        if (edit_flags & LABEL_ABOVE) {
            // The strip is 1.2 font heights: 18 pixels for a font height of 15, from content.top
            // to content.top + 17.
            const int32_t strip = int32_t(std::max(1, text_box.font_height_get()) * 1.2);
            label_rect = Rect(content.left, content.top, content.right, content.top + strip - 1);
            content.top += strip;
        } else {
            const int32_t width = label_width_get();
            label_rect = Rect(content.left, content.top, content.left + width - 1, content.bottom);
            content.left += width;
        }
    }
    const int32_t caption_height = caption_height_get();
    caption_rect = Rect(content.left, content.top, content.right, content.top + caption_height - 1);
    content.top += caption_height;
    feature_buttons_place(content);
    // The scroll bars a multi-line editbox needs; the bar controls themselves sit behind
    // scroll_bars_place.
    const bool lines_laid = text_box.last_line_get() >= 0 || length_get() > 0;
    vertical_bar_shown = vertical_bar && multi_line_is() && !(edit_flags & NO_VERTICAL_BAR) && lines_laid;
    // Wrapped lines end at the width of the text area, so a horizontal bar is shown only without
    // word wrap.
    horizontal_bar_shown = multi_line_is() && !(edit_flags & NO_HORIZONTAL_BAR) && !text_box.word_wrap_get();
    const int32_t bar = scroll_bar_size_get();
    Rect vertical_rect, horizontal_rect;
    if (bar > 0) {
        // The horizontal bar goes first and stops short of the vertical one, which then ends above
        // it, so that they share no corner. With a content of 0 to 199 across and 0 to 99 down and
        // bars of 16, the horizontal bar takes 0 to 183 by 84 to 99, the vertical one 184 to 199
        // by 0 to 83, and the text keeps 0 to 183 by 0 to 83.
        if (horizontal_bar_shown) {
            horizontal_rect = Rect(content.left, content.bottom - bar + 1,
                content.right - (vertical_bar_shown ? bar : 0), content.bottom);
            content.bottom -= bar;
        }
        if (vertical_bar_shown) {
            vertical_rect = Rect(content.right - bar + 1, content.top, content.right, content.bottom);
            content.right -= bar;
        }
    }
    content_rect_set(content);
    // The margins are in points and come off after content_rect_set, so the content rectangle
    // still includes them.
    const Margins& m = text_box.margins;
    text_rect = Rect(content.left + points_in_pixels(window, m.left),
        content.top + points_in_pixels(window, m.top), content.right - points_in_pixels(window, m.right),
        content.bottom - points_in_pixels(window, m.bottom));
    icon_rect = Rect(text_rect.left, text_rect.top, text_rect.left - 1, text_rect.top - 1);
    if (icon_image) {
        // A square of the font's height, centred on the first line; the text starts 1.2 heights further.
        const int32_t side = std::max(1, text_box.font_height_get());
        // In a multi-line box the line is taken as high as the icon, which puts the icon at the
        // top. In a single-line box it is centred in the text area: a side of 16 in a height of 20
        // starts 2 pixels down, and the text moves 19 to the right.
        const int32_t line = multi_line_is() ? side : text_rect.bottom - text_rect.top + 1;
        const int32_t top = text_rect.top + std::max(0, (line - side) / 2);
        icon_rect = Rect(text_rect.left, top, text_rect.left + side - 1, top + side - 1);
        text_rect.left += int32_t(side * 1.2);
    }
    const int32_t width = std::max(1, text_rect.right - text_rect.left + 1);
    // Without word wrap the width is as good as unlimited, so that the width of the view breaks no
    // line.
    text_box.width_set(text_box.word_wrap_get() ? width : INT32_MAX);
    text_box.height_limit_set(std::max(1, text_rect.bottom - text_rect.top + 1));
    caret_line_forget();
    if (visible_get()) {
        // A null rectangle tells scroll_bars_place to hide that bar. A hidden control skips all of
        // this, and the bars are then left as they are.
        scroll_bars_place(vertical_bar_shown && bar > 0 ? &vertical_rect : nullptr,
            horizontal_bar_shown && bar > 0 ? &horizontal_rect : nullptr);
        // The bars' ranges count the text's lines: not where no window is ever seen.
        if (!os::window_system_is_unseen())
            scroll_bars_update();
        // Bringing the caret into view may scroll the text, so the caret is placed on the window
        // only afterwards.
        caret_into_view();
        caret_update(false);
    }
}

void EditboxControl::layout_request()
{
    if (!auto_vertical_bar) {
        Control::layout_request();
        return;
    }
    // The automatic bar needs the two passes of layout, which are run at once here instead of
    // through the base class.
    layout();
    // The pass placed the caret before layout may have set the first line back to 0, so it is
    // placed once more.
    if (has_focus())
        caret_update(false);
}

// The width passed in plays no part. Three rows of 18 pixels give 54, a label above with a font
// height of 15 adds 18, and margins of 3 points at top and bottom add 4 each at 96 dpi: 80 before
// the feature buttons and the padding.
int32_t EditboxControl::height_preferred_get(int32_t)
{
    const int32_t lines = multi_line_is() ? rows : 1;
    int32_t height = lines * std::max(1, text_box.line_height_get());
    if (!text_blank(label) && (edit_flags & LABEL_ABOVE))
        height += int32_t(text_box.font_height_get() * 1.2);
    Window* window = window_get();
    height
        += points_in_pixels(window, text_box.margins.top) + points_in_pixels(window, text_box.margins.bottom);
    if (multi_line_is() && !(edit_flags & NO_HORIZONTAL_BAR) && !text_box.word_wrap_get())
        height += scroll_bar_size_get();
    height += feature_buttons_height_get();
    return height + 2 * padding_get();
}

// Asks for four ems, 48 pixels for 9 points at 96 dpi, plus a label beside the text and the
// feature buttons. A label above the text costs height instead. Without a window there is nothing
// to measure on, and a plain 30 is returned.
int32_t EditboxControl::width_preferred_get()
{
    Window* window = window_get();
    if (!window)
        return 30;
    int32_t width = 4 * points_in_pixels(window, font_get().size > 0 ? font_get().size : 10);
    if (!label.is_empty() && !text_blank(label) && !(edit_flags & LABEL_ABOVE))
        width += label_width_get();
    return width + feature_buttons_width_get();
}

// Fills the content area grown by the padding, then draws the ruled lines and the frame over it. A
// false result means that the fill failed, and paint then stops.
bool EditboxControl::background_paint(Canvas& canvas)
{
    const Rect& content = content_rect_get();
    const Rect area(content.left - padding_left_get(), content.top - padding_top_get(),
        content.right + padding_right_get(), content.bottom + padding_bottom_get());
    const Color back = background_paint_color_get();
    if (!rect_fill(canvas, area, back))
        return false;
    // The rules start one line height below the top of the text: at 22, 40, 58 for a text top of 4
    // and lines of 18. The test for a positive height also keeps the loop from running on the spot
    // forever.
    const int32_t line_height = text_box.line_height_get();
    if ((edit_flags2 & editbox_flags2::RULED_LINES) && line_height > 0) {
        Color rule = back;
        rule.shade(-0.15);
        for (int32_t y = text_rect.top + line_height; y <= area.bottom; y += line_height)
            rect_fill(canvas, Rect(area.left, y, area.right, y), rule);
    }
    if (!(edit_flags2 & editbox_flags2::NO_FRAME)) {
        // With the keyboard focus the frame becomes a ring in the text's colour, two pixels wide: a
        // drop-down list shows no caret, and a ring is found from across the window.
        const bool focused = has_focus();
        const Color line = focused ? text_paint_color_get() : frame_color_get();
        const int32_t t = focused ? 2 : 1;
        rect_fill(canvas, Rect(area.left, area.top, area.right, area.top + t - 1), line);
        rect_fill(canvas, Rect(area.left, area.bottom - t + 1, area.right, area.bottom), line);
        rect_fill(canvas, Rect(area.left, area.top, area.left + t - 1, area.bottom), line);
        rect_fill(canvas, Rect(area.right - t + 1, area.top, area.right, area.bottom), line);
    }
    return true;
}

Color EditboxControl::frame_color_get() const
{
    // Halfway between the text and the background: visible on light and dark skins alike, and
    // quieter than the text itself.
    Color line = text_paint_color_get();
    line.mix(background_paint_color_get(), 0.45);
    return line;
}

Color EditboxControl::background_paint_color_get() const
{
    // The colours of the control's state: a disabled box shows the skin's disabled colours, so that
    // it is seen to take no keys.
    return interface_color_get(state_background_id_get());
}

// Both colours are fetched afresh on each call, so the shading never adds up from one paint to the
// next. A blinking box is dimmed by its blink phase alone, any other box while it lacks the focus.
void EditboxControl::selection_colours_update()
{
    text_box.colors[4] = highlight_background_color_get();
    text_box.colors[3] = highlight_text_color_get();
    const bool dim = (edit_flags2 & editbox_flags2::BLINKING) ? (edit_flags2 & editbox_flags2::BLINK_DIM) != 0
                                                              : !has_focus();
    if (dim)
        text_box.colors[4].shade(-0.15);
}

void EditboxControl::paint(Canvas& canvas)
{
    // A text without laid lines is laid out whole before anything is drawn, and nothing is painted
    // if that fails.
    if (text_box.last_line_get() < 0 && length_get() > 0 && !text_box.layout_to(0, INT32_MAX))
        return;
    if (caption_rect.bottom >= caption_rect.top) {
        rect_fill(canvas, caption_rect, interface_color_get(INTERFACE_COLOR_CAPTION_BACK));
        canvas.text_color_set(interface_color_get(INTERFACE_COLOR_CAPTION_TEXT));
        if (text_box.font_push(canvas)) {
            canvas.text_draw(caption_rect, caption.text.data(), TEXT_CENTER | TEXT_CENTER_VERTICAL,
                caption.text.length(), nullptr);
            canvas.font_pop();
        }
    }
    if (label_rect.right >= label_rect.left && label_rect.bottom >= label_rect.top) {
        canvas.text_color_set(interface_color_get(INTERFACE_COLOR_WINDOW_TEXT));
        if (text_box.font_push(canvas)) {
            const uint32_t align = TEXT_CENTER_VERTICAL | (label_alignment == 97 ? TEXT_CENTER : 0);
            canvas.text_draw(label_rect, label.data(), align, label.length(), nullptr);
            canvas.font_pop();
        }
    }
    // A transparent or marked control fills no background and draws no frame. It shows the focus
    // as a dotted outline, if that is asked for.
    if (state_has(TRANSPARENT) || state_has(MARKED)) {
        if (has_focus() && (edit_flags & FOCUS_OUTLINE))
            dotted_rect_paint(canvas, bounds_get(), text_color_get());
    } else if (!background_paint(canvas)) {
        return;
    }
    // The selection is cleared on every paint and set again only where it may show. A box that
    // lost the focus thus paints its text unselected, unless one of the flags below keeps the
    // selection visible.
    text_box.selection_clear();
    if (has_focus() || (edit_flags & SELECTION_ALWAYS_VISIBLE) || state_has(NOT_TAB_STOP)) {
        if (selection_mode == EDITBOX_SELECT_BLOCK) {
            text_box.block_selection_set(block_start, block_end);
        } else if (stream_selection_exists()) {
            // The selection's end lies after its last character, while the text box wants the last
            // character itself: a selection from 3 to 7 is passed as 3 and 6.
            const int32_t first = selection_start_get(), last = selection_end_get() - 1;
            text_box.stream_selection_set(
                first, last, text_box.line_of_char(first), text_box.line_of_char(last));
        }
        selection_colours_update();
    }
    text_box.colors[0] = text_paint_color_get();
    const int32_t line_height = std::max(0, text_box.line_height_get());
    int32_t y = text_rect.top;
    // Raised text moves up by a third of the extra line spacing: 1 pixel for a line height of 18
    // and a font height of 15.
    if (edit_flags2 & editbox_flags2::TEXT_RAISED)
        y -= std::max(0, line_height - text_box.font_height_get()) / 3;
    if (length_get() > 0) {
        text_box.paint(canvas, text_rect.left, y);
    } else if (!cue_text.is_empty() && enabled_get()) {
        Color cue = text_color_get();
        cue.mix(background_color_get(), 0.66);
        canvas.text_color_set(cue);
        if (cue_text_wide)
            canvas.text_draw_wide(
                text_rect, cue_text.data_wide(), TEXT_CENTER_VERTICAL, cue_text.length_wide(), nullptr);
        else
            canvas.text_draw(text_rect, cue_text.data(), TEXT_CENTER_VERTICAL, cue_text.length(), nullptr);
    }
    if (outline_color >= 0)
        dotted_rect_paint(canvas, content_rect_get(), Color(uint32_t(outline_color)));
    // The icon's rectangle includes its last pixels, and the 1 added passes the edges just beyond
    // them.
    if (icon_image && icon_rect.right >= icon_rect.left)
        image_draw(canvas, *icon_image,
            Rect(icon_rect.left, icon_rect.top, icon_rect.right + 1, icon_rect.bottom + 1),
            IMAGE_DRAW_TRANSPARENT | (enabled_get() ? 0u : uint32_t(IMAGE_DRAW_DIMMED)), 2, 1.0);
}

void EditboxControl::icon_image_set(CommandImage* image)
{
    // The images are compared by pointer, so setting the same one again neither lays out nor
    // repaints.
    if (icon_image == image)
        return;
    icon_image = image;
    if (visible_get())
        layout();
    invalidate();
}

void EditboxControl::refresh()
{
    // The view of a new text (its bars, its pixels) is kept up to date only where it can be seen.
    if (!visible_get() || os::window_system_is_unseen())
        return;
    // The automatic vertical bar comes and goes with the text's lines.
    if (auto_vertical_bar && !(edit_flags & NO_VERTICAL_BAR) && vertical_bar_shown != text_overflows())
        layout();
    scroll_bars_update();
    invalidate();
}

// ---- Scrolling -------------------------------------------------------------------------------------------

bool EditboxControl::scroll_to_line(int32_t line, bool refresh_bars)
{
    // The result is true only when the first visible line has changed.
    if (!multi_line_is() || length_get() == 0)
        return false;
    // The last page stays full: with 30 lines and a page of 10 the first line is at most 20, so a
    // request for 25 ends at 20.
    const int32_t last_first = std::max(0, text_box.lines_count() - std::max(1, text_box.page_lines_get()));
    line = std::clamp(line, 0, last_first);
    if (line == text_box.first_line_get())
        return false;
    text_box.first_line_set(line);
    caret_update(false);
    // A move that comes from the bar itself passes false here, as ScrolledEditbox::child_scrolled
    // does.
    if (refresh_bars)
        scroll_bars_update();
    invalidate();
    if (Window* window = window_get())
        window->control_scrolled(this);
    return true;
}

bool EditboxControl::scroll_lines(int32_t count)
{
    // The sum is made in 64 bits, so that a huge count cannot overflow. It is then cut to the
    // range of a line number, and scroll_to_line limits it to the text.
    const int64_t target = int64_t { text_box.first_line_get() } + count;
    return scroll_to_line(int32_t(std::clamp<int64_t>(target, 0, INT32_MAX)), true);
}

void EditboxControl::caret_into_view()
{
    position_into_view(caret);
}

void EditboxControl::position_into_view(int32_t position)
{
    // Nothing needs scrolling into view where no window is ever seen (a job without a display).
    if (!visible_get() || !window_get() || os::window_system_is_unseen())
        return;
    bool changed = false;
    const int32_t line = multi_line_is() ? std::max(0, text_box.line_of_char(position)) : 0;
    // The offset moves only as far as needed. With 100 pixels visible and an offset of 0, an x of
    // 250 gives 151, which puts it in the last column; going back to an x of 40 gives 40. The
    // limit from the natural width pulls a shortened text back, and its extra pixel leaves room
    // for the caret at the end: a width of 300 allows an offset of 201.
    if (!multi_line_is() || !text_box.word_wrap_get()) {
        const int32_t x = std::max(0, text_box.x_get(position, line));
        const int32_t visible = std::max(1, text_rect.right - text_rect.left + 1);
        int32_t offset = text_box.scroll_x;
        offset = std::max(offset, x - visible + 1);
        offset = std::min(offset, x);
        offset = std::min(offset, std::max(0, text_box.natural_width_get() - visible + 1));
        offset = std::max(offset, 0);
        if (offset != text_box.scroll_x) {
            text_box.scroll_x = offset;
            changed = true;
        }
    }
    bool vertical = false;
    if (multi_line_is() && length_get() > 0) {
        const int32_t first = text_box.first_line_get();
        const int32_t page = std::max(1, text_box.page_lines_get());
        if (line < first) {
            text_box.first_line_set(line);
            vertical = true;
        } else if (line >= first + page) {
            text_box.first_line_set(line - page + 1);
            vertical = true;
        }
    }
    if (changed || vertical) {
        scroll_bars_update();
        invalidate();
        if (vertical)
            if (Window* window = window_get())
                window->control_scrolled(this);
    }
}

// The anchor goes first and the caret last, so that the caret is the end in view when the
// selection is larger than the view.
void EditboxControl::selection_into_view()
{
    if (stream_selection_exists())
        position_into_view(anchor);
    caret_into_view();
}

Point EditboxControl::point_to_text(Point control) const
{
    const int32_t height = std::max(0, const_cast<TextBox&>(text_box).line_height_get());
    return Point { control.x - text_rect.left + text_box.scroll_x,
        control.y - text_rect.top + text_box.first_line_get() * height };
}

Point EditboxControl::point_from_text(Point text) const
{
    const int32_t height = std::max(0, const_cast<TextBox&>(text_box).line_height_get());
    return Point { text.x + text_rect.left - text_box.scroll_x,
        text.y + text_rect.top - text_box.first_line_get() * height };
}

// Returns -1 without a usable line height, and line_out is then left unset. Clamping keeps the row
// within the visible page; without it a point above or below reaches lines outside the view.
int32_t EditboxControl::position_at_point(int32_t x, int32_t y, bool clamp, int32_t* line_out)
{
    const int32_t height = text_box.line_height_get();
    if (height <= 0)
        return -1;
    int32_t line = 0;
    if (multi_line_is()) {
        // The division rounds towards zero, so a point 3 pixels above the text would fall in row
        // 0. The test after it makes any point above the text row -1, the line before the first
        // visible one.
        int32_t row = (y - text_rect.top) / height;
        if (y < text_rect.top)
            row = -1;
        if (clamp)
            row = std::clamp(row, 0, std::max(0, text_box.page_lines_get() - 1));
        line = std::max(0, row + text_box.first_line_get());
        line = std::min(line, std::max(0, text_box.lines_count() - 1));
    }
    if (line_out)
        *line_out = line;
    return text_box.position_at_x(line, x + text_box.scroll_x - text_rect.left);
}

void EditboxControl::selection_area_invalidate()
{
    invalidate();
}

void EditboxControl::dotted_rect_paint(Canvas& canvas, const Rect& r, Color color)
{
    for (int32_t x = r.left; x <= r.right; x += 2) {
        rect_fill(canvas, Rect(x, r.top, x, r.top), color);
        rect_fill(canvas, Rect(x, r.bottom, x, r.bottom), color);
    }
    for (int32_t y = r.top; y <= r.bottom; y += 2) {
        rect_fill(canvas, Rect(r.left, y, r.left, y), color);
        rect_fill(canvas, Rect(r.right, y, r.right, y), color);
    }
}

void EditboxControl::outline_set(uint32_t color)
{
    // Black is 0 and a valid colour, so -1 stands for no outline; any value above 0xFFFFFF selects
    // it.
    outline_color = color > 0xFFFFFF ? -1 : int64_t(color);
    invalidate();
}
