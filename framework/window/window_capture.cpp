// Capturing the window's image: the whole window, frame included, rendered through the drawing layer
// into a memory canvas, read back as a 24-bit bitmap, cropped and scaled by the flags, and handed to
// the clipboard, an image file or the printer. The capture dialog lives in the dialog layer, which
// installs it as a hook; without it the dialog's untouched choice is carried out.

#include "framework/core/format.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/printing.h"
#include "framework/drawing/shapes.h"
#include "framework/persistence/framework_folders.h"
#include "framework/window/framework_worker.h"
#include "framework/window/window_base.h"
#include "framework/window/window_menu.h"

#include <cmath>

namespace {

const char* const CAPTURE_CAPTION = "Capture Window Image";
const char* const SAVE_CAPTION = "Save Window Image";
const char* const CAPTURE_SECTION = "Capture";
const char* const CAPTURE_PATH_KEY = "Filepath";
// Time for the dialog to vanish from the screen before the window is rendered; capture_show pumps
// messages for this long.
constexpr uint32_t DIALOG_GONE_MS = 600;
constexpr uint32_t ACTIVATE_SETTLE_MS = 200;
constexpr int32_t FONT_QUALITY_ANTIALIASED = 4;
constexpr int32_t FONT_QUALITY_CLEARTYPE = 5;
constexpr double THREE_QUARTERS = 0.75;

// Set while any window renders: input handlers leave the rendered state alone.
bool g_rendering = false;

void capture_message_show(WindowBase& window, const char* caption, const String& text, bool error)
{
    window.message_show(String(caption), text, 0, error ? WindowBase::MESSAGE_ICON_ERROR : 0);
}

} // namespace

// ---- The capture choice ----

CaptureChoice capture_choice_default()
{
    CaptureChoice choice;
    String path;
    // The path of the last successful save is offered again, since capture_choice_run stores it
    // under the same key. Without a stored entry the choice keeps its own initial path.
    if (global_ini_read_string(CAPTURE_SECTION, CAPTURE_PATH_KEY, path))
        choice.path = path;
    return choice;
}

const char* capture_choice_check(const CaptureChoice& choice)
{
    // Written as a negated comparison so that a factor that is not a number is refused along with
    // zero and negative ones.
    if (choice.resize && !(choice.factor > 0))
        return "The scale is invalid.";
    if (choice.destination == CaptureDestination::File && choice.path.is_empty())
        return "The image filepath must be specified.";
    // Null means the choice can be carried out; otherwise the text is the message to show.
    return nullptr;
}

// Expects a choice that capture_choice_check has passed. Returns true only when the chosen
// destination took the image.
bool capture_choice_run(WindowBase& window, const CaptureChoice& choice)
{
    const double scale = choice.resize ? choice.factor : 1.0;
    uint32_t flags = 0;
    // ClearType colours are fitted to the sub-pixels of unscaled text, so resampling would smear
    // them into coloured edges. A factor other than 1 therefore asks for plain antialiasing even
    // when the user did not.
    if (choice.no_cleartype || scale != 1.0)
        flags |= CAPTURE_ANTIALIASED;
    if (choice.client_only)
        flags |= CAPTURE_CLIENT_ONLY;
    switch (choice.destination) {
    case CaptureDestination::Clipboard:
        if (!window.capture_to_clipboard(flags, scale))
            return false;
        interface_sound_resource_play(SOUND_RESOURCE_ID);
        return true;
    case CaptureDestination::Print:
        return window.capture_print(1, String("Print Window"), flags);
    case CaptureDestination::File:
        // capture_to_file shows the success and the failure message itself. The path is remembered
        // only after a save that worked, so a mistyped one is not offered next time.
        if (!window.capture_to_file(choice.path, flags | CAPTURE_REPORT_SUCCESS, 100, scale))
            return false;
        (void)global_ini_write_string(CAPTURE_SECTION, CAPTURE_PATH_KEY, choice.path);
        return true;
    }
    return false;
}

// ---- The window's operations ----

void WindowBase::capture_dialog_show()
{
    capture_show();
}

void WindowBase::image_to_clipboard(double scale)
{
    (void)capture_to_clipboard(0, scale);
}

void WindowBase::image_print()
{
    (void)capture_print(1, String("Print Window"), 0);
}

// Gets a choice, checks it and runs it. The window can be destroyed while the dialog or the
// message pump runs, so it is looked up again after each of them before any member is used.
void WindowBase::capture_show()
{
    if (!has_handle())
        return;
    CaptureChoice choice = capture_choice_default();
    if (auto dialog = window_menu_hooks_get().capture_dialog_run) {
        if (!dialog(*this, choice) || !is_valid(this))
            return;
        // The dialog must be gone from the screen before the window is rendered.
        wnd::messages_pump_noninput_for(DIALOG_GONE_MS);
        if (!is_valid(this))
            return;
    }
    if (const char* problem = capture_choice_check(choice)) {
        capture_message_show(*this, CAPTURE_CAPTION, String(problem), true);
        return;
    }
    (void)capture_choice_run(*this, choice);
}

