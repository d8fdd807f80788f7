// The remote-control client against a real server on loopback: the synchronous exchanges, the sender
// pool, the volume sender, the server's address and Wake-on-LAN.

#include "app/remote/remote_client.h"
#include "app/remote/remote_server.h"
#include "tests/app/remote_test_host.h"

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace remote_client_test {

namespace {

    using QueueOnlyApplication = RemoteTestHost;

    // Sends real frames over TCP to a RemoteServer running inside the test, to check what the
    // client functions report and what the server receives. SetUp starts the server on loopback
    // and points the endpoint at it; a message travels from a send function or sender object
    // through the socket into the server's queue, where next_message picks it up. Tests that need
    // a refused connection or other settings stop the server first. The plain TEST cases at the
    // end use temporary files and a UDP socket in place of the server.
    class RemoteClientTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            RemoteServerSettings settings;
            settings.bind_address.bytes_set(127, 0, 0, 1);
            // Port 0 lets the system pick a free port, so runs side by side do not clash. The real
            // number exists only after start, which is why the endpoint reads it from the server
            // below.
            settings.port = 0;
            ASSERT_TRUE(server.start(settings));
            endpoint.address.bytes_set(127, 0, 0, 1);
            endpoint.port = server.port_get();
        }
        // The next message the server queued, waiting for it: a send is done when its bytes are written,
        // which may be before the server has read them.
        std::string next_message()
        {
            std::string message;
            // Up to 500 rounds of 10 ms wait about five seconds. After that an empty string is
            // returned, so a message that never comes makes the comparison fail and does not hang
            // the test.
            for (int round = 0; round < 500 && !server.message_take(message); ++round)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return message;
        }

        // Must stay declared before the server, which is built on it: members are destroyed in
        // reverse order, so the server ends while its application still exists.
        QueueOnlyApplication app;
        RemoteServer server { app };
        RemoteEndpoint endpoint;
    };

} // namespace

TEST_F(RemoteClientTest, QueriesReadTheWholeReply)
{
    std::string report;
    std::string message;
    ASSERT_TRUE(remote_free_space_fetch(endpoint, "client", report, message)) << message;
    // The text arrives without the prefix and suffix that frame it on the wire. 2.00 KB free of
    // 4.00 KB gives the 50%.
    EXPECT_EQ(report, "Free space on \\\\studio\n\nDrive\tFree\tCapacity\n/\t2.00 KB (50%)\t4.00 KB\n");
    EXPECT_EQ(remote_volume_fetch(endpoint), 20000);
    std::vector<RemoteInterface> list;
    std::string status;
    ASSERT_TRUE(remote_server_test(endpoint, "client", list, status)) << status;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].description, "eth0");
}

TEST_F(RemoteClientTest, NoServerGivesTheConnectMessage)
{
    // The endpoint keeps the port the server has just given up, so nothing listens there and the
    // connection is refused at once.
    server.stop();
    std::string message;
    EXPECT_FALSE(remote_frame_send(endpoint, remote_frame_build(TAG_VOLUME, "1"), message));
    // The system's words, not a Windows error number.
    EXPECT_EQ(message, "Failed to connect to the tembrola at 127.0.0.1\r\nConnection refused.");
    // A failed fetch gives no value, which keeps it apart from a volume of 0.
    EXPECT_FALSE(remote_volume_fetch(endpoint).has_value());
}

TEST_F(RemoteClientTest, SameSliderValueTwiceSendsOneVolume)
{
    // Declared before the sender because the callback holds a reference to it, and atomic because
    // the callback may run on a sending thread.
    std::atomic<int> sent { 0 };
    RemoteVolumeSender sender([&](bool ok, const std::string&) { sent += ok ? 1 : 0; });
    EXPECT_TRUE(sender.volume_send(endpoint, 5000));
    sender.wait_idle();
    EXPECT_EQ(next_message(), "<VOLUME>5000");
    // The value equals the last one sent, so the call returns false and no frame goes out.
    EXPECT_FALSE(sender.volume_send(endpoint, 5000));
    sender.wait_idle();
    EXPECT_TRUE(sender.volume_send(endpoint, 0));
    sender.wait_idle();
    // This is the very next message after the first 5000, which proves that the repeated value
    // never reached the server.
    EXPECT_EQ(next_message(), "<VOLUME>0");
    EXPECT_EQ(sent.load(), 2);
}

