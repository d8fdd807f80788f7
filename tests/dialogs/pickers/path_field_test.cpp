// Folder and file path fields on a headless window, with the chooser replaced by a fake that records its
// arguments and answers as the test says: where the file chooser starts for typed texts, what a choice
// becomes in the text, validation and its messages, drops, menus and the kept browse folder.

#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/var.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drop_info.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"
#include "tests/controls/map_archive.h"
#include "tests/dialogs/path_chooser_fixture.h"
#include "tests/drawing/text_box_test_support.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace path_field_test {

namespace {

    // The owner of the fields under test. It collects the errors that a field's validation reports
    // to its window, so that a test can compare their text and number.
    class ReportingWindow : public Window {
    public:
        void control_error_report(Control*, const String& message, const String&, int32_t) override
        {
            errors.emplace_back(message.data());
        }
        std::vector<std::string> errors;
    };

    // Records the messages a field would show by itself, as drops and previews do, in place of
    // showing them. Validation takes the other route, through the owner window. As a template it
    // serves folder and file fields alike.
    template <typename Base> class Quiet : public Base {
    public:
        std::vector<std::string> messages;

    protected:
        void message(const String& text, const char*) override { messages.emplace_back(text.data()); }
    };

    using PathFieldTest = PathChooserTest<ReportingWindow>;

} // namespace

TEST_F(PathFieldTest, BrowseStartFollowsTheTypedText)
{
    setenv("CV_PATH_FIELD_TEST", "/srv/media", 1);
    struct Case {
        const char* text;
        const char* browse_folder;
        const char* start;
    };
    // In the second case a plus sign becomes a space, while %2B becomes a real plus. A name with
    // wildcards is left out and its folder kept with a closing slash. Without a typed folder the
    // start is the last browse folder, and without that the default folder: "*.mp3" gives "/last/"
    // or "/default/".
    const Case cases[] = {
        { "file:///home/me/My%20Song.txt", "", "/home/me/My Song.txt" },
        { "file:/home/me/a+b%2Bc.txt", "", "/home/me/a b+c.txt" },
        { "FILE://home\\me\\x.txt", "", "/home/me/x.txt" },
        { "*.mp3", "/last", "/last/" },
        { "*.mp3", "", "/default/" },
        { "   ", "/last/", "/last/" },
        { "/music/rock/*.m?3", "/last", "/music/rock/" },
        { "  %CV_PATH_FIELD_TEST%/a.txt  ", "", "/srv/media/a.txt" },
        { "/music/song.mp3", "/last", "/music/song.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const String start = file_field_browse_start_wide(
            path_test_wide(c.text), path_test_wide(c.browse_folder), path_test_wide("/default"));
        EXPECT_EQ(path_test_narrow(start), c.start);
    }
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("CV_PATH_FIELD_TEST");
}

TEST_F(PathFieldTest, FileBrowseStoresTheChoiceRelativeAndWithoutExtension)
{
    Quiet<FileField> field;
    attach(field);
    field.default_folder_set_wide(path_test_wide(folder.at("Music")));
    field.extension_set(String("txt"));
    field.relative_to_default = true;
    field.strip_extension = true;
    // The typed text is a URL with a wildcard name. Decoded and cut back to its folder, it is
    // where the chooser must start, ahead of the default folder.
    field.text_set(("file://" + folder.path() + "/My%20Notes/*.txt").c_str());
    std::string upper = folder.path() + "/MUSIC/Rock/Song.txt";
    // The fake's answer ends with a newline, which must not reach the field's text.
    FakeChooser::output = upper + "\n";
    ASSERT_TRUE(field.browse(0));
    EXPECT_EQ(FakeChooser::option("--filename"), folder.path() + "/My Notes/");
    EXPECT_EQ(FakeChooser::option("--title"), "Choose File");
    // The choice <folder>/MUSIC/Rock/Song.txt loses the default folder, which was set as "Music",
    // and then ".txt", because that is the field's own extension.
    EXPECT_EQ(text_of(field), "Rock/Song") << "inside the default folder whatever its letter case";
    EXPECT_EQ(path_test_narrow(field.browse_folder_wide), folder.path() + "/MUSIC/Rock");
    EXPECT_TRUE(field.undo_available()) << "the browse is one undoable step";

    // Cancelling is a non-zero exit code with no output. The text from the earlier browse must
    // survive it.
    FakeChooser::exit_code = 1; // cancelled
    FakeChooser::output.clear();
    EXPECT_FALSE(field.browse(0));
    EXPECT_EQ(text_of(field), "Rock/Song");

    field.enabled_set(false);
    // Comparing the run count shows that the chooser was not even started, which a false result
    // alone would leave open.
    const int32_t runs = FakeChooser::runs;
    EXPECT_FALSE(field.browse(0)) << "a disabled field does not browse";
    EXPECT_EQ(FakeChooser::runs, runs);
    // The cancelled browse left the exit code at 1, so it is put back for the next choice.
    FakeChooser::exit_code = 0;
    FakeChooser::output = folder.path() + "/other.log\n";
    EXPECT_TRUE(field.browse(1)) << "unless asked to";
    // The ".log" stays as well, since the extension taken off is "txt" and no other.
    EXPECT_EQ(text_of(field), folder.path() + "/other.log") << "outside the default folder it stays whole";
}

