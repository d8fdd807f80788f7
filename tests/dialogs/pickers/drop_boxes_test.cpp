// Folder and file-list drop boxes on a headless window, with the chooser replaced by a fake: lines added
// by drops and browsing, appending below existing lines or replacing them, paths kept relative to the
// box's folder, expansion of the list, the edit command's messages, and the file table's browsing.

#include "framework/controls/text_view_window.h"
#include "framework/dialogs/pickers/drop_boxes.h"
#include "framework/dialogs/pickers/file_table.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/dialogs/windows/copy_files_dialog.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_spec_list.h"
#include "framework/platform/path.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"
#include "tests/dialogs/path_chooser_fixture.h"
#include "tests/drawing/text_box_test_support.h"
#include "tests/platform/platform_test_folder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace drop_boxes_test {

namespace {

    // Stands in for the box's steps that would reach the user: messages, offers, the edit and the
    // report land in public fields. None of the overrides calls its base method, so a field holds
    // what the box itself passed on, in call order.
    class QuietList : public FileListDropBox {
    public:
        std::vector<std::string> messages;
        std::vector<std::string> offers;
        std::vector<std::string> edited;
        // The answer create_offer gives. It is false unless a test sets it, so no test creates a
        // file by accident.
        bool create = false;
        std::string report;
        // Each report replaces the one before, so a test reads only the latest preview.
        void report_ready(const String& text) override { report = path_test_narrow(text); }
        // Counts the calls to prepare, so that a test can check how often an action asked for it.
        int32_t prepared = 0;
        void prepare() override { ++prepared; }
        // Takes the expanded paths in place of opening them and reports success, which files_edit
        // then passes on as its result.
        bool edit_each(Deque<String>& files) override
        {
            for (int32_t i = 0; i < files.count(); ++i)
                edited.emplace_back(files.at(i)->data());
            return true;
        }

    protected:
        void message(const String& text, const char*) override { messages.emplace_back(text.data()); }
        // The path is recorded before the answer is given, so an offer that is turned down still
        // counts as made.
        bool create_offer(const String& path) override
        {
            offers.emplace_back(path.data());
            return create;
        }
    };

    using DropBoxTest = PathChooserTest<Window>;

} // namespace

// Dropping and browsing go through the same text: each accepted path becomes a new line below the
// others, and the last line has no line ending.
TEST_F(DropBoxTest, FolderBoxAddsEveryDroppedPathAndTheBrowsedFolder)
{
    for (const char* name : { "rock", "jazz", "blues" })
        std::filesystem::create_directories(folder.at(name));
    const std::string rock = folder.at("rock"), jazz = folder.at("jazz"), blues = folder.at("blues");
    FolderDropBox box;
    attach(box);
    EXPECT_EQ(box.editbox_kind_get(), 9);
    EXPECT_TRUE(box.files_dropped_wide({ path_test_wide(rock), path_test_wide(jazz) }));
    EXPECT_EQ(text_of(box), rock + "\r\n" + jazz);
    // The fake chooser answers with one path closed by a newline; the newline must not reach the
    // box's text.
    FakeChooser::output = blues + "\n";
    EXPECT_TRUE(box.key_down('B', INPUT_CTRL));
    // The start folder comes from rock, the first line, although jazz was added last.
    EXPECT_EQ(FakeChooser::option("--filename"), rock + "/") << "the first line is the start";
    EXPECT_EQ(FakeChooser::option("--title"), "Please select a folder.");
    EXPECT_EQ(text_of(box), rock + "\r\n" + jazz + "\r\n" + blues);
    // Exit code 1 makes the chooser count as cancelled. The output set earlier is left as it is,
    // so the unchanged text shows that the exit code decides.
    FakeChooser::exit_code = 1;
    EXPECT_FALSE(box.browse());
    EXPECT_EQ(text_of(box), rock + "\r\n" + jazz + "\r\n" + blues);
    // One undo takes away blues alone, which also shows that the cancelled browse left no step of
    // its own to undo.
    EXPECT_TRUE(box.undo());
    EXPECT_EQ(text_of(box), rock + "\r\n" + jazz) << "each addition is one undoable step";
}

