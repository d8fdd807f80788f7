// Image controls: sizing by the picture's aspect ratio, placement, painting (command images, device
// bitmaps, DIBs with fill bars and alpha), the context menu, saving and copying, and the diagnostics.

#include "framework/controls/image_control.h"

#include "framework/controls/message_window.h"
#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dd_bitmap.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t COLOR_WINDOW_BACKGROUND = 0;
constexpr int32_t IMAGE_CONTROL_SETTING_BLACK_CONTROL_EDGE = 29;
constexpr int32_t SETTING_CONTROL_ICON_QUALITY = 102;
constexpr int32_t ALIGN_CENTER = 97;
constexpr int32_t ALIGN_RIGHT = 98;
constexpr double FIXED_SIZE_EM = 3.5;
constexpr int32_t SAVE_QUALITY = 100;
const char* const SAVE_CAPTION = "Save Image As";
const char* const SAVE_PATH_GROUP = "SaveAsFilepath";
const char* const SAVE_PATH_NAME = "Bitmap";

// "r,g,b", " / " and the hexadecimal form; "null", "", "" without a colour.
String color_report(const char* label, Color color)
{
    if (color.is_none())
        return string_format("%s: %s%s%s\r\n", label, "null", "", "");
    const String rgb = string_format("%d,%d,%d", color.red(), color.green(), color.blue());
    return string_format("%s: %s%s%s\r\n", label, rgb.data(), " / ", color.hex_get().data());
}

// The largest rectangle of the picture's aspect ratio centred in the area.
Rect aspect_fit(const Rect& area, Size image)
{
    Rect fitted = area;
    // Without a usable picture size there is no ratio to keep, and the caller gets the whole area
    // back.
    if (image.width <= 0 || image.height <= 0 || !area.is_valid())
        return fitted;
    // Compares the two ratios by cross-multiplying in 64 bits, free of rounding and overflow. A
    // 50x50 picture in an area of 200x100 gives 10000 against 5000, so the area is too wide: the
    // picture becomes 100 wide and starts 50 pixels in. Equal products leave the whole area.
    const int64_t wide = int64_t(area.width()) * image.height;
    const int64_t tall = int64_t(area.height()) * image.width;
    if (wide > tall) {
        const int32_t width = int32_t(std::lround(double(area.height()) * image.width / image.height));
        fitted.left = area.left + (area.width() - width) / 2;
        fitted.right = fitted.left + width - 1;
    } else if (tall > wide) {
        const int32_t height = int32_t(std::lround(double(area.width()) * image.height / image.width));
        fitted.top = area.top + (area.height() - height) / 2;
        fitted.bottom = fitted.top + height - 1;
    }
    return fitted;
}

} // namespace

// ---- ImageControl ----

ImageControl::ImageControl()
{
    type_set(CONTROL_TYPE_IMAGE);
    color_pair_set(COLOR_PAIR_NORMAL, COLOR_WINDOW_BACKGROUND, color_id_get(COLOR_PAIR_NORMAL, true));
}

ImageControl::~ImageControl() = default;

// The first source that exists decides, even when it is empty: an empty command image gives a zero
// size and the others are not asked. Callers have to check for zero before they divide by the
// result.
Size ImageControl::image_size_get()
{
    if (CommandImage* image = command_image_get()) {
        if (!image->is_empty())
            return Size { image->bitmap.width(), image->bitmap.height() };
        return Size {};
    }
    if (DibBitmap* bitmap = bitmap_get())
        return bitmap->is_empty() ? Size {} : Size { bitmap->width(), bitmap->height() };
    if (DDBitmap* device = device_bitmap_get())
        return device->is_empty() ? Size {} : device->size_get();
    return Size {};
}

void ImageControl::height_set(int32_t pixels)
{
    m_height = pixels;
    const Size image = image_size_get();
    // The width follows from the picture, so the picture should be set first: a height of 48 for a
    // 64x32 picture gives 48 * 64 / 32 = 96. Without a picture the old width stays.
    if (image.height > 0)
        m_width = int32_t(int64_t(pixels) * image.width / image.height);
}

