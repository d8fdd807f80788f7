#pragma once
// String-message files and atoms of one test process. Test processes run side by side and would see each
// other's files, names and atoms in the shared private runtime folder, so each gets a folder of its own
// (the processes it forks share it), removed when the process that made it ends.

#include "framework/os/window/message_registry.h"
#include "framework/window/registered_messages.h"

#include <dirent.h>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

// Makes this process's own private runtime folder on the first call and returns it; empty when it could
// not be made. Call it before the framework registers any message.
inline std::string private_runtime_folder_of_process()
{
    struct Folder {
        std::string path;
        pid_t owner = getpid();
        Folder()
        {
            std::string pattern = os::private_runtime_folder() + "/string-message-test-XXXXXX";
            if (mkdtemp(pattern.data())) { // mode 0700
                path = pattern;
                os::private_runtime_folder_set(path);
            }
        }
        ~Folder()
        {
            if (!path.empty() && getpid() == owner) {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        }
    };
    static Folder folder;
    return folder.path;
}

// How many string-message files wait in the private runtime folder.
inline int string_files_count()
{
    int count = 0;
    DIR* dir = opendir(os::private_runtime_folder().c_str());
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name).rfind(STRING_MESSAGE_FILE_PREFIX, 0) == 0)
            ++count;
    }
    closedir(dir);
    return count;
}
