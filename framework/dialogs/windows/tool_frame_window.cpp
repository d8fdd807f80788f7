/*
 * Runs a resizable window with a toolbar at its top as a blocking call, and supplies the pane
 * control and small helpers its viewers use. frame_run loads the settings group, opens the window,
 * attaches the toolbar, runs the message loop and stores the group again. During the loop a size
 * change leads to layout, which gives the toolbar its strip and passes the rest to the viewer
 * through frame_layout. A viewer ends the run with frame_end, whose result frame_run returns.
 * FramePaneControl forwards painting and mouse input to callbacks, so a viewer need not derive its
 * own control.
 */
#include "framework/dialogs/windows/tool_frame_window.h"

#include "framework/drawing/stock_images.h"
#include "framework/persistence/ini_archive.h"
#include "framework/window/framework_gui.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

ToolFrameWindow::OpenedHook g_opened_hook;

constexpr uint32_t FRAME_STYLE
    = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MINIMIZE_BOX | OPEN_MAXIMIZE_BOX | OPEN_SIZABLE | OPEN_ACTIVATE;

// One function serves both directions, so loading and storing go through the same keys in the same
// order.
void settings_exchange(ToolFrameWindow& frame, const char* group, bool store)
{
    INI_Archive archive;
    // Without a settings file or an accessible group nothing is exchanged, and the frame keeps its
    // defaults.
    if (archive.file().is_empty() || !archive.enter_path(group))
        return;
    archive.storing_set(store);
    (void)frame.position_exchange(archive, String());
    frame.toolbar().settings_exchange(archive, String("Toolbar"));
    frame.frame_settings_exchange(archive);
}

} // namespace

ToolFrameWindow::ToolFrameWindow()
{
    // Items show their captions under their pictures unless the user chose otherwise.
    m_toolbar_window.toolbar().appearance_set(1);
}

void ToolFrameWindow::client_size_changed(int32_t width, int32_t height)
{
    Window::client_size_changed(width, height);
    layout();
}

ToolFrameWindow::~ToolFrameWindow()
{
    // Done here and not left to the base class, because the toolbar member is already gone when
    // the base destructor runs.
    controls_release_and_close();
}

void ToolFrameWindow::opened_hook_set(OpenedHook hook)
{
    g_opened_hook = std::move(hook);
}

int32_t ToolFrameWindow::frame_run(WindowBase* owner, const String& title, const char* settings_group)
{
    // An unusable owner counts as none. Otherwise the frame hangs under what modal_child_get
    // answers for the owner, and if that is null it runs without a parent and without OPEN_MODAL.
    owner = owner && is_valid(owner) && owner->has_handle() ? owner->modal_child_get() : nullptr;
    modal_result_set(0);
    title_set(title);
    // Loaded before the window opens, so the stored position and toolbar settings are in place for
    // the first layout.
    settings_exchange(*this, settings_group, false);
    uint32_t style = FRAME_STYLE;
    if (owner) {
        parent_set(owner);
        style |= OPEN_MODAL;
    }
    if (!has_handle() && !open(style))
        return 0;
    // The main window's close ends the program, so the frame gives up that role if opening gave it
    // to it.
    if (main_framework_window_get() == this)
        main_framework_window_set(nullptr);
    (void)m_toolbar_window.attach(this, 0);
    controls_show(true);
    layout();
    m_running = true;
    if (g_opened_hook)
        g_opened_hook(*this);
    // The hook may have closed or even destroyed the window; entering the loop then would wait for
    // an end that has already happened.
    if (is_valid(this) && has_handle() && !is_closing())
        message_loop_run();
    m_running = false;
    if (!is_valid(this))
        return 0;
    settings_exchange(*this, settings_group, true);
    if (has_handle())
        (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
    return modal_result_get();
}

void ToolFrameWindow::frame_end(int32_t result)
{
    // The result must be set before the close, as frame_run returns whatever is stored once its
    // loop ends.
    modal_result_set(result);
    if (has_handle())
        (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
}

void ToolFrameWindow::layout()
{
    Window::layout();
    if (!has_handle())
        return;
    const Size client = client_size_get();
    // Without an attached toolbar the strip has height 0 and the viewer gets the whole client
    // area.
    const int32_t bar = m_toolbar_window.has_handle() ? m_toolbar_window.place(client.width) : 0;
    // The edges are inclusive: a client of 800 by 600 with a bar of 40 gives left 0, top 40, right
    // 799, bottom 599.
    m_area = Rect(0, bar, client.width - 1, client.height - 1);
    frame_layout(m_area);
}

FramePaneControl::FramePaneControl()
{
    state_set(control_state::NOT_TAB_STOP, true);
    state_set(control_state::HIT_WHOLE_BOUNDS, true);
}

void FramePaneControl::paint(Canvas& canvas)
{
    if (on_paint)
        on_paint(canvas, bounds_get());
}

bool FramePaneControl::mouse_left_down(int32_t x, int32_t y, uint32_t)
{
    // Press and release share one callback, told apart by the last argument. An unset callback
    // answers false, which leaves the event unhandled.
    return on_button && on_button(x, y, true);
}

bool FramePaneControl::mouse_left_up(int32_t x, int32_t y, uint32_t)
{
    return on_button && on_button(x, y, false);
}

bool FramePaneControl::mouse_move(int32_t x, int32_t y, uint32_t modifiers)
{
    return on_move && on_move(x, y, modifiers);
}

bool FramePaneControl::wheel(int32_t x, int32_t y, double delta)
{
    return on_wheel && on_wheel(x, y, delta);
}

String decimal_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s(text);
    // 2.5 is printed as "2.50" and becomes "2.5"; 100 is printed as "100.00" and becomes "100".
    // The loop stops at the point, so zeros before it survive.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return String(s.c_str());
}

std::shared_ptr<CommandImage> stock_image_shared(const char* name)
{
    CommandImage* image = stock_image_named(name);
    if (!image)
        return nullptr;
    // The deleter does nothing because the stock keeps the image. The shared pointer does not
    // prolong its life. An unknown name gives null.
    return std::shared_ptr<CommandImage>(image, [](CommandImage*) {});
}