TEST_F(RemoteClientTest, SenderPoolSendsEveryFrameWithABoundedNumberOfSenders)
{
    std::atomic<int> sent { 0 };
    RemoteSenderPool pool([&](bool ok, const std::string&) { sent += ok ? 1 : 0; });
    for (int i = 0; i < 12; ++i)
        pool.send(endpoint, TAG_PLAY_SINGLE_W, "/music/" + std::to_string(i) + ".mp3");
    // Sending only queues the frames; the counts below are settled once the pool is idle.
    pool.wait_idle();
    EXPECT_EQ(sent.load(), 12);
    EXPECT_LE(pool.sender_count_get(), RemoteSenderPool::SENDERS_MAX);
    EXPECT_GE(pool.sender_count_get(), 1);
    // Several senders work at once and may deliver in any order, so the messages are collected in
    // a set and not compared as a sequence.
    std::set<std::string> messages;
    for (int i = 0; i < 12; ++i)
        messages.insert(next_message());
    EXPECT_EQ(messages.size(), 12u);
    EXPECT_EQ(messages.count("<PLAY SINGLE W>/music/11.mp3"), 1u);
}

// A program that queues its playlist and ends at once: the frames queued before the pool goes are sent,
// not dropped by senders that had not yet taken them.
TEST_F(RemoteClientTest, FramesQueuedBeforeThePoolEndsAreSent)
{
    std::atomic<int> sent { 0 };
    {
        // There is deliberately no wait_idle here: the end of the block destroys the pool, and its
        // destructor has to finish the six queued sends before the count is read.
        RemoteSenderPool pool([&](bool ok, const std::string&) { sent += ok ? 1 : 0; });
        for (int i = 0; i < 6; ++i)
            pool.send(endpoint, TAG_PLAY_SINGLE_W, "/music/" + std::to_string(i) + ".mp3");
    }
    EXPECT_EQ(sent.load(), 6);
    std::set<std::string> messages;
    for (int i = 0; i < 6; ++i)
        messages.insert(next_message());
    EXPECT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages.count("<PLAY SINGLE W>/music/5.mp3"), 1u);
}

TEST_F(RemoteClientTest, FailedAsynchronousSendIsReportedWithItsReason)
{
    server.stop();
    std::atomic<int> failed { 0 };
    // A plain string is enough: one frame means one callback, and the test reads the reason only
    // after wait_idle.
    std::string reason;
    RemoteSenderPool pool([&](bool ok, const std::string& message) {
        failed += ok ? 0 : 1;
        reason = message;
    });
    pool.send(endpoint, TAG_UNPLUG, "");
    pool.wait_idle();
    EXPECT_EQ(failed.load(), 1);
    EXPECT_EQ(reason, "Failed to connect to the tembrola at 127.0.0.1\r\nConnection refused.");
}

