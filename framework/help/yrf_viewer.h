#pragma once
// YRFViewer: the control that shows one help document a topic at a time. It owns the document, lays the
// current topic out for its width and hands the laid-out page to the rendition view it is (which scrolls
// it, selects and copies its text, marks search words and magnifies it), follows links under the mouse,
// keeps the history of visited places (across documents) and answers the viewer's commands. The panes
// around it (contents, index, search, favourites) belong to the help window, which the viewer tells about
// every topic change.
//
// Layout units are 1,440 per inch at magnification 1; the viewer measures on a private memory canvas of
// the screen mapped to them, so a topic can be laid out before the first paint. Main thread only.

#include "framework/core/memory_stream.h"
#include "framework/core/string.h"
#include "framework/dialogs/pickers/rendition_control.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_print.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class MemoryCanvas;
class YRFDrawingCanvas;

// Flags of the jump operations.
inline constexpr int32_t YRF_JUMP_NO_HISTORY = 1; // do not record the present place
inline constexpr int32_t YRF_JUMP_REPORT = 2; // tell the user about a failure

// The commands of the help window and its viewer.
namespace yrf_command {
inline constexpr int32_t EXIT = 11140;
inline constexpr int32_t FEEDBACK = 11348;
inline constexpr int32_t WEBSITE = 11349;
inline constexpr int32_t FORWARD = 11170;
inline constexpr int32_t BACK = 11172;
inline constexpr int32_t PREVIOUS = 11179;
inline constexpr int32_t NEXT = 11180;
inline constexpr int32_t SELECT_ALL = 11184;
inline constexpr int32_t SELECTION_MODE = 11202;
inline constexpr int32_t KEYWORD_MESSAGE = 11198; // a string message with a keyword to show
inline constexpr int32_t TOC_LOCATE = 11218;
inline constexpr int32_t COPY = 11219;
inline constexpr int32_t FAVORITE_ADD = 11252;
inline constexpr int32_t DESELECT = 11318;
inline constexpr int32_t SEARCH = 11365;
inline constexpr int32_t OPEN = 11374;
inline constexpr int32_t ABOUT = 11378;
inline constexpr int32_t FONT_SIZE = 11403;
inline constexpr int32_t SPEAK = 11407;
inline constexpr int32_t INDEX_LOCATE = 11463;
inline constexpr int32_t PRINT = 11467;
inline constexpr int32_t CONTEXT_MENU = 11548;
inline constexpr int32_t INDEX_SEARCH = 11557;
inline constexpr int32_t SPACE = 11558;
} // namespace yrf_command

// One place in the history: the vertical position in layout units, the topic and its document.
struct YRFHistoryItem {
    int32_t position = 0;
    int32_t topic = 0;
    String document; // UTF-16 path
};

class YRFViewer : public RenditionControl {
public:
    YRFViewer();
    YRFViewer(const YRFViewer&) = delete;
    YRFViewer& operator=(const YRFViewer&) = delete;
    ~YRFViewer() override;

    YRFDocument& document() { return m_document; }
    // A measuring canvas of the caller's in place of the screen's, with the layout units per pixel (tests
    // lay out on a fake of fixed metrics). The viewer borrows it.
    void measuring_canvas_set(YRFCanvas* canvas, double units_per_pixel);
    // The width of the view in pixels that topics are laid out for when the control has no bounds yet.
    void view_size_set(int32_t width, int32_t height);

    // ---- Documents ----
    // Opens a document (UTF-16 path; a relative path is taken against the folder of the document shown,
    // else the program's folder; ".yrf" is added when it has no extension): a ".yrfc" file is loaded as
    // compiled, any other compiled from source. Opening the document already shown does nothing.
    // Failures are reported ("Open Failed", "File Error") and give false.
    bool document_open(const String& path_wide);
    bool document_open_narrow(const String& path);
    // A compiled document from its bytes; shows topic 1 without recording history.
    bool compiled_load(const String& bytes);
    // Markup source: compiled now; shows the current topic, at least topic 0.
    bool source_set(const String& text);
    const String& document_path() const { return m_document_path; }
    void reset();

    // ---- Topics ----
    int32_t topic_current() const { return m_topic; }
    bool topic_show(int32_t index, int32_t flags);
    void topic_step(int32_t distance);
    // The current topic's Table Of Contents entry as written; empty without one.
    String topic_title_get();
    // The laid-out page of the current topic, or null.
    RecordedDrawing* page_get();
    // The current topic's height in layout units and the vertical justification offset in the view.
    int32_t topic_height() const { return m_topic_height; }
    int32_t justify_offset() const { return m_justify; }

    // ---- History ----
    void history_push();
    bool history_back();
    bool history_forward();
    void history_clear();
    bool history_item_show(const YRFHistoryItem& item);
    const std::deque<YRFHistoryItem>& history() const { return m_history; }
    int32_t history_position() const { return m_history_position; }
    bool is_back_possible() const { return m_history_position > 0; }
    bool is_forward_possible() const { return m_history_position < int32_t(m_history.size()) - 1; }
    // Ready: a document with a Table Of Contents (Back and Forward need one).
    bool is_navigable();

