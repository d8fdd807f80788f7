/*
 * Shows one topic of a help document in a scrolling rendition control and moves between topics,
 * documents and outside addresses. Opening a document reads its bytes, loads or compiles them,
 * applies the font and ends in topic_show(), which has topic_layout() record a page and hands that
 * page to the base control. Pages are kept until the width, zoom, font or measuring canvas
 * changes, and are then rebuilt on demand, at the latest while painting. The control works in
 * pixels and the document in layout units, with units() as the factor between them. An m_topic of
 * -1 means that no topic is shown.
 */
#include "framework/help/yrf_viewer.h"

#include "framework/controls/error_box.h"
#include "framework/controls/window.h"
#include "framework/core/c_string.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/help/yrf_drawing_canvas.h"
#include "framework/os/drawing/gdi_constants.h"
#include "framework/os/window/messages.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Layout is measured in twips, so at 96 dots per inch one pixel is 1440 / 96 = 15 units.
constexpr int32_t LAYOUT_UNITS_PER_INCH = 1440;
// Inverted on purpose, left beyond right, the same value link_bounds() gives for a link without
// items.
const Rect NO_RECT { 0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000000), int32_t(0x80000000) };

String narrow_of_wide(const String& wide)
{
    String out;
    wide_to_path(wide, out, PATH_CODE_PAGE_MARKED);
    return out;
}

String wide_of_narrow_path(const String& path)
{
    String out;
    if (!path_to_wide(path, out))
        out.clear();
    return out;
}

// Only ASCII letters change, so names that differ in the case of other letters stay distinct in
// the lookups.
String lowered(const String& text)
{
    String key = text;
    key.lowercase_ascii();
    return key;
}

} // namespace

YRFViewer::YRFViewer()
{
    name_set(String("Viewer"));
    // The rendition view's own context menu offers the font-size steps of the topic's text.
    state_set(control_state::FONT_STEP_ADJUSTABLE, true);
    on_error = [this](const String& message, const char* caption) {
        error_box_show(window_get(), 0, message, caption);
    };
    on_address_open = [](const String& address) { return shell_address_open(address); };
}

// The document is handed plain pointers to the canvas and the source stream. They are taken back
// here, before the members are destroyed in whatever order they were declared.
YRFViewer::~YRFViewer()
{
    m_document.set_canvas(nullptr);
    m_document.set_source(nullptr);
}

// The canvas stays the caller's and must live as long as the viewer uses it. Passing null makes
// document_prepare() create one of its own at the next layout. Pages measured with the former
// canvas are dropped, since their line breaks may no longer fit.
void YRFViewer::measuring_canvas_set(YRFCanvas* canvas, double units_per_pixel)
{
    m_measure = canvas;
    m_units_per_pixel = units_per_pixel > 0 ? units_per_pixel : 15.0;
    m_document.pages_clear();
}

// Used only while the control has no bounds of its own.
void YRFViewer::view_size_set(int32_t width, int32_t height)
{
    m_view_size = Size { width, height };
}

int32_t YRFViewer::view_width() const
{
    // The pane inside the padding, left of the scroll bar.
    const Rect& b = bounds_get();
    if (b.right <= b.left)
        return m_view_size.width;
    // The bar's width is taken off whether or not the bar is needed, so the wrapping width does
    // not depend on the topic's height. Bounds 400 wide with a bar of 16 and a padding of 5 leave
    // 374.
    const int32_t bar = const_cast<YRFViewer*>(this)->scrollbar_get().width_preferred_get();
    return std::max(1, b.width() - bar - 2 * padding_get());
}

int32_t YRFViewer::view_height() const
{
    const Rect& b = bounds_get();
    return b.bottom > b.top ? std::max(1, b.height() - 2 * padding_get()) : m_view_size.height;
}

// Layout units per screen pixel at the current zoom. With 15 at zoom 1, zoom 2 gives 7.5, so a
// pane of 600 pixels then lays out 4500 units wide instead of 9000 and the text wraps earlier.
double YRFViewer::units() const
{
    const double zoom = zoom_get();
    return zoom > 0 ? m_units_per_pixel / zoom : m_units_per_pixel;
}

// ---- Documents ----

void YRFViewer::error_report(const char* caption, const char* format, const String& argument)
{
    String message;
    // The format must hold exactly one %s and no other argument. The argument is inserted as text
    // and is never itself used as a format.
    message.assign_format(format, argument.data());
    if (on_error)
        on_error(message, caption);
}

