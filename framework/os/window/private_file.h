#pragma once
// Files our processes hand each other through the user's private runtime folder (the folder of
// private_runtime_folder(), which only the user can create files in). The sender makes a new file there
// under a name prefix; the receiver takes it (reads and deletes it) only after checking that the path
// lies directly in that folder, carries the prefix and names a regular file of the user, so a path named
// by a forged message can never make us read or delete anything else.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Makes a new file (mode 0600, never an existing one) in the private runtime folder, named the prefix
// plus a unique part, holding the bytes. Its path, or empty when it could not be made or written (nothing
// is left behind then). The prefix holds only letters, digits, '-' and '_'.
std::string private_file_create(std::string_view prefix, std::string_view bytes);

// Reads and deletes a file that private_file_create made with the prefix. Nothing, and the path left
// alone, when the path does not lie directly in the private runtime folder, its name does not start with
// the prefix or holds other characters than private_file_create uses, it is not a regular file of the
// user with one link, or it is larger than size_max bytes.
std::optional<std::string> private_file_take(
    const std::string& path, std::string_view prefix, std::size_t size_max);

// Deletes such a file without reading it (a message that could not be sent); the same checks.
bool private_file_remove(const std::string& path, std::string_view prefix);

} // namespace os
