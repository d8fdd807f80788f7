/*
 * Presents the network shares mounted on this machine as a two-level list of servers and their
 * shares. shares_read filters the mount table by file system type and works out a server name for
 * each share; enumerate and network_share_enumerate then turn the result into NetworkResource
 * entries. Names stay in the native encoding while they are compared, and text_of converts them
 * when an entry is filled. The table is read anew for each listing, and only its path is shared
 * state, kept under g_table_lock.
 */
#include "framework/platform/network_resource.h"

#include "framework/platform/last_error.h"
#include "framework/platform/mount_table.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

using namespace path_detail;

namespace {

constexpr size_t SHARE_LIMIT = size_t(NETWORK_ENUMERATE_PASSES) * size_t(NETWORK_ENUMERATE_ENTRIES);

std::mutex g_table_lock;
std::string g_table_path = MOUNT_TABLE_DEFAULT;

// remote is the source from the mount table or, for GVfs, the name of the share's folder. provider
// points to a string literal, so nothing has to free it.
struct Share {
    std::string server;
    std::string remote;
    std::string mount_point;
    std::string type;
    const char* provider;
};

// "host:/path", "[v6]:/path" and "user@host:/path": the host.
std::string host_before_colon(const std::string& source)
{
    std::string text = source;
    const size_t at = text.find('@');
    // An '@' counts as the end of a user name only before the first colon: "me@box:/srv" gives
    // "box", while "nas:/a@b" keeps its '@' in the path and gives "nas".
    const size_t colon_first = text.find(':');
    if (at != std::string::npos && (colon_first == std::string::npos || at < colon_first))
        text = text.substr(at + 1);
    // The brackets are handled before the search for a colon, because the address has colons of
    // its own: "[fe80::1]:/x" gives "fe80::1".
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        return close == std::string::npos ? std::string() : text.substr(1, close - 1);
    }
    const size_t colon = text.find(':');
    return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

// "smb-share:server=nas,share=music" and "sftp:host=box,user=me": the server or host value.
std::string gvfs_host(const std::string& name)
{
    const size_t colon = name.find(':');
    if (colon == std::string::npos)
        return std::string();
    std::stringstream keys(name.substr(colon + 1));
    std::string pair;
    // The first server or host pair wins. A name with neither gives an empty string, and the
    // caller leaves that folder out.
    while (std::getline(keys, pair, ',')) {
        if (pair.rfind("server=", 0) == 0)
            return pair.substr(7);
        if (pair.rfind("host=", 0) == 0)
            return pair.substr(5);
    }
    return std::string();
}

void gvfs_shares_read(const std::string& mount_point, std::vector<Share>& out)
{
    // One GVfs mount holds a folder for each share, so a single table entry can give several
    // shares. A folder that cannot be opened adds none and does not fail the whole listing.
    DIR* folder = opendir(mount_point.c_str());
    if (!folder)
        return;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string host = gvfs_host(name);
        if (!host.empty() && out.size() < SHARE_LIMIT)
            out.push_back({ host, name, mount_point + "/" + name, "fuse.gvfsd-fuse", "GVfs" });
    }
    closedir(folder);
}

// Every network share mounted here, in the order of the mount table.
bool shares_read(std::vector<Share>& out)
{
    std::string path;
    {
        // The path is copied under the lock, so the slower reading of the table runs without
        // holding it.
        std::lock_guard<std::mutex> guard(g_table_lock);
        path = g_table_path;
    }
    std::vector<MountedFileSystem> mounts;
    if (!mount_table_read(path, mounts))
        return false;
    for (const MountedFileSystem& mount : mounts) {
        if (out.size() >= SHARE_LIMIT)
            break;
        const std::string& type = mount.type;
        const std::string& source = mount.source;
        const std::string& mount_point = mount.mount_point;
        if (type == "cifs" || type == "smb3" || type == "smbfs") {
            if (source.rfind("//", 0) != 0)
                continue;
            // The search starts after the two leading slashes: in "//nas/music" it finds position
            // 5, and the host is the 3 characters from position 2. Without a further slash the
            // whole rest is the host.
            const size_t slash = source.find('/', 2);
            const std::string host
                = source.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty())
                out.push_back({ host, source, mount_point, type, "SMB" });
        } else if (type == "nfs" || type == "nfs4") {
            const std::string host = host_before_colon(source);
            if (!host.empty())
                out.push_back({ host, source, mount_point, type, "Network File System" });
        } else if (type == "fuse.sshfs") {
            const std::string host = host_before_colon(source);
            if (!host.empty())
                out.push_back({ host, source, mount_point, type, "SSHFS" });
        } else if (type == "fuse.gvfsd-fuse") {
            gvfs_shares_read(mount_point, out);
        }
    }
    return true;
}

