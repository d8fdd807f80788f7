// The settings pages on the X server, opened as a page of the editor is shown: a setting that was never
// loaded (nothing stored, no reset by a skin) shows its default in the units the page names, and the field
// shows it on the screen; a glyph setting's drop-down shows its glyph while closed; a drop-down whose list
// fills later (a font face, the spell checker's languages) has its list button on its own right edge, not at
// the window's corner.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/interface_editor/settings_pages.h"
#include "framework/persistence/settings_store.h"
#include "tests/interface_editor/x11_editor_home.h"
#include "tests/interface_editor/x11_started_page.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace x11_settings_pages_test {

namespace {

    using x11_dialog::await;

    // Runs whole settings pages as modal windows and inspects them from inside. A test builds a
    // StartedPage, loads its values, sets on_start and then calls run_modal, which blocks until
    // the page closes, so the checks on the window and its pixels sit in on_start. That callback
    // ends by posting COMMAND_CANCEL, which lets run_modal return DIALOG_RESULT_CANCEL. The flag
    // named checked is tested afterwards, because a callback that did not run would fail nothing
    // by itself. The enumerators are the setting numbers that setting_get and setting_control_get
    // look up.
    enum : int32_t { DNS_TIMEOUT = 48, DNS_PORT = 47, CLOSE_BUTTON_GLYPH = 64 };

    class X11SettingsPagesTest : public X11EditorHomeTest { };

