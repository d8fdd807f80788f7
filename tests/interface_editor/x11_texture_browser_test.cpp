// The texture browser on the X server, driven with real clicks and keys: eight textures fill two rows
// of four, each sample shows its texture's colour on the screen, a click selects, a letter key selects
// the first name starting with it, and a double click ends the browser with that texture. Saves a
// picture when TEMBROLA_SCREENSHOTS names a folder.

#include "framework/interface_editor/texture_browser.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/interface_editor/interface_editor_test_support.h"

#include <gtest/gtest.h>

namespace x11_texture_browser_test {

namespace {

    using x11_dialog::await;

    constexpr int32_t AWAIT_MS = 20000;

    std::function<void(TextureBrowser&)> g_script;

    class X11TextureBrowserTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            X11DialogTest::SetUp();
            if (HasFatalFailure())
                return;
            // Numbered by file name: Algae 1, Brick 2, Bronze 3, Cloth 4, Denim 5, Marble 6, Slate 7, Wood 8.
            interface_editor_test::shared_folder_prepare(shared,
                { { "Wood", 0x8B5A2B }, { "Brick", 0xB22222 }, { "Algae", 0x2E8B57 }, { "Bronze", 0xCD7F32 },
                    { "Cloth", 0xEEEEEE }, { "Denim", 0x1560BD }, { "Marble", 0xD8D8D0 },
                    { "Slate", 0x404850 } });
            texture_browser_start_hook_set([](TextureBrowser& browser) {
                if (g_script)
                    g_script(browser);
            });
        }
        void TearDown() override
        {
            texture_browser_start_hook_set(nullptr);
            g_script = nullptr;
            shared_data_directory_set(String());
            stock_textures_load();
            X11DialogTest::TearDown();
        }
        TestFolder shared;
    };

    // The upper part of an option (its sample, above the label band) on the screen.
    os::Rect sample_on_screen(TextureBrowser& browser, StockTextureOption& option)
    {
        const Rect b = option.bounds_get();
        return x11_dialog::screen_rect_of(
            browser.handle_get(), Rect(b.left + 6, b.top + 6, b.right - 6, b.top + b.height() / 2));
    }

    TEST_F(X11TextureBrowserTest, ClicksAndLettersSelectAndADoubleClickChooses)
    {
        bool scripted = false;
        g_script = [&](TextureBrowser& browser) {
            scripted = true;
            const os::WindowHandle handle = browser.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            ASSERT_EQ(browser.option_count(), 8);
            EXPECT_EQ(browser.selection_get(), 3) << "the current texture, Cloth, is selected";

            // Two rows of four, in name order.
            for (int32_t i = 0; i < 8; ++i) {
                SCOPED_TRACE(i);
                const Rect b = browser.option_get(i)->bounds_get();
                const Rect first_of_row = browser.option_get(i - i % 4)->bounds_get();
                EXPECT_EQ(b.top, first_of_row.top);
                if (i >= 4) {
                    EXPECT_GT(b.top, browser.option_get(0)->bounds_get().bottom);
                }
                if (i % 4) {
                    EXPECT_GT(b.left, browser.option_get(i - 1)->bounds_get().right);
                }
            }
            EXPECT_EQ(browser.option_get(4)->bounds_get().left, browser.option_get(0)->bounds_get().left);

            // Each sample shows its texture.
            const uint32_t colours[]
                = { 0x2E8B57, 0xB22222, 0xCD7F32, 0xEEEEEE, 0x1560BD, 0xD8D8D0, 0x404850, 0x8B5A2B };
            for (int32_t i = 0; i < 8; ++i) {
                SCOPED_TRACE(i);
                StockTextureOption& option = *browser.option_get(i);
                EXPECT_TRUE(await(
                    handle,
                    [&] {
                        const x11_dialog::ScreenImage image
                            = x11_dialog::screen_read(sample_on_screen(browser, option));
                        return image.width() > 0 && image.dominant(image.rect) == colours[i];
                    },
                    AWAIT_MS));
            }
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "texture_browser"));

            ASSERT_TRUE(
                x11_dialog::click_at(x11_dialog::control_centre_screen(browser, *browser.option_get(5))));
            EXPECT_TRUE(await(
                handle, [&] { return browser.selection_get() == 5; }, AWAIT_MS))
                << "a click on Marble";

            ASSERT_TRUE(x11_dialog::type(handle, "Shift+B"));
            EXPECT_TRUE(await(
                handle, [&] { return browser.selection_get() == 1; }, AWAIT_MS))
                << "B: the first B, Brick";
            ASSERT_TRUE(x11_dialog::type(handle, "Shift+W"));
            EXPECT_TRUE(await(
                handle, [&] { return browser.selection_get() == 7; }, AWAIT_MS))
                << "W: Wood";

            const os::Point slate = x11_dialog::control_centre_screen(browser, *browser.option_get(6));
            ASSERT_TRUE(x11_dialog::click_at(slate));
            ASSERT_TRUE(x11_dialog::click_at(slate));
        };
        TextureBrowser browser;
        EXPECT_EQ(browser.run(&main_window, 4), 7) << "the double click chose Slate";
        EXPECT_TRUE(scripted);
    }

} // namespace

} // namespace x11_texture_browser_test
