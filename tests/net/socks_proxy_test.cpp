/*
 * Exercises the client side of a SOCKS5 negotiation, first on its own and then inside Socket. Most
 * tests hand socks5_negotiate a channel that plays back fixed reply bytes and records what is
 * sent, so the whole dialogue is checked byte by byte without a network. The dialogue runs in a
 * fixed order: greeting and chosen method, then user name and password if method 2 was chosen,
 * then the connect request and its reply with the bound address. The last three tests use real
 * Socket objects to check that a configured proxy is used, reported when it cannot be resolved, or
 * bypassed.
 */
#include "framework/net/network_startup.h"
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"
#include "framework/net/socks_proxy.h"
#include "net_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace socks_proxy_test {

namespace {

    using Bytes = std::vector<uint8_t>;

    // A proxy's side scripted as the bytes it answers with; what the client sends is recorded. Running out
    // of scripted bytes reads as the peer closing the connection.
    class ScriptedChannel final : public SocksChannel {
    public:
        explicit ScriptedChannel(Bytes replies)
            : m_replies(std::move(replies))
        {
        }
        // Appends to one running record and reports success, so a test sees the messages joined
        // without the boundaries between calls. Failures can therefore come only from the replies.
        bool send(const void* bytes, int32_t length) override
        {
            const uint8_t* p = static_cast<const uint8_t*>(bytes);
            sent.insert(sent.end(), p, p + length);
            return true;
        }
        bool receive_exact(void* buffer, int32_t length) override
        {
            // A request for more than is left copies nothing and moves to the end, as if the peer
            // had closed midway. With replies { 5 } and a length of 2, the buffer stays untouched
            // and false is returned.
            if (m_position + size_t(length) > m_replies.size()) {
                m_position = m_replies.size();
                return false;
            }
            std::memcpy(buffer, m_replies.data() + m_position, size_t(length));
            m_position += size_t(length);
            return true;
        }
        // The failure texts in the table below contain this code, 10054, and its description.
        int error_code() override { return WSAECONNRESET; }
        String error_description() override { return socket_error_text(WSAECONNRESET); }
        // Also true after a failed read, because receive_exact then jumps to the end. It proves
        // full consumption only together with a successful negotiation.
        bool all_read() const { return m_position == m_replies.size(); }

        Bytes sent;

    private:
        Bytes m_replies;
        size_t m_position = 0;
    };

    // Leaves proxy_host and proxy_port unset: the channel takes the place of the connection to the
    // proxy, so only the destination and the login matter here.
    SOCKS_Proxy proxy_to(const char* destination, int port, const char* user = "", const char* password = "")
    {
        SOCKS_Proxy proxy;
        proxy.version = 5;
        proxy.destination_host = destination;
        proxy.destination_port = port;
        proxy.user_name = user;
        proxy.password = password;
        return proxy;
    }

    const Bytes CONNECT_OK = { 5, 0, 0, 1, 10, 0, 0, 9, 0x1F, 0x90 };