String text_of(const std::string& native, bool wide)
{
    String text = wide_of_native(native.data(), native.size());
    if (wide)
        return text;
    String narrow;
    wide_to_path(text, narrow, 0);
    return narrow;
}

std::string server_of_remote(const String& remote_name)
{
    std::string name;
    if (remote_name.is_empty())
        return name;
    native_of(remote_name, name);
    // Only leading slashes go, so "//nas" becomes "nas" but a path after the server name would
    // stay and take part in the comparison.
    while (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    return name;
}

void shares_of(const std::vector<Share>& shares, const std::string& server,
    std::vector<NetworkResource>& list, bool wide)
{
    for (const Share& share : shares) {
        // The comparison is exact, including upper and lower case. An empty server matches
        // nothing, since shares_read leaves out shares without a host.
        if (share.server != server)
            continue;
        NetworkResource& resource = list.emplace_back();
        resource.type = RESOURCETYPE_DISK;
        resource.display_type = RESOURCEDISPLAYTYPE_SHARE;
        resource.usage = RESOURCEUSAGE_CONNECTABLE;
        resource.local_name = text_of(share.mount_point, wide);
        resource.remote_name = text_of(share.remote, wide);
        resource.comment = text_of(share.type, wide);
        resource.provider = text_of(share.provider, wide);
        resource.filled = true;
    }
}

bool enumerate(std::vector<NetworkResource>& list, uint32_t flags, NetworkResource* parent, bool wide)
{
    // A list with entries, or a parent already marked, counts as done: the call succeeds without
    // reading the table again.
    if (!list.empty())
        return true;
    if (parent && parent->enumerated)
        return true;
    std::vector<Share> shares;
    if (!shares_read(shares)) {
        last_error_set(ERROR_NO_NETWORK);
        return false;
    }
    if (parent) {
        // Set only after the table was read, so a failed call can be repeated. A server without
        // shares is marked too and gives true with an empty list.
        parent->enumerated = true;
        String remote = parent->remote_name;
        if (!wide)
            path_to_wide(parent->remote_name, remote);
        shares_of(shares, server_of_remote(remote), list, wide);
        return true;
    }
    if (shares.empty()) {
        last_error_set(ERROR_NO_NETWORK);
        return false;
    }
    std::vector<std::string> servers;
    // Each server is listed once, at its first share: shares on nas, box and nas give nas and box.
    // The provider is that of this first share.
    for (const Share& share : shares) {
        bool known = false;
        for (const std::string& server : servers)
            known = known || server == share.server;
        if (known)
            continue;
        servers.push_back(share.server);
        NetworkResource& resource = list.emplace_back();
        resource.display_type = RESOURCEDISPLAYTYPE_SERVER;
        resource.usage = RESOURCEUSAGE_CONTAINER;
        resource.remote_name = text_of("//" + share.server, wide);
        resource.provider = text_of(share.provider, wide);
        resource.filled = true;
        // The children are filled at once and the entry is marked, so a later call with it as
        // parent does not read them again.
        if (flags & NETWORK_ENUMERATE_DESCEND) {
            resource.enumerated = true;
            shares_of(shares, share.server, resource.children, wide);
        }
    }
    return true;
}

} // namespace

bool network_resources_enumerate(std::vector<NetworkResource>& list, uint32_t flags, NetworkResource* parent)
{
    return enumerate(list, flags, parent, false);
}

bool network_resources_enumerate_wide(
    std::vector<NetworkResource>& list, uint32_t flags, NetworkResource* parent)
{
    return enumerate(list, flags, parent, true);
}

bool network_share_enumerate(const String& server_name, std::vector<NetworkResource>& list)
{
    std::vector<Share> shares;
    if (!shares_read(shares)) {
        last_error_set(ERROR_NO_NETWORK);
        return false;
    }
    // The list may already hold entries, as this function appends. Comparing the sizes shows
    // whether this server added any; an empty server name adds none and ends in ERROR_BAD_NETPATH.
    const size_t before = list.size();
    shares_of(shares, server_of_remote(server_name), list, true);
    if (list.size() == before) {
        last_error_set(ERROR_BAD_NETPATH);
        return false;
    }
    return true;
}

void network_mount_table_path_set(const char* path)
{
    std::lock_guard<std::mutex> guard(g_table_lock);
    // Null or an empty path brings the default back. The change applies from the next reading of
    // the table.
    g_table_path = path && *path ? path : MOUNT_TABLE_DEFAULT;
}