// A server that refused the frame (a client it does not serve, a frame too large, a full queue) closed
// the connection as it closes one it took, so the client counted it as sent: it resets it instead.
TEST_F(RemoteClientTest, AFrameTheServerRefusesIsNotSent)
{
    const struct {
        const char* name;
        const char* allowed_peers;
        size_t argument_size;
    } rows[] = {
        { "client not served", "10.0.0.7", 1 },
        { "frame too large", "", size_t(REMOTE_MESSAGE_MAX) + 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.stop();
        RemoteServerSettings settings;
        settings.bind_address.bytes_set(127, 0, 0, 1);
        settings.port = 0;
        settings.allowed_peers = row.allowed_peers;
        ASSERT_TRUE(server.start(settings));
        // Every restart asks for port 0 again and may get another port, so the old number cannot
        // be kept.
        endpoint.port = server.port_get();
        std::string message;
        EXPECT_FALSE(remote_frame_send(
            endpoint, remote_frame_build(TAG_VOLUME, std::string(row.argument_size, '7')), message));
        // Refused while it is sent, or after: either way the message says why.
        EXPECT_FALSE(message.empty());
    }
    // One the server took is sent.
    server.stop();
    // Called directly to start the server with default settings again and refresh the endpoint's
    // port; it must be stopped before this.
    SetUp();
    std::string message;
    EXPECT_TRUE(remote_frame_send(endpoint, remote_frame_build(TAG_VOLUME, "1"), message)) << message;
    EXPECT_EQ(next_message(), "<VOLUME>1");
}

TEST(RemoteClient, ServerAddressByEachChoice)
{
    const std::string folder = ::testing::TempDir() + "remote_client_test_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/server.txt") << "127.0.0.9\r\n";
    std::ofstream(folder + "/empty.txt") << " \r\n";
    // The result column holds the address when ok is true and the expected message when it is
    // false.
    struct Row {
        RemoteAddressKind kind;
        std::string text;
        bool ok;
        std::string result;
    };
    const Row rows[] = {
        { RemoteAddressKind::StaticIP, " 10.1.2.3 \r\n", true, "10.1.2.3" },
        { RemoteAddressKind::StaticIP, "  ", false,
            "You have not entered the IP address of the remote tembrola.  Enter it on the Remote tab, in the "
            "field beside \"Server has static IP:\" (tick \"Use remote tembrola\" to enable it)." },
        { RemoteAddressKind::StaticIP, "10.1.2", false,
            "The IP address of the remote tembrola is not valid." },
        { RemoteAddressKind::ServerName, "\t", false,
            "You have not entered the name of the tembrola server." },
        { RemoteAddressKind::IPFile, folder + "/server.txt", true, "127.0.0.9" },
        { RemoteAddressKind::IPFile, folder + "/empty.txt", false,
            "The IP address file is empty:\r\n" + folder + "/empty.txt" },
        { RemoteAddressKind::IPFile, folder + "/none.txt", false,
            "Failed to load IP address file:\r\n" + folder + "/none.txt" },
        { RemoteAddressKind::None, "", false, REMOTE_NO_WAY_TEXT },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        IP_Address address;
        std::string message;
        EXPECT_EQ(remote_server_address_get({ row.kind, row.text }, address, message), row.ok);
        EXPECT_EQ(row.ok ? std::string(address.text_get().data()) : message, row.result);
    }
    // The number is found behind leading text; text without digits gives 0.
    EXPECT_EQ(remote_port_parse(" port 53172"), 53172);
    EXPECT_EQ(remote_port_parse("none"), 0);
    std::filesystem::remove_all(folder);
}

