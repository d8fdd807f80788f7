// The folder walk: a stack of plain folders, walked depth first, and a queue of folders reached
// through links, walked once the plain ones are done. A folder is entered only when it lies on a real
// file system and its device and inode were not met before.

#include "framework/platform/folder_walk.h"

#include "framework/platform/file_finder_internal.h"
#include "framework/platform/mount_table.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

using namespace file_finder_detail;
using namespace path_detail;

namespace {

constexpr const char* VIRTUAL_TYPES[] = { "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
    "securityfs", "debugfs", "tracefs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
    "autofs", "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs", "squashfs", "fuse.portal" };

// The same kinds by the magic number statfs gives, for a walk without a readable mount table.
constexpr long VIRTUAL_MAGICS[] = { 0x9fa0 /* proc */, 0x62656572 /* sysfs */, 0x1cd1 /* devpts */,
    0x27e0eb /* cgroup */, 0x63677270 /* cgroup2 */, 0x73636673 /* securityfs */, 0x64626720 /* debugfs */,
    0x74726163 /* tracefs */, 0x6165676c /* pstore */, 0xcafe4a11 /* bpf */, 0x62656570 /* configfs */,
    0x65735543 /* fusectl */, 0x19800202 /* mqueue */, 0x958458f6 /* hugetlbfs */, 0x0187 /* autofs */,
    0x42494e4d /* binfmt_misc */, 0xde5e81e4 /* efivarfs */, 0xf97cff8c /* selinuxfs */,
    0x6e736673 /* nsfs */, 0x73717368 /* squashfs */ };

// The system's runtime areas: a tmpfs mounted at or below one holds no files of the user.
constexpr const char* RUNTIME_AREAS[] = { "/run", "/dev", "/sys", "/proc", "/var/run" };

bool is_below(const std::string& path, const char* area)
{
    const size_t length = std::strlen(area);
    return path.compare(0, length, area) == 0 && (path.size() == length || path[length] == '/');
}

class Walk {
public:
    Walk(FileFilterWide filter, void* user)
        : m_filter(filter)
        , m_user(user)
    {
        // Without a readable table the file systems are told by their statfs magic numbers instead.
        (void)mount_table_read(MOUNT_TABLE_DEFAULT, m_mounts);
    }

    // Walks the tree below one folder; false when the filter aborted.
    bool tree_walk(const String& root)
    {
        std::vector<String> stack { root };
        while (!stack.empty()) {
            const String folder = std::move(stack.back());
            stack.pop_back();
            std::vector<String> subfolders;
            if (!folder_read(folder, subfolders))
                return false;
            for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub)
                stack.push_back(std::move(*sub));
        }
        return true;
    }

    // The folders met through links, each with what lies below it; false when the filter aborted.
    bool linked_walk()
    {
        while (!m_linked.empty()) {
            const String folder = std::move(m_linked.front());
            m_linked.pop_front();
            if (!tree_walk(folder))
                return false;
        }
        return true;
    }

private:
    // Lists one folder: each file goes to the filter, each plain subfolder to `subfolders`, each folder
    // behind a link to the queue. Nothing when the folder is not to be entered.
    bool folder_read(const String& folder_wide, std::vector<String>& subfolders)
    {
        std::string native;
        if (!native_of(folder_wide, native) || native.empty())
            return true;
        const int descriptor = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return true;
        struct stat info;
        if (fstat(descriptor, &info) != 0 || !folder_enter(descriptor, info)) {
            close(descriptor);
            return true;
        }
        DIR* dir = fdopendir(descriptor);
        if (!dir) {
            close(descriptor);
            return true;
        }
        bool go_on = true;
        FileInfoW entry;
        while (struct dirent* item = readdir(dir)) {
            const char* name = item->d_name;
            if (!name_is_reportable(name))
                continue;
            bool is_folder = item->d_type == DT_DIR;
            bool linked = item->d_type == DT_LNK;
            if (item->d_type == DT_UNKNOWN || linked) {
                struct stat target;
                if (item->d_type == DT_UNKNOWN
                    && fstatat(dirfd(dir), name, &target, AT_SYMLINK_NOFOLLOW) == 0)
                    linked = S_ISLNK(target.st_mode);
                // A link to nothing is passed over; a link to a file is that file.
                if (fstatat(dirfd(dir), name, &target, 0) != 0)
                    continue;
                is_folder = S_ISDIR(target.st_mode);
            }
            const size_t length = std::strlen(name);
            if (is_folder) {
                String path = path_join_wide(folder_wide, wide_of_native(name, length));
                if (linked)
                    m_linked.push_back(std::move(path));
                else
                    subfolders.push_back(std::move(path));
                continue;
            }
            fill_entry_typed(entry, name, length, false);
            if (m_filter(entry, folder_wide, m_user) == FILE_FILTER_ABORT) {
                go_on = false;
                break;
            }
        }
        closedir(dir);
        return go_on;
    }

    // Whether a folder is entered: on a real file system and not met before.
    bool folder_enter(int descriptor, const struct stat& info)
    {
        if (is_virtual(descriptor, info.st_dev))
            return false;
        return m_seen.insert({ uint64_t(info.st_dev), uint64_t(info.st_ino) }).second;
    }

    bool is_virtual(int descriptor, dev_t device)
    {
        const auto known = m_device_virtual.find(uint64_t(device));
        if (known != m_device_virtual.end())
            return known->second;
        bool result = false;
        bool found = false;
        for (const MountedFileSystem& mount : m_mounts) {
            if (mount.device_major != major(device) || mount.device_minor != minor(device))
                continue;
            found = true;
            result = file_system_type_is_virtual(mount.type);
            if (mount.type == "tmpfs" || mount.type == "ramfs")
                for (const char* area : RUNTIME_AREAS)
                    result = result || is_below(mount.mount_point, area);
            break;
        }
        if (!found) {
            struct statfs facts;
            if (fstatfs(descriptor, &facts) == 0)
                for (const long magic : VIRTUAL_MAGICS)
                    result = result || long(facts.f_type) == magic;
        }
        m_device_virtual.emplace(uint64_t(device), result);
        return result;
    }

    FileFilterWide m_filter = nullptr;
    void* m_user = nullptr;
    std::vector<MountedFileSystem> m_mounts;
    std::set<std::pair<uint64_t, uint64_t>> m_seen;
    std::map<uint64_t, bool> m_device_virtual;
    std::deque<String> m_linked;
};

} // namespace

bool file_system_type_is_virtual(const std::string& type)
{
    for (const char* name : VIRTUAL_TYPES)
        if (type == name)
            return true;
    return false;
}

bool folder_trees_walk(const std::vector<String>& folders_wide, FileFilterWide filter, void* user)
{
    Walk walk(filter, user);
    for (const String& folder : folders_wide)
        if (!walk.tree_walk(folder))
            return false;
    return walk.linked_walk();
}
