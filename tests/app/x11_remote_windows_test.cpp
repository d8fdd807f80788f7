// The remote control's windows on the X server: the window chooser of the Keystroke tab lists the
// program's own main window among the display's windows and a click on OK puts the chosen class into
// "PlayerClass"; the Test Server dialog against a loopback server shows the server's address and is
// closed with a click. Pictures of both are kept as PNGs.

#include "app/main_app.h"
#include "app/main_remote.h"
#include "app/remote_server.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/table_window.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/app/remote_test_host.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <cstdio>

namespace {

class X11RemoteWindowsTest : public X11AppTest {
protected:
    static void window_ready(MainApp& app)
    {
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }, 20000));
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 650, 0);
        app.activate();
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
    }

    // Where the picture goes: TEMBROLA_SCREENSHOT's folder when set (kept), else the test's home.
    std::string picture_path(const char* name)
    {
        const char* shot = getenv("TEMBROLA_SCREENSHOT");
        return shot ? std::string(shot) + "." + name : home.at(name);
    }

    static void finish(MainApp& app)
    {
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }
};

// The chooser of window classes: the main window's class is among the rows, chosen and confirmed with a
// click on OK; the Keystroke tab's class field then holds it.
TEST_F(X11RemoteWindowsTest, WindowChooserPutsTheChosenClassIntoTheKeystrokeTab)
{
    MainApp app;
    ASSERT_NO_FATAL_FAILURE(window_ready(app));
    bool listed = false, painted = false;
    size_t colours = 0;
    const std::string png = picture_path("window-chooser.png");
    app.window_chooser_started = [&](TableWindow& chooser) {
        TableControl& table = chooser.table_get();
        for (int32_t row = 0; row < table.row_count_get(); ++row)
            if (utf8_from_wide(table.cell_text_get_wide(row, 0)) == MAIN_WINDOW_CLASS) {
                listed = true;
                table.row_selected_set(row, true);
                break;
            }
        const os::WindowHandle handle = chooser.handle_get();
        painted = x11_dialog::await(handle, [&] {
            if (!x11_dialog::server_focus_in(handle))
                return false;
            const x11_dialog::ScreenImage image = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, table.bounds_get()));
            colours = image.colours_in(image.rect);
            return colours > 4;
        }, 20000);
        EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
        ButtonControl* ok = nullptr;
        for (Control* control : chooser.controls_get())
            if (auto* button = dynamic_cast<ButtonControl*>(control); button && button->text_get() == String("OK"))
                ok = button;
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(chooser, *ok)));
    };
    EXPECT_TRUE(app.command(remote_command::LIST_CLASSES, 0));
    EXPECT_TRUE(listed) << "the main window's class is listed";
    EXPECT_TRUE(painted) << "the table's rows are on the screen (" << colours << " colours)";
    auto* field = dynamic_cast<EditboxControl*>(app.option_controls.control_get("PlayerClass"));
    ASSERT_NE(field, nullptr);
    String chosen;
    field->text_wide_get(chosen);
    EXPECT_EQ(utf8_from_wide(chosen), MAIN_WINDOW_CLASS);
    if (!getenv("TEMBROLA_SCREENSHOT"))
        std::remove(png.c_str());
    finish(app);
}

// Test Server against a loopback server: "Success", the address and the MAC address are painted; a
// click on OK closes the dialog.
TEST_F(X11RemoteWindowsTest, TestServerDialogIsShownAndClosedWithAClick)
{
    RemoteTestHost host;
    RemoteServer server(host);
    RemoteServerSettings settings;
    settings.bind_address.bytes_set(127, 0, 0, 1);
    settings.port = 0;
    ASSERT_TRUE(server.start(settings));
    MainApp app;
    ASSERT_NO_FATAL_FAILURE(window_ready(app));
    for (auto [key, value] : {std::pair<const char*, Var> {"UseRemote", Var(true)}, {"UseStaticIP", Var(true)},
                              {"RemoteIP", Var(String("127.0.0.1"))},
                              {"RemotePort", Var(String(std::to_string(server.port_get()).c_str()))}})
        app.option_controls.control_get(key)->value_set(value);
    bool painted = false, closed_by_click = false;
    const std::string png = picture_path("test-server.png");
    app.remote->test_dialog_shown = [&](DialogWindow& dialog) {
        const os::WindowHandle handle = dialog.handle_get();
        painted = x11_dialog::await(handle, [&] {
            if (!x11_dialog::server_focus_in(handle))
                return false;
            const x11_dialog::ScreenImage image = x11_dialog::screen_read(os::window_rect_get(handle));
            return image.colours_in(image.rect) > 4;
        }, 20000);
        EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
        const DialogBuilder& b = dialog.builder_get();
        for (int32_t i = 0; i < b.control_count(); ++i)
            if (auto* button = dynamic_cast<ButtonControl*>(b.control_at(i)); button && button->is_default_button()) {
                closed_by_click = x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *button));
                break;
            }
    };
    EXPECT_TRUE(app.command(remote_command::TEST_SERVER, 0));
    EXPECT_TRUE(painted);
    EXPECT_TRUE(closed_by_click);
    EXPECT_TRUE(app.remote->last_test.success) << app.remote->last_test.status;
    EXPECT_EQ(app.remote->last_test.address, "127.0.0.1");
    if (!getenv("TEMBROLA_SCREENSHOT"))
        std::remove(png.c_str());
    finish(app);
}

} // namespace