TEST_F(DropBoxTest, FileListBrowseAppendsOrReplaces)
{
    folder.write("Base/Sub/x.txt", "x");
    folder.write("other/y.txt", "y");
    const std::string x = folder.at("Base/Sub/x.txt"), y = folder.at("other/y.txt");
    // The flags go to browse itself, while command_flags belong to the box; expected also names
    // the case in a failure.
    struct Case {
        uint32_t flags;
        int32_t command_flags;
        std::string expected;
    };
    // The first case appends both files below the two old lines, the second drops the old lines.
    // In the third, Base/Sub/x.txt lies in the box's folder and shrinks to Sub/x.txt, while
    // other/y.txt lies outside and keeps its full path.
    const Case cases[] = {
        { 0, 0, "/a/one.txt\r\n/a/two.txt\r\n" + x + "\r\n" + y + "\r\n" },
        { FILE_LIST_BROWSE_REPLACE, 0, x + "\r\n" + y + "\r\n" },
        { 0, FILE_LIST_RELATIVE, "/a/one.txt\r\n/a/two.txt\r\nSub/x.txt\r\n" + y + "\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QuietList box;
        attach(box);
        box.command_flags = c.command_flags;
        // The folder on disk is spelled Base, so the third case passes only if the comparison with
        // the box's folder ignores case.
        box.folder_wide = path_test_wide(folder.at("BASE"));
        // The text ends with an empty line, which must be gone after appending: the new files
        // follow /a/two.txt directly.
        box.text_set("/a/one.txt\r\n/a/two.txt\r\n\r\n");
        // Several chosen files arrive in one line, parted by two slashes. With /p/x and /p/y that
        // reads /p/x///p/y, so the split has to take the first two slashes and leave the third to
        // the next path.
        FakeChooser::output = x + "//" + y + "\n";
        ASSERT_TRUE(box.browse(c.flags));
        EXPECT_EQ(text_of(box), c.expected);
        EXPECT_EQ(FakeChooser::option("--title"), "Choose File");
        EXPECT_GE(box.prepared, 1);
    }
    // This box has no folder of its own, so the chooser has to start in the folder of the first
    // listed file.
    QuietList empty_folder;
    attach(empty_folder);
    empty_folder.text_set((x + "\r\n/x/b.mp3").c_str());
    FakeChooser::exit_code = 1;
    EXPECT_FALSE(empty_folder.browse(0));
    EXPECT_EQ(FakeChooser::option("--filename"), folder.at("Base/Sub/")) << "the first line's folder";
    // A cancelled browse does not even tidy the text: the last line still has no line ending.
    EXPECT_EQ(text_of(empty_folder), x + "\r\n/x/b.mp3");
    QuietList disabled;
    attach(disabled);
    disabled.enabled_set(false);
    // The exit code is still 1 here, so a false result alone would prove little. Emptying the
    // recorded arguments first shows that a disabled box never starts the chooser.
    FakeChooser::arguments.clear();
    EXPECT_FALSE(disabled.browse(0));
    EXPECT_TRUE(FakeChooser::arguments.empty());
}

// The relative flag applies to drops as it does to browsing, but only to files.
TEST_F(DropBoxTest, DroppedFilesInsideTheFolderBecomeRelative)
{
    // Albums has to exist on disk to be recognised as a folder. The song is never written, so a
    // path that is not there is still shortened.
    std::filesystem::create_directories(folder.at("Albums"));
    QuietList box;
    attach(box);
    box.command_flags = FILE_LIST_RELATIVE;
    box.folder_wide = path_test_wide(folder.path());
    box.files_dropped_wide({ path_test_wide(folder.at("song.mp3")), path_test_wide(folder.at("Albums")),
        path_test_wide("/elsewhere/a.mp3") });
    EXPECT_EQ(text_of(box), "song.mp3\r\n" + folder.at("Albums") + "\r\n/elsewhere/a.mp3\r\n")
        << "a folder keeps its full path";
}

// Covers the path from text to files: comment lines are skipped, patterns are matched in the box's
// folder, and files_edit reports a list that yields nothing.
TEST_F(DropBoxTest, FilesGetExpandsTheListAndEditReportsProblems)
{
    folder.write("a.txt", "1");
    folder.write("b.txt", "22");
    folder.write("c.log", "3");
    QuietList box;
    attach(box);
    box.folder = String(folder.path().c_str());
    // The first line names no file because of its semicolon. The pattern then matches a.txt and
    // b.txt but not c.log, which leaves two full paths.
    box.text_set("; a comment\r\n*.txt");
    Deque<String> files;
    String problems;
    box.files_get(files, nullptr, &problems, 0);
    std::vector<std::string> names;
    for (int32_t i = 0; i < files.count(); ++i)
        names.emplace_back(files.at(i)->data());
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { folder.at("a.txt"), folder.at("b.txt") }))
        << problems.data();

    // Text of nothing but spaces counts as no files, and files_edit then returns false after one
    // message.
    box.text_set("  ");
    EXPECT_FALSE(box.files_edit());
    EXPECT_EQ(box.messages, std::vector<std::string> { "No files have been specified." });
    // Cleared so that the count below covers the second attempt alone.
    box.messages.clear();
    box.text_set("missing.txt");
    EXPECT_FALSE(box.files_edit());
    ASSERT_EQ(box.messages.size(), 1u);
    // Only the missing name is looked for, which leaves the wording of the message free.
    EXPECT_NE(box.messages.front().find("missing.txt"), std::string::npos) << box.messages.front();
}

