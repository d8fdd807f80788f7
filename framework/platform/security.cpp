/*
 * Answers Windows-style requests about ownership, access and power with Linux file modes, user ids
 * and systemd commands. The file functions turn the path into its native form, look at the file's
 * present state, apply the change and return an error code directly; the narrow forms first widen
 * the path and then share the wide form's code. system_shutdown instead reports through the last
 * error and hands an argument vector to a runner held in an atomic pointer, which
 * power_command_runner_set swaps.
 */
#include "framework/platform/security.h"

#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/process.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace path_detail;

namespace {

// Waits for the program, so the result is its exit code; PROCESS_NOT_STARTED becomes -1, which
// system_shutdown treats as a failure like other non-zero codes.
int security_default_runner(const std::vector<std::string>& arguments)
{
    const uint32_t code = process_run_argv(arguments, PROCESS_WAIT, String(), nullptr);
    return code == PROCESS_NOT_STARTED ? -1 : int(code);
}

std::atomic<PowerCommandRunner> g_security_runner { security_default_runner };

enum class ObjectKind { File, Folder };

// The path must exist as the kind asks; its mode then gains the owner's read and write (and search for a
// folder) and loses nothing. Group and others are never given write access.
uint32_t open_to_everyone(const String& path, ObjectKind kind)
{
    std::string native;
    // One code serves a path that cannot be converted, one that stat cannot reach and one of the
    // wrong kind.
    const uint32_t missing = kind == ObjectKind::File ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    if (!native_of(path, native))
        return missing;
    struct stat info { };
    if (stat(native.c_str(), &info) != 0)
        return missing;
    if (kind == ObjectKind::File ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode))
        return missing;
    // The mask 07777 carries over the set-id and sticky bits as well, which chmod would otherwise
    // drop. A 0444 file becomes 0644 and a 0555 folder 0755.
    mode_t mode = info.st_mode & 07777;
    mode |= S_IRUSR | S_IWUSR;
    if (kind == ObjectKind::Folder)
        mode |= S_IXUSR;
    // Skipping a needless chmod lets a file that already has these bits succeed even when another
    // user owns it.
    if (mode == (info.st_mode & 07777))
        return ERROR_SUCCESS;
    if (chmod(native.c_str(), mode) != 0)
        return last_error_from_errno(errno);
    return ERROR_SUCCESS;
}

uint32_t open_to_everyone_narrow(const char* path, ObjectKind kind)
{
    if (!path)
        return ERROR_INVALID_NAME;
    String wide;
    if (!path_to_wide(String(path), wide))
        return ERROR_INVALID_NAME;
    return open_to_everyone(wide, kind);
}

} // namespace

bool privilege_set(const char* privilege_name, bool enable, void* token)
{
    last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

PowerCommandRunner power_command_runner_set(PowerCommandRunner runner)
{
    return g_security_runner.exchange(runner ? runner : security_default_runner);
}

bool system_shutdown(int kind, uint32_t options, uint32_t reason)
{
    // Cleared first, so that an error present after the run is known to come from the runner.
    last_error_clear();
    std::vector<std::string> arguments;
    switch (kind) {
    case SHUTDOWN_SHUT_DOWN:
    case SHUTDOWN_POWER_OFF:
        arguments = { "systemctl", "poweroff" };
        break;
    case SHUTDOWN_RESTART:
    case SHUTDOWN_RESTART_APPS:
        arguments = { "systemctl", "reboot" };
        break;
    case SHUTDOWN_STANDBY:
        arguments = { "systemctl", "suspend" };
        break;
    case SHUTDOWN_HIBERNATE:
        arguments = { "systemctl", "hibernate" };
        break;
    case SHUTDOWN_LOG_OFF: {
        // The session this program runs in; logind's own name for the caller's session otherwise.
        const char* session = std::getenv("XDG_SESSION_ID");
        arguments = { "loginctl", "terminate-session", session && *session ? session : "self" };
        break;
    }
    default:
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The option belongs to systemctl; a forced log off runs the plain loginctl command.
    if ((options & SHUTDOWN_FORCE) && arguments[0] == "systemctl")
        arguments.push_back("--check-inhibitors=no");
    const int code = g_security_runner.load()(arguments);
    if (code != 0) {
        // An error set by the runner is kept; a command that failed without setting one is
        // reported as access denied.
        if (last_error_get() == ERROR_SUCCESS)
            last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

uint32_t file_take_ownership_wide(const String& path, int object_type)
{
    std::string native;
    if (!native_of(path, native))
        return ERROR_INVALID_PARAMETER;
    struct stat info { };
    // lstat here and lchown below act on a symbolic link itself, not on the file it points to.
    if (lstat(native.c_str(), &info) != 0)
        return last_error_from_errno(errno);
    const uid_t user = geteuid();
    // Tested before the administrator check, so an ordinary user succeeds on a file that is
    // already theirs.
    if (info.st_uid == user)
        return ERROR_SUCCESS;
    // Only the administrator may give a file to another owner.
    if (user != 0)
        return ERROR_ACCESS_DENIED;
    // A group of -1 leaves the file's group as it is.
    if (lchown(native.c_str(), user, gid_t(-1)) != 0)
        return last_error_from_errno(errno);
    return ERROR_SUCCESS;
}

uint32_t file_take_ownership(const String& path, int object_type)
{
    String wide;
    if (!path_to_wide(path, wide))
        return ERROR_INVALID_NAME;
    return file_take_ownership_wide(wide, object_type);
}

uint32_t file_open_to_everyone(const char* path)
{
    return open_to_everyone_narrow(path, ObjectKind::File);
}

uint32_t file_open_to_everyone_wide(const String& path)
{
    return open_to_everyone(path, ObjectKind::File);
}

uint32_t folder_open_to_everyone(const char* path)
{
    return open_to_everyone_narrow(path, ObjectKind::Folder);
}

uint32_t folder_open_to_everyone_wide(const String& path)
{
    return open_to_everyone(path, ObjectKind::Folder);
}

uint32_t file_security_copy_wide(const String& source, const String& target)
{
    std::string native_source;
    std::string native_target;
    if (source.is_empty() || target.is_empty() || !native_of(source, native_source)
        || !native_of(target, native_target))
        return ERROR_INVALID_PARAMETER;
    struct stat info { };
    if (stat(native_source.c_str(), &info) != 0)
        return last_error_from_errno(errno);
    // Replaces the target's mode rather than adding to it: a 0640 source turns a 0755 target into
    // 0640. Both stat and chmod follow symbolic links.
    if (chmod(native_target.c_str(), info.st_mode & 07777) != 0)
        return last_error_from_errno(errno);
    return ERROR_SUCCESS;
}

bool user_is_admin(bool default_answer)
{
    return geteuid() == 0;
}
