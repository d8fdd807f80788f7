#pragma once
// Names registered for window messages and clipboard formats. Every process of the user that
// registers the same name gets the same number in 0xC000-0xFFFF, so the numbers can travel between
// programs. Names are compared without regard to ASCII case.
//
// The table lives in one file of the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder
// under /tmp), one name a line; the line's index gives the number. Writers hold an exclusive lock on
// the file while they append.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// The number of a name, registering it when it is new; 0 when the name is empty, longer than 255
// bytes, holds a line break or zero byte, when the table is full or when the table file cannot be used.
[[nodiscard]] std::uint32_t name_register(std::string_view name);

// The name of a registered number, when some process registered it.
[[nodiscard]] std::optional<std::string> registered_name_get(std::uint32_t id);

// True when the number is in the registered range and some process registered it.
[[nodiscard]] bool is_registered(std::uint32_t id);

// Chooses another table file (tests); an empty path returns to the default. Forgets cached names.
void message_registry_path_set(const std::string& path);

// A folder only this user can write to, for files our processes share: $XDG_RUNTIME_DIR when it is
// safe, else /tmp/corvane-<uid> (made with mode 0700 and checked). Empty when neither can be used.
std::string private_runtime_folder();

// Chooses another private runtime folder for this process and the processes it forks (tests, so that
// parallel test processes do not see each other's files and tables); an empty path returns to the
// default. The folder must already exist. Forgets cached names, as the name table lives there too.
void private_runtime_folder_set(const std::string& folder);

// Opens (creating it with mode 0600) and locks a table file that our processes share; -1 when it cannot
// be used safely: a link, not a regular file, another user's, or larger than size_max bytes.
// lock_kind is LOCK_SH or LOCK_EX.
int shared_table_open(const std::string& path, std::size_t size_max, int lock_kind);

} // namespace os