TEST_F(DropBoxTest, FileListMenuOffersEditOnlyWithTextAndFlag)
{
    QuietList box;
    attach(box);
    box.command_flags = FILE_LIST_EDIT;
    std::vector<std::string> menu = menu_texts_of(box);
    // Guards the index below, as a failed EXPECT would let the test go on and read past the end.
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[1], "Browse for files\tCtrl+B");
    EXPECT_EQ(std::find(menu.begin(), menu.end(), "Edit files"), menu.end());
    // The text alone brings in the two commands; the test creates no such file.
    box.text_set("/a.txt");
    menu = menu_texts_of(box);
    EXPECT_EQ(menu[2], "Copy files");
    EXPECT_EQ(menu[3], "Edit files");
    // A box whose owner copies nothing leaves Copy files out.
    box.command_flags |= FILE_LIST_NO_COPY;
    // The texts are a copy of the menu, so they are fetched again. With Copy files gone, Edit
    // files moves up from place 3 to 2.
    menu = menu_texts_of(box);
    EXPECT_EQ(menu[2], "Edit files");
}

namespace {

    // The hooks receive nothing but their window, so the destination goes in and the log comes out
    // through these two variables.
    std::string g_copy_destination;
    std::string g_copy_log;

    // The Copy Files dialog takes the destination and OK; the log that ends the copy is read and closed.
    void copy_dialog_answered(CopyFilesDialog& dialog)
    {
        // The path must be in the field before OK is posted, because OK ends the dialog with what
        // the field holds.
        dialog.destination->path_set_wide(path_test_wide(g_copy_destination));
        dialog.command_post(COMMAND_DIALOG_OK, 0);
    }

    void copy_log_read(TextViewWindow& window)
    {
        // The text is taken before the exit command is posted, while the window is sure to have
        // it.
        g_copy_log = path_test_narrow(window.pane().text_get());
        window.command_post(COMMAND_TEXT_EXIT, 0);
    }

} // namespace

// Copy files (the context menu's command) copies the files the list names into the folder chosen in the
// Copy Files dialog.
TEST_F(DropBoxTest, CopyFilesCopiesTheListedFilesToTheChosenFolder)
{
    folder.write("music/a.mp3", "1");
    folder.write("music/b.mp3", "22");
    folder.write("music/c.txt", "3");
    // Writing a file into copies makes the folder exist before it is chosen as the destination.
    folder.write("copies/.keep", "");
    g_copy_destination = folder.at("copies");
    // Both hooks must be in place before the command runs, since it shows the dialog and then the
    // log and would otherwise wait for a user at each.
    copy_files_shown_hook_set(copy_dialog_answered);
    text_view_shown_hook_set(copy_log_read);
    QuietList box;
    attach(box);
    box.folder = String(folder.at("music").c_str());
    box.text_set("*.mp3");
    EXPECT_TRUE(box.command_handle(COMMAND_FILE_COPY));
    // The hooks outlive the test, so they are taken out before another test opens the same
    // windows.
    copy_files_shown_hook_set(nullptr);
    text_view_shown_hook_set(nullptr);
    EXPECT_EQ(box.prepared, 2) << "before the copy and before the expansion";
    EXPECT_TRUE(std::filesystem::exists(folder.at("copies/a.mp3")));
    EXPECT_TRUE(std::filesystem::exists(folder.at("copies/b.mp3")));
    EXPECT_FALSE(std::filesystem::exists(folder.at("copies/c.txt")));
    EXPECT_NE(g_copy_log.find("Files copied: 2"), std::string::npos) << g_copy_log;
}

