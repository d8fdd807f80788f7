// The editor's skin commands: Save Skin without a current skin saves as, Save Skin As into the shared
// folder makes the file the current skin and names it in the title, elsewhere it leaves the current skin,
// Save Skin over an existing file asks first, and Export remembers its folder. The file chooser is a fake
// that answers a path.

#include "framework/interface_editor/interface_editor.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/file_dialog.h"
#include "framework/skins/skin_files.h"
#include "tests/interface_editor/editor_test_home.h"
#include "tests/skins/skin_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace skin_commands_test {

namespace {

    // The fakes below are plain functions without a data pointer, so they share these globals with
    // the tests. SetUp resets all but g_chosen, which a test sets before it saves.
    std::string g_chosen;
    int32_t g_chooser_runs = 0;
    std::vector<std::string> g_questions;
    int32_t g_answer = 0;

    // Answers as a chooser program would: the path with a line end as output and exit code 0. An
    // empty g_chosen gives exit code 1, which stands for Cancel. The return value true says that
    // the program could be run.
    bool chooser(const std::vector<std::string>&, std::string& output, int32_t& exit_code)
    {
        ++g_chooser_runs;
        output = g_chosen + "\n";
        exit_code = g_chosen.empty() ? 1 : 0;
        return true;
    }

    // Keeps the question and answers it at once by posting a button's command: 0 is the first
    // button and 1 the second, which is No in the overwrite question.
    void answer(MessageWindow& window)
    {
        g_questions.push_back(message_text_ascii(window));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + g_answer, 0);
    }

    class SkinCommands : public EditorGuiHome {
    protected:
        SkinCommands()
            : host(skins)
        {
            std::filesystem::create_directories(skins.at("user"));
            std::filesystem::create_directories(skins.at("shared"));
            std::filesystem::create_directories(skins.at("elsewhere"));
        }
        void SetUp() override
        {
            EditorGuiHome::SetUp();
            // A failed ASSERT in the base class leaves only its own SetUp, so the test for it here
            // stops this one from building an editor without a GUI.
            if (HasFatalFailure())
                return;
            skin_host_install(&host);
            previous = chooser_runner_set(chooser);
            message_window_shown_hook_set(answer);
            g_chooser_runs = 0;
            g_questions.clear();
            g_answer = 0;
            // Built last, when the skin host and both fakes are in place.
            editor = std::make_unique<InterfaceEditor>();
            editor->editor_build();
        }
        void TearDown() override
        {
            // The editor goes before the hooks and the host are taken away, and the earlier
            // chooser is put back for other tests.
            editor.reset();
            message_window_shown_hook_set(nullptr);
            chooser_runner_set(previous);
            skin_host_install(nullptr);
            EditorGuiHome::TearDown();
        }
        TestFolder skins;
        SpySkinHost host;
        ChooserRunner previous = nullptr;
        std::unique_ptr<InterfaceEditor> editor;
    };

    TEST_F(SkinCommands, SaveWithoutCurrentSkinSavesAsIntoTheSharedFolder)
    {
        ASSERT_TRUE(skin_name_get().is_empty());
        // A path in the host's shared folder, which is what makes the saved file the current skin
        // below.
        g_chosen = skins.at("shared/Mine.skin");
        EXPECT_TRUE(editor->command(editor_command::SAVE_SKIN, 0));
        EXPECT_EQ(g_chooser_runs, 1) << "Save Skin without a current skin is Save Skin As";
        EXPECT_TRUE(std::filesystem::exists(g_chosen));
        EXPECT_EQ(std::string(skin_name_get().data()), "Mine.skin");
        EXPECT_EQ(std::string(editor->title_get().data()), "Corvane Configuration - Mine.skin");

        // Saving again asks before overwriting the current skin's file; No leaves it.
        std::filesystem::remove(g_chosen);
        // The file is gone but its name is still the current skin, so Save Skin writes it again
        // without the chooser. This also creates the file that the next save has to ask about.
        EXPECT_TRUE(editor->command(editor_command::SAVE_SKIN, 0));
        EXPECT_TRUE(g_questions.empty()) << "a new file is written without asking";
        EXPECT_TRUE(std::filesystem::exists(g_chosen));
        g_answer = 1; // No
        EXPECT_TRUE(editor->command(editor_command::SAVE_SKIN, 0));
        ASSERT_EQ(g_questions.size(), 1u);
        EXPECT_EQ(g_questions[0], "Overwrite the \"Mine.skin\" skin with the current settings?");
        // Still the one run from the first save: neither of the two later ones opened the chooser.
        EXPECT_EQ(g_chooser_runs, 1);
    }

    TEST_F(SkinCommands, SaveAsElsewhereKeepsTheCurrentSkin)
    {
        // Only a name is needed here; no file called Linen.skin has to exist.
        skin_name_set(String("Linen.skin"));
        g_chosen = skins.at("elsewhere/Copy.skin");
        EXPECT_TRUE(editor->command(editor_command::SAVE_SKIN_AS, 0));
        EXPECT_TRUE(std::filesystem::exists(g_chosen));
        EXPECT_EQ(std::string(skin_name_get().data()), "Linen.skin");
    }

    TEST_F(SkinCommands, ExportRemembersItsPathAndCancelChangesNothing)
    {
        g_chosen.clear(); // the chooser is cancelled
        EXPECT_TRUE(editor->command(editor_command::EXPORT_SKIN, 0));
        // The chooser was opened even though it was cancelled, and the command still counts as
        // handled.
        EXPECT_EQ(g_chooser_runs, 1);
        g_chosen = skins.at("elsewhere/Exported.skin");
        EXPECT_TRUE(editor->command(editor_command::EXPORT_SKIN, 0));
        EXPECT_TRUE(std::filesystem::exists(g_chosen));
        EXPECT_TRUE(skin_name_get().is_empty()) << "an export makes no current skin";
        // The remembered path is looked for in the global INI file only after the editor has been
        // opened and closed.
        ASSERT_TRUE(editor->open(nullptr, interface_editor_title_get()));
        EXPECT_TRUE(editor->close(0));
        String remembered;
        ASSERT_TRUE(
            ini_read_string_if_present(&remembered, "ConfigEditor", "ExportSkinFilepath", global_ini_path()));
        EXPECT_EQ(std::string(remembered.data()), g_chosen);
    }

} // namespace

} // namespace skin_commands_test
