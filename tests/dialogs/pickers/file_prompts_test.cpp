// File and folder prompts: the messages each one shows (word for word) and the result it answers for
// blank, illegal, missing and existing paths; creating a folder on request; the shell operations and
// their failures through a fake shell runner; choosing among wildcard matches by date; the created and
// exported file reports; file specifications with problems; and the file dialog through a fake chooser.

#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_spec_list.h"
#include "framework/platform/shell.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace file_prompts_test {

namespace {

    // What a message window showed; the answer it gets comes from g_answers (default 0).
    struct Shown {
        std::string caption;
        std::string text;
        uint32_t flags = 0;
        // The number of answers the window offers, not the one it was given.
        int32_t answers = 0;
        bool long_window = false;
        CommandImage* icon = nullptr; // the picture of the icon beside the message
    };
    // The hooks and the shell runner are plain functions with no link to the fixture, so what they
    // record and how they reply passes through these globals. SetUp puts each of these six back to
    // its starting value, so a test begins with empty records, a shell that succeeds and no
    // scripted choice.
    std::vector<Shown> g_shown;
    // A queue of zero-based answers. Each message window takes the front one, and with an empty
    // queue the answer is 0, so a test that sets nothing picks the first answer.
    std::vector<int32_t> g_answers;
    std::vector<std::vector<std::string>> g_shell_runs;
    bool g_shell_result = true;
    std::function<void(DialogWindow&)> g_on_choice;
    int32_t g_choice_windows = 0;

    // Turns either form of text into a std::string for comparison. Wide text is cut to one char
    // per unit, so the result is faithful just for ASCII, which is what the expected messages use.
    std::string ascii_of(const String& text, bool wide)
    {
        if (!wide)
            return text.data();
        std::string out;
        for (int32_t i = 0; i < text.length_wide(); ++i)
            out.push_back(char(text.data_wide()[i]));
        return out;
    }

