/*
 * Keeps one parsed document and the rendition laid out from it, and lends that rendition to the
 * base pane for showing. Text goes through rtf_read into m_document, then relayout_document
 * rebuilds m_rendition for the current content width; a change of width repeats only the second
 * step. The show, hide and detach handlers raise and drop m_viewer, which gates both steps, and
 * dropping it empties document and layout. A click runs the other way, from a point to a laid-out
 * item to an address in the document.
 */
#include "framework/dialogs/text/rich_edit_control.h"

#include "framework/controls/window.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/shapes.h"
#include "framework/platform/shell.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* VIEWER_FACE = "Liberation Serif";

} // namespace

RichEditControl::RichEditControl()
{
    type_set(CONTROL_TYPE_RICH_EDIT);
    padding_fixed_set(true);
}

RichEditControl::~RichEditControl()
{
    // Members are destroyed before the base class, so the pane has to let go of m_rendition while
    // it still exists.
    rendition_set(nullptr);
}

bool RichEditControl::viewer_create()
{
    if (m_viewer)
        return true;
    if (!window_get())
        return false;
    // Raised before relayout(), because relayout_document does nothing while the flag is down.
    m_viewer = true;
    m_document.clear();
    m_rendition.clear();
    rendition_set(&m_rendition);
    relayout();
    invalidate();
    return true;
}

void RichEditControl::viewer_destroy()
{
    if (!m_viewer)
        return;
    m_viewer = false;
    rendition_set(nullptr);
    m_document.clear();
    m_rendition.clear();
    invalidate();
}

bool RichEditControl::rtf_set(const String& rtf)
{
    if (!m_viewer)
        return false;
    // Parsed into a local first, so refused text leaves the shown document as it was.
    RichTextDocument document;
    if (!rtf_read(rtf, document))
        return false;
    m_document = std::move(document);
    relayout_document();
    return true;
}

bool RichEditControl::text_set(const char* text)
{
    return rtf_set(String(text));
}

String RichEditControl::text_range_get(int32_t start, int32_t end) const
{
    if (end <= start)
        return String();
    // Positions count UTF-16 units and a paragraph break takes two: for paragraphs "ab" and "cd",
    // 2 to 4 is the break and 4 to 6 is "cd".
    const std::u16string text = m_document.text_wide_get();
    const int32_t length = int32_t(text.size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    return String(text.substr(size_t(start), size_t(end - start)).c_str());
}

void RichEditControl::relayout_document()
{
    if (!m_viewer)
        return;
    // Made at the first layout and kept when the viewer goes; the twips mapping makes measured
    // widths come out in rendition units.
    if (!m_measure) {
        m_measure = std::make_unique<MemoryCanvas>();
        if (!m_measure->dc_create_screen_compatible())
            return;
        m_measure->mapping_twips_set();
    }
    const int32_t font = window_get() ? window_get()->control_font_height_get() : 16;
    const double units = units_per_pixel_x();
    // With a 16-pixel font and 15 units to the pixel, a margin of 0.3 gives 72 units.
    const int32_t left = int32_t(std::lround(left_margin * font * units));
    const int32_t right = int32_t(std::lround(right_margin * font * units));
    rich_text_layout(m_document, m_rendition, std::max(1, content_width_get()), left, right, *m_measure,
        String(VIEWER_FACE));
    rendition_set(&m_rendition);
}

void RichEditControl::content_width_changed(int32_t)
{
    relayout_document();
}

String RichEditControl::link_at(int32_t x, int32_t y) const
{
    if (!m_viewer)
        return String();
    const Rect c = content_rect_get();
    const Rect b = bounds_get();
    (void)c;
    const Point units = pane_to_rendition(Point { x - b.left - padding_get(), y - b.top - padding_get() });
    LayoutHit hit;
    if (!layout_item_hit_test(m_rendition, units, LAYOUT_HIT_EXACT, true, &hit) || !hit.item
        || hit.item->link < 2)
        return String();
    // Undoes the + 2 that rich_text_layout adds to the link's index.
    const size_t index = size_t(hit.item->link - 2);
    return index < m_document.links.size() ? m_document.links[index] : String();
}

bool RichEditControl::link_open(const String& address)
{
    // Only web and mail addresses are opened, each as the opener's one argument; "www." gets its scheme.
    if (address.starts_with("www.")) {
        String full("http://");
        full.append(address);
        return shell_address_open(full);
    }
    return shell_address_open(address);
}

bool RichEditControl::mouse_left_click(int32_t x, int32_t y, uint32_t modifiers)
{
    // A click that selected nothing follows the link under it.
    const String link = link_at(x, y);
    if (!link.is_empty() && !has_selection()) {
        (void)link_open(link);
        // The click counts as handled even when the opener fails.
        return true;
    }
    return RenditionControl::mouse_left_click(x, y, modifiers);
}

int32_t RichEditControl::height_preferred_get(int32_t)
{
    const int32_t font = window_get() ? window_get()->control_font_height_get() : 16;
    return int32_t(std::lround(preferred_height * font));
}

void RichEditControl::shown_changed(bool shown)
{
    RenditionControl::shown_changed(shown);
    // Shown and hidden are separate states, so this handler and hidden_changed each check the
    // other's before making a viewer.
    if (shown && !state_has(control_state::HIDDEN))
        (void)viewer_create();
    else if (!shown)
        viewer_destroy();
}

void RichEditControl::hidden_changed(bool hide)
{
    RenditionControl::hidden_changed(hide);
    if (hide)
        viewer_destroy();
    else if (state_has(control_state::SHOWN))
        (void)viewer_create();
}

void RichEditControl::window_detached()
{
    viewer_destroy();
    RenditionControl::window_detached();
}

void RichEditControl::paint(Canvas& canvas)
{
    if (!m_viewer) {
        (void)rect_fill(canvas, bounds_get(), Color(0xFFFFFF));
        return;
    }
    RenditionControl::paint(canvas);
}
