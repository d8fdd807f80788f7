// The tag editor on the headless window system, on files the reference tools make: what it shows of a
// song, that a save writes only what changed (UTF-8 titles that another tag reader reads back), that an
// unchanged save leaves the file alone, that only MP3 files are analysed, and the refusals of a missing,
// empty or unreadable file.

#include "app/audio/windows/tag_editor_window.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/os/utf.h"
#include "framework/os/window/window_system.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/audio/audio_fixtures.h"
#include "tests/persistence/persistence_test_home.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tag_editor_window_test {

namespace {

    using audio_test::Bytes;

    // Texts of the message windows shown during the running test, as UTF-8 and in order. The hook
    // set in SetUp() appends to it, and SetUp() empties it, so a test sees no message from the one
    // before.
    std::vector<std::string> g_messages;

    // Takes wide text only: it reads the wide data with its explicit length, so the result doesn't
    // depend on a terminating zero.
    std::string utf8_of(const String& text)
    {
        return os::utf16_to_utf8(std::u16string_view(text.data_wide(), size_t(text.length_wide())));
    }

    std::string field_utf8(EditboxControl* field)
    {
        String text;
        field->text_wide_get(text);
        return utf8_of(text);
    }

    // A failed ASSERT returns from this helper alone. The calling test is marked failed but runs
    // on with the field's old text.
    void field_put(EditboxControl* field, const std::string& utf8)
    {
        ASSERT_TRUE(field->text_set_wide(os::utf8_to_utf16(utf8).c_str()));
    }

    String wide_of(const std::string& utf8)
    {
        return String(os::utf8_to_utf16(utf8).c_str());
    }

    class TagEditorWindowTest : public TempHome {
    protected:
        void SetUp() override
        {
            // The order matters: the headless backend runs before the GUI is initialised, and the
            // hooks are filled and set before framework_gui_init(). TearDown() goes the opposite
            // way.
            TempHome::SetUp();
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            FrameworkGuiHooks hooks = framework_gui_hooks_standard();
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            framework_gui_init();
            dialogs_install();
            g_messages.clear();
            // Answers every message window with its first answer, so a refusal doesn't wait for a
            // user. The lambda captures nothing, which is why the texts go to a global.
            message_window_shown_hook_set([](MessageWindow& window) {
                const String text = window.message_pane().text_get();
                // A pane holds either wide or narrow text. Wide text is converted, narrow text is
                // copied byte for byte.
                g_messages.push_back(window.message_pane().wide_is()
                        ? utf8_of(text)
                        : std::string(text.data(), size_t(text.length())));
                window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
            });
            // Three seconds of 16-bit stereo at 44100 Hz: 44100 * 3 = 132300 frames. The expected
            // "0:03", "2" and "44100 Hz." all follow from these numbers.
            audio_test::file_put(folder.at("tone.wav"),
                audio_test::wav_file(audio_test::sine_pcm16(44100 * 3, 2, 44100), 2, 44100, 16));
        }
        void TearDown() override
        {
            // The hook is taken off while the GUI still runs, so no message shown during the
            // shutdown reaches it.
            message_window_shown_hook_set(nullptr);
            framework_gui_shutdown();
            os::window_system_stop();
            TempHome::TearDown();
        }
        // An MP3 with an ID3 tag the reference encoder wrote.
        std::string mp3_make()
        {
            // The name has an accented letter and a space, so every test using this file also
            // checks that the path survives the conversion to wide text and back.
            const std::string path = folder.at("Caf\u00e9 song.mp3");
            // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function
            // that returns a value. No album or track number is passed, so those fields start out
            // empty.
            EXPECT_EQ(audio_test::run_tool({ "lame", "--quiet", "-b", "128", "--tt", "Old title", "--ta",
                          "Old artist", "--ty", "1999", folder.at("tone.wav"), path }),
                0);
            return path;
        }
        // One field of the file's tag as the other reader (the system's python3-mutagen) reads it, UTF-8; "-"
        // when it has none.
        std::string mutagen_field(const std::string& path, const std::string& key)
        {
            const std::string out = folder.at("mutagen.txt");
            // The script gets the path and the key as arguments, so neither needs quoting inside
            // the code. It writes encoded bytes to stdout.buffer, which keeps the output UTF-8
            // whatever the locale is, and takes the first value where a key has several.
            const int status
                = audio_test::run_tool({ "/usr/bin/python3", "-c",
                                           "import sys, mutagen\n"
                                           "f = mutagen.File(sys.argv[1], easy=True)\n"
                                           "v = f.get(sys.argv[2]) if f is not None else None\n"
                                           "sys.stdout.buffer.write((v[0] if v else '-').encode('utf-8'))\n",
                                           path, key },
                    out);
            EXPECT_EQ(status, 0) << "python3-mutagen reads " << path;
            const Bytes bytes = audio_test::file_bytes(out);
            return std::string(bytes.begin(), bytes.end());
        }
        bool load(TagEditorWindow& window, const std::string& path)
        {
            return window.song_load_wide(nullptr, wide_of(path));
        }

