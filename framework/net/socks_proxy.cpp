// SOCKS5 negotiation (greeting, user name and password, CONNECT) and the proxy route of Socket::connect.
#include "framework/net/socks_proxy.h"

#include "framework/core/format.h"
#include "framework/net/dns_message.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"

namespace {

// SOCKS5 sends these lengths in a single byte. Without the limit a length of 256 would be cast to
// 0 and the proxy would misread the bytes that follow.
constexpr int32_t SOCKS_FIELD_MAX = 255;
constexpr int PROXY_NEGOTIATION_TIMEOUT_MS = 30000;

// The format must take an int and then a string, in that order. The local description keeps the
// text alive while it is being formatted.
void message_format(String& message, SocksChannel& channel, const char* format)
{
    String description = channel.error_description();
    message.assign_format(format, channel.error_code(), description.data());
}

// Reply 2 is worded by whether a user name was configured, since without one the likely remedy is
// to supply it. Unlisted replies show their number, so 9 gives "code 9".
String reply_text(int reply, bool has_user_name)
{
    switch (reply) {
    case 1:
        return String("general failure.");
    case 2:
        return String(has_user_name ? "connection not allowed by ruleset." : "user name/password required.");
    case 3:
        return String("network unreachable.");
    case 4:
        return String("host unreachable.");
    case 5:
        return String("connection refused.");
    case 6:
        return String("TTL expired.");
    case 7:
        return String("command not supported.");
    case 8:
        return String("address type not supported.");
    default:
        return string_format("code %d", reply);
    }
}

// Lets socks5_negotiate run over a Socket through the SocksChannel interface. It only borrows the
// socket, which must outlive it.
class SocketChannel final : public SocksChannel {
public:
    explicit SocketChannel(Socket& socket)
        : m_socket(socket)
    {
    }
    bool send(const void* bytes, int32_t length) override { return m_socket.send(bytes, length); }
    bool receive_exact(void* buffer, int32_t length) override
    {
        // Fewer bytes than asked for count as a failure, and the socket's last error then tells
        // why.
        return m_socket.receive(buffer, length, RECEIVE_EXACT) == length;
    }
    int error_code() override { return m_socket.last_error_get(); }
    String error_description() override { return m_socket.error_description_get(); }

private:
    Socket& m_socket;
};

} // namespace