String YRFViewer::path_resolve(const String& path_wide) const
{
    String path = path_wide;
    if (!path_is_absolute_wide(path)) {
        // The help documents live together in one folder (the program's share folder): a relative name
        // is one of the shown document's neighbours, else it lies beside the program.
        String folder = m_document_path.length_wide() > 0 ? path_directory_get_wide(m_document_path)
                                                          : program_directory_get_wide();
        path = path_join_wide(folder, path);
    }
    // A name without an extension gets the source one, so "guide" is looked up as "guide.yrf".
    if (extension_index_wide(path) < 0)
        path_extension_append_wide(path, u".yrf");
    return path;
}

bool YRFViewer::document_open_narrow(const String& path)
{
    return document_open(wide_of_narrow_path(path));
}

// Asking for the document already shown succeeds without reloading it or changing its topic. A
// file that cannot be read leaves the current document in place, but one that fails to load does
// not, because loading starts by resetting the document.
bool YRFViewer::document_open(const String& path_wide)
{
    const String path = path_resolve(path_wide);
    if (m_document_path.length_wide() > 0 && path.compare_wide(m_document_path) == 0)
        return true;
    const String narrow = narrow_of_wide(path);
    String bytes;
    const int32_t result = file_read_all(narrow, bytes);
    if (result != FILE_OK) {
        String message;
        message.assign_format(
            "Error:  failed to open document \"%s\".\r\n\r\n%s", narrow.data(), file_error_text(result));
        if (on_error)
            on_error(message, "Open Failed");
        return false;
    }
    // Called only once the new file has been read, while the old document, topic and path are
    // still there to be saved.
    if (on_document_changing && m_document_path.length_wide() > 0)
        on_document_changing();
    // The path stays empty during the load, so on_document_loaded and on_topic_changed run without
    // one. A handler that needs the path belongs in on_document_opened.
    m_document_path.clear();
    // Only the "yrfc" extension, in either case, selects the compiled form; every other file is
    // compiled as source text.
    const bool compiled = path_extension_get_wide(path).compare_wide_nocase(String(u"yrfc")) == 0;
    const bool loaded = compiled ? compiled_load(bytes) : source_set(bytes);
    if (!loaded) {
        m_document_path.clear();
        error_report("File Error", "Error:  the file \"%s\" is corrupt.", narrow);
        return false;
    }
    m_document_path = path;
    m_document.set_document_path(narrow);
    if (on_document_opened)
        on_document_opened();
    return true;
}

// Must succeed before the document is loaded or laid out. Without a canvas from the host it makes
// a one-pixel memory canvas in twips, which serves for measuring text and not for showing it. If
// that fails, m_measure stays null and the next call tries again.
bool YRFViewer::document_prepare()
{
    if (!m_measure) {
        m_measure_surface = std::make_unique<MemoryCanvas>();
        if (!m_measure_surface->create_for(screen_canvas_get(), Size { 1, 1 }))
            return false;
        m_measure_surface->mapping_twips_set();
        m_measure_own = std::make_unique<YRFDrawingCanvas>(*m_measure_surface);
        m_measure = m_measure_own.get();
        const int32_t dpi = std::max(1, screen_canvas_get().dpi_get().width);
        m_units_per_pixel = double(LAYOUT_UNITS_PER_INCH) / dpi;
    }
    m_document.set_canvas(m_measure);
    return true;
}

bool YRFViewer::compiled_load(const String& bytes)
{
    m_document.reset();
    // Without this, topic_show() would take topic 1 of the new document for the one already shown
    // and return early.
    m_topic = -1;
    m_source.clear();
    MemoryStream stream;
    stream.buffer().assign_bytes(bytes.data(), bytes.length());
    if (!document_prepare() || !m_document.compiled_load(stream)) {
        m_document.reset();
        changed();
        return false;
    }
    // Comes after the load, which decides the default face, and before topic_show(), whose layout
    // measures with this font.
    document_font_apply();
    if (on_document_loaded)
        on_document_loaded();
    // Topic 0 is the prologue, so a document of several topics opens at 1 and a document of one
    // topic at 0. With no topics the index is -1, which topic_show() refuses.
    topic_show(std::min(1, m_document.topic_count() - 1), YRF_JUMP_NO_HISTORY);
    return true;
}

