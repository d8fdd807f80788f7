// The file and folder dialogs against a fake chooser: the exact argument vector for hostile names,
// titles and filters, and the answers fed back (cancel, several files, unreadable names, a save that
// gains its default extension). The real chooser runs in x11_file_dialog_test.

#include "framework/platform/file_dialog.h"
#include "framework/platform/last_error.h"
#include "framework/platform/message_box.h"
#include "framework/platform/shell.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace file_dialog_test {

namespace {

    // What the fake chooser was given, and what it answers, one reply per run.
    struct Reply {
        // The raw output, including the closing line break that reply() adds.
        std::string output;
        int32_t exit_code = 0;
    };
    // One argument vector for each run, the program's name first, so g_runs[1] is the second time
    // the chooser was shown.
    std::vector<std::vector<std::string>> g_runs;
    // Replies not yet used, taken from the front in the order they were queued.
    std::deque<Reply> g_replies;

    // Takes the place of the runner that starts the real chooser. It records the arguments and
    // then hands out the oldest reply. With none left it gives exit code 1, which the dialogs take
    // for a cancel, so a test that looks only at the arguments needs no reply. It returns true
    // either way; only the exit code tells a cancel from a choice.
    bool fake_chooser(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
    {
        g_runs.push_back(arguments);
        if (g_replies.empty()) {
            exit_code = 1;
            return true;
        }
        output = g_replies.front().output;
        exit_code = g_replies.front().exit_code;
        g_replies.pop_front();
        return true;
    }

    // Takes the length from the string and does not stop at a zero unit, so the whole text is
    // compared.
    std::u16string units_of(const String& text)
    {
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    }

    // Makes one unit out of each byte, which is right for ASCII only, so callers have to keep to
    // that.
    String wide(const std::string& utf8)
    {
        String out;
        out.assign_wide(std::u16string(utf8.begin(), utf8.end()).data(), int32_t(utf8.size()));
        return out;
    }

    // The boxes the dialogs ask (the overwrite question), answered as scripted.
    std::vector<std::u16string> g_questions;
    // A refusal unless a test says otherwise, so a question that comes up unexpectedly never
    // agrees to replace a file.
    int32_t g_question_answer = IDNO;

    // Records the question and answers at once without showing a box, so that a test can check
    // both the wording and how often the user was asked.
    int32_t fake_box(os::WindowHandle, const String& text, const String&, uint32_t, uint32_t)
    {
        g_questions.push_back(units_of(text));
        return g_question_answer;
    }

    // Puts the fake chooser and the fake box in place for each test and the previous ones back
    // afterwards. The recorded runs, replies and questions are globals that outlive a test, so
    // SetUp empties them first; otherwise an unused reply would answer the next test's dialog.
    class FileDialogTest : public testing::Test {
    protected:
        void SetUp() override
        {
            g_runs.clear();
            g_replies.clear();
            g_questions.clear();
            g_question_answer = IDNO;
            // Both setters return what was installed before, which TearDown needs in order to
            // restore it.
            m_previous = chooser_runner_set(fake_chooser);
            m_previous_box = message_box_display_set(fake_box);
        }
        void TearDown() override
        {
            chooser_runner_set(m_previous);
            message_box_display_set(m_previous_box);
        }
        // Queues the answer for a coming run; several calls answer several runs in order. The line
        // break is added because the chooser ends its output with one. The dialog has to remove
        // that last one and keep a break that belongs to a file name.
        void reply(const std::string& output, int32_t exit_code = 0)
        {
            g_replies.push_back({ output + "\n", exit_code });
        }

        // googletest builds a new fixture object for each test, so the tests do not see each
        // other's files.
        TestFolder m_folder;
        ChooserRunner m_previous = nullptr;
        MessageBoxDisplay m_previous_box = nullptr;
    };

    TEST_F(FileDialogTest, HostileNamesTitlesAndFiltersAreOneArgumentEach)
    {
        // A folder and an offered name that a shell would read as commands, and a chosen name with a line
        // break (the chooser ends its answer with one more).
        const std::string folder = "-x $(touch p) `id` a'b";
        const std::string offered = folder + "/-y 'q' $(z) & w.txt";
        const std::string chosen = folder + "/line\nbreak.txt";
        m_folder.write(offered, "x");
        // The chosen file has to be there, because FILE_DIALOG_MUST_EXIST refuses a choice that is
        // not.
        m_folder.write(chosen, "x");
        reply(m_folder.at(chosen));
        // The path works both ways: it goes in as the offered name and comes back as the chosen
        // one.
        String path = wide(m_folder.at(offered));
        ASSERT_TRUE(file_dialog_run(os::WindowHandle {}, FILE_DIALOG_MUST_EXIST, path,
            String(u"Text files|*.txt;*.Log| All|*.*"), String(), String(u"--help $(x)")));
        EXPECT_EQ(units_of(path), units_of(wide(m_folder.at(chosen))));
        ASSERT_EQ(g_runs.size(), 1u);
        // The title begins with dashes but stays behind --title=, so it can't be taken for an
        // option of its own. Patterns list both cases of each letter, so *.txt becomes
        // *.[tT][xX][tT]. The pattern *.* becomes a plain *, which also shows names without a dot,
        // and the blank before All is dropped.
        const std::vector<std::string> expected {
            "zenity",
            "--file-selection",
            "--title=--help $(x)",
            "--filename=" + m_folder.at(offered),
            "--file-filter=Text files | *.[tT][xX][tT] *.[lL][oO][gG]",
            "--file-filter=All | *",
        };
        EXPECT_EQ(g_runs[0], expected);
    }

    // No reply is queued, so each run ends as a cancel; only the filter options passed to the
    // chooser matter here.
    TEST_F(FileDialogTest, FilterForms)
    {
        struct Case {
            const char* name;
            // A string with its own length, because a filter may hold zero units. The row with A|B
            // gives 8: three units, a zero, three for the pattern and a closing zero.
            std::u16string filter;
            std::vector<std::string> options;
        };
        // Letters become pairs such as [mM], while digits stay as they are. A blank inside a
        // pattern turns into [ ], an opening bracket into [[] and a backslash into a question
        // mark, which matches any one character. Blanks around the semicolon are dropped. A bar
        // inside a name is replaced by the broken bar, since the chooser's own option uses a plain
        // bar to end the name.
        const Case cases[] = {
            { "pieces separated by zero units", std::u16string(u"Songs\0*.mp3;*.ogg\0All\0*.*\0\0", 28),
                { "--file-filter=Songs | *.[mM][pP]3 *.[oO][gG][gG]", "--file-filter=All | *" } },
            { "a name alone shows every file", u"All Files (*.*)", { "--file-filter=All Files (*.*) | *" } },
            { "blanks, brackets and backslashes match themselves", u"Odd|my [1] *.txt ; a\\b",
                { "--file-filter=Odd | [mM][yY][ ][[]1][ ]*.[tT][xX][tT] [aA]?[bB]" } },
            { "a '|' inside a name cannot end it", std::u16string(u"A|B\0*.x\0", 8),
                { "--file-filter=A\u00A6B | *.[xX]" } },
            { "no filter", u"", {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // SetUp empties the list only once per test, so each case does it again to find its
            // own run at index 0.
            g_runs.clear();
            String path;
            String filter;
            // Passing the length carries the zero units in the middle through to the dialog.
            filter.assign_wide(c.filter.data(), int32_t(c.filter.size()));
            EXPECT_FALSE(file_dialog_run(os::WindowHandle {}, 0, path, filter, String(), String()));
            ASSERT_EQ(g_runs.size(), 1u);
            std::vector<std::string> options;
            // With a start of 0, rfind can match only at the beginning, so this tests for a prefix
            // and picks out the filter options in their order.
            for (const std::string& argument : g_runs[0])
                if (argument.rfind("--file-filter=", 0) == 0)
                    options.push_back(argument);
            EXPECT_EQ(options, c.options);
        }
    }

    TEST_F(FileDialogTest, CancelLeavesThePathAsItWas)
    {
        String path(u"/somewhere/else.txt");
        reply("", 1);
        EXPECT_FALSE(
            file_dialog_run(os::WindowHandle {}, FILE_DIALOG_SAVE, path, String(), String(), String()));
        // A cancel also returns false, so the last error is what tells it from a real failure.
        EXPECT_EQ(last_error_get(), ERROR_CANCELLED);
        EXPECT_EQ(units_of(path), u"/somewhere/else.txt");
        // The save dialog's own options and title; the start keeps the offered name.
        const std::vector<std::string> expected { "zenity", "--file-selection", "--title=Save", "--save",
            "--confirm-overwrite", "--filename=/somewhere/else.txt" };
        EXPECT_EQ(g_runs.at(0), expected);
    }

    TEST_F(FileDialogTest, TheStartIsTheFolderWithItsSeparatorAndAValidName)
    {
        // Writing the file also makes the folder sub, which the cases below need.
        m_folder.write("sub/keep.txt", "x");
        struct Case {
            std::string given;
            std::string start;
        };
        // A name with a star or question mark, or one that begins with a blank, is left out, and
        // the dialog starts in its folder. By contrast new.txt is offered although there is no
        // such file, because only the form of the name counts.
        const Case cases[] = {
            { m_folder.at("sub"), "--filename=" + m_folder.at("sub/") }, // a folder gains its separator
            { m_folder.at("sub/new.txt"), "--filename=" + m_folder.at("sub/new.txt") },
            { m_folder.at("sub/bad*name?.txt"), "--filename=" + m_folder.at("sub/") }, // no valid file name
            { m_folder.at("sub/ blank.txt"), "--filename=" + m_folder.at("sub/") },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.given);
            g_runs.clear();
            String path = wide(c.given);
            EXPECT_FALSE(file_dialog_run(os::WindowHandle {}, 0, path, String(), String(), String(u"Pick")));
            ASSERT_EQ(g_runs.size(), 1u);
            // Without a filter, --filename comes last; filter options would follow it.
            EXPECT_EQ(g_runs[0].back(), c.start);
            // The run was a cancel, so the caller gets back the text as given, not the start
            // worked out from it.
            EXPECT_EQ(units_of(path), units_of(wide(c.given)));
        }
    }

    TEST_F(FileDialogTest, SeveralFilesJoinAsTheFlagsAsk)
    {
        struct Case {
            uint32_t flags;
            std::u16string result;
        };
        // Without FILE_DIALOG_FULL_PATHS the folder is given once, in front of the first file, and
        // the other file follows as a bare name. FILE_DIALOG_LINE_BREAKS puts a carriage return
        // and line feed where the semicolon would be.
        const Case cases[] = {
            { FILE_DIALOG_MULTIPLE, u"/music/a b.mp3;c.mp3" },
            { FILE_DIALOG_MULTIPLE | FILE_DIALOG_LINE_BREAKS, u"/music/a b.mp3\r\nc.mp3" },
            { FILE_DIALOG_MULTIPLE | FILE_DIALOG_FULL_PATHS | FILE_DIALOG_LINE_BREAKS,
                u"/music/a b.mp3\r\n/music/c.mp3" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.flags);
            g_runs.clear();
            // Two slashes are the separator and the third begins the next path. No file name can
            // hold a slash, so the split can't fall inside a name, as it could with a semicolon.
            reply("/music/a b.mp3///music/c.mp3");
            String path;
            ASSERT_TRUE(file_dialog_run(os::WindowHandle {}, c.flags, path, String(), String(), String()));
            EXPECT_EQ(units_of(path), c.result);
            const std::vector<std::string> expected { "zenity", "--file-selection", "--title=Open",
                "--multiple", "--separator=//" };
            EXPECT_EQ(g_runs.at(0), expected);
        }
        // Files of several folders (the chooser's recent view) all come as full paths.
        reply("/music/a.mp3///films/b.mkv");
        String path;
        ASSERT_TRUE(
            file_dialog_run(os::WindowHandle {}, FILE_DIALOG_MULTIPLE, path, String(), String(), String()));
        EXPECT_EQ(units_of(path), u"/music/a.mp3;/films/b.mkv");
    }

    TEST_F(FileDialogTest, UnreadableOrMissingChoicesFailAndKeepThePath)
    {
        // The same string goes through all three failures, and the check at the end shows that
        // none of them changed it.
        String path(u"/start/");
        // The chooser prints "(null)" for a name it cannot convert.
        reply("(null)");
        EXPECT_FALSE(file_dialog_run(os::WindowHandle {}, 0, path, String(), String(), String()));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_NAME);
        // The name can be read this time, but no such file was written, so FILE_DIALOG_MUST_EXIST
        // turns it down.
        reply(m_folder.at("gone.txt"));
        EXPECT_FALSE(
            file_dialog_run(os::WindowHandle {}, FILE_DIALOG_MUST_EXIST, path, String(), String(), String()));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
        reply("", 5); // the chooser's own failure
        EXPECT_FALSE(file_dialog_run(os::WindowHandle {}, 0, path, String(), String(), String()));
        EXPECT_EQ(units_of(path), u"/start/");
    }

    TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndCreatesTheFile)
    {
        // Only a folder goes in, so there is no offered name for the result to come from.
        String path = wide(m_folder.path());
        // The answer has no extension, so list becomes list.qvp. The extension may be given with
        // its dot, as here, or without it, as in the test that saves song.qvp.
        reply(m_folder.at("list"));
        ASSERT_TRUE(file_dialog_run(os::WindowHandle {}, FILE_DIALOG_SAVE | FILE_DIALOG_CREATE, path,
            String(), String(u".qvp"), String()));
        EXPECT_EQ(units_of(path), units_of(wide(m_folder.at("list.qvp"))));
        EXPECT_TRUE(m_folder.exists("list.qvp"));
        EXPECT_EQ(m_folder.read("list.qvp"), "");

        // A name with an extension keeps it, and an existing file keeps its content.
        m_folder.write("old.txt", "content");
        reply(m_folder.at("old.txt"));
        ASSERT_TRUE(file_dialog_run(os::WindowHandle {}, FILE_DIALOG_SAVE | FILE_DIALOG_CREATE, path,
            String(), String(u"qvp"), String()));
        EXPECT_EQ(units_of(path), units_of(wide(m_folder.at("old.txt"))));
        EXPECT_EQ(m_folder.read("old.txt"), "content");
        // The chooser asks about overwriting by itself, through --confirm-overwrite. The dialog
        // needs a question of its own only when adding the extension changes the name to that of
        // another existing file, which did not happen here.
        EXPECT_TRUE(g_questions.empty());
    }