TEST_F(PathFieldTest, FilePathIsAdjustedAndMadeAbsolute)
{
    FileField field;
    attach(field);
    field.default_folder_set_wide(path_test_wide("/music"));
    field.extension_set(String("mp3"));
    setenv("CV_PATH_FIELD_TEST", "rock", 1);
    struct Case {
        const char* text;
        const char* path;
    };
    // Spaces are trimmed, variables expanded, a relative path joined to the default folder, and
    // the extension added where there is none: "  song  " becomes "/music/song.mp3", while
    // "song.ogg" keeps its own. An empty text stays empty and does not turn into the default
    // folder.
    const Case cases[] = {
        { "  song  ", "/music/song.mp3" },
        { "%CV_PATH_FIELD_TEST%/song.ogg", "/music/rock/song.ogg" },
        { "/tmp/x", "/tmp/x.mp3" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        field.text_set(c.text);
        EXPECT_EQ(path_test_narrow(field.path_get_wide()), c.path);
    }
    unsetenv("CV_PATH_FIELD_TEST");
    field.text_set("a");
    // The folder passed in takes the place of the default "/music" for this call, and the
    // extension is still added.
    EXPECT_STREQ(field.path_get_from(String("/other")).data(), "/other/a.mp3");
}

TEST_F(PathFieldTest, ValidationReportsOnceThroughTheOwner)
{
    // The rows below rely on just these two entries on disk, a file and a folder. "notes.TXT" is
    // never created and still passes, because existence is checked when the flag asks for it.
    folder.write("song.mp3", "x");
    std::filesystem::create_directories(folder.at("sub"));
    struct Case {
        std::string text;
        uint32_t flags;
        const char* extension;
        bool valid;
        const char* message;
    };
    // Spaces alone count as blank. The wildcard path is refused with flags 0 and accepted with
    // flags 1. "song.mp3" fails the absolute check although the default folder holds that file, so
    // the typed text is judged and not the completed path. The extension matches in any letter
    // case.
    const Case cases[] = {
        { "   ", FILE_VALIDATE_BLANK_OK, "", true, nullptr },
        { "", 0, "", false, "The filepath cannot be left blank." },
        { folder.at("a*.mp3"), 0, "", false, "The filepath is not legal syntax." },
        { folder.at("a*.mp3"), 1, "", true, nullptr },
        { "song.mp3", FILE_VALIDATE_ABSOLUTE, "", false, "The filepath must specify a drive and folder." },
        { folder.at("song.mp3"), FILE_VALIDATE_ABSOLUTE, "", true, nullptr },
        { folder.at("notes.doc"), FILE_VALIDATE_EXTENSION, "txt", false,
            "The filepath must specify the \"txt\" extension." },
        { folder.at("notes.TXT"), FILE_VALIDATE_EXTENSION, "txt", true, nullptr },
        { folder.at("sub"), 0, "", false, "You must specify a file, not a folder." },
        { folder.at("sub"), FILE_VALIDATE_FOLDER_OK, "", true, nullptr },
        { folder.at("missing.mp3"), FILE_VALIDATE_EXISTS, "", false, "The file does not exist." },
        { folder.at("song.mp3"), FILE_VALIDATE_EXISTS, "", true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.flags));
        FileField field;
        attach(field);
        field.default_folder_set_wide(path_test_wide(folder.path()));
        field.extension_set(String(c.extension));
        field.text_set(c.text.c_str());
        // The window is shared by all the cases, so errors from an earlier one are removed first.
        window->errors.clear();
        EXPECT_EQ(field.validate(c.flags), c.valid);
        // A null message stands for an empty list, so a valid path must report nothing. Comparing
        // whole lists also catches an error reported twice.
        const std::vector<std::string> expected
            = c.message ? std::vector<std::string> { c.message } : std::vector<std::string> {};
        EXPECT_EQ(window->errors, expected);
    }
    // This field is never attached. Its path would be acceptable, yet validation fails for want of
    // an owner.
    FileField orphan;
    orphan.text_set("/tmp/a");
    EXPECT_FALSE(orphan.validate(0)) << "no owner window";
}