bool YRFViewer::source_set(const String& text)
{
    m_document.reset();
    m_topic = -1;
    m_source = text;
    m_source_stream.buffer().assign_bytes(text.data(), text.length());
    m_source_stream.seek(0);
    if (!document_prepare())
        return false;
    m_document.set_source(&m_source_stream);
    const bool compiled = m_document.compile();
    // The stream is attached only for the compile and is detached whether or not that succeeded.
    m_document.set_source(nullptr);
    if (!compiled || m_document.topic_count() == 0) {
        changed();
        return false;
    }
    document_font_apply();
    if (on_document_loaded)
        on_document_loaded();
    topic_show(std::min(1, m_document.topic_count() - 1), YRF_JUMP_NO_HISTORY);
    return true;
}

void YRFViewer::reset()
{
    m_topic = -1;
    history_clear();
    m_document.reset();
    m_document_path.clear();
    m_source.clear();
    hover_clear();
    highlight_clear();
    m_shown_page = nullptr;
    rendition_set(nullptr);
    scroll_to(0);
    // Comes last so that listeners find the viewer already empty.
    changed();
}

// ---- Topics ----

bool YRFViewer::topic_layout()
{
    if (m_topic < 0 || m_topic >= m_document.topic_count() || !document_prepare())
        return false;
    // The width is compared in layout units, so a change of zoom counts as well as a change of the
    // pane. All pages are dropped, not just this topic's, because they were all wrapped to the old
    // width.
    const int32_t width = int32_t(view_width() * units());
    if (width != m_laid_out_width) {
        m_document.pages_clear();
        m_laid_out_width = width;
    }
    m_document.set_layout_width(width);
    bool laid_out = false;
    // An empty page is the sign that a layout is due, either because it never ran or because
    // pages_clear() dropped its result. Otherwise the recorded page is used again.
    if (m_document.topic_page_get(m_topic)->item_count() == 0) {
        if (!m_document.topic_layout(m_topic, false))
            return false;
        laid_out = true;
    }
    const RecordedDrawing& page = *m_document.topic_page_get(m_topic);
    // The bottom is the last position used, so a content_bottom of 5999 makes a height of 6000.
    m_topic_height = page.content_bottom + 1;
    // Worked out on every call, even for a kept page, so that a change in the view's height alone
    // moves a centred or bottom-aligned topic.
    m_justify = yrf_justify_offset(
        m_document.topic_get(m_topic)->jy, m_topic_height, int32_t(view_height() * units()));
    rendition_refresh(laid_out);
    return true;
}

void YRFViewer::rendition_refresh(bool laid_out)
{
    RecordedDrawing* page = page_get();
    // The pointer alone is not enough: a topic laid out again records into the same page object,
    // at the same address but with different items.
    if (page != m_shown_page || laid_out) {
        // A new page: the rendition view forgets its selection and marks, which named the old items.
        m_shown_page = page;
        rendition_set(page);
        if (page && m_highlight_active && m_highlight_enabled)
            search_marks_set(m_highlight_text);
    }
    // This runs with every paint, so the offset is set only when it really differs.
    if (offset_get() != Point { 0, m_justify })
        offset_set(Point { 0, m_justify });
}

// Topic 0 can be shown only when it is the sole topic. Asking for the current topic succeeds
// without touching the scroll position, the history or the listeners. If the layout fails, the
// viewer is left with no topic.
bool YRFViewer::topic_show(int32_t index, int32_t flags)
{
    const int32_t count = m_document.topic_count();
    if (index < 0 || index >= count || (index == 0 && count > 1))
        return false;
    if (index == m_topic)
        return true;
    // Must come before m_topic changes, since it records the topic and scroll position being left.
    if (!(flags & YRF_JUMP_NO_HISTORY))
        history_push();
    m_topic = index;
    // Cleared before the layout, or rendition_refresh() would put the old topic's search marks on
    // the new page.
    highlight_clear();
    if (!topic_layout()) {
        m_topic = -1;
        m_shown_page = nullptr;
        rendition_set(nullptr);
        changed();
        return false;
    }
    scroll_to(0);
    hover_clear();
    changed();
    return true;
}

void YRFViewer::topic_step(int32_t distance)
{
    // Stepping past either end is refused by topic_show(), as is stepping from topic 1 to the
    // prologue.
    topic_show(m_topic + distance, 0);
}

String YRFViewer::topic_title_get()
{
    if (m_topic < 0)
        return String();
    for (auto* bucket = m_document.toc_keywords().first_bucket(); bucket; bucket = bucket->next) {
        if (bucket->value.topic == m_topic)
            return bucket->value.keyword;
    }
    return String();
}

RecordedDrawing* YRFViewer::page_get()
{
    if (m_topic < 0 || m_topic >= m_document.topic_count())
        return nullptr;
    return m_document.topic_page_get(m_topic);
}

void YRFViewer::changed()
{
    invalidate();
    if (on_topic_changed)
        on_topic_changed();
}

