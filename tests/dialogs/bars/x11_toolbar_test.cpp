// The toolbar on an X server of its own at 96 and 144 dpi (Xft.dpi): its items, pictures and labels
// grow with the screen's resolution, read back from the screen's pixels, and a click on an item still
// reaches the owner.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/bars/toolbar_window.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/gdi.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_dpi_display.h"
#include "tests/controls/x11_window_png.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace x11_toolbar_test {

namespace {

    using x11_dialog::await;

    // The picture's red on the screen (0x00RRGGBB), allowing for the smoothing of a scaled picture.
    bool is_picture_red(uint32_t pixel)
    {
        return ((pixel >> 16) & 0xFF) >= 0xF0 && ((pixel >> 8) & 0xFF) <= 0x10 && (pixel & 0xFF) <= 0x10;
    }

    std::shared_ptr<CommandImage> red_picture()
    {
        DibBitmap bitmap;
        EXPECT_TRUE(bitmap.create(16, 16, 24));
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                EXPECT_TRUE(bitmap.pixel_set(x, y, 0x0000FF)); // 0x00BBGGRR
        auto image = std::make_shared<CommandImage>();
        image->bitmap_set(bitmap);
        return image;
    }

    bool is_dark(uint32_t pixel)
    {
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 110;
    }

    // The number of rows of the part holding at least one pixel that passes the test.
    template <typename Test> int32_t rows_with(const x11_dialog::ScreenImage& image, os::Rect part, Test test)
    {
        int32_t rows = 0;
        for (int32_t y = std::max(part.top, image.rect.top); y < std::min(part.bottom, image.rect.bottom);
             ++y)
            for (int32_t x = std::max(part.left, image.rect.left); x < std::min(part.right, image.rect.right);
                 ++x)
                if (test(image.at(x, y))) {
                    ++rows;
                    break;
                }
        return rows;
    }

    // The toolbar's owner, which hears the toolbar's commands.
    class OwnerWindow : public Window {
    public:
        std::vector<int32_t> commands;
        bool command(int32_t id, os::LParam argument) override
        {
            commands.push_back(id);
            return Window::command(id, argument);
        }
    };

    // The window layer on a private Xvfb whose Xft.dpi is the test's parameter; DISPLAY names that
    // server while the test runs.
    class X11ToolbarTest : public X11DialogTest, public ::testing::WithParamInterface<int> {
    protected:
        void SetUp() override
        {
            if (!m_display.available())
                GTEST_SKIP() << "no Xvfb to start";
            ASSERT_TRUE(m_display.enter(GetParam()));
            X11DialogTest::SetUp();
        }
        void TearDown() override
        {
            if (!m_display.available())
                return;
            if (toolbar.has_handle())
                toolbar.handle_destroy();
            if (owner.has_handle())
                owner.handle_destroy();
            X11DialogTest::TearDown();
            m_display.leave();
        }

        x11_dialog::DpiDisplay m_display;
        OwnerWindow owner;
        ToolbarWindow toolbar;
    };

