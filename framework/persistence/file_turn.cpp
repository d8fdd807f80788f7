#include "framework/persistence/file_turn.h"

#include "framework/platform/directory.h"
#include "framework/platform/folders.h"
#include "framework/platform/message_digest.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// How often a waiting copy looks again.
constexpr int32_t TURN_POLL_MS = 50;

// The turns this process holds: the lock file's descriptor and how many holders share it.
// A child made by fork inherits the table, not the turns: an entry counts only in its own process.
struct HeldTurn {
    int descriptor = -1;
    int32_t holders = 0;
    pid_t process = 0;
};

std::mutex g_turns_mutex;
std::map<std::string, HeldTurn>& turns_held()
{
    static std::map<std::string, HeldTurn> turns;
    return turns;
}

std::string native_of(const String& wide)
{
    String native;
    if (!path_wide_to_native(wide, native) || native.is_empty())
        return std::string();
    return std::string(native.data(), size_t(native.length()));
}

// The file with every link resolved, the file's own name included (a link's turn is the turn of the file
// it leads to); for a file that does not exist yet, its folder resolved joined with its name; the path as
// given (made absolute) where the folder cannot be resolved either.
std::string file_key_of(const std::string& file)
{
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved))
        return std::string(resolved);
    std::string absolute = file;
    if (absolute.front() != '/') {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here))
            absolute = std::string(here) + "/" + absolute;
    }
    const size_t slash = absolute.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : absolute.substr(0, slash);
    const std::string name = absolute.substr(slash + 1);
    if (!::realpath(folder.c_str(), resolved))
        return absolute;
    const std::string joined(resolved);
    return (joined == "/" ? std::string() : joined) + "/" + name;
}

// The folder of the lock files. It and the framework's folder that holds it are the user's alone, as the
// settings' folder is: whoever else could write there could remove a lock file that a copy holds, and the
// next copy would take a turn of its own beside it. One that is a link, another user's or no folder is
// not used (no turns); one open to others is closed to them.
std::string turns_folder_get()
{
    const std::string cache = native_of(cache_directory_get_wide());
    if (cache.empty())
        return std::string();
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    std::string folder;
    for (const char* part : { "/Corvane", "/Corvane/Turns" }) {
        folder = cache + part;
        if (!directory_private_ready(folder, true))
            return std::string();
    }
    return folder;
}

std::string lock_native_of(const String& file_wide, bool make_folder)
{
    const std::string file = native_of(file_wide);
    if (file.empty())
        return std::string();
    const std::string folder
        = make_folder ? turns_folder_get() : native_of(cache_directory_get_wide()) + "/Corvane/Turns";
    if (folder.empty() || folder.front() != '/')
        return std::string();
    SHA1_Digest digest;
    const std::string key = file_key_of(file);
    const String hex = digest.hex_digest_of(key.data(), int32_t(key.size()));
    return folder + "/" + std::string(hex.data(), size_t(hex.length())) + ".lock";
}

// The lock file opened for locking: never through a link, and only a plain file of this user.
int lock_file_open(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return -1;
    struct stat info { };
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

String FileTurn::lock_path_get_wide(const String& file_wide)
{
    const std::string native = lock_native_of(file_wide, false);
    String wide;
    if (native.empty())
        return wide;
    String marked("|");
    marked.append_bytes(native.data(), int32_t(native.size()));
    path_to_wide(marked, wide);
    return wide;
}

FileTurnResult FileTurn::take_wide(const String& file_wide, int32_t wait_ms)
{
    release();
    const std::string lock = lock_native_of(file_wide, true);
    if (lock.empty())
        return FileTurnResult::Unavailable;
    {
        std::lock_guard<std::mutex> guard(g_turns_mutex);
        auto held = turns_held().find(lock);
        if (held != turns_held().end() && held->second.process == ::getpid()) {
            ++held->second.holders;
            m_lock_native = lock;
            return FileTurnResult::Taken;
        }
    }
    const int descriptor = lock_file_open(lock);
    if (descriptor < 0)
        return FileTurnResult::Unavailable;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, wait_ms));
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            ::close(descriptor);
            return FileTurnResult::Unavailable;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(descriptor);
            return FileTurnResult::Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(TURN_POLL_MS));
    }
    // No other holder of this process can have come meanwhile: its lock would have kept this one out.
    std::lock_guard<std::mutex> guard(g_turns_mutex);
    HeldTurn& held = turns_held()[lock];
    if (held.process != ::getpid() && held.descriptor >= 0)
        ::close(held.descriptor); // the parent's, whose lock stays with the parent
    held.descriptor = descriptor;
    held.holders = 1;
    held.process = ::getpid();
    m_lock_native = lock;
    return FileTurnResult::Taken;
}

void FileTurn::release()
{
    if (m_lock_native.empty())
        return;
    std::lock_guard<std::mutex> guard(g_turns_mutex);
    auto held = turns_held().find(m_lock_native);
    if (held != turns_held().end() && held->second.process == ::getpid() && --held->second.holders <= 0) {
        ::close(held->second.descriptor);
        turns_held().erase(held);
    }
    m_lock_native.clear();
}
