// Hotkeys, command hooks, the drop menu's effect word, the start-of-drag test on given message times
// and the shutdown deletion list.

#include "framework/desktop/window_services.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/display_monitors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/file_operations.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace window_services_test {

namespace {

    // Each test drives one desktop helper directly with chosen input and reads back its result.
    // What a user or a clock would supply is passed in as numbers or answered by a hook, so no
    // test waits or needs a real screen. Several helpers keep state for the whole process: the
    // global hotkeys, the command hooks, the popup menu hook, the screen resolution and the
    // deletion list. A test that changes such state empties or restores it before it ends, and the
    // hooks must go because they refer to the test's local variables.
    TEST(Hotkeys, CommandIdsOutsideTheRangeAreRefused)
    {
        HotkeyTable table;
        EXPECT_FALSE(table.add('S', 2, 0));
        EXPECT_FALSE(table.add('S', 2, 18026));
        EXPECT_EQ(table.count(), 0);
        // 18025 is the highest id the table accepts. The two refusals above sit just outside the
        // range, at 0 and 18026, and leave the table empty.
        EXPECT_TRUE(table.add('S', 2, 18025));
        table.help_add();
        EXPECT_EQ(table.find('S', 2), 18025);
        // The modifiers must match as well as the key. A lookup that finds nothing returns 0,
        // which is why 0 cannot serve as a command id.
        EXPECT_EQ(table.find('S', 0), 0);
        EXPECT_EQ(table.find(FRAMEWORK_KEY_F1, 0), COMMAND_HELP);
        // The key code fills the upper 32 bits and the modifiers the lower 32, so 0x10000015 with
        // modifiers 2 packs to 0x10000015'00000002.
        EXPECT_EQ(hotkey_key(0x10000015, 2), 0x1000001500000002ull);
    }

    TEST(Hotkeys, GlobalHotkeysPostTheirCommandAndHooksRunInOrder)
    {
        // The dispatch posts to a window's message queue, so the window system has to run and a
        // window has to exist first.
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        os::WindowClass c;
        c.name = u"Hotkey Window";
        c.procedure = os::default_window_procedure;
        ASSERT_TRUE(os::window_class_register(c));
        os::WindowCreate create;
        create.class_name = c.name;
        create.size = { 100, 100 };
        const os::WindowHandle window = os::window_create(create);
        global_hotkey_add(FRAMEWORK_KEY_F11, 0, 11121);
        global_hotkey_add(FRAMEWORK_KEY_F11, 2, 11098);
        global_hotkey_add(FRAMEWORK_KEY_F11, 0, 999); // shadowed by the first
        EXPECT_FALSE(global_hotkey_dispatch(window, FRAMEWORK_KEY_F12, 0));
        // True means that a hotkey matched. The command is posted rather than run, so it waits in
        // the queue until the peek below takes it out.
        EXPECT_TRUE(global_hotkey_dispatch(window, FRAMEWORK_KEY_F11, 0));
        os::Message m;
        ASSERT_TRUE(os::message_peek(m, window, os::WM_COMMAND, os::WM_COMMAND, os::PM_REMOVE));
        EXPECT_EQ(m.wparam, 11121u);
        // The second peek finds the queue empty: the duplicate F11 entry with 999 did not post a
        // command of its own.
        EXPECT_FALSE(os::message_peek(m, window, os::WM_COMMAND, os::WM_COMMAND, os::PM_REMOVE));
        global_hotkeys_clear();
        os::window_system_stop();

        std::vector<int> calls;
        // A hook that returns true ends the run, and one that returns false passes the command on.
        // Command 5 stops at this hook and adds 1; command 6 goes through to the second and adds 1
        // and 2, which gives 1, 1, 2.
        command_hook_add([&](int32_t id, intptr_t) {
            calls.push_back(1);
            return id == 5;
        });
        command_hook_add([&](int32_t, intptr_t) {
            calls.push_back(2);
            return true;
        });
        EXPECT_TRUE(command_hooks_run(5, 0));
        EXPECT_TRUE(command_hooks_run(6, 0));
        EXPECT_EQ(calls, (std::vector<int> { 1, 1, 2 }));
        // The hooks hold a reference to the local list of calls, so they are removed before it
        // goes out of scope. With no hooks left, the run reports the command as not handled.
        command_hooks_clear();
        EXPECT_FALSE(command_hooks_run(6, 0));
    }

