// The ripper window on the headless window system: what a close does while a rip runs.

#include "app/audio/cd_ripper_window.h"
#include "app/audio/cd_simulated_drive.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/dialogs_install.h"
#include "framework/os/utf.h"
#include "framework/os/window/window_system.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/audio/ripper_settings.h"
#include "tests/persistence/persistence_test_home.h"

#include <string>
#include <vector>

namespace {

// The texts of the message windows shown in the running case, as UTF-8; SetUp clears it, so a case
// can count its own.
std::vector<std::string> g_summaries;

// Stands in for the user: set as the shown hook, it records the text of the message window and
// answers it.
void report_answer(MessageWindow& window)
{
    const String text = window.message_pane().text_get();
    // Wide text is converted so that the cases can search in one encoding; the length is taken in
    // the units of the form read.
    g_summaries.push_back(window.message_pane().wide_is()
            ? os::utf16_to_utf8(std::u16string_view(text.data_wide(), size_t(text.length_wide())))
            : std::string(text.data(), size_t(text.length())));
    // The last answer: with two answers this posts COMMAND_MESSAGE_ANSWER_FIRST + 1.
    window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + window.answer_count() - 1, 0);
}

class CdRipperWindowTest : public TempHome {
protected:
    // The order matters: the window system runs before the framework starts on it, and the hooks
    // are set before framework_gui_init.
    void SetUp() override
    {
        TempHome::SetUp();
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        FrameworkGuiHooks hooks = framework_gui_hooks_standard();
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        framework_gui_init();
        dialogs_install();
        g_summaries.clear();
        message_window_shown_hook_set(report_answer);
        sim.install();
        // A disc of two tracks, which is why the cases expect two rows in the track table.
        sim.disc_build({ { 300 }, { 300 } });
    }
    // Undoes SetUp backwards: the framework shuts down while the window system still runs, and the
    // home folder goes last.
    void TearDown() override
    {
        message_window_shown_hook_set(nullptr);
        framework_gui_shutdown();
        os::window_system_stop();
        TempHome::TearDown();
    }

    // Settings that rip into the test's folder without asking a CDDB server.
    String settings_write(int32_t encoder)
    {
        // The file lies in the case's home folder and the ripped tracks go to the separate music
        // folder, so a case can check the latter for leftovers.
        const String ini = audio_test::wide(home.at("ripper.ini"));
        EXPECT_TRUE(audio_test::ripper_settings_write(ini, audio_test::wide(music.path()), encoder,
            u"[track]", [](CdRipper& settings) { settings.options.auto_cddb = false; }));
        return ini;
    }

    SimulatedCdDrive sim;
    TestFolder music;
};

TEST_F(CdRipperWindowTest, RipperIniKeepsThePlaceOfTheWindowAndTheChoices)
{
    const String ini = settings_write(RIP_ENCODER_FLAC);
    {
        // The block destroys the first window, so what the second one shows below has come through
        // the file.
        CdRipperWindow window;
        window.settings_file = ini;
        ASSERT_TRUE(window.open_ripper(nullptr));
        os::window_position_set(window.handle_get(), os::HWND_TOP, 50, 60, 700, 500, 0);
        // settings_write stored FLAC, so WAV in the file can only come from this choice.
        ASSERT_TRUE(window.encoder_list()->entry_select_by_id(RIP_ENCODER_WAV));
        window.close(0);
    }
    const audio_test::Bytes bytes = audio_test::file_bytes(home.at("ripper.ini"));
    const std::string text(bytes.begin(), bytes.end());
    // The position is searched from the section's heading on, so the same key in an earlier
    // section would not count.
    const size_t window_section = text.find("[Window]");
    ASSERT_NE(window_section, std::string::npos) << text;
    EXPECT_NE(text.find("WindowPosition=50,60,", window_section), std::string::npos) << text;
    EXPECT_NE(text.find("Encoder=1"), std::string::npos) << text;

    // Reads the same file again; only the place is compared, not the size.
    CdRipperWindow again;
    again.settings_file = ini;
    ASSERT_TRUE(again.open_ripper(nullptr));
    EXPECT_EQ(again.encoder_list()->list_get().current_id_get(), RIP_ENCODER_WAV);
    const os::Rect placed = os::window_rect_get(again.handle_get());
    EXPECT_EQ(placed.left, 50);
    EXPECT_EQ(placed.top, 60);
    again.close(0);
}

TEST_F(CdRipperWindowTest, ClosingWhileRippingAbortsTheRipAndKeepsTheWindow)
{
    const String ini = settings_write(RIP_ENCODER_FLAC);
    CdRipperWindow window;
    window.settings_file = ini;
    ASSERT_TRUE(window.open_ripper(nullptr));
    ASSERT_EQ(window.track_table()->row_count_get(), 2);

    // The close arrives while the rip pumps messages for its progress window.
    os::message_post(window.handle_get(), os::WM_CLOSE, 0, 0);
    // The command returns after the rip has ended, so the summary and the folder can be checked
    // straight away.
    EXPECT_TRUE(window.command(ripper_command::RIP, 0));
    ASSERT_EQ(g_summaries.size(), 1u);
    EXPECT_NE(g_summaries[0].find("Rip aborted."), std::string::npos) << g_summaries[0];
    EXPECT_TRUE(window.has_handle()) << "the window stays open";
    EXPECT_EQ(window.created_files().count(), 0);
    EXPECT_EQ(audio_test::folder_names(music), std::vector<std::string> {}) << "nothing partial is left";
    EXPECT_EQ(window.track_table()->row_count_get(), 2);

    // Once the rip has ended the window closes as usual.
    window.close(0);
    EXPECT_FALSE(window.has_handle());
}

} // namespace
