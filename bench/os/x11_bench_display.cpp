#include "bench/os/x11_bench_display.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace bench_x11 {

namespace {

    // True when a local X server accepts connections on the display's socket (":N", ":N.S" or "unix:N";
    // false for a display on another host). The server listens on the abstract socket and on the file.
    bool local_server_listening(std::string_view display)
    {
        if (display.starts_with("unix:"))
            display.remove_prefix(4);
        if (!display.starts_with(":"))
            return false;
        display.remove_prefix(1);
        std::string_view number = display.substr(0, display.find('.'));
        if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        std::string path = "/tmp/.X11-unix/X" + std::string(number);
        for (bool abstract : { true, false }) {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
            if (offset + path.size() >= sizeof address.sun_path)
                return false;
            std::memcpy(address.sun_path + offset, path.data(), path.size());
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
            bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
            close(fd);
            if (connected)
                return true;
        }
        return false;
    }

    // The held connection: kept here, where a leak checker sees it, until the program ends (volatile, so
    // that the compiler keeps a pointer that is only ever written).
    Display* volatile g_held = nullptr;

} // namespace

const std::string& display_missing()
{
    static std::string const reason = [] {
        char const* name = std::getenv("DISPLAY");
        if (!name || !*name)
            return std::string("skipped: needs an X display (DISPLAY is not set)");
        XInitThreads();
        // A server that accepts the connection and closes it during the set-up is resetting (its last
        // client has just left, possibly another program's): it listens again once it has reset. A
        // display where no server listens is not asked twice.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Never closed: the connection ends with the program.
            g_held = XOpenDisplay(nullptr);
            if (g_held)
                return std::string();
            if (!local_server_listening(name))
                break;
        }
        return std::string("skipped: cannot open the X display ") + name;
    }();
    return reason;
}

bool display_held(benchmark::State& state)
{
    const std::string& reason = display_missing();
    if (reason.empty())
        return true;
    state.SkipWithError(reason.c_str());
    return false;
}

} // namespace bench_x11
