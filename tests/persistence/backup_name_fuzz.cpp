// Decodes arbitrary bytes as a backup's file name, and lists a backups folder holding a file of that
// name. Nothing may crash, and a key made again from a decoded path decodes to a path again.
#include "framework/containers/deque.h"
#include "framework/persistence/file_backup.h"
#include "framework/platform/path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

const std::string& folder()
{
    if (g_folder.empty()) {
        char pattern[] = "/tmp/backup-name-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        g_folder = pattern;
        std::atexit([] { ::rmdir(g_folder.c_str()); });
    }
    return g_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    String name;
    name.assign_bytes(data, int32_t(size));
    const String decoded = backup_key_decode(name);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!decoded.is_empty()) {
        String wide;
        String key;
        if (path_to_wide(decoded, wide) && backup_key_make(wide, key)) {
            String again = backup_key_decode(key);
            if (!again.is_empty() && !path_to_wide(again, wide))
                std::abort();
        }
    }

    // The same name as a file among backups (names with '/' or NUL cannot be files).
    if (size == 0 || size > 250 || text.find_first_of(std::string("/\0", 2)) != std::string::npos
        || text == "." || text == "..")
        return 0;
    const std::string file = folder() + "/" + text;
    std::ofstream(file, std::ios::binary) << "x";
    Deque<BackupEntry> entries;
    String folder_wide;
    path_to_wide(String(folder().c_str()), folder_wide);
    (void)backups_list(folder_wide, String(), entries);
    ::unlink(file.c_str());
    return 0;
}
