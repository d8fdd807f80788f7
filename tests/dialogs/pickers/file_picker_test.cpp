// The file picker on a folder tree made by the test: what the caller receives for one file and for
// several, the table and its status, the date column title, the folder tools and Cancel.

#include "framework/controls/message_window.h"
#include "framework/dialogs/pickers/file_picker.h"
#include "framework/dialogs/windows/text_input_window.h"
#include "framework/platform/network_resource.h"
#include "framework/window/menu.h"
#include "tests/dialogs/folder_test_text.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/window/window_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace file_picker_test {

namespace {

    // Reads a box through its wide text, so that the panes and the status line can be compared
    // with ordinary strings.
    std::string text_of(EditboxControl& box)
    {
        String wide;
        box.text_wide_get(wide);
        return plain(wide);
    }

    // Holds the text of every message window shown since the last clear, oldest first, so an empty
    // list means that nothing was asked or reported.
    std::vector<std::string> g_messages;
    // Answers for coming message windows, used up from the front, one for each window.
    std::vector<int32_t> g_answers;
    // The name typed into the next text input window. Only the pointer is kept, so it has to point
    // to text that lasts, such as a literal, and be set before the folder command.
    const char* g_folder_name = nullptr;

    void on_message(MessageWindow& window)
    {
        // The text is read before the answer is posted, as the answer closes the window.
        g_messages.push_back(text_of(window.message_pane()));
        // With no answer waiting, the first button is pressed. An answer of 1 is added to the
        // first command and presses the second button, which is No in a question.
        int32_t answer = 0;
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.erase(g_answers.begin());
        }
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + answer, 0);
    }

    void on_text_input(TextInputWindow& window)
    {
        // The name goes in before OK is posted, because OK accepts what the box holds.
        window.editbox_get()->text_set(g_folder_name);
        window.command_post(COMMAND_DIALOG_OK, 0);
    }

    // Gives each test its own folder tree and answers every message and input window through the
    // hooks, so that no test waits for a user.
    class FilePickerTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            // The four files directly in music add up to 12,000 + 1,000 + 100 + 1 = 13,101 bytes,
            // the total the status line is checked against. Changing a size here changes that test
            // too.
            m_folder.write("music/a.mp3", std::string(12000, 'a'));
            m_folder.write("music/b.zqx", std::string(1000, 'b'));
            m_folder.write("music/c.mp3", std::string(100, 'c'));
            // A name without an extension, for the case of an empty type column.
            m_folder.write("music/README", "r");
            // A folder inside music: it must not appear among the files, and it has contents when
            // it is to be deleted.
            m_folder.write("music/rock/d.mp3", "d");
            std::filesystem::create_directories(m_folder.at("empty"));
            // These variables outlive a test, so what an earlier one left is dropped before the
            // hooks can use it.
            g_messages.clear();
            g_answers.clear();
            message_window_shown_hook_set(on_message);
            text_input_shown_hook_set(on_text_input);
        }
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            text_input_shown_hook_set(nullptr);
            // Only the Cancel test sets this hook, but clearing it here covers every way that test
            // can end.
            file_picker_start_hook_set(nullptr);
            WindowLayerTest::TearDown();
        }

        // Opens a picker on the test folder (its own "drive") with the start text, and fills its table.
        void open(FilePicker& picker, String& text, uint32_t mode)
        {
            // The drive must be in the tree before the picker opens, so that the start text can be
            // found below it.
            picker.tree_get().drive_add(m_folder.wide(""));
            // ASSERT_TRUE needs a function that returns void, which is why this helper gives
            // nothing back.
            ASSERT_TRUE(picker.open(nullptr, &text, String(), mode, nullptr));
            // Given directly, so that the rows are there when the helper returns and a test can
            // use them at once.
            picker.command(COMMAND_FILE_TABLE_FILL, 0);
        }
        // Finds a row by its exact name, since tests should not depend on the sort order. The
        // result is -1 when the name is not listed.
        int32_t row_of(FilePicker& picker, const char* name)
        {
            FilePickerTable& table = picker.table_get();
            for (int32_t row = 0; row < table.row_count_get(); ++row)
                if (plain(table.cell_text_get_wide(row, FILE_COLUMN_NAME)) == name)
                    return row;
            return -1;
        }
        std::string field(FilePicker& picker)
        {
            String text;
            picker.path_field_get().text_wide_get(text);
            return plain(text);
        }

        TestFolder m_folder;
    };

    // Marks three of four files and follows them through the field to the caller's text.
    TEST_F(FilePickerTest, SeveralFilesGiveOneFullPathPerLine)
    {
        FilePicker picker;
        String text(m_folder.at("music").c_str());
        open(picker, text, file_picker_mode::SEVERAL);
        // The folder rock is not counted, so four rows are the four files.
        ASSERT_EQ(picker.table_get().row_count_get(), 4) << "files only";
        for (const char* name : { "a.mp3", "c.mp3", "README" })
            picker.table_get().row_selected_set(row_of(picker, name), true);
        // The field names the folder once and parts the names by semicolons, whereas the caller
        // gets a full path on each line, the last one ended as well.
        EXPECT_EQ(field(picker), m_folder.at("music") + "/a.mp3;c.mp3;README");
        EXPECT_TRUE(picker.ok_get().enabled_get());
        picker.command(COMMAND_DIALOG_OK, 0);
        EXPECT_EQ(std::string(text.data()),
            m_folder.at("music/a.mp3") + "\r\n" + m_folder.at("music/c.mp3") + "\r\n"
                + m_folder.at("music/README") + "\r\n");
    }

    // OK without a marked file is still an answer: the caller gets the folder, now with a slash at
    // its end that the start text did not have.
    TEST_F(FilePickerTest, SeveralFilesWithNoneMarkedGiveTheFolder)
    {
        FilePicker picker;
        String text(m_folder.at("music").c_str());
        open(picker, text, file_picker_mode::SEVERAL);
        picker.command(COMMAND_FILES_SELECT_ALL, 0);
        // Shows that there were marks to take away, so the empty list below is the work of the
        // second command.
        EXPECT_EQ(picker.chosen_names_get().size(), 4u);
        picker.command(COMMAND_FILES_DESELECT_ALL, 0);
        EXPECT_TRUE(picker.chosen_names_get().empty());
        picker.command(COMMAND_DIALOG_OK, 0);
        EXPECT_EQ(std::string(text.data()), m_folder.at("music") + "/");
    }

    TEST_F(FilePickerTest, OneFileOpenedOnItsPathSelectsItsRow)
    {
        FilePicker picker;
        String text = m_folder.wide("music/c.mp3");
        // The mode has to match the text passed in: with WIDE the start path is read, and the
        // result written, as wide text.
        open(picker, text, file_picker_mode::WIDE);
        String folder;
        picker.tree_get().path_get_wide(folder);
        // The start path is divided: the tree stands on the folder and the table on the file's
        // row.
        EXPECT_EQ(plain(folder), m_folder.at("music"));
        const int32_t focus = picker.table_get().focus_row_get();
        // Stops the test when no row has the focus, as -1 must not be used as a row below.
        ASSERT_GE(focus, 0);
        EXPECT_EQ(plain(picker.table_get().cell_text_get_wide(focus, FILE_COLUMN_NAME)), "c.mp3");
        EXPECT_EQ(field(picker), m_folder.at("music/c.mp3"));
        EXPECT_TRUE(picker.ok_get().enabled_get());

        // Another focus row is the choice; the wide caller gets UTF-16 text.
        picker.table_get().focus_row_set(row_of(picker, "a.mp3"));
        picker.command(COMMAND_DIALOG_OK, 0);
        EXPECT_EQ(plain(text), m_folder.at("music/a.mp3"));
    }

    // Compares each row's cells with the files written in SetUp, then the status line with their
    // total.
    TEST_F(FilePickerTest, TableColumnsAndStatus)
    {
        FilePicker picker;
        String text(m_folder.at("music").c_str());
        open(picker, text, 0);
        // A type of * accepts any text that is not empty, because the system supplies that
        // description and it differs between machines.
        struct Row {
            const char* name;
            const char* type;
            const char* size;
        };
        const Row rows[] = {
            { "a.mp3", "*", "12,000" }, // the system's description of the type, or "MP3 File"
            { "b.zqx", "ZQX File", "1000" },
            { "c.mp3", "*", "100" },
            { "README", "", "1" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const int32_t r = row_of(picker, row.name);
            ASSERT_GE(r, 0);
            const std::string type = plain(picker.table_get().cell_text_get_wide(r, FILE_COLUMN_TYPE));
            if (std::string(row.type) == "*")
                EXPECT_FALSE(type.empty());
            else
                EXPECT_EQ(type, row.type);
            EXPECT_EQ(plain(picker.table_get().cell_text_get_wide(r, FILE_COLUMN_SIZE)), row.size);
            // The files get the time of the test run, so only the length of the date text can be
            // checked.
            EXPECT_EQ(plain(picker.table_get().cell_text_get_wide(r, FILE_COLUMN_DATE)).size(), 19u);
        }
        const std::string status = text_of(picker.status_get());
        // The byte in music/rock/d.mp3 is left out of the total. What stands in the brackets is
        // not compared, only that they close the text.
        EXPECT_EQ(status.rfind("4 files containing 13,101 bytes (", 0), 0u) << status;
        EXPECT_EQ(status.back(), ')');
        EXPECT_FALSE(picker.ok_get().enabled_get()) << "no focus row yet";
    }

    // With no files the status line stays blank and does not report zero files, and OK has nothing
    // to accept.
    TEST_F(FilePickerTest, EmptyFolderLeavesTableAndStatusEmpty)
    {
        FilePicker picker;
        String text(m_folder.at("empty").c_str());
        open(picker, text, file_picker_mode::SEVERAL);
        EXPECT_EQ(picker.table_get().row_count_get(), 0);
        EXPECT_TRUE(text_of(picker.status_get()).empty());
        EXPECT_FALSE(picker.ok_get().enabled_get());
    }

    TEST_F(FilePickerTest, DateColumnTitleFollowsUniversalTime)
    {
        struct Case {
            uint32_t mode;
            bool universal;
            const char* title;
        };
        // The last case leaves the setting off, yet the title still says UTC, since the mode
        // overrides the setting.
        const Case cases[] = {
            { 0, false, "Date" },
            { 0, true, "Date (UTC)" },
            { file_picker_mode::ALWAYS_UTC, false, "Date (UTC)" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            FilePicker picker;
            String text(m_folder.at("music").c_str());
            open(picker, text, c.mode);
            picker.universal_time_set(c.universal);
            // The command takes over the setting made just before and does not flip it: false
            // still gives the plain title.
            picker.command(COMMAND_UNIVERSAL_TIME, 0);
            picker.command(COMMAND_FILE_TABLE_FILL, 0);
            EXPECT_EQ(plain(picker.table_get().column_title_get(FILE_COLUMN_DATE)), c.title);
            // The table was filled once by open already. Four rows and not eight show that a new
            // fill replaces the old rows.
            EXPECT_EQ(picker.table_get().row_count_get(), 4) << "listed again";
        }
    }

    // The steps build on each other: the folder made first is the empty one deleted at the end.
    TEST_F(FilePickerTest, FoldersAreCreatedAndDeleted)
    {
        FilePicker picker;
        String text(m_folder.at("music").c_str());
        open(picker, text, 0);
        // Kept as the parent for the searches below, because the tree's selection moves on during
        // the test.
        TreeControlBranch* music = picker.tree_get().current_get();
        ASSERT_NE(music, nullptr);

        g_folder_name = "new";
        picker.command(COMMAND_FOLDER_CREATE, 0);
        EXPECT_TRUE(std::filesystem::is_directory(m_folder.at("music/new")));
        // The new folder must show up both on disk and as a branch below music, with no message.
        EXPECT_NE(picker.tree_get().child_find(String(u"new"), music), nullptr);
        EXPECT_TRUE(g_messages.empty());

        // A name that is a file already: the failure names the path, the tree stays.
        g_folder_name = "a.mp3";
        picker.command(COMMAND_FOLDER_CREATE, 0);
        ASSERT_EQ(g_messages.size(), 1u);
        // Only the start is compared; the text after the empty line is left open.
        EXPECT_EQ(g_messages[0].rfind(
                      "Failed to create directory:\r\n" + m_folder.at("music/a.mp3") + "\r\n\r\n", 0),
            0u);
        EXPECT_EQ(picker.tree_get().child_find(String(u"a.mp3"), music), nullptr);

        // A name is no path: nothing is made outside the selected folder.
        g_messages.clear();
        // Each of these would lead out of music, to music itself or to a second level below it.
        // All are refused, so four names give four messages.
        for (const char* name : { "../escape", "deeper/one", "..", "." }) {
            SCOPED_TRACE(name);
            g_folder_name = name;
            picker.command(COMMAND_FOLDER_CREATE, 0);
            // These are the two folders that would appear if the first or second name were used as
            // a path.
            EXPECT_FALSE(std::filesystem::exists(m_folder.at("escape")));
            EXPECT_FALSE(std::filesystem::exists(m_folder.at("music/deeper")));
        }
        EXPECT_EQ(g_messages.size(), 4u);

        // A folder with contents asks first: No keeps it.
        g_messages.clear();
        picker.tree_get().folder_select(m_folder.wide("music/rock"));
        // Without this the first button would be pressed; 1 chooses the second, so the folder and
        // its file must still be there afterwards.
        g_answers = { 1 };
        picker.command(COMMAND_FOLDER_DELETE, 0);
        // Guards the access to the first message and shows that declining brings up no further
        // window.
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0],
            "Are you sure that you want to delete the directory \"" + m_folder.at("music/rock")
                + "\" and all of its contents?");
        EXPECT_TRUE(std::filesystem::exists(m_folder.at("music/rock/d.mp3")));

        // An empty folder goes at once, and its branch with it.
        g_messages.clear();
        picker.tree_get().folder_select(m_folder.wide("music/new"));
        picker.command(COMMAND_FOLDER_DELETE, 0);
        // No message means that no question was asked, unlike for rock, which holds a file.
        EXPECT_TRUE(g_messages.empty());
        EXPECT_FALSE(std::filesystem::exists(m_folder.at("music/new")));
        EXPECT_EQ(picker.tree_get().child_find(String(u"new"), music), nullptr);
    }

    // The argument decides between bare names and full paths; either way every line is ended,
    // including the last.
    TEST_F(FilePickerTest, CopyListGivesNamesOrFullPaths)
    {
        FilePicker picker;
        String text(m_folder.at("music").c_str());
        open(picker, text, file_picker_mode::SEVERAL);
        picker.table_get().row_selected_set(row_of(picker, "a.mp3"), true);
        picker.table_get().row_selected_set(row_of(picker, "b.zqx"), true);
        EXPECT_EQ(plain(picker.file_list_text(false)), "a.mp3\r\nb.zqx\r\n");
        EXPECT_EQ(plain(picker.file_list_text(true)),
            m_folder.at("music/a.mp3") + "\r\n" + m_folder.at("music/b.zqx") + "\r\n");
    }

    TEST_F(FilePickerTest, NetworkIsSearchedOncePerWindow)
    {
        // A mount table with a single local disk, so that the search finds no network computer
        // whatever the machine has mounted.
        m_folder.write("mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        // Must be set before the search runs, and is reset right after it so that later searches
        // no longer read the test's file.
        network_mount_table_path_set(m_folder.at("mountinfo").c_str());
        FilePicker picker;
        String text(m_folder.at("music").c_str());
        open(picker, text, 0);
        picker.command(COMMAND_NETWORK_SEARCH, 0);
        // The second search must do nothing: the single message below comes from the first one,
        // which leaves its mark in the picker's mode.
        picker.command(COMMAND_NETWORK_SEARCH, 0);
        network_mount_table_path_set(nullptr);
        EXPECT_EQ(g_messages, (std::vector<std::string> { "Sorry, no network computers could be found." }));
        EXPECT_TRUE(picker.mode_get() & file_picker_mode::NETWORK_DONE);
    }

    TEST_F(FilePickerTest, CancelLeavesTheCallersTextAlone)
    {
        // file_picker_run returns only when the picker has ended, so Cancel is posted from the
        // start hook. The false result tells the caller that its text was left as it was.
        file_picker_start_hook_set([](FilePicker& picker) { picker.command_post(COMMAND_CANCEL, 0); });
        String text(m_folder.at("music/a.mp3").c_str());
        EXPECT_FALSE(file_picker_run(nullptr, text, String(), false, nullptr));
        EXPECT_EQ(std::string(text.data()), m_folder.at("music/a.mp3"));
    }

} // namespace

