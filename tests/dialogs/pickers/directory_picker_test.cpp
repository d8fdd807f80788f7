// The folder tree and the "Choose Directory" window on a folder tree made by the test: folders listed
// only when their branch opens (directories only, "." and ".." never), the folder of a branch, selecting
// a folder path, mounted network shares from a mount-table fixture, and what a run of the window gives
// back.

#include "framework/controls/message_window.h"
#include "framework/dialogs/pickers/directory_picker.h"
#include "framework/platform/network_resource.h"
#include "tests/dialogs/folder_test_text.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/window/window_fixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace directory_picker_test {

namespace {

    String wide_of(const std::string& text)
    {
        // Each byte becomes one UTF-16 unit, which is right for ASCII only; a name with multi-byte
        // characters would be torn apart.
        return String(std::u16string(text.begin(), text.end()).c_str());
    }

    std::vector<std::string> child_names(TreeControlBranch* branch)
    {
        std::vector<std::string> out;
        // A null branch or one without a child list gives an empty result, so a test can compare
        // without checking first.
        if (branch && branch->children)
            for (auto* b = branch->children->first_bucket(); b; b = b->next)
                out.push_back(plain(b->value.name));
        // Sorted, so the expected lists do not depend on the order in which the folders were read.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::function<void(DirectoryPicker&)> g_on_start;
    std::vector<std::string> g_messages;

    void on_start(DirectoryPicker& picker)
    {
        if (g_on_start)
            g_on_start(picker);
    }

    void on_message(MessageWindow& window)
    {
        g_messages.push_back(window.message_pane().text_get().data());
        // Posts the first answer so that the message window closes by itself and the test goes on;
        // the text was taken before that.
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    class DirectoryPickerTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            m_folder.write("music/rock/a.mp3", "x");
            m_folder.write("music/jazz/b.mp3", "x");
            m_folder.write("music/cover.jpg", "x");
            m_folder.write("music/.hidden/c.mp3", "x");
            std::filesystem::create_directories(m_folder.at("empty"));
            // A mount table in the mountinfo form, where the fifth field is the mount point and
            // the share follows the file system type. One share is mounted on the test's own music
            // folder. The table has no effect until a test passes its path to
            // network_mount_table_path_set.
            m_folder.write("mountinfo",
                "40 22 0:40 / " + m_folder.at("music")
                    + " rw - cifs //nas/music rw\n"
                      "41 22 0:41 / /srv/films rw - cifs //nas/films rw\n");
            g_on_start = nullptr;
            g_messages.clear();
            directory_picker_start_hook_set(on_start);
            message_window_shown_hook_set(on_message);
        }
        void TearDown() override
        {
            // A table path set by a test points into that test's folder and must not remain for
            // the next one.
            network_mount_table_path_set(nullptr);
            directory_picker_start_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            g_on_start = nullptr;
            WindowLayerTest::TearDown();
        }

        TestFolder m_folder;
    };

