/*
 * Gives the row layout tests an open window and controls whose sizes are plain public fields, so
 * that a test can state sizes, arrange them and read the bounds back. The fixture owns the
 * controls: make and make_fixed hand out raw pointers that are valid until the list is cleared.
 * The gap is read once in SetUp and is out of date after a change of font size. TearDown drops the
 * controls before the window they may be attached to.
 */
#pragma once
// A headless control host and label controls of given sizes for the row layout tests.

#include "framework/controls/row_layout.h"
#include "framework/drawing/interface_settings.h"
#include "framework/persistence/settings_store.h"
#include "tests/controls/controls_fixture.h"

#include <memory>

// A control that answers the sizes it is given.
class SizedControl : public Control {
public:
    SizedControl(int32_t width, int32_t height, int32_t type = CONTROL_TYPE_PLAIN)
        : width_preferred(width)
        , height(height)
    {
        type_set(type);
    }
    int32_t width_preferred_get() override { return width_preferred; }
    int32_t width_maximum_get() override { return width_maximum; }
    int32_t height_preferred_get(int32_t) override { return height; }
    String text_get() const override { return text; }

    int32_t width_preferred;
    // The largest int32_t, so by default a control can take as much width as the row offers.
    int32_t width_maximum = 2147483647;
    int32_t height;
    String text;
};

class RowLayoutTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        window = std::make_unique<HostWindow>(journal);
        ASSERT_TRUE(window->open_visible());
        gap = window->gap_get();
    }
    void TearDown() override
    {
        controls.clear();
        window.reset();
        FrameworkTest::TearDown();
    }
    SizedControl* make(int32_t width, int32_t height, int32_t type = CONTROL_TYPE_PLAIN)
    {
        controls.push_back(std::make_unique<SizedControl>(width, height, type));
        return controls.back().get();
    }
    // A control that never grows past its preferred width (a button, say).
    SizedControl* make_fixed(int32_t width, int32_t height = 20)
    {
        SizedControl* control = make(width, height);
        control->width_maximum = width;
        return control;
    }
    // Writes the setting without storing or announcing it. The caller has to put the earlier size
    // back.
    static void font_size_set(double points)
    {
        Var value;
        value.set_double(points);
        setting_write(SETTING_CONTROL_FONT_SIZE, value, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
    }

    Journal journal;
    std::unique_ptr<HostWindow> window;
    std::vector<std::unique_ptr<SizedControl>> controls;
    int32_t gap = 0;
};

inline ControlPositionList positions(std::initializer_list<ControlPosition> entries)
{
    ControlPositionList list;
    control_positions_add_many(list, entries);
    return list;
}
