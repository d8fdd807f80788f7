// Measuring text needs a device context: outside painting a window's own is borrowed for the while.
#pragma once

#include "framework/controls/window.h"

class MeasureContext {
public:
    explicit MeasureContext(Window* window)
        : m_window(window)
    {
        m_borrowed = window && window->has_handle() && os::is_null(window->hdc_get())
            && window->window_dc_get(window->handle_get());
    }
    ~MeasureContext()
    {
        if (m_borrowed)
            m_window->window_dc_release(m_window->handle_get());
    }
    MeasureContext(const MeasureContext&) = delete;
    MeasureContext& operator=(const MeasureContext&) = delete;

private:
    Window* m_window;
    bool m_borrowed = false;
};
