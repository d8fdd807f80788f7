// The ripper window on the headless window system: what a close does while a rip runs, and what
// "ripper.ini" keeps from one window to the next.

#include "app/audio/cd/cd_simulated_drive.h"
#include "app/audio/windows/cd_ripper_window.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/os/utf.h"
#include "framework/os/window/window_system.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/audio/audio_fixtures.h"
#include "tests/app/audio/ripper_settings.h"
#include "tests/persistence/persistence_test_home.h"

#include <string>
#include <vector>

namespace cd_ripper_window_test {

namespace {

    // Texts of the message windows shown during the running test, as UTF-8; SetUp empties it.
    std::vector<std::string> g_summaries;

    // Records the message and picks its last answer: with two answers that is the first command
    // plus 1, with a single one the first itself. Unanswered, the window would wait for a user who
    // is not there.
    void report_answer(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        // A text is held either wide or narrow, so the pane is asked which form to read before it
        // is turned into UTF-8.
        g_summaries.push_back(window.message_pane().wide_is()
                ? os::utf16_to_utf8(std::u16string_view(text.data_wide(), size_t(text.length_wide())))
                : std::string(text.data(), size_t(text.length())));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + window.answer_count() - 1, 0);
    }

    // For texts in their wide form. The length comes from the string, not from a search for its
    // end.
    std::string utf8_of_wide(const String& text)
    {
        return os::utf16_to_utf8(std::u16string_view(text.data_wide(), size_t(text.length_wide())));
    }

    // The entries of a history field's list, from the top.
    std::vector<std::string> history_entries(ComboboxControl& field)
    {
        std::vector<std::string> entries;
        for (int32_t i = 0; i < field.list_get().count_get(); ++i)
            entries.push_back(utf8_of_wide(field.list_get().entry_text_wide_get(i)));
        return entries;
    }

    // Where each section begins in an INI text (npos for a missing one).
    std::vector<size_t> section_places(const std::string& text, const std::vector<std::string>& sections)
    {
        // The brackets are part of what is searched, so a key or value that merely contains the
        // section's name does not match.
        std::vector<size_t> places;
        for (const std::string& section : sections)
            places.push_back(text.find("[" + section + "]"));
        return places;
    }