namespace {

    // Supplies the base folder from a field. Only the narrow string is filled; the second one is
    // left as it came.
    class BasedTable : public FileTableControl {
    public:
        std::string base;
        void base_folder_query(String& narrow, String&) override { narrow = String(base.c_str()); }
    };

} // namespace

// Browsing from a table puts each chosen file in a row of its own, shortened when it lies in the
// base folder.
TEST_F(DropBoxTest, FileTableBrowseAddsRowsRelativeToTheBaseFolder)
{
    Journal journal;
    HostWindow host(journal);
    ASSERT_TRUE(host.open_visible());
    folder.write("Music/a.mp3", "a");
    folder.write("Music/b.mp3", "b");
    folder.write("elsewhere.mp3", "c");
    BasedTable table;
    table.window_set(&host);
    table.font_changed(0);
    table.shown_set(true);
    table.rect_set(Rect(0, 0, 299, 199));
    table.column_text_add(String("File"), 0, 0, 1.0);
    // The column has to be added first, as this names column 0 as the one that receives the files.
    table.file_column_set(0);
    table.relative = true;
    // Spelled unlike the folder on disk: the rows must still become relative, while the chooser is
    // given the spelling set here.
    table.base = folder.at("MUSIC");
    FakeChooser::output = folder.at("Music/a.mp3") + "//" + folder.at("Music/b.mp3") + "\n";
    ASSERT_TRUE(table.key_down('B', INPUT_CTRL));
    EXPECT_EQ(FakeChooser::option("--filename"), folder.at("MUSIC") + "/") << "starts in the base folder";
    EXPECT_EQ(FakeChooser::option("--title"), "Browse For File");
    FakeChooser::output = folder.at("elsewhere.mp3") + "\n";
    ASSERT_TRUE(table.browse());
    std::vector<std::string> cells;
    for (int32_t r = 0; r < table.row_count_get(); ++r)
        cells.emplace_back(table.cell_text_get(r, 0).data());
    // Sorting puts the full path first, as a slash comes before any letter.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::string> { folder.at("elsewhere.mp3"), "a.mp3", "b.mp3" }));
    FakeChooser::exit_code = 1;
    EXPECT_FALSE(table.browse());
    // Two rows came from the first browse and one from the second; the cancelled one adds none.
    EXPECT_EQ(table.row_count_get(), 3);

    // A table without a file column still offers browsing, but pasting is neither in the menu nor
    // carried out when called directly.
    FileTableControl plain;
    plain.window_set(&host);
    const std::vector<std::string> menu = menu_texts_of(plain);
    EXPECT_NE(std::find(menu.begin(), menu.end(), "Browse for files\tCtrl+B"), menu.end());
    EXPECT_EQ(std::find(menu.begin(), menu.end(), "Paste files"), menu.end()) << "no file column";
    EXPECT_FALSE(plain.paste_files());
    table.window_set(nullptr);
    plain.window_set(nullptr);
}