    TEST_P(X11ToolbarTest, ItemsPicturesAndLabelsGrowWithTheScreensResolution)
    {
        const int dpi = GetParam();
        ASSERT_EQ(os::screen_dpi_get(), dpi) << getenv("DISPLAY") << " server " << m_display.name();
        const double em = em_pixels_exact_get(1.0, nullptr); // the control font's size in pixels
        Toolbar& bar = toolbar.toolbar();
        for (const char* caption : { "Play", "Stop", "Help" })
            ASSERT_NE(bar.button_add(red_picture(), 2001 + int32_t(bar.item_count()), 0, caption, caption, 0),
                nullptr);
        bar.checkbox_add("Shuffle", 2010, "Shuffle", "Shuffle", 0);
        ASSERT_NE(bar.button_add_glyph(GLYPH_ARROW_RIGHT, 2011, 0, "Next", "Next", 0), nullptr);
        bar.slider_add(12.0, "Volume", "Volume", 0);
        bar.appearance_set(1);
        ASSERT_TRUE(plain_window_create(owner, u"Toolbar owner", { 40, 40 }, { 900, 300 }));
        ASSERT_TRUE(toolbar.attach(&owner, 0));
        ASSERT_GT(toolbar.place(owner.client_size_get().width), 0);
        const os::WindowHandle handle = toolbar.handle_get();

        // Labelled items are 2.1 control-font sizes times 1.25 high (the default "ToolbarHeight").
        EXPECT_NEAR(bar.item_height(), 2.625 * em + 2, 1.0);
        const ToolItem& play = *bar.item_at(0);
        const Rect r = play.rect;
        const os::Rect on_screen = x11_dialog::screen_rect_of(handle, r);
        auto red_rows = [&](const x11_dialog::ScreenImage& image) {
            return rows_with(image, image.rect, is_picture_red);
        };
        x11_dialog::ScreenImage image;
        ASSERT_TRUE(await(
            handle,
            [&] {
                image = x11_dialog::screen_read(on_screen);
                return image.width() > 0 && red_rows(image) > 0;
            },
            20000))
            << "the picture is not drawn";

        // The picture fills the upper three quarters of the button: well over a control-font size.
        const int32_t picture = red_rows(image);
        EXPECT_GE(picture, int32_t(1.5 * em)) << "picture " << picture << " px, control font " << em << " px";
        // The label below it is written in letters of a readable size ("Play": from the top of the P and
        // l to the foot of the y, about nine tenths of the font's height).
        int32_t picture_bottom = on_screen.top;
        for (int32_t y = on_screen.top; y < on_screen.bottom; ++y)
            for (int32_t x = on_screen.left; x < on_screen.right; ++x)
                if (is_picture_red(image.at(x, y)))
                    picture_bottom = y + 1;
        const os::Rect label { on_screen.left, picture_bottom, on_screen.right, on_screen.bottom };
        const int32_t letters = rows_with(image, label, is_dark);
        EXPECT_GE(letters, int32_t(0.45 * em))
            << "label letters " << letters << " px, control font " << em << " px";
        EXPECT_LE(letters, int32_t(std::ceil(em)));
        // In points the label keeps its size whatever the resolution.
        EXPECT_GE(letters * 72.0 / dpi, 0.45 * control_font_size_get());

        // The check box stands inside the toolbar, beside the buttons.
        const ToolItem& shuffle = *bar.item_at(3);
        EXPECT_GT(shuffle.rect.left, bar.item_at(2)->rect.right);
        EXPECT_LE(shuffle.rect.bottom, bar.toolbar_height());
        // It is as wide as its box and caption in its own font ("Shuffl|e" under the next item before).
        ASSERT_NE(shuffle.control, nullptr);
        EXPECT_GE(shuffle.rect.width(), shuffle.control->width_preferred_get()) << "the caption is cut";

        // The glyph button shows its arrow in the text colour (dark) in the picture's place; the slider
        // lies along the toolbar.
        const ToolItem& next = *bar.item_at(4);
        const os::Rect next_on_screen = x11_dialog::screen_rect_of(handle, next.rect);
        const x11_dialog::ScreenImage next_image = x11_dialog::screen_read(next_on_screen);
        const os::Rect next_picture { next_on_screen.left, next_on_screen.top, next_on_screen.right,
            next_on_screen.top + (next_on_screen.bottom - next_on_screen.top) * 3 / 4 };
        EXPECT_GE(rows_with(next_image, next_picture, is_dark), int32_t(0.5 * em)) << "the glyph is drawn";
        const Rect volume = bar.item_at(5)->rect;
        EXPECT_GT(volume.width(), 3 * volume.height());
        EXPECT_FALSE(static_cast<ScrollbarControl*>(bar.item_at(5)->control.get())->vertical_is());

        os::window_update(handle);
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(
                handle, std::string(shot) + ".toolbar-" + std::to_string(dpi) + "dpi.png");

        // A click on Stop reaches the owner as its command.
        const Rect stop = bar.item_at(1)->rect;
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2 })));
        EXPECT_TRUE(await(
            handle, [&] { return std::count(owner.commands.begin(), owner.commands.end(), 2002) == 1; },
            20000));
    }

    // A drop-down on the toolbar looks like one once it has entries: its list button is drawn at its right
    // end, with the arrow in it, whether the entries came before the toolbar was shown or after. Without
    // entries it is a plain field.
    TEST_P(X11ToolbarTest, ADropDownWithEntriesShowsItsListButton)
    {
        Toolbar& bar = toolbar.toolbar();
        auto combo_add = [&](int32_t command, const char* caption) {
            ToolItem* item = bar.combobox_add(8.0, command, caption, caption, 0);
            return item ? dynamic_cast<ComboboxControl*>(item->control.get()) : nullptr;
        };
        ComboboxControl* before = combo_add(2020, "View");
        ComboboxControl* after = combo_add(2021, "Sort");
        ComboboxControl* empty = combo_add(2022, "Scale");
        ASSERT_TRUE(before && after && empty);
        auto entries_add = [](ComboboxControl& combo) {
            int32_t id = 0;
            for (const char* name : { "Songs", "Albums", "Artists" })
                ASSERT_NE(combo.entry_add(String(name), ++id, String(), 0), nullptr);
            (void)combo.text_set("Songs");
        };
        entries_add(*before);
        ASSERT_TRUE(plain_window_create(owner, u"Toolbar owner", { 40, 40 }, { 900, 300 }));
        ASSERT_TRUE(toolbar.attach(&owner, 0));
        ASSERT_GT(toolbar.place(owner.client_size_get().width), 0);
        toolbar.show_all();
        entries_add(*after);
        const os::WindowHandle handle = toolbar.handle_get();
        os::window_update(handle);

        const double em = em_pixels_exact_get(1.0, nullptr);
        for (ComboboxControl* combo : { before, after }) {
            SCOPED_TRACE(combo == before ? "entries before" : "entries after");
            const ButtonControl& button = combo->drop_button_get();
            ASSERT_TRUE(button.visible_get());
            const Rect field = combo->bounds_get(), b = button.bounds_get();
            EXPECT_GT(b.width(), 0.5 * em);
            EXPECT_LE(std::abs(b.right - field.right), 4) << "at the field's right end";
            const os::Rect on_screen = x11_dialog::screen_rect_of(handle, b);
            // The middle of the button, clear of its frame.
            const int32_t w = on_screen.right - on_screen.left, h = on_screen.bottom - on_screen.top;
            const os::Rect middle { on_screen.left + w / 4, on_screen.top + h / 5, on_screen.right - w / 4,
                on_screen.bottom - h / 5 };
            x11_dialog::ScreenImage image;
            EXPECT_TRUE(await(
                handle,
                [&] {
                    image = x11_dialog::screen_read(on_screen);
                    // A dark arrow on the button's light face (an unpainted window is dark all over).
                    return image.width() > 0 && rows_with(image, middle, is_dark) >= int32_t(0.2 * em)
                        && rows_with(image, middle, [](uint32_t p) { return !is_dark(p); }) > 0;
                },
                5000))
                << "no arrow drawn in the list button";
        }
        EXPECT_FALSE(empty->drop_button_get().visible_get());
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(
                handle, std::string(shot) + ".toolbar-combo-" + std::to_string(GetParam()) + "dpi.png");
    }

    INSTANTIATE_TEST_SUITE_P(Dpi, X11ToolbarTest, ::testing::Values(96, 144),
        [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

} // namespace

} // namespace x11_toolbar_test
