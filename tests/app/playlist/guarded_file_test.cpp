#include "app/library/song_text.h"
#include "app/playlist/guarded_file.h"
#include "tests/app/app_test_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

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

} // namespace guarded_file_test
