// clipboard_inspector: the clipboard inspector window.

#include "framework/dialogs/tools/clipboard_inspector.h"

#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/core/memory_stream.h"
#include "framework/desktop/clipboard.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/interface_colors.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/messages.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_archive.h"

#include <algorithm>
#include <cmath>

namespace {

// Used with timer_set and timer_kill on this window. It has the same value as COMMAND_REFRESH, but
// the two cannot clash: timer() handles timer ids and command() handles command ids.
constexpr uint32_t TIMER_REFRESH = 11138;
constexpr uint32_t REFRESH_DELAY_MS = 1000;
constexpr const char* SETTINGS_SECTION = "ClipboardInspector";
constexpr double SPLITTER_START = 0.28;
constexpr int32_t SPLITTER_PIXELS = 6;

ClipboardInspectorWindow::ShownHook g_clipboard_inspector_shown_hook = nullptr;

// The file list and the locale are not text on the clipboard, but format_load writes both out as
// text, so they belong here. The HTML and XML formats have ids known only at run time, so
// viewer_for tests those itself.
bool text_format_is(uint32_t f)
{
    return f == wnd::CLIPBOARD_TEXT || f == wnd::CLIPBOARD_OEMTEXT || f == wnd::CLIPBOARD_UNICODETEXT
        || f == wnd::CLIPBOARD_HDROP || f == wnd::CLIPBOARD_LOCALE;
}

} // namespace

void ClipboardInspectorWindow::shown_hook_set(ShownHook hook)
{
    g_clipboard_inspector_shown_hook = hook;
}

// The ids of the registered formats are obtained here because they are not compile-time constants;
// refresh, viewer_for and format_load compare against them later.
ClipboardInspectorWindow::ClipboardInspectorWindow()
{
    size_default_fraction_set(0.8);
    // A tool window: Escape closes it.
    state2_set(WINDOW_STATE2_ESCAPE_CLOSES, true);
    m_rtf = wnd::clipboard_format_register(String("Rich Text Format"));
    m_csv = wnd::clipboard_format_register(String("Csv"));
    m_html = wnd::clipboard_format_register(String("HTML Format"));
    m_xml = wnd::clipboard_format_register(String("XML Spreadsheet"));
    m_text.multi_line_set(true);
    // format_load hands the text over as UTF-16 units whatever format it came from, hence the wide
    // storage.
    m_text.wide_storage_set();
    m_text.edit_flags |= editbox_flags::READ_ONLY;
    m_splitter.vertical_set(true);
    m_splitter.thickness_set(SPLITTER_PIXELS);
    m_splitter.fraction_limits_set(0.05, 0.95);
    (void)m_splitter.fraction_set(SPLITTER_START);
    // layout sets the image's rectangle from the zoom, and stretching makes the picture fill that
    // rectangle. Zooming therefore only needs a new layout.
    m_image.fixed_rect = true;
    m_image.options |= IMAGE_STRETCH;
    hotkey_add(KEY_F1 + 4, 0, COMMAND_REFRESH); // F5
}

// The controls are members, so they are destroyed after this body but before the Window base.
// Detaching them first keeps the base destructor from meeting controls that no longer exist.
ClipboardInspectorWindow::~ClipboardInspectorWindow()
{
    m_formats.window_set(nullptr);
    m_splitter.window_set(nullptr);
    for (Control* c : viewers())
        c->window_set(nullptr);
}

// run attaches these controls, layout shows one and hides the rest, and the destructor detaches
// them. A further viewer has to be listed here to take part in all three.
std::vector<Control*> ClipboardInspectorWindow::viewers()
{
    return { &m_text, &m_hex, &m_table, &m_rich, &m_image };
}

bool ClipboardInspectorWindow::image_format_is(uint32_t format) const
{
    return format == wnd::CLIPBOARD_BITMAP || format == wnd::CLIPBOARD_DIB || format == wnd::CLIPBOARD_DIBV5;
}

// The list entries carry the clipboard format as their id. No selection and negative ids both
// become 0, which the other methods treat as "no format".
uint32_t ClipboardInspectorWindow::current_format_get() const
{
    const int32_t id = m_formats.current_id_get();
    return id == LIST_ID_NONE || id < 0 ? 0 : uint32_t(id);
}

