// The messages a person meets on the X server tell what to do next: the remote control's missing addresses
// name the Remote tab, Help > FAQ's on a desktop without a web browser says so, the Welcome window's
// "Import From iTunes" tells that iTunes does not run here in a message Escape closes, and the Details
// tab's device list holds no device that only discards its sound.

#include "app/commands/command_ids.h"
#include "app/main_window/main_app.h"
#include "app/main_window/main_remote.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/sound_device_combo.h"
#include "tests/app/message_answers.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace x11_stuck_messages_test {

namespace {

    bool has(const std::vector<std::string>& messages, const std::string& part)
    {
        for (const std::string& message : messages)
            if (message.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string joined(const std::vector<std::string>& messages)
    {
        std::string all;
        for (const std::string& message : messages)
            all += "[" + message + "] ";
        return all;
    }

    // The window as the screen shows it, kept as a PNG in the folder TEMBROLA_SCREENSHOTS names.
    void picture_keep(os::WindowHandle handle, const std::string& name)
    {
        const char* folder = std::getenv("TEMBROLA_SCREENSHOTS");
        if (!folder)
            return;
        x11_dialog::await(
            handle, [] { return false; }, 300);
        (void)x11_dialog::window_png_write(handle, std::string(folder) + "/" + name + ".png");
    }

    std::string g_faq_message;

    class X11StuckMessagesTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            message_answers::answer_first(messages);
        }
        void TearDown() override
        {
            message_answers::stop();
            X11AppTest::TearDown();
        }
        std::vector<std::string> messages;
    };

    // Wake On LAN without a MAC address, and Test Server without the server's IP address: each message
    // says where the address goes.
    TEST_F(X11StuckMessagesTest, MissingRemoteAddressesNameTheRemoteTab)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        for (const int32_t command : { remote_command::WAKE, remote_command::TEST_SERVER }) {
            SCOPED_TRACE(command);
            messages.clear();
            app.command(command, 0);
            ASSERT_TRUE(x11_dialog::await(
                app.handle_get(), [&] { return !messages.empty(); }, 20000));
            EXPECT_TRUE(has(messages, "on the Remote tab")) << joined(messages);
        }
        main_window_close(app);
    }

    // Help > FAQ's where the desktop's opener finds no program for a web address (xdg-open ends with 3, as
    // it does without a web browser): a message says so.
    TEST_F(X11StuckMessagesTest, FaqWithoutAWebBrowserSaysSo)
    {
        namespace fs = std::filesystem;
        const std::string bin = home.at("bin");
        fs::create_directories(bin);
        {
            std::ofstream opener(bin + "/xdg-open");
            opener << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
        }
        fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
        const std::string path_before = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin + ":" + path_before).c_str(), 1);
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        message_window_shown_hook_set([](MessageWindow& window) {
            const String text = window.message_pane().text_get();
            g_faq_message = window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data());
            picture_keep(window.handle_get(), "faq-message");
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        });
        picture_keep(app.handle_get(), "main-window");
        app.command(main_command::FAQ, 0);
        EXPECT_TRUE(x11_dialog::await(
            app.handle_get(), [&] { return !g_faq_message.empty(); }, 20000))
            << "FAQ's said nothing";
        EXPECT_NE(g_faq_message.find("No web browser was found"), std::string::npos) << g_faq_message;
        setenv("PATH", path_before.c_str(), 1);
        main_window_close(app);
    }

    struct Shown {
        std::string text;
        bool escape_closed = false;
    };
    Shown g_shown;

    // "Import From iTunes" pressed in the Welcome window (Alt+I) where no iTunes library is: the message
    // tells that iTunes does not run on Linux, and Escape closes it.
    TEST_F(X11StuckMessagesTest, WelcomeImportFromITunesTellsWhyAndEscapeClosesIt)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        g_shown = Shown {};
        message_window_shown_hook_set([](MessageWindow& window) {
            const String text = window.message_pane().text_get();
            g_shown.text = window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data());
            const os::WindowHandle handle = window.handle_get();
            x11_dialog::await(
                handle, [&] { return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle); },
                20000);
            picture_keep(handle, "import-itunes-message");
            (void)x11_dialog::type(handle, "Esc");
            g_shown.escape_closed = x11_dialog::await(
                handle, [&] { return !os::window_is_valid(handle) || window.is_closing(); }, 5000);
            if (!g_shown.escape_closed)
                window.close(CLOSE_FORCED);
        });
        app.welcome_started = [](DialogWindow& dialog) {
            const os::WindowHandle welcome = dialog.handle_get();
            x11_dialog::await(
                welcome, [&] { return x11_dialog::server_focus_in(welcome); }, 20000);
            (void)x11_dialog::type(welcome, "Alt+I");
            if (!x11_dialog::await(
                    welcome, [&] { return !os::window_is_valid(welcome) || dialog.is_closing(); }, 6000))
                dialog.close(CLOSE_FORCED);
        };
        app.command(main_command::WELCOME, 0);
        EXPECT_TRUE(x11_dialog::await(
            app.handle_get(), [&] { return !g_shown.text.empty(); }, 20000));
        EXPECT_NE(g_shown.text.find("iTunes does not run on Linux"), std::string::npos) << g_shown.text;
        EXPECT_TRUE(g_shown.escape_closed) << "Escape did not close the message";
        app.welcome_started = nullptr;
        main_window_close(app);
    }

    // The Details tab's "Volume affects device:" list, opened: ALSA's device that discards its sound is not
    // among the devices (its description is no device name).
    TEST_F(X11StuckMessagesTest, TheDeviceListHoldsNoDiscardingDevice)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        ASSERT_TRUE(app.drawer.folder_set(TAB_DETAILS, 2));
        auto* devices = dynamic_cast<SoundDeviceCombo*>(app.option_controls.control_get("Device"));
        ASSERT_NE(devices, nullptr);
        devices->fill();
        ListboxControl& list = devices->list_get();
        for (int32_t i = 0; i < list.count_get(); ++i)
            EXPECT_EQ(
                std::string(list.entry_text_get(i).data()).find("Discard all samples"), std::string::npos)
                << "entry " << i;
        main_window_close(app);
    }

} // namespace

} // namespace x11_stuck_messages_test
