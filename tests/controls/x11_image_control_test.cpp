// On the X11 display: a message window's icon, message and answer reach the window's surface, and
// controls are measured with a real font although the window has no context of its own.

#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/desktop/message_pumps.h"
#include "tests/window/window_test_helpers.h"
#include "tests/window/x11_window_fixture.h"

namespace x11_image_control_test {

namespace {

    struct Seen {
        int32_t icon_pixels = -1; // pixels of the icon's picture unlike the background
        int32_t message_pixels = -1; // pixels of the message pane unlike the background
        int32_t answer_height = 0;
        int32_t font_height = 0;
    };
    Seen g_seen;

    int32_t pixels_unlike(os::WindowHandle handle, const Rect& rect, uint32_t background)
    {
        int32_t count = 0;
        for (int32_t y = rect.top; y <= rect.bottom; ++y)
            for (int32_t x = rect.left; x <= rect.right; ++x)
                count += surface_pixel(handle, x, y) != background;
        return count;
    }

    void on_shown(MessageWindow& window)
    {
        window.update_now();
        wnd::messages_pump_noninput();
        window.update_now();
        if (CommandImageControl* icon = window.icon_get()) {
            const Rect picture = icon->image_rect_get();
            const uint32_t background
                = surface_pixel(window.handle_get(), icon->bounds_get().left, icon->bounds_get().top);
            g_seen.icon_pixels = pixels_unlike(window.handle_get(), picture, background);
            g_seen.message_pixels
                = pixels_unlike(window.handle_get(), window.message_pane().bounds_get(), background);
        }
        g_seen.answer_height = window.answer_get(0)->bounds_get().height();
        g_seen.font_height = window.control_font_height_get();
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    class X11MessageWindowPaintTest : public X11WindowLayerTest { };

    TEST_F(X11MessageWindowPaintTest, IconMessageAndAnswerReachTheSurface)
    {
        message_window_shown_hook_set(on_shown);
        message_box_show(
            String("Caption"), String("A message beside its icon."), 0, nullptr, message_flags::ICON_WARNING);
        message_window_shown_hook_set(nullptr);
        ASSERT_GE(g_seen.icon_pixels, 0) << "the window has an icon";
        EXPECT_GT(g_seen.icon_pixels, 200);
        EXPECT_GT(g_seen.message_pixels, 50);
        EXPECT_GE(g_seen.answer_height, g_seen.font_height);
    }

} // namespace

} // namespace x11_image_control_test
