#pragma once
// A caption strip above the content of an editbox, listbox or tree: a line of text (with an optional
// image) on a background surface, padded above and below by fractions of the control font.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/color.h"

#include <cstdint>

class Canvas;
class CommandImage;
class Control;
struct Surface;

// The interface colour ids of the three kinds of caption.
enum ControlCaptionKind : int32_t {
    CAPTION_EDITBOX = 0, // EditboxCaptionFG 85 on EditboxCaptionBG 84
    CAPTION_LISTBOX = 1, // ListboxCaptionText 35 on ListboxCaptionBackground 34
    CAPTION_TREE = 2, // TreeCaptionText 39 on TreeCaptionBackground 38
};

class ControlCaption {
public:
    explicit ControlCaption(ControlCaptionKind kind = CAPTION_EDITBOX);
    virtual ~ControlCaption() = default;

    virtual Color text_color_get() const;
    virtual Surface* background_get() const;

    void text_set(const String& text) { m_text = text; }
    const String& text_get() const { return m_text; }
    // Both paddings, in control-font sizes.
    void padding_set(double em)
    {
        m_padding_top = em;
        m_padding_bottom = em;
    }
    void image_set(CommandImage* image) { m_image = image; }
    int32_t background_id_get() const { return m_background_id; }
    int32_t text_id_get() const { return m_text_id; }

    // 0 for an empty text or a control without a window; otherwise the control's line height, both
    // paddings in pixels and twice the control's padding.
    int32_t height_get(const Control& control) const;
    void paint(Canvas& canvas, const Rect& rect, int32_t padding, double color_factor);

private:
    int32_t m_background_id = 84;
    int32_t m_text_id = 85;
    String m_text;
    double m_padding_top = 0.1;
    double m_padding_bottom = 0.1;
    CommandImage* m_image = nullptr; // borrowed
};
