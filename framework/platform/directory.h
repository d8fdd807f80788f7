#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <cstdint>
#include <string>

// Folders, and the "drives" of this system: the mount points of real file systems (block devices and
// network file systems), named by their paths.

bool directory_exists_wide(const String& path);
bool directory_exists(const String& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool directory_create_wide(const String& path);
bool directory_create(const String& path);
bool directory_create_for_file_wide(const String& path);
bool directory_create_for_file(const String& path);
// Removes one empty folder (thumbs.db and desktop.ini inside are deleted first unless options 1);
// the root fails with ERROR_BAD_PATHNAME.
bool directory_remove_wide(const String& path, uint32_t options);
bool directory_remove(const String& path, uint32_t options);
// Deletes a folder with everything in it; files go through file_delete_wide with the same options.
// Symbolic links are removed, never followed. The system's own folders are refused.
bool directory_tree_delete_wide(const String& path, uint32_t options);
bool directory_is_empty_wide(const String& path);
bool directory_is_empty(const String& path);
// 0 moved, 1 not in one step and copying not allowed (option 2), 2 some items failed, 3 target not
// created, 4 empty name, 5 the source is no folder, 6 the target exists (option 1).
int32_t directory_move_wide(const String& source, const String& target, uint32_t options);
bool directory_existing_ancestor_wide(String& path);
// A folder for files whose safety rests on nobody else reaching them (settings, lock files), by its
// native path. With create, a missing one is made (mode 0700; its parent must exist). The folder must
// be this user's own folder, never a link to one; whatever it lets others do is taken away (0700), whoever
// made it first. False otherwise, with the last error set (ERROR_ACCESS_DENIED for a link, another
// user's folder or no folder).
bool directory_private_ready(const std::string& native, bool create);

// ---- Drives: mount points ----
enum DriveKind : uint32_t {
    DRIVE_EXISTS = 0x1,
    DRIVE_FIXED = 0x2,
    DRIVE_REMOVABLE = 0x4,
    DRIVE_OPTICAL = 0x8,
    DRIVE_RAM = 0x10,
    DRIVE_NETWORK = 0x20,
};

struct VolumeInfo {
    String volume_name; // the mounted device
    uint32_t serial_number = 0;
    String file_system;
    uint32_t max_component_length = 100;
    uint32_t flags = 0; // 1: mounted read-only
};

bool drive_letter_is_valid(int c);
// The kind of the mount point that is exactly this path: 5 removable, 3 fixed, 33 network, 13 optical,
// 17 RAM disk, 0 when the path is no mount point of a real file system.
uint32_t drive_kind_get_wide(const String& mount_point);
bool drive_exists_wide(const String& mount_point);
bool drive_is_optical_wide(const String& mount_point);
// Adds every mount point whose kind holds all bits of the mask (1: every one).
void drive_list_get_wide(Deque<String>& mount_points, uint32_t mask);
// Free and total bytes of the file system that holds the path; each output optional.
bool disk_space_get_wide(const String& path, int64_t* free_bytes, int64_t* total_bytes);
int64_t disk_free_get_wide(const String& path);
int64_t disk_total_get_wide(const String& path);
bool volume_info_get_wide(VolumeInfo& info, const String& path);
