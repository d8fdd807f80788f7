// The system name lookups of the socket layer: the local host name and getaddrinfo for IPv4 addresses.
#include "framework/net/dns_resolver.h"
#include "framework/net/network_startup.h"
#include "framework/net/socket_error.h"

#include <arpa/nameser.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

// Gives 0 and the first IPv4 address of the answer, or a socket code with out left unchanged.
int socket_host_lookup(const char* name, IP_Address& out)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    int result = ::getaddrinfo(name, nullptr, &hints, &answer);
    if (result != 0)
        return socket_error_from_lookup(result, errno);
    // This stays the result when the lookup succeeds but its list holds no usable IPv4 entry.
    int code = WSANO_DATA;
    for (addrinfo* entry = answer; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        // sin_addr is already in network byte order, so a plain copy puts the first octet in
        // out.bytes[0].
        std::memcpy(out.bytes, &address->sin_addr, 4);
        code = 0;
        break;
    }
    ::freeaddrinfo(answer);
    return code;
}

bool socket_host_name_get(String& out)
{
    char name[100] = {};
    if (::gethostname(name, 99) != 0)
        return false;
    // POSIX does not promise a terminating zero for a shortened name, and strlen below needs one.
    name[99] = 0;
    out.assign_bytes(name, int32_t(std::strlen(name)));
    return true;
}

namespace {

// The largest size a DNS message can have with the 16-bit length used over TCP.
constexpr int32_t SYSTEM_REPLY_MAX = 65535;

// A name server that replaces the system's configured ones (tests only); port 0 means none.
std::atomic<uint32_t> g_system_server_address { 0 };
std::atomic<int> g_system_server_port { 0 };

} // namespace

// On success reply holds the raw DNS message, still to be parsed; on a failed query it is emptied.
bool socket_mx_query(const char* domain, String& reply)
{
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return false;
    if (int port = g_system_server_port.load()) {
        state.nscount = 1;
        state.nsaddr_list[0].sin_family = AF_INET;
        state.nsaddr_list[0].sin_port = htons(uint16_t(port));
        state.nsaddr_list[0].sin_addr.s_addr = htonl(g_system_server_address.load());
    }
    unsigned char* buffer = reinterpret_cast<unsigned char*>(reply.set_length(SYSTEM_REPLY_MAX));
    int length = res_nquery(&state, domain, C_IN, T_MX, buffer, SYSTEM_REPLY_MAX);
    res_nclose(&state);
    // res_nquery gives -1 on failure and may report a length beyond the buffer when the answer did
    // not fit.
    if (length <= 0 || length > SYSTEM_REPLY_MAX) {
        reply.clear();
        return false;
    }
    reply.set_length(length);
    return true;
}

void dns_system_resolver_server_set(const IP_Address& address, int port)
{
    // The address goes in before the port, because a non-zero port is what makes socket_mx_query
    // use the address.
    g_system_server_address.store(address.u32_get());
    g_system_server_port.store(port);
}