        TestFolder folder;
    };

    TEST_F(TagEditorWindowTest, ShowsTheTagsAndPropertiesOfAnMp3)
    {
        const std::string path = mp3_make();
        TagEditorWindow window;
        ASSERT_TRUE(load(window, path));
        EXPECT_EQ(field_utf8(window.file_field), path);
        EXPECT_EQ(field_utf8(window.title), "Old title");
        EXPECT_EQ(field_utf8(window.artist), "Old artist");
        EXPECT_EQ(field_utf8(window.album), "");
        EXPECT_EQ(field_utf8(window.year), "1999");
        EXPECT_EQ(field_utf8(window.track), "") << "a track of 0 shows empty";
        EXPECT_EQ(field_utf8(window.length), "0:03");
        // The exact rate isn't fixed, only its form. The size test comes first because size() - 5
        // would wrap around on a shorter text. "128 kbps" passes: 8 characters, the last 5 are "
        // kbps" and the first is '1'; "0 kbps" fails.
        const std::string bitrate = field_utf8(window.bitrate);
        EXPECT_TRUE(
            bitrate.size() > 5 && bitrate.compare(bitrate.size() - 5, 5, " kbps") == 0 && bitrate[0] >= '1')
            << bitrate;
        EXPECT_EQ(field_utf8(window.sample_rate), "44100 Hz.");
        EXPECT_EQ(field_utf8(window.channels), "2");
        // The size depends on the encoder and the time on the run, so these two are only checked
        // for having some text.
        EXPECT_FALSE(field_utf8(window.size).empty());
        EXPECT_FALSE(field_utf8(window.modified).empty());
        // The genre list holds the ID3v1 genres in order of their names.
        ASSERT_GT(window.genre->list_get().count_get(), 100);
        // In the order of the ID3v1 numbers "Blues" would come first, so this entry shows that the
        // list is sorted by name.
        EXPECT_EQ(utf8_of(window.genre->list_get().entry_text_wide_get(0)), "A Cappella");
        EXPECT_TRUE(g_messages.empty());
    }

    TEST_F(TagEditorWindowTest, SaveWritesTheChangedFieldsAsUnicodeThatAnotherReaderReadsBack)
    {
        const std::string path = mp3_make();
        // Latin, Japanese and Cyrillic letters together: no single 8-bit code page holds them all,
        // so a save through one would lose characters.
        const std::string title = "\u00c9t\u00e9 \u65e5\u672c \u0416\u0443\u043a";
        {
            // The inner block destroys this window before the other reader and the second window
            // open the file, so they see only what is on disk.
            TagEditorWindow window;
            ASSERT_TRUE(load(window, path));
            field_put(window.title, title);
            field_put(window.album, "Album \u2013 one");
            field_put(window.track, "7");
            field_put(window.genre, "Jazz");
            ASSERT_TRUE(window.save());
            // Title, album, track and genre were changed; artist and year were not, and don't
            // count.
            EXPECT_EQ(window.fields_saved_get(), 4);
        }
        EXPECT_EQ(mutagen_field(path, "title"), title);
        EXPECT_EQ(mutagen_field(path, "album"), "Album \u2013 one");
        EXPECT_EQ(mutagen_field(path, "tracknumber"), "7");
        EXPECT_EQ(mutagen_field(path, "genre"), "Jazz");
        EXPECT_EQ(mutagen_field(path, "artist"), "Old artist") << "an unchanged field is kept";
        EXPECT_EQ(mutagen_field(path, "date"), "1999");
        // A new window shows what was saved, every character kept.
        TagEditorWindow again;
        ASSERT_TRUE(load(again, path));
        EXPECT_EQ(field_utf8(again.title), title);
        EXPECT_EQ(field_utf8(again.track), "7");
        EXPECT_TRUE(g_messages.empty());
    }

