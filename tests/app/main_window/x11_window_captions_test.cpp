// The captions of the windows the main window opens, read back from the X server (_NET_WM_NAME, decoded
// to UTF-16) and compared
// with what each window says it is: the report windows of Find All Songs, Check Song Table, Discard
// nonexistent songs and the other library tools, their dialogs and messages, the tool windows and the
// main window itself. A caption made in one text form and shown as the other comes out as boxes
// ("F\0i\0n\0d...") or as a run of East Asian characters; neither can pass.

#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "app/tools/artist_stats_window.h"
#include "app/tools/folder_rename_window.h"
#include "app/tools/library_windows.h"
#include "app/tools/play_album_window.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/pickers/drop_boxes.h"
#include "framework/os/utf.h"
#include "tests/app/x11_app_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_window_captions_test {

namespace {

    struct Seen {
        std::vector<std::u16string> captions;
        std::string music;
    };
    Seen g_seen;

    void caption_note(WindowBase& window)
    {
        // The window is shown: its caption is on the server by now.
        const std::u16string own = os::window_text_get(window.handle_get());
        g_seen.captions.push_back(x11_dialog::server_caption_of(window.handle_get()));
        EXPECT_EQ(os::utf16_to_utf8(g_seen.captions.back()), os::utf16_to_utf8(own))
            << "the server's caption";
        if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(window.handle_get(),
                std::string(shot) + ".caption-" + std::to_string(g_seen.captions.size()) + ".png");
    }

    void on_text_view(TextViewWindow& window)
    {
        caption_note(window);
        window.command_post(COMMAND_CANCEL, 0);
    }

    void on_message(MessageWindow& window)
    {
        caption_note(window);
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    // Find All Songs searches the test's music folder; every other library dialog is cancelled.
    void on_dialog(DialogWindow& dialog)
    {
        caption_note(dialog);
        auto* folders = dynamic_cast<FolderDropBox*>(dialog.builder_get().control_find(String("folders")));
        if (!folders) {
            dialog.command_post(COMMAND_CANCEL, 0);
            return;
        }
        folders->text_set_wide_notify(wide_from_utf8(g_seen.music), false);
        dialog.command_post(COMMAND_DIALOG_OK, 0);
    }

    template <typename ToolWindow> void on_tool_window(ToolWindow& window)
    {
        caption_note(window);
        window.command_post(COMMAND_CANCEL, 0);
    }

    // A caption as it reads: printable characters of the Latin alphabets, none of them a zero or a unit
    // that only a text read in the wrong form would give.
    bool caption_reads_as_text(const std::u16string& caption)
    {
        if (caption.empty())
            return false;
        for (char16_t unit : caption)
            if (unit < u' ' || unit >= 0x0250)
                return false;
        return true;
    }

    class X11WindowCaptionsTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_seen = Seen {};
            text_view_shown_hook_set(on_text_view);
            message_window_shown_hook_set(on_message);
            library_dialog_hook_set(on_dialog);
            PlayAlbumWindow::shown_hook_set(on_tool_window<PlayAlbumWindow>);
            ArtistStatsWindow::shown_hook_set(on_tool_window<ArtistStatsWindow>);
            FolderRenameWindow::shown_hook_set(on_tool_window<FolderRenameWindow>);
        }
        void TearDown() override
        {
            text_view_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            library_dialog_hook_set(nullptr);
            PlayAlbumWindow::shown_hook_set(nullptr);
            ArtistStatsWindow::shown_hook_set(nullptr);
            FolderRenameWindow::shown_hook_set(nullptr);
            X11AppTest::TearDown();
        }
    };

    TEST_F(X11WindowCaptionsTest, EveryWindowShowsItsCaptionAsItsText)
    {
        namespace fs = std::filesystem;
        g_seen.music = home.at("Music");
        fs::create_directories(g_seen.music + "/Artist/Album (1999)");
        for (const char* name : { "/Artist/Album (1999)/01 One.mp3", "/Artist/Album (1999)/02 Two.mp3" })
            std::ofstream(g_seen.music + name) << "x";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        const std::u16string main_caption = x11_dialog::server_caption_of(handle);
        EXPECT_EQ(main_caption.rfind(u"Tembrola", 0), 0u) << os::utf16_to_utf8(main_caption);
        EXPECT_TRUE(caption_reads_as_text(main_caption)) << os::utf16_to_utf8(main_caption);

        // Each command and a caption it shows; the songs found by the first are what the others work on,
        // with a missing one, a bad one and a duplicate added.
        const struct {
            int32_t command;
            const char16_t* caption;
        } commands[] = {
            { 1035, u"Find All Songs" }, // the dialog, then the report
            { 1021, u"Validate Table" },
            { 1022, u"Discard Nonexistent Songs" },
            { 1115, u"Find Duplicate Songs" },
            { 1083, u"Song Table Statistics" },
            { 1081, u"List All Bad Songs" },
            { 1087, u"Top 25 Artists/Albums" },
            { 1149, u"Artist Stats" },
            { 1117, u"Play Album" },
            { 1045, u"Rename/Move Folder" },
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(os::utf16_to_utf8(c.caption));
            if (c.command == 1021) {
                // The songs of the search, and rows that give the other tools something to report.
                ASSERT_EQ(app.song_table.row_count_get(), 2);
                app.song_table_collect();
                app.project.library.songs.add(
                    wide_from_utf8(g_seen.music + "/Artist/Album (1999)/03 Gone.mp3"), 40, SONG_NUMBER_EMPTY,
                    true);
                app.project.library.songs.add(
                    wide_from_utf8(g_seen.music + "/Artist/Album (1999)/01 One.mp3"), 50);
                app.song_table_fill();
            }
            const size_t before = g_seen.captions.size();
            app.command_post(c.command, 0);
            const bool seen = x11_dialog::await(
                handle,
                [&] {
                    for (size_t i = before; i < g_seen.captions.size(); ++i)
                        if (g_seen.captions[i] == c.caption)
                            return true;
                    return false;
                },
                20000);
            std::string shown;
            for (size_t i = before; i < g_seen.captions.size(); ++i)
                shown += "[" + os::utf16_to_utf8(g_seen.captions[i]) + "] ";
            EXPECT_TRUE(seen) << "captions shown: " << shown;
            // Whatever else came up (a question, a message) settles before the next command.
            x11_dialog::await(
                handle, [] { return false; }, 300);
        }
        for (const std::u16string& caption : g_seen.captions)
            EXPECT_TRUE(caption_reads_as_text(caption)) << os::utf16_to_utf8(caption);
        main_window_close(app);
    }

} // namespace

} // namespace x11_window_captions_test
