// The layout of the settings pages on the X server, each opened as a page of the editor is shown (built,
// its values loaded, run): the fields that follow the labels of one page start in one column; a slider
// shows where its value lies; a setting kept in thousandths and reset by a load shows its default.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/scrollbar.h"
#include "framework/interface_editor/settings_pages.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "tests/interface_editor/x11_editor_home.h"
#include "tests/interface_editor/x11_started_page.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace x11_settings_page_layout_test {

namespace {

    using x11_dialog::await;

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

    TEST_F(X11SettingsPageLayoutTest, EveryPageHasOneFieldColumn)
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
                page.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(page.run_modal(&main_window, path), DIALOG_RESULT_CANCEL);
            EXPECT_TRUE(checked);
        }
    }

    // The caret width is kept as a fraction and shown by a slider from 0 to 100: at its least and at its
    // greatest value the slider looks different on the screen.
    TEST_F(X11SettingsPageLayoutTest, ASliderShowsWhereItsValueLies)
    {
        constexpr int32_t CARET_WIDTH = 101;
        Corvane_Setting* setting = setting_get(CARET_WIDTH);
        ASSERT_NE(setting, nullptr);
        std::vector<std::vector<uint32_t>> pictures;
        for (const double value : { 0.0, 1.0 }) {
            setting->current = Var(value);
            StartedPage page;
            ASSERT_TRUE(page.page_build(String(setting->page)));
            page.values_load();
            auto* slider = dynamic_cast<ScrollbarControl*>(page.setting_control_get(CARET_WIDTH));
            ASSERT_NE(slider, nullptr);
            page.on_start = [&] {
                const os::WindowHandle handle = page.handle_get();
                const os::Rect shown = x11_dialog::screen_rect_of(handle, slider->bounds_get());
                EXPECT_TRUE(
                    await(handle, [&] { return x11_dialog::screen_read(shown).colours_in(shown) > 2; }));
                pictures.push_back(x11_dialog::screen_read(shown).pixels);
                page.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(page.run_modal(&main_window, String(setting->page)), DIALOG_RESULT_CANCEL);
        }
        setting->current = Var();
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_NE(pictures[0], pictures[1]) << "the slider looks the same at 0 and at 100";
    }

    // Settings put in force by a load that resets what the document lacks, as at start-up: the DNS
    // timeout field shows its 30 seconds.
    TEST_F(X11SettingsPageLayoutTest, ASettingResetByALoadShowsItsDefault)
    {
        constexpr int32_t DNS_TIMEOUT = 48;
        INI_File empty;
        settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
        const Corvane_Setting* setting = setting_get(DNS_TIMEOUT);
        StartedPage page;
        ASSERT_TRUE(page.page_build(String(setting->page)));
        page.values_load();
        auto* field = dynamic_cast<EditboxControl*>(page.setting_control_get(DNS_TIMEOUT));
        ASSERT_NE(field, nullptr);
        bool checked = false;
        page.on_start = [&] {
            checked = true;
            EXPECT_EQ(std::string(field->text_get().data()), "30");
            const os::WindowHandle handle = page.handle_get();
            const os::Rect shown = x11_dialog::screen_rect_of(handle, field->bounds_get());
            EXPECT_TRUE(await(handle, [&] { return x11_dialog::screen_read(shown).colours_in(shown) > 2; }))
                << "the field shows its text";
            page.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(page.run_modal(&main_window, String(setting->page)), DIALOG_RESULT_CANCEL);
        EXPECT_TRUE(checked);
    }

} // namespace

} // namespace x11_settings_page_layout_test
