#pragma once

#include "framework/controls/window.h"
#include "framework/dialogs/bars/toolbar.h"

#include <cstdint>
#include <memory>

inline constexpr const char* TOOLBAR_WINDOW_CLASS = "Corvane Toolbar";

// The window that hosts one toolbar on top of an owner window; commands go to the owner.
class ToolbarWindow : public Window {
public:
    static constexpr uint32_t TIMER_REPEAT = 11305;
    static constexpr int32_t COMMAND_REPAINT = 11113;
    static constexpr int32_t COMMAND_DISPLAY_TOGGLE = 11529;

    ToolbarWindow();
    ~ToolbarWindow() override;

    Toolbar& toolbar() { return *m_toolbar; }
    WindowBase* owner_window_get() const { return m_owner_window; }
    // Makes the window a child of the owner (leaving a previous one) at a top offset and opens it.
    bool attach(WindowBase* owner, int32_t top);
    void show_all();
    void hide_all();
    // Lays the toolbar out for the width and puts the window at the owner's top offset; the height, 0
    // when the toolbar is not displayed or the owner is minimised.
    int32_t place(int32_t width);
    // Whether the toolbar is displayed (the context menu's "Display toolbar").
    bool displayed = true;
    // The repeat timer's period: the smallest repeat interval of the items, at most 150 ms.
    int32_t timer_period() const;
    // The toolbar's metrics now: from the interface settings, the control font at the screen's
    // resolution and this window's control height and gap.
    ToolbarMetrics metrics_measure();

    // ---- Overrides ----
    bool command(int32_t id, os::LParam argument) override;
    void timer(uint32_t id) override;
    void paint(Canvas& canvas, const Rect& area) override;
    void mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags) override;
    void mouse_move(int32_t x, int32_t y, uint32_t flags) override;
    void mouse_leave() override;
    // F1 .. F12 belong to the owner.
    bool key_char(int32_t key, uint32_t modifiers) override;
    void wheel_vertical(int32_t notches, os::Point point, uint32_t flags) override;
    void checkbox_changed(Control* control, bool checked) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    // An embedded slider moved: the owner window hears of it.
    void scrollbar_changed(ScrollbarControl* control, int32_t value) override;
    // The item controls are placed by the toolbar, not in rows: one that asks to be laid out again is laid
    // out in its item's place.
    void layout_rows() override;

private:
    class Host;
    void item_controls_show(bool show);
    std::unique_ptr<Toolbar> m_toolbar; // a Host
    WindowBase* m_owner_window = nullptr;
    int32_t m_top = 0;
    int32_t m_width = 0;
};