    // Runs the real ripper window on a headless window system, with a temporary home for
    // "ripper.ini" and a simulated disc of two tracks.
    class CdRipperWindowTest : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            // The order matters: the window system runs first, the hooks are filled and set before
            // the framework starts, and the dialogs are installed last. An ASSERT here keeps the
            // test body from running without a window system.
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            FrameworkGuiHooks hooks = framework_gui_hooks_standard();
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            framework_gui_init();
            dialogs_install();
            g_summaries.clear();
            message_window_shown_hook_set(report_answer);
            // The simulated drive has to be in place before a window opens, because the settings
            // name it as their device.
            sim.install();
            sim.disc_build({ { 300 }, { 300 } });
        }
        void TearDown() override
        {
            // Undone in reverse: the framework shuts down while the window system is still
            // running, and the home goes last.
            message_window_shown_hook_set(nullptr);
            framework_gui_shutdown();
            os::window_system_stop();
            TempHome::TearDown();
        }

        // Settings that rip into the test's folder without asking a CDDB server.
        String settings_write(int32_t encoder)
        {
            // The settings are stored through CdRipper's own exchange, so the window finds a file
            // in the real format but without the sections that only the window writes.
            const String ini = audio_test::wide(home.at("ripper.ini"));
            EXPECT_TRUE(audio_test::ripper_settings_write(ini, audio_test::wide(music.path()), encoder,
                u"[track]", [](CdRipper& settings) { settings.options.auto_cddb = false; }));
            return ini;
        }

        // Read from the disk anew at each call, so it shows what the last closed window wrote.
        std::string settings_text()
        {
            const audio_test::Bytes bytes = audio_test::file_bytes(home.at("ripper.ini"));
            return std::string(bytes.begin(), bytes.end());
        }

        SimulatedCdDrive sim;
        // The destination of the rips, kept apart from the home so that a listing of it shows
        // nothing but ripped files.
        TestFolder music;
    };

    // The file the window writes has its sections in one order, also when the file it found (here one
    // without the window's sections) had another.
    TEST_F(CdRipperWindowTest, RipperIniSectionsComeInTheirOrder)
    {
        const String ini = settings_write(RIP_ENCODER_FLAC);
        const std::vector<std::string> order { "Window", "ControlGlobals", "Settings", "RipOptions", "Other",
            "MP3" };
        // The first round starts from the file without the window's sections, the second from the
        // one the first round wrote; the order must hold for both.
        for (int round = 0; round < 2; ++round) {
            CdRipperWindow window;
            window.settings_file = ini;
            ASSERT_TRUE(window.open_ripper(nullptr));
            // Closing is what writes the file, so it is read after this.
            window.close(0);
            const std::string text = settings_text();
            const std::vector<size_t> places = section_places(text, order);
            for (size_t i = 0; i < places.size(); ++i) {
                // Stops at a missing section, since npos is the largest value and would make the
                // order comparison meaningless.
                ASSERT_NE(places[i], std::string::npos) << order[i] << " in round " << round << ":\n" << text;
                if (i > 0) {
                    EXPECT_LT(places[i - 1], places[i]) << order[i] << " in round " << round << ":\n" << text;
                }
            }
            // The search begins one past the opening bracket of the last section, so that bracket
            // itself is not found again.
            EXPECT_EQ(text.find("[", places.back() + 1), std::string::npos) << "no other section:\n" << text;
        }
    }

    // The history lists of the destination and the file-name format come back in a new window, newest
    // first, with the texts the fields showed.
    TEST_F(CdRipperWindowTest, RipperIniKeepsTheHistoryListsOfDestinationAndFormat)
    {
        const String ini = settings_write(RIP_ENCODER_FLAC);
        const std::string folder = music.path();
        const std::string other = music.at("\u00e9t\u00e9 \u65e5");
        {
            CdRipperWindow window;
            window.settings_file = ini;
            ASSERT_TRUE(window.open_ripper(nullptr));
            ASSERT_TRUE(window.format_field()->text_set_wide(u"[artist] - [title]"));
            // A committed text enters the history at once. The second format is left uncommitted
            // on purpose, and the close has to add it.
            window.format_field()->text_commit();
            ASSERT_TRUE(window.format_field()->text_set_wide(u"[track] \u00fc [title]"));
            ASSERT_TRUE(window.destination_field()->text_set_wide(os::utf8_to_utf16(other).c_str()));
            window.destination_field()->text_commit();
            // The folder the window started with is typed again after the other one; it must come
            // out on top and appear once.
            ASSERT_TRUE(window.destination_field()->text_set_wide(os::utf8_to_utf16(folder).c_str()));
            window.close(0);
        }
        const std::string text = settings_text();
        const size_t globals = text.find("[ControlGlobals]");
        ASSERT_NE(globals, std::string::npos) << text;
        // Searched from the section's start, so a key of that name further up would not count.
        EXPECT_NE(text.find("FilenameList=", globals), std::string::npos) << text;
        EXPECT_NE(text.find("TargetList=", globals), std::string::npos) << text;

        CdRipperWindow again;
        again.settings_file = ini;
        ASSERT_TRUE(again.open_ripper(nullptr));
        const std::vector<std::string> formats = history_entries(*again.format_field());
        // The format "[track]" from the settings is absent: it was replaced without being
        // committed and was not showing at the close.
        EXPECT_EQ(formats, (std::vector<std::string> { "[track] \u00fc [title]", "[artist] - [title]" }))
            << text;
        const std::vector<std::string> folders = history_entries(*again.destination_field());
        EXPECT_EQ(folders, (std::vector<std::string> { folder, other })) << text;
        EXPECT_EQ(utf8_of_wide(again.format_field()->text_get()), "[track] \u00fc [title]");
        EXPECT_EQ(utf8_of_wide(again.destination_field()->text_get()), folder);
        again.close(0);
    }

    TEST_F(CdRipperWindowTest, RipperIniKeepsThePlaceOfTheWindowAndTheChoices)
    {
        const String ini = settings_write(RIP_ENCODER_FLAC);
        {
            CdRipperWindow window;
            window.settings_file = ini;
            ASSERT_TRUE(window.open_ripper(nullptr));
            // With no flags set, both the place and the size are applied. They are set after the
            // window opened, so what is stored must be the place at the close.
            os::window_position_set(window.handle_get(), os::HWND_TOP, 50, 60, 700, 500, 0);
            // The settings were written with FLAC, so finding WAV later shows that the choice made
            // in the window was stored.
            ASSERT_TRUE(window.encoder_list()->entry_select_by_id(RIP_ENCODER_WAV));
            window.close(0);
        }
        const audio_test::Bytes bytes = audio_test::file_bytes(home.at("ripper.ini"));
        const std::string text(bytes.begin(), bytes.end());
        const size_t window_section = text.find("[Window]");
        ASSERT_NE(window_section, std::string::npos) << text;
        // The comma after 60 keeps a longer number such as 600 from matching. The size that
        // follows is not compared.
        EXPECT_NE(text.find("WindowPosition=50,60,", window_section), std::string::npos) << text;
        EXPECT_NE(text.find("Encoder=1"), std::string::npos) << text;

        CdRipperWindow again;
        again.settings_file = ini;
        ASSERT_TRUE(again.open_ripper(nullptr));
        EXPECT_EQ(again.encoder_list()->list_get().current_id_get(), RIP_ENCODER_WAV);
        // Asks the window system for the actual place, not the window object for what it loaded.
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
        // Both tracks must be listed before the rip, or there would be nothing to abort.
        ASSERT_EQ(window.track_table()->row_count_get(), 2);

        // The close arrives while the rip pumps messages for its progress window.
        os::message_post(window.handle_get(), os::WM_CLOSE, 0, 0);
        // The call returns after the rip has ended, so the summary and the folder can be checked
        // right away.
        EXPECT_TRUE(window.command(ripper_command::RIP, 0));
        // Exactly one message: the abort is reported in the summary, with no further question or
        // error before it.
        ASSERT_EQ(g_summaries.size(), 1u);
        EXPECT_NE(g_summaries[0].find("Rip aborted."), std::string::npos) << g_summaries[0];
        EXPECT_TRUE(window.has_handle()) << "the window stays open";
        // The window's own list and the folder on disk must agree that no file was kept.
        EXPECT_EQ(window.created_files().count(), 0);
        EXPECT_EQ(audio_test::folder_names(music), std::vector<std::string> {}) << "nothing partial is left";
        EXPECT_EQ(window.track_table()->row_count_get(), 2);

        // Once the rip has ended the window closes as usual.
        window.close(0);
        EXPECT_FALSE(window.has_handle());
    }

} // namespace

} // namespace cd_ripper_window_test
