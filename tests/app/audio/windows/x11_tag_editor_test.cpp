// Edit Tags from the main window on the X server: the command opens "ID3 Tag Editor" on the focus song,
// the title typed into its field shows on the screen, and Save (clicked) writes it into the file, where
// the system's other tag reader finds it. A picture of the window is kept as a PNG beside
// TEMBROLA_SCREENSHOT when that names one.

#include "app/audio/windows/tag_editor_window.h"
#include "app/main_window/main_app.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "tests/app/audio/audio_fixtures.h"
#include "tests/app/message_answers.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <filesystem>

namespace x11_tag_editor_test {

namespace {

    struct Seen {
        bool shown = false;
        std::u16string file;
        bool title_redrawn = false;
        std::vector<std::string> messages;
        std::vector<int32_t> tag_field_lefts; // where each field of the Tags page starts editing
    };
    Seen g_seen;

    class X11TagEditorTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_seen = Seen {};
            message_answers::answer_first(g_seen.messages);
        }
        void TearDown() override
        {
            TagEditorWindow::shown_hook_set(nullptr);
            message_answers::stop();
            X11AppTest::TearDown();
        }
    };

    // The steps inside the window; false at the first that does not come about.
    bool window_steps(TagEditorWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        String file;
        window.file_field->text_wide_get(file);
        g_seen.file = U(file);
        auto field_image = [&](Control& control) {
            return x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
        };
        auto shown_on_screen = [&](Control& control) {
            return x11_dialog::await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image = field_image(control);
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                20000);
        };
        if (!x11_dialog::await(
                handle, [&] { return os::window_is_visible(handle); }, 20000))
            return false;
        if (!shown_on_screen(*window.title) || !shown_on_screen(*window.save_button))
            return false;
        x11_dialog::await(
            handle, [] { return false; }, 500); // the server shows the painted window
        // The Tags page's fields line up behind their labels.
        for (EditboxControl* field : std::initializer_list<EditboxControl*> {
                 window.title, window.artist, window.album, window.genre, window.comment, window.track })
            g_seen.tag_field_lefts.push_back(field->bounds_get().left + field->label_width_get());
        const std::vector<uint32_t> before = field_image(*window.title).pixels;
        if (!x11_dialog::click_at(x11_dialog::control_centre_screen(window, *window.title))
            || !x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle) && window.title->has_focus(); },
                20000))
            return false;
        if (!x11_dialog::type(handle, "Ctrl+A, Shift+N, e, w, Space, Shift+T, u, n, e"))
            return false;
        if (!x11_dialog::await(
                handle,
                [&] {
                    String text;
                    window.title->text_wide_get(text);
                    return U(text) == u"New Tune";
                },
                20000))
            return false;
        // The typed title is on the screen: the field's pixels changed.
        g_seen.title_redrawn = x11_dialog::await(
            handle, [&] { return field_image(*window.title).pixels != before; }, 20000);
        x11_dialog::await(
            handle, [] { return false; }, 300);
        if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".tag-editor.png");
        return x11_dialog::click_at(x11_dialog::control_centre_screen(window, *window.save_button));
    }

    void on_window_shown(TagEditorWindow& window)
    {
        g_seen.shown = true;
        if (!window_steps(window)) {
            ADD_FAILURE() << "a step in the window did not come about";
            window.command_post(COMMAND_CANCEL, 0);
        }
    }

    std::string mutagen_title(const std::string& path, const std::string& scratch)
    {
        const int status
            = audio_test::run_tool({ "/usr/bin/python3", "-c",
                                       "import sys, mutagen\n"
                                       "f = mutagen.File(sys.argv[1], easy=True)\n"
                                       "sys.stdout.buffer.write(f['title'][0].encode('utf-8'))\n",
                                       path },
                scratch);
        EXPECT_EQ(status, 0);
        const audio_test::Bytes bytes = audio_test::file_bytes(scratch);
        return std::string(bytes.begin(), bytes.end());
    }

    TEST_F(X11TagEditorTest, EditTagsOpensTheEditorOnTheFocusSongAndSaveWritesTheTypedTitle)
    {
        namespace fs = std::filesystem;
        const std::string music = home.at("Music");
        fs::create_directories(music);
        const std::string wav = music + "/tone.wav", mp3 = music + "/tone.mp3";
        audio_test::file_put(
            wav, audio_test::wav_file(audio_test::sine_pcm16(44100, 2, 44100), 2, 44100, 16));
        ASSERT_EQ(audio_test::run_tool({ "lame", "--quiet", "--tt", "Old title", wav, mp3 }), 0);
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(songs_shown_first_focused(app, { mp3 }));
        TagEditorWindow::shown_hook_set(on_window_shown);
        // The menu command (F4) as the main window receives it: posted, so no other window's keyboard focus
        // can take it.
        app.command_post(1135, 0);
        const audio_test::Bytes before = audio_test::file_bytes(mp3);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.shown && audio_test::file_bytes(mp3) != before; }, 20000));
        EXPECT_EQ(mutagen_title(mp3, home.at("title.txt")), "New Tune");
        EXPECT_EQ(g_seen.file, U(wide_from_utf8(mp3)));
        EXPECT_TRUE(g_seen.title_redrawn);
        ASSERT_EQ(g_seen.tag_field_lefts.size(), 6u);
        for (size_t i = 1; i < g_seen.tag_field_lefts.size(); ++i)
            EXPECT_EQ(g_seen.tag_field_lefts[i], g_seen.tag_field_lefts[0])
                << "field " << i << " of the Tags page does not line up with the Title field";
        EXPECT_TRUE(g_seen.messages.empty());
        main_window_close(app);
    }

} // namespace

} // namespace x11_tag_editor_test
