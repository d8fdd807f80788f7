#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <vector>

// Privileges, ownership, access and the session's power commands.
//
// Linux has no access tokens, privileges or access-control lists of the Windows kind: privilege_set
// answers as a missing system function does (false, ERROR_CALL_NOT_IMPLEMENTED), the administrator is the
// user with effective id 0, ownership is the file's owner, and the access list of a file is its mode.
// Opening a file or folder "to everyone" never makes anything group- or world-writable: it clears
// read-only and gives the owner read and write (and search, for a folder), nothing more.
//
// Shut down, restart, log off, standby and hibernate go through systemd-logind (systemctl, loginctl), run
// by an argument vector through a runner that tests replace.

bool privilege_set(const char* privilege_name, bool enable, void* token);

inline constexpr int SHUTDOWN_SHUT_DOWN = 0;
inline constexpr int SHUTDOWN_POWER_OFF = 1;
inline constexpr int SHUTDOWN_RESTART = 2;
inline constexpr int SHUTDOWN_LOG_OFF = 3;
inline constexpr int SHUTDOWN_STANDBY = 4;
inline constexpr int SHUTDOWN_HIBERNATE = 5;
inline constexpr int SHUTDOWN_RESTART_APPS = 6;
inline constexpr uint32_t SHUTDOWN_FORCE = 0x1;
inline constexpr uint32_t SHUTDOWN_NO_WAKE_EVENTS = 0x2; // no counterpart in logind: ignored

// Runs a program from its argument vector and waits; its exit code, or -1 when it could not be started.
using PowerCommandRunner = int (*)(const std::vector<std::string>& arguments);
PowerCommandRunner power_command_runner_set(
    PowerCommandRunner runner); // null: the default; gives the previous

// True when the command was accepted (exit code 0). Kinds outside 0..6: false with ERROR_INVALID_PARAMETER,
// nothing run. A forced command ignores inhibitor locks. The reason has no counterpart.
bool system_shutdown(int kind, uint32_t options, uint32_t reason);

// Error codes (0 success).
uint32_t file_take_ownership(const String& path, int object_type); // narrow path form
uint32_t file_take_ownership_wide(const String& path, int object_type);
uint32_t file_open_to_everyone(const char* path); // narrow path form; null: 123
uint32_t file_open_to_everyone_wide(const String& path); // missing file: 2
uint32_t folder_open_to_everyone(const char* path);
uint32_t folder_open_to_everyone_wide(const String& path); // missing folder: 3
// Gives the target the source's permission bits; 87 when a path is missing.
uint32_t file_security_copy_wide(const String& source, const String& target);

// True when the effective user is the administrator (root). The default answers when the question
// cannot be put (never, on Linux).
bool user_is_admin(bool default_answer);