    TEST_F(FileDialogTest, AnExtensionThatNamesAnExistingFileAsksBeforeReplacingIt)
    {
        // The chooser confirmed "song" only; "song.qvp" exists: the user is asked, refuses, and chooses
        // again, starting at that name.
        m_folder.write("song.qvp", "keep");
        reply(m_folder.at("song"));
        // The second run uses this reply. There is no other.qvp yet, so it passes without another
        // question and the count stays at one.
        reply(m_folder.at("other"));
        String path;
        ASSERT_TRUE(file_dialog_run(
            os::WindowHandle {}, FILE_DIALOG_SAVE, path, String(), String(u"qvp"), String(u"Export")));
        EXPECT_EQ(units_of(path), units_of(wide(m_folder.at("other.qvp"))));
        ASSERT_EQ(g_questions.size(), 1u);
        EXPECT_EQ(g_questions[0], u"song.qvp already exists.\nDo you want to replace it?");
        ASSERT_EQ(g_runs.size(), 2u);
        EXPECT_EQ(g_runs[1].back(), "--filename=" + m_folder.at("song.qvp"));
        EXPECT_EQ(m_folder.read("song.qvp"), "keep");

        // Agreeing keeps the name.
        g_question_answer = IDYES;
        reply(m_folder.at("song"));
        ASSERT_TRUE(
            file_dialog_run(os::WindowHandle {}, FILE_DIALOG_SAVE, path, String(), String(u"qvp"), String()));
        EXPECT_EQ(units_of(path), units_of(wide(m_folder.at("song.qvp"))));
    }

