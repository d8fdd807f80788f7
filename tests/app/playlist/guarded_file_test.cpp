#include "app/library/song_text.h"
#include "app/playlist/guarded_file.h"
#include "framework/platform/file_operations.h"
#include "tests/app/app_test_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace guarded_file_test {

namespace {

    constexpr std::u16string_view NOTE_EXTENSIONS[] = { u".note" };

    // A kind for the test: a note file holds only lower-case letters.
    bool bytes_are_note(std::string_view bytes)
    {
        return bytes.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
    }

    const GuardedFileKind NOTE_KIND { "note", NOTE_EXTENSIONS, ".note", &bytes_are_note, 8, "note" };

    std::string file_read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void file_put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    class GuardedFileTest : public AppTest {
    protected:
        // The names in the folder besides the one given.
        std::vector<std::string> others_in(const std::string& folder, const std::string& name)
        {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().filename() != name)
                    names.push_back(entry.path().filename().string());
            return names;
        }
    };

} // namespace

// The file the options name is written only when it is missing or of its kind; a symbolic or hard link
// to another file, a file of another kind, a folder or another name leaves everything as it was, and the
// refusal says why in the kind's words.
TEST_F(GuardedFileTest, OnlyFilesOfTheKindAreReplacedNeverThroughALink)
{
    const std::string folder = home.at("target");
    std::filesystem::create_directories(folder);
    const std::string outside = home.at("bashrc");
    struct Row {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* refusal; // empty: written
    };
    const Row rows[] = {
        { "missing.note", [](const std::string&) {}, "" },
        { "empty.note", [](const std::string& path) { file_put(path, ""); }, "" },
        { "old.note", [](const std::string& path) { file_put(path, "old"); }, "" },
        { "large.note", [](const std::string& path) { file_put(path, "note and a long tail"); }, "" },
        { "other.note", [](const std::string& path) { file_put(path, "alias ls='rm'\n"); },
            "The file there is not a note, so it is left as it is." },
        { "large-other.note", [](const std::string& path) { file_put(path, "a long file of another kind"); },
            "The file there is not a note, so it is left as it is." },
        { "symbolic.note", [&](const std::string& path) { std::filesystem::create_symlink(outside, path); },
            "The name is a symbolic link: a note is not written through one." },
        { "hard.note", [&](const std::string& path) { std::filesystem::create_hard_link(outside, path); },
            "The file there is not a note, so it is left as it is." },
        { "folder.note", [](const std::string& path) { std::filesystem::create_directory(path); },
            "The file there is not a note, so it is left as it is." },
        { "bashrc", [](const std::string&) {}, "A note is written only to a file whose name ends in .note." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        file_put(outside, "alias ls='ls --color'\n");
        const std::string path = folder + "/" + row.name;
        row.make(path);
        const String refusal = guarded_file_refusal(wide_from_utf8(path), NOTE_KIND);
        String error;
        const bool written = guarded_file_replace(wide_from_utf8(path), "new", NOTE_KIND, error);
        EXPECT_EQ(std::string(refusal.data()), row.refusal);
        EXPECT_EQ(std::string(error.data()), row.refusal);
        EXPECT_EQ(written, *row.refusal == 0);
        if (written) {
            EXPECT_EQ(file_read(path), "new");
        }
        EXPECT_EQ(file_read(outside), "alias ls='ls --color'\n");
        std::filesystem::remove_all(path);
        EXPECT_TRUE(others_in(folder, "").empty()) << "nothing is left beside the target";
    }
}

// The bytes go into a new file renamed over the target: a second name of the old file keeps the old
// bytes, and the new file takes the old one's permission bits.
TEST_F(GuardedFileTest, TheNewFileIsRenamedOverTheTarget)
{
    const std::string path = home.at("kept.note");
    const std::string second = home.at("second name");
    file_put(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::filesystem::create_hard_link(path, second);
    struct stat before { };
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    String error;
    ASSERT_TRUE(guarded_file_replace(wide_from_utf8(path), "new", NOTE_KIND, error)) << error.data();
    struct stat after { };
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(file_read(path), "new");
    EXPECT_EQ(file_read(second), "old");
}

namespace {

    // The folder link the hook swaps, and the folder it then names.
    std::string g_link;
    std::string g_swap_to;
    FileStep g_swap_step = FileStep::TempMade;

} // namespace

// The target's folder is reached through a link that is pointed at another folder at each step after the
// check (the new file made, synced, renamed): the new bytes go to the folder that was checked, the other
// folder's file of the same name keeps its bytes, and neither folder is left a new file.
TEST_F(GuardedFileTest, ALinkOnThePathSwappedAfterTheCheckNeverSendsTheFileIntoAnotherFolder)
{
    const std::string checked = home.at("checked");
    const std::string other = home.at("other");
    std::filesystem::create_directories(checked);
    std::filesystem::create_directories(other);
    g_link = home.at("folder");
    g_swap_to = other;
    struct Row {
        const char* name;
        FileStep step;
    };
    const Row rows[] = {
        { "the new file made", FileStep::TempMade },
        { "the new file synced", FileStep::SyncData },
        { "the new file renamed", FileStep::MoveCommit },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        file_put(checked + "/list.note", "old");
        file_put(other + "/list.note", "theirs");
        folder_link_point(g_link, checked);
        g_swap_step = row.step;
        file_failure_hook_set([](FileStep step, const String&) {
            if (step == g_swap_step)
                folder_link_point(g_link, g_swap_to);
            return false;
        });
        String error;
        const bool written
            = guarded_file_replace(wide_from_utf8(g_link + "/list.note"), "new", NOTE_KIND, error);
        file_failure_hook_set(nullptr);
        EXPECT_TRUE(written) << error.data();
        EXPECT_EQ(file_read(checked + "/list.note"), "new");
        EXPECT_EQ(file_read(other + "/list.note"), "theirs");
        EXPECT_TRUE(others_in(checked, "list.note").empty()) << "a new file is left in the checked folder";
        EXPECT_TRUE(others_in(other, "list.note").empty()) << "a new file is left in the other folder";
    }
}

// A second thread points the folder link now at a folder whose file is of the kind, now at one whose
// file is not, while the file is written again and again: the file that is not of the kind is never
// replaced, and no new file is ever left behind.
TEST_F(GuardedFileTest, ALinkOnThePathSwappedAllTheTimeNeverGetsAFileOfAnotherKindReplaced)
{
    const std::string notes = home.at("notes");
    const std::string settings = home.at("settings");
    std::filesystem::create_directories(notes);
    std::filesystem::create_directories(settings);
    file_put(notes + "/list.note", "old");
    file_put(settings + "/list.note", "PATH=/usr/bin");
    const std::string link = home.at("folder");
    folder_link_point(link, notes);
    std::atomic<bool> done { false };
    std::thread racer([&] {
        for (int round = 0; round < 1000000 && !done.load(); ++round)
            folder_link_point(link, round % 2 ? notes : settings);
    });
    for (int round = 0; round < 400; ++round) {
        String error;
        (void)guarded_file_replace(wide_from_utf8(link + "/list.note"), "new", NOTE_KIND, error);
    }
    done.store(true);
    racer.join();
    EXPECT_EQ(file_read(settings + "/list.note"), "PATH=/usr/bin");
    EXPECT_TRUE(others_in(settings, "list.note").empty());
    EXPECT_TRUE(others_in(notes, "list.note").empty());
    // Left alone, the link leads to the notes, and the file there is written.
    folder_link_point(link, notes);
    String error;
    EXPECT_TRUE(guarded_file_replace(wide_from_utf8(link + "/list.note"), "newer", NOTE_KIND, error));
    EXPECT_EQ(file_read(notes + "/list.note"), "newer");
}

} // namespace guarded_file_test