// ---- History ----

void YRFViewer::history_push()
{
    if (m_topic < 0)
        return;
    // After going back, a new jump drops the places ahead. With A, B, C stored and B shown at
    // position 1, the list is cut to A and then gets B again as its newest place.
    if (m_history_position < int32_t(m_history.size()))
        m_history.resize(size_t(m_history_position));
    YRFHistoryItem item;
    // Kept in layout units so that it survives a change of zoom: 100 pixels at 15 units are stored
    // as 1500, which at 7.5 units is pixel 200.
    item.position = int32_t(scroll_get() * units());
    item.topic = m_topic;
    item.document = m_document_path;
    // The same place twice in a row is kept once.
    if (!m_history.empty()) {
        const YRFHistoryItem& last = m_history.back();
        if (last.position == item.position && last.topic == item.topic
            && last.document.compare_wide(item.document) == 0) {
            // The position still moves to the end, because the callers rely on it standing behind
            // the newest entry.
            m_history_position = int32_t(m_history.size());
            return;
        }
    }
    m_history.push_back(item);
    m_history_position = int32_t(m_history.size());
}

// A position equal to the list's size means that the shown place is not stored yet. With A and B
// stored and C shown, C is pushed, the position becomes 2 and then 1, and B is shown. Forward then
// finds C at index 2.
bool YRFViewer::history_back()
{
    m_history_position = std::min(m_history_position, int32_t(m_history.size()));
    if (m_history_position <= 0)
        return false;
    if (m_history_position == int32_t(m_history.size())) {
        // Going back from the newest place keeps it, so that Forward returns to it.
        history_push();
        m_history_position = int32_t(m_history.size()) - 1;
    }
    const int32_t target = m_history_position - 1;
    // Happens when the shown place equals the only stored one: nothing is added, the position
    // becomes 0 and there is nowhere earlier to go.
    if (target < 0)
        return false;
    m_history_position = target;
    return history_item_show(m_history[size_t(target)]);
}

bool YRFViewer::history_forward()
{
    const int32_t target = m_history_position + 1;
    if (target >= int32_t(m_history.size()))
        return false;
    m_history_position = target;
    return history_item_show(m_history[size_t(target)]);
}

void YRFViewer::history_clear()
{
    m_history.clear();
    m_history_position = 0;
}

bool YRFViewer::history_item_show(const YRFHistoryItem& item)
{
    // An entry without a path was made while no file was open, and is looked up in whatever
    // document is loaded now.
    if (item.document.length_wide() > 0 && item.document.compare_wide(m_document_path) != 0) {
        const YRFHistoryItem kept = item; // opening a document may not touch the history, but be safe
        if (!document_open(kept.document))
            return false;
        return position_show(kept.position, kept.topic, YRF_JUMP_NO_HISTORY);
    }
    return position_show(item.position, item.topic, YRF_JUMP_NO_HISTORY);
}

bool YRFViewer::is_navigable()
{
    return m_document.topic_count() > 0 && m_document.toc_keywords().count() > 0;
}

// ---- Links and jumps ----

String YRFViewer::link_target_text(const YRFLink& link)
{
    // A target of just "i" makes the link's own text the keyword, so a link reading "Fonts"
    // becomes "i:Fonts".
    if (link.target.equals_cstr("i")) {
        String text("i:");
        text.append(link.text);
        return text;
    }
    return link.target;
}

// True means that the target was reached. Only a text of unknown kind is reported here; keyword,
// section and contents jumps report their own failures, and a topic number out of range fails
// silently.
bool YRFViewer::link_follow(const String& text, int32_t flags)
{
    String rest;
    switch (yrf_link_kind(text, rest)) {
    case YRFLinkKind::Keyword:
        return keyword_jump(rest, flags);
    case YRFLinkKind::Section:
        return section_jump(rest, flags);
    case YRFLinkKind::External:
        return on_address_open && on_address_open(rest);
    case YRFLinkKind::Document:
        return document_link_follow(rest, flags);
    case YRFLinkKind::Toc:
        return toc_jump(rest, flags);
    case YRFLinkKind::Topic: {
        char* end = nullptr;
        const long number = std::strtol(rest.data(), &end, 10);
        // Text without digits, negative numbers and numbers beyond 32 bits are refused before the
        // narrowing. Reading stops at the first character that is not a digit, so "12abc" goes to
        // topic 12.
        if (end == rest.data() || number < 0 || number > 0x7FFFFFFF)
            return false;
        return topic_show(int32_t(number), flags);
    }
    case YRFLinkKind::Invalid:
        break;
    }
    if (flags & YRF_JUMP_REPORT)
        error_report("Error", "The hyperlink \"%s\" is invalid.", text);
    return false;
}