    TEST_F(X11SettingsPagesTest, ASettingNeverLoadedShowsItsDefault)
    {
        const struct {
            const char* name;
            int32_t number;
            const char* shown;
        } cases[] = {
            { "kept in thousandths, shown in seconds", DNS_TIMEOUT, "30" },
            { "a plain number", DNS_PORT, "53" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Corvane_Setting* setting = setting_get(c.number);
            ASSERT_NE(setting, nullptr);
            // Emptied before the page is built, so a value left by earlier code cannot stand in
            // for the default.
            setting->current = Var();
            StartedPage page;
            ASSERT_TRUE(page.page_build(String(setting->page)));
            page.values_load();
            // The cast gives null both for a missing control and for one of another type, so the
            // assertion below covers the two cases.
            auto* field = dynamic_cast<EditboxControl*>(page.setting_control_get(c.number));
            ASSERT_NE(field, nullptr);
            bool checked = false;
            page.on_start = [&] {
                checked = true;
                // The units matter here: a timeout kept as 30000 thousandths must read 30, while a
                // page that skipped the conversion would show 30000. The port has no conversion
                // and reads 53 as it is kept.
                EXPECT_EQ(std::string(field->text_get().data()), c.shown);
                // On the screen: the field shows its text, inside its rectangle.
                const os::WindowHandle handle = page.handle_get();
                const os::Rect shown = x11_dialog::screen_rect_of(handle, field->bounds_get());
                // Drawing reaches the server some time after the page starts, so the screen is
                // polled. A flat background with a one-colour border counts 2 colours, and more
                // than 2 asks for something drawn besides.
                EXPECT_TRUE(await(handle, [&] {
                    return x11_dialog::screen_read(shown).colours_in(shown) > 2;
                })) << "the field is drawn";
                // Strictly narrower than the field, so the whole text fits without being cut or
                // scrolled.
                EXPECT_LT(field->text_box.natural_width_get(), field->bounds_get().width());
                page.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(page.run_modal(&main_window, String(setting->page)), DIALOG_RESULT_CANCEL);
            EXPECT_TRUE(checked);
        }
    }

    TEST_F(X11SettingsPagesTest, AGlyphSettingShowsItsGlyphInTheClosedDropDown)
    {
        Corvane_Setting* setting = setting_get(CLOSE_BUTTON_GLYPH);
        ASSERT_NE(setting, nullptr);
        StartedPage page;
        ASSERT_TRUE(page.page_build(String(setting->page)));
        page.values_load();
        auto* field = dynamic_cast<GlyphCombobox*>(page.setting_control_get(CLOSE_BUTTON_GLYPH));
        ASSERT_NE(field, nullptr);
        // The control's own value is read first: with no glyph chosen there would be nothing to
        // draw, and the pixel count below would say nothing about drawing.
        Var chosen;
        field->value_get(chosen);
        ASSERT_GT(chosen.to_int(), 0) << "a glyph is chosen";
        bool checked = false;
        page.on_start = [&] {
            checked = true;
            const os::WindowHandle handle = page.handle_get();
            // Limited to text_rect instead of the whole bounds, so that pixels drawn elsewhere in
            // the control cannot pass for the glyph.
            const os::Rect text = x11_dialog::screen_rect_of(handle, field->text_rect);
            ASSERT_GT(text.right - text.left, 4);
            x11_dialog::ScreenImage image;
            // The result of the wait is not tested: after a timeout the image holds the last
            // reading, and the count below decides.
            await(handle, [&] {
                image = x11_dialog::screen_read(text);
                return image.colours_in(text) > 1;
            });
            // The most frequent colour is taken as the background, which keeps the check
            // independent of the skin's colours. More than 8 pixels must differ from it, so a few
            // stray ones do not pass as a glyph.
            const uint32_t background = image.dominant(text);
            EXPECT_GT(image.count_other_than(text, background), 8) << "the glyph is drawn in the field";
            page.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(page.run_modal(&main_window, String(setting->page)), DIALOG_RESULT_CANCEL);
        EXPECT_TRUE(checked);
    }

    TEST_F(X11SettingsPagesTest, ADropDownsListButtonStaysOnTheDropDown)
    {
        // Counted over both pages and tested at the end, since the loop below would pass without
        // checking anything if it met no visible list button.
        int32_t combos = 0;
        for (const char* path : { "Spell Checker", "Controls\\Font" }) {
            SCOPED_TRACE(path);
            StartedPage page;
            ASSERT_TRUE(page.page_build(String(path)));
            page.values_load();
            bool checked = false;
            page.on_start = [&] {
                checked = true;
                const os::WindowHandle handle = page.handle_get();
                for (int32_t i = 0; i < page.builder_get().control_count(); ++i) {
                    auto* combo = dynamic_cast<ComboboxControl*>(page.builder_get().control_at(i));
                    if (!combo || !combo->drop_button_get().visible_get())
                        continue;
                    ++combos;
                    const Rect field = combo->bounds_get(), button = combo->drop_button_get().bounds_get();
                    SCOPED_TRACE(x11_dialog::describe(field) + " button " + x11_dialog::describe(button));
                    // Both rectangles are in the window's coordinates. The button may touch the
                    // right, top and bottom edges but must start right of the field's left edge:
                    // for a field from 100 to 300, a button from 280 to 300 passes and one from 0
                    // to 20 fails.
                    EXPECT_TRUE(button.left > field.left && button.right <= field.right
                        && button.top >= field.top && button.bottom <= field.bottom)
                        << "the list button lies on its drop-down";
                }
                // The window's top-left corner shows nothing but its background.
                const os::Rect corner = x11_dialog::screen_rect_of(handle, Rect(0, 0, 7, 3));
                x11_dialog::ScreenImage image;
                // No colour is expected to appear here, so the wait asks just for a reading that
                // is not empty.
                await(handle, [&] {
                    image = x11_dialog::screen_read(corner);
                    return image.width() > 0;
                });
                // The right and bottom edges lie one past the last pixel, hence the - 1: for the 7
                // by 3 corner this is the window's pixel (6, 2). All the other pixels must equal
                // it.
                const uint32_t background = image.at(corner.right - 1, corner.bottom - 1);
                EXPECT_EQ(image.count_other_than(corner, background), 0) << "nothing drawn in the corner";
                page.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(page.run_modal(&main_window, String(path)), DIALOG_RESULT_CANCEL);
            EXPECT_TRUE(checked);
        }
        EXPECT_GT(combos, 0) << "drop-downs with a list show their button";
    }

} // namespace

} // namespace x11_settings_pages_test
