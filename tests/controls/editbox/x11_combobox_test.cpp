// The drop-down on the X server: near the bottom of the work area its list opens in a popup above the
// edit part, inside the work area, without taking the activation or the focus; Escape hides it. The
// sound device choice shows a stored device that is not there now until the user picks another.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/sound_device_combo.h"
#include "framework/core/var.h"
#include "framework/drawing/display_monitors.h"
#include "framework/os/window/window_placement.h"
#include "framework/window/framework_gui.h"
#include "framework/window/keyboard.h"
#include "framework/window/window_layer.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/window/window_fixture.h"
#include "tests/window/x11_window_fixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace x11_combobox_test {

namespace {

    // Each test gets a real top-level window lying on the bottom edge of the work area, already
    // activated and focused, so a drop-down placed in it has almost no room below.
    class X11ComboboxTest : public X11WindowLayerTest {
    protected:
        void SetUp() override
        {
            X11WindowLayerTest::SetUp();
            // A fatal assertion in the base SetUp only returns from that function, so without this
            // check the window would be created on a failed setup.
            if (HasFatalFailure())
                return;
            os::Size const screen = os::screen_size_get();
            // A ten by ten pixel rectangle in the bottom right corner of the screen selects the
            // monitor whose work area is used.
            area = monitor_work_rect_for(
                Rect(screen.width - 10, screen.height - 10, screen.width - 1, screen.height - 1));
            WindowCreateOptions options;
            options.title_wide = u"Drop-down owner";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            // The bottom of this Rect is its last row, so a height of 60 needs a top of bottom -
            // 59: with area.bottom at 1039 the window covers rows 980 to 1039.
            options.position = { area.left + 60, area.bottom - 59 };
            options.size = { 300, 60 };
            ASSERT_TRUE(owner.create(options));
            os::window_foreground_set(owner.handle_get());
            os::window_focus_set(owner.handle_get());
            messages_pump();
        }
        void TearDown() override
        {
            (void)owner.close(CLOSE_FORCED);
            // The window is closed before the framework shuts down, and the default hooks are put
            // back so that none carry over to the next test.
            framework_gui_shutdown();
            framework_gui_hooks_set(FrameworkGuiHooks {});
        }
        Window owner;
        Rect area;
    };

    TEST_F(X11ComboboxTest, TheListOpensAboveInAPassivePopupInsideTheWorkArea)
    {
        {
            // The inner scope destroys the control while its owner window is still open; the pump
            // after it handles the messages this leaves.
            ComboboxControl combo(true);
            combo.window_set(&owner);
            combo.shown_set(true);
            // The box takes rows 30 to 49 of a 60 pixel window, leaving 10 rows below it, too few
            // for six entries.
            combo.rect_set(Rect(10, 30, 209, 49));
            combo.layout();
            for (const char* text : { "one", "two", "three", "four", "five", "six" })
                combo.entry_add(String(text), 0, String(), 0);
            // Taken before the list opens, as the baseline that shows the popup took neither focus
            // nor activation.
            os::WindowHandle const focus = os::window_focus_get();
            os::WindowHandle const active = os::window_active_get();

            combo.list_open(false);
            messages_pump();
            ASSERT_TRUE(combo.list_shown());
            ASSERT_NE(combo.list_window_get(), nullptr);
            os::WindowHandle const popup = combo.list_window_get()->handle_get();
            EXPECT_TRUE(os::window_is_visible(popup));
            EXPECT_EQ(os::window_focus_get(), focus);
            EXPECT_EQ(os::window_active_get(), active);

            os::Rect const placed = os::window_rect_get(popup);
            const Point origin = owner.client_origin_screen_get();
            // The popup's bottom is exclusive: a value of origin.y + 30 makes row 29 its last,
            // directly above the box's first row.
            EXPECT_EQ(placed.bottom, origin.y + 30) << "just above the edit part";
            EXPECT_EQ(placed.left, origin.x + 10);
            EXPECT_GE(placed.top, area.top);
            EXPECT_GT(placed.bottom - placed.top, 20);

            combo.key_down(KEY_ESCAPE, 0);
            messages_pump();
            EXPECT_FALSE(combo.list_shown());
            EXPECT_FALSE(os::window_is_visible(popup));
        }
        messages_pump();
    }

