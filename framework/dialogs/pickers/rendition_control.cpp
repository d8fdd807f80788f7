/*
 * Shows a Rendition, a list of positioned draw items, in a scrolling pane and lets the user
 * select, copy and search its text. Mouse points arrive in pane pixels and pane_to_rendition turns
 * them into rendition units, using the scale, scroll position and offset that content_paint also
 * uses, so hits match what was drawn. Selections and search marks are held in rendition units. A
 * press starts a drag, moves shift the caret, ticks scroll while the pointer is outside the pane,
 * and the release keeps or drops the selection. Layout has to set m_content before painting or
 * mouse input can work.
 */
#include "framework/dialogs/pickers/rendition_control.h"

#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/core/memory_stream.h"
#include "framework/core/search_expression.h"
#include "framework/desktop/clipboard.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/window/clock.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by a mark's kind, which search_marks_set takes from the position of the search text, so
// the ninth text shares the first one's colour.
constexpr Color HILITE_COLORS[8]
    = { 0x6effff, 0xfffac8, 0xfbd399, 0xfcaad6, 0xeabefc, 0xa3c0fb, 0x67f7d7, 0xbefbad };
// The selection band lies under the text, which keeps its own colours: a light blue that black text and
// the headings' dark colours stay readable on (a saturated red band made blue headings illegible).
constexpr Color SELECTION_COLOR = 0xF5D6B4;
constexpr Color BACKGROUND_COLOR = 0xFFFFFF;
// The modifier bits key_down compares; it ignores all others, so an exact match against Ctrl or
// zero is not upset by them.
constexpr uint32_t MODS = 0x7;

bool is_text_run(const DrawItem& item)
{
    return item.kind == DRAW_TEXT || item.kind == DRAW_TEXT_JUSTIFIED;
}

// Appends each term's text before those of its children, and this order later decides the mark
// colours. An excluded term is skipped together with everything below it. The text of the node
// passed in is not added.
void search_texts_collect(SearchExpression& node, std::vector<String>& out)
{
    for (int32_t i = 0; i < node.count(); ++i) {
        SearchExpression& term = *node.at(i);
        if (term.mode == SearchExpression::MODE_EXCLUDE)
            continue;
        out.push_back(term.text);
        search_texts_collect(term, out);
    }
}

