// Dialogs on the X server: the controls a dialog's builder made are painted onto the window's surface,
// and the dialog opens at a size that holds them.

#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/window/window_fixture.h"
#include "tests/window/window_test_helpers.h"
#include "tests/window/x11_window_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace x11_dialog_paint_test {

namespace {

    class X11DialogPaintTest : public X11WindowLayerTest { };

    class PaintProbe : public DialogWindow {
    public:
        std::function<void()> on_start;
        void before_modal() override
        {
            if (on_start)
                on_start();
        }
    };

    // The distinct colours inside a rectangle of the window's client area.
    size_t colours_in(os::WindowHandle handle, const Rect& r)
    {
        std::set<uint32_t> colours;
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x)
                colours.insert(surface_pixel(handle, x, y));
        return colours.size();
    }

    TEST_F(X11DialogPaintTest, TheBuildersControlsArePaintedOnTheWindow)
    {
        PaintProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.text_add(ROW_NEW, String("Some text to show in the dialog"));
        ButtonControl* ok = builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        bool checked = false;
        dialog.on_start = [&] {
            checked = true;
            messages_pump();
            dialog.update_now();
            // Measured with the window's own canvas before any paint: a button a text line high and more,
            // inside a window that holds it.
            Size const client = dialog.client_size_get();
            Rect const b = ok->bounds_get();
            EXPECT_GE(b.height(), dialog.control_font_height_get());
            EXPECT_GE(ok->line_height_get(), dialog.control_font_height_get());
            EXPECT_LT(b.bottom, client.height);
            // Painted onto the window: the button's face and caption are there, not just the background.
            EXPECT_GT(colours_in(dialog.handle_get(), b), size_t(4));
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(nullptr, String("Paint")), DIALOG_RESULT_CANCEL);
        EXPECT_TRUE(checked);
    }

} // namespace

} // namespace x11_dialog_paint_test