namespace {

    // Collects the commands in menu order. Entries whose id is zero or less are passed over, so
    // the expected lists need not mention them.
    std::vector<int32_t> option_ids(Menu& menu)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < menu.count(); ++i)
            if (menu.option_get(i)->command_id > 0)
                ids.push_back(menu.option_get(i)->command_id);
        return ids;
    }

    TEST_F(FilePickerTest, MenusOfferWhatApplies)
    {
        struct Case {
            const char* name;
            uint32_t mode;
            int32_t marked; // rows marked (several files) or the focus row (one file; -1 none)
            std::vector<int32_t> expected;
        };
        // With several files, 0 marks no row, while for one file 0 is the first row and -1 means
        // no focus. Marking all four rows removes Select all, and ALWAYS_UTC removes the time
        // command, which leaves two commands in the last case.
        const Case cases[] = {
            { "one file, no choice", 0, -1, { COMMAND_UNIVERSAL_TIME } },
            { "one file, chosen", 0, 0, { COMMAND_FILE_LIST_COPY, COMMAND_UNIVERSAL_TIME } },
            { "several, none marked", file_picker_mode::SEVERAL, 0,
                { COMMAND_FILES_SELECT_ALL, COMMAND_UNIVERSAL_TIME } },
            { "several, two marked", file_picker_mode::SEVERAL, 2,
                { COMMAND_FILE_LIST_COPY, COMMAND_FILES_DESELECT_ALL, COMMAND_FILES_SELECT_ALL,
                    COMMAND_UNIVERSAL_TIME } },
            { "several, all marked, always UTC", file_picker_mode::SEVERAL | file_picker_mode::ALWAYS_UTC, 4,
                { COMMAND_FILE_LIST_COPY, COMMAND_FILES_DESELECT_ALL } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FilePicker picker;
            String text(m_folder.at("music").c_str());
            open(picker, text, c.mode);
            if (c.mode & file_picker_mode::SEVERAL) {
                // Marks the first rows from the top; which files they are does not matter to the
                // menu.
                for (int32_t row = 0; row < c.marked; ++row)
                    picker.table_get().row_selected_set(row, true);
            } else if (c.marked >= 0) {
                picker.table_get().focus_row_set(c.marked);
            }
            Menu menu;
            // The menu is filled without being shown, so nothing waits for a choice.
            picker.context_menu_filled(&picker.table_get(), menu);
            EXPECT_EQ(option_ids(menu), c.expected);
        }
        FilePicker picker;
        String text(m_folder.at("music").c_str());
        open(picker, text, 0);
        Menu tree_menu;
        // The folder commands need a branch to act on: the current one gets both, and a null
        // branch below gets none.
        picker.tree_menu_begin(&picker.tree_get(), picker.tree_get().current_get(), tree_menu);
        EXPECT_EQ(
            option_ids(tree_menu), (std::vector<int32_t> { COMMAND_FOLDER_CREATE, COMMAND_FOLDER_DELETE }));
        Menu none;
        picker.tree_menu_begin(&picker.tree_get(), nullptr, none);
        EXPECT_TRUE(option_ids(none).empty());
    }

} // namespace

} // namespace file_picker_test
