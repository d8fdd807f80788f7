// Restoring a project backup from the project application base: the save question first, the project
// closed, the installed dialog asked for the backups folder and the project extension, and the file it
// restored opened.

#include "framework/persistence/file_backup.h"
#include "framework/persistence/project_application.h"
#include "framework/platform/product_identity.h"
#include "persistence_test_home.h"

#include <string>
#include <vector>

namespace {

class RowsApp : public RecordFileProjectApplication {
public:
    RowsApp() { extension_wide = String(u"sgl"); }
    bool project_keys_exchange(SettingsArchive& archive, uint32_t) override
    {
        if (!archive.is_storing())
            rows.clear();
        return archive.string_list_exchange("Rows", rows);
    }
    bool app_data_is_empty() override { return rows.count() == 0; }
    void project_new_reset() override
    {
        RecordFileProjectApplication::project_new_reset();
        rows.clear();
    }
    void on_project_closed() override
    {
        rows.clear();
        RecordFileProjectApplication::on_project_closed();
    }
    Deque<String> rows;
};

// The dialog as the test plays it: what it was asked, whether a project was open meanwhile, and the
// file it answers (none: cancelled).
struct DialogSpy {
    std::vector<std::string> asked;
    bool project_open_meanwhile = false;
    std::string answer;
};
DialogSpy* g_spy = nullptr;
RowsApp* g_app = nullptr;

bool dialog_fake(WindowBase* owner, const String& folder, const String& filter, String& restored)
{
    EXPECT_EQ(owner, nullptr);
    g_spy->asked.push_back(std::string(folder.data()) + " " + filter.data());
    g_spy->project_open_meanwhile = g_app->project_open_flag;
    if (g_spy->answer.empty())
        return false;
    restored = String(g_spy->answer.c_str());
    return true;
}

class ProjectBackupRestore : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        saved_folder = product_identity().project_backups_folder;
        backups = home.at("backups");
        product_identity().project_backups_folder = backups.c_str();
        g_spy = &spy;
        g_app = &app;
        backup_restore_dialog_hook_set(dialog_fake);
    }
    void TearDown() override
    {
        backup_restore_dialog_hook_set(nullptr);
        g_spy = nullptr;
        g_app = nullptr;
        product_identity().project_backups_folder = saved_folder;
        TempHome::TearDown();
    }
    void project_saved_with(const char* row)
    {
        ASSERT_TRUE(app.project_new());
        app.rows.add(String(row));
        ASSERT_TRUE(app.project_save_to(String(home.at("list.sgl").c_str()), 0));
        app.project_set_current(String(home.at("list.sgl").c_str()), true);
    }

    const char* saved_folder = nullptr;
    std::string backups;
    DialogSpy spy;
    RowsApp app;
};

TEST_F(ProjectBackupRestore, TheSaveQuestionComesFirstThenTheRestoredFileIsOpened)
{
    project_saved_with("saved row");
    app.rows.add(String("unsaved row"));

    // Cancel at the save question: no dialog, the project stays open with its edit.
    notices.answer = NOTICE_ANSWER_CANCEL;
    EXPECT_FALSE(app.project_backup_restore());
    EXPECT_TRUE(spy.asked.empty());
    EXPECT_TRUE(app.project_open_flag);
    EXPECT_EQ(app.rows.count(), 2);

    // "No": the project is closed before the dialog runs; the dialog is cancelled and nothing opens.
    notices.answer = NOTICE_ANSWER_NO;
    EXPECT_FALSE(app.project_backup_restore());
    ASSERT_EQ(spy.asked.size(), 1u);
    EXPECT_EQ(spy.asked[0], backups + " sgl");
    EXPECT_FALSE(spy.project_open_meanwhile);
    EXPECT_FALSE(app.project_open_flag);

    // A restored file is opened.
    spy.answer = home.at("list.sgl");
    EXPECT_TRUE(app.project_backup_restore());
    EXPECT_TRUE(app.project_open_flag);
    EXPECT_STREQ(app.project_path.data(), home.at("list.sgl").c_str());
    ASSERT_EQ(app.rows.count(), 1);
    EXPECT_STREQ(app.rows.at(0)->data(), "saved row");
}

TEST_F(ProjectBackupRestore, NothingWithoutABackupsFolderOrWithoutADialog)
{
    project_saved_with("row");
    product_identity().project_backups_folder = "";
    EXPECT_FALSE(app.project_backup_restore());
    EXPECT_TRUE(spy.asked.empty());
    EXPECT_TRUE(app.project_open_flag); // not even closed

    product_identity().project_backups_folder = backups.c_str();
    backup_restore_dialog_hook_set(nullptr);
    EXPECT_FALSE(app.project_backup_restore());
    EXPECT_TRUE(spy.asked.empty());
}

} // namespace
