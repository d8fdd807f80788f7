#include "framework/net/wake_on_lan.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace wake_on_lan_test {

namespace {

    std::vector<uint8_t> bytes_of(const uint8_t* p, size_t n)
    {
        return std::vector<uint8_t>(p, p + n);
    }

    // The result is in network byte order, as sockaddr_in holds it, so it can be compared and
    // passed on without swapping.
    uint32_t address_of(const char* dotted)
    {
        in_addr address {};
        ::inet_pton(AF_INET, dotted, &address);
        return address.s_addr;
    }

} // namespace

TEST(WakeOnLan, MacSpellings)
{
    const std::vector<uint8_t> expected = { 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC };
    // Separators may stand between whole bytes, one at a time, and also at either end; '-', ':',
    // '.' or none can be mixed. A separator that splits a byte, a doubled one, a space, a missing
    // byte or an extra digit makes the text invalid.
    const struct {
        const char* text;
        bool ok;
    } rows[] = {
        { "00-11-22-AA-bb-cc", true },
        { "00:11:22:aa:bb:cc", true },
        { "001122AABBCC", true },
        { "-0011.22AABBCC:", true },
        { "0-011-22-AA-bb-cc", false },
        { "00--11-22-AA-bb-cc", false },
        { "00-11-22-AA-bb-cc-d", false },
        { "00-11-22-AA-bb", false },
        { "00 11 22 AA bb cc", false },
        { "", false },
        { nullptr, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        uint8_t mac[6] = {};
        EXPECT_EQ(mac_address_parse(row.text, mac), row.ok);
        if (row.ok) {
            EXPECT_EQ(bytes_of(mac, 6), expected);
        }
    }
    uint8_t password[6];
    ASSERT_TRUE(wake_on_lan_password_parse("abc", password));
    // Text shorter than six bytes is taken as characters and filled up with zeros.
    EXPECT_EQ(bytes_of(password, 6), (std::vector<uint8_t> { 'a', 'b', 'c', 0, 0, 0 }));
    EXPECT_FALSE(wake_on_lan_password_parse("notahex", password));
    EXPECT_FALSE(wake_on_lan_password_parse("", password));
    EXPECT_STREQ(wake_on_lan_result_text(4), "The specified network adapter doesn't exist.");
    EXPECT_STREQ(wake_on_lan_result_text(5), "");
}

TEST(WakeOnLan, MagicPacketsArriveOnTheLoopbackBroadcast)
{
    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    // The port stays zero, so the system picks a free one, which getsockname reads back below.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = address_of("127.255.255.255");
    ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    uint8_t mac[6];
    ASSERT_TRUE(mac_address_parse("00:11:22:aa:bb:00", mac));
    // Six bytes of 0xFF and sixteen copies of the address make 6 + 16 * 6 = 102 bytes; a valid
    // password adds six more.
    std::vector<uint8_t> expected(6, 0xFF);
    for (int i = 0; i < 16; ++i)
        expected.insert(expected.end(), mac, mac + 6);
    const struct {
        const char* password;
        std::vector<uint8_t> tail;
    } rows[] = {
        { nullptr, {} },
        { "notahex", {} }, // seven characters that are not hexadecimal: ignored
        { "abc", { 'a', 'b', 'c', 0, 0, 0 } },
        { "01-02-03-04-05-06", { 1, 2, 3, 4, 5, 6 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.password ? row.password : "(none)");
        EXPECT_EQ(
            wake_on_lan_send(mac, 0, port, row.password, address_of("127.255.255.255")), WAKE_ON_LAN_SENT);
        pollfd entry { receiver, POLLIN, 0 };
        // The wait is bounded, so a lost packet fails the test instead of blocking recv.
        ASSERT_EQ(::poll(&entry, 1, 5000), 1);
        uint8_t packet[200];
        const ssize_t got = ::recv(receiver, packet, sizeof packet, 0);
        std::vector<uint8_t> whole = expected;
        whole.insert(whole.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(bytes_of(packet, size_t(got)), whole);
    }
    // Bound to the loopback adapter, the subnet broadcast of 127.0.0.1/8 is 127.255.255.255.
    EXPECT_EQ(wake_on_lan_send(mac, address_of("127.0.0.1"), port, nullptr, 0xFFFFFFFF), WAKE_ON_LAN_SENT);
    pollfd entry { receiver, POLLIN, 0 };
    ASSERT_EQ(::poll(&entry, 1, 5000), 1);
    uint8_t packet[200];
    EXPECT_EQ(::recv(receiver, packet, sizeof packet, 0), 102);
    ::close(receiver);
    // An address that is not the machine's.
    EXPECT_EQ(wake_on_lan_send(mac, address_of("192.0.2.77"), port, nullptr, address_of("127.255.255.255")),
        WAKE_ON_LAN_NO_ADAPTER);
    EXPECT_EQ(adapter_netmask_get(address_of("127.0.0.1")), address_of("255.0.0.0"));
    // An address without an adapter gives a mask of all ones.
    EXPECT_EQ(adapter_netmask_get(address_of("192.0.2.77")), 0xFFFFFFFFu);
}

} // namespace wake_on_lan_test