bool WindowBase::capture_to_clipboard(uint32_t flags, double scale)
{
    DibBitmap bitmap;
    // The clipboard is not touched when rendering fails.
    return capture_render(bitmap, flags, scale) && bitmap.clipboard_copy();
}

// Brings the window to the front, lets it settle, then renders and saves it. Returns false without
// any message when there is no handle or no path, or when the window dies during the wait.
bool WindowBase::capture_to_file(const String& path, uint32_t flags, int32_t quality, double scale)
{
    if (!has_handle() || path.is_empty())
        return false;
    // Each way out below this line must end the wait cursor again, the early return included.
    wnd::wait_cursor_begin();
    (void)activate();
    // Activation and the pump both run message handlers, and those may destroy the window, hence a
    // check after each.
    if (is_valid(this))
        wnd::messages_pump_noninput_for(ACTIVATE_SETTLE_MS);
    if (!is_valid(this)) {
        wnd::wait_cursor_end();
        return false;
    }
    DibBitmap bitmap;
    const bool saved = capture_render(bitmap, flags, scale) && image_save(path, bitmap, quality);
    wnd::wait_cursor_end();
    // Success is announced only on request, while a failure is announced unless the caller asked
    // for quiet.
    if (saved && (flags & CAPTURE_REPORT_SUCCESS))
        capture_message_show(
            *this, SAVE_CAPTION, String("The window's image was saved successfully."), false);
    else if (!saved && !(flags & CAPTURE_QUIET_FAILURE))
        capture_message_show(
            *this, SAVE_CAPTION, string_format("Failed to save window image to \"%s\".", path.data()), true);
    return saved;
}

// Renders once and sends the same job for each copy, always at scale 1.
bool WindowBase::capture_print(int32_t copies, const String& document_name, uint32_t flags)
{
    DibBitmap bitmap;
    if (!capture_render(bitmap, flags, 1.0))
        return false;
    ImagePrintJob job;
    job.document_name = document_name;
    job.owner = m_handle;
    job.image.bitmap_set(bitmap);
    bool printed = true;
    // A count below 1 still prints one copy, as max(1, 0) is 1, and the first failed copy ends the
    // loop. The leading :: in the call picks the free function; the plain name would find the
    // member image_print, which takes a scale-free, argument-free form.
    for (int32_t copy = 0; copy < std::max(1, copies) && printed; ++copy)
        printed = ::image_print(job);
    return printed;
}

// Runs the shared steps of the clipboard, file and print captures: render, read back, crop, scale.
// The caller's bitmap is assigned only at the end, so a failure at an earlier step leaves it as it
// was.
bool WindowBase::capture_render(DibBitmap& bitmap, uint32_t flags, double scale)
{
    MemoryCanvas canvas;
    Rect client;
    if (!capture_bitmap_render(canvas, flags, client))
        return false;
    DibBitmap image;
    if (!image.hbitmap_load(canvas.bitmap_get(), canvas.hdc_get(), 24))
        return false;
    // Cropping has to come before scaling, because the client rectangle is measured in unscaled
    // window pixels.
    if ((flags & CAPTURE_CLIENT_ONLY) && !image.crop(client))
        return false;
    // This flag overrides whatever scale the caller passed.
    if (flags & CAPTURE_THREE_QUARTERS)
        scale = THREE_QUARTERS;
    // A scale of zero or below leaves the size alone. At 0.75 an image 801 pixels wide gives
    // 600.75, rounded to 601; at 0.25 a 1 pixel side would round to 0 and is held at 1.
    if (scale > 0 && scale != 1.0) {
        const int32_t width = std::max(1, int32_t(std::lround(image.width() * scale)));
        const int32_t height = std::max(1, int32_t(std::lround(image.height() * scale)));
        if (!image.resample(width, height, 24, 1.0, nullptr))
            return false;
    }
    bitmap = std::move(image);
    return true;
}

bool WindowBase::capture_bitmap_render(MemoryCanvas& canvas, uint32_t flags, Rect& client_rect)
{
    if (!has_handle())
        return false;
    // The handle is checked a second time because the rest depends on the window having survived
    // this call.
    hot_state_clear();
    if (!is_valid(this) || !has_handle())
        return false;
    os::Rect const window = os::window_rect_get(m_handle);
    if (window.width() <= 0 || window.height() <= 0)
        return false;
    if (!canvas.create_for(screen_canvas_get(), Size { window.width(), window.height() }))
        return false;
    os::Point const client = os::window_client_to_screen(m_handle, os::Point { 0, 0 });
    const Size size = client_size_get();
    // The client area relative to the window's top-left corner, with inclusive edges. With the
    // window at 100, the client at 108 and a width of 300, left is 8 and right is 8 + 300 - 1 =
    // 307.
    client_rect = Rect { client.x - window.left, client.y - window.top,
        client.x - window.left + size.width - 1, client.y - window.top + size.height - 1 };
    int32_t quality = font_quality_get();
    if ((flags & CAPTURE_ANTIALIASED) && quality == FONT_QUALITY_CLEARTYPE)
        quality = FONT_QUALITY_ANTIALIASED;
    canvas.font_quality_set(quality);
    render(canvas, 0, 0, flags);
    return true;
}

