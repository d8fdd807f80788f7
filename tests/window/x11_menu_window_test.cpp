// The popup menu window on the X server: a real popup driven by posted keys and a click returns the
// chosen option, and a popup opened in the corner of the screen stays inside the monitor's work area.

#include "framework/window/menu_window.h"
#include "tests/window/window_fixture.h"
#include "tests/window/x11_window_fixture.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace x11_dialog {
// Declared by hand, so it must be kept in step with its definition. It returns one value per
// pixel, row by row from the top, which the index arithmetic below relies on.
std::vector<uint32_t> screen_pixels_read(os::Rect rect);
}

namespace x11_menu_window_test {

namespace {

    // Lets a test act while a menu is open: menu_popup returns only once the menu has ended, so
    // input has to be queued from this callback.
    class Owner : public WindowBase {
    public:
        std::function<void(MenuWindow&)> on_shown;
        void menu_shown(MenuWindow* window) override
        {
            // Submenus have a parent menu and are passed over, so the hook runs for the top popup
            // only.
            if (on_shown && !window->parent_menu_get())
                on_shown(*window);
        }
    };

    class X11MenuWindowTest : public X11WindowLayerTest {
    protected:
        void SetUp() override
        {
            X11WindowLayerTest::SetUp();
            ASSERT_TRUE(plain_window_create(owner, u"Menu owner", { 80, 80 }, { 300, 200 }));
            // Positions and command ids differ: Open is at index 0, the separator at 1, the
            // disabled Save at 2, Save As (id 3) at 3 and Exit (id 4) at 4.
            menu.option_add("&Open", 1, nullptr, 0);
            menu.separator_add();
            menu.option_add("&Save", 2, nullptr, MENU_OPTION_DISABLED);
            menu.option_add("Save &As", 3, nullptr, 0);
            menu.option_add("E&xit", 4, nullptr, 0);
        }
        void TearDown() override
        {
            (void)owner.close(CLOSE_FORCED);
            X11WindowLayerTest::TearDown();
        }
        Owner owner;
        Menu menu;
    };

    TEST_F(X11MenuWindowTest, PostedKeysAndAClickChooseOnARealPopup)
    {
        owner.on_shown = [&](MenuWindow&) {
            // Posted, not sent, so the keys wait in the queue until the menu's loop reads them.
            // They go to the owner's window and still drive the menu. From Open, the first Down
            // passes the separator and the disabled Save to reach Save As, and the second reaches
            // Exit, id 4.
            for (uint32_t key : { os::VK_DOWN, os::VK_DOWN, os::VK_RETURN })
                os::message_post(owner.handle_get(), os::WM_KEYDOWN, key, 0);
        };
        Point at { 200, 200 };
        MenuOption* chosen = owner.menu_popup(&at, Rect(), &menu, 0, nullptr);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->command_id, 4);

