#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The mount table of this process (/proc/self/mountinfo): every mounted file system with the device
// number its files carry (st_dev), its mount point, its type and its source, in the table's order.

inline constexpr const char* MOUNT_TABLE_DEFAULT = "/proc/self/mountinfo";
// Lines beyond this are not read.
inline constexpr size_t MOUNT_TABLE_LINE_LIMIT = 100000;

struct MountedFileSystem {
    uint32_t device_major = 0;
    uint32_t device_minor = 0;
    std::string mount_point; // unescaped
    std::string type; // "ext4", "proc", "fuse.sshfs" ...
    std::string source; // unescaped: "/dev/sda1", "//server/share", "host:/export"
};

// Reads a table in the mountinfo format; false when it cannot be read. Malformed lines are left out.
bool mount_table_read(const std::string& path, std::vector<MountedFileSystem>& out);