void ImageControl::fixed_size_set(int32_t pixels)
{
    // A negative size asks for the default in ems, which follows the window: 3.5 em at 12 pixels
    // give 42. The control becomes square whatever the picture's ratio.
    if (pixels < 0)
        pixels = em_pixels_get(FIXED_SIZE_EM, window_get());
    m_height = m_width = pixels;
    options |= IMAGE_STRETCH;
    transparent_set(true);
}

int32_t ImageControl::quality_effective_get() const
{
    // The setting is read at each call, so a changed setting counts without touching the control.
    return quality == IMAGE_QUALITY_SETTING ? setting_get_int(SETTING_CONTROL_ICON_QUALITY) : quality;
}

int32_t ImageControl::height_preferred_get(int32_t width)
{
    if (state_has(control_state::VERTICAL))
        return 1;
    const Size image = image_size_get();
    int32_t height = m_height;
    if (image.width > 0 && image.height > 0) {
        // With keep_ratio the height follows the offered width and m_height is no limit: a 100x50
        // picture at width 200 gives 100, or 50 with a scale_y of 2. Otherwise m_height caps it,
        // so an m_height of 40 gives 40. Without a picture m_height is used as it is.
        if (keep_ratio)
            height = int32_t(std::lround(double(image.height) * width / (double(image.width) * scale_y)));
        else
            height = std::min<int64_t>(m_height, int64_t(image.height) * width / image.width);
    }
    return height + margins.vertical_get(window_get());
}

int32_t ImageControl::width_preferred_get()
{
    return m_width + margins.horizontal_get(window_get());
}

int32_t ImageControl::width_maximum_get()
{
    // The margins are left out of the unlimited case because adding them to INT32_MAX would
    // overflow.
    return unlimited_width ? INT32_MAX : m_width + margins.horizontal_get(window_get());
}

void ImageControl::window_attached()
{
    PanelControl::window_attached();
    padding_fixed_set(true);
}

void ImageControl::layout()
{
    // The content rectangle is the full bounds; border and margins are taken off in
    // image_rect_get, which both painting and hit testing use.
    content_rect_set(bounds_get());
}

Rect ImageControl::image_rect_get()
{
    Rect rect = bounds_get();
    if (border_width > 0) {
        rect.left += border_width;
        rect.top += border_width;
        rect.right -= border_width;
        rect.bottom -= border_width;
    }
    const Window* window = window_get();
    rect.left += margins.left_get(window);
    rect.top += margins.top_get(window);
    rect.right -= margins.right_get(window);
    rect.bottom -= margins.bottom_get(window);
    const Size image = image_size_get();
    // With fixed_rect or keep_ratio the picture gets the whole inner rectangle. The result can be
    // invalid when border and margins use up the room, so paint checks it before drawing.
    if (fixed_rect || keep_ratio || image.width <= 0 || image.height <= 0 || !rect.is_valid())
        return rect;
    // The width is derived from the height: a 100x50 picture in a room of 200x50 with a scale_y of
    // 1 becomes 100 wide, and centring moves it 50 to the right. A picture at least as wide as the
    // room fills the room.
    const int32_t width = int32_t(std::lround(scale_y * rect.height() * image.width / image.height));
    const int32_t room = rect.width();
    if (width >= room)
        return rect;
    if (align == ALIGN_CENTER)
        rect.left += (room - width) / 2;
    else if (align == ALIGN_RIGHT)
        rect.left += room - width;
    rect.right = rect.left + width - 1;
    return rect;
}