// Runs in three stages: fill the list, choose an entry, then load and lay out its viewer.
// m_refreshing covers the first two, so that notifications the list sends meanwhile don't load
// half-chosen formats through list_notification.
void ClipboardInspectorWindow::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Has to be read before the list is cleared, as the clearing drops the selection.
    const uint32_t remembered = current_format_get();
    m_formats.clear();
    std::vector<uint32_t> present;
    wnd::clipboard_formats_enumerate([&](uint32_t format) {
        String name;
        wnd::clipboard_format_name(name, format);
        if (name.is_empty())
            name = string_format("Format %u", format);
        m_formats.entry_insert(name, int32_t(format), String(), 0);
        present.push_back(format);
    });
    // Sorting moves entries, so the chosen index is looked up only afterwards, by format id.
    m_formats.sort();
    const uint32_t order[] = { remembered, m_csv, wnd::CLIPBOARD_HDROP, m_rtf, m_html, m_xml,
        wnd::CLIPBOARD_DIB, wnd::CLIPBOARD_UNICODETEXT, wnd::CLIPBOARD_TEXT };
    // The fallback is the first entry of the sorted list, or -1 for an empty clipboard. With HTML,
    // UTF-16 text and plain text present and nothing remembered, the loop below skips the 0 and
    // the absent formats and stops at HTML.
    int32_t chosen = m_formats.count_get() > 0 ? 0 : -1;
    for (uint32_t format : order) {
        if (format && std::find(present.begin(), present.end(), format) != present.end()) {
            chosen = m_formats.entry_find_id(int32_t(format));
            break;
        }
    }
    if (chosen >= 0)
        m_formats.current_set(chosen, 0);
    // Cleared before the load; list_notification stayed out of the way until now, so the viewer is
    // filled by the explicit call that follows.
    m_refreshing = false;
    format_load();
    layout();
}

