// The layout of the settings pages on the X server, each opened as a page of the editor is shown (built,
// its values loaded, run): the fields that follow the labels of one page start in one column, and
// nothing is painted in the margin at the top-left corner of the page.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/interface_editor/settings_pages.h"
#include "tests/interface_editor/x11_editor_home.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace x11_settings_page_layout_test {

namespace {

    using x11_dialog::await;

    class StartedPage : public SettingsPage {
    public:
        std::function<void()> on_start;
        void before_modal() override
        {
            if (on_start)
                on_start();
        }
    };

    class X11SettingsPageLayoutTest : public X11EditorHomeTest { };

    // The left edges of the value controls that follow a label on their row.
    std::set<int32_t> field_columns(DialogWindow& page)
    {
        std::set<int32_t> lefts;
        const std::vector<Control*> controls = x11_dialog::arranged(page);
        for (size_t i = 1; i < controls.size(); ++i) {
            const Rect& label = controls[i - 1]->bounds_get();
            const Rect& field = controls[i]->bounds_get();
            if (dynamic_cast<StaticEditbox*>(controls[i - 1]) && settings_control_takes_value(controls[i])
                && label.top < field.bottom && field.top < label.bottom)
                lefts.insert(field.left);
        }
        return lefts;
    }

    TEST_F(X11SettingsPageLayoutTest, EveryPageHasOneFieldColumnAndAnEmptyCorner)
    {
        for (const String& path : settings_page_paths()) {
            SCOPED_TRACE(path.data());
            StartedPage page;
            ASSERT_TRUE(page.page_build(path));
            page.values_load();
            bool checked = false;
            page.on_start = [&] {
                checked = true;
                const std::set<int32_t> lefts = field_columns(page);
                EXPECT_LE(lefts.size(), 1u) << "fields start at " << lefts.size() << " different x";
                // The corner lies in the page's margin: the window's background alone, once painted.
                const os::WindowHandle handle = page.handle_get();
                const int32_t margin = x11_dialog::arranged(page).front()->bounds_get().left;
                ASSERT_GE(margin, 3);
                const os::Rect corner
                    = x11_dialog::screen_rect_of(handle, Rect(0, 0, margin - 1, margin - 1));
                const os::Rect client = x11_dialog::client_screen_rect(handle);
                EXPECT_TRUE(
                    await(handle, [&] { return x11_dialog::screen_read(client).colours_in(client) > 2; }));
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(client);
                EXPECT_EQ(image.colours_in(corner), 1u) << "something is painted at the corner";
                page.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(page.run_modal(&main_window, path), DIALOG_RESULT_CANCEL);
            EXPECT_TRUE(checked);
        }
    }

} // namespace

} // namespace x11_settings_page_layout_test