// The position is in layout units. The scroll has to follow topic_show(), which goes to the top
// when the topic changes.
bool YRFViewer::position_show(int32_t position, int32_t topic, int32_t flags)
{
    if (!(flags & YRF_JUMP_NO_HISTORY))
        history_push();
    if (!topic_show(topic, YRF_JUMP_NO_HISTORY))
        return false;
    scroll_set(int32_t(std::lround(position / units())));
    // Needed when the topic was already showing, since topic_show() then returns without telling
    // anyone.
    changed();
    return true;
}

namespace {

// The vertical position of an anchor in the laid-out topic: the keyword records carry the position of
// the topic's last layout, which the jump has just made.
int32_t anchor_position(
    YRFDocument& document, int32_t topic, const char* prefix, const String& key, int32_t fallback)
{
    YRFTopic* record = document.topic_get(topic);
    if (!record || !record->layout)
        return fallback;
    // Anchors are looked up by prefix and lowered name together, as in "s:printing", so a section
    // and a keyword of the same name do not collide.
    String name(prefix);
    name.append(key);
    const int32_t* y = record->layout->anchors.find(name);
    return y ? *y : fallback;
}

} // namespace

// The format in missing takes the name as its one %s. History is recorded once, before the move,
// and the inner calls are told not to add to it.
bool YRFViewer::anchor_jump(const String& name, int32_t flags, const char* prefix, int32_t topic,
    int32_t fallback, const char* missing)
{
    if (topic == YRF_TOPIC_NONE) {
        if (flags & YRF_JUMP_REPORT)
            error_report("Error", missing, name);
        return false;
    }
    if (!(flags & YRF_JUMP_NO_HISTORY))
        history_push();
    if (!topic_show(topic, YRF_JUMP_NO_HISTORY))
        return false;
    // The anchor is looked up only after topic_show(), because its position exists only once the
    // topic has been laid out.
    return position_show(
        anchor_position(m_document, topic, prefix, lowered(name), fallback), topic, YRF_JUMP_NO_HISTORY);
}

bool YRFViewer::keyword_jump(const String& keyword, int32_t flags)
{
    // Blank names fail without a message, even when reporting was asked for.
    if (cstr_is_blank(keyword.data()))
        return false;
    const YRFIndexKeyword* found = m_document.index_keyword_find(lowered(keyword));
    return anchor_jump(keyword, flags, "i:", found ? found->topic : YRF_TOPIC_NONE, 0,
        "The keyword \"%s\" does not appear in the index.");
}

bool YRFViewer::section_jump(const String& name, int32_t flags)
{
    if (cstr_is_blank(name.data()))
        return false;
    const YRFSection* found = m_document.section_find(lowered(name));
    // If the layout recorded no anchor, the section's own start position is used, where keywords
    // and contents entries fall back to the top.
    return anchor_jump(name, flags, "s:", found ? found->first_topic : YRF_TOPIC_NONE,
        found ? found->start_y : 0, "There is no section named \"%s\".");
}

bool YRFViewer::toc_jump(const String& entry, int32_t flags)
{
    if (cstr_is_blank(entry.data()))
        return false;
    const YRFTOCKeyword* found = m_document.toc_keyword_find(lowered(entry));
    return anchor_jump(entry, flags, "toc:", found ? found->topic : YRF_TOPIC_NONE, 0,
        "There is no Table of Contents entry for \"%s\".");
}

bool YRFViewer::document_link_follow(const String& text, int32_t flags)
{
    if (cstr_is_blank(text.data()))
        return false;
    // Has to precede the opening, which replaces both the path and the topic to be recorded.
    if (!(flags & YRF_JUMP_NO_HISTORY))
        history_push();
    // The part after the semicolon is a link within the opened document: "guide;topic:3" opens
    // guide and then shows its topic 3.
    const int32_t cut = text.find(";");
    String path = text;
    String rest;
    if (cut >= 0) {
        path.keep_range(0, cut);
        rest.assign_bytes(text.data() + cut + 1, text.length() - cut - 1);
    }
    // A "file:" link opens a help document and nothing else: the path is only ever read as one.
    if (!document_open_narrow(path))
        return false;
    // Neither recorded nor reported, so the whole jump makes one history entry. If this part leads
    // nowhere, the document stays open at its first topic and the jump still counts as done.
    if (!cstr_is_blank(rest.data()))
        link_follow(rest, YRF_JUMP_NO_HISTORY);
    changed();
    return true;
}

