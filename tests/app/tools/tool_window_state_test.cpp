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
        void on_close() override
        {
            closed_rect = os::window_rect_get(handle_get());
            StateFileDialog::on_close();
        }
        EditboxControl* folder = nullptr;
        os::Rect closed_rect; // where the dialog stood when it closed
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

    // Run at its default placement and ended by its button, as a person uses it, three times from a state
    // file that keeps no place (none is kept while the dialog stands at its default one): the dialog opens
    // at its size every time (it opened with no size at all and then kept the empty rectangle).
    TEST_F(ToolWindowStateTest, AStateFileDialogRunAtItsDefaultPlaceOpensWholeEveryTime)
    {
        const std::string path = utf8_from_wide(tool_state_file_path("ConvertToMP3.xml"));
        // As a run at the default place leaves the file on the X server: no place kept in it.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<root>\n<Window>\n"
               "<WindowPosition></WindowPosition>\n</Window>\n<States>\n<Folder>/music</Folder>\n"
               "</States>\n</root>";
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            FolderDialog dialog;
            ASSERT_TRUE(dialog.open_with_state(nullptr, String("Convert To MP3")));
            dialog.command_post(COMMAND_DIALOG_OK, 0);
            EXPECT_EQ(dialog.run(), DIALOG_RESULT_OK);
            EXPECT_GT(dialog.closed_rect.right - dialog.closed_rect.left, 100);
            EXPECT_GT(dialog.closed_rect.bottom - dialog.closed_rect.top, 40);
            EXPECT_TRUE(std::filesystem::exists(path));
        }
        EXPECT_EQ(file_text(path).find("0,0,-1,-1"), std::string::npos) << file_text(path);
    }

    // A kept position that cannot be applied (an empty rectangle) leaves the dialog its default place.
    TEST_F(ToolWindowStateTest, APositionKeptDialogWithAnUnusablePlaceOpensAtItsDefault)
    {
        struct KeptDialog : PositionKeptDialog {
            using PositionKeptDialog::PositionKeptDialog;
            void on_close() override
            {
                closed_rect = os::window_rect_get(handle_get());
                PositionKeptDialog::on_close();
            }
            os::Rect closed_rect;
        };
        String kept("0,0,-1,-1");
        KeptDialog dialog(kept);
        dialog.buttons_standard_add(standard_buttons::BEGIN);
        ASSERT_TRUE(dialog.open_at(nullptr, String("Delete File")));
        dialog.command_post(COMMAND_DIALOG_OK, 0);
        (void)dialog.run();
        EXPECT_GT(dialog.closed_rect.right - dialog.closed_rect.left, 100) << kept.data();
        EXPECT_NE(std::string(kept.data()), "0,0,-1,-1");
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

    // As the state-file dialogs: a file left by a run at the default place keeps no place, and the window
    // then opens at its default place and size, not with none.
    TEST_F(ToolWindowStateTest, CopySongsRunAtItsDefaultPlaceOpensWholeEveryTime)
    {
        struct ClosedCopySongs : CopySongsWindow {
            void on_close() override
            {
                closed_rect = os::window_rect_get(handle_get());
                CopySongsWindow::on_close();
            }
            os::Rect closed_rect; // where the window stood when it closed
        };
        const std::string path = utf8_from_wide(tool_state_file_path("CopySongs.xml"));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<root>\n<Window>\n"
               "<WindowPosition></WindowPosition>\n</Window>\n</root>";
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            ClosedCopySongs window;
            window.paths = { W(u"/m/a.mp3") };
            ASSERT_TRUE(window.open(nullptr));
            window.command_post(COMMAND_CANCEL, 0);
            EXPECT_EQ(window.run(), DIALOG_RESULT_CANCEL);
            EXPECT_GT(window.closed_rect.right - window.closed_rect.left, 100);
            EXPECT_GT(window.closed_rect.bottom - window.closed_rect.top, 40);
        }
        EXPECT_EQ(file_text(path).find("0,0,-1,-1"), std::string::npos) << file_text(path);
    }

} // namespace

} // namespace tool_window_state_test
