#pragma once
// An editbox on a headless window with made-up fonts (every character 10 pixels wide), shown and
// 200 by 20 pixels, for the tests of number fields, feature buttons and the context menu.

#include "framework/controls/editbox/editbox.h"
#include "framework/desktop/clipboard.h"
#include "tests/controls/controls_fixture.h"
#include "tests/drawing/text_box_test_support.h"

#include <memory>
#include <string>

class EditboxFixture : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        window = std::make_unique<HostWindow>(journal);
        ASSERT_TRUE(window->open_visible());
        box = std::make_unique<EditboxControl>();
        attach(*box);
        wnd::clipboard_clear();
    }
    void TearDown() override
    {
        box.reset();
        window.reset();
        FrameworkTest::TearDown();
    }
    void attach(EditboxControl& control)
    {
        control.window_set(window.get());
        control.shown_set(true);
        control.text_box.canvas_set(&fonts.canvas);
        control.text_box.font_set(FontSpec(String("Fake"), 11, 0));
        control.text_box.margins = Margins {};
        control.text_box.line_spacing_set(1.0);
        control.rect_set(Rect(0, 0, 199, 19));
        control.layout();
    }
    std::string text()
    {
        String out;
        box->text_narrow_get(out);
        return std::string(out.data() ? out.data() : "", size_t(out.length()));
    }

    Journal journal;
    drawing_test::FakeFonts fonts;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<EditboxControl> box;
};
