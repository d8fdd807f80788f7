// Where the library tools' windows keep their state, on the headless window system: a state-file dialog
// writes its keyed fields and position into its XML file in the per-user data folder when it closes and
// finds them there when it opens again; a position-kept dialog writes its position text back whatever
// closed it and opens there; the Copy Songs window keeps its place in "CopySongs.xml".

#include "app/tools/copy_songs_window.h"
#include "app/tools/tool_window_state.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/platform/folders.h"
#include "tests/app/headless_app_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tool_window_state_test {

namespace {

    using ToolWindowStateTest = HeadlessAppTest;

    std::string file_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct FolderDialog : StateFileDialog {
        FolderDialog()
            : StateFileDialog("ConvertToMP3.xml")
        {
            folder = builder_get().editbox_wide_add(ROW_NEW);
            folder->name_set("Folder");
            buttons_standard_add(standard_buttons::BEGIN);
        }
        EditboxControl* folder = nullptr;
    };

    TEST_F(ToolWindowStateTest, AStateFileDialogKeepsItsFieldsAndPlaceInItsFile)
    {
        const std::string path = utf8_from_wide(tool_state_file_path("ConvertToMP3.xml"));
        EXPECT_EQ(path, utf8_from_wide(app_data_product_directory_get_wide()) + "/ConvertToMP3.xml");
        String place;
        {
            FolderDialog dialog;
            ASSERT_TRUE(dialog.open_with_state(nullptr, String("Convert To MP3")));
            ASSERT_TRUE(dialog.folder->text_set_wide(u"/music/\u00e9t\u00e9"));
            ASSERT_TRUE(dialog.position_text_apply(String("100,120,499,419")));
            place = dialog.position_text_get();
            dialog.close(0);
        }
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_NE(file_text(path).find("Folder"), std::string::npos) << file_text(path);
        FolderDialog again;
        ASSERT_TRUE(again.open_with_state(nullptr, String("Convert To MP3")));
        String text;
        again.folder->text_wide_get(text);
        EXPECT_EQ(U(text), u"/music/\u00e9t\u00e9");
        EXPECT_EQ(std::string(again.position_text_get().data()), std::string(place.data()));
        again.close(0);
    }

    TEST_F(ToolWindowStateTest, APositionKeptDialogWritesItsPlaceBackAndOpensThere)
    {
        String kept;
        {
            PositionKeptDialog dialog(kept);
            ASSERT_TRUE(dialog.open_at(nullptr, String("Delete File")));
            ASSERT_TRUE(dialog.position_text_apply(String("40,50,339,249")));
            dialog.close(0);
        }
        ASSERT_FALSE(kept.is_empty());
        const std::string first(kept.data());
        PositionKeptDialog again(kept);
        ASSERT_TRUE(again.open_at(nullptr, String("Delete File")));
        EXPECT_EQ(std::string(again.position_text_get().data()), first);
        again.close(0);
        EXPECT_EQ(std::string(kept.data()), first);
    }

    TEST_F(ToolWindowStateTest, CopySongsKeepsItsPlaceInItsStateFile)
    {
        const std::string path = utf8_from_wide(tool_state_file_path("CopySongs.xml"));
        {
            CopySongsWindow window;
            window.paths = { W(u"/m/a.mp3") };
            ASSERT_TRUE(window.open(nullptr));
            ASSERT_TRUE(window.position_text_apply(String("60,70,559,469")));
            window.close(0);
        }
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_NE(file_text(path).find("WindowPosition"), std::string::npos) << file_text(path);
    }

} // namespace

} // namespace tool_window_state_test