    TEST_F(DirectoryPickerTest, BranchesListTheirSubfoldersOnlyWhenOpened)
    {
        DirectoryTree tree;
        TreeControlBranch* root = tree.drive_add(wide_of(m_folder.path()));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(tree.drive_add(wide_of(m_folder.path())), nullptr) << "a mount point is added once";
        // Nothing is read when a drive is added. The flag checked next is off, so the branch can
        // be offered for opening before its children are known.
        EXPECT_EQ(root->children_count(), 0);
        EXPECT_FALSE(root->flags & tree_branch::FURLER_ONLY_WITH_CHILDREN);

        tree.expand_toggle(root);
        EXPECT_EQ(root->flags & DIRECTORY_BRANCH_LISTED, DIRECTORY_BRANCH_LISTED);
        EXPECT_TRUE(root->expanded());
        // The file "mountinfo" lies in this folder too and is left out, as it is no directory.
        EXPECT_EQ(child_names(root), (std::vector<std::string> { "empty", "music" }));

        TreeControlBranch* music = tree.child_find(String(u"music"), root);
        ASSERT_NE(music, nullptr);
        tree.expand_toggle(music);
        // Files stay out; hidden folders are folders too.
        EXPECT_EQ(child_names(music), (std::vector<std::string> { ".hidden", "jazz", "rock" }));

        // An empty folder is listed once and loses its furler; a second opening lists nothing again.
        TreeControlBranch* empty = tree.child_find(String(u"empty"), root);
        ASSERT_NE(empty, nullptr);
        EXPECT_FALSE(tree.expand_toggle(empty));
        EXPECT_EQ(empty->flags & DIRECTORY_BRANCH_LISTED, DIRECTORY_BRANCH_LISTED);
        // Made after the listing. The listed flag keeps the folder from being read again, so this
        // one does not appear.
        std::filesystem::create_directories(m_folder.at("empty/late"));
        tree.expand_toggle(empty);
        EXPECT_EQ(empty->children_count(), 0);

        // A folder that is gone by the time it opens gets no children.
        TreeControlBranch* rock = tree.child_find(String(u"rock"), music);
        ASSERT_NE(rock, nullptr);
        // The branch was listed while the folder still existed, so only its own opening finds the
        // folder gone. It counts as listed all the same.
        std::filesystem::remove_all(m_folder.at("music/rock"));
        EXPECT_FALSE(tree.expand_toggle(rock));
        EXPECT_EQ(rock->children_count(), 0);
        EXPECT_EQ(rock->flags & DIRECTORY_BRANCH_LISTED, DIRECTORY_BRANCH_LISTED);
    }

    TEST_F(DirectoryPickerTest, FolderOfTheSelectedBranch)
    {
        DirectoryTree tree;
        tree.drive_add(wide_of(m_folder.path()));
        // The root is needed for the last case; the test folder's paths lie below both drives.
        tree.drive_add(String(u"/"));
        struct Case {
            std::string select; // relative to the test folder; "/" the file-system root
            std::string expected; // the same form; "" none
        };
        // Selecting walks down the path as far as folders exist: "music/missing/deeper" stops at
        // "music". Doubled and trailing slashes do not show in the answer.
        const Case cases[] = {
            { "music/rock", "music/rock" },
            { "music/rock/", "music/rock" },
            { "music//jazz", "music/jazz" },
            { "", "" }, // the mount point itself, as it is named
            { "music/missing/deeper", "music" }, // the nearest folder that is there
            { "music/cover.jpg", "music" }, // a file is no folder
            { "/", "/" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.select);
            const std::string path
                = c.select == "/" ? "/" : (c.select.empty() ? m_folder.path() : m_folder.at(c.select));
            const std::string expected
                = c.expected == "/" ? "/" : (c.expected.empty() ? m_folder.path() : m_folder.at(c.expected));
            // Without this, a selection left from the case before could pass for the result of
            // this one.
            tree.selection_clear();
            ASSERT_TRUE(tree.folder_select(wide_of(path)));
            String wide;
            tree.path_get_wide(wide);
            EXPECT_EQ(plain(wide), expected);
            String narrow;
            tree.path_get(narrow);
            EXPECT_EQ(std::string(narrow.data()), expected);
        }
        // A path outside every mounted file system selects nothing.
        DirectoryTree bare;
        bare.clear(); // only the test's own "drive"
        bare.drive_add(wide_of(m_folder.at("music")));
        // No drive of this tree holds the path, so there is not even a nearest folder: nothing is
        // selected and the path stays empty.
        EXPECT_FALSE(bare.folder_select(String(u"/elsewhere/x")));
        EXPECT_EQ(bare.current_get(), nullptr);
        String none;
        bare.path_get_wide(none);
        EXPECT_TRUE(none.is_empty());
    }

