// The Skin Browser without a display: a skin, then a font, then Cancel puts back the skin, the four
// faces and the size; the rows and the font field at the start; no window without skins; and the
// first-run appearance choice on a fresh home, offered once.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/drawing/surface.h"
#include "framework/interface_editor/skin_browser.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/interface_editor/interface_editor_test_support.h"
#include "tests/persistence/persistence_test_home.h"

#include <gtest/gtest.h>
#include <string>

namespace skin_browser_test {

namespace {

    using interface_editor_test::shared_folder_prepare;

    // Uses the stored length, so the comparison covers the whole String and not just the part up
    // to a zero byte.
    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    Var text_var(const char* text)
    {
        Var value;
        value.set_cstr(text);
        return value;
    }

    // Starts the whole framework on a temporary home for each test, since the skins, faces and
    // first-run state it checks are global.
    class SkinBrowserTest : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            // The program's start-up on a fresh home; then the stock skins of a shared folder of the test's
            // own.
            first_run_set(false);
            // The standard hooks are completed by the window layer and installed before
            // framework_gui_init, so the start-up already runs with them.
            FrameworkGuiHooks hooks = framework_gui_hooks_standard();
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            framework_gui_init();
            // The flag was set to false above, so a true here can only come from
            // framework_gui_init. It is kept at once, before the tests write any settings that
            // could affect the answer.
            fresh_home_first_run = first_run_get();
            shared_folder_prepare(shared, {}, TEMBROLA_SKIN_SET_DIR);
            // Writing a setting announces it; the empty sender keeps these tests from sending
            // anything out.
            settings_broadcast_sender_set([](uint32_t, int64_t, void*) {}, nullptr);
        }
        void TearDown() override
        {
            // The hooks and flags are global and would reach the next test, so they are reset
            // first. The framework then shuts down before the window system it runs on, and the
            // temporary home goes last.
            skin_browser_start_hook_set(nullptr);
            first_run_set(false);
            settings_broadcast_sender_set(nullptr, nullptr);
            shared_data_directory_set(String());
            framework_gui_shutdown();
            os::window_system_stop();
            TempHome::TearDown();
        }
        // Gives the same face to each setting in SKIN_BROWSER_FACE_SETTINGS, so that a test can
        // compare faces() with four equal names.
        static void faces_set(const char* face)
        {
            for (int32_t number : SKIN_BROWSER_FACE_SETTINGS)
                setting_write(number, text_var(face), 0);
        }
        static std::vector<std::string> faces()
        {
            std::vector<std::string> out;
            for (int32_t number : SKIN_BROWSER_FACE_SETTINGS)
                out.push_back(text_of(setting_text_get(number)));
            return out;
        }
        // One solid colour serves to tell which skin is in force: 240 for Hyperborean and 38 for
        // Nocturne in all three parts.
        static bool background_is(uint8_t r, uint8_t g, uint8_t b)
        {
            return colour_surface_get(0)->is_solid(Color(r, g, b));
        }
        TestFolder shared;
        bool fresh_home_first_run = false;
    };

    TEST_F(SkinBrowserTest, SkinThenFontThenCancelRestoresSkinFacesAndSize)
    {
        // The skin comes first because it can bring fonts of its own; the face and size set after
        // it are then the state that Cancel has to restore.
        ASSERT_TRUE(skin_apply_by_name(String("Hyperborean")));
        faces_set("DejaVu Sans");
        control_font_size_set(10.0);
        ASSERT_TRUE(background_is(240, 240, 240));

        SkinBrowser browser;
        ASSERT_TRUE(browser.prepare());
        bool ran = false;
        // Runs while the browser is open. An ASSERT inside leaves only the lambda, and "ran" shows
        // afterwards that it was called at all.
        browser.on_start = [&](SkinBrowser& b) {
            ran = true;
            ListboxControl* list = b.skin_list_get();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(text_of(list->entry_text_get(list->current_index_get())), "Hyperborean")
                << "the current skin's row";
            // Looked up by its text, so the test does not depend on the order of the rows.
            const int32_t nocturne = list->entry_find(String("Nocturne"));
            ASSERT_GE(nocturne, 0);
            // Selects the row as a key press would, so the path from the list to the applied skin
            // is tested too. The test for OK calls skin_choose directly.
            ASSERT_TRUE(list->current_set(nocturne, LIST_REASON_KEY));
            EXPECT_TRUE(background_is(38, 38, 38)) << "the skin is applied at once";
            EXPECT_EQ(text_of(skin_name_without_extension_get()), "Nocturne");
            EXPECT_EQ(faces(), std::vector<std::string>(4, "DejaVu Sans"))
                << "the chosen face survives the skin's fonts";

            b.font_choose(String("Liberation Serif"));
            EXPECT_EQ(faces(), std::vector<std::string>(4, "Liberation Serif"));
            (void)b.command(INTERFACE_COMMAND_ENLARGE, 0);
            // One step of Enlarge adds half a point: 10.0 becomes 10.5.
            EXPECT_DOUBLE_EQ(control_font_size_get(), 10.5);
            (void)b.command(COMMAND_CANCEL, 0);
        };
        // False means cancelled. The skin, the faces and the size were already changed while the
        // window was open, so Cancel has to undo them actively.
        EXPECT_FALSE(browser.run(nullptr));
        EXPECT_TRUE(ran);
        EXPECT_EQ(text_of(skin_name_without_extension_get()), "Hyperborean");
        EXPECT_TRUE(background_is(240, 240, 240));
        EXPECT_EQ(faces(), std::vector<std::string>(4, "DejaVu Sans"));
        EXPECT_DOUBLE_EQ(control_font_size_get(), 10.0);
    }

    TEST_F(SkinBrowserTest, OkKeepsTheChoices)
    {
        ASSERT_TRUE(skin_apply_by_name(String("Hyperborean")));
        SkinBrowser browser;
        ASSERT_TRUE(browser.prepare());
        browser.on_start = [](SkinBrowser& b) {
            b.skin_choose(b.skin_list_get()->entry_find(String("Linen")));
            b.font_choose(String("DejaVu Serif"));
            (void)b.command(COMMAND_DIALOG_OK, 0);
        };
        // True means accepted, and the choices made in the hook stay in force after the window has
        // closed.
        EXPECT_TRUE(browser.run(nullptr));
        EXPECT_EQ(text_of(skin_name_without_extension_get()), "Linen");
        EXPECT_EQ(faces(), std::vector<std::string>(4, "DejaVu Serif"));
    }

    TEST_F(SkinBrowserTest, AnUnknownSkinSelectsNoRowAndAMissingFaceStillShows)
    {
        // Sets only the name; no skin of that name is among the files, as after a skin was
        // deleted.
        skin_name_set(String("Gone.skin"));
        faces_set("No Such Face Sans");
        SkinBrowser browser;
        ASSERT_TRUE(browser.prepare());
        // The shared folder holds three skins, and the missing current one is not added to them.
        EXPECT_EQ(browser.skin_names_get().size(), 3u);
        browser.on_start = [](SkinBrowser& b) {
            // No row is selected, and the browser does not fall back to the first one, which would
            // suggest a choice the user never made.
            EXPECT_EQ(b.skin_list_get()->current_index_get(), -1);
            EXPECT_EQ(text_of(b.font_field_get()->text_get()), "No Such Face Sans");
            (void)b.command(COMMAND_DIALOG_OK, 0);
        };
        (void)browser.run(nullptr);
    }

    TEST_F(SkinBrowserTest, WithoutSkinsNothingIsShown)
    {
        // Points to a folder the test never creates, so no skins can be found.
        shared_data_directory_set(String(home.at("nothing").c_str()));
        int32_t shown = 0;
        // The hook is a lambda without captures and reaches the local counter only through a
        // static pointer, which is set again on each run.
        static int32_t* s_shown = nullptr;
        s_shown = &shown;
        skin_browser_start_hook_set([](SkinBrowser& b) {
            // Should a window appear by mistake, it is counted and cancelled, so the test fails
            // instead of waiting for input.
            ++*s_shown;
            (void)b.command(COMMAND_CANCEL, 0);
        });
        skin_browser_show(nullptr);
        EXPECT_FALSE(first_run_choice_show(nullptr));
        EXPECT_EQ(shown, 0);
    }

    TEST_F(SkinBrowserTest, FirstRunOnAFreshHomeOffersTheChoiceOnce)
    {
        EXPECT_TRUE(fresh_home_first_run) << "no framework settings of an earlier run in this home";
        ASSERT_TRUE(first_run_get());
        static std::string s_caption, s_message;
        static int32_t s_shown = 0;
        // A static keeps its value when the test is repeated in one process, so the count starts
        // again here.
        s_shown = 0;
        skin_browser_start_hook_set([](SkinBrowser& b) {
            ++s_shown;
            s_caption = text_of(b.title_get());
            // A browser need not have a message, so the pointer is checked before its text is
            // read.
            s_message = b.message_get() ? text_of(b.message_get()->text_get()) : "";
            (void)b.command(COMMAND_DIALOG_OK, 0);
        });
        EXPECT_TRUE(appearance_first_run_offer(nullptr));
        EXPECT_EQ(s_shown, 1);
        EXPECT_EQ(s_caption, "First-Run");
        EXPECT_EQ(s_message,
            "Please take a moment to choose a skin and font.\r\nThese can be changed later on the "
            "\"Interface\" menu.");
        // The first offer has used up the first-run state, so the second one returns false and
        // opens no window; the count stays at 1.
        EXPECT_FALSE(appearance_first_run_offer(nullptr)) << "once";
        EXPECT_EQ(s_shown, 1);
    }

} // namespace

} // namespace skin_browser_test
