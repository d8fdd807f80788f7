// The ripper window on the X server: opened on a simulated drive, its track table filled from a CDDB
// server on loopback, "Rip CD" clicked with the pointer, the end-of-run report answered, and the table
// and the written files read back. A picture of the window is kept as a PNG.

#include "app/audio/cd/cd_simulated_drive.h"
#include "app/audio/windows/cd_ripper_dialogs.h"
#include "app/audio/windows/cd_ripper_window.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/os/utf.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/audio/audio_fixtures.h"
#include "tests/app/audio/cddb_scripted_server.h"
#include "tests/app/audio/ripper_settings.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/persistence/persistence_test_home.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace x11_cd_ripper_window_test {

namespace {

    std::string utf8_of(const String& wide)
    {
        return os::utf16_to_utf8(std::u16string_view(wide.data_wide(), size_t(wide.length_wide())));
    }

    // The PCM of a WAV file's data chunk.
    audio_test::Bytes wav_pcm(const std::string& path)
    {
        const audio_test::Bytes file = audio_test::file_bytes(path);
        for (size_t at = 12; at + 8 <= file.size();) {
            const uint32_t size = audio_test::get_le(file, at + 4, 4);
            if (std::equal(file.begin() + long(at), file.begin() + long(at) + 4, "data"))
                return audio_test::Bytes(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + size);
            at += 8 + size + (size & 1);
        }
        return {};
    }

    // What the end-of-run report showed; the hook answers it with its last answer ("OK").
    struct ReportSeen {
        int32_t count = 0;
        std::string caption;
        std::string summary;
        int32_t answers = 0;
    };
    ReportSeen g_report;