    // Lets each protocol message stand as its own group in a test while the channel gets one
    // continuous run of bytes.
    Bytes concat(std::initializer_list<Bytes> parts)
    {
        Bytes out;
        for (const Bytes& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    }

} // namespace

TEST(Socks5, VersionZeroSendsNothing)
{
    SOCKS_Proxy proxy;
    ScriptedChannel channel({});
    // Starts with text in it, so that the check below shows the message being cleared on success
    // too, not just left alone.
    String message("old");
    EXPECT_TRUE(socks5_negotiate(proxy, channel, message));
    EXPECT_TRUE(channel.sent.empty());
    EXPECT_TRUE(message.is_empty());
}

TEST(Socks5, ConnectToAnAddressWithoutAuthentication)
{
    ScriptedChannel channel(concat({ { 5, 0 }, CONNECT_OK }));
    String message;
    ASSERT_TRUE(socks5_negotiate(proxy_to("10.1.2.3", 8080), channel, message)) << message.data();
    // The greeting 5, 1, 0 offers one method, no authentication. The request that follows is
    // version 5, command 1 (connect), reserved 0, type 1, the four address bytes, then port 8080
    // as 0x1F, 0x90.
    Bytes expected = { 5, 1, 0, 5, 1, 0, 1, 10, 1, 2, 3, 0x1F, 0x90 };
    EXPECT_EQ(channel.sent, expected);
    EXPECT_TRUE(channel.all_read());
}

TEST(Socks5, ConnectToANameWithUserAndPassword)
{
    // The proxy picks method 2, accepts the login with status 0 and then confirms the connection.
    ScriptedChannel channel(concat({ { 5, 2 }, { 1, 0 }, CONNECT_OK }));
    String message;
    ASSERT_TRUE(socks5_negotiate(proxy_to("host.example", 25, "ann", "pw"), channel, message))
        << message.data();
    // With a user name the greeting offers two methods, 0 and 2. The login carries a length byte
    // before each text, and the destination goes out as type 3 with its length, 12, unresolved, so
    // finding the address is left to the proxy.
    Bytes expected = concat({ { 5, 2, 0, 2 }, { 1, 3, 'a', 'n', 'n', 2, 'p', 'w' },
        { 5, 1, 0, 3, 12, 'h', 'o', 's', 't', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0, 25 } });
    EXPECT_EQ(channel.sent, expected);
}

TEST(Socks5, MethodTwoWithoutAUserSendsEmptyFields)
{
    ScriptedChannel channel(concat({ { 5, 2 }, { 1, 0 }, CONNECT_OK }));
    String message;
    ASSERT_TRUE(socks5_negotiate(proxy_to("10.1.2.3", 80), channel, message));
    // The greeting offered only method 0, yet the proxy chose 2. After the three greeting bytes
    // comes a login of version 1 with two zero lengths, rather than a failure.
    EXPECT_EQ(Bytes(channel.sent.begin(), channel.sent.begin() + 6), (Bytes { 5, 1, 0, 1, 0, 0 }));
}

TEST(Socks5, FailuresAndTheirTextsTable)
{
    struct Case {
        const char* what;
        SOCKS_Proxy proxy;
        Bytes replies;
        const char* message;
        // Shows how far the dialogue got. A greeting takes 3 bytes, or 4 with a user name; a login
        // takes 3 plus both texts; an IPv4 request takes 10. For "ann" and "pw" refused at the
        // connect step that gives 4 + 8 + 10 = 22. Zero means that the settings were rejected
        // before anything was sent.
        size_t bytes_sent;
    } cases[] = {
        { "password refused", proxy_to("10.0.0.1", 80, "ann", "bad"), { 5, 2, 1, 1 },
            "The proxy server rejected the user name/password.", 4 + 9 },
        { "wrong version", proxy_to("10.0.0.1", 80), { 4, 0 }, "Proxy server returned incorrect version.",
            3 },
        { "methods refused", proxy_to("10.0.0.1", 80), { 5, 0xFF },
            "Proxy server rejected our authentication methods.", 3 },
        { "reply 2 without a user", proxy_to("10.0.0.1", 80), { 5, 0, 5, 2 },
            "Proxy server error: user name/password required.", 13 },
        { "reply 2 with a user", proxy_to("10.0.0.1", 80, "ann", "pw"), { 5, 2, 1, 0, 5, 2 },
            "Proxy server error: connection not allowed by ruleset.", 4 + 8 + 10 },
        { "reply 5", proxy_to("10.0.0.1", 80), { 5, 0, 5, 5 }, "Proxy server error: connection refused.",
            13 },
        { "reply 9", proxy_to("10.0.0.1", 80), { 5, 0, 5, 9 }, "Proxy server error: code 9", 13 },
        { "closed before the greeting reply", proxy_to("10.0.0.1", 80), { 5 },
            "Failed to receive acknowledgement from proxy server, code 10054: connection closed by remote "
            "host",
            3 },
        { "closed before the authentication reply", proxy_to("10.0.0.1", 80, "ann", "pw"), { 5, 2 },
            "Failed to receive authentication from proxy server, code 10054: connection closed by remote "
            "host",
            12 },
        { "closed before the status", proxy_to("10.0.0.1", 80), { 5, 0, 5 },
            "Failed to receive status from proxy server, code 10054: connection closed by remote host", 13 },
        { "closed before the address type", proxy_to("10.0.0.1", 80), { 5, 0, 5, 0, 0 },
            "Failed to receive evaluation from proxy server, code 10054: connection closed by remote host",
            13 },
        { "closed inside the IPv4 address", proxy_to("10.0.0.1", 80), { 5, 0, 5, 0, 0, 1, 1, 2 },
            "Failed to receive IP4 from proxy server, code 10054: connection closed by remote host", 13 },
        { "closed inside the bound name", proxy_to("10.0.0.1", 80), { 5, 0, 5, 0, 0, 3, 4, 'a', 'b' },
            "Failed to receive domain from proxy server, code 10054: connection closed by remote host", 13 },
        { "closed inside the IPv6 address", proxy_to("10.0.0.1", 80), { 5, 0, 5, 0, 0, 4, 1, 2, 3 },
            "Failed to receive IP6 from proxy server, code 10054: connection closed by remote host", 13 },
        { "empty destination", proxy_to("", 80), {}, "The proxy server's destination is not specified.", 0 },
        { "user name of 256", proxy_to("10.0.0.1", 80, std::string(256, 'u').c_str()), {},
            "The user name for the proxy server must not exceed 255 characters.", 0 },
        { "password of 256", proxy_to("10.0.0.1", 80, "ann", std::string(256, 'p').c_str()), {},
            "The password for the proxy server must not exceed 255 characters.", 0 },
        { "destination of 256", proxy_to(std::string(256, 'd').c_str(), 80), {},
            "The proxy server's destination must not exceed 255 characters.", 0 },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedChannel channel(c.replies);
        String message;
        EXPECT_FALSE(socks5_negotiate(c.proxy, channel, message));
        EXPECT_STREQ(message.data(), c.message);
        EXPECT_EQ(channel.sent.size(), c.bytes_sent);
    }
}

TEST(Socks5, BoundAddressFormsAreReadOrSkipped)
{
    struct Case {
        const char* what;
        // Begins with the address type, the byte after version, status and reserved. In the name
        // form the 3 is the type and the 2 the length of "ab"; the last two bytes are the port.
        Bytes tail;
    } cases[] = {
        { "IPv4", { 1, 1, 2, 3, 4, 0, 80 } },
        { "name", { 3, 2, 'a', 'b', 0, 80 } },
        { "IPv6", { 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 80 } },
        { "unknown type 5: nothing more is read", { 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedChannel channel(concat({ { 5, 0, 5, 0, 0 }, c.tail }));
        String message;
        EXPECT_TRUE(socks5_negotiate(proxy_to("10.0.0.1", 80), channel, message));
        // The bound address has to be consumed although nothing uses it here; bytes left behind
        // would be taken for the first data from the destination.
        EXPECT_TRUE(channel.all_read());
    }
}

TEST(Socks5, DestinationOf255BytesIsAccepted)
{
    std::string name(255, 'd');
    ScriptedChannel channel(concat({ { 5, 0 }, CONNECT_OK }));
    String message;
    EXPECT_TRUE(socks5_negotiate(proxy_to(name.c_str(), 80), channel, message));
    // 255 is the largest length that fits the single length byte. The total is the greeting (3),
    // the request around the name (4 header bytes, 1 length, 2 port) and the name itself.
    EXPECT_EQ(channel.sent.size(), 3u + 7u + 255u);
}

TEST(Socks5, SocketConnectsThroughAScriptedProxy)
{
    Socket listener;
    ASSERT_TRUE(listener.create());
    ASSERT_TRUE(listener.bind_to(loopback_address()));
    ASSERT_TRUE(listener.listen());
    int proxy_port = 0;
    ASSERT_TRUE(listener.local_address_get(nullptr, &proxy_port));

    // Filled by the proxy thread and read by the test only after join, so it needs no lock.
    Bytes received;
    std::thread proxy([&] {
        Socket peer;
        if (!listener.accept(peer))
            return;
        peer.timeout = 5000;
        uint8_t buffer[64];
        if (peer.receive(buffer, 3, RECEIVE_EXACT) != 3)
            return;
        received.insert(received.end(), buffer, buffer + 3);
        (void)peer.send("\x05\x00", 2);
        // Ten bytes is the size of a connect request with an IPv4 destination; a request by name
        // would have another length.
        if (peer.receive(buffer, 10, RECEIVE_EXACT) != 10)
            return;
        received.insert(received.end(), buffer, buffer + 10);
        (void)peer.send(CONNECT_OK.data(), int32_t(CONNECT_OK.size()));
        (void)peer.send("through", 7);
    });

    SOCKS_Proxy settings;
    settings.version = 5;
    settings.proxy_host = "127.0.0.1";
    settings.proxy_port = proxy_port;
    Socket client;
    client.proxy_set(&settings);
    ASSERT_TRUE(client.create());
    // connect_to takes only the address, so the destination port has to be set beforehand.
    client.remote_port = 4321;
    IP_Address target;
    target.bytes_set(192, 0, 2, 1);
    EXPECT_TRUE(client.connect_to(target)) << client.proxy_message_get();
    char data[7];
    client.timeout = 5000;
    // The proxy sends "through" straight after its reply. Getting exactly these seven bytes shows
    // that the negotiation took the whole reply and nothing beyond it.
    EXPECT_EQ(client.receive(data, 7, RECEIVE_EXACT), 7);
    proxy.join();
    EXPECT_EQ(std::string(data, 7), "through");
    EXPECT_EQ(received, (Bytes { 5, 1, 0, 5, 1, 0, 1, 192, 0, 2, 1, 0x10, 0xE1 }));
}

namespace {

    int unknown_host_lookup(const char*, IP_Address&)
    {
        return WSAHOST_NOT_FOUND;
    }

} // namespace

TEST(Socks5, UnresolvableProxyFailsBeforeConnecting)
{
    // The lookup is installed apart from the socket, so it has to be withdrawn again after the
    // connection attempt.
    host_lookup_os_install(unknown_host_lookup);
    SOCKS_Proxy settings;
    settings.version = 5;
    settings.proxy_host = "proxy.invalid";
    settings.proxy_port = 1080;
    Socket client;
    client.proxy_set(&settings);
    ASSERT_TRUE(client.create());
    client.remote_port = 80;
    EXPECT_FALSE(client.connect());
    host_lookup_os_install(nullptr);
    EXPECT_EQ(client.last_error_get(), SOCKET_ERROR_PROXY_FAILED);
    EXPECT_STREQ(
        client.proxy_message_get(), "Failed to resolve the proxy server, code 16: Domain does not exist");
    // After a failed proxy step the socket must not look usable in either direction.
    EXPECT_EQ(client.state_get() & (SOCKET_STATE_CAN_SEND | SOCKET_STATE_CAN_RECEIVE), 0u);
}

TEST(Socks5, ProxyOfVersionZeroIsRemoved)
{
    SOCKS_Proxy settings; // version 0
    Socket listener;
    ASSERT_TRUE(listener.create());
    ASSERT_TRUE(listener.bind_to(loopback_address()));
    ASSERT_TRUE(listener.listen());
    int port = 0;
    ASSERT_TRUE(listener.local_address_get(nullptr, &port));
    Socket client;
    client.proxy_set(&settings);
    ASSERT_TRUE(client.create());
    client.remote_port = port;
    EXPECT_TRUE(client.connect_to(loopback_address())); // straight to the listener, no greeting
    Socket accepted;
    ASSERT_TRUE(listener.accept(accepted));
    // A SOCKS greeting would have left three bytes waiting here.
    EXPECT_EQ(accepted.bytes_available(), 0);
}

} // namespace socks_proxy_test