    TEST_F(FileDialogTest, FolderBrowseStartsAtTheNearestExistingFolder)
    {
        // The file is there only to make the folder music exist.
        m_folder.write("music/x", "x");
        reply(m_folder.at("music"));
        // Neither gone nor deeper exists, so the start climbs two levels to music. The slash at
        // its end makes the chooser open that folder rather than select it in its parent.
        String path = wide(m_folder.at("music/gone/deeper"));
        ASSERT_TRUE(folder_browse(os::WindowHandle {}, path, String(u"Choose the music folder"), 0));
        EXPECT_EQ(units_of(path), units_of(wide(m_folder.at("music"))));
        const std::vector<std::string> expected { "zenity", "--file-selection",
            "--title=Choose the music folder", "--directory", "--filename=" + m_folder.at("music/") };
        EXPECT_EQ(g_runs.at(0), expected);

        // Cancel keeps the path.
        EXPECT_FALSE(folder_browse(os::WindowHandle {}, path, String(), 0));
        EXPECT_EQ(last_error_get(), ERROR_CANCELLED);
        EXPECT_EQ(units_of(path), units_of(wide(m_folder.at("music"))));
        // An empty title gives the default one. The title is the third argument, after the program
        // and --file-selection.
        EXPECT_EQ(g_runs.at(1).at(2), "--title=Browse For Folder");

        // Without a folder it starts at the root, or at the root's nearest existing folder.
        String none;
        // Both runs with this string end as cancels, so it is still empty when the second one
        // starts.
        EXPECT_FALSE(folder_browse(os::WindowHandle {}, none, String(), FOLDER_BROWSE_ROOT_COMPUTER));
        EXPECT_EQ(g_runs.at(2).back(), "--filename=/");
        const char* saved = std::getenv("XDG_DATA_HOME");
        // Copied at once, because setenv may invalidate the pointer that getenv returned.
        const std::string saved_value = saved ? saved : "";
        setenv("XDG_DATA_HOME", m_folder.at("data").c_str(), 1); // its "applications" does not exist
        EXPECT_FALSE(folder_browse(os::WindowHandle {}, none, String(), FOLDER_BROWSE_ROOT_PROGRAMS));
        // A variable that was not set is removed again, because leaving it empty would not be the
        // same.
        if (saved)
            setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // The folder data does not exist either, so the search climbs from data/applications up to
        // the test folder.
        EXPECT_EQ(g_runs.at(3).back(), "--filename=" + m_folder.path() + "/");
    }

