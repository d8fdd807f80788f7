// The window icon and the icons in the notification area on the headless screen: both icon sizes,
// minimising to the tray and the mouse on its icon, tips and ids, animations on their timer, and a
// desktop without a notification area.

#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/os/window/notify_icon.h"
#include "framework/persistence/framework_folders.h"
#include "framework/window/window_tray.h"
#include "tests/window/placement_fixture.h"

namespace window_tray_test {

using namespace placement_test;

namespace {

    // ---- Icons ----

    DibBitmap opaque_bitmap(int32_t side, uint32_t rgb)
    {
        // Filled with one colour throughout, so a test can read one pixel of an icon and know
        // which image it came from.
        DibBitmap b;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return the bitmap.
        EXPECT_TRUE(b.create(side, side, 24));
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                b.pixel_set(x, y, rgb);
        return b;
    }

    class Icons : public Placement {
    protected:
        void SetUp() override
        {
            Placement::SetUp();
            // The low byte is red here: 0x0000FF is red and 0xFF0000 blue. Green is the same
            // number in either byte order, so the pixel checks below compare against green. The
            // side of 48 is neither of the icon sizes 16 and 32, so neither icon can be a plain
            // copy of the bitmap.
            red.bitmap_set(opaque_bitmap(48, 0x0000FF));
            green.bitmap_set(opaque_bitmap(48, 0x00FF00));
            blue.bitmap_set(opaque_bitmap(48, 0xFF0000));
        }
        // Each call returns a new list by value, so a test calls it again after every change
        // instead of keeping an old one.
        std::vector<os::NotifyIconData> icons() { return os::notify_icons_get(); }

        // The window is handed the addresses of these images, so they are members that last for
        // the whole test body.
        CommandImage red, green, blue;
    };

    TEST_F(Icons, TheWindowIconIsSetAtBothSizes)
    {
        // Set before the window exists: given to it as it is made.
        window.icon_set(&green);
        open();
        // The flag true asks for the large icon. at(0) throws if there are no pixels, so a missing
        // icon fails the test instead of reading past the end. The mask drops the alpha byte.
        EXPECT_EQ(os::window_icon_get(window.handle_get(), true).pixels.at(0) & 0xFFFFFF, 0x00FF00u);
        window.icon_set(&red);
        EXPECT_EQ(window.icon_kind_get(), 3);
        os::IconImage small = os::window_icon_get(window.handle_get(), false);
        os::IconImage large = os::window_icon_get(window.handle_get(), true);
        EXPECT_EQ(small.width, 16);
        EXPECT_EQ(large.width, 32);
        ASSERT_FALSE(large.is_empty());
        // The source bitmap has 24 bits and so no alpha; the full 0xFF in the top byte has to come
        // from the conversion to an icon.
        EXPECT_EQ(large.pixels[0] >> 24, 0xFFu);
        CommandImage empty;
        // An image without a bitmap takes the icon away again: the kind goes from 3 back to 0.
        window.icon_set(&empty);
        EXPECT_EQ(window.icon_kind_get(), 0);
    }

    TEST_F(Icons, MinimisingToTheTrayAndTheMouseOnTheIcon)
    {
        open();
        window.tray_image_set(&red);
        window.minimize_to_tray_set(true);
        ASSERT_TRUE(window.minimize_set(true, SHOW_FLAG_QUIET));
        messages_pump();
        ASSERT_EQ(icons().size(), 1u);
        // The id is unsigned with all bits set, which reads as -1 after the cast. The simulated
        // mouse calls below must pass the same uint32_t(-1) to reach this icon.
        EXPECT_EQ(int32_t(icons()[0].id), -1);
        EXPECT_EQ(icons()[0].callback_message, tray_message_get());
        EXPECT_FALSE(icons()[0].icon.is_empty());
        EXPECT_FALSE(os::window_is_visible(window.handle_get()));

        // A new tray image shows at once.
        window.tray_image_set(&green);
        ASSERT_EQ(icons().size(), 1u);
        EXPECT_EQ(icons()[0].icon.pixels[0] & 0xFFFFFF, 0x00FF00u);

        // Right button with Ctrl held: nothing; without: the window menu.
        ASSERT_TRUE(os::input_key_send(os::VK_CONTROL, false));
        messages_pump();
        ASSERT_TRUE(os::notify_icon_mouse_simulate(window.handle_get(), uint32_t(-1), os::WM_RBUTTONUP));
        messages_pump();
        EXPECT_TRUE(window.log.empty());
        ASSERT_TRUE(os::input_key_send(os::VK_CONTROL, true));
        messages_pump();
        ASSERT_TRUE(os::notify_icon_mouse_simulate(window.handle_get(), uint32_t(-1), os::WM_RBUTTONUP));
        messages_pump();
        // Exactly one entry, so the click with Ctrl held has not opened the menu late either.
        EXPECT_EQ(window.log, (std::vector<std::string> { "window menu" }));

        // The notification area restarts: the icon comes back.
        messages_pump();
        // Deleted directly through the os layer, without telling the window. If the icon were
        // still there, the count of 1 after the restart message would prove nothing.
        os::NotifyIconData gone;
        gone.window = window.handle_get();
        gone.id = uint32_t(-1);
        ASSERT_TRUE(os::notify_icon(os::NIM_DELETE, gone));
        // Registering a name again gives the same message number, so this is the message the
        // window listens for. It is sent, not posted, so the icon can be checked without a pump.
        os::message_send(window.handle_get(), os::message_register("TaskbarCreated"), 0, 0);
        EXPECT_EQ(icons().size(), 1u);

        // Left button up restores the window and removes the icon.
        ASSERT_TRUE(os::notify_icon_mouse_simulate(window.handle_get(), uint32_t(-1), os::WM_LBUTTONUP));
        messages_pump();
        EXPECT_FALSE(window.is_minimized());
        EXPECT_TRUE(os::window_is_visible(window.handle_get()));
        EXPECT_TRUE(icons().empty());
        EXPECT_EQ(window.tray_icon_id_get(), 0);
    }

