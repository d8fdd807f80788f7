/*
 * Creates, tests, removes and moves folders through POSIX calls, and describes drives from the
 * mount table. The functions for narrow paths convert their argument and hand it to the wide form,
 * which turns it into native bytes for the system call. Failures usually come back as false with
 * the cause in the last-error value, while directory_move_wide answers with a numbered result.
 * Tree deletion and folder moves both remove emptied folders through remove_with_wait, which
 * depends on the last error that directory_remove_wide has just set. Drive queries read the mount
 * table afresh, so no state is kept between calls.
 */
#include "framework/platform/directory.h"

#include "framework/core/code_page.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace path_detail;

namespace {

// An empty text counts as blank too, since the loop then finds nothing to object to.
bool directory_is_blank_wide(const String& text)
{
    for (int32_t i = 0; i < text.length_wide(); ++i)
        if (text.wide_at(i) != u' ' && text.wide_at(i) != u'\t')
            return false;
    return true;
}

// Shared by the narrow forms that report errors: a path that cannot be converted gives
// ERROR_BAD_PATHNAME before the wide form is reached.
bool to_wide(const String& path, String& wide)
{
    if (path_to_wide(path, wide, CODE_PAGE_WINDOWS_1252))
        return true;
    last_error_set(ERROR_BAD_PATHNAME);
    return false;
}

// Strips slashes from the end and looks whether anything is left, so "/", "//" and also the empty
// path count as root. The deleting functions rely on this to refuse an empty path.
bool is_root(const String& path)
{
    String trimmed(path);
    while (trimmed.length_wide() > 0 && trimmed.wide_at(trimmed.length_wide() - 1) == u'/')
        trimmed.remove_end_wide(1);
    return trimmed.length_wide() == 0;
}

void sleep_ms(int milliseconds)
{
    struct timespec pause = { milliseconds / 1000, long(milliseconds % 1000) * 1000000L };
    // When a signal interrupts the pause, nanosleep writes the remaining time back into the same
    // structure, so the loop sleeps only for the rest.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

// Removes a folder, waiting up to 2 seconds while it is reported not empty (a scanner or indexer may
// still hold an entry); true also when it is already gone.
bool remove_with_wait(const String& path, bool pump)
{
    // Tries at 0, 100, ... 2000 ms, which makes at most 21 attempts with 20 pauses. Option 1 keeps
    // directory_remove_wide from deleting thumbs.db and desktop.ini on its own account.
    for (int waited = 0;; waited += 100) {
        if (directory_remove_wide(path, 1) || last_error_get() == ERROR_PATH_NOT_FOUND)
            return true;
        // Only "not empty" is worth waiting for; any other error ends the loop at once and stays
        // in the last-error value for the caller.
        if (last_error_get() != ERROR_DIR_NOT_EMPTY || waited >= 2000)
            return false;
        if (pump)
            file_scan_messages_pump();
        sleep_ms(100);
    }
}

// The folders of the system itself that a tree deletion must never touch.
bool is_system_folder(const String& path)
{
    // Whole paths are compared, so an entry protects that folder itself and not the ones beneath
    // it: "/usr/share" is listed separately although "/usr" is there.
    static const char16_t* const FOLDERS[]
        = { u"/", u"/bin", u"/boot", u"/dev", u"/etc", u"/lib", u"/lib64", u"/opt", u"/proc", u"/sbin",
              u"/sys", u"/usr", u"/usr/bin", u"/usr/lib", u"/usr/local", u"/usr/share", u"/var", u"/home" };
    for (const char16_t* folder : FOLDERS)
        if (path_equals_wide(path, String(folder)))
            return true;
    // The folder that holds the users' home folders.
    const char* home = getenv("HOME");
    // With HOME set to /home/ann the parent /home is protected; this also covers systems that keep
    // home folders elsewhere. A missing or relative HOME adds nothing.
    if (home && home[0] == '/') {
        String profiles = wide_of_native(home, strlen(home));
        if (path_parent_wide(profiles) && path_equals_wide(path, profiles))
            return true;
    }
    return false;
}

struct MountEntry {
    std::string device;
    std::string mount_point;
    std::string type;
    bool read_only = false;
};

// The mount table writes a space, tab, newline or backslash inside a field as a backslash and
// three octal digits, so "/media/My\040Disk" becomes "/media/My Disk".
std::string unescape_mount_field(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The bound makes sure three characters follow the backslash: in a field of just "\040"
        // the size is 4 and i + 3 is 3, which still passes.
        if (field[i] == '\\' && i + 3 < field.size() + 0
            && isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out.push_back(char(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

bool is_network_type(const std::string& type)
{
    return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs"
        || type == "fuse.sshfs" || type == "9p" || type == "afs" || type == "ceph" || type == "glusterfs";
}

// Keeps network mounts and those whose device lies under /dev/, which drops kernel file systems
// such as proc and sysfs. squashfs images are left out even though they sit on a loop device.
bool is_real_file_system(const MountEntry& entry)
{
    if (is_network_type(entry.type))
        return true;
    return entry.device.rfind("/dev/", 0) == 0 && entry.type != "squashfs";
}

// Gives the mounts in table order, or an empty list when the table cannot be opened, which callers
// see as no drives at all.
std::vector<MountEntry> mounts_read()
{
    std::vector<MountEntry> out;
    FILE* file = fopen("/proc/self/mounts", "re");
    if (!file)
        return out;
    char line[4096];
    while (fgets(line, sizeof line, file)) {
        char device[1024];
        char mount_point[2048];
        char type[128];
        char options[1024];
        // Each width is one less than its array, leaving room for the closing zero. A line without
        // all four fields is skipped.
        if (sscanf(line, "%1023s %2047s %127s %1023s", device, mount_point, type, options) != 4)
            continue;
        MountEntry entry;
        // Unescaping has to wait until the line is split, because a decoded space would otherwise
        // end the field early.
        entry.device = unescape_mount_field(device);
        entry.mount_point = unescape_mount_field(mount_point);
        entry.type = type;
        // The character after "ro" must be a comma or the end, so that an option that merely
        // starts with these letters is not taken for read-only.
        entry.read_only = strncmp(options, "ro", 2) == 0 && (options[2] == ',' || options[2] == 0);
        if (!is_real_file_system(entry))
            continue;
        // A later mount on the same point hides the earlier one.
        out.erase(std::remove_if(out.begin(), out.end(),
                      [&](const MountEntry& e) { return e.mount_point == entry.mount_point; }),
            out.end());
        out.push_back(entry);
    }
    fclose(file);
    return out;
}

// Decides by file system type first and asks the kernel about the device only when the type
// settles nothing. DRIVE_EXISTS is in every answer, so a result of 0 is left to mean "no such
// drive".
uint32_t kind_of(const MountEntry& entry)
{
    if (is_network_type(entry.type))
        return DRIVE_EXISTS | DRIVE_NETWORK;
    if (entry.type == "iso9660" || entry.type == "udf")
        return DRIVE_EXISTS | DRIVE_REMOVABLE | DRIVE_OPTICAL;
    if (entry.type == "tmpfs" || entry.type == "ramfs")
        return DRIVE_EXISTS | DRIVE_RAM;
    // A block device the kernel calls removable (USB sticks, card readers).
    std::string device = entry.device.substr(entry.device.rfind('/') + 1);
    // Shortens the name until sysfs has a removable flag for it: sdb1 has none, sdb has one and
    // decides. If no name matches, the drive counts as fixed.
    while (!device.empty()) {
        std::string flag_path = "/sys/class/block/" + device + "/removable";
        FILE* file = fopen(flag_path.c_str(), "re");
        if (file) {
            int flag = fgetc(file);
            fclose(file);
            if (flag == '1')
                return DRIVE_EXISTS | DRIVE_REMOVABLE;
            break;
        }
        device.pop_back(); // a partition: try its disk (sdb1 -> sdb)
    }
    return DRIVE_EXISTS | DRIVE_FIXED;
}

// Finds a mount by its exact mount point; a folder inside the mount gives null. The pointer refers
// into the caller's vector, which must outlive it and stay unchanged.
const MountEntry* mount_find(const std::vector<MountEntry>& mounts, const String& path)
{
    std::string native;
    if (!native_of(path, native))
        return nullptr;
    // The table lists mount points without a closing slash, so "/media/usb/" is trimmed to match,
    // while "/" itself is kept.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    for (const MountEntry& entry : mounts)
        if (entry.mount_point == native)
            return &entry;
    return nullptr;
}

} // namespace

bool directory_exists_wide(const String& path)
{
    if (directory_is_blank_wide(path))
        return false;
    std::string native;
    struct stat info;
    if (!native_of(path, native))
        return false;
    if (stat(native.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // A path that may not be examined is taken as an existing folder, so true does not prove that
    // it can be opened.
    return errno == EACCES;
}

bool directory_exists(const String& path)
{
    String wide;
    return path_to_wide(path, wide, CODE_PAGE_WINDOWS_1252) && directory_exists_wide(wide);
}

namespace {

// A folder that was open to others and is now closed to them is told on one line of standard error, its
// control characters as escapes, so that the user learns that something had let others in.
void private_folder_closed_tell(const std::string& native, unsigned mode)
{
    // Control characters are escaped so that a folder name cannot steer the terminal or break the
    // message into several lines.
    std::string shown;
    for (const char c : native) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for a backslash, "x", two hexadecimal digits and the closing zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    const char* product = product_identity().product_name;
    std::fprintf(stderr,
        "%s: The folder \"%s\" was open to other users (mode %04o); it is now this user's alone (mode "
        "0700).\n",
        product && *product ? product : "Corvane", shown.c_str(), mode);
}

} // namespace

// Makes sure the folder is a real directory, owned by the effective user and closed to group and
// others. With create it makes a missing one, but only the last level; the parent must exist.
bool directory_private_ready(const std::string& native, bool create)
{
    struct stat info;
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test below instead of being judged by its target.
    if (lstat(native.c_str(), &info) != 0) {
        if (!create || errno != ENOENT) {
            last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
            return false;
        }
        // EEXIST is accepted because another process may have made the folder since the first
        // look; the second lstat then puts whatever is there through the same checks.
        if (mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) {
            last_error_set_from_errno();
            return false;
        }
        if (lstat(native.c_str(), &info) != 0) {
            last_error_set_from_errno();
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    // Tests the group and other bits: 0755 leaves 055 and is closed to 0700, while 0700 leaves 0
    // and passes unchanged.
    if ((info.st_mode & 077) != 0) {
        if (chmod(native.c_str(), 0700) != 0) {
            last_error_set_from_errno();
            return false;
        }
        // info still holds the mode read before chmod, so the message names the old permissions.
        private_folder_closed_tell(native, info.st_mode & 07777);
    }
    return true;
}

// Creates missing parents first by calling itself on the parent path, then the folder itself. An
// existing folder succeeds early and leaves the last error as it was.
bool directory_create_wide(const String& path_given)
{
    if (directory_is_blank_wide(path_given)) {
        last_error_set(ERROR_DIRECTORY);
        return false;
    }
    String path(path_given);
    while (path.length_wide() > 1 && path.wide_at(path.length_wide() - 1) == u'/')
        path.remove_end_wide(1);
    if (directory_exists_wide(path))
        return true;
    // A path that is its own parent is the top; stopping there ends the recursion.
    String parent = path_directory_get_wide(path);
    if (parent.equals(path))
        return true;
    if (!parent.is_empty() && !directory_exists_wide(parent) && !directory_create_wide(parent))
        return false;
    std::string native;
    if (!native_of(path, native)) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    uint32_t error = mkdir(native.c_str(), 0777) == 0 ? ERROR_SUCCESS : last_error_from_errno(errno);
    // The answer comes from a fresh look and not from mkdir, so a folder that another process
    // created in the meantime counts as success, even though the last error then holds mkdir's
    // code.
    bool exists = directory_exists_wide(path);
    last_error_set(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    return exists;
}

bool directory_create(const String& path)
{
    String wide;
    return to_wide(path, wide) && directory_create_wide(wide);
}

// A bare file name has no folder part and succeeds without creating anything.
bool directory_create_for_file_wide(const String& path)
{
    String directory = path_directory_get_wide(path);
    return directory.is_empty() || directory_create_wide(directory);
}

bool directory_create_for_file(const String& path)
{
    String wide;
    return to_wide(path, wide) && directory_create_for_file_wide(wide);
}

// Removes one empty folder. Unless option 1 is set, thumbs.db and desktop.ini are deleted first,
// since either would keep an otherwise empty folder from going; whether those deletions worked
// shows only in the result of rmdir.
bool directory_remove_wide(const String& path_given, uint32_t options)
{
    if (is_root(path_given)) {
        last_error_set(ERROR_BAD_PATHNAME);
        return false;
    }
    String path(path_given);
    while (path.length_wide() > 1 && path.wide_at(path.length_wide() - 1) == u'/')
        path.remove_end_wide(1);
    if (!(options & 1)) {
        file_delete_wide(path_join_wide(path, String(u"thumbs.db")), 0);
        file_delete_wide(path_join_wide(path, String(u"desktop.ini")), 0);
    }
    std::string native;
    if (!native_of(path, native)) {
        last_error_set(ERROR_BAD_PATHNAME);
        return false;
    }
    if (rmdir(native.c_str()) == 0)
        return true;
    // POSIX lets rmdir report a filled folder as EEXIST or ENOTEMPTY; the first is mapped here so
    // that remove_with_wait recognises it.
    uint32_t error = errno == EEXIST ? ERROR_DIR_NOT_EMPTY : last_error_from_errno(errno);
    last_error_set(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    return false;
}

bool directory_remove(const String& path, uint32_t options)
{
    String wide;
    return to_wide(path, wide) && directory_remove_wide(wide, options);
}

// Deletes the contents depth first, then the folder. It carries on after a failed item, so a false
// result can leave a partly deleted tree. The root and system folder check is repeated for each
// subfolder through the recursion.
bool directory_tree_delete_wide(const String& path, uint32_t options)
{
    if (is_root(path) || is_system_folder(path)) {
        last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string native;
    if (!native_of(path, native)) {
        last_error_set(ERROR_BAD_PATHNAME);
        return false;
    }
    DIR* dir = opendir(native.c_str());
    if (!dir) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    bool ok = true;
    uint32_t remembered = ERROR_SUCCESS;
    std::vector<std::pair<String, bool>> items;
    while (struct dirent* item = readdir(dir)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])))
            continue;
        struct stat info;
        // Links are items of their own: never followed into.
        bool is_dir = fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        items.emplace_back(path_join_wide(path, wide_of_native(name, strlen(name))), is_dir);
    }
    // The listing is finished and closed before anything is deleted, so removals cannot disturb
    // readdir and a deep tree does not hold a descriptor open per level.
    closedir(dir);
    for (auto& [item, is_dir] : items) {
        bool done = is_dir ? directory_tree_delete_wide(item, options) : file_delete_wide(item, options);
        if (!done) {
            ok = false;
            remembered = last_error_get();
        }
        if (options & 0x400)
            file_scan_messages_pump();
    }
    if (!remove_with_wait(path, options & 0x400)) {
        // An item's own error tells more than the "not empty" that follows from it, so it is
        // preferred when there is one.
        last_error_set(remembered ? remembered : last_error_get());
        return false;
    }
    last_error_set(remembered);
    return ok;
}

// Anything that cannot be listed, such as a missing folder or one without read permission, also
// gives true; the answer alone does not show that the folder exists.
bool directory_is_empty_wide(const String& path)
{
    if (path.is_empty())
        return true;
    std::string native;
    if (!native_of(path, native))
        return true;
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return true;
    bool empty = true;
    while (struct dirent* item = readdir(dir)) {
        const char* name = item->d_name;
        if (!(name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])))) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

bool directory_is_empty(const String& path)
{
    String wide;
    return !path_to_wide(path, wide, CODE_PAGE_WINDOWS_1252) || directory_is_empty_wide(wide);
}

// Answers 0 for moved, 1 when a rename did not do and option 2 rules out moving item by item, 2
// when some items failed, 3 when the target cannot be created, 4 for an unusable path, 5 for a
// missing source and 6 for an existing target under option 1.
int32_t directory_move_wide(const String& source, const String& target, uint32_t options)
{
    if (source.is_empty() || target.is_empty())
        return 4;
    if (!directory_exists_wide(source))
        return 5;
    if ((options & 1) && directory_exists_wide(target))
        return 6;
    std::string from;
    std::string to;
    if (!native_of(source, from) || !native_of(target, to))
        return 4;
    // One rename moves the whole tree, but it fails across file systems. Options 0x4, 0x10 and
    // 0x20 skip it and go straight to moving single items.
    if (!(options & (0x4 | 0x10 | 0x20)) && rename(from.c_str(), to.c_str()) == 0)
        return 0;
    if (options & 2)
        return 1;
    if (!directory_create_wide(target))
        return 3;
    Deque<String> names;
    directory_list_relative_wide(source, String(u"*"), names, (options & 0x10) ? 3 : 1);
    std::vector<String> folders;
    folders.push_back(source);
    bool failed = false;
    for (int32_t i = 0; i < names.count(); ++i) {
        const String& name = *names.at(i);
        // Folders are told from files by the closing slash of the listed name.
        bool is_folder = name.length_wide() > 0 && name.wide_at(name.length_wide() - 1) == u'/';
        String from_path = path_join_wide(source, name);
        String to_path = path_join_wide(target, name);
        if (is_folder) {
            folders.push_back(from_path);
            if (!directory_create_wide(to_path))
                failed = true;
            continue;
        }
        // Without option 0x20 a file already present in the target is kept, and the one that could
        // not be moved makes the result 2.
        uint32_t move_options = (options & 0x20) ? 0 : FILE_MOVE_FAIL_IF_EXISTS;
        if (!file_move_wide(from_path, to_path, move_options))
            failed = true;
        if (!(options & 8))
            file_scan_messages_pump();
    }
    // A folder's path is longer than that of the folder holding it, so sorting by falling length
    // removes /a/b/c before /a/b and the source last.
    std::sort(folders.begin(), folders.end(),
        [](const String& a, const String& b) { return a.length_wide() > b.length_wide(); });
    for (const String& folder : folders)
        if (!remove_with_wait(folder, !(options & 8)))
            failed = true;
    return failed ? 2 : 0;
}

// Shortens the path to its nearest existing folder: /data/x/y with only /data present ends at
// /data. True means the path was changed or cleared; a relative path is left alone and gives
// false.
bool directory_existing_ancestor_wide(String& path)
{
    if (!path_is_absolute_wide(path))
        return false;
    bool changed = false;
    // The limit ends the loop even if stepping to the parent should stop making progress.
    for (int guard = 0; guard < 4096; ++guard) {
        if (!path_is_valid_wide(path, 0x80)) {
            path.clear();
            return true;
        }
        if (is_root(path)) {
            return changed;
        }
        if (directory_exists_wide(path))
            return changed;
        if (!path_parent_wide(path)) {
            path.clear();
            return true;
        }
        changed = true;
    }
    return changed;
}

// ---- Drives ----

bool drive_letter_is_valid(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

uint32_t drive_kind_get_wide(const String& mount_point)
{
    std::vector<MountEntry> mounts = mounts_read();
    const MountEntry* entry = mount_find(mounts, mount_point);
    return entry ? kind_of(*entry) : 0;
}

bool drive_exists_wide(const String& mount_point)
{
    return drive_kind_get_wide(mount_point) != 0;
}

bool drive_is_optical_wide(const String& mount_point)
{
    return drive_kind_get_wide(mount_point) & DRIVE_OPTICAL;
}

// A drive must have all bits of the mask, so DRIVE_EXISTS | DRIVE_REMOVABLE lists removable drives
// and a mask of 0 lists every one. Results are added to what the list already holds.
void drive_list_get_wide(Deque<String>& mount_points, uint32_t mask)
{
    for (const MountEntry& entry : mounts_read())
        if ((kind_of(entry) & mask) == mask)
            mount_points.add(wide_of_native(entry.mount_point.data(), entry.mount_point.size()));
}

// Either pointer may be null when only one figure is wanted; on failure neither is written.
bool disk_space_get_wide(const String& path, int64_t* free_bytes, int64_t* total_bytes)
{
    std::string native;
    struct statvfs info;
    if (!native_of(path, native) || native.empty()) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    if (statvfs(native.c_str(), &info) != 0) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    // f_bavail counts the blocks open to ordinary users, without the reserve for root. The factors
    // are widened first: 2,000,000 blocks of 4096 bytes make 8,192,000,000, beyond 32 bits.
    if (free_bytes)
        *free_bytes = int64_t(info.f_bavail) * int64_t(info.f_frsize);
    if (total_bytes)
        *total_bytes = int64_t(info.f_blocks) * int64_t(info.f_frsize);
    return true;
}

int64_t disk_free_get_wide(const String& path)
{
    int64_t value = -1;
    return disk_space_get_wide(path, &value, nullptr) ? value : -1;
}

int64_t disk_total_get_wide(const String& path)
{
    int64_t value = -1;
    return disk_space_get_wide(path, nullptr, &value) ? value : -1;
}

// The path must be a mount point itself, not a folder inside one. Every failure gives
// ERROR_INVALID_DRIVE and leaves info untouched.
bool volume_info_get_wide(VolumeInfo& info, const String& path)
{
    std::vector<MountEntry> mounts = mounts_read();
    const MountEntry* entry = mount_find(mounts, path);
    struct statvfs facts;
    std::string native;
    if (!entry || !native_of(path, native) || statvfs(native.c_str(), &facts) != 0) {
        last_error_set(ERROR_INVALID_DRIVE);
        return false;
    }
    info.volume_name = entry->device.c_str();
    info.file_system = entry->type.c_str();
    // Keeps the low 32 bits of the file system's identifier.
    info.serial_number = uint32_t(facts.f_fsid);
    info.max_component_length = uint32_t(facts.f_namemax);
    info.flags = entry->read_only ? 1 : 0;
    return true;
}
