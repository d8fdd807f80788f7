// The texture browser without a display: the option order ("%3d:%s" sorted by name), the letter keys,
// a run that returns the chosen texture or -1, the texture usage text, and the preview's refresh that
// folds requests into one.

#include "framework/interface_editor/texture_browser.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/interface_editor/interface_editor_test_support.h"
#include "tests/persistence/persistence_test_home.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace texture_browser_test {

namespace {

    using interface_editor_test::shared_folder_prepare;

    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    TEST(TextureOptions, AreSortedByNameAndKeepTheirNumbers)
    {
        // Only five of the twelve numbers have their own names; the other seven all become "Zinc"
        // and provide the equal names for the ordering check. "Brick" and "brick" are there to
        // show that case matters.
        const std::map<int32_t, const char*> names
            = { { 1, "Wood" }, { 5, "Brick" }, { 9, "Algae" }, { 12, "brick" }, { 3, "Cloth" } };
        // Both ends of the range are included, so 1 to 12 gives twelve entries. The names come
        // from the callback, which is asked by texture number.
        const std::vector<TextureOptionEntry> options = texture_options_build(1, 12, [&](int32_t i) {
            auto found = names.find(i);
            return String(found == names.end() ? "Zinc" : found->second);
        });
        ASSERT_EQ(options.size(), 12u);
        EXPECT_EQ(options[0].index, 9);
        EXPECT_EQ(text_of(options[0].label), "Algae");
        EXPECT_EQ(options[1].index, 5);
        EXPECT_EQ(text_of(options[1].label), "Brick");
        EXPECT_EQ(text_of(options[2].label), "Cloth");
        EXPECT_EQ(text_of(options[3].label), "Wood");
        EXPECT_EQ(text_of(options[4].label), "Zinc") << "upper case sorts before lower case, by byte value";
        // The seven Zinc entries fill positions 4 to 10. The first is number 2, the lowest without
        // a name of its own.
        EXPECT_EQ(options[4].index, 2) << "equal names keep their numbers' order";
        EXPECT_EQ(text_of(options[11].label), "brick");
        EXPECT_EQ(options[11].index, 12);
    }

