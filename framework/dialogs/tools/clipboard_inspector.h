#pragma once
// ClipboardInspectorWindow: every format on the clipboard (the X11 CLIPBOARD selection's targets, as the
// platform layer maps them to formats) in a list, and the chosen one in a viewer that suits it: text,
// rich text, an image with its size and average colour, a table for comma-separated data, or a
// hexadecimal dump; a splitter divides the list from the viewer. It follows the clipboard while it is open:
// every change restarts a one-shot timer of a second whose expiry refreshes the list; F5 refreshes at
// once.

#include "framework/controls/divider.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/image_control.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/dialogs/text/rich_edit_control.h"
#include "framework/dialogs/tools/hex_view.h"

#include <cstdint>

class ClipboardInspectorWindow : public Window {
public:
    static constexpr int32_t COMMAND_REFRESH = 11138;
    static constexpr double ZOOM_MINIMUM = 0.1;
    static constexpr double ZOOM_MAXIMUM = 100.0;

    ClipboardInspectorWindow();
    ~ClipboardInspectorWindow() override;

    // Opens the window over the owner, refreshes it and runs it until it is closed.
    void run(WindowBase* owner);
    // Rebuilds the format list and makes current the first present of: the format current before,
    // "Csv", the file list, "Rich Text Format", "HTML Format", "XML Spreadsheet", the bitmap, UTF-16
    // text and text.
    void refresh();
    // The viewer for the current format, filled.
    void format_load();

    ListboxControl& format_list() { return m_formats; }
    EditboxControl& text_viewer() { return m_text; }
    HexViewControl& hex_viewer() { return m_hex; }
    TableControl& table_viewer() { return m_table; }
    RichEditControl& rich_viewer() { return m_rich; }
    DibImageControl& image_viewer() { return m_image; }
    SplitterControl& splitter() { return m_splitter; }
    uint32_t current_format_get() const;
    double zoom_get() const { return m_zoom; }
    // Wheel notches over the image: 0.1 a notch, kept within the limits; the image is laid out again.
    void zoom_step(int32_t notches);
    // The lines drawn under an image: "Size: %d x %d" and, with a valid average, "Average color: ...".
    String image_info_get();

    bool command(int32_t id, os::LParam argument) override;
    void timer(uint32_t id) override;
    bool message_other(uint32_t message, os::WParam wparam, os::LParam lparam) override;
    bool list_notification(Control* control, int32_t code) override;
    void layout() override;
    void controls_paint(Canvas& canvas) override;
    void wheel_vertical(int32_t notches, os::Point point, uint32_t flags) override;
    void on_close() override;

    // Tests: called once the window is shown, before its modal loop runs.
    using ShownHook = void (*)(ClipboardInspectorWindow& window);
    static void shown_hook_set(ShownHook hook);

private:
    Control* viewer_for(uint32_t format) const;
    void table_fill(const String& csv);
    bool image_format_is(uint32_t format) const;
    void settings_exchange(bool loading);
    std::vector<Control*> viewers();

    ListboxControl m_formats;
    SplitterControl m_splitter;
    EditboxControl m_text;
    HexViewControl m_hex;
    TableControl m_table;
    RichEditControl m_rich;
    DibImageControl m_image;
    String m_rtf_pending; // shown once the rich text viewer exists
    Rect m_viewer_rect;
    double m_zoom = 1.0;
    uint32_t m_rtf = 0;
    uint32_t m_csv = 0;
    uint32_t m_html = 0;
    uint32_t m_xml = 0;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_listening = false;
};

void clipboard_inspector_run(WindowBase& caller);
// Registers the inspector as the opener of the interface command 11537.
void clipboard_inspector_install();