// The address file a project names is read only when it is a small regular file: a FIFO with nobody
// writing, a device that never ends, a large file (a key, a log) whose first line would go to the name
// resolver, a link and a folder are refused at once with the usual message, and nothing is resolved.
TEST(RemoteClient, AddressFileIsReadOnlyWhenASmallRegularFile)
{
    const std::string folder
        = ::testing::TempDir() + "remote_client_address_file_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string small = folder + "/server.txt";
    // The first line takes 10 bytes, 9 characters and a line feed, so the blanks fill the file to
    // exactly REMOTE_ADDRESS_FILE_MAX: the limit itself is still accepted.
    std::ofstream(small) << "127.0.0.9\n" << std::string(REMOTE_ADDRESS_FILE_MAX - 10, ' ');
    const std::string large = folder + "/large.txt";
    // Ten bytes over the limit, with a valid address in front, so only the size can be the reason
    // for refusing it.
    std::ofstream(large) << "127.0.0.9\n" << std::string(REMOTE_ADDRESS_FILE_MAX, 'x');
    const std::string fifo = folder + "/fifo.txt";
    // Opening a FIFO for reading normally blocks until somebody writes, so a reader that did not
    // guard against it would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = folder + "/link.txt";
    // It points to the file that is accepted under its own name, so the refusal is due to the link
    // and not to the contents.
    std::filesystem::create_symlink(small, link);
    const std::string folder_named = folder + "/folder.txt";
    std::filesystem::create_directories(folder_named);
    ASSERT_EQ(std::filesystem::file_size(small), REMOTE_ADDRESS_FILE_MAX);
    IP_Address address;
    std::string message;
    ASSERT_TRUE(remote_server_address_get({ RemoteAddressKind::IPFile, small }, address, message)) << message;
    EXPECT_EQ(std::string(address.text_get().data()), "127.0.0.9");
    for (const std::string& path : { large, fifo, std::string("/dev/zero"), link, folder_named }) {
        SCOPED_TRACE(path);
        IP_Address none;
        EXPECT_FALSE(remote_server_address_get({ RemoteAddressKind::IPFile, path }, none, message));
        EXPECT_EQ(message, "Failed to load IP address file:\r\n" + path);
        EXPECT_TRUE(none.is_zero());
    }
    std::filesystem::remove_all(folder);
}

TEST(RemoteClient, WakeOnLanPacketReachesALoopbackListener)
{
    int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(handle, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    // The socket was bound to port 0, so the port the system chose has to be read back before the
    // request can name it.
    socklen_t length = sizeof local;
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length);
    // Five seconds at most: a packet that never arrives makes recv fail, and the test does not
    // hang.
    timeval wait { 5, 0 };
    ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    RemoteWakeRequest request;
    request.mac_address = "00-11-22-33-44-55";
    // The port is handed over in host byte order, but the broadcast address below stays in network
    // order. Using loopback there keeps the packet on this machine.
    request.port = ntohs(local.sin_port);
    request.broadcast = htonl(INADDR_LOOPBACK);
    std::string message;
    RemoteWakeField field = RemoteWakeField::None;
    ASSERT_TRUE(remote_server_wake(request, message, field)) << message;
    // Larger than the 102 bytes expected, so extra bytes would show in the length and not be cut
    // off unseen.
    uint8_t packet[200];
    ssize_t got = ::recv(handle, packet, sizeof packet, 0);
    ::close(handle);
    ASSERT_EQ(got, 102);
    // Six bytes of 0xFF followed by the six address bytes 16 times: 6 + 16 * 6 = 102. No password
    // is used, so nothing follows.
    std::vector<uint8_t> expected(6, 0xFF);
    for (int i = 0; i < 16; ++i)
        expected.insert(expected.end(), { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55 });
    EXPECT_EQ(std::vector<uint8_t>(packet, packet + got), expected);
}

TEST(RemoteClient, WakeRefusesBadAddressesAndPasswords)
{
    struct Row {
        std::string mac;
        bool password_used;
        std::string password;
        std::string message;
        RemoteWakeField field;
    };
    // The rows fail at successive checks: no address, ten digits where twelve are needed, then a
    // good address with an empty password that is marked as used.
    const Row rows[] = {
        { " ", false, "",
            "The MAC address of the server must be specified.  Enter it on the Remote tab, in the \"MAC "
            "address:\" field.",
            RemoteWakeField::MacAddress },
        { "0011223344", false, "", "The MAC address must be 12 hexadecimal digits.",
            RemoteWakeField::MacAddress },
        { "001122334455", true, "", "The password is not legal syntax.", RemoteWakeField::Password },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mac);
        RemoteWakeRequest request;
        request.mac_address = row.mac;
        request.password_used = row.password_used;
        request.password = row.password;
        std::string message;
        // Starts as None, so the field compared below can only have been set by the call.
        RemoteWakeField field = RemoteWakeField::None;
        EXPECT_FALSE(remote_server_wake(request, message, field));
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(field, row.field);
    }
}

} // namespace remote_client_test
