#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

// The network as the folder browser and the drive list see it: the servers whose file systems are mounted
// here (cifs/smb, nfs, sshfs, and the shares gvfs has mounted for the user) and, below each, its mounted
// shares. Read from the mount table of this process (/proc/self/mountinfo).

inline constexpr uint32_t RESOURCE_GLOBALNET = 2;
inline constexpr uint32_t RESOURCETYPE_ANY = 0;
inline constexpr uint32_t RESOURCETYPE_DISK = 1;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_GENERIC = 0;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_SERVER = 2;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_SHARE = 3;
inline constexpr uint32_t RESOURCEUSAGE_CONNECTABLE = 1;
inline constexpr uint32_t RESOURCEUSAGE_CONTAINER = 2;

inline constexpr int32_t NETWORK_ENUMERATE_PASSES = 500;
inline constexpr int32_t NETWORK_ENUMERATE_ENTRIES = 512;

// One server or share. Servers are containers; shares carry the mount point as local name and the remote
// name as the file system gives it ("//server/share", "server:/export", "user@server:/path"). Texts are
// UTF-16 (the _wide enumeration); the narrow enumeration fills the narrow path form.
struct NetworkResource {
    uint32_t scope = RESOURCE_GLOBALNET;
    uint32_t type = RESOURCETYPE_ANY;
    uint32_t display_type = RESOURCEDISPLAYTYPE_GENERIC;
    uint32_t usage = 0;
    String local_name;
    String remote_name;
    String comment; // the file-system type
    String provider; // "Network File System", "SMB", "SSHFS", "GVfs"
    bool filled = false;
    bool enumerated = false; // the children were read
    std::vector<NetworkResource> children;

    bool is_container() const { return (usage & RESOURCEUSAGE_CONTAINER) != 0; }
};

inline constexpr uint32_t NETWORK_ENUMERATE_DESCEND = 0x1;

// Top level (parent null): the servers; false, with ERROR_NO_NETWORK, when nothing of the network is
// mounted. Below a parent: its shares; true at once when the parent was enumerated before. A list that
// already holds records is not touched.
bool network_resources_enumerate(std::vector<NetworkResource>& list, uint32_t flags, NetworkResource* parent);
bool network_resources_enumerate_wide(
    std::vector<NetworkResource>& list, uint32_t flags, NetworkResource* parent);
// The shares of a server given by its name; false when the server has none mounted.
bool network_share_enumerate(const String& server_name, std::vector<NetworkResource>& list);

// The mount table read (a fixture in tests); empty restores /proc/self/mountinfo.
void network_mount_table_path_set(const char* path);
