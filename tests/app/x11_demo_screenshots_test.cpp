// The demonstration pictures on the X server: a demonstration project in a temporary folder, then the
// screenshot hook writes the numbered JPEGs of the seven drawer folders and puts the main window back.

#include "app/main_app.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/persistence/project_application.h"
#include "tests/app/x11_app_fixture.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class X11DemoScreenshotsTest : public X11AppTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it initialises the framework and installs the
        // dialogs; the interface tools are added on top of that.
        X11AppTest::SetUp();
        interface_tools_install();
    }
    // Returns the names of the non-empty files with this extension, which includes the dot. A
    // folder that cannot be opened gives an empty list, because the iterator then starts at its
    // end instead of throwing.
    static std::vector<std::string> files_in(const std::string& folder, const char* extension)
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            if (entry.path().extension() == extension && entry.file_size() > 0)
                names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted before the test compares them by
        // position.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(X11DemoScreenshotsTest, WritesTheNumberedPicturesOfTheSevenFolders)
{
    const std::string demo = home.at("demo");
    std::filesystem::create_directories(demo);
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    const os::WindowHandle handle = app.handle_get();
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }, 20000));
    // With i = 5 the path is "/music/Artist 1/Album (1999)/6 Song 5.mp3" and the second argument
    // is 25.
    for (int32_t i = 0; i < 20; ++i)
        app.project.library.songs.add(wide_from_utf8("/music/Artist " + std::to_string(i % 4) + "/Album (1999)/"
                                                     + std::to_string(i + 1) + " Song " + std::to_string(i) + ".mp3"),
                                      i * 5, SONG_NUMBER_EMPTY, false, i % 3);
    app.song_table_fill();
    ASSERT_TRUE(app.project.project_save_to(String((demo + "/demo.qvp").c_str()), 0));
    // The project is closed once it is on disk, as the screenshot run is given just the folder.
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);

    app.demo_folder = String(demo.c_str());
    EXPECT_EQ(app.screenshots_make(), 0);
    const std::vector<std::string> jpegs = files_in(demo + "/web-images", ".jpg");
    // This must stop the test on a mismatch, since the loop below indexes seven names.
    ASSERT_EQ(jpegs.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        char name[32];
        // Two digits, from 01 to 07, keep the sorted order the same as the numeric one.
        std::snprintf(name, sizeof name, "screenshot%02zu.jpg", i + 1);
        EXPECT_EQ(jpegs[i], name);
    }
    EXPECT_TRUE(app.is_maximized()) << "the window is put back";

    app.demo_folder = String(home.at("no-demo-here").c_str());
    EXPECT_NE(app.screenshots_make(), 0) << "a missing project stops the run with the open's code";

    app.project.globals_save_skipped = true;
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.close(0);
}

} // namespace
