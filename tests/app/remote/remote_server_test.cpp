// The remote-control server over loopback: a real listener on a free port, clients that write raw bytes
// (split, late, without suffix, from a peer that is not allowed), and a fake application that records
// what the server asks of it.

#include "app/remote/remote_server.h"
#include "framework/platform/security.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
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
        void write(std::string_view bytes)
        {
            ASSERT_EQ(::send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        }
        void write_end() { ::shutdown(m_handle, SHUT_WR); }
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
        std::vector<std::string> run_all()
        {
            while (server.run_pending()) { }
            return app.calls;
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
    EXPECT_EQ(run_all(), (std::vector<std::string> { "volume 3", "play #EXTM3U\r\n" + song, "volume 5" }));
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
        outsider.write(remote_frame_build(TAG_VOLUME_FETCH, ""));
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
    EXPECT_EQ(run_all(), (std::vector<std::string> { "play ansi " + song, "play #EXTM3U\n" + song }));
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

} // namespace remote_server_tests
