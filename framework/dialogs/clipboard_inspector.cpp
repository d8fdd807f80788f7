// clipboard_inspector: the clipboard inspector window.

#include "framework/dialogs/clipboard_inspector.h"

#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/core/memory_stream.h"
#include "framework/drawing/clipboard.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/messages.h"
#include "framework/persistence/framework_folders.h"

#include <algorithm>

namespace {

// Shows a modal window that lists the clipboard's formats on the left and the chosen format's data
// on the right, in a text, table or hex viewer. Opening attaches the controls, starts listening
// for clipboard updates and fills the list. A refresh rebuilds the list, then loads the chosen
// format and lays out the matching viewer; a new choice in the list repeats only the last two
// steps. F5 refreshes at once, a clipboard update after a delay. Loading and layout both ask
// viewer_for, so the viewer that is filled is also the one shown.
constexpr uint32_t TIMER_REFRESH = 11138;
constexpr uint32_t REFRESH_DELAY_MS = 1000;

ClipboardInspectorWindow::ShownHook g_shown_hook = nullptr;

// File lists and the locale count as text because format_load writes them out as lines for the
// text viewer.
bool text_format_is(uint32_t f)
{
    return f == wnd::CLIPBOARD_TEXT || f == wnd::CLIPBOARD_OEMTEXT || f == wnd::CLIPBOARD_UNICODETEXT
        || f == wnd::CLIPBOARD_HDROP || f == wnd::CLIPBOARD_LOCALE;
}

} // namespace

void ClipboardInspectorWindow::shown_hook_set(ShownHook hook) { g_shown_hook = hook; }

ClipboardInspectorWindow::ClipboardInspectorWindow()
{
    size_default_fraction_set(0.8);
    // Registering a name that is already known returns the existing id, so these ids match the
    // formats other programs put on the clipboard.
    m_rtf = wnd::clipboard_format_register(String("Rich Text Format"));
    m_csv = wnd::clipboard_format_register(String("Csv"));
    m_html = wnd::clipboard_format_register(String("HTML Format"));
    m_xml = wnd::clipboard_format_register(String("XML Spreadsheet"));
    m_text.multi_line_set(true);
    m_text.wide_storage_set();
    m_text.edit_flags |= editbox_flags::READ_ONLY;
    hotkey_add(KEY_F1 + 4, 0, COMMAND_REFRESH); // F5
}

ClipboardInspectorWindow::~ClipboardInspectorWindow()
{
    // The controls are members, destroyed after this body but before the Window base, so they are
    // detached while both sides still exist.
    for (Control* c : { static_cast<Control*>(&m_formats), static_cast<Control*>(&m_text),
                        static_cast<Control*>(&m_hex), static_cast<Control*>(&m_table) })
        c->window_set(nullptr);
}

uint32_t ClipboardInspectorWindow::current_format_get() const
{
    const int32_t id = m_formats.current_id_get();
    // 0 means no selection. It is no valid clipboard format, so callers can test for it directly.
    return id == LIST_ID_NONE || id < 0 ? 0 : uint32_t(id);
}

void ClipboardInspectorWindow::refresh()
{
    if (m_refreshing)
        return;
    // Clearing the list and selecting a row can raise list notifications; while this is set,
    // list_notification loads nothing for a half-built list.
    m_refreshing = true;
    const uint32_t remembered = current_format_get();
    m_formats.clear();
    std::vector<uint32_t> present;
    wnd::clipboard_formats_enumerate([&](uint32_t format) {
        String name;
        wnd::clipboard_format_name(name, format);
        // A format without a name still gets a row: id 777 is listed as "Format 777".
        if (name.is_empty())
            name = string_format("Format %u", format);
        m_formats.entry_insert(name, int32_t(format), String(), 0);
        present.push_back(format);
    });
    // Sorting moves rows, so the row to select is looked up by format id only afterwards.
    m_formats.sort();
    // Order of preference: the format selected before the rebuild wins if it is still there, then
    // structured data comes before plain text. With nothing remembered and both CSV and Unicode
    // text present, CSV is chosen. If nothing here is present the first sorted row is taken, and
    // an empty list selects nothing.
    const uint32_t order[] = { remembered, m_csv, wnd::CLIPBOARD_HDROP, m_rtf, m_html, m_xml,
                               wnd::CLIPBOARD_DIB, wnd::CLIPBOARD_UNICODETEXT, wnd::CLIPBOARD_TEXT };
    int32_t chosen = m_formats.count_get() > 0 ? 0 : -1;
    for (uint32_t format : order) {
        if (format && std::find(present.begin(), present.end(), format) != present.end()) {
            chosen = m_formats.entry_find_id(int32_t(format));
            break;
        }
    }
    if (chosen >= 0)
        m_formats.current_set(chosen, 0);
    // Cleared only after the selection is made; the data is then loaded once, by the direct call
    // below.
    m_refreshing = false;
    format_load();
    layout();
}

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
    // i also takes the value end, which closes the last field. For the header "Name,Qty" end is 8,
    // fields close at i = 4 and i = 8, and the mapping becomes 0, 1. Empty data still gives one
    // unnamed column.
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
    // Writing leaves the position at the end, so the import needs the stream rewound.
    stream.seek(0);
    m_table.csv_import_read(stream, 0x2, 0, &mapping);
}

Control* ClipboardInspectorWindow::viewer_for(uint32_t format) const
{
    Control* text = const_cast<EditboxControl*>(&m_text);
    // Format 0 goes to the text viewer, which format_load then sets to empty text, so no old data
    // stays on view when nothing is selected.
    if (format == 0 || text_format_is(format) || format == m_html || format == m_xml || format == m_rtf)
        return text;
    if (format == m_csv || format == 4) // CF_SYLK
        return const_cast<TableControl*>(&m_table);
    return const_cast<HexViewControl*>(&m_hex);
}