bool ImageControl::hit_test(int32_t x, int32_t y)
{
    if (!hit_image_only)
        return PanelControl::hit_test(x, y);
    // The base class test is bypassed here, so visibility has to be checked separately.
    if (!visible_get())
        return false;
    const Rect rect = image_rect_get();
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

void ImageControl::paint(Canvas& canvas)
{
    const Rect bounds = bounds_get();
    if (!bounds.is_valid())
        return;
    // Background, border and picture are painted in this order, each over the one before.
    if (!state_has(control_state::TRANSPARENT))
        rect_fill(canvas, bounds, background_color_get());
    if (border_width > 0) {
        if (setting_get_bool(IMAGE_CONTROL_SETTING_BLACK_CONTROL_EDGE))
            frame_draw(canvas, bounds, 0, Color(0), border_width, 0);
        else
            frame_draw(canvas, bounds, 2, background_color_get(), border_width, 0);
    }
    const Rect rect = image_rect_get();
    if (rect.is_valid())
        picture_paint(canvas, rect);
}

void ImageControl::picture_paint(Canvas& canvas, const Rect& rect)
{
    // The first kind of picture the control has is the one painted. If that one is empty, nothing
    // is drawn and the other kinds are not tried.
    if (CommandImage* image = command_image_get()) {
        if (image->is_empty())
            return;
        uint32_t flags = IMAGE_DRAW_TRANSPARENT;
        if (!enabled_get())
            flags |= IMAGE_DRAW_DIMMED;
        Rect dest = rect;
        // Unstretched, the picture keeps its own size at the top left. One that is too large in
        // either direction is shrunk to fit and centred: in a room of 100x100 a 32x32 picture
        // stays 32x32, while a 200x100 one becomes 100x50 and starts 25 pixels down.
        if (!(options & IMAGE_STRETCH) && !fixed_rect) {
            dest.right = std::min(rect.right, rect.left + image->bitmap.width() - 1);
            dest.bottom = std::min(rect.bottom, rect.top + image->bitmap.height() - 1);
            if (image->bitmap.width() > rect.width() || image->bitmap.height() > rect.height())
                dest = aspect_fit(rect, Size { image->bitmap.width(), image->bitmap.height() });
        }
        (void)image_draw(canvas, *image, dest, flags, 2, scale_x);
        return;
    }
    if (DDBitmap* device = device_bitmap_get()) {
        if (!device->is_empty())
            (void)ddb_draw(canvas, *device, rect, 0);
        return;
    }
    if (DibBitmap* bitmap = bitmap_get())
        if (!bitmap->is_empty())
            dib_paint(canvas, *bitmap, rect);
}

void ImageControl::dib_paint(Canvas& canvas, DibBitmap& bitmap, const Rect& area)
{
    const Size image { bitmap.width(), bitmap.height() };
    const bool stretch = (options & IMAGE_STRETCH) != 0;
    Rect dest = area;
    // Values outside 0 to 0xFFFFFF mean no fill colour. With a fill colour the picture keeps its
    // ratio even when it is stretched.
    if (fill_color >= 0 && fill_color <= 0xFFFFFF) {
        const Color fill { uint32_t(fill_color) };
        dest = aspect_fit(area, image);
        // Stretching fills the whole area first, so the fill colour shows through transparent
        // parts. Otherwise only the bars are filled and transparent parts show what was painted
        // before. A picture from 50 to 149 in an area from 0 to 199 gets bars from 0 to 49 and
        // from 150 to 199.
        if (stretch) {
            rect_fill(canvas, area, fill);
        } else {
            // The bars on both sides, or above and below.
            if (dest.left > area.left)
                rect_fill(canvas, Rect(area.left, area.top, dest.left - 1, area.bottom), fill);
            if (dest.right < area.right)
                rect_fill(canvas, Rect(dest.right + 1, area.top, area.right, area.bottom), fill);
            if (dest.top > area.top)
                rect_fill(canvas, Rect(area.left, area.top, area.right, dest.top - 1), fill);
            if (dest.bottom < area.bottom)
                rect_fill(canvas, Rect(area.left, dest.bottom + 1, area.right, area.bottom), fill);
        }
    } else if (!stretch) {
        // Unstretched: at its own size in its place, clipped to the area.
        const Rect source(
            0, 0, std::min(image.width, area.width()) - 1, std::min(image.height, area.height()) - 1);
        // Source and destination have the same size, so nothing is scaled: a 300x80 picture in an
        // area of 200x100 shows its left 200 columns at a height of 80.
        dest = Rect(area.left, area.top, area.left + source.width() - 1, area.top + source.height() - 1);
        (void)dib_draw_rect(
            canvas, bitmap, dest, source, bitmap.has_mask() ? uint32_t(IMAGE_DRAW_TRANSPARENT) : 0u);
        return;
    }
    // Checked before the size is used for the off-screen bitmaps below.
    if (!dest.is_valid())
        return;
    if (bitmap.bits() == 32) {
        // Scaled off-screen at 32 bits, then laid over the window through its alpha.
        DibBitmap scaled;
        DDBitmap buffer;
        const Size size { dest.width(), dest.height() };
        // Each step needs the result of the one before. When one fails, control falls through to
        // the plain scaled drawing below, so the picture is still drawn without the alpha blend.
        if (bitmap.resample_argb(size.width, size.height, 1.0, &scaled, true)
            && buffer.create_dib_section(size, 32, scaled.pixels())
            && gdi::alpha_blend(
                canvas.hdc_get(), dest, buffer.hdc_get(), Rect(0, 0, size.width - 1, size.height - 1)))
            return;
    }
    (void)dib_draw_scaled(
        canvas, bitmap, dest, bitmap.has_mask() ? uint32_t(IMAGE_DRAW_TRANSPARENT) : 0u, 1.0);
}

bool ImageControl::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    // The separator is added together with the entry, so that a menu without it does not start
    // with a stray line. The base class entries follow.
    if (!no_save && image_has()) {
        menu.option_add(String("Save image as"), COMMAND_IMAGE_SAVE_AS, nullptr, 0);
        menu.separator_add();
    }
    return PanelControl::context_menu_options(menu, point, flags);
}