    TEST_F(DirectoryPickerTest, SharesOfMountedServersGiveTheirMountPoint)
    {
        network_mount_table_path_set(m_folder.at("mountinfo").c_str());
        DirectoryTree tree;
        ASSERT_TRUE(tree.network_search(true));
        // The search was allowed to report, but it found a server and so had nothing to say.
        EXPECT_TRUE(g_messages.empty());
        // A null parent looks among the top branches. Both table lines name the server //nas,
        // which becomes one branch with two shares.
        TreeControlBranch* server = tree.child_find(String(u"//nas"), nullptr);
        ASSERT_NE(server, nullptr);
        EXPECT_TRUE(server->flags & DIRECTORY_BRANCH_NETWORK);
        tree.expand_toggle(server);
        EXPECT_EQ(child_names(server), (std::vector<std::string> { "films", "music" }));

        // The server is no folder; a share is its mount point, and its folders lie below it.
        tree.branch_select(server, 0, TREE_REASON_PROGRAM);
        String path;
        tree.path_get_wide(path);
        EXPECT_TRUE(path.is_empty());
        TreeControlBranch* share = tree.child_find(String(u"music"), server);
        ASSERT_NE(share, nullptr);
        tree.expand_toggle(share);
        TreeControlBranch* rock = tree.child_find(String(u"rock"), share);
        ASSERT_NE(rock, nullptr);
        tree.branch_select(rock, 0, TREE_REASON_PROGRAM);
        tree.path_get_wide(path);
        // The path goes through the mount point: the share's folder rock is the local music/rock,
        // not a path starting with //nas.
        EXPECT_EQ(plain(path), m_folder.at("music/rock"));
    }

    TEST_F(DirectoryPickerTest, NoNetworkIsReportedUnlessSilenced)
    {
        // A table with a single local disk and no network share.
        m_folder.write("plain", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        network_mount_table_path_set(m_folder.at("plain").c_str());
        DirectoryTree tree;
        // The argument decides only whether a failed search shows a message; the answer is false
        // either way.
        EXPECT_FALSE(tree.network_search(false));
        EXPECT_TRUE(g_messages.empty());
        EXPECT_FALSE(tree.network_search(true));
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], "Sorry, no network computers could be found.");
        EXPECT_TRUE(tree.network_resources_get().empty());
    }

    TEST_F(DirectoryPickerTest, RunGivesTheChosenFolderOnlyForOk)
    {
        struct Case {
            const char* name;
            int32_t command;
            bool expected;
        };
        const Case cases[] = {
            { "ok", COMMAND_DIALOG_OK, true },
            { "cancel", COMMAND_CANCEL, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            DirectoryPicker picker;
            picker.tree_get().drive_add(wide_of(m_folder.path()));
            // Starts as false, so true afterwards proves that the hook ran and found OK enabled.
            bool ok_enabled = false;
            g_on_start = [&](DirectoryPicker& p) {
                ok_enabled = p.ok_get().enabled_get();
                p.command_post(c.command, 0);
            };
            // The second argument is the folder to begin with. It is selected before the hook
            // runs, which is why OK is already enabled there.
            EXPECT_EQ(picker.run(nullptr, String(m_folder.at("music/jazz").c_str())), c.expected);
            EXPECT_TRUE(ok_enabled);
            String chosen;
            picker.tree_get().path_get(chosen);
            // Holds after Cancel too: the tree keeps its selection, so a caller must go by the
            // result of run and not by the path.
            EXPECT_EQ(std::string(chosen.data()), m_folder.at("music/jazz"));
        }
    }

    TEST_F(DirectoryPickerTest, OkNeedsAFolderAndTheNetworkButtonGoesAfterOneSearch)
    {
        m_folder.write("plain", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        network_mount_table_path_set(m_folder.at("plain").c_str());
        DirectoryPicker picker;
        // Starts as true, so false afterwards proves that the hook ran.
        bool ok_enabled = true;
        g_on_start = [&](DirectoryPicker& p) {
            ok_enabled = p.ok_get().enabled_get();
            // Sent directly, not posted, so both searches are over before Cancel is handled. The
            // first finds nothing, shows its message and hides the button.
            p.command(COMMAND_NETWORK_SEARCH, 0);
            p.command(COMMAND_NETWORK_SEARCH, 0);
            p.command_post(COMMAND_CANCEL, 0);
        };
        // An empty starting path selects no branch, and without a folder OK stays disabled.
        EXPECT_FALSE(picker.run(nullptr, String()));
        EXPECT_FALSE(ok_enabled);
        EXPECT_TRUE(picker.network_searched_get());
        EXPECT_TRUE(picker.network_button_get().state_has(control_state::HIDDEN));
        EXPECT_EQ(g_messages.size(), 1u) << "the second press does nothing";
    }

} // namespace

} // namespace directory_picker_test
