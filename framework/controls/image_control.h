#pragma once
// Image controls: one picture inside a control. ImageControl sizes itself from the picture's aspect
// ratio, aligns or stretches it, draws 32-bit pictures through their alpha channel, and offers "Save
// image as" and copying in its context menu. It holds no picture itself: the variants below supply one
// through the three image operations.
// - CommandImageControl shows a shared CommandImage (borrowed, or made empty and owned on first
//   request); message windows show their icon in one, the dialog builder's image element makes one.
// - DibImageControl owns a DibBitmap made empty on first use and filled from a bitmap resource or an
//   image file.
// - EmbeddedImageControl contains a CommandImage of its own, destroyed with the control.

#include "framework/controls/panel.h"
#include "framework/drawing/color.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/margins.h"

#include <cstdint>
#include <memory>

class DDBitmap;
class DibBitmap;

inline constexpr int32_t COMMAND_IMAGE_COPY = 11100;
inline constexpr int32_t COMMAND_IMAGE_SAVE_AS = 11101;

// The option bit of ImageControl::options.
inline constexpr uint32_t IMAGE_STRETCH = 0x1; // the picture fills the area

// The quality that stands for the "ControlIconQuality" setting.
inline constexpr int32_t IMAGE_QUALITY_SETTING = 4;

// The filter of the choosers that save pictures, and the types behind "and others".
inline constexpr const char16_t* IMAGE_SAVE_FILTER
    = u"Image Files (*.bmp;*.gif;*.jpg;*.png and others)|"
      u"*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.tga;*.targa;*.tif;*.tiff;*.pbm;*.pgm;*.ppm;*.webp;*.xpm;*.jng;*.htm;"
      u"*.html";
inline constexpr const char* IMAGE_SAVE_TYPES
    = "BMP, GIF, JPG, PNG, TGA, TIF, PBM, PGM, PPM, TARGA, WEBP, XPM, JNG, HTM";

class ImageControl : public PanelControl {
public:
    ImageControl();
    ~ImageControl() override;

    // ---- The picture (the variants answer; null in the base) ----
    virtual DibBitmap* bitmap_get() { return nullptr; }
    virtual DDBitmap* device_bitmap_get() { return nullptr; }
    virtual CommandImage* command_image_get() { return nullptr; }
    // The picture's size in pixels: the command image's, else the DIB's, else the device bitmap's; 0 x 0
    // without a picture.
    Size image_size_get();
    bool image_has() { return image_size_get().width > 0; }

    // ---- Size and placement ----
    int32_t height_get() const { return m_height; }
    int32_t width_get() const { return m_width; }
    void width_set(int32_t pixels) { m_width = pixels; }
    // The preferred height in pixels; the width follows the picture's aspect ratio when it has a height.
    void height_set(int32_t pixels);
    // A square of the pixels (below 0: 3.5 control-font sizes), stretched, the control transparent.
    void fixed_size_set(int32_t pixels);
    // The rectangle the picture is drawn into (inside border and margins, the picture's width for the
    // height unless fixed_rect or keep_ratio, placed by align).
    Rect image_rect_get();

    double scale_x = 1.0;
    double scale_y = 1.0; // the divisor of the height in the keep_ratio mode
    int32_t align = 96; // 96 left, 97 centre, 98 right
    uint32_t options = 0; // IMAGE_STRETCH
    bool fixed_rect = false; // the picture takes the whole area
    bool keep_ratio = false; // the height follows the width (through scale_y)
    bool unlimited_width = false;
    bool hit_image_only = false;
    bool no_save = false; // no "Save image as"
    int32_t fill_color = -1; // the bars beside a fitted DIB (-1 none)
    int32_t quality = IMAGE_QUALITY_SETTING;
    int32_t border_width = 0;
    Margins margins; // inside the border, in control-font sizes

    // The drawing quality in force: the "ControlIconQuality" setting for IMAGE_QUALITY_SETTING.
    int32_t quality_effective_get() const;

    // ---- Saving, copying, diagnostics ----
    // Asks for a file (starting at the remembered "SaveAsFilepath"/"Bitmap" path) and saves the DIB in
    // the format of its extension, telling the user how it went. False when nothing was saved.
    bool image_save_as();
    bool image_copy();
    // The picture's report (only for a DIB): size, depth, transparent index and colours.
    void diagnostics_write(String& out);

    // ---- Operations of Control ----
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    int32_t width_maximum_get() override;
    void layout() override;
    void paint(Canvas& canvas) override;
    bool hit_test(int32_t x, int32_t y) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool command_handle(int32_t id) override;
    void window_attached() override;

protected:
    void picture_paint(Canvas& canvas, const Rect& rect);
    void dib_paint(Canvas& canvas, DibBitmap& bitmap, const Rect& rect);

    int32_t m_height = 0;
    int32_t m_width = 0;
};

// Shows a CommandImage shared with the caller.
class CommandImageControl : public ImageControl {
public:
    CommandImageControl() = default;
    explicit CommandImageControl(CommandImage* image) { image_set(image); }
    ~CommandImageControl() override;

    // Loads the picture, borrows it and repaints (null: none).
    void image_set(CommandImage* image);
    // The picture, made empty and owned when there is none.
    CommandImage* image_ensure();
    // The borrowed or owned picture; null when none.
    CommandImage* image_get() const { return m_image; }

    DibBitmap* bitmap_get() override;
    CommandImage* command_image_get() override { return m_image; }

private:
    CommandImage* m_image = nullptr;
    std::unique_ptr<CommandImage> m_owned;
};

// Shows a DibBitmap of its own.
class DibImageControl : public ImageControl {
public:
    DibImageControl() = default;
    ~DibImageControl() override;

    // The bitmap, made empty on first use.
    DibBitmap* dib_get();
    // Fills it from the program's bitmap resource, or from an image file (narrow path form).
    bool load_resource(int32_t id);
    bool load_file(const String& path);

    DibBitmap* bitmap_get() override { return m_dib.get(); }

private:
    std::unique_ptr<DibBitmap> m_dib;
};

// Contains a CommandImage of its own.
class EmbeddedImageControl : public ImageControl {
public:
    EmbeddedImageControl() = default;
    ~EmbeddedImageControl() override;

    CommandImage& image() { return m_image; }
    DibBitmap* bitmap_get() override;
    CommandImage* command_image_get() override { return &m_image; }

private:
    CommandImage m_image;
};
