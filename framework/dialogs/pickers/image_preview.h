#pragma once
// The image preview: one image file at a chosen scale with its pixel size and average colour, the
// frames of a multi-frame file (animated GIF, icon files) one at a time, copying to the clipboard and
// saving in another format. The file field's preview command opens it for image files.

#include "framework/dialogs/windows/tool_frame_window.h"
#include "framework/drawing/dib_bitmap.h"

#include <cstdint>

class ComboboxControl;

inline constexpr double IMAGE_PREVIEW_SCALE_MIN = 0.1;
inline constexpr double IMAGE_PREVIEW_SCALE_MAX = 20.0;
inline constexpr double IMAGE_PREVIEW_WHEEL_STEP = 0.2;
inline constexpr int32_t IMAGE_PREVIEW_CHECKER = 4;

namespace image_preview_command {
inline constexpr int32_t COPY = 11219;
inline constexpr int32_t SAVE_AS = 11158;
inline constexpr int32_t ZOOM_IN = 11013;
inline constexpr int32_t ZOOM_OUT = 11014;
inline constexpr int32_t SCALE_FIELD = 11406;
inline constexpr int32_t FRAME_FIELD = 11068;
inline constexpr int32_t PREVIOUS_FRAME = 11069;
inline constexpr int32_t NEXT_FRAME = 11070;
} // namespace image_preview_command

class ImagePreviewWindow : public ToolFrameWindow {
public:
    ImagePreviewWindow();
    ~ImagePreviewWindow() override;

    double scale_get() const { return m_scale; }
    int32_t frame_get() const { return m_frame; }
    int32_t frame_count_get() const { return m_frame_count; }
    Color average_color_get() const { return m_average; }
    const DibBitmap& image_get() const { return m_image; }
    ComboboxControl* scale_field_get() const { return m_scale_field; }
    ComboboxControl* frame_field_get() const { return m_frame_field; }
    // The image's place in the window's client area (empty without an image).
    Rect image_rect_get() const;
    // "Size: %d x %d" and "Average color: RRGGBB" as shown.
    String size_text_get() const;
    String average_text_get() const;

    // Loads the file (UTF-16 path) at the current frame; false when it cannot be read.
    bool image_load(const String& path_wide);
    bool image_load_narrow(const String& path);
    // Opens the window over the owner; the caption when given.
    int32_t run(WindowBase* owner, const String& caption);
    // 1-based frame numbers clamp; steps wrap around. A failed reload keeps the frame shown.
    bool frame_set(int32_t frame);
    bool frame_step(int32_t delta);
    bool scale_set(double scale);
    bool copy();
    // Saves the image in the format of the path's extension; false, reported, on failure.
    bool save_to(const String& path_wide);

    bool command(int32_t id, os::LParam argument) override;
    void frame_layout(const Rect& area) override;

    // Builds the toolbar (run does it too).
    void toolbar_build();

private:
    void frame_items_show();
    void fields_update();
    void image_paint(Canvas& canvas);

    double m_scale = 1.0;
    ComboboxControl* m_scale_field = nullptr;
    ComboboxControl* m_frame_field = nullptr;
    int32_t m_frame_count = 1;
    int32_t m_frame = 0;
    String m_path_wide;
    Color m_average = Color(0xFFFFFFFFu);
    DibBitmap m_image;
    DibBitmap m_shown; // the image over its checkerboard
    FramePaneControl m_pane;
    Rect m_area;
};
