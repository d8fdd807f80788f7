// The system name lookups of the socket layer: the local host name and getaddrinfo for IPv4 addresses.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/net/network_startup.h"
#include "framework/net/socket_error.h"

int socket_host_lookup(const char* name, IP_Address& out)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    int result = ::getaddrinfo(name, nullptr, &hints, &answer);
    if (result != 0)
        return socket_error_from_lookup(result, errno);
    int code = WSANO_DATA;
    for (addrinfo* entry = answer; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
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
    name[99] = 0;
    out.assign_bytes(name, int32_t(std::strlen(name)));
    return true;
}
