#pragma once
// The drop target every framework window carries: the platform layer tells it of a drag from another
// window or program, it keeps the drag's state in a DropInfo and turns a drop into one of the window's
// operations (WindowBase::drop, files_drop_wide, files_drop, text_drop). A drop nobody takes is
// refused with the error sound.

#include "framework/desktop/drop_info.h"
#include "framework/os/window/drop.h"

#include <cstdint>

class WindowBase;

// Results of the drag steps.
inline constexpr int32_t DROP_E_UNEXPECTED = int32_t(0x8000FFFF);

class WindowDropTarget final : public os::DropTarget {
public:
    explicit WindowDropTarget(WindowBase& window)
        : m_window(window)
    {
    }

    // The drag steps; each gives DROP_S_OK, a step over a window the drag never entered
    // DROP_E_UNEXPECTED.
    int32_t enter(const os::DropData& data, uint32_t key_state, os::Point screen, uint32_t& effect);
    int32_t over(uint32_t key_state, os::Point screen, uint32_t& effect);
    int32_t leave();
    int32_t drop_data(const os::DropData& data, uint32_t key_state, os::Point screen, uint32_t& effect);

    // The drag's button: 0 left, 1 right, 2 middle.
    int32_t button_get() const { return m_button; }
    const DropInfo& info_get() const { return m_info; }

    // ---- os::DropTarget ----
    void drag_enter(const os::DropData& data, uint32_t key_state, os::Point screen, uint32_t& effect) override
    {
        enter(data, key_state, screen, effect);
    }
    void drag_over(uint32_t key_state, os::Point screen, uint32_t& effect) override
    {
        over(key_state, screen, effect);
    }
    void drag_leave() override { leave(); }
    void drop(const os::DropData& data, uint32_t key_state, os::Point screen, uint32_t& effect) override
    {
        drop_data(data, key_state, screen, effect);
    }

private:
    void info_fill(const os::DropData& data, os::Point screen, uint32_t& effect);

    WindowBase& m_window;
    int32_t m_button = 0;
    DropInfo m_info;
};