// Takes off the bounds and padding, adds the scroll, scales, and then removes the alignment
// offset, which is already in layout units. With top 10, padding 5, scroll 200 and 15 units, y 115
// becomes 300 pixels and so 4500 units.
Point YRFViewer::point_to_layout(Point point) const
{
    const Rect& b = bounds_get();
    const int32_t pad = padding_get();
    const int32_t x = int32_t((point.x - b.left - pad) * units());
    const int32_t y = int32_t((point.y - b.top - pad + scroll_get()) * units()) - m_justify;
    return Point { x, y };
}

bool YRFViewer::link_click(Point point)
{
    if (m_topic < 0)
        return false;
    const YRFLink* link = m_document.link_hit_test(m_topic, point_to_layout(point));
    if (!link)
        return false;
    // The text is copied out first, because following it may lay out or replace the document that
    // owns the link.
    const String text = link_target_text(*link);
    link_follow(text, YRF_JUMP_REPORT);
    // The click counts as handled even if the link led nowhere.
    return true;
}

bool YRFViewer::link_hover(Point point)
{
    const YRFLink* link = m_topic >= 0 ? m_document.link_hit_test(m_topic, point_to_layout(point)) : nullptr;
    if (!link) {
        cursor_set(os::IDC_ARROW);
        hover_clear();
        return false;
    }
    cursor_set(os::IDC_HAND);
    const String text = link_target_text(*link);
    // Only outside addresses become hover text; links within the help set the rectangle alone. The
    // closing null ends the argument list.
    if (text.starts_with_any("http://", "https://", "ftp://", "mailto:", "file:///", nullptr))
        m_hover_text = text;
    else
        m_hover_text.clear();
    m_hover_rect = m_document.link_bounds(*link, m_topic);
    return true;
}

void YRFViewer::hover_clear()
{
    m_hover_text.clear();
    m_hover_rect = NO_RECT;
}

// ---- Search ----

bool YRFViewer::search_run(const String& expression, std::vector<YRFSearchEntry>& entries)
{
    // Emptied first, so that the caller has no stale entries after a failed search.
    entries.clear();
    if (cstr_is_blank(expression.data())) {
        if (on_error)
            on_error(String("No search text was entered."), nullptr);
        return false;
    }
    std::vector<String> results;
    m_document.search(expression, results);
    if (results.empty()) {
        if (on_error)
            on_error(String("No matches found."), nullptr);
        return false;
    }
    entries = yrf_search_entries(results);
    return true;
}

// ---- Scrolling ----

int32_t YRFViewer::scroll_maximum() const
{
    const int32_t height_pixels = int32_t(std::lround(m_topic_height / units()));
    // A topic of 1000 pixels in a view of 400 scrolls up to 601, and one shorter than the view not
    // at all.
    return std::max(0, height_pixels - view_height() + 1);
}

void YRFViewer::scroll_set(int32_t pixels)
{
    const int32_t scroll = std::clamp(pixels, 0, scroll_maximum());
    if (scroll == scroll_get())
        return;
    // The text moves under the pointer, so the hovered rectangle no longer fits.
    hover_clear();
    scroll_to(scroll);
}

// ---- Control ----

void YRFViewer::layout()
{
    RenditionControl::layout();
    // Only a change of width needs new line breaks; a change of height is picked up by the layout
    // call in paint().
    if (m_topic >= 0 && int32_t(view_width() * units()) != m_laid_out_width) {
        topic_layout();
        // The new layout may be shorter, and setting the same value again clamps it to the new
        // maximum.
        scroll_set(scroll_get());
        invalidate();
    }
}

void YRFViewer::paint(Canvas& canvas)
{
    const Rect b = bounds_get();
    if (b.right <= b.left || b.bottom <= b.top)
        return;
    // Rebuilds a page dropped since the last paint. Without a usable page the base control must
    // let go of its old one, which may belong to a document already reset.
    if (!page_get() || !topic_layout()) {
        m_shown_page = nullptr;
        if (rendition_get())
            rendition_set(nullptr);
    }
    RenditionControl::paint(canvas);
}

bool YRFViewer::mouse_left_click(int32_t x, int32_t y, uint32_t)
{
    // A drag that selected text is no click on a link.
    if (has_selection())
        return false;
    return link_click(Point { x, y });
}

bool YRFViewer::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    // During a drag the base control extends the selection, and links are not looked up.
    if (dragging_get())
        return RenditionControl::mouse_move(x, y, flags);
    link_hover(Point { x, y });
    return false;
}