    // ---- Links and jumps ----
    bool link_follow(const String& text, int32_t flags);
    bool keyword_jump(const String& keyword, int32_t flags);
    bool section_jump(const String& name, int32_t flags);
    bool toc_jump(const String& entry, int32_t flags);
    bool position_show(int32_t position, int32_t topic, int32_t flags);
    bool document_link_follow(const String& text, int32_t flags);
    // The text a link leads to: for a link whose target is exactly "i", "i:" and its keyword.
    static String link_target_text(const YRFLink& link);
    // Clicks and hovers in view pixels (window coordinates).
    bool link_click(Point point);
    bool link_hover(Point point);
    void hover_clear();
    const String& hover_text() const { return m_hover_text; }
    Point point_to_layout(Point point) const;

    // ---- Search ----
    // Runs a search expression: false after telling the user "No search text was entered." or "No matches
    // found."; otherwise the entries as the result list shows them.
    bool search_run(const String& expression, std::vector<YRFSearchEntry>& entries);

    // ---- Highlight of search words ----
    // Stores the text and, while highlighting is on, marks every occurrence of its words in the topic.
    void highlight_set(const String& text);
    void highlight_clear();
    bool highlight_active() const { return m_highlight_active; }
    const String& highlight_text() const { return m_highlight_text; }
    // The "Highlight occurrences" choice: off removes the marks, on marks the stored text again.
    void highlight_enabled_set(bool enabled);
    bool highlight_enabled() const { return m_highlight_enabled; }
    // Follows the link (no flags) and then highlights the words.
    bool link_follow_highlight(const String& link, const String& words);

    // ---- Magnification and font size ----
    double magnification() const { return zoom_get(); }
    void magnification_set(double magnification);
    // The document's font-size step (-2..3): the topic's text grows or shrinks with it.
    void document_font_step_set(int32_t step);
    int32_t document_font_step() const { return m_document_font_step; }
    // Drops the layouts and shows the same topic again (after a change of scale or font).
    void relayout();

    // ---- Selection, speech, settings ----
    // The selected text, or else the current topic's plain text; empty without either.
    String speak_text_get();
    // The side file of a document (UTF-16 path): "<name>-<folder hash>.yrfd" in the per-user data folder,
    // so documents of one name in two folders keep their own settings. False when it cannot be placed.
    bool side_file_set(const String& document_path_wide);
    const String& side_file_path() const { return m_side_file; }
    static String side_file_path_for(const String& document_path_wide);
    YRFPrintSettings& print_settings() { return m_print_settings; }
    // Exchanges the "General" and "Printer" sections of the side file (the window does the rest).
    bool settings_exchange(bool load);

    // ---- Scrolling (pixels) ----
    int32_t scroll_get() const { return scroll_position_get(); }
    void scroll_set(int32_t pixels);
    int32_t scroll_maximum() const;

    // ---- Hooks the owner sets ----
    std::function<void(const String& message, const char* caption)> on_error; // default: error box
    std::function<bool(const String& address)> on_address_open; // default: shell_address_open
    std::function<void()> on_topic_changed;
    std::function<void()> on_document_loaded;
    std::function<void()> on_selection_changed;
    // Around opening a document from a file: before the shown one is replaced, after the new one is shown.
    std::function<void()> on_document_changing;
    std::function<void()> on_document_opened;
    // The context menu's own entries come first; the owner adds its commands to them.
    std::function<void(Menu& menu)> on_context_menu;

    // ---- Control ----
    void paint(Canvas& canvas) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t flags) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    void layout() override;
    void selection_changed() override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    void font_step_changed() override;

private:
    bool document_prepare();
    bool topic_layout();
    // Shows the anchor (prefix and lower-cased name) in the topic, or the fallback position when the
    // layout has none; a topic of YRF_TOPIC_NONE is the name not found, reported by the missing format.
    bool anchor_jump(const String& name, int32_t flags, const char* prefix, int32_t topic, int32_t fallback,
        const char* missing);
    void error_report(const char* caption, const char* format, const String& argument);
    String path_resolve(const String& path_wide) const;
    int32_t view_width() const;
    int32_t view_height() const;
    // Layout units per pixel at the present magnification.
    double units() const;
    // Hands the laid-out page to the rendition view after a new layout (marks are placed again).
    void rendition_refresh(bool laid_out);
    // Notes the loaded document's own base font size and applies the font-size step to it.
    void document_font_apply();
    void changed();

    YRFDocument m_document;
    std::unique_ptr<MemoryCanvas> m_measure_surface;
    std::unique_ptr<YRFDrawingCanvas> m_measure_own;
    YRFCanvas* m_measure = nullptr;
    double m_units_per_pixel = 15.0;
    Size m_view_size { 640, 480 };
    String m_source;
    MemoryStream m_source_stream;
    int32_t m_topic = -1;
    int32_t m_topic_height = 0;
    int32_t m_justify = 0;
    int32_t m_laid_out_width = 0;
    RecordedDrawing* m_shown_page = nullptr;
    bool m_highlight_active = false;
    bool m_highlight_enabled = true;
    String m_highlight_text;
    int32_t m_document_font_step = 0;
    double m_document_font_size = 0; // the document's own base font size, before the step
    String m_side_file;
    YRFPrintSettings m_print_settings;
    std::deque<YRFHistoryItem> m_history;
    int32_t m_history_position = 0;
    String m_document_path;
    String m_hover_text;
    Rect m_hover_rect { 0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000000), int32_t(0x80000000) };
};
