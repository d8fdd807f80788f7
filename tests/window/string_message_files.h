#pragma once
// How many string-message files wait in the private runtime folder.

#include "framework/os/window/message_registry.h"
#include "framework/window/registered_messages.h"

#include <dirent.h>
#include <string>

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