TEST_F(DropBoxTest, EditFilesOffersToCreateASingleMissingFile)
{
    struct Case {
        const char* text;
        int32_t command_flags;
        bool create;
        bool offered;
        bool edited;
    };
    // The offer needs both the flag and a plain file name. Turning it down edits nothing and shows
    // no message, while the last two cases skip the offer and report the problem instead, although
    // create is true.
    const Case cases[] = {
        { "new.txt", FILE_LIST_EDIT_CREATES, true, true, true },
        { "new.txt", FILE_LIST_EDIT_CREATES, false, true, false },
        { "new.txt", 0, true, false, false },
        { "*.none", FILE_LIST_EDIT_CREATES, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.text) + " " + std::to_string(c.command_flags) + (c.create ? " create" : ""));
        // The first case leaves new.txt behind and the others need it missing. Removing a file
        // that is not there is no error.
        std::filesystem::remove(folder.at("new.txt"));
        QuietList box;
        attach(box);
        box.command_flags = c.command_flags;
        box.create = c.create;
        box.folder = String(folder.path().c_str());
        box.folder_wide = path_test_wide(folder.path());
        box.text_set(c.text);
        EXPECT_EQ(box.files_edit(), c.edited);
        EXPECT_EQ(box.offers.size(), c.offered ? 1u : 0u);
        // The size check above does not stop the test, so front is read only when there is an
        // offer.
        if (c.offered && !box.offers.empty()) {
            EXPECT_EQ(box.offers.front(), folder.at("new.txt"));
        }
        EXPECT_EQ(box.edited,
            c.edited ? std::vector<std::string> { folder.at("new.txt") } : std::vector<std::string> {});
        // QuietList only answers the offer, so a file found here was made by files_edit itself.
        EXPECT_EQ(std::filesystem::exists(folder.at("new.txt")), c.edited);
        EXPECT_EQ(box.messages.size(), c.offered ? 0u : 1u) << "without the offer the problem is shown";
    }
}

namespace {

    // Closes the report window at once; the text is read from QuietList's report field instead.
    void report_closed(TextViewWindow& window)
    {
        window.command_post(COMMAND_TEXT_EXIT, 0);
    }

} // namespace

TEST_F(DropBoxTest, PreviewListReportsSizesAndTotals)
{
    // This file has no newline and counts as one line; two.txt has 5 bytes and 3 lines, its last
    // line being unterminated.
    folder.write("one.txt", std::string(20480, 'x'));
    folder.write("two.txt", "a\nb\nc");
    text_view_shown_hook_set(report_closed);
    QuietList box;
    attach(box);
    box.folder = String(folder.path().c_str());
    box.text_set("one.txt");
    ASSERT_TRUE(box.list_preview());
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the report begins with this text.
    EXPECT_EQ(box.report.rfind("FILES:\r\n" + folder.at("one.txt") + " (20,480 bytes, ", 0), 0u)
        << box.report;
    EXPECT_NE(box.report.find("\r\nTotal files: 1\r\nTotal size: 20,480 bytes ("), std::string::npos)
        << box.report;
    EXPECT_EQ(box.report.find("Largest size"), std::string::npos) << "no extremes for one file";

    box.count_lines = true;
    box.text_set("one.txt\r\ntwo.txt\r\nmissing.txt");
    ASSERT_TRUE(box.list_preview());
    // The missing file puts the warnings ahead of the file list, yet the preview still succeeds.
    EXPECT_EQ(box.report.rfind("WARNINGS:\r\n", 0), 0u) << box.report;
    EXPECT_NE(box.report.find(folder.at("two.txt") + " (5 bytes, 3 lines)\r\n"), std::string::npos)
        << box.report;
    // One line plus three gives 4, and the average of 2 further down divides that by the two files
    // found, without the missing one.
    EXPECT_NE(box.report.find("\r\nTotal lines: 4"), std::string::npos) << box.report;
    // The largest file's name is followed directly by the smallest entry. The comparison stops
    // before the average size, which is not a whole number here: 20,485 bytes over two files.
    EXPECT_NE(box.report.find("[one.txt]\r\nSmallest size: 5 bytes  [two.txt]\r\nAverage size: "),
        std::string::npos)
        << box.report;
    EXPECT_NE(box.report.find("\r\nAverage lines: 2"), std::string::npos) << box.report;

    box.messages.clear();
    box.text_set("   ");
    EXPECT_FALSE(box.list_preview());
    EXPECT_EQ(box.messages, std::vector<std::string> { "No files have been specified." });
    text_view_shown_hook_set(nullptr);
}

} // namespace drop_boxes_test
