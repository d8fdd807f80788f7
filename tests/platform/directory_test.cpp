/*
 * Runs the directory, tree and drive functions against real folders inside a TestFolder and
 * against the machine's own mounts. The directory tests build a small tree, call a function and
 * then look at the disk or the last error, so later steps depend on what earlier ones left behind.
 * The drive test can't know the machine's drives, so it mostly checks that the answers agree with
 * each other.
 */
#include "framework/platform/directory.h"
#include "framework/platform/last_error.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace directory_test {

namespace {

    TEST(DirectoryTest, CreateWithParentsExistsAndRemove)
    {
        TestFolder folder;
        EXPECT_TRUE(directory_create(folder.narrow("a/b/c")));
        EXPECT_TRUE(directory_exists(folder.narrow("a/b/c")));
        EXPECT_TRUE(directory_create(folder.narrow("a/b/c"))); // already there
        EXPECT_FALSE(directory_create_wide(String(u"  ")));
        EXPECT_EQ(last_error_get(), ERROR_DIRECTORY);
        // Makes only the folders in front of the last component: x and y appear, song.mp3 does
        // not.
        EXPECT_TRUE(directory_create_for_file(folder.narrow("x/y/song.mp3")));
        EXPECT_TRUE(directory_exists(folder.narrow("x/y")));
        EXPECT_FALSE(directory_exists(folder.narrow("x/y/song.mp3")));
        // The two names differ only in case. Removal overlooks a leftover thumbs.db but counts
        // Thumbs.db as content, so the folder goes as soon as that one file is unlinked, with
        // thumbs.db still in it.
        folder.write("x/y/Thumbs.db", "cache");
        folder.write("x/y/thumbs.db", "cache");
        EXPECT_FALSE(directory_remove(folder.narrow("x/y"), 0)); // Thumbs.db is another name here
        EXPECT_EQ(last_error_get(), ERROR_DIR_NOT_EMPTY);
        unlink(folder.at("x/y/Thumbs.db").c_str());
        EXPECT_TRUE(directory_remove(folder.narrow("x/y"), 0));
        EXPECT_FALSE(directory_remove(String("/"), 0));
        EXPECT_EQ(last_error_get(), ERROR_BAD_PATHNAME);
        EXPECT_FALSE(directory_remove(folder.narrow("gone"), 0));
        EXPECT_EQ(last_error_get(), ERROR_PATH_NOT_FOUND);
        EXPECT_TRUE(directory_is_empty(folder.narrow("a/b/c")));
        EXPECT_FALSE(directory_is_empty(folder.narrow("a")));
    }

    TEST(DirectoryTest, TreeDeletionRemovesEverythingButNeverSystemFolders)
    {
        TestFolder folder;
        folder.write("tree/a.txt", "a");
        folder.write("tree/sub/b.txt", "b");
        folder.write("outside/keep.txt", "keep");
        ASSERT_EQ(symlink(folder.at("outside").c_str(), folder.at("tree/link").c_str()), 0);
        EXPECT_TRUE(directory_tree_delete_wide(folder.wide("tree"), 0));
        EXPECT_FALSE(folder.exists("tree"));
        EXPECT_EQ(folder.read("outside/keep.txt"), "keep"); // the link was removed, not followed
        // The trailing slash of /etc/ and the dot step in /usr/./bin mean that comparing the raw
        // text with a list of folders would not be enough to refuse these.
        const char16_t* refused[] = { u"/", u"/usr", u"/etc/", u"/home", u"/usr/./bin" };
        for (const char16_t* path : refused) {
            SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
            EXPECT_FALSE(directory_tree_delete_wide(String(path), 0));
        }
        EXPECT_TRUE(directory_exists(String("/usr/bin")));
    }

    TEST(DirectoryTest, MoveTreesAndFindExistingAncestors)
    {
        TestFolder folder;
        folder.write("from/a.txt", "a");
        folder.write("from/sub/b.txt", "b");
        EXPECT_EQ(directory_move_wide(folder.wide("from"), folder.wide("to"), 0), 0);
        EXPECT_EQ(folder.read("to/sub/b.txt"), "b");
        EXPECT_EQ(directory_move_wide(folder.wide("to"), folder.wide("copied"), 0x4), 0); // item by item
        EXPECT_EQ(folder.read("copied/sub/b.txt"), "b");
        EXPECT_FALSE(folder.exists("to"));
        // The move answers with a number, 0 for success. Here 5 stands for a source that does not
        // exist, 4 for an empty source, and 6 for a target folder that is already there when flag
        // 1 is given.
        EXPECT_EQ(directory_move_wide(folder.wide("missing"), folder.wide("x"), 0), 5);
        EXPECT_EQ(directory_move_wide(String(), folder.wide("x"), 0), 4);
        folder.write("y/z.txt", "");
        EXPECT_EQ(directory_move_wide(folder.wide("copied"), folder.wide("y"), 1), 6);
        // The path is shortened in place until it names something that exists: not/there is
        // missing, so copied/sub remains. A relative path gives false.
        String path = folder.wide("copied/sub/not/there");
        EXPECT_TRUE(directory_existing_ancestor_wide(path));
        EXPECT_EQ(std::u16string(path.data_wide(), size_t(path.length_wide())),
            std_of_wide(folder.wide("copied/sub")));
        String relative(u"rel/x");
        EXPECT_FALSE(directory_existing_ancestor_wide(relative));
    }

    TEST(DriveTest, MountPointsAndSpace)
    {
        Deque<String> mounts;
        drive_list_get_wide(mounts, DRIVE_EXISTS);
        // An assertion, because at(0) is used again at the end of the test.
        ASSERT_GT(mounts.count(), 0);
        for (int32_t i = 0; i < mounts.count(); ++i) {
            EXPECT_EQ(mounts.at(i)->wide_at(0), u'/');
            EXPECT_NE(drive_kind_get_wide(*mounts.at(i)) & DRIVE_EXISTS, 0u);
        }
        EXPECT_EQ(drive_kind_get_wide(String(u"/no/such/mount")), 0u);
        Deque<String> optical;
        drive_list_get_wide(optical, DRIVE_OPTICAL);
        // Without an optical drive the list is empty and the loop checks nothing.
        for (int32_t i = 0; i < optical.count(); ++i)
            EXPECT_TRUE(drive_is_optical_wide(*optical.at(i)));
        int64_t free_bytes = -1;
        int64_t total_bytes = -1;
        EXPECT_TRUE(disk_space_get_wide(String(u"/tmp"), &free_bytes, &total_bytes));
        EXPECT_GT(total_bytes, 0);
        EXPECT_LE(free_bytes, total_bytes);
        // The -1 keeps a failed query apart from a full disk, which would give 0.
        EXPECT_EQ(disk_free_get_wide(String(u"/no/such/folder")), -1);
        VolumeInfo info;
        EXPECT_TRUE(volume_info_get_wide(info, *mounts.at(0)));
        EXPECT_FALSE(info.file_system.is_empty());
        EXPECT_TRUE(drive_letter_is_valid('c'));
        EXPECT_FALSE(drive_letter_is_valid('1'));
    }

} // namespace

} // namespace directory_test
