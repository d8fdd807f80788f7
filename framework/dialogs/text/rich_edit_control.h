#pragma once
// RichEditControl: shows rich text (RTF) with its formatting and lets its links be followed. It is our
// own read-only viewer: the RTF is read into paragraphs of styled runs (rich_text.h), laid out for the
// pane's width as a rendition and shown by the rendition pane it derives from, with its selection and
// copying. A left-button click on a link opens the address with the desktop's opener.
//
// The viewer exists while the control is shown; text set before that is refused, and a viewer made
// afresh (shown again after being hidden) starts empty.

#include "framework/dialogs/pickers/rendition_control.h"
#include "framework/dialogs/text/rich_text.h"

#include <memory>

class MemoryCanvas;

class RichEditControl : public RenditionControl {
public:
    RichEditControl();
    ~RichEditControl() override;

    bool editable = false;
    double preferred_height = 4.5; // control-font sizes
    float left_margin = 0.3f; // control-font sizes
    float right_margin = 0.3f;

    bool has_viewer() const { return m_viewer; }
    // Makes the viewer when the control has a window and none yet; true when it exists.
    bool viewer_create();
    void viewer_destroy();
    // Reads the RTF and shows it; false without a viewer or for text that is not RTF.
    bool rtf_set(const String& rtf);
    bool text_set(const char* text) override;
    // The shown text between two character positions (paragraphs joined by "\r\n"), as UTF-16;
    // empty when end <= start.
    String text_range_get(int32_t start, int32_t end) const;
    const RichTextDocument& document_get() const { return m_document; }
    // The address of the link under a pane point (relative to the control's window); empty for none.
    String link_at(int32_t x, int32_t y) const;
    // Opens a link's address; false when it is not a web or mail address or cannot be opened.
    static bool link_open(const String& address);

    // ---- Control ----
    int32_t height_preferred_get(int32_t width) override;
    void shown_changed(bool shown) override;
    void hidden_changed(bool hide) override;
    void window_detached() override;
    void paint(Canvas& canvas) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    void content_width_changed(int32_t width) override;

private:
    void relayout_document();

    bool m_viewer = false;
    RichTextDocument m_document;
    Rendition m_rendition;
    std::unique_ptr<MemoryCanvas> m_measure;
};
