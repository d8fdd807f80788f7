// Two processes on the X server exchange string messages: a 253-character text inline, a 254-character
// text through a private file that the receiver deletes, and a forged path that the receiver refuses and
// leaves alone.

#include "framework/os/window/global_atoms.h"
#include "framework/os/window/message_registry.h"
#include "framework/window/framework_gui.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base.h"
#include "tests/window/string_message_files.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace x11_string_message_test {

namespace {

    constexpr const char16_t* PEER_TITLE = u"String Message Peer";

    void report(int fd, const std::string& text)
    {
        std::string line = text + "\n";
        ssize_t written = write(fd, line.data(), line.size());
        (void)written;
    }

    // The receiving process: a framework window that reports the length and first character of every text
    // it hears, and closes after the text "end".
    class PeerWindow : public WindowBase {
    public:
        explicit PeerWindow(int fd)
            : m_fd(fd)
        {
        }
        os::LResult string_message(os::WParam wparam, const String& text) override
        {
            std::string bytes(text.data(), size_t(text.length()));
            report(m_fd,
                std::to_string(wparam) + " " + std::to_string(bytes.size()) + " "
                    + (bytes.empty() ? "" : bytes.substr(0, 3)));
            if (bytes == "end")
                close(0);
            return 1;
        }

    private:
        int m_fd;
    };

    // The peer reads nothing until `go_fd` gives it a byte, so the sender can look at what it sent first.
    void peer_run(int fd, int go_fd)
    {
        framework_gui_init();
        string_messages_register();
        PeerWindow window(fd);
        WindowCreateOptions options;
        options.title_wide = PEER_TITLE;
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = { 20, 20 };
        options.size = { 100, 60 };
        if (!window.create(options)) {
            report(fd, "no window");
            return;
        }
        window.timer_set(10000, 1); // gives up after ten seconds
        report(fd, "ready");
        char go = 0;
        if (read(go_fd, &go, 1) != 1)
            return;
        window.message_loop_run();
        framework_gui_shutdown();
    }

    std::optional<std::string> line_read(int fd, std::string& buffer, int timeout_ms = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            std::size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                std::string out = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return out;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0)
                return std::nullopt;
            pollfd p { fd, POLLIN, 0 };
            if (poll(&p, 1, int(left)) <= 0)
                continue;
            char chunk[512];
            ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            buffer.append(chunk, size_t(got));
        }
    }

} // namespace

TEST(X11StringMessage, TwoProcessesExchangeInlineAndFileTextsAndAForgedPathIsRefused)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    ASSERT_FALSE(private_runtime_folder_of_process().empty()); // shared with the peer forked below
    int fds[2], go[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        close(go[1]);
        peer_run(fds[1], go[0]);
        _exit(0);
    }
    close(fds[1]);
    close(go[0]);
    std::string buffer;
    ASSERT_EQ(line_read(fds[0], buffer), "ready");

    framework_gui_init();
    ASSERT_EQ(os::window_system_backend_get(), os::BackendKind::X11);
    os::WindowHandle peer = os::window_find(u"Corvane Window/W", PEER_TITLE);
    ASSERT_FALSE(os::is_null(peer));
    ASSERT_FALSE(os::window_is_local(peer));

    std::string victim = std::string(getenv("HOME") ? getenv("HOME") : "/tmp") + "/string-message-victim";
    ::close(::open(victim.c_str(), O_CREAT | O_WRONLY, 0600));
    int files_before = string_files_count();

    ASSERT_TRUE(string_message_send(peer, 1, String(std::string(253, 'i').c_str())));
    ASSERT_TRUE(string_message_send(peer, 2, String(std::string(254, 'f').c_str())));
    EXPECT_EQ(string_files_count(), files_before + 1);
    std::u16string forged_name = u":" + std::u16string(victim.begin(), victim.end());
    uint16_t forged = os::global_atom_add(forged_name);
    ASSERT_NE(forged, 0);
    ASSERT_TRUE(os::message_post(peer, string_message_get(), 3, forged));
    ASSERT_TRUE(string_message_send(peer, 4, String("end")));
    // Only now does the peer start reading its messages.
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);

    EXPECT_EQ(line_read(fds[0], buffer), "1 253 iii");
    EXPECT_EQ(line_read(fds[0], buffer), "2 254 fff");
    // The forged message was dropped: the next line is the last text.
    EXPECT_EQ(line_read(fds[0], buffer), "4 3 end");
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    EXPECT_EQ(string_files_count(), files_before);
    EXPECT_EQ(access(victim.c_str(), F_OK), 0);
    EXPECT_EQ(os::global_atom_find(forged_name), 0);
    ::unlink(victim.c_str());
    framework_gui_shutdown();
}

} // namespace x11_string_message_test