    TEST(DropMenu, TheChoiceSetsTheEffectBits)
    {
        // The effect starts as 0x13 in each case. A choice first clears the low three bits,
        // leaving 0x10, then sets one of them: 1 for copy, 2 for move, 4 for a shortcut. The
        // shortcut thus gives 0x10 + 4 = 0x14.
        struct Case {
            int32_t choice;
            bool cancelled;
            uint32_t effect;
        } const cases[] = {
            { 0, true, 0x13 }, // closed without a choice: unchanged
            { COMMAND_CANCEL, true, 0x10 }, // cancel clears the low three bits
            { COMMAND_DROP_COPY, false, 0x11 },
            { COMMAND_DROP_MOVE, false, 0x12 },
            { COMMAND_DROP_SHORTCUT, false, 0x14 },
        };
        std::vector<PopupOption> shown;
        for (const Case& c : cases) {
            // The hook takes the place of the menu on screen: it keeps the options it was offered
            // and answers at once with the choice of the case.
            popup_menu_hook_set([&](os::WindowHandle, Point, const std::vector<PopupOption>& options) {
                shown = options;
                return c.choice;
            });
            uint32_t effect = 0x13;
            EXPECT_EQ(drop_menu_show(os::WindowHandle {}, Point {}, effect, true), c.cancelled) << c.choice;
            EXPECT_EQ(effect, c.effect) << c.choice;
        }
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_STREQ(shown[2].text.data(), "Create &shortcut");
        EXPECT_STREQ(shown[4].text.data(), "Cancel\tEsc");
        uint32_t effect = 0;
        // The hook of the last case is still set and answers with the shortcut. With the last
        // argument false the list is one option shorter, and the same answer now counts as
        // cancelled.
        EXPECT_TRUE(drop_menu_show(os::WindowHandle {}, Point {}, effect, false));
        EXPECT_EQ(shown.size(), 4u);
        // The hook refers to locals of this test and must not outlive them.
        popup_menu_hook_set(nullptr);
    }

    TEST(DragStart, ADragStartsOutsideTheRectangleAfter200Ms)
    {
        struct Case {
            Point point;
            uint32_t elapsed;
            bool down;
            bool starts;
        } const cases[] = {
            { { 40, 10 }, 150, true, false }, // out of the rectangle too early
            { { 40, 10 }, 199, true, false },
            { { 40, 10 }, 200, true, true },
            { { 11, 11 }, 900, true, false }, // still inside the rectangle
            { { 40, 10 }, 900, false, false },
        };
        for (const Case& c : cases) {
            DragState state;
            // Button 0 goes down at (10, 10) at time 1000 with modifiers 4. The check gets
            // absolute times, so an elapsed time of 200 is passed as 1200.
            state.press(0, Point { 10, 10 }, 1000, 4);
            // A point that no case uses, so an untouched value shows that the callback did not
            // run.
            Point began { -1, -1 };
            const bool started = drag_start_check(state, c.point, 1000 + c.elapsed, c.down, true,
                [&](Point p, int32_t button, uint32_t modifiers) {
                    began = p;
                    EXPECT_EQ(button, 0);
                    EXPECT_EQ(modifiers, 4u);
                });
            EXPECT_EQ(started, c.starts) << c.elapsed;
            EXPECT_EQ(began == (Point { 10, 10 }), c.starts);
            // The state forgets its button once a drag has started or the button is found up. In
            // the other cases the press stays pending and a later check may still start the drag.
            if (c.starts || !c.down) {
                EXPECT_EQ(state.button, -1);
            }
        }
        DragState state;
        state.press(1, Point { 10, 10 }, 0, 0);
        // Distance and time would both be enough here; the false in the fifth argument alone
        // prevents the drag, so no callback is needed.
        EXPECT_FALSE(drag_start_check(state, Point { 90, 90 }, 500, true, false, nullptr));
    }

    TEST(InterfaceMeasureRounding, BordersAreRoundedDownAndAtLeastOnePixel)
    {
        // No settings store: the control font and border thickness settings read as their defaults.
        Canvas canvas;
        const os::BitmapHandle bitmap = os::bitmap_create(10, 10, 32);
        canvas.hdc_adopt(os::dc_create_for_bitmap(bitmap));
        const double pixels = canvas.points_to_pixels(control_font_size_get());
        // The thickness is the control font size in pixels times the setting times 0.41, rounded
        // down. The lower limit of 1 keeps a border visible when the product falls below one
        // pixel.
        const int32_t expected = std::max(
            1, int32_t(std::floor(pixels * interface_setting_number_get(SETTING_BORDER_THICKNESS) * 0.41)));
        EXPECT_EQ(border_thickness_compute(canvas), expected);
        EXPECT_GE(border_thickness_compute(canvas), 1);
        // The padding of 2 and the extra 0.09 em count twice, once above and once below the
        // content height of 20.
        EXPECT_EQ(control_height_compute(20, 2, &canvas), 20 + 2 * (2 + em_pixels_get(0.09, &canvas)));
        // The canvas gives up the device context before the bitmap behind it is deleted.
        canvas.release();
        os::object_delete(os::object_of(bitmap));
        // The resolution is shared by the whole process, so it is saved here and put back at the
        // end. The metrics are refreshed after both changes so that they follow it.
        const int dpi = os::screen_dpi_get();
        os::screen_dpi_set(144);
        interface_metrics_refresh();
        EXPECT_GE(monitor_count(), 1);
        EXPECT_EQ(small_interface_unit_get(), 36); // a quarter of the screen's resolution
        os::screen_dpi_set(dpi);
        interface_metrics_refresh();
    }