    TEST_F(FileDialogTest, FolderBrowseRelativeToTheProgramsRoot)
    {
        // The user's programs are $XDG_DATA_HOME/applications.
        const char* saved = std::getenv("XDG_DATA_HOME");
        const std::string saved_value = saved ? saved : "";
        setenv("XDG_DATA_HOME", m_folder.path().c_str(), 1);
        m_folder.write("applications/games/x", "x");
        // The folder chess is not made here, and the answer is accepted all the same.
        reply(m_folder.at("applications/games/chess"));
        // A relative path is taken from the programs root: games/missing leads to
        // applications/games, the nearest folder that exists.
        String path(u"games/missing");
        // The result is kept and asserted only after XDG_DATA_HOME has been restored. A failing
        // ASSERT leaves the function at once and would let the changed value reach later tests.
        const bool chosen = folder_browse(
            os::WindowHandle {}, path, String(u"Pick"), FOLDER_BROWSE_ROOT_PROGRAMS | FOLDER_BROWSE_RELATIVE);
        // A folder outside the root stays absolute.
        reply("/usr/share");
        String outside(u"games");
        const bool chosen_outside = folder_browse(os::WindowHandle {}, outside, String(u"Pick"),
            FOLDER_BROWSE_ROOT_PROGRAMS | FOLDER_BROWSE_RELATIVE);
        if (saved)
            setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ASSERT_TRUE(chosen);
        // The root is cut from the front of the answer, leaving games/chess out of
        // applications/games/chess.
        EXPECT_EQ(units_of(path), u"games/chess");
        EXPECT_EQ(g_runs.at(0).back(), "--filename=" + m_folder.at("applications/games/"));
        ASSERT_TRUE(chosen_outside);
        EXPECT_EQ(units_of(outside), u"/usr/share");
    }