        owner.on_shown = [&](MenuWindow& window) {
            // Index 3 is Save As. The click goes to the menu's own window, in its client
            // coordinates, at the middle of the row; the button's release alone is enough to
            // choose.
            Rect row = window.option_rect_get(3);
            os::message_post(window.handle_get(), os::WM_LBUTTONUP, 0,
                point_lparam((row.left + row.right) / 2, (row.top + row.bottom) / 2));
        };
        chosen = owner.menu_popup(&at, Rect(), &menu, 0, nullptr);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->command_id, 3);
    }

    TEST_F(X11MenuWindowTest, APopupInTheCornerStaysInsideTheWorkArea)
    {
        const Rect screen = primary_monitor_rect();
        const Rect work = monitor_work_rect_for(screen);
        os::Rect shown {};
        owner.on_shown = [&](MenuWindow& window) {
            // Taken while the popup is open, because its window can't be asked once menu_popup has
            // returned. Escape then ends the menu without a choice, hence the null result.
            shown = os::window_rect_get(window.handle_get());
            os::message_post(owner.handle_get(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
        };
        // The last pixel of the screen, as right and bottom lie one past it. A menu opened down
        // and to the right from here would leave the screen, so it has to be moved.
        Point corner { screen.right - 1, screen.bottom - 1 };
        EXPECT_EQ(owner.menu_popup(&corner, Rect(), &menu, MENU_POPUP_ANCHOR_MONITOR, nullptr), nullptr);
        EXPECT_GE(shown.left, work.left);
        EXPECT_GE(shown.top, work.top);
        EXPECT_LE(shown.right, work.right + 1);
        EXPECT_LE(shown.bottom, work.bottom + 1);
        // Guards the checks above: if the hook never ran, `shown` would still be all zeros and
        // could pass them on a work area that starts at 0.
        EXPECT_GT(shown.right - shown.left, 10);
    }

    // The highlighted option's band holds its whole text, with room to spare on both sides, for a short
    // option and for the menu's longest.
    TEST_F(X11MenuWindowTest, TheHighlightHoldsTheOptionsWholeText)
    {
        Menu songs;
        songs.option_add("&Open", 1, nullptr, 0);
        songs.option_add("Add the Songs of This &Folder to the Playlist", 2, nullptr, 0);
        songs.option_add("&Remove", 3, nullptr, 0);
        // The owner shown and painted first, so that it stands under the popups.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            messages_pump();
        int32_t checked = 0;
        // Index 1 is the longest option and index 2 a short one, each with a popup of its own.
        for (int32_t index : { 1, 2 }) {
            SCOPED_TRACE(index);
            owner.on_shown = [&](MenuWindow& window) {
                // Counted so that the end of the test can tell that the checks really ran for both
                // options.
                ++checked;
                os::WindowHandle const handle = window.handle_get();
                ASSERT_TRUE(window.current_set(index));
                // The pixels are read from the real screen, so the new highlight gets time to be
                // painted there first.
                auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                while (std::chrono::steady_clock::now() < until)
                    messages_pump();
                Rect const row = window.option_rect_get(index);
                os::Point const origin = os::window_client_to_screen(handle, os::Point { 0, 0 });
                // The row in screen coordinates, without its top two lines and its last one: with
                // the origin at y 200 and a row from 20 to 40, the band runs from 222 to 239, 17
                // lines.
                os::Rect const band { origin.x + row.left, origin.y + row.top + 2, origin.x + row.right + 1,
                    origin.y + row.bottom - 1 };
                int32_t const width = band.right - band.left, height = band.bottom - band.top;
                std::vector<uint32_t> const pixels = x11_dialog::screen_pixels_read(band);
                ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
                std::map<uint32_t, int32_t> counts;
                for (uint32_t p : pixels)
                    counts[p]++;
                // The commonest colour is taken as the highlight, as the fill covers more pixels
                // than the text. Looking up colour 0 may add it to the map during the loop, which
                // leaves a std::map's iterators valid. On a tie the smaller value stays.
                uint32_t highlight = 0;
                for (auto const& [colour, count] : counts)
                    if (count > counts[highlight])
                        highlight = colour;
                // Sum of the differences of the three colour channels, from 0 to 765. With the
                // limit of 150 below, a shift of 40 in each channel (120) still counts as
                // background, and one of 60 (180) as ink.
                auto apart = [](uint32_t a, uint32_t b) {
                    return std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF))
                        + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF))
                        + std::abs(int(a & 0xFF) - int(b & 0xFF));
                };
                // The band's own colour runs from its left to its right end along its middle line; the
                // text's ink lies between, clear of both ends (the frame of the keyboard's row left out).
                int32_t const middle = height / 2;
                // Both ranges start out empty, left at `width` and right at -1, so the first hit
                // sets both ends. If no ink is found, right stays below left, which the ASSERT
                // below catches.
                int32_t fill_left = width, fill_right = -1, ink_left = width, ink_right = -1;
                for (int32_t x = 0; x < width; ++x)
                    if (pixels[size_t(middle) * size_t(width) + size_t(x)] == highlight) {
                        // Only the outermost matches count, so text that interrupts the fill on
                        // this line does no harm.
                        fill_left = std::min(fill_left, x);
                        fill_right = std::max(fill_right, x);
                    }
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 2; x < width - 2; ++x)
                        if (apart(pixels[size_t(y) * size_t(width) + size_t(x)], highlight) >= 150) {
                            ink_left = std::min(ink_left, x);
                            ink_right = std::max(ink_right, x);
                        }
                ASSERT_GE(ink_right, ink_left) << "the option's text shows";
                // Both ends allow two pixels that are not fill: in a band 100 wide the fill must
                // start by column 2 and reach at least column 97.
                EXPECT_LE(fill_left, 2);
                EXPECT_GE(fill_right, width - 3);
                int32_t const margin = 2;
                EXPECT_GE(ink_left - fill_left, margin) << "room before the text";
                EXPECT_GE(fill_right - ink_right, margin)
                    << "room after the text: ink to " << ink_right << ", band to " << fill_right;
                // Without this Escape the popup would stay open and menu_popup would not return.
                os::message_post(owner.handle_get(), os::WM_KEYDOWN, os::VK_ESCAPE, 0);
            };
            Point at { 200, 200 };
            EXPECT_EQ(owner.menu_popup(&at, Rect(), &songs, 0, nullptr), nullptr);
        }
        EXPECT_EQ(checked, 2);
    }

} // namespace

} // namespace x11_menu_window_test
