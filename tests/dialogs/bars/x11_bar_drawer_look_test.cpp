// The bar drawer on an X server of its own at 96 and 144 dpi (Xft.dpi) under each stock skin, read back
// from the screen: a dialog asked for a small size grows until its check boxes and its tabs show
// whole, and the open tab stands out from the others. A control of a fixed font follows a live change
// of the resolution.

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/drawing/interface_colors.h"
#include "framework/os/drawing/gdi.h"
#include "framework/platform/folders.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/os/x11_private_server.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace x11_bar_drawer_look_test {

namespace {

    using x11_dialog::await;
    using x11_dialog::ScreenImage;

    constexpr int32_t AWAIT_MS = 20000;

    int distance(uint32_t a, uint32_t b)
    {
        return std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF))
            + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) + std::abs(int(a & 0xFF) - int(b & 0xFF));
    }

    // The window layer on a private Xvfb 1920 x 1080 at a resolution of the test's; DISPLAY names that
    // server while the test runs.
    class X11PrivateDisplayTest : public X11DialogTest {
    protected:
        // False (and the test skipped) without an Xvfb.
        bool display_open(int dpi)
        {
            if (m_server.name().empty()
                || !x11_dialog::display_resources_set(
                    m_server.name(), "Xft.dpi:\t" + std::to_string(dpi) + "\n"))
                return false;
            if (const char* display_name = std::getenv("DISPLAY"))
                m_display_before = display_name;
            setenv("DISPLAY", m_server.name().c_str(), 1);
            X11DialogTest::SetUp();
            return true;
        }
        void TearDown() override
        {
            if (m_server.name().empty())
                return;
            X11DialogTest::TearDown();
            if (m_display_before)
                setenv("DISPLAY", m_display_before->c_str(), 1);
            os::screen_dpi_set(96);
        }
        x11_test::PrivateServer m_server { "1920x1080x24" };
        std::optional<std::string> m_display_before;
    };

    class X11BarDrawerLookTest : public X11PrivateDisplayTest,
                                 public ::testing::WithParamInterface<std::tuple<int, const char*>> {
    protected:
        void SetUp() override
        {
            if (!display_open(std::get<0>(GetParam())))
                GTEST_SKIP() << "no Xvfb to start";
            if (HasFatalFailure())
                return;
            shared_data_directory_set(String(TEMBROLA_SKIN_SET_DIR));
            skin_colors_install();
            ASSERT_TRUE(skin_apply_by_name(String(std::get<1>(GetParam()))));
        }
    };

    // The right-most column of the part holding a pixel far from the background; part.left - 1 for none.
    int32_t ink_right(const ScreenImage& image, os::Rect part, uint32_t background)
    {
        int32_t right = part.left - 1;
        for (int32_t y = std::max(part.top, image.rect.top); y < std::min(part.bottom, image.rect.bottom);
             ++y)
            for (int32_t x = std::max(part.left, image.rect.left); x < std::min(part.right, image.rect.right);
                 ++x)
                if (distance(image.at(x, y), background) > 150)
                    right = std::max(right, x);
        return right;
    }

    // How far the average colour of a tab's sides (its outer tenth on either side, between a quarter
    // from the top and from the bottom, where neither the caption nor the bar's frame runs) lies from
    // the bar's colour.
    int tab_sides_distance(const ScreenImage& image, os::Rect tab, uint32_t bar)
    {
        const int32_t side = std::max(2, (tab.right - tab.left) / 10);
        const int32_t quarter = (tab.bottom - tab.top) / 4;
        int64_t sum[3] = {};
        int64_t count = 0;
        for (int32_t y = tab.top + quarter; y < tab.bottom - quarter; ++y)
            for (int32_t x = tab.left; x < tab.right; ++x)
                if (x < tab.left + side || x >= tab.right - side) {
                    const uint32_t p = image.at(x, y);
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                    ++count;
                }
        if (count == 0)
            return 0;
        const uint32_t average
            = (uint32_t(sum[0] / count) << 16) | (uint32_t(sum[1] / count) << 8) | uint32_t(sum[2] / count);
        return distance(average, bar);
    }

    // The gallery's bar drawer: nine folders of two check boxes each in a dialog asked for 40 x 14
    // control-font sizes, smaller than its content at either resolution.
    TEST_P(X11BarDrawerLookTest, ASmallDialogGrowsToItsContentAndTheOpenTabStandsOut)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.text_add(ROW_NEW, String("Options of the party playlist"));
        BarDrawerControl* bar = builder.bar_begin(ROW_NEW);
        bar->separators = true;
        std::vector<CheckboxControl*> boxes;
        for (const char* name : { "Songs", "Details", "Repetition", "Keystroke", "Remote", "Commercials",
                 "Playlist", "Statistics", "Ratings" }) {
            builder.folder_begin(String(name));
            boxes.push_back(builder.checkbox_add(ROW_NEW, String("Shuffle the songs of this folder")));
            boxes.push_back(builder.checkbox_add(ROW_NEW, String("Skip bad recordings")));
        }
        builder.bar_end();
        builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        dialog.size_default_set(40, 14);

        const std::string picture
            = "bar_drawer_" + std::to_string(std::get<0>(GetParam())) + "_" + std::get<1>(GetParam());
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const Rect b = boxes[0]->bounds_get();
                    return os::window_is_visible(handle) && b.width() >= boxes[0]->width_preferred_get()
                        && !bar->overflow_get();
                },
                AWAIT_MS))
                << "check box " << x11_dialog::describe(boxes[0]->bounds_get()) << " wants "
                << boxes[0]->width_preferred_get() << "; the tabs overflow: " << bar->overflow_get();
            x11_dialog::await(
                handle, [] { return false; }, 300);
            dialog.update_now();
            x11_dialog::await(
                handle, [] { return false; }, 100);
            const ScreenImage screen = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            ASSERT_GT(screen.width(), 0);
            if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"))
                (void)x11_dialog::screen_png_write(screen.rect, std::string(folder) + "/" + picture + ".png");

            // The open folder's check boxes lie inside its panel, their captions end on background.
            const Rect panel = bar->folder_get(0)->panel->bounds_get();
            for (CheckboxControl* box : { boxes[0], boxes[1] }) {
                const Rect b = box->bounds_get();
                EXPECT_LE(b.right, panel.right)
                    << x11_dialog::describe(b) << " in " << x11_dialog::describe(panel);
                const os::Rect r = x11_dialog::screen_rect_of(handle, b);
                const uint32_t background = screen.dominant(r);
                const int32_t ink = ink_right(screen, r, background);
                EXPECT_LT(ink, r.right - 2)
                    << "the caption of " << box->text_get().data() << " runs to its edge";
            }

            // Every tab shows: the open one marked apart from the bar, the others in the bar's colour.
            const Rect area = bar->tab_area_get();
            ASSERT_LE(bar->folder_get(bar->folder_count() - 1)->tab.rect.right, area.right);
            const uint32_t bar_colour
                = screen.dominant(x11_dialog::screen_rect_of(handle, bar->folder_get(1)->tab.rect));
            for (int32_t i = 0; i < bar->folder_count(); ++i) {
                const int apart = tab_sides_distance(
                    screen, x11_dialog::screen_rect_of(handle, bar->folder_get(i)->tab.rect), bar_colour);
                if (i == bar->current_get())
                    EXPECT_GE(apart, 90) << "the open tab hardly differs from the bar";
                else
                    EXPECT_LT(apart, 30) << "tab " << i << " looks marked";
            }
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        (void)dialog.run_modal(&main_window, String("Bar Drawer"));
        EXPECT_FALSE(dialog.gave_up);
    }

    INSTANTIATE_TEST_SUITE_P(ResolutionsAndSkins, X11BarDrawerLookTest,
        ::testing::Combine(
            ::testing::Values(96, 144), ::testing::Values("Hyperborean", "Linen", "Nocturne")));

    class X11FixedFontTest : public X11PrivateDisplayTest {
    protected:
        void SetUp() override
        {
            if (!display_open(96))
                GTEST_SKIP() << "no Xvfb to start";
        }
    };

    // The height of the control's font measured where its window measures now.
    int32_t font_height_now(Control& control)
    {
        FontSpec spec;
        control.font_spec_get(spec);
        return control.window_get()->measuring_canvas_get().font_height_get(spec);
    }

    // A divider keeps its font fixed; over a change to 144 dpi and back its line height follows the
    // resolution as the other controls' do.
    TEST_F(X11FixedFontTest, AFixedFontFollowsALiveChangeOfResolution)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        Control* label = builder.text_add(ROW_NEW, String("Playlist"));
        auto* divider = new DividerControl();
        builder.control_add(divider, ROW_NEW);
        builder.ok_button_add(ROW_NEW);
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            ASSERT_TRUE(divider->state_has(control_state::FONT_FIXED));
            const int32_t before = divider->line_height_get();
            ASSERT_EQ(before, font_height_now(*divider));
            for (const int dpi : { 144, 96 }) {
                const int32_t label_then = label->line_height_get();
                ASSERT_TRUE(x11_dialog::display_resources_set(
                    m_server.name(), "Xft.dpi:\t" + std::to_string(dpi) + "\n"));
                ASSERT_TRUE(await(
                    handle,
                    [&] { return os::screen_dpi_get() == dpi && label->line_height_get() != label_then; },
                    AWAIT_MS))
                    << "the window did not take " << dpi << " dpi";
                EXPECT_EQ(divider->line_height_get(), font_height_now(*divider)) << "at " << dpi << " dpi";
                if (dpi == 144) {
                    EXPECT_GT(divider->line_height_get(), before);
                }
            }
            EXPECT_EQ(divider->line_height_get(), before);
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        (void)dialog.run_modal(&main_window, String("Fixed Font"));
        EXPECT_FALSE(dialog.gave_up);
    }

} // namespace

} // namespace x11_bar_drawer_look_test