    void report_answer(MessageWindow& window)
    {
        ++g_report.count;
        g_report.caption = utf8_of(window.title_wide_get());
        String text = window.message_pane().text_get();
        g_report.summary = window.message_pane().wide_is() ? utf8_of(text)
                                                           : std::string(text.data(), size_t(text.length()));
        g_report.answers = window.answer_count();
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + window.answer_count() - 1, 0);
    }

    // What the visualizer showed under the pointer, read back from the screen; the picture is kept beside
    // the window's when a screenshot was asked for.
    struct VisualizerSeen {
        int32_t count = 0;
        std::string caption;
        int32_t marked = -1;
        uint32_t background = 0;
        int32_t wave_pixels = 0;
        int32_t mark_pixels = 0;
    };
    VisualizerSeen g_visualizer;
    std::string g_visualizer_png;

    void visualizer_watch(DialogWindow& window, AudioVisualizerControl& control)
    {
        ++g_visualizer.count;
        const String title = window.title_get();
        g_visualizer.caption = window.title_wide_get().is_empty()
            ? std::string(title.data(), size_t(title.length()))
            : utf8_of(window.title_wide_get());
        const os::WindowHandle handle = window.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 40, 40, 900, 500, 0);
        x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000);
        x11_dialog::await(
            handle, [] { return false; }, 400);
        // The pointer over the control marks the column under it.
        x11_dialog::click_at(x11_dialog::control_centre_screen(window, control));
        x11_dialog::await(
            handle, [&] { return control.view.marked >= 0; }, 20000);
        x11_dialog::await(
            handle, [] { return false; }, 400);
        g_visualizer.marked = control.view.marked;
        const x11_dialog::ScreenImage shown
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
        g_visualizer.background = shown.dominant(shown.rect);
        for (uint32_t pixel : shown.pixels) {
            g_visualizer.wave_pixels += pixel == 0x0000FF;
            g_visualizer.mark_pixels += pixel == 0xC0C0C0;
        }
        if (!g_visualizer_png.empty())
            x11_dialog::window_png_write(handle, g_visualizer_png);
        os::message_post(handle, os::WM_CLOSE, 0, 0);
    }

    class X11CdRipperWindowTest : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            ASSERT_NE(getenv("DISPLAY"), nullptr);
            FrameworkGuiHooks hooks = framework_gui_hooks_standard();
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            framework_gui_init();
            dialogs_install();
            g_report = ReportSeen();
            message_window_shown_hook_set(report_answer);
            g_visualizer = VisualizerSeen();
            g_visualizer_png.clear();
            audio_visualizer_shown_hook_set(visualizer_watch);
            sim.install();
            sim.disc_build({ { 150 }, { 120 }, { 300, true } });
        }
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            audio_visualizer_shown_hook_set(nullptr);
            framework_gui_shutdown();
            TempHome::TearDown();
        }

        SimulatedCdDrive sim;
        TestFolder music;
    };

    // On a computer without a CD drive the window says so as it opens (rather than staying empty without
    // a word), and Escape closes it.
    TEST_F(X11CdRipperWindowTest, WithoutADriveItSaysSoAndEscapeClosesIt)
    {
        cd_devices_lister_set([](Deque<String>&, void*) {}, nullptr);
        const String ini = audio_test::wide(home.at("ripper.ini"));
        ASSERT_TRUE(audio_test::ripper_settings_write(
            ini, audio_test::wide(music.path()), RIP_ENCODER_WAV, u"[track] - [title]", [](CdRipper&) {}));
        CdRipperWindow window;
        window.settings_file = ini;
        ASSERT_TRUE(window.open_ripper(nullptr));
        const os::WindowHandle handle = window.handle_get();
        EXPECT_EQ(g_report.count, 1) << "nothing was said about the missing drive";
        EXPECT_EQ(g_report.caption, "Rip CD");
        EXPECT_EQ(g_report.summary.rfind("No CD drive was found.", 0), 0u) << g_report.summary;
        if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"))
            x11_dialog::window_png_write(handle, std::string(folder) + "/rip-cd-no-drive.png");

        window.activate();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
        ASSERT_TRUE(x11_dialog::type(handle, "Esc"));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return !os::window_is_valid(handle); }, 8000))
            << "the window stayed open after Escape";
    }

    TEST_F(X11CdRipperWindowTest, TableFromCddbThenRipWritesTheCheckedTracks)
    {
        audio_test::ScriptedServer server({ { 200, "200 rock 0a00f903 The Simulators / Pit Stops\r\n" },
            { 200,
                "210 rock 0a00f903 CD database entry follows\r\n"
                "DISCID=0a00f903\r\n"
                "DTITLE=The Simulators / Pit Stops\r\n"
                "DYEAR=1999\r\n"
                "DGENRE=Rock\r\n"
                "TTITLE0=Lead In\r\n"
                "TTITLE1=Gap\r\n"
                "TTITLE2=Data\r\n"
                ".\r\n" } });
        // The settings the window starts from: WAV into the test's folder, the CDDB server on loopback.
        const String ini = audio_test::wide(home.at("ripper.ini"));
        ASSERT_TRUE(audio_test::ripper_settings_write(ini, audio_test::wide(music.path()), RIP_ENCODER_WAV,
            u"[artist]/[album] ([year])/[track] - [title]",
            [&](CdRipper& settings) { settings.cddb.server = server.server().c_str(); }));

        CdRipperWindow window;
        window.settings_file = ini;
        ASSERT_TRUE(window.open_ripper(nullptr));
        const os::WindowHandle handle = window.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 640, 0);
        window.activate();
        EXPECT_EQ(utf8_of(window.title_wide_get()), "Rip CD");

        // Opening read the disc and asked the server: two audio rows, the data track none.
        TableControl& table = *window.track_table();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return table.row_count_get() == 2; }, 20000));
        EXPECT_EQ(server.requests().size(), 2u);
        String artist;
        window.artist_field()->text_wide_get(artist);
        EXPECT_EQ(utf8_of(artist), "The Simulators");
        String year;
        window.year_field()->text_wide_get(year);
        EXPECT_EQ(utf8_of(year), "1999");
        const std::string album_folder = music.path() + "/The Simulators/Pit Stops (1999)/";
        const struct {
            const char* track;
            const char* title;
            const char* duration;
            std::string destination;
        } rows[] = { { "1", "Lead In", "0:01", album_folder + "01 - Lead In.wav" },
            { "2", "Gap", "0:01", album_folder + "02 - Gap.wav" } };
        for (int32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(table.cell_checked_get(i, RIP_COLUMN_RIP));
            EXPECT_EQ(utf8_of(table.cell_text_get_wide(i, RIP_COLUMN_TRACK)), rows[i].track);
            EXPECT_EQ(utf8_of(table.cell_text_get_wide(i, RIP_COLUMN_TITLE)), rows[i].title);
            EXPECT_EQ(utf8_of(table.cell_text_get_wide(i, RIP_COLUMN_DURATION)), rows[i].duration);
            EXPECT_EQ(utf8_of(table.cell_text_get_wide(i, RIP_COLUMN_DESTINATION)), rows[i].destination);
        }

        // The table is painted: text makes many colours. Then the picture for the developer.
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
        x11_dialog::await(
            handle, [] { return false; }, 600);
        const x11_dialog::ScreenImage shown
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, table.bounds_get()));
        EXPECT_GT(shown.colours_in(shown.rect), 8u) << "the track table's rows are painted";
        const char* shot = getenv("TEMBROLA_SCREENSHOT");
        const std::string png = shot ? shot : home.at("ripper-window.png");
        EXPECT_TRUE(x11_dialog::window_png_write(handle, png));

        // Track 2 unchecked: only track 1 is ripped.
        table.cell_checked_set(1, RIP_COLUMN_RIP, false);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *window.rip_button())));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_report.count > 0; }, 20000));
        x11_dialog::await(
            handle, [] { return false; }, 200);
        EXPECT_EQ(g_report.caption, "Rip CD");
        EXPECT_EQ(g_report.summary.rfind("1 tracks were ripped successfully.", 0), 0u) << g_report.summary;
        EXPECT_EQ(g_report.answers, 3) << "Eject, Explore and OK";

        // The written file holds the disc's audio; the unchecked track was left alone.
        ASSERT_EQ(window.created_files().count(), 1);
        EXPECT_EQ(utf8_of(*const_cast<Deque<String>&>(window.created_files()).at(0)), rows[0].destination);
        const audio_test::Bytes pcm = sim.sectors_get(0, 150);
        EXPECT_TRUE(wav_pcm(rows[0].destination) == pcm);
        EXPECT_EQ(audio_test::folder_names(music), std::vector<std::string> { "The Simulators" });
        EXPECT_FALSE(std::filesystem::exists(rows[1].destination));
        // The table still shows the CD, with the user's choice of rows.
        ASSERT_EQ(table.row_count_get(), 2);
        EXPECT_TRUE(table.cell_checked_get(0, RIP_COLUMN_RIP));
        EXPECT_FALSE(table.cell_checked_get(1, RIP_COLUMN_RIP));

        // Track 2 alone with the visualizer before processing: it shows the track, black with the channels
        // in blue and a grey line at the column under the pointer; the rip goes on once it is closed.
        window.ripper().options.visualize_before = true;
        table.cell_checked_set(0, RIP_COLUMN_RIP, false);
        table.cell_checked_set(1, RIP_COLUMN_RIP, true);
        if (shot)
            g_visualizer_png = std::string(shot) + ".visualizer.png";
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(window, *window.rip_button())));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_report.count > 1; }, 20000));
        EXPECT_EQ(g_visualizer.count, 1);
        EXPECT_EQ(g_visualizer.caption, "Audio Visualizer - Pre-Processing");
        EXPECT_GE(g_visualizer.marked, 0);
        EXPECT_EQ(g_visualizer.background, 0x000000u);
        EXPECT_GT(g_visualizer.wave_pixels, 100);
        EXPECT_GT(g_visualizer.mark_pixels, 10);
        EXPECT_TRUE(wav_pcm(rows[1].destination) == sim.sectors_get(150, 110));

        if (!shot)
            std::remove(png.c_str());
        window.close(0);
    }

} // namespace

} // namespace x11_cd_ripper_window_test