// Builds the columns from the first line, then imports the data. For "Name,Age\r\n" the line ends
// at 8, the fields are bytes 0..3 and 5..7, and the mapping is {0, 1}. Empty data still gives one
// column, with an empty name.
void ClipboardInspectorWindow::table_fill(const String& csv)
{
    // The header line names the columns; the import maps each field to its own column.
    m_table.columns_clear();
    const char* bytes = csv.data() ? csv.data() : "";
    const int32_t length = csv.length();
    int32_t end = 0;
    while (end < length && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    std::vector<int32_t> mapping;
    int32_t start = 0;
    // Runs up to and including `end`, so that the last field, which has no comma after it, is
    // closed too.
    for (int32_t i = 0; i <= end; ++i) {
        if (i < end && bytes[i] != ',')
            continue;
        String name;
        name.append_bytes(bytes + start, i - start);
        name.trim_unquote();
        mapping.push_back(int32_t(mapping.size()));
        m_table.column_text_add(name, table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        start = i + 1;
    }
    MemoryStream stream;
    stream.write(bytes, length);
    // Back to the start, so the import reads from the header line and not from where the writing
    // stopped.
    stream.seek(0);
    m_table.csv_import_read(stream, 0x2, 0, &mapping);
}

// The single place that pairs a format with a viewer: format_load fills and layout shows according
// to it. Format 0 is tested first and gets the text viewer, so an empty clipboard shows an empty
// text. Whatever no test matches falls through to the hexadecimal dump.
Control* ClipboardInspectorWindow::viewer_for(uint32_t format) const
{
    Control* text = const_cast<EditboxControl*>(&m_text);
    if (format == 0 || text_format_is(format) || format == m_html || format == m_xml)
        return text;
    if (format == m_rtf)
        return const_cast<RichEditControl*>(&m_rich);
    if (image_format_is(format))
        return const_cast<DibImageControl*>(&m_image);
    if (format == m_csv || format == 4) // CF_SYLK
        return const_cast<TableControl*>(&m_table);
    return const_cast<HexViewControl*>(&m_hex);
}

// Reads the current format and fills its viewer without showing it; callers follow with layout(),
// which makes it visible and delivers rich text still waiting. Text formats collect in `wide` and
// are set together at the end.
void ClipboardInspectorWindow::format_load()
{
    if (m_loading)
        return;
    m_loading = true;
    const uint32_t format = current_format_get();
    // Drops the rows of the previous format, whichever viewer comes next.
    m_table.row_count_set(0);
    String data;
    String wide;
    if (format == wnd::CLIPBOARD_UNICODETEXT) {
        wnd::clipboard_get(wide, format);
    } else if (format == wnd::CLIPBOARD_TEXT || format == wnd::CLIPBOARD_OEMTEXT) {
        wnd::clipboard_get(data, format);
        // Clipboard text may carry its terminator and padding: "abc" followed by two zero bytes
        // shrinks from 5 bytes to 3, so that no NUL characters reach the editbox.
        while (data.length() > 0 && data.byte_at(data.length() - 1) == 0)
            data.set_length(data.length() - 1);
        string_multibyte_to_wide(data, wide, format == wnd::CLIPBOARD_OEMTEXT ? 1 : 0);
    } else if (format == wnd::CLIPBOARD_HDROP) {
        Deque<String> names;
        wnd::clipboard_files_get(names, 0x2);
        // One path per line; the break goes before each name but the first, so the text has no
        // empty last line.
        for (int32_t i = 0; i < names.count(); ++i) {
            if (i)
                wide.append_wide(u"\r\n", 2);
            wide.append(*names.at(i));
        }
    } else if (format == wnd::CLIPBOARD_LOCALE) {
        // The value is taken apart by bit fields: 0x00010407 gives language 1031 (0x0407), sort ID
        // 1 and sort version 0.
        const uint32_t locale = wnd::clipboard_locale_get();
        const String text = locale == 0
            ? String("Error")
            : string_format("Locale ID: 0x%08X\r\nCode page: %d\r\nLanguage: %d\r\n"
                            "Sort ID: %d\r\nSort version: %d\r\n",
                locale, locale_ansi_code_page_get(int(locale)), int(locale & 0xFFFF),
                int((locale >> 16) & 0xF), int((locale >> 20) & 0xF));
        string_multibyte_to_wide(text, wide, 0);
    } else if (image_format_is(format)) {
        // The bitmap formats all arrive as a packed DIB; an unreadable one leaves the viewer empty.
        wnd::clipboard_get(data, wnd::CLIPBOARD_DIB);
        DibBitmap* dib = m_image.dib_get();
        if (data.is_empty() || !dib->memory_load(data.data(), size_t(data.length())))
            dib->clear();
        // Each newly loaded image starts at its own size; the zoom of the previous one is not
        // carried over.
        m_zoom = 1.0;
        m_image.invalidate();
    } else if (format == m_rtf) {
        wnd::clipboard_get(data, format);
        // The rich text viewer may not exist yet. In that case the data waits here until layout()
        // has created it.
        m_rtf_pending = data;
        if (m_rich.has_viewer()) {
            (void)m_rich.rtf_set(m_rtf_pending); // text that is not RTF leaves the viewer empty
            m_rtf_pending = String();
        }
    } else if (format == m_html || format == m_xml) {
        wnd::clipboard_get(data, format);
        // Both formats are decoded as UTF-8 (code page 65001).
        string_multibyte_to_wide(data, wide, 65001);
    } else if (format == m_csv || format == 4) {
        wnd::clipboard_get(data, format);
        table_fill(data);
    } else if (format != 0) {
        wnd::clipboard_get(data, format);
        m_hex.hex_data_set(data);
    }
    // Also runs for format 0 with `wide` empty, which wipes the text left from an earlier format.
    if (viewer_for(format) == &m_text)
        m_text.text_set_wide_units(wide.data_wide(), wide.length_wide());
    m_loading = false;
}

// Rectangles include their right and bottom edges, hence the many -1. With a client width of 1000
// and a fraction of 0.28 the split is at 280: the list takes 0..276, the splitter 277..282 (6
// pixels) and the viewer 283..999.
void ClipboardInspectorWindow::layout()
{
    const Size client = client_size_get();
    m_splitter.drag_span_set(std::max(1, client.width));
    const int32_t split
        = std::clamp(int32_t(client.width * m_splitter.fraction_get()), 0, std::max(0, client.width - 1));
    const int32_t half = SPLITTER_PIXELS / 2;
    m_formats.rect_set(Rect(0, 0, std::max(0, split - half - 1), client.height - 1));
    m_splitter.rect_set(
        Rect(std::max(0, split - half), 0, split - half + SPLITTER_PIXELS - 1, client.height - 1));
    m_viewer_rect = Rect(split - half + SPLITTER_PIXELS, 0, client.width - 1, client.height - 1);
    Control* shown = viewer_for(current_format_get());
    for (Control* viewer : viewers()) {
        viewer->shown_set(viewer == shown);
        if (viewer == shown)
            viewer->rect_set(m_viewer_rect);
    }
    if (shown == &m_image) {
        // The picture at its size times the zoom, from the viewer's corner; a line of room below for
        // its size and colour.
        const Size size = m_image.image_size_get();
        const int32_t room = control_font_height_get() + 4;
        const Rect& area = m_viewer_rect;
        // A 640 x 480 picture at zoom 0.5 gets 320 x 240 pixels. The rectangle below is at least
        // one pixel wide and high before it is limited to the viewer's area, so a large zoom stops
        // at the edges.
        const int32_t width = int32_t(std::lround(size.width * m_zoom));
        const int32_t height = int32_t(std::lround(size.height * m_zoom));
        m_image.rect_set(Rect(area.left, area.top, std::min(area.right, area.left + std::max(1, width) - 1),
            std::min(area.bottom - room, area.top + std::max(1, height) - 1)));
    }
    // The rich text viewer is created only when there is text to show in it. If the creation
    // fails, the text stays pending and the next layout tries again.
    if (shown == &m_rich && !m_rtf_pending.is_empty() && m_rich.viewer_create()) {
        (void)m_rich.rtf_set(m_rtf_pending);
        m_rtf_pending = String();
    }
    Window::layout();
    invalidate();
}

// Empty when there is no picture, which controls_paint takes as "draw nothing". The colour line is
// left out when the bitmap yields no average.
String ClipboardInspectorWindow::image_info_get()
{
    DibBitmap* dib = m_image.bitmap_get();
    if (!dib || dib->is_empty())
        return String();
    const Size size = m_image.image_size_get();
    String text = string_format("Size: %d x %d", size.width, size.height);
    const Color average = dib->average_color_get();
    if (!average.is_none())
        text.append(
            string_format("\r\nAverage color: %02X%02X%02X", average.red(), average.green(), average.blue()));
    return text;
}

// Draws the image's lines after the controls. The early returns come before the text colour is
// changed, and from there on the colour and the font are both put back.
void ClipboardInspectorWindow::controls_paint(Canvas& canvas)
{
    Window::controls_paint(canvas);
    if (!m_image.visible_get())
        return;
    const String info = image_info_get();
    if (info.is_empty())
        return;
    // The lines stand at the lower right of the viewer.
    if (!canvas.control_font_push())
        return;
    const Color before = canvas.text_color_set(interface_color_get(INTERFACE_COLOR_WINDOW_TEXT));
    const int32_t line = control_font_height_get() + 2;
    Deque<String> lines;
    info.split(lines, "\r\n", 0);
    int32_t bottom = m_viewer_rect.bottom - 2;
    // Goes from the last line up, so the text ends at the bottom whatever the number of lines.
    // With a line height of 16 and the viewer's bottom at 500, the last line covers 483..498 and
    // the one above it 467..482.
    for (int32_t i = lines.count() - 1; i >= 0; --i) {
        const String& text = *lines.at(i);
        (void)canvas.text_draw_aligned(
            Rect(m_viewer_rect.left, bottom - line + 1, m_viewer_rect.right - 4, bottom), text.data(), 'b',
            text.length(), nullptr);
        bottom -= line;
    }
    canvas.text_color_set(before);
    canvas.font_pop();
}

// Three notches up from 1.0 give 1.3; twenty down would give -1.0 and are held at 0.1.
void ClipboardInspectorWindow::zoom_step(int32_t notches)
{
    m_zoom = std::clamp(m_zoom + 0.1 * notches, ZOOM_MINIMUM, ZOOM_MAXIMUM);
    layout();
}

void ClipboardInspectorWindow::wheel_vertical(int32_t notches, os::Point point, uint32_t flags)
{
    // Tests the whole viewer area and not just the picture, so a picture zoomed very small can
    // still be enlarged from the blank space around it.
    if (m_image.visible_get() && m_viewer_rect.contains(Point { point.x, point.y })) {
        zoom_step(notches);
        return;
    }
    Window::wheel_vertical(notches, point, flags);
}

bool ClipboardInspectorWindow::list_notification(Control* control, int32_t code)
{
    // The code is not looked at: outside a refresh, any notification from the format list reloads
    // the viewer.
    if (control == &m_formats && !m_refreshing) {
        format_load();
        layout();
        return true;
    }
    return Window::list_notification(control, code);
}

bool ClipboardInspectorWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_REFRESH) {
        refresh();
        return true;
    }
    return Window::command(id, argument);
}