bool YRFViewer::wheel(int32_t, int32_t, double delta)
{
    // At 15 units per pixel a line is 200 / 15, or 13 pixels, so a delta of 1 scrolls up by 39.
    // The floor of 8 keeps scrolling usable at small zooms.
    const int32_t line = std::max(8, int32_t(std::lround(200 / units())));
    scroll_set(scroll_get() - int32_t(std::lround(delta * 3 * line)));
    return true;
}

bool YRFViewer::key_down(int32_t key, uint32_t modifiers)
{
    const int32_t line = std::max(8, int32_t(std::lround(200 / units())));
    // One line less than the view, so that the last line read stays visible after paging: 400
    // pixels with a line of 13 move by 387.
    const int32_t page = std::max(line, view_height() - line);
    const bool ctrl = modifiers & INPUT_CTRL;
    // The arrow, page and space keys scroll only without modifiers, and Home and End only with
    // Ctrl. Other combinations break out of the switch and reach the base control.
    const bool plain = (modifiers & (INPUT_CTRL | INPUT_ALT | INPUT_SHIFT)) == 0;
    switch (key) {
    case KEY_DOWN:
        if (!plain)
            break;
        scroll_set(scroll_get() + line);
        return true;
    case KEY_UP:
        if (!plain)
            break;
        scroll_set(scroll_get() - line);
        return true;
    case KEY_PAGE_DOWN:
    case KEY_SPACE:
        if (!plain)
            break;
        scroll_set(scroll_get() + page);
        return true;
    case KEY_PAGE_UP:
        if (!plain)
            break;
        scroll_set(scroll_get() - page);
        return true;
    case KEY_HOME:
        if (!ctrl)
            break;
        scroll_set(0);
        return true;
    case KEY_END:
        if (!ctrl)
            break;
        scroll_set(scroll_maximum());
        return true;
    default:
        break;
    }
    // Ctrl+C, Ctrl+Insert, Ctrl+A and Esc belong to the rendition view.
    return RenditionControl::key_down(key, modifiers);
}

void YRFViewer::selection_changed()
{
    if (on_selection_changed)
        on_selection_changed();
}

void YRFViewer::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    // The bar's own movement does not pass through scroll_set(), so the hover is cleared here too.
    hover_clear();
    RenditionControl::child_scrolled(bar, value);
}

bool YRFViewer::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    // The host's entries are added before those of the base control.
    if (on_context_menu)
        on_context_menu(menu);
    return RenditionControl::context_menu_options(menu, point, flags);
}

// ---- Highlight ----

void YRFViewer::highlight_set(const String& text)
{
    // Kept even when highlighting is off or nothing matches, so that turning it on later can try
    // the text again.
    m_highlight_text = text;
    m_highlight_active = false;
    if (!m_highlight_enabled || !rendition_get()) {
        search_marks_clear();
        return;
    }
    search_marks_set(text);
    // Active only if something was marked; rendition_refresh() puts marks back on a new page only
    // in that case.
    m_highlight_active = search_marks_count() > 0;
}

void YRFViewer::highlight_clear()
{
    m_highlight_text.clear();
    m_highlight_active = false;
    search_marks_clear();
}

void YRFViewer::highlight_enabled_set(bool enabled)
{
    m_highlight_enabled = enabled;
    if (!enabled) {
        search_marks_clear();
        m_highlight_active = false;
    } else if (!m_highlight_text.is_empty()) {
        highlight_set(m_highlight_text);
    }
}

bool YRFViewer::link_follow_highlight(const String& link, const String& words)
{
    // The link goes first because showing another topic clears the highlight. An empty link marks
    // the words in the current topic.
    if (!link.is_empty() && !link_follow(link, 0))
        return false;
    highlight_set(words);
    return true;
}

// ---- Magnification and font size ----

void YRFViewer::relayout()
{
    // Dropping the pages is what forces a new layout even if the width comes out the same. The
    // scroll position is read beforehand and set again in pixels, clamped to the new height.
    m_document.pages_clear();
    m_laid_out_width = 0;
    if (m_topic >= 0) {
        const int32_t scroll = scroll_get();
        topic_layout();
        scroll_set(scroll);
    }
    invalidate();
}

void YRFViewer::magnification_set(double magnification)
{
    // units() divides by the zoom, so zero and negative values are ignored.
    if (magnification <= 0 || magnification == zoom_get())
        return;
    zoom_set(magnification);
    relayout();
}

