#include "framework/net/socket_error.h"

#include "framework/platform/last_error.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {

thread_local int t_winsock_error = 0;

const char* socket_error_own_text(int code)
{
    switch (code) {
    case -3:
        return "cannot listen on unbound socket";
    case -2:
        return "the proxy server failed";
    case 8:
        return "out of memory";
    case 997:
        return "operation will finish later";
    case 10004:
        return "operation was canceled";
    case 10013:
        return "socket does not have correct permissions";
    case 10014:
        return "invalid address passed to function";
    case 10022:
        return "invalid function parameter";
    case 10024:
        return "too many sockets are in use";
    case 10035:
        return "operation would block thread";
    case 10036:
    case 10037:
        return "an operation is already in progress";
    case 10038:
        return "handle is not a socket";
    case 10039:
        return "no destination address was specified";
    case 10040:
        return "the datagram is too large";
    case 10041:
        return "invalid protocol";
    case 10042:
        return "invalid protocol option";
    case 10043:
        return "protocol not supported";
    case 10044:
        return "invalid socket type";
    case 10045:
        return "operation not supported";
    case 10046:
        return "protocol family not supported";
    case 10047:
        return "address family not supported";
    case 10048:
        return "address is already bound";
    case 10049:
        return "bind address is invalid";
    case 10050:
        return "the network is down";
    case 10051:
    case 10065:
        return "no route to remote host";
    case 10052:
        return "the remote host was reset";
    case 10053:
        return "the connection was aborted by software (usually a firewall)";
    case 10054:
        return "connection closed by remote host";
    case 10055:
        return "out of buffer space";
    case 10056:
        return "socket is already connected";
    case 10057:
        return "socket is not connected";
    case 10058:
        return "the socket was shut down";
    case 10059:
        return "too many references to kernal object: cannot splice";
    case 10060:
        return "timeout error waiting for response";
    case 10061:
        return "connection actively refused";
    case 10064:
        return "the remote host is down";
    case 10067:
        return "too many processes are using wsock32.dll";
    case 10091:
        return "network system unavailable, possible missing DLL";
    case 10092:
        return "winsock.dll or wsock32.dll is wrong version";
    case 10093:
        return "wsock32.dll was not initialized";
    case 10094:
        return "the remote host is disconnecting";
    case 11001:
        return "no such host is known";
    case 11002:
        return "the authoritative name server did not respond";
    case 11003:
        return "an unspecified severe DNS error has occurred";
    case 11004:
        return "host found, but no DNS record of the specified type exists";
    default:
        return nullptr;
    }
}

// The errno value behind a Winsock code, for the system's text of codes without one of ours.
int errno_of_socket_error(int code)
{
    static const int pairs[][2] = {
        { WSAELOOP, ELOOP },
        { WSAENAMETOOLONG, ENAMETOOLONG },
        { WSAEBADF, EBADF },
    };
    for (const auto& pair : pairs) {
        if (pair[0] == code)
            return pair[1];
    }
    return 0;
}

} // namespace

String socket_error_text(int code)
{
    if (const char* text = socket_error_own_text(code))
        return String(text);
    if (code == 0)
        return String();
    int error_number = errno_of_socket_error(code);
    if (error_number != 0)
        return last_error_text(LAST_ERROR_ERRNO_BASE + uint32_t(error_number));
    return last_error_text(uint32_t(code));
}

int winsock_error_get()
{
    return t_winsock_error;
}
void winsock_error_set(int code)
{
    t_winsock_error = code;
}
void winsock_error_clear()
{
    t_winsock_error = 0;
}

int socket_error_from_errno(int error_number)
{
    switch (error_number) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EAGAIN:
        return WSAEWOULDBLOCK;
    case EINPROGRESS:
        return WSAEINPROGRESS;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
        return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    // A send on a connection the peer has closed: Winsock reports the reset.
    case EPIPE:
    case ECONNRESET:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETOOMANYREFS:
        return WSAETOOMANYREFS;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ELOOP:
        return WSAELOOP;
    case ENAMETOOLONG:
        return WSAENAMETOOLONG;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

int socket_error_from_lookup(int lookup_result, int error_number)
{
    switch (lookup_result) {
    case 0:
        return 0;
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
#endif
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_FAIL:
        return WSANO_RECOVERY;
    case EAI_MEMORY:
        return SOCKET_ERROR_NO_MEMORY;
    case EAI_FAMILY:
        return WSAEAFNOSUPPORT;
    case EAI_SYSTEM:
        return socket_error_from_errno(error_number);
    default:
        return WSANO_RECOVERY;
    }
}
