// Find All Songs from the main window on the X server: its window opens with the folder drop box, a folder
// dropped on the box becomes its one line, the file types are typed over, OK (clicked) searches that
// folder on a thread of its own, and the Song Table gets the songs of those types it holds while the
// report lists them.
// A picture of the window is kept as a PNG beside TEMBROLA_SCREENSHOT when that names one.

#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "framework/controls/push_button.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/pickers/drop_boxes.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/window/window_class.h"
#include "tests/app/message_answers.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace x11_find_all_test {

namespace {

    struct Seen {
        bool dialog = false;
        std::u16string folders_after_drop;
        bool typed = false;
        std::string report; // UTF-8
        std::string music;
        std::string extra_folder; // a second line of the folder box when not empty
        std::vector<std::string> messages;
    };
    Seen g_seen;

    String box_text(EditboxControl* box)
    {
        String text;
        box->text_wide_get(text);
        return text;
    }

    bool dialog_steps(DialogWindow& dialog)
    {
        const os::WindowHandle handle = dialog.handle_get();
        auto* folders = dynamic_cast<FolderDropBox*>(dialog.builder_get().control_find(String("folders")));
        auto* types = dynamic_cast<EditboxControl*>(dialog.builder_get().control_find(String("types")));
        ButtonControl* ok = nullptr;
        for (int32_t i = 0; i < dialog.builder_get().control_count() && !ok; ++i)
            if (auto* button = dynamic_cast<ButtonControl*>(dialog.builder_get().control_at(i)))
                if (button->command_get(BUTTON_CLICK) == COMMAND_DIALOG_OK)
                    ok = button;
        if (!folders || !types || !ok)
            return false;
        auto painted = [&](Control& control) {
            return x11_dialog::await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                20000);
        };
        if (!x11_dialog::await(
                handle, [&] { return os::window_is_visible(handle); }, 20000)
            || !painted(*folders) || !painted(*ok))
            return false;
        // The box starts with the default places; the test's folder takes their place as a drop does.
        folders->text_set_wide_notify(String(u""), false);
        if (!folders->files_dropped_wide({ wide_from_utf8(g_seen.music) }))
            return false;
        g_seen.folders_after_drop = U(box_text(folders));
        if (!g_seen.extra_folder.empty())
            folders->text_set_wide_notify(wide_from_utf8(g_seen.music + "\r\n" + g_seen.extra_folder), false);
        // The file types typed over the default list.
        if (!x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *types))
            || !x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle) && types->has_focus(); }, 20000)
            || !x11_dialog::type(handle, "Ctrl+A, m, p, 3"))
            return false;
        g_seen.typed = x11_dialog::await(
            handle, [&] { return U(box_text(types)) == u"mp3"; }, 20000);
        x11_dialog::await(
            handle, [] { return false; }, 300);
        if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".find-all.png");
        return x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *ok));
    }

    void on_dialog(DialogWindow& dialog)
    {
        if (!dynamic_cast<FolderDropBox*>(dialog.builder_get().control_find(String("folders"))))
            return;
        g_seen.dialog = true;
        if (!dialog_steps(dialog)) {
            ADD_FAILURE() << "a step in the window did not come about";
            dialog.command_post(COMMAND_CANCEL, 0);
        }
    }

    // A hidden window whose timer, while a wait window is in front, writes down the wait window's text;
    // the first time, it holds the program for a third of a second: the search's wait window then
    // outlasts the time after which it shows how far the search has come. Once is enough: the search
    // pumps up to a hundred messages a round, and a timer held on every tick kept each round busy for
    // half a minute.
    class WaitWatcher : public Window {
    public:
        void timer(uint32_t) override
        {
            auto* wait = dynamic_cast<WaitWindow*>(window_from_handle(os::window_foreground_get()));
            if (!wait)
                return;
            const String text = wait->text_pane().text_get();
            texts.emplace_back(text.data(), size_t(text.length()));
            if (!held) {
                held = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        }
        std::vector<std::string> texts;
        bool held = false;
    };

    class X11FindAllTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_seen = Seen {};
            library_dialog_hook_set(on_dialog);
            message_answers::answer_first(g_seen.messages);
            text_view_shown_hook_set([](TextViewWindow& window) {
                const String bytes = window.text_bytes_get();
                g_seen.report.assign(bytes.data(), size_t(bytes.length()));
                const char* shot = getenv("TEMBROLA_SCREENSHOT");
                const os::WindowHandle handle = window.handle_get();
                if (shot && !g_seen.extra_folder.empty()
                    && x11_dialog::await(
                        handle, [&] { return os::window_is_visible(handle); }, 20000)) {
                    x11_dialog::await(
                        handle, [] { return false; }, 500);
                    x11_dialog::window_png_write(handle, std::string(shot) + ".find-all-report.png");
                }
                window.command_post(COMMAND_CANCEL, 0);
            });
        }
        void TearDown() override
        {
            text_view_shown_hook_set(nullptr);
            library_dialog_hook_set(nullptr);
            message_answers::stop();
            X11AppTest::TearDown();
        }
    };

    TEST_F(X11FindAllTest, TheDroppedFolderIsSearchedAndItsSongsJoinTheSongTable)
    {
        namespace fs = std::filesystem;
        g_seen.music = home.at("Music");
        fs::create_directories(g_seen.music + "/Artist/Album");
        for (const char* name : { "/Artist/Album/01 One.mp3", "/Artist/Album/02 Two.FLAC",
                 "/Artist/Album/cover.jpg", "/loose.mp3" })
            std::ofstream(g_seen.music + name) << "x";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        WaitWatcher watcher;
        ASSERT_TRUE(watcher.open(OPEN_POPUP));
        watcher.timer_set(20, 1);
        app.command_post(1035, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.song_table.row_count_get() == 2; }, 20000))
            << "dialog seen: " << g_seen.dialog << ", messages: " << testing::PrintToString(g_seen.messages);
        EXPECT_EQ(g_seen.folders_after_drop, U(wide_from_utf8(g_seen.music)));
        EXPECT_TRUE(g_seen.typed);
        EXPECT_TRUE(g_seen.messages.empty()) << testing::PrintToString(g_seen.messages);
        std::vector<std::string> rows;
        for (int32_t row = 0; row < 2; ++row)
            rows.push_back(utf8_from_wide(app.song_table.cell_text_get_wide(row, SONG_COLUMN_FILE)));
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows,
            (std::vector<std::string> {
                g_seen.music + "/Artist/Album/01 One.mp3", g_seen.music + "/loose.mp3" }));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !g_seen.report.empty(); }, 20000));
        EXPECT_EQ(g_seen.report.find("2 songs added to the Song Table.\r\n"), 0u) << g_seen.report;
        // The wait window read "Finding all songs..." and then, as narrow text, how many songs the
        // search had examined (the program's text-form checks end it where the text is UTF-16).
        watcher.close(CLOSE_FORCED);
        ASSERT_FALSE(watcher.texts.empty()) << "the wait window was not seen in front";
        for (const std::string& text : watcher.texts)
            EXPECT_TRUE(text == "Finding all songs..." || text.rfind("Examined ", 0) == 0) << text;
        main_window_close(app);
    }

    // Names holding " < > | * ? are legal here: they join the table, as do the songs of a folder so named.
    // A name with a ';' (which joins a row's files), one with a line break (which would split the song in
    // a playlist) and a folder that does not exist are named in the report, one song counted in the
    // singular and each name on one line.
    TEST_F(X11FindAllTest, EveryLegalNameJoinsAndTheReportNamesWhatWasLeftOut)
    {
        namespace fs = std::filesystem;
        g_seen.music = home.at("Music");
        g_seen.extra_folder = home.at("Gone") + "/";
        const std::vector<std::string> added = { "/Why?.mp3", "/Say \"Hi\".mp3", "/AC|DC - Live.mp3",
            "/<Intro>.mp3", "/Who Are You?/01 Who.mp3" };
        fs::create_directories(g_seen.music + "/Who Are You?");
        for (const std::string& name : added)
            std::ofstream(g_seen.music + name) << "x";
        std::ofstream(g_seen.music + "/a;b.mp3") << "x";
        std::ofstream(g_seen.music + "/two\nlines.mp3") << "x";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.command_post(1035, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.song_table.row_count_get() == 5; }, 20000))
            << "dialog seen: " << g_seen.dialog << ", rows: " << app.song_table.row_count_get()
            << ", messages: " << testing::PrintToString(g_seen.messages);
        std::vector<std::string> rows;
        std::vector<std::string> expected;
        for (int32_t row = 0; row < 5; ++row) {
            rows.push_back(utf8_from_wide(app.song_table.cell_text_get_wide(row, SONG_COLUMN_FILE)));
            expected.push_back(g_seen.music + added[size_t(row)]);
        }
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !g_seen.report.empty(); }, 20000));
        EXPECT_EQ(
            g_seen.report.find("5 songs added to the Song Table.\r\n\r\nThe folder \"" + g_seen.extra_folder
                + "\" was not searched.  It does not exist.\r\n\r\n"
                + "1 song was left out: its path holds a \";\", which separates the files of one song in the "
                  "Song Table.\r\n"
                + g_seen.music + "/a;b.mp3\r\n\r\n"
                + "1 song was left out: its path holds a line break, which would split it into two lines of "
                  "a playlist.\r\n"
                + g_seen.music + "/two\\nlines.mp3\r\n"),
            0u)
            << g_seen.report;
        EXPECT_TRUE(g_seen.messages.empty()) << testing::PrintToString(g_seen.messages);
        main_window_close(app);
    }

} // namespace

} // namespace x11_find_all_test