    TEST_F(TagEditorWindowTest, SavingWithNothingChangedLeavesTheFileAlone)
    {
        // A WAV file without a year: the year field shows empty and, left so, is not written.
        const std::string path = folder.at("tone.wav");
        // Bytes and time are taken before the load, so a write during loading would show as well.
        const Bytes before = audio_test::file_bytes(path);
        const auto stamp = std::filesystem::last_write_time(path);
        TagEditorWindow window;
        ASSERT_TRUE(load(window, path));
        EXPECT_EQ(field_utf8(window.year), "");
        // Having nothing to write still counts as a successful save.
        EXPECT_TRUE(window.save());
        EXPECT_EQ(window.fields_saved_get(), 0);
        EXPECT_EQ(audio_test::file_bytes(path), before);
        // Catches a rewrite with identical bytes, which the comparison above would miss.
        EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
    }

    TEST_F(TagEditorWindowTest, OnlyAnMp3CanBeAnalysed)
    {
        ASSERT_EQ(
            audio_test::run_tool({ "flac", "--silent", "-o", folder.at("tone.flac"), folder.at("tone.wav") }),
            0);
        for (const char* name : { "tone.wav", "tone.flac" }) {
            SCOPED_TRACE(name);
            TagEditorWindow window;
            ASSERT_TRUE(load(window, folder.at(name)));
            EXPECT_EQ(window.analysis_state_get(), TagEditorWindow::ANALYSIS_NONE);
            EXPECT_FALSE(window.analyze_button->enabled_get());
            // Called directly, past the disabled button: the method itself must also do nothing
            // for these formats.
            window.analyze();
            EXPECT_EQ(field_utf8(window.results), "");
        }
        TagEditorWindow window;
        ASSERT_TRUE(load(window, mp3_make()));
        EXPECT_EQ(window.analysis_state_get(), TagEditorWindow::ANALYSIS_POSSIBLE);
        EXPECT_TRUE(window.analyze_button->enabled_get());
        // The result is checked right after the call, so the analysis has to be finished when
        // analyze() returns.
        window.analyze();
        EXPECT_EQ(window.analysis_state_get(), TagEditorWindow::ANALYSIS_DONE);
        EXPECT_NE(field_utf8(window.results).find("Duration: 0:03"), std::string::npos)
            << field_utf8(window.results);
    }

    TEST_F(TagEditorWindowTest, RefusesAMissingEmptyOrUnreadableFile)
    {
        // This file exists but has no bytes; it is expected to get the same message as a missing
        // one.
        audio_test::file_put(folder.at("empty.mp3"), {});
        audio_test::file_put(folder.at("notes.txt"), { 'n', 'o', 't', 'e', 's' });
        // Only the end of each message is listed, since the folder's path goes in front of it. The
        // leading quote closes the one opened before the path.
        const struct {
            const char* name;
            const char* message_end;
        } cases[] = {
            { "missing.mp3", "\" does not exist." },
            { "empty.mp3", "\" does not exist." },
            { "notes.txt", "\" cannot be edited." },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Emptied for each case, so a size of 1 means this load gave exactly one message.
            g_messages.clear();
            TagEditorWindow window;
            EXPECT_FALSE(load(window, folder.at(c.name)));
            // Fatal, because the next line reads the first element.
            ASSERT_EQ(g_messages.size(), 1u);
            EXPECT_EQ(g_messages[0], "The song \"" + folder.at(c.name) + c.message_end);
        }
    }

} // namespace

} // namespace tag_editor_window_test