TEST_F(PathFieldTest, FolderDropClimbsToTheNearestExistingFolder)
{
    folder.write("music/rock/song.mp3", "x");
    struct Case {
        std::vector<std::string> dropped;
        bool handled;
        const char* text; // null: unchanged
        const char* message;
    };
    const std::string base = folder.path();
    // A dropped file gives its folder. Where "gone/deeper/x" does not exist, the climb ends at
    // "/music". If no part exists, the drop is not handled. Two items count as handled, but they
    // leave the text alone and show a message.
    const Case cases[] = {
        { { base + "/music/rock/song.mp3" }, true, "/music/rock", nullptr },
        { { base + "/music/gone/deeper/x" }, true, "/music", nullptr },
        { { "no-such-folder/at/all" }, false, nullptr, nullptr },
        { { base + "/music", base + "/music/rock" }, true, nullptr, "Only a single folder can be dropped." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped.front());
        Quiet<FolderField> field;
        attach(field);
        field.text_set("before");
        std::vector<String> list;
        // Paths in the narrow list carry a leading bar, which the field takes off: the expected
        // text is the bare path.
        for (const std::string& p : c.dropped)
            list.push_back(String(("|" + p).c_str()));
        EXPECT_EQ(field.files_dropped(list), c.handled);
        // Either the expected folder under the test folder or, for a null text, the "before" set
        // above.
        EXPECT_EQ(text_of(field), c.text ? base + c.text : std::string("before"));
        EXPECT_EQ(field.messages.size(), c.message ? 1u : 0u);
        if (c.message && !field.messages.empty()) {
            EXPECT_EQ(field.messages.front(), c.message);
        }
    }
    Quiet<FolderField> narrow;
    attach(narrow);
    EXPECT_FALSE(narrow.files_dropped_wide({ path_test_wide(base) })) << "a UTF-16 list needs UTF-16 storage";
    Quiet<FolderField> wide;
    attach(wide);
    // Wide storage has to be switched on before the drop, since the narrow field above refuses the
    // same kind of list.
    wide.wide_storage_set();
    EXPECT_TRUE(wide.files_dropped_wide({ path_test_wide(base + "/music/rock/song.mp3") }));
    EXPECT_EQ(text_of(wide), base + "/music/rock");
}

