// The Skin Browser on the X server, driven with real keys and clicks: Down in the skin list applies the
// next skin (the browser repaints in its colours), typing a face into "Font:" sets the four interface
// faces, "Enlarge Interface (F11)" enlarges, and Cancel puts back the skin, the faces and the size.
// Enter in the skin list keeps the skin it shows, as OK does.
// Saves a picture when TEMBROLA_SCREENSHOTS names a folder.

#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/drawing/interface_colors.h"
#include "framework/interface_editor/skin_browser.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "tests/interface_editor/x11_editor_home.h"

#include <gtest/gtest.h>
#include <string>

namespace x11_skin_browser_test {

namespace {

    using x11_dialog::await;

    // Drives a SkinBrowser from inside its own modal run. The start hook hands the browser to
    // g_script, which sends keys and clicks and, after each, polls until the effect shows in the
    // settings or on the screen. The skin, the faces and the font size are shared by the whole
    // program, so a test first sets the state it relies on and TearDown applies a known skin
    // again. What run returns tells whether the choice was kept, and the shared state is checked
    // against that once the browser has closed.
    constexpr int32_t AWAIT_MS = 20000;
    constexpr int32_t LISTBOX_BACKGROUND = 32;
    constexpr int32_t WINDOW_BACKGROUND = 0;

    // Set by a test before run and cleared in TearDown, because it refers to the test's locals.
    std::function<void(SkinBrowser&)> g_script;

    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // One text for each number in SKIN_BROWSER_FACE_SETTINGS, in that order. Comparing the result
    // with a vector of four equal names checks their number along with their values.
    std::vector<std::string> faces()
    {
        std::vector<std::string> out;
        for (int32_t number : SKIN_BROWSER_FACE_SETTINGS)
            out.push_back(text_of(setting_text_get(number)));
        return out;
    }

    // Returns the first button, in the builder's order, whose text contains the given part, so a
    // caption with more text around it still matches. The result is null when there is none, which
    // callers must check before they click.
    ButtonControl* button_named(DialogWindow& dialog, const char* part)
    {
        const DialogBuilder& builder = dialog.builder_get();
        for (int32_t i = 0; i < builder.control_count(); ++i)
            if (auto* button = dynamic_cast<ButtonControl*>(builder.control_at(i)))
                if (text_of(button->text_get()).find(part) != std::string::npos)
                    return button;
        return nullptr;
    }

    class X11SkinBrowserTest : public X11EditorHomeTest {
    protected:
        // The skin set has to be in place before a test body runs, since both tests begin by
        // applying a skin by name.
        void SetUp() override
        {
            X11EditorHomeTest::SetUp();
            if (HasFatalFailure())
                return;
            interface_editor_test::shared_folder_prepare(shared, {}, TEMBROLA_SKIN_SET_DIR);
            skin_browser_start_hook_set([](SkinBrowser& browser) {
                if (g_script)
                    g_script(browser);
            });
        }
        // Hyperborean is applied while the shared data directory is still set; the directory is
        // cleared after that, and the base fixture goes last.
        void TearDown() override
        {
            skin_browser_start_hook_set(nullptr);
            g_script = nullptr;
            (void)skin_apply_by_name(String("Hyperborean"));
            shared_data_directory_set(String());
            X11EditorHomeTest::TearDown();
        }
        // A member, so the folder lasts for the whole test, including TearDown.
        TestFolder shared;
    };