bool ImageControl::command_handle(int32_t id)
{
    // True means the command was taken, not that the picture was saved: a cancelled or failed save
    // must not pass the command on to the base class.
    if (id == COMMAND_IMAGE_SAVE_AS) {
        (void)image_save_as();
        return true;
    }
    if (id == COMMAND_IMAGE_COPY) {
        (void)image_copy();
        return true;
    }
    return PanelControl::command_handle(id);
}

bool ImageControl::image_copy()
{
    // Only a control that offers a DIB can copy; with a device bitmap alone the result is false.
    DibBitmap* bitmap = bitmap_get();
    // DibBitmap::clipboard_copy whitens a palette picture's transparent index for the copy.
    return bitmap && !bitmap->is_empty() && bitmap->clipboard_copy();
}

// Asks for a file name, starting from the last one used, writes the picture there and reports the
// outcome. False stands for no picture, a cancelled dialog and a failed write alike, but only the
// failed write shows a message.
bool ImageControl::image_save_as()
{
    DibBitmap* bitmap = bitmap_get();
    if (!bitmap || bitmap->width() <= 0)
        return false;
    String start;
    // A missing and an empty stored path are treated alike: the dialog then starts in the
    // documents folder.
    if (!global_ini_read_path(SAVE_PATH_GROUP, SAVE_PATH_NAME, start) || start.is_empty()) {
        start = documents_directory_get();
        // The closing separator marks the path as a folder; without it the last folder's name
        // would read as a file name.
        if (start.is_empty() || start.data()[start.length() - 1] != PATH_SEPARATOR)
            start.append_bytes(&PATH_SEPARATOR, 1);
    }
    String path_wide;
    // A start path that cannot be converted does not stop the save, the dialog just opens without
    // a suggestion.
    if (!path_to_wide(start, path_wide))
        path_wide = String(u"");
    Window* window = window_get();
    const os::WindowHandle owner = window ? window->handle_get() : os::WindowHandle {};
    // path_wide goes in as the suggestion and comes back as the chosen file.
    if (!file_dialog_run(owner, FILE_DIALOG_SAVE, path_wide, String(IMAGE_SAVE_FILTER), String(u"bmp"),
            String(u"Save Image As")))
        return false;
    String path;
    // The narrow path serves the settings and the error message; the file itself is written
    // through the wide path, so its name does not depend on this conversion. The path is stored
    // before saving and is therefore remembered even when the write fails.
    wide_to_path(path_wide, path, PATH_CODE_PAGE_MARKED);
    (void)global_ini_write_path(SAVE_PATH_GROUP, SAVE_PATH_NAME, path);
    const bool saved = image_save_wide(path_wide, *bitmap, SAVE_QUALITY);
    if (saved)
        message_box_show(String(SAVE_CAPTION), String("The image was exported successfully."), 0, window,
            message_flags::ICON_INFORMATION);
    else
        message_box_show(String(SAVE_CAPTION),
            string_format("Failed to save image file.\r\n\r\nFile:  %s", path.data()), 0, window,
            message_flags::ICON_ERROR);
    return saved;
}