void ClipboardInspectorWindow::timer(uint32_t id)
{
    if (id == TIMER_REFRESH) {
        // Ends the timer before refreshing, so one clipboard change leads to one refresh and not
        // to one every second.
        timer_kill(TIMER_REFRESH);
        refresh();
        return;
    }
    Window::timer(id);
}

bool ClipboardInspectorWindow::message_other(uint32_t message, os::WParam wparam, os::LParam lparam)
{
    if (message == os::WM_CLIPBOARDUPDATE) {
        // A program may change the clipboard several times in a row. Updates at 0, 300 and 700 ms
        // lead to a single refresh at about 1700 ms.
        timer_set(REFRESH_DELAY_MS, TIMER_REFRESH);
        return true;
    }
    return Window::message_other(message, wparam, lparam);
}

// One routine for both directions, so that loading and saving use the same keys. Values are taken
// from the controls beforehand and applied to them only when loading.
void ClipboardInspectorWindow::settings_exchange(bool loading)
{
    INI_Archive archive;
    if (archive.file().is_empty() || !archive.enter_path(SETTINGS_SECTION))
        return;
    archive.storing_set(!loading);
    options_exchange(archive);
    (void)position_exchange(archive, String("WindowPosition"));
    Var fraction;
    if (!loading)
        m_splitter.value_get(fraction);
    if (archive.exchange("Splitter", fraction) && loading)
        (void)m_splitter.value_set(fraction);
    // Starts from the editbox's present state, which is the value to be written when saving.
    bool fixed = m_text.state_has(control_state::FIXED_PITCH);
    if (archive.bool_exchange("FixedPitch", fixed) && loading)
        (void)m_text.fixed_pitch_set(fixed);
}

