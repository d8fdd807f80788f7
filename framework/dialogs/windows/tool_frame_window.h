#pragma once
// ToolFrameWindow: the frame of the stock viewers that carry their own toolbar (the print preview and
// the image preview): a modal window with a ToolbarWindow docked at the top, the rest of the client
// area for the viewer's controls, and its state in a group of the framework's settings file
// ("WindowPosition", the toolbar's settings under "Toolbar", and what the viewer adds).

#include "framework/controls/window.h"
#include "framework/dialogs/bars/toolbar_window.h"

#include <cstdint>
#include <functional>
#include <memory>

class SettingsArchive;

class ToolFrameWindow : public Window {
public:
    ToolFrameWindow();
    ~ToolFrameWindow() override;

    ToolbarWindow& toolbar_window_get() { return m_toolbar_window; }
    Toolbar& toolbar() { return m_toolbar_window.toolbar(); }
    // The client area under the toolbar.
    Rect frame_area_get() const { return m_area; }

    // Opens the window over the owner (a child of it, modal), loads the settings group, runs the modal
    // loop, stores the settings and returns the result that ended it (0 when closed otherwise).
    int32_t frame_run(WindowBase* owner, const String& title, const char* settings_group);
    // Ends the modal run with a result.
    void frame_end(int32_t result);

    // Tests script a frame once it is open; null removes the hook.
    using OpenedHook = std::function<void(ToolFrameWindow&)>;
    static void opened_hook_set(OpenedHook hook);

    // ---- Hooks ----
    // The viewer's own values in the settings group (after the position and the toolbar).
    virtual void frame_settings_exchange(SettingsArchive& archive) { (void)archive; }
    // Places the viewer's controls in the area under the toolbar.
    virtual void frame_layout(const Rect& area) { (void)area; }

    void layout() override;
    void client_size_changed(int32_t width, int32_t height) override;

private:
    ToolbarWindow m_toolbar_window;
    Rect m_area;
    bool m_running = false;
};

// A control that fills a viewer's area and paints through its owner.
class FramePaneControl : public Control {
public:
    std::function<void(Canvas&, const Rect&)> on_paint;
    std::function<bool(int32_t, int32_t, bool)> on_button; // x, y, down
    std::function<bool(int32_t, int32_t, uint32_t)> on_move;
    std::function<bool(int32_t, int32_t, double)> on_wheel;

    FramePaneControl();
    void paint(Canvas& canvas) override;
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
};

// A number with its natural decimals, at most two ("1", "2.5", "0.1"), as the viewers' fields show it.
String decimal_text(double value);

// A shared pointer to a stock image that the toolbar may hold without owning it.
std::shared_ptr<CommandImage> stock_image_shared(const char* name);