void YRFViewer::document_font_step_set(int32_t step)
{
    step = std::clamp(step, -2, 3);
    if (step == m_document_font_step)
        return;
    m_document_font_step = step;
    // Before a document's font has been applied there is no size to scale; the step is just stored
    // for document_font_apply(). The factor is applied to the unscaled size, so repeated steps do
    // not compound.
    if (m_document_font_size > 0)
        m_document.set_default_font(
            m_document.default_font().face, m_document_font_size * font_step_factor(step));
    relayout();
}

void YRFViewer::document_font_apply()
{
    // The topic's text is the program's normal text: the size of the controls' font, which the
    // document's own default size (10 points) would leave smaller than everything around it.
    FontSpec standard;
    font_standard_get(standard);
    m_document_font_size = standard.size;
    m_document.set_default_font(
        m_document.default_font().face, m_document_font_size * font_step_factor(m_document_font_step));
}

void YRFViewer::font_step_changed()
{
    // The rendition view's "Font size" choices size the topic's text.
    document_font_step_set(font_step_get());
}

// ---- Selection, speech, settings ----

String YRFViewer::speak_text_get()
{
    String text;
    if (has_selection() && selection_text_get(text) && !text.is_empty())
        return text;
    // A failed or empty selection may leave something behind, and the whole topic's text is wanted
    // instead.
    text.clear();
    if (m_topic >= 0 && m_document.topic_get(m_topic))
        m_document.topic_text(m_topic, text);
    return text;
}

String YRFViewer::side_file_path_for(const String& document_path_wide)
{
    const String name = path_file_title_get_wide(document_path_wide);
    if (name.length_wide() == 0)
        return String();
    // The folder's hash keeps apart the settings of documents of one name in different folders.
    const String folder = path_directory_get_wide(document_path_wide);
    // This is the 32-bit FNV-1a hash over the bytes of the wide path. Any change to the constants
    // or to the order of steps gives other file names, and settings already saved would no longer
    // be found.
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < folder.length(); ++i)
        hash = (hash ^ uint8_t(folder.data()[i])) * 16777619u;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%08x.yrfd", hash);
    String file = name;
    for (const char* c = suffix; *c; ++c)
        file.append_wide_char(char16_t(*c));
    return path_join_wide(app_data_product_directory_get_wide(), file);
}

bool YRFViewer::side_file_set(const String& document_path_wide)
{
    const String path = side_file_path_for(document_path_wide);
    if (path.length_wide() == 0 || !directory_create_for_file_wide(path))
        return false;
    // Replaced only once the folder exists, so a failure keeps the former settings file.
    m_side_file = path;
    return true;
}

// Loading and saving share the same calls, so that keys and groups cannot drift apart. With no
// settings file chosen there is nothing to do, and that counts as success.
bool YRFViewer::settings_exchange(bool load)
{
    if (m_side_file.length_wide() == 0)
        return true;
    INI_Archive archive;
    archive.file_set_wide(m_side_file);
    archive.storing_set(!load);
    if (archive.group_enter("General")) {
        int32_t mode = selection_mode_get();
        archive.int_exchange("SelectionMode", mode);
        // The number comes from a file that can be edited by hand, so it is brought into range
        // before use.
        if (load)
            selection_mode_set(std::clamp(mode, 0, 2));
        int32_t step = m_document_font_step;
        archive.int_exchange("Doc_FS", step);
        if (load && std::clamp(step, -2, 3) != m_document_font_step)
            font_step_set(std::clamp(step, -2, 3), false);
        archive.group_leave();
    }
    if (archive.group_enter("Printer")) {
        YRFPrintSettings& p = m_print_settings;
        auto number = [&](const char* key, double& value) {
            Var var(value);
            // Written back only when loading and when the exchange succeeded; otherwise the
            // current value stays.
            if (archive.exchange(key, var) && load)
                value = var.to_double();
        };
        number("FontSize", p.font_size);
        number("MarginLeft", p.margin_left);
        number("MarginRight", p.margin_right);
        number("MarginTop", p.margin_top);
        number("MarginBottom", p.margin_bottom);
        archive.string_exchange("HardlinkFormat", p.hardlink_format);
        archive.int_exchange("NumberingPosition", p.numbering_position);
        archive.string_exchange("NumberingFormat", p.numbering_format);
        archive.bool_exchange("PrintIndex", p.print_index);
        archive.bool_exchange("PrintTOC", p.print_toc);
        archive.bool_exchange("Reverse", p.reverse);
        // Bounded after all the fields are in, and only on loading.
        if (load)
            yrf_print_settings_bound(p);
        archive.group_leave();
    }
    return true;
}
