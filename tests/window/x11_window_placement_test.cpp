// Framework windows and other programs under the X server the test command starts. Files dragged
// from another program: the peer drags a file list from a window of its own; our window takes the drag
// as it arrives, lets go of the button as the user's hand would, and hears the files at its drop
// operations as UTF-16 paths and then in the framework's path form. Minimising to the tray: the peer
// plays the tray manager that docks our icon; a click on the icon brings the window back.

#include "framework/desktop/drop_info.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/os/window/drag.h"
#include "framework/os/window/drop.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_base.h"
#include "tests/os/x11_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace x11_window_placement_test {

using namespace x11_test;

namespace {

    constexpr uint32_t SIZABLE
        = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;

    // The other program: once our window shows at `target`, presses the button on a window of its own,
    // moves the pointer onto ours and drags two files there. Reports "result <code> <effect>".
    void dragging_program(int fd, os::Point target, long parent)
    {
        bool shown = false;
        for (int round = 0; round < 200 && !shown; ++round) {
            shown = process_window_shown_at(target, parent);
            if (!shown)
                usleep(50000);
        }
        if (!shown || !os::window_system_start(os::BackendKind::X11)) {
            report(fd, "not started");
            return;
        }
        os::WindowClass c;
        c.name = u"Drag Source";
        c.procedure = plain_procedure;
        (void)os::window_class_register(c);
        os::WindowCreate create;
        create.class_name = u"Drag Source";
        create.style = os::WS_POPUP | os::WS_VISIBLE;
        create.position = { 20, 20 };
        create.size = { 100, 100 };
        os::WindowHandle source = os::window_create(create);
        pump_until(source, [] { return own_window_shown_at({ 70, 70 }); });
        os::input_mouse_move_send({ 70, 70 });
        os::input_mouse_button_send(0, false);
        pump_until(source, [] { return (os::key_async_state_get(os::VK_LBUTTON) & 0x8000) != 0; });
        os::input_mouse_move_send(target);
        std::vector<os::ClipboardItem> items { { os::CF_HDROP,
            os::file_list_to_drop_files({ u"/music/a b.flac", u"/music/\u00e9t\u00e9 \u65e5.mp3" }) } };
        std::uint32_t effect = 0;
        std::int32_t result = os::drag_source_run(items, os::DROPEFFECT_COPY, effect);
        report(fd, "result " + std::to_string(result) + " " + std::to_string(effect));
        os::input_mouse_button_send(0, true);
        os::window_system_stop();
    }

    class DropWindow : public WindowBase {
    public:
        void drag_enter(DropInfo&) override { os::input_mouse_button_send(0, true); }
        bool drag_over(DropInfo& info) override
        {
            info.effect_set(os::DROPEFFECT_COPY);
            return true;
        }
        bool files_drop_wide(DropInfo&, const std::vector<String>& paths) override
        {
            for (const String& p : paths)
                wide.emplace_back(p.data_wide(), size_t(p.length_wide()));
            return false; // on to the narrow form
        }
        bool files_drop(DropInfo& info, const std::vector<String>& paths) override
        {
            for (const String& p : paths)
                narrow.emplace_back(p.data(), size_t(p.length()));
            info.effect_set(os::DROPEFFECT_COPY);
            return true;
        }
        std::vector<std::u16string> wide;
        std::vector<std::string> narrow;
    };

    TEST(X11WindowDrop, FilesDraggedFromAnotherProgramArriveAsPaths)
    {
        os::Point const target { 600, 400 };
        const long self = long(getpid());
        Peer peer([&](int fd) { dragging_program(fd, target, self); });
        framework_gui_init();
        ASSERT_EQ(os::window_system_backend_get(), os::BackendKind::X11);
        {
            DropWindow window;
            window.title_set_wide(String(u"Drop Window"));
            // Shown only where it stays: the peer starts dragging as soon as our window shows at the target,
            // and a window moved under a pointer that has stopped gets no drag position.
            ASSERT_TRUE(window.open(SIZABLE));
            os::window_move(window.handle_get(), os::Rect { 450, 250, 750, 550 });
            window.show(true);
            std::vector<std::string> lines;
            EXPECT_TRUE(pump_until(
                window.handle_get(),
                [&] {
                    lines = peer.lines();
                    return !lines.empty() && !window.narrow.empty();
                },
                15000))
                << ::testing::PrintToString(lines);
            EXPECT_TRUE(peer.said("result " + std::to_string(os::DRAGDROP_S_DROP) + " 1", 10000))
                << ::testing::PrintToString(peer.lines());
            EXPECT_EQ(window.wide,
                (std::vector<std::u16string> { u"/music/a b.flac", u"/music/\u00e9t\u00e9 \u65e5.mp3" }));
            // A name the narrow code page holds stays narrow; any other takes the UTF-8 form.
            EXPECT_EQ(window.narrow,
                (std::vector<std::string> {
                    "/music/a b.flac", "|/music/\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.mp3" }));
            window.close(CLOSE_FORCED | CLOSE_NO_FADE);
        }
        framework_gui_shutdown();
    }

    TEST(X11WindowTray, AWindowMinimisedToTheTrayComesBackWithAClickOnItsIcon)
    {
        Peer tray([](int fd) { fake_tray(fd, false); });
        ASSERT_TRUE(tray.said("ready", 10000));
        framework_gui_init();
        ASSERT_EQ(os::window_system_backend_get(), os::BackendKind::X11);
        {
            DibBitmap pixels;
            ASSERT_TRUE(pixels.create(16, 16, 24));
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    pixels.pixel_set(x, y, 0x00FF00);
            CommandImage image;
            image.bitmap_set(pixels);
            WindowBase window;
            ASSERT_TRUE(window.open(SIZABLE | OPEN_SHOW));
            window.tray_image_set(&image);
            window.minimize_to_tray_set(true);
            ASSERT_TRUE(window.minimize_set(true, SHOW_FLAG_QUIET));
            EXPECT_EQ(window.tray_icon_id_get(), -1);
            EXPECT_TRUE(pump_until(window.handle_get(), [&] { return tray.said("mapped"); }));
            EXPECT_FALSE(os::window_is_visible(window.handle_get()));

            // The docked icon lies at the tray's corner.
            ASSERT_TRUE(os::input_mouse_move_send({ 510, 510 }));
            ASSERT_TRUE(os::input_mouse_button_send(0, false));
            ASSERT_TRUE(os::input_mouse_button_send(0, true));
            EXPECT_TRUE(pump_until(window.handle_get(), [&] { return !window.is_minimized(); }));
            EXPECT_TRUE(os::window_is_visible(window.handle_get()));
            EXPECT_EQ(window.tray_icon_id_get(), 0);
            EXPECT_TRUE(pump_until(window.handle_get(), [&] { return tray.said("gone"); }));
            window.close(CLOSE_FORCED | CLOSE_NO_FADE);
        }
        framework_gui_shutdown();
    }

} // namespace

} // namespace x11_window_placement_test
