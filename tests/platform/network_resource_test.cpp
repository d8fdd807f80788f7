/*
 * Feeds a made-up mount table to the network resource enumeration and checks the servers, shares
 * and error codes it gives. The fixture writes the table and a gvfs folder into a folder of its
 * own, then points the library there with network_mount_table_path_set. That setting outlives a
 * test, so TearDown clears it. The tests reach shares in three ways: with the servers in one call,
 * as a second call with the server as parent, or by the server's name.
 */
#include "framework/platform/last_error.h"
#include "framework/platform/network_resource.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace network_resource_test {

namespace {

    // Keeps the low byte of each UTF-16 unit, which loses nothing for the ASCII names used here.
    std::string text(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i)
            out.push_back(char(wide.wide_at(i)));
        return out;
    }

    // Each test starts from the same eight-line table. A test that needs another one writes a
    // second file into m_folder and sets the path again.
    class NetworkResourceTest : public testing::Test {
    protected:
        void SetUp() override
        {
            // gvfs shows each of its mounts as a folder named "scheme:key=value,...", so plain
            // directories are enough to act as mounted shares.
            std::filesystem::create_directories(m_folder.at("gvfs/smb-share:server=nas,share=music"));
            std::filesystem::create_directories(m_folder.at("gvfs/sftp:host=box,user=me"));
            // Has no scheme and no keys, so it must add neither a server nor a share; the exact
            // counts in the first test would show it.
            std::filesystem::create_directories(m_folder.at("gvfs/not-a-share"));
            const std::string gvfs = m_folder.at("gvfs");
            // The fifth field is the mount point; type and source follow the lone "-". The fields
            // before the dash vary in number ("shared:1" or nothing), so a reader must look for
            // the dash. "\040" is the octal escape of a blank. The ext4 and proc lines are local,
            // and the last cifs line has no source, so none of these may give a share.
            m_folder.write("mountinfo",
                "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                "40 22 0:40 / /mnt/music rw - cifs //nas/music rw,vers=3.0\n"
                "41 22 0:41 / /mnt/My\\040Films rw shared:9 - cifs //nas/films rw\n"
                "42 22 0:42 / /srv/backup rw - nfs4 backup.lan:/export/backup rw\n"
                "43 22 0:43 / /home/me/box rw - fuse.sshfs me@box:/data rw\n"
                "44 22 0:44 / "
                    + gvfs
                    + " rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                      "45 22 0:45 / /broken rw - cifs\n"
                      "46 22 0:46 / /proc rw - proc proc rw\n");
            network_mount_table_path_set(m_folder.at("mountinfo").c_str());
        }
        void TearDown() override { network_mount_table_path_set(nullptr); }

        TestFolder m_folder;
    };

    // The server nas appears in two cifs lines and one gvfs folder, and box in an sshfs line and
    // an sftp folder, yet each must be listed once, in the order of first appearance.
    TEST_F(NetworkResourceTest, ServersAndTheirSharesComeFromTheMountTable)
    {
        std::vector<NetworkResource> servers;
        ASSERT_TRUE(network_resources_enumerate_wide(servers, NETWORK_ENUMERATE_DESCEND, nullptr));
        ASSERT_EQ(servers.size(), 3u);
        EXPECT_EQ(text(servers[0].remote_name), "//nas");
        EXPECT_EQ(text(servers[1].remote_name), "//backup.lan");
        EXPECT_EQ(text(servers[2].remote_name), "//box");
        EXPECT_TRUE(servers[0].is_container());
        EXPECT_EQ(servers[0].display_type, RESOURCEDISPLAYTYPE_SERVER);

        struct Row {
            size_t server;
            std::string local;
            std::string remote;
        };
        // A mounted share keeps its source as the table writes it, while a gvfs share is named by
        // its folder. The mount point comes back with its escape decoded: "My\040Films" is "My
        // Films".
        const Row rows[] = {
            { 0, "/mnt/music", "//nas/music" },
            { 0, "/mnt/My Films", "//nas/films" },
            { 0, m_folder.at("gvfs/smb-share:server=nas,share=music"), "smb-share:server=nas,share=music" },
            { 1, "/srv/backup", "backup.lan:/export/backup" },
            { 2, "/home/me/box", "me@box:/data" },
            { 2, m_folder.at("gvfs/sftp:host=box,user=me"), "sftp:host=box,user=me" },
        };
        size_t seen[3] = {};
        for (const Row& row : rows) {
            SCOPED_TRACE(row.remote);
            const std::vector<NetworkResource>& shares = servers[row.server].children;
            bool found = false;
            for (const NetworkResource& share : shares) {
                // Shares are searched by remote name, so their order under a server is not part of
                // this check.
                if (text(share.remote_name) != row.remote)
                    continue;
                found = true;
                EXPECT_EQ(text(share.local_name), row.local);
                EXPECT_FALSE(share.is_container());
                EXPECT_EQ(share.display_type, RESOURCEDISPLAYTYPE_SHARE);
            }
            // Needed because the expectations in the loop above do not run at all when the share
            // is missing.
            EXPECT_TRUE(found);
            ++seen[row.server];
        }
        // Equal counts rule out extra shares: the rows ask for exactly 3, 1 and 2.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(servers[i].children.size(), seen[i]);
    }

    TEST_F(NetworkResourceTest, AParentIsReadOnceAndAFilledListIsLeftAlone)
    {
        std::vector<NetworkResource> servers;
        // Without the descend flag the servers come back with empty child lists, to be filled by a
        // later call that names the parent.
        ASSERT_TRUE(network_resources_enumerate_wide(servers, 0, nullptr));
        ASSERT_TRUE(servers[1].children.empty());
        ASSERT_TRUE(network_resources_enumerate_wide(servers[1].children, 0, &servers[1]));
        ASSERT_EQ(servers[1].children.size(), 1u);

        // The table changes, but neither a filled list nor an enumerated parent reads it again.
        network_mount_table_path_set(m_folder.at("none").c_str());
        EXPECT_TRUE(network_resources_enumerate_wide(servers, 0, nullptr));
        std::vector<NetworkResource> again;
        // Success with an empty list: the parent was enumerated before, so true does not promise
        // entries here.
        EXPECT_TRUE(network_resources_enumerate_wide(again, 0, &servers[1]));
        EXPECT_TRUE(again.empty());
    }

    TEST_F(NetworkResourceTest, SharesOfAServerByName)
    {
        std::vector<NetworkResource> shares;
        // The name has the same "//server" form as the remote_name of an enumerated server.
        ASSERT_TRUE(network_share_enumerate(String(u"//backup.lan"), shares));
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_EQ(text(shares[0].local_name), "/srv/backup");
        std::vector<NetworkResource> none;
        EXPECT_FALSE(network_share_enumerate(String(u"//elsewhere"), none));
        EXPECT_EQ(last_error_get(), ERROR_BAD_NETPATH);
    }

    TEST_F(NetworkResourceTest, NarrowTextsUseThePathForm)
    {
        std::vector<NetworkResource> servers;
        ASSERT_TRUE(network_resources_enumerate(servers, NETWORK_ENUMERATE_DESCEND, nullptr));
        // Index 1 relies on shares standing in table order: nas/music first, then nas/films.
        EXPECT_EQ(std::string(servers[0].children[1].local_name.data()), "/mnt/My Films");
    }

    TEST_F(NetworkResourceTest, NoNetworkMountsGiveFalse)
    {
        // A table that can be read but holds only a local disk counts as no network, which is
        // reported by false and an error code, not by an empty success.
        m_folder.write("local", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        network_mount_table_path_set(m_folder.at("local").c_str());
        std::vector<NetworkResource> servers;
        EXPECT_FALSE(network_resources_enumerate_wide(servers, 0, nullptr));
        EXPECT_EQ(last_error_get(), ERROR_NO_NETWORK);
    }

} // namespace

} // namespace network_resource_test
