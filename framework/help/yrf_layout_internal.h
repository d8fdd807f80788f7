#pragma once

#include "framework/drawing/font_spec.h"
#include "framework/drawing/recorded_drawing.h"
#include "framework/help/yrf_canvas.h"
#include "framework/help/yrf_document.h"

#include <cstdint>
#include <vector>

class FontData;

// The layout engine: turns the commands of a running topic into the items of its page. It keeps the
// line model (text runs with their advances, wrapping at break opportunities, justification, vertical
// alignment, tabs, paragraphs), lists and their bullets, and lays out tables (yrf_table.cpp). The
// formatting state lives in the document's formatting variables; the engine keeps the rest.
class YRFLayout final : public YRFPageBuilder {
public:
    explicit YRFLayout(YRFDocument& document)
        : m_document(document)
    {
    }

    // Starts a topic's page: empties it and the engine's stacks, and starts a new line.
    void topic_begin(RecordedDrawing& page);
    // The open-list check at the end of a topic; true when a list was left open.
    bool list_open() const { return !m_lists.empty(); }
    // Ends the line when something has been placed in it.
    void line_end_if_content()
    {
        if (m_line_started || var(YRF_VAR_LINECHAR) > 0)
            line_finish(false);
    }

    // YRFPageBuilder
    void text_lay_out(const String& text) override;
    void line_start() override;
    void break_forget() override { m_break_between = -1; }
    void line_restart() override;
    void line_feed() override;
    void line_end() override { line_finish(false); }
    void paragraph_end() override;
    void tab_next() override;
    int32_t element_add(const YRFElement& element) override;
    int32_t element_count() override { return m_page ? m_page->item_count() : 0; }
    bool list_run(YRFCommand& command) override;
    void list_item() override;
    bool table_run(YRFCommand& command) override;
    void error_show(const String& message) override;

private:
    struct OpenList {
        int32_t type = 0;
        int32_t bullet_width = 0;
        int32_t font_height = 0;
        int32_t saved_indent = 0;
        int32_t counter = 1;
        int32_t left_margin = 0;
        int32_t spacing = 30;
    };

    int32_t var(YRFFormatVariable which) { return m_document.format_var(which).to_int(); }
    void var_set(YRFFormatVariable which, int32_t value) { m_document.format_var(which).set_int(value); }
    void var_add(YRFFormatVariable which, int32_t amount);
    void characters_count(int32_t n);
    const FontSpec& font_spec_current(); // valid until the next call
    // Writes a font item when the formatting's font differs from the last one written.
    const FontSpec& font_item_write();
    // The current font measured; null without a canvas or a font.
    const FontData* font_current();
    const FontData* font_for(const FontSpec& spec);
    int32_t line_height_current(); // font height plus external leading
    int32_t line_height_of(const FontData* font);
    int32_t right_limit() { return m_document.layout_width() - var(YRF_VAR_IR) - 1; }
    // Ends the line; with a limit, only the elements before it (those from it on already belong to the
    // next line, which then starts with them).
    void line_finish(bool wrapped, int32_t limit = -1);
    void line_new(int32_t first_element);
    void justify(int32_t first, int32_t last, int32_t spare, int32_t mode);
    void bullet_draw();
    // Ends the paragraph when it has content (pending text or characters laid out).
    void paragraph_end_if_content();
    int32_t text_width(const FontData& font, const char* text, int32_t length);
    void advances_measure(const FontData& font, const char* text, int32_t length);
    void text_element_add(const char* text, int32_t length, const int32_t* advances, int32_t left,
        int32_t right, int32_t line_height);
    void item_moved(const DrawItem& item);

    // Tables (yrf_table.cpp).
    bool table_lay_out(YRFCommand& command);

    YRFDocument& m_document;
    RecordedDrawing* m_page = nullptr;
    FontSpec m_spec; // the formatting's font, rebuilt by font_spec_current
    FontSpec m_font; // the font of the last font item written
    bool m_font_written = false;
    FontSpec m_measured_spec; // the FontSpec of m_measured
    const FontData* m_measured = nullptr;
    int32_t m_last_colorf = 0;
    int32_t m_last_colorb = -1;
    int32_t m_list_indent = 0;
    int32_t m_line_first = 0; // first element of the line
    int32_t m_break_between = -1; // element just after the last break opportunity between runs
    bool m_line_started = false;
    bool m_bullet_pending = false;
    std::vector<OpenList> m_lists;
    std::vector<int32_t> m_advances; // of the run being laid out
    int32_t m_table_depth = 0;
};
