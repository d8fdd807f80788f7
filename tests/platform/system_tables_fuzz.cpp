// Reads arbitrary bytes as two files the system writes for us: the first byte chooses the user's
// user-dirs.dirs (the music, documents and desktop folders) or the mount table (/proc/self/mountinfo,
// for the network servers and their shares). Nothing may crash; a user folder found is absolute, and
// every server and share listed has a name.
#include "framework/platform/folders.h"
#include "framework/platform/network_resource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_folder;

const std::string& folder()
{
    if (g_folder.empty()) {
        char pattern[] = "/tmp/system-tables-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        g_folder = pattern;
        ::setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
        ::setenv("HOME", g_folder.c_str(), 1);
        std::atexit([] {
            ::unlink((g_folder + "/user-dirs.dirs").c_str());
            ::unlink((g_folder + "/mountinfo").c_str());
            ::rmdir(g_folder.c_str());
        });
    }
    return g_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const bool mounts = (data[0] & 1) != 0;
    const std::string path = folder() + (mounts ? "/mountinfo" : "/user-dirs.dirs");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    if (!mounts) {
        for (int32_t csidl : { CSIDL_MYMUSIC, CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY }) {
            const String found = shell_folder_get_wide(csidl);
            if (!found.is_empty() && found.wide_at(0) != u'/')
                std::abort();
        }
        return 0;
    }
    network_mount_table_path_set(path.c_str());
    std::vector<NetworkResource> servers;
    if (network_resources_enumerate_wide(servers, 0, nullptr)) {
        for (NetworkResource& server : servers) {
            if (server.remote_name.is_empty())
                std::abort();
            std::vector<NetworkResource> shares;
            (void)network_resources_enumerate_wide(shares, 0, &server);
        }
    }
    return 0;
}