    TEST_F(Icons, TipsAreCutAndIdsReplaced)
    {
        open();
        String tip(std::u16string(200, u'x').c_str());
        ASSERT_TRUE(window.tray_icon_set(7, &red, tip));
        // Setting id 7 a second time changes the icon in place: the count stays 1 and the tip is
        // the new one.
        ASSERT_TRUE(window.tray_icon_set(7, &blue, String(u"short")));
        ASSERT_EQ(icons().size(), 1u);
        EXPECT_EQ(icons()[0].tip, u"short");
        ASSERT_TRUE(window.tray_icon_set(8, &red, tip));
        // Index 1 is the icon added second, id 8. Its tip of 200 characters is cut to 127, which
        // leaves room for the terminator in a field of 128.
        EXPECT_EQ(icons()[1].tip.size(), 127u);
        EXPECT_TRUE(window.tray_icon_delete(7));
        EXPECT_EQ(icons().size(), 1u);
    }

    TEST_F(Icons, AnAnimationStepsThroughItsFramesOnItsTimer)
    {
        open();
        // One duration below the timer's longest interval and one above it, so that both sides of
        // the min() below are run.
        for (int32_t default_ms : { 250, 3000 }) {
            SCOPED_TRACE(default_ms);
            // The animation works on this list through its address and moves `current` itself, so
            // it must be stopped before the list goes out of scope at the end of the pass.
            TrayImageList list;
            list.default_duration_ms = default_ms;
            // A duration of -1 takes the list's default. The third field is the window icon to
            // show along with the frame; only the second frame has one, blue.
            list.frames = { { &red, -1, nullptr }, { &green, -1, &blue } };
            ASSERT_TRUE(window.tray_animation_start(5, &list, String(u"busy")));
            ASSERT_TRUE(window.tray_animation_start(5, &list, String(u"busy"))); // the same id: replaced
            EXPECT_EQ(window.tray_animations_get().size(), 1u);
            ASSERT_EQ(icons().size(), 1u);
            const int32_t interval = std::min(default_ms, TRAY_ANIMATION_INTERVAL_MAX);
            // Stops one millisecond short of the first tick, so the next step of 1 pins the moment
            // exactly: with 250 the frame is still 0 at 249 and becomes 1 at 250.
            clock().advance(uint64_t(interval - 1));
            messages_pump();
            EXPECT_EQ(list.current, 0);
            clock().advance(1);
            messages_pump();
            // The timer runs at most every second; a frame of three seconds waits for its time.
            EXPECT_EQ(list.current, default_ms <= TRAY_ANIMATION_INTERVAL_MAX ? 1 : 0);
            if (list.current == 1) {
                EXPECT_EQ(icons()[0].icon.pixels[0] & 0xFFFFFF, 0x00FF00u);
                EXPECT_EQ(window.icon_get(), &blue);
            }
            window.tray_animation_stop(5);
            EXPECT_TRUE(icons().empty());
            EXPECT_TRUE(window.tray_animations_get().empty());
        }
    }

    // Uses no fixture, because the window system has to be started with its own options.
    TEST(PlacementTray, WithoutANotificationAreaMinimisingToTheTrayMinimisesNormally)
    {
        os::StartOptions options;
        options.notification_area = false;
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
        framework_gui_init();
        {
            // The image is declared before the window and so is destroyed after it. The block ends
            // both before the framework is shut down.
            CommandImage image;
            image.bitmap_set(opaque_bitmap(16, 0x0000FF));
            PlacedWindow window;
            ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
            window.tray_image_set(&image);
            window.minimize_to_tray_set(true);
            window.minimize_set(true, SHOW_FLAG_QUIET);
            messages_pump();
            EXPECT_TRUE(window.is_minimized());
            // Id 0 means that no tray icon stands for the window; it was minimised in the ordinary
            // way.
            EXPECT_EQ(window.tray_icon_id_get(), 0);
            EXPECT_TRUE(os::notify_icons_get().empty());
            EXPECT_FALSE(os::taskbar_progress_available());
            window.close(CLOSE_FORCED | CLOSE_NO_FADE);
        }
        // Taken down in the reverse order of the start: the framework first, then the window
        // system it runs on.
        framework_gui_shutdown();
        os::window_system_stop();
    }

} // namespace

} // namespace window_tray_test