    TEST(TextureOptions, ALetterSelectsTheFirstNameStartingWithIt)
    {
        // The result is a position in the list, counted from 0, and not a texture number. 'B'
        // gives 1 for Brick and not 2 for Bronze, and 'Z' finds "zebra", so the case of the name
        // is ignored here, unlike in the sorting.
        const std::vector<TextureOptionEntry> options = texture_options_build(1, 4, [](int32_t i) {
            const char* names[] = { "Algae", "Brick", "Bronze", "zebra" };
            return String(names[i - 1]);
        });
        struct Row {
            int32_t key;
            int32_t position;
        };
        // Key codes: b and B both arrive as 'B'; 0x70 is F1, not a letter.
        const Row rows[] = { { 'B', 1 }, { 'Z', 3 }, { 'A', 0 }, { 'Q', -1 }, { '5', -1 }, { 0x70, -1 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            EXPECT_EQ(texture_option_for_key(options, row.key), row.position);
        }
    }

    TEST(PreviewRefresh, TwoRequestsBeforeTheCommandMakeOneRefresh)
    {
        // The two callbacks are replaced by recorders: one counts the posted commands, the other
        // notes whether each refresh was a full one. The test then calls serve itself, as the
        // arriving command would.
        PreviewRefresh refresh;
        int32_t posted = 0;
        std::vector<bool> done;
        refresh.post = [&] { ++posted; };
        refresh.refresh = [&](bool full) { done.push_back(full); };

        refresh.request(false);
        // The second request finds one pending and posts nothing, but it still raises the pending
        // refresh to a full one.
        refresh.request(true);
        EXPECT_EQ(posted, 1) << "one command posted";
        EXPECT_TRUE(refresh.serve(true));
        EXPECT_FALSE(refresh.serve(true)) << "the second command finds nothing pending";
        ASSERT_EQ(done.size(), 1u);
        EXPECT_TRUE(done[0]) << "a full request widens the pending one";

        // Serving has cleared both the pending mark and the full flag, so this request posts again
        // and its refresh is a partial one.
        refresh.request(false);
        EXPECT_TRUE(refresh.serve(true));
        EXPECT_FALSE(done.back());
        refresh.request(false);
        EXPECT_TRUE(refresh.serve(false));
        EXPECT_TRUE(done.back()) << "without a layout the refresh is a full one";
        // One post came from the first pair of requests and one from each of the two single
        // requests after it.
        EXPECT_EQ(posted, 3);
    }

    // Runs the browser on the headless window system with five stock textures. TearDown undoes the
    // steps in reverse: textures first, then the framework, the window system and the temporary
    // home.
    class TextureBrowserRun : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            FrameworkGuiHooks hooks;
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            // A failure here leaves SetUp at once and the test body is skipped, but TearDown still
            // runs.
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            framework_gui_init();
            settings_startup();
            global_ini_check();
            shared_folder_prepare(shared,
                { { "Wood", 0x8B5A2B }, { "Brick", 0xB22222 }, { "Algae", 0x2E8B57 }, { "Bronze", 0xCD7F32 },
                    { "Cloth", 0xEEEEEE } });
        }
        void TearDown() override
        {
            texture_browser_start_hook_set(nullptr);
            // The shared folder is a member and is removed only after TearDown, so the directory
            // is unset and the textures reloaded while it still exists.
            shared_data_directory_set(String());
            stock_textures_load();
            framework_gui_shutdown();
            os::window_system_stop();
            TempHome::TearDown();
        }
        TestFolder shared;
    };

    TEST_F(TextureBrowserRun, OkReturnsTheTextureOfTheOptionChosenByKey)
    {
        // The files are numbered in name order: Algae 1, Brick 2, Bronze 3, Cloth 4, Wood 5.
        TextureBrowser browser(String("Window Background"));
        // Starts at -2, which is neither a position nor the -1 for no selection, so a start
        // callback that never ran would be noticed.
        int32_t selected_at_start = -2;
        // The callback runs inside run() and plays the user's part. It has to end the browser
        // itself, here with accept().
        browser.on_start = [&](TextureBrowser& b) {
            selected_at_start = b.selection_get();
            EXPECT_EQ(b.option_count(), 5);
            EXPECT_TRUE(b.letter_select('B'));
            // A key that is no letter is refused and leaves the selection alone, as the result
            // below is still Brick.
            EXPECT_FALSE(b.letter_select('7'));
            b.accept();
        };
        // Texture numbers go in and come out, while selections are positions from 0. Cloth is
        // number 4 at position 3, and Brick is number 2 at position 1.
        EXPECT_EQ(browser.run(nullptr, 4), 2);
        EXPECT_EQ(selected_at_start, 3) << "the current texture (Cloth) is selected";
        EXPECT_EQ(text_of(browser.title_get()), "Texture Browser - Window Background");
    }

    TEST_F(TextureBrowserRun, CancelOrNothingSelectedGivesMinusOne)
    {
        {
            TextureBrowser browser;
            browser.on_start = [](TextureBrowser& b) {
                // Moving the selection away from the current texture first shows that cancelling
                // gives -1, and neither the new choice nor the old one.
                b.option_select(1);
                (void)b.command(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(browser.run(nullptr, 1), -1);
        }
        {
            TextureBrowser browser;
            browser.on_start = [](TextureBrowser& b) {
                // Number 0 matches no texture, so the browser starts without a selection and
                // accepting it has nothing to return.
                EXPECT_EQ(b.selection_get(), -1);
                b.accept();
            };
            EXPECT_EQ(browser.run(nullptr, 0), -1) << "OK with no option selected";
        }
    }

    TEST_F(TextureBrowserRun, WithoutTexturesTheBrowserOffersNothing)
    {
        // SetUp has already loaded five textures. Unsetting the directory does not suffice by
        // itself; the reload is what empties the list.
        shared_data_directory_set(String());
        stock_textures_load();
        TextureBrowser browser;
        browser.on_start = [](TextureBrowser& b) {
            EXPECT_EQ(b.option_count(), 0);
            b.accept();
        };
        EXPECT_EQ(browser.run(nullptr, 1), -1);
    }

    TEST_F(TextureBrowserRun, OptionColoursComeFromTheTexture)
    {
        TextureBrowser browser;
        browser.on_start = [](TextureBrowser& b) {
            // Options are fetched by position, so 3 is Cloth and 0 is Algae, the lightest and a
            // dark one of the set.
            const StockTextureOption* cloth = b.option_get(3);
            const StockTextureOption* algae = b.option_get(0);
            ASSERT_TRUE(cloth && algae);
            // The mask keeps the three colour bytes and ignores anything above them. Cloth has
            // equal channels, so the order of the bytes does not matter either.
            EXPECT_EQ(cloth->sample_background_get().value() & 0xFFFFFF, 0xEEEEEEu);
            EXPECT_LT(cloth->sample_text_get().lightness_get(), 80) << "dark text on a light texture";
            EXPECT_GT(algae->sample_text_get().lightness_get(), 200) << "light text on a dark texture";
            b.accept();
        };
        (void)browser.run(nullptr, 0);
    }

    TEST_F(TextureBrowserRun, UsageListsTheElementsShowingTheTexture)
    {
        // The skin elements must be registered before one of their surfaces can be fetched and the
        // usage text can find it.
        settings_register_all();
        Surface* background = colour_surface_get(0);
        ASSERT_NE(background, nullptr);
        // The pointer leads to the element's own surface, which is changed in place. The copy is
        // put back at the end so that the change does not reach other tests.
        const Surface before = *background;
        background->itype = Surface::IMAGE_TILE;
        background->stock = 2;
        const std::string used = text_of(texture_usage_text(2));
        // Only the heading is compared, as the names of the elements follow it. For a texture
        // without users the text is a single sentence, compared in full below.
        EXPECT_EQ(used.rfind("The following skin elements use the texture \"Brick\".\r\n", 0), 0u) << used;
        EXPECT_EQ(text_of(texture_usage_text(5)), "No skin elements are using the texture \"Wood\".");
        *background = before;
    }

} // namespace

} // namespace texture_browser_test