    TEST_F(X11SkinBrowserTest, SkinThenFontThenCancelRestoresSkinFacesAndSize)
    {
        ASSERT_TRUE(skin_apply_by_name(String("Hyperborean")));
        Var face;
        face.set_cstr("DejaVu Sans");
        for (int32_t number : SKIN_BROWSER_FACE_SETTINGS)
            setting_write(number, face, 0);
        // A starting size that the test knows: enlarging must lead to 10.5 and Cancel back to
        // 10.0.
        control_font_size_set(10.0);

        bool scripted = false;
        g_script = [&](SkinBrowser& browser) {
            scripted = true;
            const os::WindowHandle handle = browser.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle); },
                AWAIT_MS));
            // The skin list's empty part shows the listbox background of the skin in force.
            ListboxControl* list = browser.skin_list_get();
            const Rect area = list->bounds_get();
            // A strip 22 pixels high, kept 8 away from the sides and the bottom so that the border
            // stays out. For a list from (10, 20) to (210, 320) it runs from (18, 290) to (202,
            // 312).
            const os::Rect empty = x11_dialog::screen_rect_of(
                handle, Rect(area.left + 8, area.bottom - 30, area.right - 8, area.bottom - 8));
            // Takes a new reading of the screen at each call, so it can be polled. The most
            // frequent colour is compared, so a few differing pixels do no harm.
            auto list_shows = [&](Color colour) {
                // Packed as the screen's pixels are, red in the high byte: Color(38, 38, 38)
                // becomes 0x262626.
                const uint32_t rgb
                    = (uint32_t(colour.red()) << 16) | (uint32_t(colour.green()) << 8) | colour.blue();
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(empty);
                return image.width() > 0 && image.dominant(image.rect) == rgb;
            };
            // Kept now, because the same call returns the next skin's colour once that skin is
            // applied.
            const Color hyperborean = colour_surface_get(LISTBOX_BACKGROUND)->color1;
            EXPECT_TRUE(await(
                handle, [&] { return list_shows(hyperborean); }, AWAIT_MS));
            // The window's own background: the margin at the right edge, beside the list.
            const Size client = browser.client_size_get();
            // Two pixels wide, and 2 pixels away from the window's right edge.
            const os::Rect margin = x11_dialog::screen_rect_of(
                handle, Rect(client.width - 4, area.top + 4, client.width - 2, area.bottom - 4));
            auto background_shows = [&](Color colour) {
                const uint32_t rgb
                    = (uint32_t(colour.red()) << 16) | (uint32_t(colour.green()) << 8) | colour.blue();
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(margin);
                return image.width() > 0 && image.dominant(image.rect) == rgb;
            };
            // Without this margin the strip would lie over the list and read the wrong background.
            ASSERT_GT(client.width - 4, area.right) << "a margin right of the list";
            EXPECT_TRUE(await(
                handle, [&] { return background_shows(colour_surface_get(WINDOW_BACKGROUND)->color1); },
                AWAIT_MS));

            // End in the list: the last skin, Nocturne, applied at once.
            ASSERT_TRUE(await(
                handle, [&] { return list->has_focus(); }, AWAIT_MS))
                << "the list has the focus";
            ASSERT_TRUE(x11_dialog::type(handle, "End"));
            // The skin's name is awaited before its colours are read below; read too early, they
            // would still be Hyperborean's.
            EXPECT_TRUE(await(
                handle, [&] { return text_of(skin_name_without_extension_get()) == "Nocturne"; }, AWAIT_MS));
            const Color nocturne = colour_surface_get(LISTBOX_BACKGROUND)->color1;
            // The two skins must differ in this colour, or the wait for the repaint would succeed
            // without one.
            EXPECT_NE(nocturne.value(), hyperborean.value());
            EXPECT_TRUE(await(
                handle, [&] { return list_shows(nocturne); }, AWAIT_MS))
                << "repainted in Nocturne's colours";
            const Color nocturne_window = colour_surface_get(WINDOW_BACKGROUND)->color1;
            // A fixed value besides the repaint check: that one compares the screen with the
            // colour in force, and this one shows that the colour in force is Nocturne's.
            EXPECT_EQ(nocturne_window.value(), Color(38, 38, 38).value());
            EXPECT_TRUE(await(
                handle, [&] { return background_shows(nocturne_window); }, AWAIT_MS))
                << "the window background repainted too";
            EXPECT_EQ(faces(), std::vector<std::string>(4, "DejaVu Sans")) << "the face survives the skin";
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "skin_browser"));

            // A face typed into "Font:". Its button that opens the font picker shows its picture.
            FontField* font = browser.font_field_get();
            ASSERT_GE(font->feature_button_count(), 1);
            // Taken 2 pixels inside the button on all sides to leave its border out, so a button
            // 20 wide is read over 16.
            const Rect button = font->feature_button_get(0)->bounds_get();
            const x11_dialog::ScreenImage face = x11_dialog::screen_read(x11_dialog::screen_rect_of(
                handle, Rect(button.left + 2, button.top + 2, button.right - 2, button.bottom - 2)));
            EXPECT_GT(face.colours_in(face.rect), 2u) << "the font button is blank";
            // The click gives the field the focus, without which the keys below would go to the
            // skin list.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(browser, *font)));
            ASSERT_TRUE(await(
                handle, [&] { return font->has_focus(); }, AWAIT_MS));
            // Ctrl+A selects the old face so that the typing replaces it, and Shift makes the
            // capitals. Part of a name stands in the field while keys arrive, so the wait below
            // looks for the finished one in all four settings.
            ASSERT_TRUE(
                x11_dialog::type(handle, "Ctrl+A, Shift+D, e, j, a, Shift+V, u, Space, Shift+S, e, r, i, f"));
            EXPECT_TRUE(await(
                handle, [&] { return faces() == std::vector<std::string>(4, "DejaVu Serif"); }, AWAIT_MS));
            // Tab leaves the field (and closes its list, which may cover the buttons).
            ASSERT_TRUE(x11_dialog::type(handle, "Tab"));
            ASSERT_TRUE(await(
                handle, [&] { return !font->has_focus(); }, AWAIT_MS));

            ButtonControl* enlarge = button_named(browser, "Enlarge Interface (F11)");
            ASSERT_NE(enlarge, nullptr);
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(browser, *enlarge)));
            // One step adds 0.5 to the 10.0 set above. Both numbers are exact in binary, so == is
            // sound here.
            EXPECT_TRUE(await(
                handle, [&] { return control_font_size_get() == 10.5; }, AWAIT_MS));

            ButtonControl* cancel = button_named(browser, "Cancel");
            ASSERT_NE(cancel, nullptr);
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(browser, *cancel)));
        };
        SkinBrowser browser;
        ASSERT_TRUE(browser.prepare());
        // Returns after the script's click on Cancel, with false for a choice that was not kept.
        EXPECT_FALSE(browser.run(&main_window));
        EXPECT_TRUE(scripted);
        EXPECT_EQ(text_of(skin_name_without_extension_get()), "Hyperborean");
        // Surface 0 is WINDOW_BACKGROUND. Its colour is checked besides the name, since a restored
        // name alone would not show that the colours came back.
        EXPECT_TRUE(colour_surface_get(0)->is_solid(Color(240, 240, 240)));
        EXPECT_EQ(faces(), std::vector<std::string>(4, "DejaVu Sans"));
        EXPECT_DOUBLE_EQ(control_font_size_get(), 10.0);
    }

    // The first-run choice as a person makes it: a skin picked in the list with the keys, then Enter.
    TEST_F(X11SkinBrowserTest, EnterInTheSkinListKeepsTheSkinItShows)
    {
        ASSERT_TRUE(skin_apply_by_name(String("Hyperborean")));
        bool closed_by_enter = false;
        g_script = [&](SkinBrowser& browser) {
            const os::WindowHandle handle = browser.handle_get();
            ListboxControl* list = browser.skin_list_get();
            ASSERT_TRUE(await(
                handle,
                [&] {
                    return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle)
                        && list->has_focus();
                },
                AWAIT_MS));
            // Moves the list to its last skin, Nocturne, which differs from the one applied above;
            // otherwise a kept choice and a dropped one would look the same at the end.
            ASSERT_TRUE(x11_dialog::type(handle, "End"));
            ASSERT_TRUE(await(
                handle, [&] { return text_of(skin_name_without_extension_get()) == "Nocturne"; }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
            // Closing shows in one of two ways: the handle is no longer valid, or the browser says
            // it is closing. The browser object itself is a local of the test and outlives its
            // window.
            closed_by_enter = await(
                handle, [&] { return !os::window_is_valid(handle) || browser.is_closing(); }, 5000);
            // If Enter did not close the browser, Cancel is clicked so that run returns and the
            // test can report the failure instead of staying in the modal loop.
            if (!closed_by_enter) {
                ButtonControl* cancel = button_named(browser, "Cancel");
                ASSERT_NE(cancel, nullptr);
                ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(browser, *cancel)));
            }
        };
        SkinBrowser browser(String("First-Run"), String("Please take a moment to choose a skin and font."));
        ASSERT_TRUE(browser.prepare());
        // True means the choice was kept. The name checked below then shows that closing did not
        // put the earlier skin back.
        EXPECT_TRUE(browser.run(&main_window));
        EXPECT_TRUE(closed_by_enter) << "Enter in the skin list did not close the window";
        EXPECT_EQ(text_of(skin_name_without_extension_get()), "Nocturne");
    }

} // namespace

} // namespace x11_skin_browser_test
