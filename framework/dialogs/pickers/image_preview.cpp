/*
 * Shows one image file in a tool window, with toolbar commands to zoom, step through frames, copy
 * and save. Commands and the mouse wheel end in scale_set or frame_set, which change the state,
 * refresh the toolbar fields and repaint the pane. A frame change goes through image_load again,
 * which reads the file at the current frame and keeps two bitmaps: the plain one for copying,
 * saving and measuring, and one over a checkerboard for painting. An image can be loaded before
 * the toolbar exists, so code that touches the toolbar fields checks for them first.
 */
#include "framework/dialogs/pickers/image_preview.h"

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/shapes.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace preview_cmd = image_preview_command;

constexpr int32_t REPEAT_MS = 180;
constexpr int32_t SAVE_QUALITY = 100;
constexpr Color BACKGROUND = 0xFFFFFF;

// Decides by the last four characters, with A to Z lowered, so PHOTO.GIF counts. A path shorter
// than four characters cannot hold the extension and would make the offset below negative.
bool is_multi_frame(const String& path_wide)
{
    String lower = path_wide;
    const int32_t n = lower.length_wide();
    if (n < 4)
        return false;
    std::u16string tail(lower.data_wide() + n - 4, 4);
    for (char16_t& c : tail)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return tail == u".gif" || tail == u".ico";
}

bool is_icon(const String& path_wide)
{
    const int32_t n = path_wide.length_wide();
    return n >= 4 && (path_wide.data_wide()[n - 1] | 0x20) == u'o'
        && (path_wide.data_wide()[n - 2] | 0x20) == u'c' && (path_wide.data_wide()[n - 3] | 0x20) == u'i';
}

} // namespace

ImagePreviewWindow::ImagePreviewWindow()
{
    size_default_fraction_set(0.65);
    m_pane.on_paint = [this](Canvas& canvas, const Rect&) { image_paint(canvas); };
    // The wheel turned away from the user (positive) enlarges the image, towards the user shrinks it.
    m_pane.on_wheel = [this](int32_t, int32_t, double delta) {
        // A delta of 1 at scale 1.0 gives 1.2. scale_set then applies its own limits, so the wheel
        // stops at 20.
        const double step = std::clamp(m_scale + delta * IMAGE_PREVIEW_WHEEL_STEP, 0.1, 50.0);
        scale_set(step);
        return true;
    };
    control_attach(&m_pane);
}

ImagePreviewWindow::~ImagePreviewWindow()
{
    // The pane is a member and is destroyed before the base class, so it must be detached while it
    // still exists.
    control_detach(&m_pane);
}

void ImagePreviewWindow::toolbar_build()
{
    Toolbar& bar = toolbar();
    // run() calls this each time; a second pass would add every button again.
    if (bar.item_count() > 0)
        return;
    auto glyph_button = [&](int32_t glyph, int32_t command, const char* tip, const char* caption) {
        ToolItem* item = bar.button_add_glyph(glyph, command, 0, String(tip), String(caption), 0);
        if (item)
            item->repeat_interval = REPEAT_MS;
    };
    bar.item_add(ToolItem::KIND_BUTTON, preview_cmd::COPY, 0, String("Copy the image to the clipboard."),
        String("Copy"), 0);
    bar.item_add(ToolItem::KIND_BUTTON, preview_cmd::SAVE_AS, 0,
        String("Save the image to a file of your choosing."), String("Save As"), 0);
    bar.gap_after_last();
    bar.text_add(String(" Scale: "), 0);
    glyph_button(3, preview_cmd::ZOOM_OUT, "Make the image appear smaller.", "Zoom Out");
    // The toolbar item owns the combo box; the member is only a pointer into it.
    m_scale_field = static_cast<ComboboxControl*>(
        bar.combobox_add(9, preview_cmd::SCALE_FIELD, String("Scale"), String("Scale"), 0)->control.get());
    glyph_button(2, preview_cmd::ZOOM_IN, "Make the image appear larger.", "Zoom In");
    bar.gap_after_last();
    bar.text_add(String(" Frame: "), 0);
    glyph_button(27, preview_cmd::PREVIOUS_FRAME, "Go to the previous image in the file.", "Previous Frame");
    m_frame_field = static_cast<ComboboxControl*>(
        bar.combobox_add(12, preview_cmd::FRAME_FIELD, String("Frame"), String("Frame"), 0)->control.get());
    glyph_button(23, preview_cmd::NEXT_FRAME, "Go to the next image in the file.", "Next Frame");
    // An image may have been loaded before the toolbar was built, so its frame count and scale are
    // applied now.
    frame_items_show();
    fields_update();
}