TEST_F(PathFieldTest, FileDropTakesOneFileOnly)
{
    folder.write("a.txt", "x");
    folder.write("b.txt", "x");
    Quiet<FileField> field;
    attach(field);
    field.text_set("before");
    // Unlike the folder field, which reports several items as handled, the file field returns
    // false here. The text stays as it was in both.
    EXPECT_FALSE(
        field.files_dropped_wide({ path_test_wide(folder.at("a.txt")), path_test_wide(folder.at("b.txt")) }));
    EXPECT_EQ(field.messages, std::vector<std::string> { "Only a single file is allowed." });
    EXPECT_EQ(text_of(field), "before");
    field.messages.clear();
    // The test folder itself is dropped, which exists but is not a file, so it gets a message of
    // its own.
    EXPECT_FALSE(field.files_dropped_wide({ path_test_wide(folder.path()) }));
    EXPECT_EQ(field.messages, std::vector<std::string> { "You can drop a file here, but not a folder." });
    EXPECT_EQ(text_of(field), "before");
    // A valid drop on the same field still works after two refusals.
    EXPECT_TRUE(field.files_dropped_wide({ path_test_wide(folder.at("a.txt")) }));
    EXPECT_EQ(text_of(field), folder.at("a.txt"));
}

TEST_F(PathFieldTest, FolderBrowseUsesTheTitleAndKeepsTextOnCancel)
{
    FolderField field;
    attach(field);
    field.path_set(String(("|" + folder.path()).c_str()));
    FakeChooser::output = folder.path() + "/chosen\n";
    // The folder is made before the browse, so that the fake's answer names one that exists.
    std::filesystem::create_directories(folder.at("chosen"));
    // The shortcut takes the same route as a direct browse: it opens the chooser and stores the
    // choice before key_down returns.
    EXPECT_TRUE(field.key_down('B', INPUT_CTRL));
    EXPECT_EQ(FakeChooser::option("--title"), "Please select a folder.");
    EXPECT_EQ(text_of(field), folder.at("chosen"));
    // A title set by the caller replaces the standard one from the next browse on, even one that
    // is then cancelled.
    field.browse_title_set(String("Where is the music?"));
    FakeChooser::exit_code = 1;
    EXPECT_FALSE(field.browse());
    EXPECT_EQ(FakeChooser::option("--title"), "Where is the music?");
    EXPECT_EQ(text_of(field), folder.at("chosen"));
}

