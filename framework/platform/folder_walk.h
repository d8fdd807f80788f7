#pragma once

#include "framework/core/string.h"
#include "framework/platform/file_finder.h"

#include <vector>

// A walk of folder trees for their files, as a search of whole drives needs it:
// - every real folder (device and inode, links followed) is entered once, however it is reached and from
//   whichever starting folder, so a file reached two ways is met once;
// - a folder reached through a symbolic link waits until every folder reached by plain names has been
//   walked, so such a file is met under its plain path;
// - folders of virtual file systems are never entered: the kernel's views (proc, sysfs, devtmpfs,
//   devpts, cgroup ...), package images (squashfs) and the tmpfs of the system's runtime areas (/run,
//   /dev, /sys). A tmpfs elsewhere (/tmp) holds the user's files and is walked.
//
// The walk reads names and types only (as SCAN_TYPES_ONLY) and keeps no list of the files it meets.

// The file system types whose folders the walk never enters, whatever their mount point.
bool file_system_type_is_virtual(const std::string& type);

// Calls the filter with each file below the folders, in their order (an entry with its name and type,
// and the folder it lies in); a filter that answers FILE_FILTER_ABORT ends the walk, which then answers
// false. Folders that cannot be read are passed over.
bool folder_trees_walk(const std::vector<String>& folders_wide, FileFilterWide filter, void* user);