void ClipboardInspectorWindow::format_load()
{
    if (m_loading)
        return;
    m_loading = true;
    const uint32_t format = current_format_get();
    m_table.row_count_set(0);
    String data;
    String wide;
    if (format == wnd::CLIPBOARD_UNICODETEXT) {
        wnd::clipboard_get(wide, format);
    } else if (format == wnd::CLIPBOARD_TEXT || format == wnd::CLIPBOARD_OEMTEXT) {
        wnd::clipboard_get(data, format);
        // Clipboard text ends in a zero byte and its memory block may be larger than the text, so
        // trailing zeros are cut; zeros further in stay.
        while (data.length() > 0 && data.byte_at(data.length() - 1) == 0)
            data.set_length(data.length() - 1);
        // 1 and 0 are the Windows identifiers of the OEM and ANSI code pages.
        string_multibyte_to_wide(data, wide, format == wnd::CLIPBOARD_OEMTEXT ? 1 : 0);
    } else if (format == wnd::CLIPBOARD_HDROP) {
        Deque<String> names;
        wnd::clipboard_files_get(names, 0x2);
        for (int32_t i = 0; i < names.count(); ++i) {
            if (i)
                wide.append_wide(u"\r\n", 2);
            wide.append(*names.at(i));
        }
    } else if (format == wnd::CLIPBOARD_LOCALE) {
        // A locale id packs the language into the low 16 bits, then 4 bits of sort id and 4 of
        // sort version: 0x00010407 shows language 1031, sort ID 1, sort version 0.
        const uint32_t locale = wnd::clipboard_locale_get();
        const String text = locale == 0 ? String("Error")
                                        : string_format("Locale ID: 0x%08X\r\nCode page: %d\r\nLanguage: %d\r\n"
                                                        "Sort ID: %d\r\nSort version: %d\r\n",
                                                        locale, locale_ansi_code_page_get(int(locale)),
                                                        int(locale & 0xFFFF), int((locale >> 16) & 0xF),
                                                        int((locale >> 20) & 0xF));
        string_multibyte_to_wide(text, wide, 0);
    } else if (format == m_html || format == m_xml || format == m_rtf) {
        wnd::clipboard_get(data, format);
        // 65001 is the UTF-8 code page.
        string_multibyte_to_wide(data, wide, 65001);
    } else if (format == m_csv || format == 4) {
        wnd::clipboard_get(data, format);
        table_fill(data);
    } else if (format != 0) {
        wnd::clipboard_get(data, format);
        m_hex.hex_data_set(data);
    }
    if (viewer_for(format) == &m_text)
        m_text.text_set_wide_units(wide.data_wide(), wide.length_wide());
    m_loading = false;
}

void ClipboardInspectorWindow::layout()
{
    const Size client = client_size_get();
    // The rectangles include their right and bottom edges. A client width of 1000 gives split 280:
    // the list covers 0 to 277, the viewer 283 to 999, with a gap of 5 pixels between them.
    const int32_t split = int32_t(client.width * 0.28);
    m_formats.rect_set(Rect(0, 0, std::max(0, split - 3), client.height - 1));
    Control* shown = viewer_for(current_format_get());
    for (Control* viewer : { static_cast<Control*>(&m_text), static_cast<Control*>(&m_hex),
                             static_cast<Control*>(&m_table) }) {
        viewer->shown_set(viewer == shown);
        if (viewer == shown)
            viewer->rect_set(Rect(split + 3, 0, client.width - 1, client.height - 1));
    }
    Window::layout();
}

bool ClipboardInspectorWindow::list_notification(Control* control, int32_t code)
{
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
        // A window timer repeats until it is killed, so this makes it fire once per request.
        timer_kill(TIMER_REFRESH);
        refresh();
        return;
    }
    Window::timer(id);
}

bool ClipboardInspectorWindow::message_other(uint32_t message, os::WParam wparam, os::LParam lparam)
{
    if (message == os::WM_CLIPBOARDUPDATE) {
        // The clipboard is not read inside the notification: the delay gives the program that is
        // changing it time to finish.
        timer_set(REFRESH_DELAY_MS, TIMER_REFRESH);
        return true;
    }
    return Window::message_other(message, wparam, lparam);
}

void ClipboardInspectorWindow::on_close()
{
    // The listener is removed while the window handle still exists, and the flag keeps a second
    // close from removing it again.
    if (m_listening)
        os::clipboard_listener_remove(handle_get());
    m_listening = false;
    Window::on_close();
}

void ClipboardInspectorWindow::run(WindowBase* owner)
{
    if (owner && is_valid(owner))
        parent_set(owner);
    title_set(String("Clipboard Inspector"));
    // Attaching, listening and the modal loop all need an open window, so a failed open ends the
    // run here.
    if (!open_stored())
        return;
    for (Control* c : { static_cast<Control*>(&m_formats), static_cast<Control*>(&m_text),
                        static_cast<Control*>(&m_hex), static_cast<Control*>(&m_table) })
        c->window_set(this);
    m_formats.shown_set(true);
    // Listening starts before the first fill, so a change that arrives during the fill still leads
    // to a refresh.
    m_listening = os::clipboard_listener_add(handle_get());
    open_activate();
    refresh();
    (void)activate();
    // The hook gets a window whose list and viewer are already filled; it has to run before the
    // modal loop, which does not return until the window is done.
    if (g_shown_hook)
        g_shown_hook(*this);
    modal_loop_run();
}

void clipboard_inspector_run(WindowBase& caller)
{
    ClipboardInspectorWindow window;
    window.run(&caller);
}

