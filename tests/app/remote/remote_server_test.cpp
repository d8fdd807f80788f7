// The remote-control server over loopback: a real listener on a free port, clients that write raw bytes
// (split, late, without suffix, from a peer that is not allowed), and a fake application that records
// what the server asks of it.

#include "app/remote/remote_server.h"
#include "framework/os/window/clock.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/security.h"
#include "tests/app/app_test_support.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace remote_server_tests {

namespace {

    class FakeApplication : public RemoteServerHost {
    public:
        int32_t volume_read() override
        {
            if (volume_throws)
                throw std::runtime_error("mixer gone");
            return 4242;
        }
        bool volume_fetch_post() override
        {
            if (!answers)
                return false;
            // The main thread's answer arrives from elsewhere a little later.
            std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                server->volume_exchange_store(777);
            }).detach();
            return true;
        }
        std::string host_name_get() override { return "studio"; }
        std::vector<RemoteDrive> drives_get() override
        {
            return { { "/", 1073741824, 4294967296 }, { "/media/usb", 0, 0 } };
        }
        std::optional<std::vector<RemoteInterface>> interfaces_get() override
        {
            return std::vector<RemoteInterface> { { "", "lo" }, { "0A1B2C3D4E5F", "eth0" } };
        }
        void event_log(const std::string& text) override
        {
            std::lock_guard guard(lock);
            log.push_back(text);
        }
        void volume_set(int32_t volume) override { calls.push_back("volume " + std::to_string(volume)); }
        void play_text_ansi(const std::string& text) override { calls.push_back("play ansi " + text); }
        void play_text(const std::u16string& text) override
        {
            calls.push_back("play " + std::string(text.begin(), text.end()));
        }
        void keystrokes_send(const std::string& keys) override { calls.push_back("keys " + keys); }
        void power_prepare() override { calls.push_back("power prepare"); }
        void unplug() override { calls.push_back("unplug"); }

        std::vector<std::string> log_get()
        {
            std::lock_guard guard(lock);
            return log;
        }

        RemoteServer* server = nullptr;
        std::atomic<bool> answers { false };
        std::atomic<bool> volume_throws { false };
        std::vector<std::string> calls;
        std::mutex lock;
        std::vector<std::string> log;
    };

    // A plain client socket, so a test decides how the bytes are cut into segments.
    class RawClient {
    public:
        explicit RawClient(int port, const char* source = nullptr)
        {
            m_handle = ::socket(AF_INET, SOCK_STREAM, 0);
            int on = 1;
            ::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (source) {
                sockaddr_in local {};
                local.sin_family = AF_INET;
                ::inet_pton(AF_INET, source, &local.sin_addr);
                ::bind(m_handle, reinterpret_cast<sockaddr*>(&local), sizeof local);
            }
            sockaddr_in target {};
            target.sin_family = AF_INET;
            target.sin_port = htons(uint16_t(port));
            target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            m_connected = ::connect(m_handle, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
        }
        ~RawClient() { ::close(m_handle); }
        bool is_connected() const { return m_connected; }
        // A receive waits at most this long (the reads below then end as if the server had closed).
        void receive_timeout_set(int seconds)
        {
            timeval limit { seconds, 0 };
            ::setsockopt(m_handle, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        }
        // True when the server closed the connection (rather than the receive timing out).
        bool closed_by_server()
        {
            char byte = 0;
            const ssize_t got = ::recv(m_handle, &byte, 1, 0);
            return got == 0 || (got < 0 && errno == ECONNRESET);
        }
        void write(std::string_view bytes)
        {
            ASSERT_EQ(::send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        }
        void write_end() { ::shutdown(m_handle, SHUT_WR); }
        // A write the server may already have refused by resetting the connection (a refused peer's):
        // whether it went out depends on which comes first.
        void write_unchecked(std::string_view bytes)
        {
            (void)::send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        // Everything up to the server's close.
        std::string read_all()
        {
            std::string reply;
            char buffer[4096];
            for (;;) {
                ssize_t got = ::recv(m_handle, buffer, sizeof buffer, 0);
                if (got <= 0)
                    return reply;
                reply.append(buffer, size_t(got));
            }
        }

    private:
        int m_handle = -1;
        bool m_connected = false;
    };

    std::string framed(std::string_view text)
    {
        return std::string(REMOTE_PREFIX) + std::string(text) + std::string(REMOTE_SUFFIX);
    }

    std::vector<std::string> g_power_calls;
    int power_runner_fake(const std::vector<std::string>& arguments)
    {
        std::string line;
        for (const std::string& argument : arguments)
            line += (line.empty() ? "" : " ") + argument;
        g_power_calls.push_back(line);
        return 0;
    }

    class RemoteServerTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            app.server = &server;
            server.play_clock_set(&clock);
            ASSERT_TRUE(start({}));
            m_folder = ::testing::TempDir() + "remote_server_test_" + std::to_string(::getpid());
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
        }
        void TearDown() override
        {
            server.stop();
            power_command_runner_set(nullptr);
            std::filesystem::remove_all(m_folder);
        }

        bool start(RemoteServerSettings settings)
        {
            server.stop();
            settings.bind_address.bytes_set(127, 0, 0, 1);
            settings.port = 0;
            return server.start(settings);
        }
        int port() const { return server.port_get(); }

        void send_frame(std::string_view bytes)
        {
            RawClient client(port());
            ASSERT_TRUE(client.is_connected());
            client.write(bytes);
            client.write_end();
            client.read_all(); // the server has handled the connection once it closes it
        }
        // Runs what is queued, and the plays that wait for their turn.
        std::vector<std::string> run_all()
        {
            do {
                while (server.run_pending()) { }
                clock.advance(REMOTE_PLAY_INTERVAL_MS);
            } while (server.play_waiting_run());
            return app.calls;
        }
        size_t log_count(const std::string& part)
        {
            const std::vector<std::string> log = app.log_get();
            return size_t(std::count_if(log.begin(), log.end(),
                [&](const std::string& line) { return line.find(part) != std::string::npos; }));
        }
        std::string file_make(const std::string& name, const std::string& content, mode_t mode)
        {
            std::string path = m_folder + "/" + name;
            std::ofstream(path, std::ios::binary) << content;
            ::chmod(path.c_str(), mode);
            return path;
        }

        FakeApplication app;
        RemoteServer server { app };
        os::VirtualClock clock;
        std::string m_folder;
    };

} // namespace

TEST_F(RemoteServerTest, FrameSplitAcrossSegmentsWithinTheDeadlineIsTaken)
{
    const std::string frame = remote_frame_build(TAG_VOLUME, "31000");
    RawClient client(port());
    ASSERT_TRUE(client.is_connected());
    // Three segments, each well inside the one-second read wait, together inside the four seconds.
    client.write(frame.substr(0, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    client.write(frame.substr(5, 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    client.write(frame.substr(35));
    client.read_all();
    EXPECT_EQ(run_all(), std::vector<std::string> { "volume 31000" });
}

TEST_F(RemoteServerTest, JunkBeforeThePrefixIsIgnored)
{
    send_frame("GET / HTTP/1.1\r\n\r\n" + remote_frame_build(TAG_VOLUME, "12"));
    send_frame("<VOLUME>13" + std::string(REMOTE_SUFFIX));
    EXPECT_EQ(run_all(), (std::vector<std::string> { "volume 13" }));
}

TEST_F(RemoteServerTest, FrameWithoutSuffixIsDroppedAndLogged)
{
    send_frame(std::string(REMOTE_PREFIX) + "<VOLUME>99");
    EXPECT_TRUE(run_all().empty());
    auto log = app.log_get();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("without a frame suffix"), std::string::npos);
}

TEST_F(RemoteServerTest, QueuedVolumeRunsCollapseToTheirNewestValueAndAPlaySplitsThem)
{
    for (int i = 1; i <= 10; ++i)
        send_frame(remote_frame_build(TAG_VOLUME, std::to_string(i * 100)));
    EXPECT_EQ(run_all(), std::vector<std::string> { "volume 1000" });

    app.calls.clear();
    const std::string song = file_make("song.mp3", "ID3", 0644);
    for (const char* volume : { "1", "2", "3" })
        send_frame(remote_frame_build(TAG_VOLUME, volume));
    send_frame(remote_frame_build(TAG_PLAY_LIST_W, "#EXTM3U\r\n" + song + "\r\n"));
    for (const char* volume : { "4", "5" })
        send_frame(remote_frame_build(TAG_VOLUME, volume));
    EXPECT_EQ(
        run_all(), (std::vector<std::string> { "volume 3", "play #EXTM3U\r\n" + song + "\r\n", "volume 5" }));
}

TEST_F(RemoteServerTest, QueryRepliesAreByteExact)
{
    struct Row {
        std::string frame;
        std::string reply;
    };
    const Row rows[] = {
        { remote_frame_build(TAG_HELLO, "client-pc"),
            "<HELLO>The following MAC addresses were detected on the remote "
            "computer:\r\n\r\n0A1B2C3D4E5F\r\neth0\r\n" },
        { remote_frame_build(TAG_FREESPACE, "client-pc"),
            framed("Free space on \\\\studio\n\nDrive\tFree\tCapacity\n/\t1.00 GB (25%)\t4.00 GB\n"
                   "/media/usb\t0 bytes (0%)\t0 bytes\n") },
        { remote_frame_build(TAG_VOLUME_FETCH, ""), framed("4242") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        RawClient client(port());
        client.write(row.frame);
        EXPECT_EQ(client.read_all(), row.reply);
    }
    // A reading that fails outright answers the top of the range.
    app.volume_throws = true;
    {
        RawClient client(port());
        client.write(remote_frame_build(TAG_VOLUME_FETCH, ""));
        EXPECT_EQ(client.read_all(), framed("65535"));
    }
    // With a main thread that answers, its reading is the reply.
    app.answers = true;
    RawClient client(port());
    client.write(remote_frame_build(TAG_VOLUME_FETCH, ""));
    EXPECT_EQ(client.read_all(), framed("777"));
    EXPECT_TRUE(run_all().empty());
}

TEST_F(RemoteServerTest, PeerOutsideTheAllowedNetworksIsClosedUnread)
{
    RemoteServerSettings settings;
    settings.allowed_peers = "127.0.0.1/32";
    ASSERT_TRUE(start(settings));
    {
        RawClient outsider(port(), "127.0.0.2");
        ASSERT_TRUE(outsider.is_connected());
        // The server resets a refused peer's connection unread, possibly before the frame is written.
        outsider.write_unchecked(remote_frame_build(TAG_VOLUME_FETCH, ""));
        EXPECT_EQ(outsider.read_all(), "");
    }
    send_frame(remote_frame_build(TAG_VOLUME, "1"));
    EXPECT_EQ(run_all(), std::vector<std::string> { "volume 1" });
    auto log = app.log_get();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "refused a connection from 127.0.0.2: not among the allowed peers");
}

TEST_F(RemoteServerTest, PeerSettingThatIsNoNetworkStartsNothing)
{
    RemoteServerSettings settings;
    settings.allowed_peers = "192.168.1.0/33";
    EXPECT_FALSE(start(settings));
    EXPECT_FALSE(server.is_listening());
}

TEST_F(RemoteServerTest, PowerCommandsAreRefusedWhileSwitchedOff)
{
    g_power_calls.clear();
    power_command_runner_set(power_runner_fake);
    for (std::string_view tag : { TAG_SHUTDOWN, TAG_REBOOT, TAG_SUSPEND, TAG_HIBERNATE })
        send_frame(remote_frame_build(tag, ""));
    EXPECT_TRUE(run_all().empty());
    EXPECT_TRUE(g_power_calls.empty());
    EXPECT_EQ(app.log_get().size(), 4u);
    EXPECT_FALSE(server.is_stopping());
}

TEST_F(RemoteServerTest, PowerCommandsSwitchedOnGoThroughSystemctl)
{
    g_power_calls.clear();
    power_command_runner_set(power_runner_fake);
    RemoteServerSettings settings;
    settings.power_commands_allowed = true;
    ASSERT_TRUE(start(settings));
    send_frame(remote_frame_build(TAG_SUSPEND, ""));
    send_frame(remote_frame_build(TAG_SHUTDOWN, ""));
    EXPECT_EQ(run_all(), std::vector<std::string> { "power prepare" });
    EXPECT_EQ(g_power_calls,
        (std::vector<std::string> {
            "systemctl suspend --check-inhibitors=no", "systemctl poweroff --check-inhibitors=no" }));
    EXPECT_TRUE(server.is_stopping());
}

TEST_F(RemoteServerTest, PlayTagsPlayOnlyExistingSoundAndPlaylistFiles)
{
    const std::string script = file_make("run.sh", "#!/bin/sh\necho hi\n", 0755);
    const std::string disguised = file_make("song.mp3", "#!/bin/sh\necho hi\n", 0755);
    const std::string song = file_make("track.flac", "fLaC", 0644);
    const std::string missing = m_folder + "/missing.mp3";
    for (const std::string& path : { script, disguised, missing, std::string("track.flac"), m_folder })
        send_frame(remote_frame_build(TAG_PLAY_SINGLE_W, path));
    EXPECT_TRUE(run_all().empty());
    EXPECT_EQ(app.log_get().size(), 5u);

    send_frame(remote_frame_build(TAG_PLAY_SINGLE, song));
    send_frame(remote_frame_build(TAG_PLAY_LIST_W, "#EXTM3U\n" + script + "\n" + song + "\n"));
    EXPECT_EQ(run_all(), (std::vector<std::string> { "play ansi " + song, "play #EXTM3U\n" + song + "\n" }));
}

// The check looked at the whole text, the system at the text up to its first NUL: "/etc/passwd\0/x.mp3"
// passed as an MP3 and the player got /etc/passwd. A path with a NUL or any other control character
// is refused in every play tag.
TEST_F(RemoteServerTest, PlayPathsWithANulOrAControlCharacterAreRefused)
{
    const std::string secret = file_make("secret", "root:x:0:0:root:/root:/bin/bash\n", 0644);
    const std::string bell = file_make("bell\a.mp3", "ID3", 0644);
    const std::string cut = secret + std::string(1, '\0') + "/x.mp3";
    const std::string song = file_make("song.mp3", "ID3", 0644);
    for (std::string_view tag : { TAG_PLAY_SINGLE, TAG_PLAY_SINGLE_W, TAG_PLAY_LIST, TAG_PLAY_LIST_W }) {
        send_frame(remote_frame_build(tag, cut));
        send_frame(remote_frame_build(tag, bell));
    }
    send_frame(remote_frame_build(TAG_PLAY_LIST_W, "#EXTM3U\n" + cut + "\n" + bell + "\n" + song + "\n"));
    EXPECT_EQ(run_all(), std::vector<std::string> { "play #EXTM3U\n" + song + "\n" });
    EXPECT_EQ(log_count("refused"), 9u);
}

// '#' lines reached the playlist file as they came, and some players take "#EXTVLCOPT:" lines as options.
TEST_F(RemoteServerTest, PlayListsKeepOnlyPathsTheHeaderAndWellFormedExtinfLines)
{
    const std::string song = file_make("song.mp3", "ID3", 0644);
    const std::string missing = m_folder + "/missing.mp3";
    send_frame(remote_frame_build(TAG_PLAY_LIST_W,
        "#EXTM3U\n#EXTVLCOPT:run-time=1\n#EXTINF:123,Artist - Title\n" + song + "\n#EXTINF:abc,Bad\n" + song
            + "\n#PLAYLIST:x\n#EXTINF:-1,Gone\n" + missing + "\n#EXTINF:1,a\rb\n" + song
            + "\n#EXTINF:7.5,Last\n" + song + "\n#EXTM3U\n"));
    EXPECT_EQ(run_all(),
        std::vector<std::string> { "play #EXTM3U\n#EXTINF:123,Artist - Title\n" + song + "\n" + song + "\n"
            + song + "\n#EXTINF:7.5,Last\n" + song + "\n" });

    int32_t dropped = 0;
    int32_t kept = 0;
    EXPECT_EQ(remote_play_text_filter("#EXTVLCOPT:x\n#EXTINF:5,Title\n", dropped, kept), "");
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(kept, 0);
}

// Two hundred plays in a burst started two hundred players. Plays are handed over one at a time and at
// most one per interval; a play that waits is replaced by a newer one.
TEST_F(RemoteServerTest, ABurstOfPlaysPlaysTheFirstAndThenOnlyTheNewest)
{
    const std::string first = file_make("first.mp3", "ID3", 0644);
    const std::string middle = file_make("middle.mp3", "ID3", 0644);
    const std::string last = file_make("last.mp3", "ID3", 0644);
    for (int i = 0; i < 200; ++i)
        send_frame(remote_frame_build(TAG_PLAY_SINGLE_W, i == 0 ? first : i == 199 ? last : middle));
    while (server.run_pending()) { }
    EXPECT_EQ(app.calls, std::vector<std::string> { "play " + first });
    EXPECT_TRUE(server.play_waiting_run());
    clock.advance(REMOTE_PLAY_INTERVAL_MS - 1);
    EXPECT_TRUE(server.play_waiting_run());
    clock.advance(1);
    EXPECT_FALSE(server.play_waiting_run());
    EXPECT_EQ(app.calls, (std::vector<std::string> { "play " + first, "play " + last }));
}

// 120 frames of 8 MiB took the server from 48 MB to over 1 GB. The queue holds a bounded number of bytes
// and refuses what would pass it; what it held is gone once run.
TEST_F(RemoteServerTest, TheQueueIsBoundedInBytesAndRefusesBeyondIt)
{
    const std::string padding(size_t(1) << 20, 'x');
    constexpr int FRAMES = 24;
    for (int i = 0; i < FRAMES; ++i)
        send_frame(remote_frame_build(TAG_KEYSTROKE, "Ctrl+P\n" + padding + "\n"));
    EXPECT_LE(server.queue_bytes_get(), REMOTE_QUEUE_MAX);
    const size_t refused = log_count("refused a message");
    EXPECT_GE(refused, size_t(FRAMES) - REMOTE_QUEUE_MAX / padding.size());
    EXPECT_EQ(run_all().size(), size_t(FRAMES) - refused);
    EXPECT_EQ(server.queue_bytes_get(), 0u);
    // With room again, the next one is taken.
    app.calls.clear();
    send_frame(remote_frame_build(TAG_KEYSTROKE, "Ctrl+P\n" + padding + "\n"));
    EXPECT_EQ(run_all(), std::vector<std::string> { "keys Ctrl+P" });
}

// Ten clients that sent half a frame and waited held a "<HELLO>" for 25.7 s: connections were served one
// after the other, each until its own deadline. Now none waits for another, and each half frame is
// dropped at its deadline.
TEST_F(RemoteServerTest, ClientsThatStallHoldNobodyElseAndAreDroppedAtTheirDeadline)
{
    const std::string half = remote_frame_build(TAG_VOLUME, "1").substr(0, 40);
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < 10; ++i) {
        stalled.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(stalled.back()->is_connected());
        stalled.back()->write(half);
    }
    RawClient hello(port());
    hello.receive_timeout_set(5); // generous: the point is that it is answered at all
    hello.write(remote_frame_build(TAG_HELLO, "client-pc"));
    EXPECT_EQ(hello.read_all().substr(0, TAG_HELLO.size()), TAG_HELLO);
    for (const std::unique_ptr<RawClient>& client : stalled) {
        client->receive_timeout_set(30);
        EXPECT_TRUE(client->closed_by_server());
    }
    EXPECT_EQ(log_count("did not make a frame"), 10u);
    EXPECT_TRUE(run_all().empty());
}

// With 10,000 idle connections open, a "<HELLO>" got no answer in 30 s.
TEST_F(RemoteServerTest, AHelloIsAnsweredBesideTenThousandIdleConnections)
{
    constexpr int IDLE = 10000;
    // Both ends live in this test: the idle ones in a child process, the server's side here.
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GE(limit.rlim_cur, rlim_t(IDLE + 256)) << "the hard limit of open files is too low for this test";
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(uint16_t(port()));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> idle(IDLE);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the idle clients connect all at once, say so when every connection
        // is made, and wait to be let go.
        ::close(ready[0]);
        ::close(hold[1]);
        for (pollfd& entry : idle) {
            entry.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            entry.events = POLLOUT;
            if (entry.fd < 0
                || (::connect(entry.fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0
                    && errno != EINPROGRESS))
                ::_exit(1);
        }
        for (int pending = IDLE; pending > 0;) {
            if (::poll(idle.data(), nfds_t(idle.size()), 60000) <= 0)
                ::_exit(2);
            for (pollfd& entry : idle) {
                if (entry.fd < 0 || entry.revents == 0)
                    continue;
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                    ::_exit(3);
                entry.fd = -entry.fd - 1; // made: no longer watched, still open
                --pending;
            }
        }
        char done = 1;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(4);
        (void)::read(hold[0], &done, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char connected = 0;
    pollfd entry { ready[0], POLLIN, 0 };
    EXPECT_EQ(::poll(&entry, 1, 120000), 1);
    EXPECT_EQ(::read(ready[0], &connected, 1), 1);
    {
        RawClient hello(port());
        ASSERT_TRUE(hello.is_connected());
        hello.receive_timeout_set(5); // generous: the point is that it is answered at all
        hello.write(remote_frame_build(TAG_HELLO, "client-pc"));
        EXPECT_EQ(hello.read_all().substr(0, TAG_HELLO.size()), TAG_HELLO);
    }
    ::close(hold[1]);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A narrow play message is in the narrow path form, line by line: Windows-1252, or '|' and UTF-8. Both
// reach the file check as the names on disk, and the player in the narrow path form. A list's last line
// ends as the client's did, although the message arrives trimmed.
TEST_F(RemoteServerTest, NarrowPlayMessagesNameFilesInTheNarrowPathForm)
{
    const std::string cafe = file_make("Caf\xc3\xa9.flac", "fLaC", 0644);
    const std::string japan = file_make("\xe6\x97\xa5\xe6\x9c\xac.flac", "fLaC", 0644);
    const std::string cafe_ansi = m_folder + "/Caf\xe9.flac";
    // One at a time: a play that waits would be replaced by the next.
    send_frame(remote_frame_build(TAG_PLAY_SINGLE, "|" + japan));
    run_all();
    send_frame(remote_frame_build(TAG_PLAY_SINGLE, cafe_ansi));
    run_all();
    send_frame(remote_frame_build(TAG_PLAY_LIST, "#EXTM3U\r\n|" + japan + "\r\n" + cafe_ansi + "\r\n"));
    EXPECT_EQ(run_all(),
        (std::vector<std::string> { "play ansi |" + japan, "play ansi " + cafe_ansi,
            "play ansi #EXTM3U\r\n|" + japan + "\r\n" + cafe_ansi + "\r\n" }));
    EXPECT_TRUE(app.log_get().empty()) << app.log_get().front();
}

TEST_F(RemoteServerTest, KeystrokesGoToTheConfiguredPlayerNotTheWindowNamed)
{
    send_frame(
        remote_frame_build(TAG_KEYSTROKE, remote_keystroke_argument_build({ "Ctrl+P", "xterm", true })));
    send_frame(remote_frame_build("<ERASE ALL>", ""));
    send_frame(remote_frame_build(TAG_UNPLUG, ""));
    EXPECT_EQ(run_all(), (std::vector<std::string> { "keys Ctrl+P", "unplug" }));
    EXPECT_TRUE(server.is_stopping());
}

TEST(RemotePeerFilter, SettingsAndTheDefaultNetworks)
{
    RemotePeerFilter filter;
    ASSERT_TRUE(filter.load("192.168.1.0/24, 10.0.0.7;"));
    EXPECT_EQ(filter.text_get(), "192.168.1.0/24, 10.0.0.7/32");
    IP_Address address;
    const std::pair<const char*, bool> rows[] = {
        { "192.168.1.200", true },
        { "192.168.2.1", false },
        { "10.0.0.7", true },
        { "10.0.0.8", false },
        { "127.0.0.1", false },
    };
    for (const auto& [text, allowed] : rows) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(address.parse(text, true));
        EXPECT_EQ(filter.allows(address), allowed);
    }
    for (const char* bad : { "300.1.1.1", "10.0.0.0/", "10.0.0.0/x", "host.example" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(filter.load(bad));
        EXPECT_TRUE(filter.networks_get().empty());
    }
    ASSERT_TRUE(filter.load(""));
    address.bytes_set(127, 0, 0, 2);
    EXPECT_TRUE(filter.allows(address));
    address.bytes_set(8, 8, 8, 8);
    EXPECT_FALSE(filter.allows(address));
}

// The default list takes each interface's subnet, but never one so wide that it is no local network: an
// interface set up as 10.80.0.1/0 would let every address in.
TEST(RemotePeerFilter, DefaultNetworksLeaveOutPrefixesWiderThanEightBits)
{
    const auto pairs = [](const std::vector<RemotePeerFilter::Network>& networks) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const RemotePeerFilter::Network& network : networks)
            out.emplace_back(network.address, network.mask);
        return out;
    };
    const struct {
        const char* interface;
        uint32_t mask;
        const char* networks; // what the default list holds, as a setting
    } cases[] = {
        { "10.80.0.1", 0x00000000u, "127.0.0.0/8" },
        { "10.80.0.1", 0x80000000u, "127.0.0.0/8" },
        { "10.80.0.1", 0xFE000000u, "127.0.0.0/8" },
        { "10.80.0.1", 0xFF000000u, "127.0.0.0/8, 10.0.0.0/8" },
        { "192.168.1.20", 0xFFFFFF00u, "127.0.0.0/8, 192.168.1.0/24" },
        { "192.168.1.20", 0xFFFFFFFFu, "127.0.0.0/8, 192.168.1.20/32" },
        // A mask with a gap counts as its first run of ones.
        { "172.16.5.9", 0xFFFF00FFu, "127.0.0.0/8, 172.16.0.0/16" },
        { "172.16.5.9", 0x7FFFFFFFu, "127.0.0.0/8" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interface) + " " + std::to_string(c.mask));
        IP_Address interface;
        ASSERT_TRUE(interface.parse(c.interface, true));
        const std::vector<RemotePeerFilter::Network> networks
            = RemotePeerFilter::own_networks_of({ { interface.u32_get(), c.mask } });
        RemotePeerFilter expected;
        ASSERT_TRUE(expected.load(c.networks));
        EXPECT_EQ(pairs(networks), pairs(expected.networks_get()));
    }
}

TEST_F(RemoteServerTest, AddressWatchWritesTheFileWhenTheAddressChanges)
{
    IP_Address current;
    current.bytes_set(192, 168, 1, 20);
    RemoteAddressWatch watch([&] { return current; });
    const std::string path = m_folder + "/server address.txt";
    auto content = [&] {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_TRUE(watch.check(path));
    EXPECT_EQ(content(), "192.168.1.20");
    EXPECT_FALSE(watch.check(path));
    current.bytes_set(10, 0, 0, 5);
    EXPECT_TRUE(watch.check(path));
    EXPECT_EQ(content(), "10.0.0.5");
}

// A project names the address file, and a project may come from anybody: ~/.bashrc, a link to it, or
// a file of another kind is left as it was, the reason kept; an address file of this program's, or one
// a person wrote with a line end, is replaced.
TEST_F(RemoteServerTest, AddressWatchWritesOnlyAddressFilesNeverThroughALink)
{
    IP_Address current;
    current.bytes_set(192, 0, 2, 2);
    const std::string bashrc = m_folder + "/.bashrc";
    auto content = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    struct Row {
        const char* name;
        const char* link_to; // a symbolic link to this name of the folder, else a file with `bytes`
        const char* bytes;
        const char* reason; // empty: written
    };
    const Row rows[] = {
        { ".bashrc", nullptr, "alias ls='ls --color'\n", "whose name ends in .txt" },
        { "link.txt", ".bashrc", nullptr, "symbolic link" },
        { "notes.txt", nullptr, "my notes\n", "is not an address file" },
        { "long.txt", nullptr, "10.0.0.1                                                          \n",
            "is not an address file" },
        { "written.txt", nullptr, "10.0.0.1", "" },
        { "typed.txt", nullptr, " 10.0.0.1\r\n", "" },
        { "empty.txt", nullptr, "", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(bashrc, std::ios::binary) << "alias ls='ls --color'\n";
        const std::string path = m_folder + "/" + row.name;
        if (row.link_to)
            std::filesystem::create_symlink(m_folder + "/" + row.link_to, path);
        else if (path != bashrc)
            std::ofstream(path, std::ios::binary) << row.bytes;
        RemoteAddressWatch watch([&] { return current; });
        EXPECT_TRUE(watch.check(path));
        EXPECT_EQ(content(bashrc), "alias ls='ls --color'\n");
        if (*row.reason) {
            EXPECT_NE(watch.write_error_get().find(row.reason), std::string::npos) << watch.write_error_get();
            EXPECT_EQ(watch.last_get(), IP_Address()) << "the next check tries again";
            if (!row.link_to) {
                EXPECT_EQ(content(path), row.bytes);
            }
        } else {
            EXPECT_EQ(watch.write_error_get(), "");
            EXPECT_EQ(content(path), "192.0.2.2");
        }
        std::filesystem::remove(path);
    }
}

namespace {

    std::string g_folder_link;
    std::string g_other_folder;

} // namespace

// The address file's folder is reached through a link that another program points elsewhere right
// after the check, at the moment the new file is made: the address goes into the folder checked, and
// the text file of the same name in the other folder keeps its bytes.
TEST_F(RemoteServerTest, AddressWatchWritesIntoTheFolderItCheckedWhateverALinkOnThePathBecomes)
{
    IP_Address current;
    current.bytes_set(192, 0, 2, 7);
    const std::string checked = m_folder + "/checked";
    g_other_folder = m_folder + "/other";
    g_folder_link = m_folder + "/folder";
    std::filesystem::create_directories(checked);
    std::filesystem::create_directories(g_other_folder);
    std::ofstream(checked + "/server.txt", std::ios::binary) << "10.0.0.1";
    std::ofstream(g_other_folder + "/server.txt", std::ios::binary) << "my notes\n";
    folder_link_point(g_folder_link, checked);
    file_failure_hook_set([](FileStep step, const String&) {
        if (step == FileStep::TempMade)
            folder_link_point(g_folder_link, g_other_folder);
        return false;
    });
    RemoteAddressWatch watch([&] { return current; });
    EXPECT_TRUE(watch.check(g_folder_link + "/server.txt"));
    file_failure_hook_set(nullptr);
    EXPECT_EQ(watch.write_error_get(), "");
    const auto content = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(content(checked + "/server.txt"), "192.0.2.7");
    EXPECT_EQ(content(g_other_folder + "/server.txt"), "my notes\n");
    for (const std::string& folder : { checked, g_other_folder })
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1)
            << folder;
}

} // namespace remote_server_tests
