// The Interface Editor opened as a user opens it, with the Interface menu's "Interface editor" command
// on a window: its caption is the one the menu leads to, its Skin page's preview shows the sample
// controls without black bands, and Escape closes it. A picture goes to TEMBROLA_SCREENSHOTS when it
// names a folder.

#include "framework/interface_editor/interface_editor.h"
#include "framework/interface_editor/interface_editor_install.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/interface_editor/interface_preview.h"
#include "framework/interface_editor/interface_preview_windows.h"
#include "framework/window/menu.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/interface_editor/editor_test_home.h"
#include "tests/platform/platform_test_folder.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace x11_interface_editor_open_test {

namespace {

    using x11_dialog::await;

    // What the editor showed once its modal loop started.
    struct EditorSeen {
        bool started = false;
        std::string title;
        double opened_ms = 0;
        int32_t black_rows = -1;
        bool escaped = false;
    };
    EditorSeen g_seen;
    std::chrono::steady_clock::time_point g_asked;

    // The rows of a part of the screen that are black from edge to edge and lie in a band of at least
    // three such rows (a window's one-pixel black edge is no band).
    int32_t black_band_rows(const x11_dialog::ScreenImage& image, const os::Rect& part)
    {
        int32_t rows = 0, run = 0;
        for (int32_t y = part.top; y <= part.bottom; ++y) {
            const bool black = y < part.bottom
                && image.count_other_than({ part.left, y, part.right, y + 1 }, 0x000000) == 0;
            if (black) {
                ++run;
                continue;
            }
            if (run >= 3)
                rows += run;
            run = 0;
        }
        return rows;
    }

    void editor_started(WindowBase& window, void*)
    {
        auto* editor = dynamic_cast<InterfaceEditor*>(&window);
        if (!editor)
            return;
        g_seen.started = true;
        g_seen.opened_ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_asked).count();
        g_seen.title = window.title_get().data() ? window.title_get().data() : "";
        const os::WindowHandle handle = window.handle_get();
        await(
            handle, [] { return false; }, 600);
        window.update_now();
        await(
            handle, [] { return false; }, 200);
        if (auto* preview = editor->preview_get()
                ? dynamic_cast<InterfacePreviewControl*>(editor->preview_get()->control_get())
                : nullptr) {
            g_seen.black_rows = 0;
            for (int32_t number : { 1, 2 })
                if (InterfacePreviewWindow* sample = preview->preview_get(number);
                    sample && sample->has_handle()) {
                    const os::Rect area = os::window_rect_get(sample->handle_get());
                    g_seen.black_rows += black_band_rows(x11_dialog::screen_read(area), area);
                }
        }
        if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"))
            (void)x11_dialog::window_png_write(handle, std::string(folder) + "/interface-editor-opened.png");
        g_seen.escaped = x11_dialog::type(handle, "Esc");
    }

    class X11InterfaceEditorOpenTest : public X11DialogTest {
    protected:
        X11InterfaceEditorOpenTest()
        {
            for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
                const char* value = std::getenv(name);
                saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
                unsetenv(name);
            }
            setenv("HOME", home.path().c_str(), 1);
        }
        ~X11InterfaceEditorOpenTest() override
        {
            for (auto& [name, value] : saved) {
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
            }
        }
        void SetUp() override
        {
            X11DialogTest::SetUp();
            if (HasFatalFailure())
                return;
            editor_settings_start();
            interface_editor_install();
            g_seen = EditorSeen();
            WindowBase::modal_start_hook_set(editor_started, nullptr);
        }
        void TearDown() override
        {
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            editor_settings_stop();
            X11DialogTest::TearDown();
        }
        TestFolder home;
        std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    };

    TEST_F(X11InterfaceEditorOpenTest, TheMenusEditorOpensWithItsCaptionAPreviewAndClosesOnEscape)
    {
        // The menu's item, and the window it opens.
        Menu menu;
        interface_menu_fill(&menu);
        MenuOption* item = nullptr;
        for (int32_t i = 0; i < menu.count() && !item; ++i)
            if (MenuOption* option = menu.option_get(i);
                option->text_get().data() && std::string(option->text_get().data()) == "Interface editor")
                item = option;
        ASSERT_NE(item, nullptr) << "the Interface menu's \"Interface editor\"";
        main_window.gave_up = false;
        main_window.give_up_arm(30000, [this] {
            if (WindowBase* modal = main_window.modal_child_get(); modal && modal != &main_window)
                modal->close(CLOSE_FORCED);
        });
        g_asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(main_window.command(item->command_id, 0));
        main_window.give_up_disarm();
        ASSERT_TRUE(g_seen.started);
        std::printf("the editor took %.0f ms to open\n", g_seen.opened_ms);
        EXPECT_EQ(g_seen.title.rfind("Corvane Configuration", 0), 0u) << g_seen.title;
        EXPECT_EQ(g_seen.black_rows, 0) << "black bands across the sample windows of the Skin page's preview";
        EXPECT_TRUE(g_seen.escaped);
        EXPECT_FALSE(main_window.gave_up) << "the editor stayed open after Escape";
    }

} // namespace

} // namespace x11_interface_editor_open_test