    // A stored device that is not there now is drawn in the box as a listed device's description is, and
    // stays the value until the user clicks the box and picks a device that is there.
    TEST_F(X11ComboboxTest, AnAbsentSoundDeviceShowsUntilThePersonPicksAnother)
    {
        {
            const char* present = "HDA Intel PCH, ALC892 Analog";
            // The enumerator reports a single device, so the name stored below can't match a
            // listed one.
            SoundDeviceCombo devices([present](std::vector<SoundDevice>& list) {
                SoundDevice device;
                device.description = String(present);
                list.push_back(device);
                return SOUND_DEVICES_OK;
            });
            ComboboxControl listed(true);
            // The cast gives both list elements one pointer type, without which the braced list
            // would not compile.
            for (ComboboxControl* combo : { static_cast<ComboboxControl*>(&devices), &listed }) {
                combo->window_set(&owner);
                combo->shown_set(true);
            }
            // Both boxes have the same size and left edge, so their pixels can be compared one to
            // one.
            devices.rect_set(Rect(10, 6, 209, 25));
            listed.rect_set(Rect(10, 34, 209, 53));
            devices.layout();
            listed.layout();
            listed.entry_add(String("Some USB Card"), 0, String(), 0);
            listed.entry_select(0);
            ASSERT_TRUE(devices.value_set(Var(String("Some USB Card"))));
            owner.invalidate();
            messages_pump();

            const os::WindowHandle window = owner.handle_get();
            // Trims the borders and a wider strip on the right: a box of 10 to 209 by 6 to 25
            // becomes 12 to 185 by 8 to 23.
            const auto edit_part = [&](const Rect& box) {
                return x11_dialog::screen_rect_of(
                    window, Rect(box.left + 2, box.top + 2, box.right - 24, box.bottom - 2));
            };
            const os::Rect kept_rect = edit_part(devices.bounds_get());
            const os::Rect listed_rect = edit_part(listed.bounds_get());
            // Drawing reaches the screen with a delay, so this polls until some pixel differs from
            // the commonest colour, which is the background.
            ASSERT_TRUE(x11_dialog::await(window, [&] {
                const x11_dialog::ScreenImage kept = x11_dialog::screen_read(kept_rect);
                return kept.count_other_than(kept_rect, kept.dominant(kept_rect)) > 0;
            })) << "the kept name is drawn";
            if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
                x11_dialog::window_png_write(window, std::string(shot) + ".absent-device.png");
            const x11_dialog::ScreenImage kept = x11_dialog::screen_read(kept_rect);
            const x11_dialog::ScreenImage shown = x11_dialog::screen_read(listed_rect);
            EXPECT_EQ(kept.pixels, shown.pixels) << "drawn as the same text chosen from a list is";

            // The person clicks the box and picks the device there.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(owner, devices)));
            // The click travels through the X server, so the list must be awaited before its
            // window is used.
            ASSERT_TRUE(x11_dialog::await(window, [&] { return devices.list_shown(); }));
            const os::WindowHandle popup = devices.list_window_get()->handle_get();
            const os::Rect list_rect = os::window_rect_get(popup);
            // A point 20 pixels in and 6 down falls on the first row, hence the index 0 expected
            // below.
            ASSERT_TRUE(x11_dialog::click_at(os::Point { list_rect.left + 20, list_rect.top + 6 }));
            ASSERT_TRUE(x11_dialog::await(window, [&] { return !devices.list_shown(); }));
            Var value;
            devices.value_get(value);
            EXPECT_EQ(std::string(value.to_string().data()), present);
            EXPECT_EQ(devices.current_index_get(), 0);
        }
        messages_pump();
    }

} // namespace

} // namespace x11_combobox_test