void ImageControl::diagnostics_write(String& out)
{
    // For a control that loads on demand, asking for the bitmap can load the picture, so the
    // report describes the loaded state.
    DibBitmap* bitmap = bitmap_get();
    if (!bitmap)
        return;
    out.append(string_format("Image size: %dx%d\r\n", bitmap->width(), bitmap->height()));
    out.append(string_format("Bits per pixel: %d\r\n", bitmap->bits()));
    out.append(string_format("transparent_index: %d\r\n", bitmap->transparent_index_get()));
    out.append(color_report("transparent_color", bitmap->transparent_color_get()));
    out.append(color_report("palette_transparent_get", bitmap->palette_transparent_get()));
}

// ---- CommandImageControl ----

CommandImageControl::~CommandImageControl() = default;

void CommandImageControl::image_set(CommandImage* image)
{
    // Loaded here so that the size is known as soon as the image is set. The image is borrowed and
    // has to outlive its use by the control.
    if (image)
        image->load();
    m_image = image;
    // An owned image is released only when another one, or null, takes its place; passing the
    // control's own image back keeps it alive. m_image is switched first, so it never points at a
    // destroyed image.
    if (image != m_owned.get())
        m_owned.reset();
    invalidate();
}

CommandImage* CommandImageControl::image_ensure()
{
    // Without an image the control makes an empty one of its own, so the result is never null.
    // After image_set with null the next call makes a new one.
    if (!m_image) {
        m_owned = std::make_unique<CommandImage>();
        m_image = m_owned.get();
    }
    return m_image;
}

DibBitmap* CommandImageControl::bitmap_get()
{
    CommandImage* image = image_ensure();
    // Requested at each call because the image may have just been created by image_ensure. The
    // returned bitmap is part of the image and lives only as long as it does.
    image->load();
    return &image->bitmap;
}

// ---- DibImageControl ----

DibImageControl::~DibImageControl() = default;

DibBitmap* DibImageControl::dib_get()
{
    // Created on first use, so callers get a bitmap that may be empty but is never null. The
    // control owns it.
    if (!m_dib)
        m_dib = std::make_unique<DibBitmap>();
    return m_dib.get();
}

bool DibImageControl::load_resource(int32_t id)
{
    const bool loaded = dib_get()->bitmap_resource_load(id);
    // Repaints after a failed load too, since the bitmap may no longer match what is on screen.
    invalidate();
    return loaded;
}

bool DibImageControl::load_file(const String& path)
{
    // Loads into the bitmap the control already has, so pointers from dib_get stay valid when
    // another file is loaded.
    const bool loaded = image_load_file(path, *dib_get());
    invalidate();
    return loaded;
}

// ---- EmbeddedImageControl ----

EmbeddedImageControl::~EmbeddedImageControl() = default;

DibBitmap* EmbeddedImageControl::bitmap_get()
{
    // The image is a member of the control, so the returned pointer is never null and stays valid
    // as long as the control.
    m_image.load();
    return &m_image.bitmap;
}