// The first place of `needle` in `text`, ignoring case (ANSI letters); -1 when absent.
int32_t find_nocase(const String& text, const String& needle)
{
    const int32_t n = text.length(), m = needle.length();
    // An empty needle counts as absent, so it can't match at the start of every run.
    if (m == 0 || m > n)
        return -1;
    for (int32_t i = 0; i + m <= n; ++i) {
        int32_t k = 0;
        // The bytes are cast to unsigned first because tolower is undefined for negative values,
        // which letters above 127 would give where char is signed.
        while (k < m && std::tolower(uint8_t(text.data()[i + k])) == std::tolower(uint8_t(needle.data()[k])))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

// The narrow text cleaned for the clipboard: dashes and soft hyphens to '-', no-break blanks to ' ',
// white space trimmed at both ends.
String string_of(const char* bytes, size_t length)
{
    // The length comes from the caller, not from a terminator, so a slice out of the middle of a
    // longer buffer can be passed.
    String out;
    out.assign_bytes(bytes, int32_t(length));
    return out;
}

String clipboard_text_clean(const std::string& raw)
{
    std::string text = raw;
    // Replacing comes before trimming so that a no-break blank at either end has become a plain
    // one and is trimmed too: bytes 160, 'a', 150, 'b' end up as "a-b".
    for (char& c : text) {
        const uint8_t b = uint8_t(c);
        if (b == 150 || b == 173)
            c = '-';
        else if (b == 160)
            c = ' ';
    }
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The range is half open. Text that is all blanks brings first up to last and gives an empty
    // string.
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return string_of(text.data() + first, last - first);
}

// The screen's vertical resolution, read once.
int32_t screen_dpi_get()
{
    // A failed screen canvas falls back to 96, and the lower limit of 1 keeps the result usable as
    // a divisor in scrollbar_update.
    static const int32_t dpi = [] {
        MemoryCanvas screen;
        return screen.dc_create_screen_compatible() ? std::max(1, screen.dpi_y_get()) : 96;
    }();
    return dpi;
}

} // namespace

Color rendition_hilite_color(int32_t kind)
{
    // The second modulo brings negative kinds into range: -1 gives 7, 8 gives 0.
    return HILITE_COLORS[((kind % 8) + 8) % 8];
}

// The parse result is ignored: whatever terms the parser built are used. The texts keep the order
// in which they were collected.
std::vector<String> rendition_search_texts(const String& search)
{
    SearchExpression root;
    MemoryStream scanner;
    scanner.buffer() = search;
    (void)root.parse(scanner);
    std::vector<String> texts;
    search_texts_collect(root, texts);
    for (String& text : texts) {
        const int32_t n = text.length();
        // A quoted phrase loses its outer quotes: a text of 4 bytes such as "ab" in quotes keeps
        // the 2 from offset 1. The length test stops a lone quote from counting as both ends. An
        // empty pair leaves an empty text, which search_marks_set skips.
        if (n >= 2 && text.data()[0] == '"' && text.data()[n - 1] == '"')
            text = string_of(text.data() + 1, size_t(n - 2));
    }
    return texts;
}

RenditionControl::RenditionControl()
{
    type_set(CONTROL_TYPE_RENDITION);
    state_set(control_state::NOT_TAB_STOP, true);
    state_set(control_state::HIT_WHOLE_BOUNDS, true);
    m_scrollbar.vertical_set(true);
    subcontrol_add(&m_scrollbar);
}

RenditionControl::~RenditionControl()
{
    // The scrollbar is a member that was registered by address, so it is taken out of the child
    // list before it is destroyed.
    subcontrol_remove(&m_scrollbar);
}

Point RenditionControl::pane_to_rendition(Point pane) const
{
    // The scroll position is in pixels and is added before scaling, while the offset is in
    // rendition units and is subtracted after it. At 15 units a pixel, scrolled by 100 with no
    // offset, pane y 20 becomes (20 + 100) * 15 = 1800.
    return Point { int32_t(std::lround(pane.x * m_units_x)) - m_offset.x,
        int32_t(std::lround((pane.y + scroll_position_get()) * m_units_y)) - m_offset.y };
}

// Stores the pointer without taking ownership, so the rendition must stay alive until another one
// or null is set. Marks and selection positions are item indexes into the old rendition and are
// cleared with it. Unlike deselect, this does not call selection_changed.
void RenditionControl::rendition_set(Rendition* rendition)
{
    m_rendition = rendition;
    m_highlights.clear();
    m_dragging = false;
    m_has_selection = false;
    m_anchor = m_caret = Point { RENDITION_NO_POINT, RENDITION_NO_POINT };
    m_anchor_valid = m_caret_valid = false;
    scrollbar_update();
    invalidate();
}

void RenditionControl::zoom_set(double zoom)
{
    // A zoom of zero or less is refused because the units per pixel are found by dividing by it.
    if (zoom <= 0 || zoom == m_zoom)
        return;
    m_zoom = zoom;
    scrollbar_update();
    invalidate();
}

void RenditionControl::selection_mode_set(int32_t mode)
{
    // The range test relies on the character mode being the lowest constant and the rectangle mode
    // the highest. The selection is dropped before the switch because only character mode fills
    // the item positions, while the other modes use the points alone.
    if (mode < RENDITION_SELECT_CHARACTER || mode > RENDITION_SELECT_RECTANGLE || mode == m_selection_mode)
        return;
    deselect();
    m_selection_mode = mode;
}

// ---- Units ----

int32_t RenditionControl::content_height_pixels() const
{
    return std::max(0, m_content.height());
}

void RenditionControl::scrollbar_update()
{
    // Units per pixel come from the screen's resolution until a paint reads them from its canvas.
    if (window_get()) {
        const double dpi = screen_dpi_get();
        m_units_x = m_units_y = RENDITION_UNITS_PER_INCH / (dpi * m_zoom);
    }
    const int32_t page = content_height_pixels();
    if (!m_rendition) {
        m_scrollbar.state_set(0, 0, 0, 0);
        return;
    }
    // The content height goes from units to pixels, and a page is added to form the maximum: 1000
    // pixels of content in a 300 pixel pane give 1300. The current value is cut to that, so
    // shorter content can't leave the bar past its end.
    const int32_t height = int32_t(std::lround(m_rendition->content_bottom / m_units_y));
    m_scrollbar.state_set(0, height + page, page, std::min(m_scrollbar.value_get(), height + page));
}

// ---- Layout and painting ----

void RenditionControl::layout()
{
    const Rect b = bounds_get();
    const int32_t bar = m_scrollbar.width_preferred_get();
    // Rect edges are inclusive, hence the + 1. With a right edge of 499, a bar of 17 and a padding
    // of 4, the bar covers 483 to 499 and the content ends at 478, leaving 4 pixels between them.
    m_scrollbar.rect_set(Rect(b.right - bar + 1, b.top, b.right, b.bottom));
    const int32_t pad = padding_get();
    m_content = Rect(b.left + pad, b.top + pad, b.right - bar - pad, b.bottom - pad);
    m_scrollbar.hidden_set(!visible_get());
    const int32_t width = int32_t(std::lround(m_content.width() * m_units_x));
    if (width != m_content_width) {
        // The width is stored before the hook runs, so a layout started from inside the hook at
        // the same width does not call it again.
        m_content_width = width;
        content_width_changed(width);
    }
    // Runs last because it needs the new m_content, and so that it picks up a content height the
    // hook may have changed.
    scrollbar_update();
}

void RenditionControl::background_paint(Canvas& canvas, const Rect& area)
{
    (void)rect_fill(canvas, area, BACKGROUND_COLOR);
}

void RenditionControl::paint(Canvas& canvas)
{
    const Rect c = m_content;
    // With inclusive edges, a right edge below the left one means nothing is left to draw on.
    if (c.right < c.left || c.bottom < c.top)
        return;
    if (!m_surface)
        m_surface = std::make_unique<MemoryCanvas>();
    if (!m_surface->create_for(canvas, Size { c.width(), c.height() }))
        return;
    // Everything is drawn on an off-screen surface and copied over in one step, so the user
    // doesn't see the background, bands and text appear one after another. The surface has its own
    // origin, so the area starts at 0,0.
    content_paint(*m_surface, Rect(0, 0, c.width() - 1, c.height() - 1), false);
    (void)canvas.blit_from(
        *m_surface, Point { 0, 0 }, Size { c.width(), c.height() }, Point { c.left, c.top }, os::SRCCOPY);
}

void RenditionControl::content_paint(Canvas& canvas, const Rect& area, bool printing)
{
    // The area is in device pixels, so it has to be filled before the mapping changes.
    background_paint(canvas, area);
    const double zoom = printing ? 1.0 : m_zoom;
    canvas.mapping_push();
    // Fewer units to the inch make everything larger: a zoom of 2 halves them, and each item is
    // drawn at twice its size.
    const int32_t units = int32_t(std::lround(RENDITION_UNITS_PER_INCH / zoom));
    canvas.mapping_units_set(Size { units, units });
    double scale_x = 1.0, scale_y = 1.0;
    canvas.scales_get(&scale_x, &scale_y);
    // The canvas's scales are its logical units per device pixel.
    if (scale_x > 0 && scale_y > 0) {
        // Kept in the members so that later mouse points and scroll distances are converted with
        // the scale of this painting.
        m_units_x = scale_x;
        m_units_y = scale_y;
    }
    if (m_rendition) {
        // The origin becomes the rendition point that belongs at the area's top left corner. For
        // an area at 0,0 it equals pane_to_rendition of 0,0: scrolled by 100 pixels at 15 units
        // each, y starts at 1500 less the offset.
        const Point shift { -m_offset.x + int32_t(std::lround(-area.left * m_units_x)),
            int32_t(std::lround((scroll_position_get() - area.top) * m_units_y)) - m_offset.y };
        canvas.origin_push(shift);
        // The fills go down in order, marks first and the selection over them, and the items are
        // played last so that neither covers the text.
        for (const RenditionHilite& mark : m_highlights)
            (void)rect_fill(canvas, mark.rect, rendition_hilite_color(mark.kind));
        if (m_has_selection)
            selection_paint(canvas);
        m_rendition->play(&canvas);
        canvas.origin_pop();
    }
    canvas.mapping_pop();
}

// Called with the mapping and origin of content_paint in place, so all rectangles are in rendition
// units. The pane's left edge is then at -m_offset.x.
void RenditionControl::selection_paint(Canvas& canvas)
{
    if (!m_rendition)
        return;
    const int32_t pane_width = int32_t(std::lround(m_content.width() * m_units_x));
    if (m_selection_mode == RENDITION_SELECT_BLOCK) {
        const int32_t top = std::min(m_anchor.y, m_caret.y), bottom = std::max(m_anchor.y, m_caret.y);
        (void)rect_fill(canvas, Rect(-m_offset.x, top, pane_width - m_offset.x, bottom), SELECTION_COLOR);
        return;
    }
    if (m_selection_mode == RENDITION_SELECT_RECTANGLE) {
        (void)rect_fill(canvas,
            Rect(std::min(m_anchor.x, m_caret.x), std::min(m_anchor.y, m_caret.y),
                std::max(m_anchor.x, m_caret.x), std::max(m_anchor.y, m_caret.y)),
            SELECTION_COLOR);
        return;
    }
    if (!m_anchor_valid || !m_caret_valid)
        return;
    // Copies are put in order, so the anchor stays where the drag began even when the caret lies
    // before it.
    DrawPosition a = m_anchor_position, b = m_caret_position;
    if (!m_rendition->positions_order(a, b))
        return;
    const DrawItem& first = m_rendition->item_get(a.item);
    const DrawItem& last = m_rendition->item_get(b.item);
    const int32_t x1 = first.rect.left + run_character_offset(a.item, a.offset);
    const int32_t x2 = last.rect.left + run_character_offset(b.item, b.offset);
    // Runs with the same top count as one line and get a single band.
    if (first.rect.top == last.rect.top) {
        (void)rect_fill(canvas, Rect(x1, first.rect.top, x2, first.rect.bottom), SELECTION_COLOR);
        return;
    }
    // A band to the end of the first line, full lines between, a band on the last line.
    const int32_t right = pane_width - m_offset.x;
    (void)rect_fill(canvas, Rect(x1, first.rect.top, right, first.rect.bottom), SELECTION_COLOR);
    // Skipped when the last line follows directly: with a first bottom of 200, a last top of 201
    // leaves nothing between, while 202 gives a band one unit high.
    if (last.rect.top > first.rect.bottom + 1)
        (void)rect_fill(
            canvas, Rect(-m_offset.x, first.rect.bottom + 1, right, last.rect.top - 1), SELECTION_COLOR);
    (void)rect_fill(canvas, Rect(-m_offset.x, last.rect.top, x2, last.rect.bottom), SELECTION_COLOR);
}

// Distance in rendition units from a run's left edge to the character at index, used for selection
// bands and search marks. An index past the end gives the width of the whole run, and a run number
// out of range gives 0.
int32_t RenditionControl::run_character_offset(int32_t run, int32_t index)
{
    if (!m_rendition || run < 0 || run >= m_rendition->item_count())
        return 0;
    const DrawItem& item = m_rendition->item_get(run);
    index = std::clamp(index, 0, item.text.length());
    // Stored widths are summed without any measuring: widths 100, 120, 90 and index 2 give 220.
    if (!item.widths.empty()) {
        int32_t x = 0;
        for (int32_t i = 0; i < index && size_t(i) < item.widths.size(); ++i)
            x += item.widths[size_t(i)];
        return x;
    }
    if (index == 0)
        return 0;
    // Measured in the run's own font: the last font item before it, else the rendition's default.
    FontSpec font = m_rendition->default_font;
    for (int32_t i = run - 1; i >= 0; --i)
        if (m_rendition->item_get(i).kind == DRAW_FONT) {
            font = m_rendition->item_get(i).font;
            break;
        }
    if (!m_measure) {
        m_measure = std::make_unique<MemoryCanvas>();
        if (!m_measure->dc_create_screen_compatible())
            return 0;
        // The canvas is kept for later calls. Its twips mapping makes the measured width
        // independent of the zoom.
        m_measure->mapping_twips_set();
    }
    if (!m_measure->font_push(font, false))
        return 0;
    const int32_t width = item.is_wide() ? m_measure->text_width_gdi_wide_get(item.wide.data(), index)
                                         : m_measure->text_width_gdi_get(item.text.data(), index);
    m_measure->font_pop();
    return width;
}

// ---- Selection ----

bool RenditionControl::hit_position(Point units, int32_t direction, DrawPosition& out) const
{
    // On failure out stays untouched, and mouse_move depends on that the caret is replaced only
    // after a hit.
    LayoutHit hit;
    if (!m_rendition || !layout_item_hit_test(*m_rendition, units, direction, true, &hit))
        return false;
    out.item = hit.index;
    out.offset = hit.character;
    return true;
}

void RenditionControl::deselect()
{
    // Remembered so that selection_changed is called only if a selection really went away.
    // Select_all and mouse_left_down come through here first, so replacing a selection reports its
    // end as well as the new one.
    const bool had = m_has_selection;
    m_has_selection = false;
    m_dragging = false;
    m_anchor = m_caret = Point { RENDITION_NO_POINT, RENDITION_NO_POINT };
    m_anchor_valid = m_caret_valid = false;
    if (had) {
        invalidate();
        selection_changed();
    }
}

void RenditionControl::select_all()
{
    deselect();
    if (!m_rendition)
        return;
    const int32_t height = m_rendition->content_bottom;
    const int32_t pane_height = int32_t(std::lround(content_height_pixels() * m_units_y));
    switch (m_selection_mode) {
    case RENDITION_SELECT_CHARACTER:
        m_anchor_valid = hit_position(Point { 0, 0 }, LAYOUT_HIT_FORWARD, m_anchor_position);
        // Searches backward from a point at the content's bottom to find the last text position,
        // as the line above searches forward from the top for the first.
        m_caret_valid = hit_position(Point { 10000, height }, LAYOUT_HIT_BACKWARD, m_caret_position);
        if (!m_anchor_valid || !m_caret_valid)
            return;
        m_anchor = Point { 0, 0 };
        m_caret = Point { 10000, height };
        break;
    case RENDITION_SELECT_BLOCK:
        m_anchor = Point { 0, 0 };
        // Block mode uses only the y values, so x can stay 0. The added pane height carries the
        // band past the end of the content.
        m_caret = Point { 0, height + pane_height };
        break;
    default:
        m_anchor = Point { 0, 0 };
        m_caret = Point { int32_t(std::lround(m_content.width() * m_units_x)), height + pane_height };
        break;
    }
    m_has_selection = true;
    invalidate();
    selection_changed();
}

bool RenditionControl::selection_text_get(String& out) const
{
    out.empty();
    if (!m_rendition || !m_has_selection)
        return false;
    std::string text;
    switch (m_selection_mode) {
    case RENDITION_SELECT_CHARACTER:
        if (!m_anchor_valid || !m_caret_valid
            || !m_rendition->selection_text_get(m_anchor_position, m_caret_position, text))
            return false;
        break;
    case RENDITION_SELECT_BLOCK: {
        std::vector<std::string> lines;
        // The drag may have run upward, so the two y values are sorted first; the rectangle case
        // below sorts both axes for the same reason.
        m_rendition->lines_in_range_get(
            std::min(m_anchor.y, m_caret.y), std::max(m_anchor.y, m_caret.y), lines);
        // The line break goes between lines and not after the last: "a" and "b" give "a", CR LF,
        // "b".
        for (size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\r\n" : "") + lines[i];
        break;
    }
    default:
        m_rendition->text_in_rect_get(Rect(std::min(m_anchor.x, m_caret.x), std::min(m_anchor.y, m_caret.y),
                                          std::max(m_anchor.x, m_caret.x), std::max(m_anchor.y, m_caret.y)),
            text);
        break;
    }
    out = string_of(text.data(), text.size());
    return true;
}

bool RenditionControl::copy()
{
    String raw;
    if (!selection_text_get(raw))
        return false;
    // Cleaning is done only here, so selection_text_get still hands out the text as it stands in
    // the rendition.
    const String text = clipboard_text_clean(std::string(raw.data(), size_t(raw.length())));
    return wnd::clipboard_text_set(text, 0);
}

void RenditionControl::scroll_to(int32_t y)
{
    m_scrollbar.value_set(y, false);
    invalidate();
}

// ---- Search marks ----

void RenditionControl::search_marks_set(const String& search)
{
    m_highlights.clear();
    const std::vector<String> texts = rendition_search_texts(search);
    if (m_rendition) {
        // Each text marks at most its first place in each run, and a phrase split across two runs
        // is not found. An empty text is skipped but still uses up its number, so the colours of
        // the others don't shift.
        for (size_t k = 0; k < texts.size(); ++k) {
            if (texts[k].is_empty())
                continue;
            for (int32_t i = 0; i < m_rendition->item_count(); ++i) {
                const DrawItem& item = m_rendition->item_get(i);
                if (!is_text_run(item))
                    continue;
                const int32_t at = find_nocase(item.text, texts[k]);
                if (at >= 0)
                    m_highlights.push_back(
                        RenditionHilite { i, at, at + texts[k].length(), Rect(), int32_t(k) });
            }
        }
    }
    marks_place();
    invalidate();
}

void RenditionControl::marks_place()
{
    // Works out only the rectangles, from run and character indexes. "world" found in "Hello
    // world" starts at 6 and ends at 11, so the mark spans the offsets of those two characters.
    for (RenditionHilite& mark : m_highlights) {
        if (!m_rendition || mark.run < 0 || mark.run >= m_rendition->item_count())
            continue;
        const Rect r = m_rendition->item_get(mark.run).rect;
        mark.rect = Rect(r.left + run_character_offset(mark.run, mark.start), r.top,
            r.left + run_character_offset(mark.run, mark.end), r.bottom);
    }
}

void RenditionControl::search_marks_clear()
{
    if (m_highlights.empty())
        return;
    m_highlights.clear();
    invalidate();
}

void RenditionControl::selection_mode_menu_update(Menu& menu)
{
    Menu* holder = nullptr;
    MenuOption* option = menu.submenu_find(COMMAND_RENDITION_SELECTION_MODE, &holder);
    if (!option || !option->submenu)
        return;
    Menu& modes = *option->submenu.get();
    // The choice is matched by its radio value, not by its place in the submenu, so the order of
    // the entries doesn't matter.
    for (int32_t i = 0; i < modes.count(); ++i)
        if (MenuOption* choice = modes.option_get(i))
            choice->checked_set(choice->radio_value == m_selection_mode);
}

// ---- Mouse and keys ----

bool RenditionControl::mouse_left_down(int32_t x, int32_t y, uint32_t)
{
    const Rect c = m_content;
    if (x < c.left || x > c.right || y < c.top || y > c.bottom)
        return false;
    // Zero means that no press is being timed, which is why the tick stored further down is at
    // least 1.
    m_press_tick = 0;
    if (!m_rendition)
        return true;
    deselect();
    const Point pane { x - c.left, y - c.top };
    const Point units = pane_to_rendition(pane);
    if (m_selection_mode == RENDITION_SELECT_CHARACTER) {
        // Looks for text after the point, then before it. If there is none either way, the click
        // is taken but no drag begins.
        if (!hit_position(units, LAYOUT_HIT_FORWARD, m_anchor_position)
            && !hit_position(units, LAYOUT_HIT_BACKWARD, m_anchor_position))
            return true;
        m_anchor_valid = true;
        m_caret_position = m_anchor_position;
        m_caret_valid = true;
    }
    m_anchor = m_caret = units;
    m_press_pixel = m_last_pixel = pane;
    m_dragging = true;
    // Set at the press so that the band shows during the drag; drag_end_apply takes it back if the
    // pointer hardly moved.
    m_has_selection = true;
    focus_request(true);
    invalidate();
    m_press_tick = std::max<uint32_t>(1, os::tick_count_get());
    tick_start();
    return true;
}

bool RenditionControl::mouse_move(int32_t x, int32_t y, uint32_t modifiers)
{
    if (!m_dragging)
        return false;
    if (!(modifiers & INPUT_LEFT_BUTTON)) {
        // The button is no longer held.
        drag_end_apply();
        return true;
    }
    const Point pane { x - m_content.left, y - m_content.top };
    m_last_pixel = pane;
    const Point units = pane_to_rendition(pane);
    if (units == m_caret)
        return true;
    if (m_selection_mode == RENDITION_SELECT_CHARACTER) {
        DrawPosition position;
        // The search goes towards the anchor: forward when the pointer is above it, backward
        // otherwise. If nothing is hit, the caret keeps its last position.
        if (hit_position(units, units.y < m_anchor.y ? LAYOUT_HIT_FORWARD : LAYOUT_HIT_BACKWARD, position)) {
            m_caret_position = position;
            m_caret_valid = true;
        }
    }
    m_caret = units;
    invalidate();
    return true;
}

bool RenditionControl::mouse_left_up(int32_t x, int32_t y, uint32_t)
{
    if (!m_dragging)
        return false;
    m_last_pixel = Point { x - m_content.left, y - m_content.top };
    const Point units = pane_to_rendition(m_last_pixel);
    if (m_selection_mode != RENDITION_SELECT_CHARACTER)
        m_caret = units;
    // The unsigned subtraction stays right when the tick counter wraps: pressed at 0xFFFFFFF0 and
    // released at 0x10 gives 32.
    const bool short_press
        = m_press_tick != 0 && os::tick_count_get() - m_press_tick < uint32_t(RENDITION_CLICK_MS);
    drag_end_apply();
    // A quick press counts as a click however far the pointer moved. It can follow a
    // selection_changed call from drag_end_apply, and deselect then reports once more.
    if (short_press)
        deselect();
    return true;
}

void RenditionControl::drag_end_apply()
{
    m_dragging = false;
    const int32_t dx = std::abs(m_last_pixel.x - m_press_pixel.x);
    const int32_t dy = std::abs(m_last_pixel.y - m_press_pixel.y);
    // The larger of the two pixel distances decides, so a small jitter during a click leaves no
    // selection. For a real drag this is the one place where the new selection is reported; the
    // moves only repaint.
    if (std::max(dx, dy) <= RENDITION_DRAG_PIXELS) {
        deselect();
        return;
    }
    selection_changed();
}

bool RenditionControl::mouse_left_double_click(int32_t x, int32_t y, uint32_t)
{
    if (!m_rendition)
        return false;
    const Point units = pane_to_rendition(Point { x - m_content.left, y - m_content.top });
    LayoutHit hit;
    // A double click that misses the text is taken but leaves the selection as it is.
    if (!layout_item_hit_test(*m_rendition, units, LAYOUT_HIT_EXACT, true, &hit))
        return true;
    const String& text = hit.item->text;
    // Every byte above the blank belongs to a word, punctuation included: a hit on the 'w' of "cut
    // (two) here" runs from 4 to 9 and selects "(two)". The unsigned cast keeps accented letters
    // inside the word.
    auto word = [&](int32_t i) { return i >= 0 && i < text.length() && uint8_t(text.data()[i]) > ' '; };
    int32_t start = hit.character, end = hit.character;
    while (word(start - 1))
        --start;
    while (word(end))
        ++end;
    deselect();
    // The word is held as item positions, so the mode switches to character, whatever was chosen
    // before.
    m_selection_mode = RENDITION_SELECT_CHARACTER;
    m_anchor_position = DrawPosition { hit.index, start };
    m_caret_position = DrawPosition { hit.index, end };
    m_anchor_valid = m_caret_valid = true;
    m_anchor = m_caret = units;
    // A hit on a blank just after a word still selects that word, since start moves back. Between
    // two blanks start equals end and nothing is selected.
    m_has_selection = end > start;
    invalidate();
    selection_changed();
    return true;
}

void RenditionControl::tick()
{
    // The timer started by the press stops itself at the first tick after the drag has ended.
    if (!m_dragging) {
        tick_stop();
        return;
    }
    // Dragging past the pane's top or bottom scrolls it a line at a time.
    if (m_last_pixel.y < 0)
        m_scrollbar.action_run(0);
    else if (m_last_pixel.y > m_content.height())
        m_scrollbar.action_run(1);
}

bool RenditionControl::wheel(int32_t x, int32_t y, double delta)
{
    return m_scrollbar.wheel(x, y, delta);
}

bool RenditionControl::key_down(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & MODS;
    if (key == KEY_END && mods == 0) {
        scroll_to(m_scrollbar.maximum_get());
        return true;
    }
    // The scrollbar is asked before the selection keys, so a key it handles never reaches them.
    if (m_scrollbar.key_down(key, modifiers))
        return true;
    // Ctrl+C counts as handled even when there is nothing to copy. Escape below is taken only
    // while a selection exists, and is otherwise left to others.
    if (mods == INPUT_CTRL && (key == 'C' || key == 'c' || key == KEY_INSERT))
        return copy(), true;
    if (mods == 0 && key == KEY_ESCAPE && m_has_selection)
        return deselect(), true;
    if (mods == INPUT_CTRL && (key == 'A' || key == 'a'))
        return select_all(), true;
    return false;
}

bool RenditionControl::command_handle(int32_t id)
{
    switch (id) {
    case COMMAND_RENDITION_SELECT_ALL:
        select_all();
        return true;
    // The radio submenu is given the address of m_selection_mode, which bypasses
    // selection_mode_set, so the selection made in the former mode is dropped here.
    case COMMAND_RENDITION_SELECTION_MODE:
    case COMMAND_RENDITION_DESELECT:
        deselect();
        return true;
    case COMMAND_RENDITION_COPY:
        copy();
        return true;
    default:
        return Control::command_handle(id);
    }
}

bool RenditionControl::context_menu_options(Menu& menu, Point, int32_t)
{
    if (m_has_selection) {
        menu.option_add(String("Copy\tCtrl+C"), COMMAND_RENDITION_COPY, nullptr, 0);
        menu.option_add(String("Deselect\tEsc"), COMMAND_RENDITION_DESELECT, nullptr, 0);
    }
    menu.option_add(String("Select &all\tCtrl+A"), COMMAND_RENDITION_SELECT_ALL, nullptr, 0);
    // Static, so the table outlives this call; the entry with the null name ends it.
    static const MenuRadioChoice modes[]
        = { { "Block", RENDITION_SELECT_BLOCK }, { "Character", RENDITION_SELECT_CHARACTER },
              { "Rectangle", RENDITION_SELECT_RECTANGLE }, { nullptr, 0 } };
    menu.radio_submenu_add(
        String("Selection mode"), &m_selection_mode, COMMAND_RENDITION_SELECTION_MODE, nullptr, modes);
    return true;
}

void RenditionControl::child_scrolled(ScrollbarControl* bar, int32_t)
{
    if (bar == &m_scrollbar)
        invalidate();
}

void RenditionControl::window_attached()
{
    Control::window_attached();
    m_scrollbar.window_set(window_get());
}

void RenditionControl::window_detached()
{
    m_scrollbar.window_set(nullptr);
    // The surface is made again by the next paint, so nothing is lost by freeing it while there is
    // no window.
    m_surface.reset();
    Control::window_detached();
}

String RenditionControl::diagnostics_lines() const
{
    String out;
    // The offset is in rendition units, the scroll position in pixels.
    out.assign_format("Rendition offset: %d,%d\r\nRendition scroll y: %d\r\n", m_offset.x, m_offset.y,
        scroll_position_get());
    return out;
}
