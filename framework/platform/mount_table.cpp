/*
 * Turns the text of a mount table into entries, one line at a time. A line is split at blanks into
 * the fields before the lone "-" and the type and source after it. Escapes are undone only after
 * the split, since a decoded blank would cut a field in two.
 */
#include "framework/platform/mount_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Mount table fields escape blanks, tabs, line breaks and backslashes as \ooo.
std::string unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit ends at 3 so that the value fits a byte: \040 gives 4 << 3 = 32, a
        // blank. Other backslashes are copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.push_back(char((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

} // namespace

bool mount_table_read(const std::string& path, std::vector<MountedFileSystem>& out)
{
    out.clear();
    std::ifstream table(path);
    if (!table)
        return false;
    std::string line;
    size_t lines = 0;
    // "36 35 98:0 /root /mount/point options [optional fields] - type source super-options"
    while (std::getline(table, line) && ++lines <= MOUNT_TABLE_LINE_LIMIT) {
        std::istringstream fields(line);
        std::vector<std::string> before;
        std::string field;
        while (fields >> field && field != "-")
            before.push_back(field);
        MountedFileSystem entry;
        // The mount point is before[4], so five fields are needed.
        if (before.size() < 5 || !(fields >> entry.type >> entry.source))
            continue;
        char colon = 0;
        std::istringstream device(before[2]);
        if (!(device >> entry.device_major >> colon >> entry.device_minor) || colon != ':')
            continue;
        entry.mount_point = unescape(before[4]);
        entry.source = unescape(entry.source);
        out.push_back(std::move(entry));
    }
    return true;
}