// Runs the exchange in strict order: greeting, optional login, CONNECT request, reply. On success
// message is empty; on failure it holds text for the user, and the connection is left open for the
// caller to deal with. The settings are checked before the first byte is sent.
bool socks5_negotiate(const SOCKS_Proxy& proxy, SocksChannel& channel, String& message)
{
    message.clear();
    // Version 0 means no proxy, so nothing is sent and the call succeeds.
    if (proxy.version == 0)
        return true;
    if (proxy.user_name.length() > SOCKS_FIELD_MAX) {
        message = "The user name for the proxy server must not exceed 255 characters.";
        return false;
    }
    if (proxy.password.length() > SOCKS_FIELD_MAX) {
        message = "The password for the proxy server must not exceed 255 characters.";
        return false;
    }
    if (proxy.destination_host.is_empty()) {
        message = "The proxy server's destination is not specified.";
        return false;
    }
    if (proxy.destination_host.length() > SOCKS_FIELD_MAX) {
        message = "The proxy server's destination must not exceed 255 characters.";
        return false;
    }
    const uint8_t version = uint8_t(proxy.version);
    bool has_user_name = !proxy.user_name.is_empty();

    // The bytes are version, number of methods, then the methods: 0 for no login, 2 for user name
    // and password. Without a user name the count is 1 and only three bytes go out, which leaves
    // the 2 unsent.
    uint8_t greeting[4] = { version, 1, 0x00, 0x02 };
    if (has_user_name)
        greeting[1] = 2;
    if (!channel.send(greeting, has_user_name ? 4 : 3)) {
        message_format(message, channel, "Failed to send greeting to proxy server, code %d: %s");
        return false;
    }
    uint8_t reply[2];
    if (!channel.receive_exact(reply, 2)) {
        message_format(message, channel, "Failed to receive acknowledgement from proxy server, code %d: %s");
        return false;
    }
    if (reply[0] != version) {
        message = "Proxy server returned incorrect version.";
        return false;
    }
    // 0xFF is the protocol's answer for "none of the offered methods is acceptable".
    if (reply[1] == 0xFF) {
        message = "Proxy server rejected our authentication methods.";
        return false;
    }
    if (reply[1] == 0x02) {
        String request;
        // The login message has a version number of its own, 1, which is independent of the SOCKS
        // version. User "bob" with password "key" becomes 1, 3, "bob", 3, "key", nine bytes in
        // all.
        uint8_t byte = 0x01;
        request.append_bytes(&byte, 1);
        byte = uint8_t(proxy.user_name.length());
        request.append_bytes(&byte, 1);
        request.append_bytes(proxy.user_name.data(), proxy.user_name.length());
        byte = uint8_t(proxy.password.length());
        request.append_bytes(&byte, 1);
        request.append_bytes(proxy.password.data(), proxy.password.length());
        if (!channel.send(request.data(), request.length())) {
            message_format(message, channel, "Failed to send authentication to proxy server, code %d: %s");
            return false;
        }
        if (!channel.receive_exact(reply, 2)) {
            message_format(
                message, channel, "Failed to receive authentication from proxy server, code %d: %s");
            return false;
        }
        if (reply[1] != 0) {
            message = "The proxy server rejected the user name/password.";
            return false;
        }
    }

    String request;
    // Version, command 1 (CONNECT) and a reserved zero.
    uint8_t head[3] = { version, 0x01, 0x00 };
    request.append_bytes(head, 3);
    IP_Address address;
    // A numeric IPv4 destination is sent as type 1 with four bytes. Other text goes as type 3 with
    // a length byte, which leaves resolving the name to the proxy.
    if (address.parse(proxy.destination_host.data(), false)) {
        uint8_t type = 0x01;
        request.append_bytes(&type, 1);
        request.append_bytes(address.bytes, 4);
    } else {
        uint8_t type_and_length[2] = { 0x03, uint8_t(proxy.destination_host.length()) };
        request.append_bytes(type_and_length, 2);
        request.append_bytes(proxy.destination_host.data(), proxy.destination_host.length());
    }
    // The port travels high byte first: 8080 is sent as 31, 144.
    uint8_t port[2] = { uint8_t(proxy.destination_port >> 8), uint8_t(proxy.destination_port) };
    request.append_bytes(port, 2);
    if (!channel.send(request.data(), request.length())) {
        message_format(
            message, channel, "Failed to send connection instructions to proxy server, code %d: %s");
        return false;
    }
    // Only version and status are read at first, so a refusal is reported without waiting for the
    // address part.
    if (!channel.receive_exact(reply, 2)) {
        message_format(message, channel, "Failed to receive status from proxy server, code %d: %s");
        return false;
    }
    if (reply[0] != version) {
        message = "Proxy server returned incorrect version.";
        return false;
    }
    if (reply[1] != 0) {
        message = "Proxy server error: ";
        message.append(reply_text(reply[1], has_user_name));
        return false;
    }
    // These two bytes are a reserved one and the address type, which decides how much is still to
    // be read.
    if (!channel.receive_exact(reply, 2)) {
        message_format(message, channel, "Failed to receive evaluation from proxy server, code %d: %s");
        return false;
    }
    // Sized for the longest form, a domain: one length byte, up to 255 characters and two port
    // bytes make 258. The content is not used, but it must be read off the stream, or it would
    // appear in front of the destination's first data.
    uint8_t bound[256 + 2];
    switch (reply[1]) {
    case 1:
        if (!channel.receive_exact(bound, 6)) {
            message_format(message, channel, "Failed to receive IP4 from proxy server, code %d: %s");
            return false;
        }
        break;
    case 3:
        // The first receive must come first because it fills bound[0]. For a name of 10 characters
        // the second one reads 12 bytes, the name and the port.
        if (!channel.receive_exact(bound, 1) || !channel.receive_exact(bound + 1, int32_t(bound[0]) + 2)) {
            message_format(message, channel, "Failed to receive domain from proxy server, code %d: %s");
            return false;
        }
        break;
    case 4:
        if (!channel.receive_exact(bound, 18)) {
            message_format(message, channel, "Failed to receive IP6 from proxy server, code %d: %s");
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

bool Socket::proxy_negotiate(SOCKS_Proxy& proxy)
{
    SocketChannel channel(*this);
    return socks5_negotiate(proxy, channel, m_proxy_message);
}

// Resolves the proxy's host, connects to it and then asks it for the socket's remote address. The
// destination fields of the passed settings are overwritten on the way.
bool Socket::connect_through_proxy(SOCKS_Proxy& proxy)
{
    IP_Address proxy_address;
    int result = dns_host_resolve(proxy.proxy_host.data(), proxy_address, local_address);
    if (result != 0) {
        m_proxy_message.assign_format(
            "Failed to resolve the proxy server, code %d: %s", result, dns_error_text(result));
        // The caller sees only this general code; the details are in m_proxy_message.
        m_last_error = SOCKET_ERROR_PROXY_FAILED;
        return false;
    }
    if (!connect_handle(proxy_address, proxy.proxy_port))
        return false;
    proxy.destination_port = remote_port;
    proxy.destination_host = remote_address.text_get();
    int old_timeout = timeout;
    timeout = PROXY_NEGOTIATION_TIMEOUT_MS;
    bool negotiated = proxy_negotiate(proxy);
    // Restored before the result is looked at, so the owner's time-out returns after success and
    // failure alike.
    timeout = old_timeout;
    if (!negotiated) {
        m_last_error = SOCKET_ERROR_PROXY_FAILED;
        // The TCP connection to the proxy may still be up, but it does not lead to the
        // destination, so the socket must not count as ready for sending or receiving.
        m_state &= ~(SOCKET_STATE_CAN_RECEIVE | SOCKET_STATE_CAN_SEND);
        return false;
    }
    return true;
}