    TEST(DragImage, TheBitmapIsScaledToItsHeightAndItsClearPixelsGetTheKeyColour)
    {
        // Left half opaque blue-green, right half fully transparent.
        DibBitmap bitmap;
        ASSERT_TRUE(bitmap.create(8, 4, 32));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                bitmap.pixel_set(x, y, x < 4 ? int64_t(0xFF00A0C0) : 0);
        for (double size : { 1.0, 2.0 }) {
            DragDataObject object;
            ASSERT_TRUE(drag_image_make(object, bitmap, size)) << size;
            // The size is a height in em and the source is 8 by 4, so the image becomes twice as
            // wide as high. The pixels lie row by row from the top, which puts the top right one
            // at index 2h - 1.
            const int32_t h = em_pixels_get(size, nullptr);
            ASSERT_EQ(object.image_size.width, 2 * h);
            ASSERT_EQ(object.image_size.height, h);
            ASSERT_EQ(object.image_pixels.size(), size_t(2 * h * h));
            EXPECT_EQ(object.image_pixels[0], 0x00A0C0u); // top left: the colour, as 0xRRGGBB
            EXPECT_EQ(object.image_pixels[size_t(2 * h - 1)], DRAG_IMAGE_KEY_COLOR); // top right: clear
        }
        // Nothing to make from an empty bitmap: the object keeps its image.
        DragDataObject object;
        // A recognisable image is put in first, so that the failed call can be seen to leave it
        // alone.
        object.image_size = Size { 1, 1 };
        object.image_pixels = { 0x123456 };
        EXPECT_FALSE(drag_image_make(object, DibBitmap(), 1.0));
        EXPECT_EQ(object.image_pixels[0], 0x123456u);
    }

    TEST(DragImage, TheDefaultImageIsAFoldedSheetTwoControlFontSizesHighMadeOnce)
    {
        const DragDataObject& image = drag_image_default_get();
        const int32_t h = em_pixels_get(2.0, nullptr);
        ASSERT_EQ(image.image_size.height, h);
        // The sheet has the proportions 24 to 32. Multiplying before dividing keeps the integer
        // division from rounding too early.
        ASSERT_EQ(image.image_size.width, h * 24 / 32);
        const int32_t w = image.image_size.width;
        EXPECT_EQ(image.image_pixels[size_t(w - 1)], DRAG_IMAGE_KEY_COLOR); // the folded-away corner
        const uint32_t middle = image.image_pixels[size_t(h / 2 * w + w / 2)];
        EXPECT_NE(middle, DRAG_IMAGE_KEY_COLOR);
        EXPECT_GT(middle & 0xFF, 0xE0u); // the light sheet
        // The same address on a second call shows that the image is kept and not built again.
        EXPECT_EQ(&drag_image_default_get(), &image);
        DragDataObject again;
        // Building it afresh from the resource at size 2 gives the same pixels, so the kept image
        // is exactly that resource at that size.
        ASSERT_TRUE(drag_image_from_resource(again, DRAG_IMAGE_DEFAULT_RESOURCE, 2));
        EXPECT_EQ(again.image_pixels, image.image_pixels);
    }

    TEST(ShutdownDeletes, EmptyPathsAreIgnoredAndListedFilesDeleted)
    {
        const std::string path
            = (std::filesystem::temp_directory_path() / "cv_shutdown_delete_test.tmp").string();
        // The temporary stream closes at the end of this statement, so the file is no longer open
        // when it is to be deleted.
        std::ofstream(path) << "x";
        shutdown_delete_add(String(""));
        shutdown_delete_add_wide(String(u""));
        EXPECT_EQ(shutdown_delete_count(), 0);
        shutdown_delete_add(String(path.c_str()));
        EXPECT_EQ(shutdown_delete_count(), 1);
        // The run deletes the listed files and also empties the list, so a second run would find
        // nothing to do.
        shutdown_deletes_run();
        EXPECT_EQ(shutdown_delete_count(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }

} // namespace

} // namespace window_services_test