    // Stands in for the user at a message window: it records what the window shows, then posts the
    // command of the scripted answer. Without that post nothing here would answer the window the
    // code under test has opened.
    void on_message(MessageWindow& window)
    {
        Shown shown;
        const bool wide = window.message_pane().wide_is();
        shown.text = ascii_of(window.message_pane().text_get(), wide);
        // A window may be titled in wide or narrow form. The wide title wins when it has text, and
        // otherwise the narrow one is taken, so tests compare one caption whichever form the
        // prompt used.
        shown.caption = window.title_wide_get().length_wide() > 0 ? ascii_of(window.title_wide_get(), true)
                                                                  : std::string(window.title_get().data());
        shown.flags = window.flags_get();
        shown.answers = window.answer_count();
        shown.long_window = dynamic_cast<LongMessageWindow*>(&window) != nullptr;
        // The picture is kept as a bare pointer for comparing identity. Tests must not dereference
        // it, since the window may be gone by the time they look at the record.
        shown.icon = window.icon_get() ? window.icon_get()->image_get() : nullptr;
        g_shown.push_back(shown);
        int32_t answer = 0;
        if (!g_answers.empty()) {
            // The answer is taken off the queue, so a prompt that leads to a second window gets
            // the next answer, or 0 once the queue has run out.
            answer = g_answers.front();
            g_answers.erase(g_answers.begin());
        }
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + answer, 0);
    }

    // Records the arguments and starts nothing. The result comes from g_shell_result, which lets a
    // test play a failing shell; the second argument is ignored.
    bool fake_shell(const std::vector<std::string>& arguments, const std::string&)
    {
        g_shell_runs.push_back(arguments);
        return g_shell_result;
    }

    // Counts the choice window and hands it to the test's script. With no script it cancels, so an
    // unexpected choice window still gets a reply and shows up in g_choice_windows.
    void on_choice(DialogWindow& window)
    {
        ++g_choice_windows;
        if (g_on_choice)
            g_on_choice(window);
        else
            window.command_post(COMMAND_CANCEL, 0);
    }

    // Widens byte by byte, one unit for one char, so it suits ASCII text and would not decode
    // UTF-8. The text also ends at the first null character because it is passed on as c_str().
    String wide(const std::string& text)
    {
        return String(std::u16string(text.begin(), text.end()).c_str());
    }

    class FilePromptsTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            // The records are cleared before the hooks go in, so nothing from an earlier test can
            // be counted in this one.
            g_shown.clear();
            g_answers.clear();
            g_shell_runs.clear();
            g_shell_result = true;
            g_on_choice = nullptr;
            g_choice_windows = 0;
            message_window_shown_hook_set(on_message);
            choice_window_start_hook_set(on_choice);
            // The earlier runner is kept because the shell runner is shared by the whole process;
            // TearDown puts it back so later tests do not run against this fake.
            m_previous_shell = shell_runner_set(fake_shell);
        }
        void TearDown() override
        {
            shell_runner_set(m_previous_shell);
            message_window_shown_hook_set(nullptr);
            choice_window_start_hook_set(nullptr);
            // A script may capture a test's local variables by reference, as in
            // FilesChooseMatching. Those are gone once the test body returns, so the script must
            // not outlive it.
            g_on_choice = nullptr;
            WindowLayerTest::TearDown();
        }
        std::vector<std::string> texts() const
        {
            std::vector<std::string> out;
            for (const Shown& shown : g_shown)
                out.push_back(shown.text);
            return out;
        }
        // Sets a file's modification time (seconds since 1970, UTC).
        void stamp(const std::string& name, int64_t seconds)
        {
            // The two entries are the access and the modification time; both get the same whole
            // second. A failed assertion here ends this helper but not the calling test, as is
            // usual for a fatal GoogleTest assertion in a subroutine.
            timespec times[2] = { { time_t(seconds), 0 }, { time_t(seconds), 0 } };
            ASSERT_EQ(utimensat(AT_FDCWD, m_folder.at(name).c_str(), times, 0), 0);
        }

        TestFolder m_folder;
        ShellRunner m_previous_shell = nullptr;
    };

    using Texts = std::vector<std::string>;

    TEST_F(FilePromptsTest, FolderPathCheck)
    {
        struct Case {
            std::string path;
            bool ok;
            Texts shown;
        };
        // The check is about syntax, not existence: "/no/such/folder" passes without a message. A
        // single trailing slash is accepted, but a doubled slash inside the path or a "|" is
        // refused, and spaces and tabs alone count as blank.
        const std::vector<Case> cases = {
            { "", false, { "A folder must be specified." } },
            { "  \t ", false, { "A folder must be specified." } },
            { "/music/a|b", false, { "The folder is not legal syntax:\r\n/music/a|b" } },
            { "/music//b", false, { "The folder is not legal syntax:\r\n/music//b" } },
            { "/music/albums/", true, {} },
            { "/no/such/folder", true, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            // The records are cleared for each case, because the comparison below is with the
            // complete list of messages and would otherwise include those of earlier cases.
            g_shown.clear();
            EXPECT_EQ(folder_path_check(nullptr, wide(c.path), nullptr), c.ok);
            EXPECT_EQ(texts(), c.shown);
            for (const Shown& shown : g_shown) {
                EXPECT_EQ(shown.caption, "Error");
                EXPECT_EQ(shown.flags & message_flags::ICON_MASK, message_flags::ICON_ERROR);
            }
        }
    }

    TEST_F(FilePromptsTest, FolderEnsureExistsCreatesOnRequest)
    {
        for (int32_t answer : { 0, 1 }) {
            SCOPED_TRACE(answer);
            g_shown.clear();
            g_answers = { answer };
            // Each answer gets a name of its own, so the folder made for answer 1 cannot affect
            // the other pass. The parent "new0" or "new1" is missing too, so saying yes must
            // create both levels.
            const std::string name = "new" + std::to_string(answer) + "/inner";
            EXPECT_EQ(folder_ensure_exists(nullptr, m_folder.wide(name), nullptr), answer == 1);
            EXPECT_EQ(texts(), Texts { "The folder does not exist:\r\n" + m_folder.at(name) });
            ASSERT_EQ(g_shown.size(), 1u);
            // The mask keeps the low 26 bits of the flags; higher bits are left out of the
            // comparison.
            EXPECT_EQ(g_shown[0].flags & 0x3ffffff, 0x801010u);
            EXPECT_EQ(g_shown[0].answers, 2);
            EXPECT_EQ(m_folder.exists(name), answer == 1);
        }
        // An existing folder asks nothing.
        g_shown.clear();
        EXPECT_TRUE(folder_ensure_exists(nullptr, wide(m_folder.path()), nullptr));
        EXPECT_TRUE(g_shown.empty());
        // The caller's icon stands beside the message in place of the error kind's picture; without one
        // the kind's picture stays.
        CommandImage caller;
        g_shown.clear();
        g_answers = { 0 };
        // Answer 0 declines the creation, so the call returns false and the folder stays missing.
        // Just the icon recorded on the way is of interest here.
        EXPECT_FALSE(folder_ensure_exists(nullptr, m_folder.wide("pictured/inner"), &caller));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].icon, &caller);
        g_shown.clear();
        g_answers = { 0 };
        EXPECT_FALSE(folder_ensure_exists(nullptr, m_folder.wide("plain/inner"), nullptr));
        ASSERT_EQ(g_shown.size(), 1u);
        // Two checks are needed: there must be a picture at all, and it must not be the one passed
        // to the previous call.
        EXPECT_NE(g_shown[0].icon, nullptr);
        EXPECT_NE(g_shown[0].icon, &caller);
    }

    TEST_F(FilePromptsTest, FolderCreateFailureShowsTheSystemReason)
    {
        // A regular file stands where a parent folder would be needed, so the system must refuse
        // to create "plain.txt/sub". This gives a dependable failure without relying on access
        // rights.
        m_folder.write("plain.txt", "x");
        EXPECT_FALSE(folder_create_checked(nullptr, m_folder.wide("plain.txt/sub")));
        ASSERT_EQ(g_shown.size(), 1u);
        // The fixed part is compared word for word, while the system's reason after it differs
        // between systems and is checked just for being there.
        const std::string prefix = "Failed to create folder:\r\n" + m_folder.at("plain.txt/sub") + "\r\n\r\n";
        EXPECT_EQ(g_shown[0].text.substr(0, prefix.size()), prefix);
        EXPECT_GT(g_shown[0].text.size(), prefix.size()); // the reason follows
    }

    TEST_F(FilePromptsTest, FolderExplore)
    {
        struct Case {
            const char* name;
            std::string path;
            uint32_t flags;
            bool shell_result;
            bool ok;
            size_t shell_runs;
            std::string shown_prefix; // "" for no message
        };
        const std::string here = m_folder.path();
        const std::string missing = m_folder.at("missing");
        const std::vector<Case> cases = {
            { "blank: nothing shown", "   ", 0, true, false, 0, "" },
            { "existing folder opened", here, 0, true, true, 1, "" },
            { "missing, not offered", missing, PROMPT_NO_CREATE, true, false, 0,
                "The folder \"" + missing + "\" does not exist." },
            { "shell failure shown", here, 0, false, false, 1,
                "Failed to open the folder \"" + here + "\".\r\n\r\n" },
            { "shell failure silent", here, PROMPT_SILENT, false, false, 1, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_shown.clear();
            // The shell runs are counted per case. The blank and the missing folder must end
            // before the shell is reached, so they expect 0 runs, while a failed attempt still
            // counts as 1.
            g_shell_runs.clear();
            g_shell_result = c.shell_result;
            EXPECT_EQ(folder_explore_checked(nullptr, wide(c.path), c.flags), c.ok);
            EXPECT_EQ(g_shell_runs.size(), c.shell_runs);
            if (c.shown_prefix.empty()) {
                EXPECT_TRUE(g_shown.empty());
            } else {
                ASSERT_EQ(g_shown.size(), 1u);
                // Only the start is compared, because the shell failure is followed by a reason.
                // For the missing folder the expected prefix is the complete sentence, so text
                // added after it would go unnoticed here.
                EXPECT_EQ(g_shown[0].text.substr(0, c.shown_prefix.size()), c.shown_prefix);
                // The bits of 0x1015 are cleared first and may therefore differ between the two
                // messages; what is left of the low 26 bits must be exactly 0xa00000.
                EXPECT_EQ(g_shown[0].flags & 0x3ffffff & ~uint32_t(0x1015), 0xa00000u);
            }
        }
        // The narrow form takes the path form.
        g_shell_runs.clear();
        // The last case of the table left the fake shell failing, so it has to be set to succeed
        // again before this call.
        g_shell_result = true;
        EXPECT_TRUE(folder_explore_checked_narrow(nullptr, String(here.c_str()), 0));
        ASSERT_EQ(g_shell_runs.size(), 1u);
        // The last argument of the run is the thing to open. The folder was passed without a
        // trailing slash, and the shell is expected to receive it with one.
        EXPECT_EQ(g_shell_runs[0].back(), here + "/");
    }

    TEST_F(FilePromptsTest, FolderFilesCollect)
    {
        m_folder.write("a.txt", "1");
        m_folder.write("b.txt", "2");
        m_folder.write("c.log", "3");
        struct Case {
            const char* name;
            std::string folder;
            std::string pattern;
            uint32_t flags;
            bool ok;
            size_t count; // the list held one entry before
            Texts shown;
        };
        const std::string missing = m_folder.at("missing");
        const std::vector<Case> cases = {
            { "empty folder", "", "", 0, false, 0, { "You must specify the folder." } },
            { "illegal", "/a|b", "", 0, false, 0, { "The path \"/a|b\" is not legal syntax." } },
            { "missing", missing, "", 0, false, 0, { "The path \"" + missing + "\" does not exist." } },
            { "every file", m_folder.path(), "", 0, true, 3, {} },
            { "a pattern", m_folder.path(), "*.txt", 0, true, 2, {} },
            { "appended", m_folder.path(), "*.log", FILE_SPEC_APPEND, true, 2, {} },
            { "nothing found may be fine", m_folder.path(), "*.mp3", 0, true, 0, {} },
            { "nothing found reported", m_folder.path(), "*.mp3", FILE_SPEC_REPORT_EMPTY, false, 0,
                { "No files detected." } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_shown.clear();
            Deque<String> files;
            // The earlier entry shows whether the list is replaced or extended. With "*.log" and
            // FILE_SPEC_APPEND it stays, giving 1 + 1 = 2; with "*.txt" it is dropped, leaving the
            // 2 matches. A failed call also leaves the list empty, as the expected counts of 0
            // show.
            files.add(String(u"/earlier/entry"));
            EXPECT_EQ(folder_files_collect(nullptr, wide(c.folder), files, c.flags, wide(c.pattern), nullptr),
                c.ok);
            EXPECT_EQ(size_t(files.count()), c.count);
            EXPECT_EQ(texts(), c.shown);
        }
    }

    TEST_F(FilePromptsTest, FileDeleteConfirm)
    {
        // 2048 bytes give a size text that starts with 2 whether it is written in bytes or in
        // kilobytes, which is as much as the size check further down looks at.
        m_folder.write("song.mp3", std::string(2048, 'x'));
        const String caption(u"Delete Song");
        struct Case {
            const char* name;
            std::string path;
            uint32_t flags;
            int32_t answer;
            // The expected return value, which reads the other way round from a usual success
            // flag: true means the file is to be kept, and it is also the result for a missing or
            // illegal path.
            bool keep;
            size_t shown;
        };
        const std::vector<Case> cases = {
            { "missing, quiet", m_folder.at("gone.mp3"), DELETE_CONFIRM_QUIET_MISSING, 0, true, 0 },
            { "missing, reported", m_folder.at("gone.mp3"), 0, 0, true, 1 },
            { "illegal", "/a|b/c.mp3", 0, 0, true, 1 },
            { "OK deletes", m_folder.at("song.mp3"), 0, 0, false, 1 },
            { "Cancel keeps", m_folder.at("song.mp3"), 0, 1, true, 1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_shown.clear();
            // Set anew for each case because the quiet case opens no window and leaves its answer
            // unused; without this it would be taken by the next case.
            g_answers = { c.answer };
            EXPECT_EQ(file_delete_confirm(nullptr, wide(c.path), caption, nullptr, c.flags), c.keep);
            ASSERT_EQ(g_shown.size(), c.shown);
            if (c.shown) {
                EXPECT_EQ(g_shown[0].caption, "Delete Song");
            }
        }
        g_shown.clear();
        EXPECT_TRUE(file_delete_confirm(nullptr, m_folder.wide("gone.mp3"), caption, nullptr, 0));
        EXPECT_EQ(texts(), Texts { "The file \"" + m_folder.at("gone.mp3") + "\" does not exist." });
        g_shown.clear();
        EXPECT_TRUE(file_delete_confirm(nullptr, wide("/a|b/c.mp3"), caption, nullptr, 0));
        EXPECT_EQ(texts(), Texts { "The filepath \"/a|b/c.mp3\" is not legal syntax." });
        g_shown.clear();
        g_answers = { 1 };
        // The file is still there although "OK deletes" ran in the table above:
        // file_delete_confirm only asks, and the deletion is left to its caller. If it deleted the
        // file itself, this call would report a missing file instead of the question.
        file_delete_confirm(nullptr, m_folder.wide("song.mp3"), caption, nullptr, 0);
        ASSERT_EQ(g_shown.size(), 1u);
        const std::string head = "Do you want to delete this file?\r\n\r\nFilename: song.mp3\r\nFolder: ";
        EXPECT_EQ(g_shown[0].text.substr(0, head.size()), head);
        EXPECT_NE(g_shown[0].text.find("\r\nDate modified: "), std::string::npos);
        EXPECT_NE(g_shown[0].text.find("\r\nSize: 2"), std::string::npos);
        // FIRST_DEFAULT is masked out, so the test does not fix whether the first answer is the
        // default one.
        EXPECT_EQ(g_shown[0].flags & 0x3ffffff & ~uint32_t(message_flags::FIRST_DEFAULT), 0x3001010u);
    }

    TEST_F(FilePromptsTest, FileOpen)
    {
        m_folder.write("list.m3u", "x");
        EXPECT_TRUE(file_open_checked(nullptr, m_folder.wide("list.m3u"), 0, nullptr));
        ASSERT_EQ(g_shell_runs.size(), 1u);
        EXPECT_EQ(g_shell_runs[0].back(), m_folder.at("list.m3u"));
        EXPECT_TRUE(g_shown.empty());

        g_shell_result = false;
        // PROMPT_SILENT drops the message but not the result: the call still returns false. The
        // next call fails in the same way without the flag and has to show exactly one message.
        EXPECT_FALSE(file_open_checked(nullptr, m_folder.wide("list.m3u"), PROMPT_SILENT, nullptr));
        EXPECT_TRUE(g_shown.empty());
        EXPECT_FALSE(file_open_checked_narrow(nullptr, String(m_folder.at("list.m3u").c_str()), 0, nullptr));
        ASSERT_EQ(g_shown.size(), 1u);
        const std::string prefix = "Failed to open the file \"" + m_folder.at("list.m3u") + "\".\r\n\r\n";
        EXPECT_EQ(g_shown[0].text.substr(0, prefix.size()), prefix);
    }

    TEST_F(FilePromptsTest, FilesChooseMatching)
    {
        // The files are written in an order that is not the order of their dates, and are then
        // stamped explicitly, so a result that merely followed the order of creation would fail.
        m_folder.write("take-2023.wav", "x");
        m_folder.write("take-2021.wav", "x");
        m_folder.write("take-2024.wav", "x");
        m_folder.write("other.txt", "x");
        stamp("take-2023.wav", 1689000000); // July 2023
        stamp("take-2021.wav", 1625000000); // June 2021
        stamp("take-2024.wav", 1720000000); // July 2024

        struct Case {
            const char* name;
            std::string path;
            uint32_t flags;
            int32_t pick; // the list entry the user chooses; -1 cancels
            bool ok;
            // What the path holds after the call. It is passed by reference and serves as input
            // and result; a cancelled choice or a search without matches leaves it empty.
            std::string result;
            int32_t windows;
            Texts shown;
        };
        // A window opens just when several files match and CHOOSE_NEWEST is not set; a single
        // match is taken directly. For "o?.txt", '?' as one character asks for a two-letter stem,
        // which "other" is not, so nothing is found. With CHOOSE_QUESTION_AS_STAR it acts as
        // "o*.txt" and finds other.txt.
        const std::vector<Case> cases = {
            { "no wildcard: unchanged even when missing", m_folder.at("gone.wav"), 0, -1, true,
                m_folder.at("gone.wav"), 0, {} },
            { "newest without asking", m_folder.at("take-*.wav"), CHOOSE_NEWEST, -1, true,
                m_folder.at("take-2024.wav"), 0, {} },
            { "the user's choice", m_folder.at("take-*.wav"), 0, 1, true, m_folder.at("take-2023.wav"), 1,
                {} },
            { "cancelled", m_folder.at("take-*.wav"), 0, -1, false, "", 1, {} },
            { "one match", m_folder.at("oth*.txt"), 0, -1, true, m_folder.at("other.txt"), 0, {} },
            { "'?' as a wildcard of one", m_folder.at("other.tx?"), 0, -1, true, m_folder.at("other.txt"), 0,
                {} },
            { "'?' counts as '*'", m_folder.at("o?.txt"), CHOOSE_QUESTION_AS_STAR, -1, true,
                m_folder.at("other.txt"), 0, {} },
            { "'?' of one matches nothing", m_folder.at("o?.txt"), 0, -1, false, "", 0,
                { "No files were found." } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_shown.clear();
            g_choice_windows = 0;
            std::vector<std::string> listed;
            // The script runs inside files_choose_matching, while the window is open, so the
            // entries have to be copied out here. It captures this pass's locals by reference and
            // is replaced at the next pass.
            g_on_choice = [&](DialogWindow& window) {
                // The cast to a reference throws std::bad_cast if some other kind of choice window
                // appears, so a wrong window cannot pass as a list.
                auto& choice = dynamic_cast<ListChoiceWindow&>(window);
                for (int32_t i = 0; i < choice.list_get().count_get(); ++i)
                    listed.push_back(ascii_of(choice.list_get().entry_text_wide_get(i), true));
                if (c.pick >= 0) {
                    // The entry must be made current before OK is posted, since OK carries no
                    // index of its own. Pick 1 is the second newest file, take-2023.wav.
                    choice.list_get().current_set(c.pick, LIST_REASON_CLICK);
                    window.command_post(COMMAND_DIALOG_OK, 0);
                } else {
                    window.command_post(COMMAND_CANCEL, 0);
                }
            };
            String path = wide(c.path);
            EXPECT_EQ(files_choose_matching(nullptr, path, c.flags, String(), String(), nullptr), c.ok);
            EXPECT_EQ(ascii_of(path, true), c.result);
            EXPECT_EQ(g_choice_windows, c.windows);
            EXPECT_EQ(texts(), c.shown);
            if (c.windows) {
                // The entries are listed newest first, each with its date, a tab and the bare file
                // name. The dates are the stamps set above read as UTC: 1720000000 is 2024/07/03
                // 09:46:40.
                EXPECT_EQ(listed,
                    (std::vector<std::string> { "2024/07/03 09:46:40\ttake-2024.wav",
                        "2023/07/10 14:40:00\ttake-2023.wav", "2021/06/29 20:53:20\ttake-2021.wav" }));
            }
        }
    }

    TEST_F(FilePromptsTest, ExportReport)
    {
        m_folder.write("export.csv", std::string(100, 'x'));
        struct Case {
            const char* name;
            std::string file;
            double compression;
            int64_t records;
            std::string text;
        };
        const std::string head = "The export was successful.\r\n\r\nFilename:  export.csv\r\nFolder:  ";
        // A record count of -1 leaves the line out, while 0 is a real figure and is shown. The
        // numbers are formatted for reading: 1234567 becomes "1,234,567" and 42.26 is rounded to
        // "42.3%".
        const std::vector<Case> cases = {
            { "no figures", "export.csv", EXPORT_NO_COMPRESSION, -1, "" },
            { "records and compression", "export.csv", 42.26, 1234567,
                "\r\nRecords: 1,234,567\r\nCompression: 42.3%" },
            { "zero records", "export.csv", EXPORT_NO_COMPRESSION, 0, "\r\nRecords: 0" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_shown.clear();
            EXPECT_TRUE(export_report(
                nullptr, m_folder.wide(c.file), String(), String(), nullptr, c.compression, c.records));
            ASSERT_EQ(g_shown.size(), 1u);
            const std::string& text = g_shown[0].text;
            EXPECT_EQ(text.substr(0, head.size()), head);
            const size_t size_at = text.find("\r\nSize:  ");
            ASSERT_NE(size_at, std::string::npos);
            // The search starts 2 past the match to step over the line break that begins the
            // "Size" label itself; otherwise it would find that break again. The text from the
            // next break on must equal the case's optional lines, and no further break means there
            // are none. The size value is not compared.
            const size_t size_end = text.find("\r\n", size_at + 2);
            EXPECT_EQ(size_end == std::string::npos ? std::string() : text.substr(size_end), c.text);
            // The caption was passed empty, so the report falls back to "Export". A caption given
            // by the caller is used as it is, as the call for the missing file shows.
            EXPECT_EQ(g_shown[0].caption, "Export");
            EXPECT_EQ(g_shown[0].answers, 3);
        }
        // A missing file: the export failed.
        g_shown.clear();
        // The result is true here as well, so it does not tell a successful export from a failed
        // one; just the message does.
        EXPECT_TRUE(export_report(nullptr, m_folder.wide("none.csv"), String(), String(u"Export Playlist"),
            nullptr, EXPORT_NO_COMPRESSION, -1));
        EXPECT_EQ(texts(), Texts { "The export failed." });
        EXPECT_EQ(g_shown[0].caption, "Export Playlist");
        // Open and Explore.
        g_answers = { 1 };
        export_report(
            nullptr, m_folder.wide("export.csv"), String(), String(), nullptr, EXPORT_NO_COMPRESSION, -1);
        g_answers = { 2 };
        export_report(
            nullptr, m_folder.wide("export.csv"), String(), String(), nullptr, EXPORT_NO_COMPRESSION, -1);
        // The records were not cleared since the start of the test, so this count also shows that
        // the reports answered with 0 ran no shell command. Answer 1 opens the file and answer 2
        // its folder.
        ASSERT_EQ(g_shell_runs.size(), 2u);
        EXPECT_EQ(g_shell_runs[0].back(), m_folder.at("export.csv"));
        EXPECT_EQ(g_shell_runs[1].back(), m_folder.path() + "/");
    }

    TEST_F(FilePromptsTest, FileCreatedReport)
    {
        // The text is 13 characters long, 6 for the opening tag and 7 for the closing one, which
        // gives the "13 bytes" expected below.
        m_folder.write("playlist.htm", "<html></html>");
        for (uint32_t flags : { 0u, uint32_t(CREATED_REPORT_SOUND) }) {
            g_shown.clear();
            file_created_report(
                nullptr, m_folder.wide("playlist.htm"), String(u"Saved"), String(), nullptr, flags);
            ASSERT_EQ(g_shown.size(), 1u);
            EXPECT_EQ(g_shown[0].text,
                "The file was created successfully.\r\n\r\nFilename: playlist.htm\r\nPath: " + m_folder.path()
                    + "\r\nSize: 13 bytes");
            // Asking for the sound changes one bit of the window flags: 0x3801410 differs from
            // 0x3801010 by 0x400.
            EXPECT_EQ(g_shown[0].flags & 0x3ffffff & ~uint32_t(message_flags::FIRST_DEFAULT),
                flags ? 0x3801410u : 0x3801010u);
        }
        g_shown.clear();
        g_answers = { 1 };
        file_created_report(
            nullptr, m_folder.wide("playlist.htm"), String(u"Saved"), String(u"Done."), nullptr, 0);
        // The caller's text takes the place of the first sentence, and the blank line before the
        // details stays: 5 characters for "Done." and 4 for the two line breaks make 9.
        EXPECT_EQ(g_shown[0].text.substr(0, 9), "Done.\r\n\r\n");
        // One run in total, so the two reports above, which took the default answer 0, opened
        // nothing.
        ASSERT_EQ(g_shell_runs.size(), 1u);
        EXPECT_EQ(g_shell_runs[0].back(), m_folder.at("playlist.htm"));
    }

    TEST_F(FilePromptsTest, FileSpecCheck)
    {
        m_folder.write("a.flac", "x");
        m_folder.write("b.flac", "x");
        const String folder = wide(m_folder.path());
        struct Case {
            const char* name;
            std::string spec;
            uint32_t flags;
            int32_t answer;
            bool ok;
            size_t files;
            Texts shown;
        };
        const std::string problems = "The file specification has problems.";
        // A specification has one entry per line, looked up in the given folder. A missing file is
        // a problem the user can ignore or cancel; cancelling returns false, yet the 2 files found
        // stay in the list. With FILE_SPEC_QUIET_NO_MATCH an unmatched "*.ogg" is no problem in
        // itself, but FILE_SPEC_REPORT_EMPTY still refuses the empty result.
        const std::vector<Case> cases = {
            { "files found", "*.flac", 0, 0, true, 2, {} },
            { "blank, files needed", "  \r\n ", FILE_SPEC_REPORT_EMPTY, 0, false, 0,
                { "No files are specified." } },
            { "blank, files not needed", "", 0, 0, true, 0, {} },
            { "problems ignored", "*.flac\r\nmissing.wav", 0, 0, true, 2, { problems } },
            { "problems cancelled", "*.flac\r\nmissing.wav", 0, 1, false, 2, { problems } },
            { "no match, no problem, files needed", "*.ogg",
                FILE_SPEC_REPORT_EMPTY | FILE_SPEC_QUIET_NO_MATCH, 0, false, 0,
                { "No files are specified." } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_shown.clear();
            g_answers = { c.answer };
            Deque<String> files;
            EXPECT_EQ(file_spec_check(nullptr, wide(c.spec), files, c.flags, folder, nullptr), c.ok);
            EXPECT_EQ(size_t(files.count()), c.files);
            EXPECT_EQ(texts(), c.shown);
            // The kind of window, its flags and its two answers are checked for the problems
            // message alone; the "No files are specified." message is compared by its text.
            if (!g_shown.empty() && g_shown[0].text == problems) {
                EXPECT_TRUE(g_shown[0].long_window);
                EXPECT_EQ(g_shown[0].flags & 0x3ffffff, 0x1881010u);
                EXPECT_EQ(g_shown[0].answers, 2);
            }
        }
    }

    // A control that counts the notices of a system dialog.
    class NoticeControl : public Control {
    public:
        int32_t notices = 0;
        void system_dialog_starting() override { ++notices; }
    };

    // SetUp does not reset these two, so the test that uses the fake chooser prepares them itself
    // before each run.
    std::vector<std::vector<std::string>> g_chooser_runs;
    std::string g_chooser_output;

    // Plays the external file chooser. The return value true says that it ran; whether the user
    // chose something is told by the exit code, 0 with a path in the output and 1 with none.
    bool fake_chooser(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
    {
        g_chooser_runs.push_back(arguments);
        output = g_chooser_output;
        exit_code = output.empty() ? 1 : 0;
        return true;
    }

    TEST_F(FilePromptsTest, FileDialogShowTellsTheControlsThenRunsTheChooser)
    {
        m_folder.write("chosen.m3u", "x");
        // The fixture does not look after the chooser runner, so this test saves the previous one
        // and restores it at its end.
        const ChooserRunner previous = chooser_runner_set(fake_chooser);
        Window owner;
        NoticeControl first, second;
        owner.control_attach(&first);
        owner.control_attach(&second);
        for (bool chosen : { true, false }) {
            SCOPED_TRACE(chosen);
            g_chooser_runs.clear();
            // The chooser prints its path with a line break at the end. The path expected below
            // has none, so file_dialog_show must strip it.
            g_chooser_output = chosen ? m_folder.at("chosen.m3u") + "\n" : "";
            // The path goes in as the starting folder and comes back as the chosen file. When the
            // user cancels it must keep the folder it came in with.
            String path = wide(m_folder.path());
            EXPECT_EQ(file_dialog_show(&owner, FILE_DIALOG_SHOW_OPEN_EXISTING, path,
                          String(u"Playlists|*.m3u"), String(), String(u"Open Playlist")),
                chosen);
            EXPECT_EQ(ascii_of(path, true), chosen ? m_folder.at("chosen.m3u") : m_folder.path());
            ASSERT_EQ(g_chooser_runs.size(), 1u);
            bool titled = false;
            // The title may be part of a longer argument, so it is searched for inside each one
            // and the test does not depend on how the command line is laid out.
            for (const std::string& argument : g_chooser_runs[0])
                titled = titled || argument.find("Open Playlist") != std::string::npos;
            EXPECT_TRUE(titled);
        }
        // One notice per control for each of the two dialogs; the cancelled one counts too.
        EXPECT_EQ(first.notices, 2);
        EXPECT_EQ(second.notices, 2);
        // The controls are detached while they still exist. Being declared after the owner, they
        // are destroyed before it, and the owner must not be left holding pointers to them.
        owner.control_detach(&first);
        owner.control_detach(&second);
        chooser_runner_set(previous);
    }

} // namespace

namespace {

    // A list manager whose renames take a scripted name instead of asking.
    class ScriptedListManager : public ListManagerDialog {
    public:
        String next_name;
        // Returning true stands for a name the user confirmed, so the rename goes ahead with
        // next_name and no window has to be answered.
        bool rename_name_get(const String&, String& new_name) override
        {
            new_name = next_name;
            return true;
        }
    };

    std::vector<std::string> names_of(ListManagerDialog& manager)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < manager.list_get().count_get(); ++i)
            out.push_back(ascii_of(manager.list_get().entry_text_wide_get(i), true));
        return out;
    }

    // Reads the manager's own path list, which can differ from the visible entries: it also holds
    // blank paths, and its order may change when the entries' order does not.
    std::vector<std::string> paths_of(ListManagerDialog& manager)
    {
        std::vector<std::string> out;
        for (const String& path : manager.paths_get())
            out.push_back(ascii_of(path, true));
        return out;
    }

    TEST_F(FilePromptsTest, ListManagerWorksOnTheSelectedFile)
    {
        m_folder.write("one.m3u", "1");
        m_folder.write("two.m3u", "2");
        m_folder.write("three.m3u", "3");
        const std::string one = m_folder.at("one.m3u"), two = m_folder.at("two.m3u"),
                          three = m_folder.at("three.m3u");
        const std::string gone = m_folder.at("gone.m3u");
        ScriptedListManager manager;
        manager.item_name_set(String("playlist"));
        // Six paths give five entries, because the blank one is not listed. Positions therefore
        // differ: "gone.m3u" is entry 2 but path 3. The file two.m3u is given twice to show what
        // happens to equal paths.
        manager.paths_set({ wide(one), wide(two), String(), wide(gone), wide(three), wide(two) });
        ASSERT_TRUE(manager.open(nullptr, String("Recent Playlists")));
        EXPECT_EQ(names_of(manager),
            (std::vector<std::string> { "one.m3u", "two.m3u", "gone.m3u", "three.m3u", "two.m3u" }));

        // Nothing selected: a warning, nothing changes.
        manager.list_get().selection_clear(true);
        for (int32_t command : { COMMAND_LIST_REMOVE, COMMAND_LIST_DELETE, COMMAND_LIST_RENAME }) {
            g_shown.clear();
            // The commands are sent just while no entry is current. With a current entry they
            // would act on it, and the path counts further down would no longer hold.
            if (manager.list_get().current_index_get() < 0) {
                manager.command(command, 0);
                EXPECT_EQ(texts(), Texts { "Please select a playlist first." });
            }
        }
        EXPECT_EQ(paths_of(manager).size(), 6u);

        // Removing the last "two" drops the first equal path from the path list.
        manager.list_get().current_set(4, LIST_REASON_CLICK);
        manager.command(COMMAND_LIST_REMOVE, 0);
        EXPECT_EQ(paths_of(manager), (std::vector<std::string> { one, "", gone, three, two }));
        // Removing takes the file off the list and leaves it on disk, unlike the delete command
        // below.
        EXPECT_TRUE(m_folder.exists("two.m3u"));

        // Deleting: Cancel keeps the file, Delete deletes it; a missing file is simply removed.
        g_shown.clear();
        manager.list_get().current_set(0, LIST_REASON_CLICK);
        g_answers = { 1 };
        manager.command(COMMAND_LIST_DELETE, 0);
        EXPECT_EQ(texts(), Texts { "Are you sure you want to delete the playlist \"" + one + "\"?" });
        EXPECT_EQ(g_shown[0].caption, "Delete playlist?");
        EXPECT_TRUE(m_folder.exists("one.m3u"));
        g_answers = { 0 };
        // The entry is not selected again: after the cancelled question it must still be the
        // current one, so the second command works on the same file.
        manager.command(COMMAND_LIST_DELETE, 0);
        EXPECT_FALSE(m_folder.exists("one.m3u"));
        // The entries keep their order with two.m3u first, although its remaining path now stands
        // last in the path list. Entry indexes must not be used as path indexes.
        EXPECT_EQ(names_of(manager), (std::vector<std::string> { "two.m3u", "gone.m3u", "three.m3u" }));
        g_shown.clear();
        // Entry 1 is gone.m3u, which was never created. With no file to lose, the command drops
        // the entry and its path without a question.
        manager.list_get().current_set(1, LIST_REASON_CLICK);
        manager.command(COMMAND_LIST_DELETE, 0);
        EXPECT_TRUE(g_shown.empty());
        EXPECT_EQ(paths_of(manager), (std::vector<std::string> { "", three, two }));

        // Renaming keeps the folder and updates the path and the entry.
        EXPECT_EQ(names_of(manager), (std::vector<std::string> { "two.m3u", "three.m3u" }));
        manager.list_get().current_set(0, LIST_REASON_CLICK);
        manager.next_name = String(u"renamed.m3u");
        manager.command(COMMAND_LIST_RENAME, 0);
        EXPECT_TRUE(m_folder.exists("renamed.m3u"));
        EXPECT_FALSE(m_folder.exists("two.m3u"));
        // The old path is taken out and the new one added at the end, while the entry keeps its
        // place at the top of the list.
        EXPECT_EQ(paths_of(manager), (std::vector<std::string> { "", three, m_folder.at("renamed.m3u") }));
        EXPECT_EQ(names_of(manager), (std::vector<std::string> { "renamed.m3u", "three.m3u" }));
        // Onto an existing name: the failure is shown and nothing changes.
        g_shown.clear();
        manager.next_name = String(u"three.m3u");
        manager.command(COMMAND_LIST_RENAME, 0);
        ASSERT_EQ(g_shown.size(), 1u);
        // The 18 characters are the 14 of "Rename failed." and the 4 of two line breaks; the
        // reason after them is not compared.
        EXPECT_EQ(g_shown[0].text.substr(0, 18), "Rename failed.\r\n\r\n");
        EXPECT_TRUE(m_folder.exists("renamed.m3u"));

        // Open and explore go to the shell.
        manager.command(COMMAND_LIST_OPEN, 0);
        manager.command(COMMAND_LIST_EXPLORE, 0);
        ASSERT_EQ(g_shell_runs.size(), 2u);
        EXPECT_EQ(g_shell_runs[0].back(), m_folder.at("renamed.m3u"));
        EXPECT_EQ(g_shell_runs[1].back(), m_folder.path() + "/");

        // A file that went away meanwhile is removed when renamed.
        std::filesystem::remove(m_folder.at("three.m3u"));
        g_shown.clear();
        manager.list_get().current_set(1, LIST_REASON_CLICK);
        manager.command(COMMAND_LIST_RENAME, 0);
        EXPECT_EQ(texts(), Texts { "The playlist does not exist.  It will be removed from the list." });
        EXPECT_EQ(names_of(manager), (std::vector<std::string> { "renamed.m3u" }));
    }

} // namespace

} // namespace file_prompts_test
