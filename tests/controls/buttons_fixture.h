/*
 * Turns what a window is told by its controls into lines of text in the test's journal, so that a
 * test can compare kind, number and order in one go. PaintCanvas works apart from that and lets a
 * test read back single pixels.
 */
#pragma once
// A hosting window that records the commands, button and check notifications and help requests it
// hears, with a memory canvas to paint controls on.

#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/os/drawing/gdi.h"
#include "tests/controls/controls_fixture.h"

#include <memory>
#include <string>

class ButtonHost : public HostWindow {
public:
    explicit ButtonHost(Journal& journal)
        : HostWindow(journal)
        , m_log(journal)
    {
    }
    bool command(int32_t id, os::LParam argument) override
    {
        // Lower ids go unrecorded but are still passed on to Window like the others.
        if (id >= 20000)
            m_log.add("command " + std::to_string(id));
        return Window::command(id, argument);
    }
    bool button_pressed(Control*) override
    {
        m_log.add("button pressed");
        // A test sets this to choose the answer the button gets.
        return consume_button;
    }
    void button_down(Control*) override { m_log.add("button down"); }
    bool message_other(uint32_t message, os::WParam, os::LParam) override
    {
        if (message >= 0x8000 && message < 0x8100)
            m_log.add("message " + std::to_string(message));
        return false;
    }
    // Focus changes add no line, so that they do not mix with the notifications under test.
    void control_focus_changing(Control*, bool) override { }
    void control_focus_changed(Control*, bool) override { }
    void checkbox_changed(Control*, bool checked) override { m_log.add(checked ? "checked" : "unchecked"); }
    void radio_changed(Control* radio, int32_t) override
    {
        m_log.add("radio " + std::to_string(radio->item_value_get()));
    }
    bool control_help(Control*, const String& document, const String& topic) override
    {
        m_log.add(std::string("help ") + document.data() + "#" + topic.data());
        return true;
    }
    bool consume_button = false;

private:
    // Belongs to the test and must outlive the window.
    Journal& m_log;
};

// A canvas filled with one colour, to see what a paint changed.
struct PaintCanvas {
    explicit PaintCanvas(Size size)
    {
        EXPECT_TRUE(canvas.create_for(screen_canvas_get(), size));
        // The rectangle includes its last row and column, hence the minus one.
        bevel_fill(canvas, Rect(0, 0, size.width - 1, size.height - 1), 0, Color(0xFF00FF), 0);
    }
    uint32_t at(int32_t x, int32_t y) const { return os::pixel_get(canvas.hdc_get(), x, y); }
    MemoryCanvas canvas;
};
