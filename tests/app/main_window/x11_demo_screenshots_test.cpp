// The demonstration pictures on the X server: a demonstration project in a temporary folder, then the
// screenshot hook writes the numbered JPEGs of the seven drawer folders and the CD ripper, the bitmaps
// of the twelve tool windows at their sizes, and puts the main window back. A few of the bitmaps are
// kept beside TEMBROLA_SCREENSHOT when that names a file.

#include "app/main_window/main_app.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/persistence/project_application.h"
#include "tests/app/audio/audio_fixtures.h"
#include "tests/app/x11_app_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace x11_demo_screenshots_test {

namespace {

    // Adds two things to the X server fixture: the interface tools, installed once the base set-up
    // has run, and a listing helper the test uses to count and name the pictures written.
    class X11DemoScreenshotsTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            interface_tools_install();
        }
        // Gives bare file names, not paths, of the non-empty files directly in the folder. The
        // extension includes its dot and must match in case. A folder that cannot be opened gives
        // an empty list instead of an exception, so the caller's count check is what fails.
        static std::vector<std::string> files_in(const std::string& folder, const char* extension)
        {
            std::vector<std::string> names;
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
                if (entry.path().extension() == extension && entry.file_size() > 0)
                    names.push_back(entry.path().filename().string());
            // Directory order is unspecified, and the test compares names by position.
            std::sort(names.begin(), names.end());
            return names;
        }
    };

    // What a bitmap file holds: its size, and how many of its pixels the commonest colour takes.
    struct BitmapLook {
        // Set only after the last check; the width and height may already be filled in when this
        // is still false.
        bool valid = false;
        int32_t width = 0, height = 0;
        size_t colours = 0;
        // The starting value is that of a one-colour picture, so a look that was never counted
        // cannot pass for a varied one.
        double commonest_share = 1.0;
    };

    // Reads four bytes, lowest first: 36 00 00 00 in hex gives 54. Each byte goes through uint8_t
    // so that a negative char does not spread its sign over the higher bytes. The caller makes
    // sure that at + 3 lies inside the text.
    uint32_t le32(const std::string& bytes, size_t at)
    {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
            | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    }

    // Reads the whole file, checks the header against its length, then counts every pixel's
    // colour. Whatever fails a check is returned early with valid still false.
    BitmapLook bitmap_look(const std::string& path)
    {
        BitmapLook look;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The two headers take 14 + 40 = 54 bytes, which keeps the fixed header reads below in
        // range. A missing file reads as empty and stops here; a file cut short disagrees with the
        // length it states at byte 2.
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || le32(bytes, 2) != bytes.size())
            return look;
        const uint32_t offset = le32(bytes, 10);
        look.width = int32_t(le32(bytes, 18));
        // A negative height marks rows stored from the top down. The order of rows does not matter
        // for counting colours, so only the size is kept.
        look.height = std::abs(int32_t(le32(bytes, 22)));
        const int32_t bits = uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8;
        if (bits != 24 || look.width <= 0 || look.height <= 0)
            return look;
        // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes, and (15 + 3) &
        // ~3 gives 16.
        const size_t stride = (size_t(look.width) * 3 + 3) & ~size_t(3);
        // With the last row known to end inside the file, the pixel loop needs no bounds checks of
        // its own.
        if (offset + stride * size_t(look.height) > bytes.size())
            return look;
        std::map<uint32_t, size_t> counts;
        for (int32_t y = 0; y < look.height; ++y)
            for (int32_t x = 0; x < look.width; ++x) {
                const size_t at = offset + size_t(y) * stride + size_t(x) * 3;
                // The three colour bytes are packed into one key; padding bytes are never counted.
                ++counts[uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
                    | uint32_t(uint8_t(bytes[at + 2])) << 16];
            }
        size_t most = 0;
        for (const auto& [colour, count] : counts)
            most = std::max(most, count);
        look.colours = counts.size();
        look.commonest_share = double(most) / double(size_t(look.width) * size_t(look.height));
        look.valid = true;
        return look;
    }

    TEST_F(X11DemoScreenshotsTest, WritesTheFolderAndToolPicturesAtTheirSizes)
    {
        namespace fs = std::filesystem;
        const std::string demo = home.at("demo");
        fs::create_directories(demo);
        // The tag editor's sample song.
        const std::string wav = demo + "/sample.wav";
        audio_test::file_put(
            wav, audio_test::wav_file(audio_test::sine_pcm16(44100, 2, 44100), 2, 44100, 16));
        ASSERT_EQ(
            audio_test::run_tool({ "lame", "--quiet", "--tt", "Low Tide", wav, demo + "/sample.mp3" }), 0);
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        // The project must be open before songs are put into its library below.
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.project_open_flag; }, 20000));
        for (int32_t i = 0; i < 20; ++i)
            app.project.library.songs.add(
                wide_from_utf8("/music/Artist " + std::to_string(i % 4) + "/Album (1999)/"
                    + std::to_string(i + 1) + " Song " + std::to_string(i) + ".mp3"),
                i * 5, SONG_NUMBER_EMPTY, false, i % 3);
        app.song_table_fill();
        // Saved into the demonstration folder and then closed, so the screenshot run has a project
        // there to open.
        ASSERT_TRUE(app.project.project_save_to(String((demo + "/demo.qvp").c_str()), 0));
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);

        app.demo_folder = String(demo.c_str());
        EXPECT_EQ(app.screenshots_make(), 0);
        const std::vector<std::string> jpegs = files_in(demo + "/web-images", ".jpg");
        ASSERT_EQ(jpegs.size(), 8u) << "seven folders and the CD ripper";
        for (size_t i = 0; i < jpegs.size(); ++i) {
            char name[48];
            // Two digits with a leading zero, from screenshot01.jpg for index 0, keep the sorted
            // order equal to the numeric one.
            std::snprintf(name, sizeof name, "screenshot%02zu.jpg", i + 1);
            EXPECT_EQ(jpegs[i], name);
        }
        const struct {
            const char* name;
            int32_t width, height; // height 0: the window's own for the width
        } tools[] = { { "cd_ripper.bmp", 900, 640 }, { "search_replace.bmp", 640, 0 },
            { "copy_songs.bmp", 600, 0 }, { "find_all_songs.bmp", 600, 420 },
            { "normalize_filenames.bmp", 720, 300 }, { "print_song_list.bmp", 440, 300 },
            { "rename_move_folder.bmp", 660, 440 }, { "auto_start.bmp", 660, 0 },
            { "tag_editor.bmp", 700, 600 }, { "server_mode.bmp", 380, 160 },
            { "select_certain_songs.bmp", 520, 0 }, { "set_rating.bmp", 420, 0 } };
        // The total is compared as well, so a bitmap missing from the table above fails the test
        // too.
        EXPECT_EQ(files_in(demo + "/help-graphics", ".bmp").size(), std::size(tools));
        const char* shot = std::getenv("TEMBROLA_SCREENSHOT");
        for (const auto& tool : tools) {
            SCOPED_TRACE(tool.name);
            const std::string path = demo + "/help-graphics/" + tool.name;
            const BitmapLook look = bitmap_look(path);
            // Stops the test here, since the size and colour figures of an invalid look mean
            // nothing.
            ASSERT_TRUE(look.valid) << "a 24-bit bitmap";
            EXPECT_EQ(look.width, tool.width);
            if (tool.height > 0)
                EXPECT_EQ(look.height, tool.height);
            else
                EXPECT_GT(look.height, 100);
            EXPECT_GT(look.colours, 8u) << "the window's contents, not a blank";
            EXPECT_LT(look.commonest_share, 0.95);
            // The tool's file name is appended to the whole variable: "/tmp/shot.png" gives
            // "/tmp/shot.png.cd_ripper.bmp". Copies from an earlier run are overwritten.
            if (shot && *shot)
                fs::copy_file(
                    path, std::string(shot) + "." + tool.name, fs::copy_options::overwrite_existing);
        }
        EXPECT_TRUE(app.is_maximized()) << "the window is put back";
        EXPECT_FALSE(WindowBase::is_valid(wait_window_get())) << "the Server Mode window is gone";

        // This folder is never created, so there is no project in it to open.
        app.demo_folder = String(home.at("no-demo-here").c_str());
        EXPECT_NE(app.screenshots_make(), 0) << "a missing project stops the run with the open's code";

        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

} // namespace x11_demo_screenshots_test