// Draws the window with its top-left corner at x, y of the canvas, in the order corners, client
// area, children, frame. It calls itself for the child windows, so one call covers the whole tree.
void WindowBase::render(Canvas& canvas, int32_t x, int32_t y, uint32_t flags)
{
    // A render started from inside another window's painting is dropped here.
    if (!has_handle() || is_closing() || g_rendering)
        return;
    g_rendering = true;
    state2_set(WINDOW_STATE2_RENDERING, true);
    render_begin();
    // Kept so that the canvas leaves with the quality it came with.
    const int32_t quality = canvas.font_quality_get();
    if ((flags & CAPTURE_ANTIALIASED) && quality == FONT_QUALITY_CLEARTYPE)
        canvas.font_quality_set(FONT_QUALITY_ANTIALIASED);

    os::Rect const window = os::window_rect_get(m_handle);
    const bool own_frame = has_own_frame();
    if (own_frame && (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_THICKFRAME)) {
        // The corners outside a rounded region show white.
        const int32_t border = border_width_get();
        const int32_t right = x + window.width() - 1;
        const int32_t bottom = y + window.height() - 1;
        if (border > 0) {
            const Color white(uint32_t(0xFFFFFF));
            // Squares of the border's width in the four corners. For a 200 by 100 window at 0, 0
            // with a border of 8, the last one spans 192 to 199 across and 92 to 99 down.
            rect_fill(canvas, Rect { x, y, x + border - 1, y + border - 1 }, white);
            rect_fill(canvas, Rect { right - border + 1, y, right, y + border - 1 }, white);
            rect_fill(canvas, Rect { x, bottom - border + 1, x + border - 1, bottom }, white);
            rect_fill(canvas, Rect { right - border + 1, bottom - border + 1, right, bottom }, white);
        }
    }

    // The client area at its offset in the window.
    os::Point const client = os::window_client_to_screen(m_handle, os::Point { 0, 0 });
    const Size size = client_size_get();
    const Point origin = window_origin_device_get();
    const int32_t client_x = x + client.x - window.left;
    const int32_t client_y = y + client.y - window.top;
    if (size.width > 0 && size.height > 0) {
        // The canvas subtracts its origin, so this one puts the window's own origin on the
        // client's place. With origin.x 50 and client_x 8 it pushes 42, and 50 - 42 gives 8.
        canvas.origin_push(Point { origin.x - client_x, origin.y - client_y });
        const Rect area { origin.x, origin.y, origin.x + size.width - 1, origin.y + size.height - 1 };
        canvas.clip_push_rect(area);
        paint_into(canvas, area);
        canvas.clip_pop();
        canvas.origin_pop();
    }
    if (is_valid(this))
        render_end();

    // Every child window at its own place.
    g_rendering = false;
    // The loop walks a copy, as painting may change the list of children, and each pointer is
    // validated before use because the copy can outlive a child. The rendering flag is down during
    // the loop; otherwise each child would return at its first check.
    for (WindowBase* child : std::vector<WindowBase*>(m_child_windows)) {
        if (!is_valid(this) || !is_valid(child) || !child->has_handle()
            || !os::window_is_visible(child->handle_get()))
            continue;
        os::Rect const r = os::window_rect_get(child->handle_get());
        const int32_t cx = x + r.left - window.left;
        const int32_t cy = y + r.top - window.top;
        // Keeps a child from drawing outside its own rectangle.
        canvas.clip_push_rect(Rect { cx, cy, cx + r.width() - 1, cy + r.height() - 1 });
        child->render(canvas, cx, cy, flags);
        canvas.clip_pop();
    }
    // With the window gone, neither its state nor its frame may be touched.
    if (!is_valid(this))
        return;
    g_rendering = true;

    // Drawn after the client area and the children, so the frame lies on top where they overlap.
    if (own_frame) {
        canvas.origin_push(Point { -x, -y });
        frame_draw_into(canvas);
        canvas.origin_pop();
    }

    canvas.font_quality_set(quality);
    state2_set(WINDOW_STATE2_RENDERING, false);
    g_rendering = false;
    // The repaint is requested only after the rendering state is off again, so the screen gets its
    // normal look back.
    frame_repaint();
    invalidate();
}