// Saves while the controls and the window still have their state, and stops listening while the
// handle can still be passed on, before the base class closes the window.
void ClipboardInspectorWindow::on_close()
{
    settings_exchange(false);
    if (m_listening)
        os::clipboard_listener_remove(handle_get());
    m_listening = false;
    Window::on_close();
}

// Opens the window first, since the controls, the settings and the clipboard listener are attached
// to an open one. Listening starts before the first refresh, so a change made during it is still
// announced.
void ClipboardInspectorWindow::run(WindowBase* owner)
{
    if (owner && is_valid(owner))
        parent_set(owner);
    title_set(String("Clipboard Inspector"));
    if (!open_stored())
        return;
    m_formats.window_set(this);
    m_splitter.window_set(this);
    for (Control* c : viewers())
        c->window_set(this);
    m_formats.shown_set(true);
    m_splitter.shown_set(true);
    settings_exchange(true);
    m_listening = os::clipboard_listener_add(handle_get());
    open_activate();
    refresh();
    (void)activate();
    if (g_clipboard_inspector_shown_hook)
        g_clipboard_inspector_shown_hook(*this);
    modal_start_notify();
    // The hook or the start notification may already have closed the window; the loop runs only if
    // it is still open.
    if (is_valid(this) && has_handle() && !is_closing())
        modal_loop_run();
}

void clipboard_inspector_run(WindowBase& caller)
{
    ClipboardInspectorWindow window;
    window.run(&caller);
}
