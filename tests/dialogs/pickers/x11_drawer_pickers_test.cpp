// The bar drawer, the character map and the font picker on the X server, driven with real pointer
// clicks: the drawer's right arrow scrolls its tabs and a click on a tab opens its folder; a click on a
// character collects it and Copy ends the map; a click on "Bold" ticks it and Accept returns the font.
// Each checks the screen read back, and saves a picture when TEMBROLA_SCREENSHOTS names a folder.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/font_picker.h"
#include "framework/dialogs/tools/character_map.h"
#include "framework/drawing/color.h"
#include "framework/drawing/interface_colors.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <gtest/gtest.h>

namespace x11_drawer_pickers_test {

namespace {

    using x11_dialog::await;

    constexpr int32_t AWAIT_MS = 20000;

    std::function<void(CharacterMapWindow&)> g_map_script;
    std::function<void(FontPicker&)> g_picker_script;

    class X11DrawerPickersTest : public X11DialogTest {
    protected:
        void TearDown() override
        {
            character_map_start_hook_set(nullptr);
            font_picker_start_hook_set(nullptr);
            g_map_script = nullptr;
            g_picker_script = nullptr;
            X11DialogTest::TearDown();
        }
    };

    os::Point centre_on_screen(Window& window, const Rect& r)
    {
        return os::window_client_to_screen(
            window.handle_get(), os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
    }

    TEST_F(X11DrawerPickersTest, BarDrawerArrowScrollsAndATabClickOpensItsFolder)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        BarDrawerControl* bar = builder.bar_begin(ROW_NEW);
        std::vector<CheckboxControl*> boxes;
        for (const char* name : { "Songs", "Details", "Repetition", "Keystroke", "Remote", "Commercials",
                 "Playlist", "Statistics", "Ratings" }) {
            builder.folder_begin(String(name));
            boxes.push_back(builder.checkbox_add(ROW_NEW, String(name)));
        }
        builder.bar_end();
        builder.ok_button_add(ROW_NEW);
        dialog.size_default_set(30, 12);
        // The dialog keeps the size it is given (a fitting dialog grows until every tab shows).
        dialog.arrange_flags_set(0);

        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle) && bar->overflow_get(); }, AWAIT_MS))
                << "nine tabs overflow a bar 30 control fonts wide";
            // The open tab is filled with the highlight colour (made to stand out from the bar where it
            // is too close), the bar elsewhere with its own.
            const Rect open = bar->folder_get(0)->tab.rect;
            const Color highlight = color_selection_fill(interface_color_get(69), interface_color_get(71),
                interface_color_get(70), interface_color_get(72), nullptr);
            const uint32_t expected
                = (uint32_t(highlight.red()) << 16) | (uint32_t(highlight.green()) << 8) | highlight.blue();
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, open));
                    return image.width() > 0 && image.dominant(image.rect) == expected;
                },
                AWAIT_MS))
                << "the open tab shows in the highlight colour";
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "bar_drawer"));

            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(dialog, bar->arrow_right_rect_get())));
            EXPECT_TRUE(await(
                handle, [&] { return bar->scroll_offset_get() > 0; }, AWAIT_MS));
            EXPECT_TRUE(await(
                handle, [&] { return bar->arrow_state_get() != BAR_ARROW_RIGHT_HELD; }, AWAIT_MS))
                << "the release ends the hold";

            // The visible part of the third tab (it may run under the right arrow).
            const Rect tab = bar->folder_get(2)->tab.rect;
            const Rect area = bar->tab_area_get();
            const Rect visible(
                std::max(tab.left, area.left), tab.top, std::min(tab.right, area.right), tab.bottom);
            ASSERT_LT(visible.left, visible.right) << "the third tab shows after one step";
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(dialog, visible)));
            EXPECT_TRUE(await(
                handle, [&] { return bar->current_get() == 2 && boxes[2]->visible_get(); }, AWAIT_MS))
                << "current " << bar->current_get() << " visible " << boxes[2]->visible_get() << " panel "
                << bar->folder_get(2)->panel->visible_get() << " tab "
                << x11_dialog::describe(bar->folder_get(2)->tab.rect) << " area "
                << x11_dialog::describe(bar->tab_area_get());
            EXPECT_FALSE(boxes[0]->visible_get());
            ASSERT_TRUE(x11_dialog::click_at(
                x11_dialog::control_centre_screen(dialog, *builder.control_at(builder.control_count() - 1))));
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Bar Drawer")), DIALOG_RESULT_OK);
        EXPECT_FALSE(dialog.gave_up);
    }

    TEST_F(X11DrawerPickersTest, CharacterMapCollectsAClickedCharacterAndCopyEndsIt)
    {
        bool ran = false;
        CharacterMapWindow* running = nullptr;
        // A script that stops early leaves the map open: Cancel ends it after the time.
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        g_map_script = [&](CharacterMapWindow& map) {
            ran = true;
            running = &map;
            const os::WindowHandle handle = map.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            // The euro sign's button shows a glyph on its face: more than its background and edge.
            CharacterButton* euro = map.button_get(128);
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, euro->bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 3;
                },
                AWAIT_MS));
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "character_map"));
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(map, euro->bounds_get())));
            ASSERT_TRUE(await(
                handle, [&] { return map.copy_text_get()->text_get() == String(u"\u20AC"); }, AWAIT_MS));
            ASSERT_TRUE(await(
                handle, [&] { return map.copy_button_get()->enabled_get(); }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(map, map.copy_button_get()->bounds_get())));
        };
        character_map_start_hook_set([](CharacterMapWindow& map) { g_map_script(map); });
        String text;
        EXPECT_EQ(character_map_run(&main_window, -1, 22, String("Liberation Sans"), nullptr, &text), -1);
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(main_window.gave_up);
        EXPECT_EQ(text, String(u"\u20AC"));
    }

    TEST_F(X11DrawerPickersTest, FontPickerTicksBoldAndAcceptReturnsTheFont)
    {
        bool ran = false;
        FontPicker* running = nullptr;
        main_window.give_up_arm(60000, [&] {
            if (running)
                running->command(11022, 0);
        });
        g_picker_script = [&](FontPicker& picker) {
            ran = true;
            running = &picker;
            const os::WindowHandle handle = picker.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            // The preview pane shows the characters in the chosen font.
            StaticEditbox& preview = picker.preview_get();
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, preview.bounds_get()));
                    return image.width() > 0
                        && image.count_other_than(image.rect, image.dominant(image.rect)) > 200;
                },
                AWAIT_MS));
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "font_picker"));
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(picker, picker.bold_get().bounds_get())));
            ASSERT_TRUE(await(
                handle, [&] { return picker.bold_get().checked_get(); }, AWAIT_MS));
            // The "Accept" button: the first of the bottom row.
            DialogBuilder& builder = picker.builder_get();
            Control* accept = builder.control_at(builder.control_count() - 3);
            ASSERT_TRUE(x11_dialog::click_at(centre_on_screen(picker, accept->bounds_get())));
        };
        font_picker_start_hook_set([](FontPicker& picker) { g_picker_script(picker); });
        FontPicker picker;
        FontSpec spec(String("Liberation Serif"), 1, 0); // a size below the smallest comes back as 2
        EXPECT_TRUE(picker.run(&main_window, spec, 0));
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(main_window.gave_up);
        EXPECT_TRUE(spec.flags & FONT_BOLD);
        EXPECT_EQ(spec.size, 2);
        EXPECT_STREQ(spec.face.data(), "Liberation Serif");
    }

} // namespace

} // namespace x11_drawer_pickers_test