TEST_F(PathFieldTest, ContextMenusFollowTheTextAndTheFlags)
{
    FolderField folder_field;
    attach(folder_field);
    std::vector<std::string> menu = menu_texts_of(folder_field);
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[1], "Browse for folder\tCtrl+B");
    EXPECT_NE(menu[2], "Explore folder\tCtrl+E") << "nothing to explore while empty";
    folder_field.text_set("/tmp");
    // The same index that held something else while the field was empty now offers the folder, so
    // the menu is built afresh from the current text.
    EXPECT_EQ(menu_texts_of(folder_field)[2], "Explore folder\tCtrl+E");

    struct Case {
        int32_t flags;
        std::vector<std::string> head;
    };
    // Copy is offered by default and taken out by its flag, while edit, open, preview and delete
    // are each added by theirs. The entries keep the menu's own order, whatever the order of the
    // flags.
    const Case cases[] = {
        { 0, { "", "Browse for file\tCtrl+B", "Copy file", "Explore folder" } },
        { FILE_FIELD_EDIT | FILE_FIELD_OPEN | FILE_FIELD_DELETE | FILE_FIELD_NO_COPY | FILE_FIELD_PREVIEW,
            { "", "Browse for file\tCtrl+B", "Edit file", "Open file", "Preview file", "Delete file",
                "Explore folder" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        FileField field;
        attach(field);
        field.command_flags = c.flags;
        field.text_set("/tmp/a.txt");
        menu = menu_texts_of(field);
        // The comparison below takes as many entries from the menu as the case lists, so the menu
        // must be at least that long. Entries further down are not compared.
        ASSERT_GE(menu.size(), c.head.size());
        EXPECT_EQ(
            std::vector<std::string>(menu.begin(), menu.begin() + std::ptrdiff_t(c.head.size())), c.head);
    }
    FileField disabled;
    attach(disabled);
    disabled.enabled_set(false);
    menu = menu_texts_of(disabled);
    // The whole menu is searched, because the position of the entry is not the point for a
    // disabled field.
    EXPECT_EQ(std::find(menu.begin(), menu.end(), "Browse for file\tCtrl+B"), menu.end());
}

TEST_F(PathFieldTest, BrowseFolderIsKeptUnderTheNameWithDir)
{
    FileField field;
    attach(field);
    field.name_set(String("LogFile"));
    field.browse_folder_set(String("/var/log"));
    MapArchive archive;
    // The archive works in both directions: storing fills its map from the field, and loading
    // further down reads the same map back.
    archive.storing_set(true);
    field.options_exchange(archive);
    EXPECT_EQ(archive.values.count("LogFileDir"), 0u) << "only with the keep-folder flag";
    field.command_flags = FILE_FIELD_KEEP_FOLDER;
    field.options_exchange(archive);
    // The key is the field's name followed by "Dir", so "LogFile" stores under "LogFileDir" and
    // leaves the plain name free.
    ASSERT_EQ(archive.values.count("LogFileDir"), 1u);
    EXPECT_STREQ(archive.values["LogFileDir"].to_string().data(), "/var/log");

    FileField loaded;
    attach(loaded);
    loaded.name_set(String("LogFile"));
    loaded.command_flags = FILE_FIELD_KEEP_FOLDER;
    archive.storing_set(false);
    loaded.options_exchange(archive);
    // Loading must restore the narrow and the wide form of the folder together, since other code
    // here reads the wide one.
    EXPECT_STREQ(loaded.browse_folder.data(), "/var/log");
    EXPECT_EQ(path_test_narrow(loaded.browse_folder_wide), "/var/log");
}

TEST_F(PathFieldTest, DropsReachTheFieldsThroughTheControlDropOperations)
{
    folder.write("music/song.mp3", "x");
    Quiet<FolderField> folder_field;
    attach(folder_field);
    // The field announces that it takes files without the test having asked for it.
    EXPECT_TRUE(folder_field.state_has(control_state::ACCEPTS_FILES));
    DropInfo drop;
    EXPECT_TRUE(folder_field.files_drop(drop, { String(("|" + folder.at("music/song.mp3")).c_str()) }));
    EXPECT_EQ(text_of(folder_field), folder.at("music"));
    Quiet<FileField> file_field;
    attach(file_field);
    // This operation hands over a UTF-16 path without the leading bar. The file field keeps the
    // whole path, where the folder field above kept just the folder.
    EXPECT_TRUE(file_field.folders_drop(drop, { path_test_wide(folder.at("music/song.mp3")) }));
    EXPECT_EQ(text_of(file_field), folder.at("music/song.mp3"));
}

TEST_F(PathFieldTest, PastedFileListActsAsADrop)
{
    folder.write("music/song.mp3", "x");
    Deque<String> one;
    one.add(path_test_wide(folder.at("music/song.mp3")));
    // Puts a list of files on the clipboard, not text, so the paste has to go through the drop
    // handling: pasting a file into a folder field gives the file's folder.
    ASSERT_TRUE(wnd::clipboard_files_set(one));
    Quiet<FolderField> field;
    attach(field);
    EXPECT_TRUE(field.paste_available());
    EXPECT_TRUE(field.paste());
    EXPECT_EQ(text_of(field), folder.at("music"));

    Deque<String> two;
    two.add(path_test_wide(folder.at("music")));
    two.add(path_test_wide(folder.at("music/song.mp3")));
    ASSERT_TRUE(wnd::clipboard_files_set(two));
    Quiet<FolderField> narrow;
    attach(narrow);
    narrow.text_set("before");
    // Two entries are more than the narrow field takes. The paste still returns true, but neither
    // the text changes nor a message appears, unlike a real drop of two items.
    EXPECT_TRUE(narrow.paste()) << "the paste is finished";
    EXPECT_EQ(text_of(narrow), "before") << "a narrow field takes exactly one file";
    EXPECT_TRUE(narrow.messages.empty());
}

namespace {

    // One entry for each preview shown, as title and text, filled by the hook below.
    std::vector<std::string> g_previews;

    void preview_shown(TextViewWindow& window)
    {
        g_previews.emplace_back(
            std::string(window.title_get().data()) + ": " + window.pane().text_get().data());
        // Posts the exit command, so that the viewer closes without a user once the hook has
        // returned.
        window.command_post(COMMAND_TEXT_EXIT, 0);
    }

} // namespace

TEST_F(PathFieldTest, PreviewShowsTextOrSaysWhatFailed)
{
    folder.write("notes.txt", "first line");
    // The name says picture but the content is plain text, so the file is found and the failure
    // comes from reading it as an image.
    folder.write("cover.png", "not really a picture");
    Quiet<FileField> field;
    attach(field);
    struct Case {
        const char* name;
        bool shown;
        std::string message;
    };
    const Case cases[] = {
        { "missing.txt", false, "The file \"" + folder.at("missing.txt") + "\" does not exist." },
        { "cover.png", false, "Failed to preview image \"" + folder.at("cover.png") + "\"." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field.messages.clear();
        field.text_set(folder.at(c.name).c_str());
        EXPECT_EQ(field.preview(), c.shown);
        // Each case must leave exactly one message, and it names the full path, not just the file
        // name.
        EXPECT_EQ(field.messages, std::vector<std::string> { c.message });
    }

    g_previews.clear();
    // The hook is set just around the preview that succeeds. The failing cases above have no
    // viewer to close.
    text_view_shown_hook_set(preview_shown);
    field.messages.clear();
    field.text_set(folder.at("notes.txt").c_str());
    EXPECT_TRUE(field.preview());
    text_view_shown_hook_set(nullptr);
    EXPECT_TRUE(field.messages.empty());
    EXPECT_EQ(g_previews, std::vector<std::string> { "Preview: first line" });
}

namespace {

    // The questions shown, as caption and text in UTF-16, each answered with g_delete_answer.
    std::vector<std::pair<std::u16string, std::u16string>> g_questions;
    // Counted from the first answer's command: 0 picks the first button, 1 the second.
    int32_t g_delete_answer = 0;

    // Copies by length and not up to a terminator, as the wide data is counted in UTF-16 units.
    std::u16string units_of(const String& wide)
    {
        return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
    }

    void question_answered(MessageWindow& window)
    {
        // Text held in narrow form is recorded as a fixed phrase, which makes the comparison in
        // the test fail visibly instead of misreading the bytes.
        const bool wide = window.message_pane().wide_is();
        g_questions.emplace_back(units_of(window.title_wide_get()),
            wide ? units_of(window.message_pane().text_get()) : u"(narrow text)");
        // Posted, like the viewer's exit above, so the question is answered after the hook
        // returns.
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + g_delete_answer, 0);
    }

} // namespace

// The context menu's Delete asks about the field's file by its name and folder under "Delete File":
// Cancel keeps it, OK deletes it.
TEST_F(PathFieldTest, DeleteAsksAboutTheFileByItsNameAndFolder)
{
    folder.write("song.mp3", "x");
    Quiet<FileField> field;
    attach(field);
    field.path_set(String(("|" + folder.at("song.mp3")).c_str()));
    message_window_shown_hook_set(question_answered);
    const std::string ascii
        = "Do you want to delete this file?\r\n\r\nFilename: song.mp3\r\nFolder: " + folder.path();
    // Widens the text one char at a time, which gives correct UTF-16 for ASCII and nothing else,
    // so the test folder's path must be ASCII too.
    const std::u16string head(ascii.begin(), ascii.end());
    // Cancel comes first, because OK deletes the file that the other pass needs.
    for (int32_t answer : { 1, 0 }) {
        SCOPED_TRACE(answer);
        g_questions.clear();
        g_delete_answer = answer;
        // The command counts as handled whichever answer is given, so the disk is checked below to
        // tell the two apart.
        EXPECT_TRUE(field.command_handle(COMMAND_FILE_DELETE));
        ASSERT_EQ(g_questions.size(), 1u);
        EXPECT_EQ(g_questions[0].first, u"Delete File");
        // Just the beginning is compared, which leaves room for the question to say more after the
        // folder.
        EXPECT_EQ(g_questions[0].second.substr(0, head.size()), head);
        EXPECT_EQ(std::filesystem::exists(folder.at("song.mp3")), answer != 0);
    }
    message_window_shown_hook_set(nullptr);
    EXPECT_TRUE(field.messages.empty());
}

} // namespace path_field_test