void ImagePreviewWindow::frame_items_show()
{
    Toolbar& bar = toolbar();
    const bool hidden = m_frame_count <= 1;
    // The four frame items follow the frame label: label, previous, field, next.
    for (int32_t i = 0; i < bar.item_count(); ++i) {
        ToolItem* item = bar.item_at(i);
        // The label has no command of its own and is found by its text, which must match the one
        // in toolbar_build, blanks included.
        const bool frame_item = (item->kind == ToolItem::KIND_TEXT && item->text == String(" Frame: "))
            || item->command == preview_cmd::PREVIOUS_FRAME || item->command == preview_cmd::FRAME_FIELD
            || item->command == preview_cmd::NEXT_FRAME;
        if (!frame_item)
            continue;
        const uint32_t flags = hidden ? (item->flags | ToolItem::HIDDEN) : (item->flags & ~ToolItem::HIDDEN);
        bar.item_flags_set(i, flags);
        // The item's flag and the control's visibility are set together, or the combo box would
        // not follow its item.
        if (item->control)
            item->control->hidden_set(hidden);
    }
    bar.layout_invalidate();
}

void ImagePreviewWindow::fields_update()
{
    if (m_scale_field)
        m_scale_field->text_set(decimal_text(m_scale).data());
    // Frames count from 0 inside and from 1 in the field: frame 2 of 5 shows as 3/5.
    if (m_frame_field)
        m_frame_field->text_set((std::to_string(m_frame + 1) + "/" + std::to_string(m_frame_count)).c_str());
}

// Decodes into a local bitmap, so a failed read leaves the old image, path and frame count in
// place. m_frame is input as well as state: it selects the page and may be reset before the read.
bool ImagePreviewWindow::image_load(const String& path_wide)
{
    DibBitmap image;
    int32_t count = 1;
    if (is_multi_frame(path_wide)) {
        count = std::max(1, image_page_count_wide(path_wide));
        // A frame number left from an earlier file may not exist in this one: frame 7 in a file of
        // 5 starts again at 0.
        if (m_frame < 0 || m_frame >= count)
            m_frame = 0;
        if (!image_load_page(path_wide, m_frame, image, 0, 0, is_icon(path_wide) ? 32 : 0))
            return false;
    } else {
        m_frame = 0;
        if (!image_load_file_wide(path_wide, image))
            return false;
    }
    m_image = std::move(image);
    // The checkerboard goes into the copy only; m_image stays as loaded for the average colour,
    // the clipboard and saving.
    m_shown = m_image;
    (void)m_shown.checkerboard(IMAGE_PREVIEW_CHECKER);
    m_average = m_image.average_color_get();
    m_path_wide = path_wide;
    // Must be compared before m_frame_count is overwritten, as the frame items need refreshing
    // only when the count changes.
    const bool count_changed = count != m_frame_count;
    m_frame_count = count;
    if (count_changed && toolbar().item_count() > 0)
        frame_items_show();
    fields_update();
    m_pane.invalidate();
    return true;
}

bool ImagePreviewWindow::image_load_narrow(const String& path)
{
    String wide;
    return path_to_wide(path, wide) && image_load(wide);
}

int32_t ImagePreviewWindow::run(WindowBase* owner, const String& caption)
{
    toolbar_build();
    return frame_run(owner, caption.is_empty() ? String("Preview Image") : caption, "PreviewImage");
}

// Takes a frame counted from 0 and clamps it: 9 in a file of 5 becomes 4. Returns false without
// reading the file when that frame is already current.
bool ImagePreviewWindow::frame_set(int32_t frame)
{
    frame = m_frame_count <= 1 ? 0 : std::clamp(frame, 0, m_frame_count - 1);
    if (frame == m_frame)
        return false;
    const int32_t previous = m_frame;
    // image_load reads m_frame, so it is set first and put back if the load fails. The fields are
    // then refreshed here, because a failed load returns before doing so.
    m_frame = frame;
    if (!image_load(m_path_wide)) {
        m_frame = previous;
        fields_update();
        return false;
    }
    return true;
}

bool ImagePreviewWindow::frame_step(int32_t delta)
{
    if (m_frame_count <= 1)
        return frame_set(0);
    // The remainder of a negative number is negative in C++, hence the added count: from frame 0
    // of 5, a step of -1 gives -1, then 4, then 4.
    return frame_set(((m_frame + delta) % m_frame_count + m_frame_count) % m_frame_count);
}

// Returns true only when the clamped scale differs from the current one; otherwise nothing is
// repainted.
bool ImagePreviewWindow::scale_set(double scale)
{
    scale = std::clamp(scale, IMAGE_PREVIEW_SCALE_MIN, IMAGE_PREVIEW_SCALE_MAX);
    if (scale == m_scale)
        return false;
    m_scale = scale;
    fields_update();
    m_pane.invalidate();
    return true;
}

bool ImagePreviewWindow::copy()
{
    return !m_image.is_empty() && DibBitmap(m_image).clipboard_copy();
}

bool ImagePreviewWindow::save_to(const String& path_wide)
{
    if (m_image.is_empty() || !image_save_wide(path_wide, m_image, SAVE_QUALITY)) {
        message_box_show(String("Save Image"), String("Failed to save image."), 0, this, 0);
        return false;
    }
    return true;
}