    // The real runner: the chooser missing, and no desktop, fail with their reason and a message.
    class ChooserEnvironmentTest : public testing::Test {
    protected:
        void SetUp() override
        {
            for (const char* name : { "PATH", "DISPLAY", "WAYLAND_DISPLAY" }) {
                // The value is copied, as the test changes these variables later. An empty
                // optional marks a variable that was not set, so TearDown can remove it rather
                // than set it to nothing.
                const char* value = std::getenv(name);
                m_saved.push_back({ name, value ? std::optional<std::string>(value) : std::nullopt });
            }
            // With null no replacement box is installed, and the messages reach stderr, where the
            // test reads them.
            m_previous_box = message_box_display_set(nullptr);
        }
        void TearDown() override
        {
            for (const auto& [name, value] : m_saved) {
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
            }
            message_box_display_set(m_previous_box);
        }
        // The names point at string literals, which last for the whole program, so only the values
        // need copies.
        std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
        MessageBoxDisplay m_previous_box = nullptr;
    };

    TEST_F(ChooserEnvironmentTest, AMissingChooserOrDesktopFailsWithItsReason)
    {
        TestFolder empty;
        // The folder is empty, so zenity is not found whether or not the machine has it installed.
        setenv("PATH", empty.path().c_str(), 1);
        // A display has to be named, though none need answer, so that this run fails for the
        // missing program and not for the missing desktop.
        setenv("DISPLAY", ":9999", 1);
        String path(u"/kept");
        // Captures across both calls, so the two messages are looked for in the same text.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(file_dialog_run(os::WindowHandle {}, 0, path, String(), String(), String()));
        // Read at once, because the calls that follow set the last error again.
        const uint32_t missing = last_error_get();
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // PATH still leads to the empty folder, yet the error is ERROR_NOT_READY: a missing
        // desktop is reported ahead of a missing program.
        EXPECT_FALSE(folder_browse(os::WindowHandle {}, path, String(), 0));
        const uint32_t no_desktop = last_error_get();
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(missing, ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(no_desktop, ERROR_NOT_READY);
        EXPECT_EQ(units_of(path), u"/kept");
        EXPECT_NE(
            shown.find("Error: The file chooser cannot be shown: the program \"zenity\" is not installed."),
            std::string::npos);
        EXPECT_NE(shown.find("Error: The file chooser cannot be shown: there is no desktop to show it on."),
            std::string::npos);
    }

} // namespace

} // namespace file_dialog_test