// Centres the scaled image in the area inside the gap. Edges are inclusive: an image 100 wide at
// scale 2 in an area 400 wide from 0 runs from 100 to 299. An image larger than the area gets a
// left or top edge before it, and image_paint clips the excess.
Rect ImagePreviewWindow::image_rect_get() const
{
    if (m_image.is_empty())
        return Rect(0, 0, -1, -1);
    const int32_t gap = gap_get();
    const Rect area(m_area.left + gap, m_area.top + gap, m_area.right - gap, m_area.bottom - gap);
    // Rounding could reach 0, as with 3 pixels at scale 0.1, so at least one pixel is kept.
    const int32_t w = std::max(1, int32_t(std::lround(m_image.width() * m_scale)));
    const int32_t h = std::max(1, int32_t(std::lround(m_image.height() * m_scale)));
    const int32_t left = area.left + (area.width() - w) / 2;
    const int32_t top = area.top + (area.height() - h) / 2;
    return Rect(left, top, left + w - 1, top + h - 1);
}

String ImagePreviewWindow::size_text_get() const
{
    String text;
    text.assign_format("Size: %d x %d", m_image.width(), m_image.height());
    return text;
}

String ImagePreviewWindow::average_text_get() const
{
    // The initial value 0xFFFFFFFF lies above any 24-bit colour and means that no average is
    // known; image_paint then draws no text for it.
    if (m_average.value() > 0xFFFFFF)
        return String();
    String text;
    text.assign_format("Average color: %02X%02X%02X", m_average.red(), m_average.green(), m_average.blue());
    return text;
}

void ImagePreviewWindow::image_paint(Canvas& canvas)
{
    (void)rect_fill(canvas, m_area, BACKGROUND);
    if (m_shown.is_empty())
        return;
    canvas.clip_push_rect(m_area);
    // Transparency is taken from the plain image and applies only below 16 bits per pixel with a
    // transparent index set.
    const bool transparent = m_image.transparent_index_get() >= 0 && m_image.bits() < 16;
    (void)dib_draw(canvas, m_shown, image_rect_get(), transparent ? uint32_t(IMAGE_DRAW_TRANSPARENT) : 0u);
    canvas.control_font_push();
    const int32_t gap = gap_get();
    // One line at the bottom serves both texts, the size at its right end and the average colour
    // at its left. They are drawn after the image and so lie on top of it.
    const Rect line(m_area.left + gap, m_area.bottom - gap - control_font_height_get(), m_area.right - gap,
        m_area.bottom - gap);
    (void)canvas.text_draw(line, size_text_get().data(), TEXT_RIGHT, TEXT_LENGTH_TO_TERMINATOR, nullptr);
    const String average = average_text_get();
    if (!average.is_empty())
        (void)canvas.text_draw(line, average.data(), 0, TEXT_LENGTH_TO_TERMINATOR, nullptr);
    canvas.font_pop();
    canvas.clip_pop();
}

bool ImagePreviewWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case preview_cmd::ZOOM_IN:
        // Steps are whole units and the limits apply afterwards: zooming out from 1.0 lands on
        // 0.1, and zooming in from there gives 1.1.
        scale_set(m_scale + 1.0);
        return true;
    case preview_cmd::ZOOM_OUT:
        scale_set(m_scale - 1.0);
        return true;
    case preview_cmd::SCALE_FIELD:
        if (m_scale_field) {
            const String text = m_scale_field->text_get();
            char* end = nullptr;
            const double value = std::strtod(text.data(), &end);
            // strtod leaves end at the start when it finds no number, and the field then gets the
            // current scale back. Text after a number is ignored, so 2x means 2.
            if (end != text.data())
                scale_set(value);
            else
                fields_update();
        }
        return true;
    case preview_cmd::FRAME_FIELD:
        // atoi stops at the slash, so 3/5 selects frame 2 counted from 0. Text without a number
        // gives 0, then -1, which frame_set clamps to the first frame.
        if (m_frame_field)
            frame_set(std::atoi(m_frame_field->text_get().data()) - 1);
        // frame_set leaves the field alone when the frame does not change, so the typed text is
        // replaced here.
        fields_update();
        return true;
    case preview_cmd::PREVIOUS_FRAME:
        frame_step(-1);
        return true;
    case preview_cmd::NEXT_FRAME:
        frame_step(1);
        return true;
    case preview_cmd::COPY:
        copy();
        return true;
    case preview_cmd::SAVE_AS: {
        String path;
        if (file_dialog_run(handle_get(), FILE_DIALOG_SAVE, path,
                String(u"Image Files (*.bmp;*.gif;*.jpg;*.png and "
                       u"others)|*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.tif;*.tiff"),
                String(u"png"), String(u"Save Image")))
            (void)save_to(path);
        return true;
    }
    default:
        return ToolFrameWindow::command(id, argument);
    }
}

void ImagePreviewWindow::frame_layout(const Rect& area)
{
    // image_paint and image_rect_get measure from this area, so it must match the pane's
    // rectangle.
    m_area = area;
    m_pane.rect_set(area);
}
