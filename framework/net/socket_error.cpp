/*
 * Translates between three sets of numbers for network failures (errno values, getaddrinfo results
 * and Winsock codes) and turns the codes into text. One table serves both directions between errno
 * and Winsock codes, and its row order decides the answer wherever a number occurs twice. The text
 * functions combine that table with a list of fixed messages and differ in which of the two they
 * try first. The per-thread error word stands apart: no conversion here reads or writes it, so a
 * caller that wants a code remembered must store it itself.
 */
#include "framework/net/socket_error.h"

#include "framework/platform/last_error.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {

// Each thread starts with 0 and sees only its own value, so a failure on one thread cannot
// overwrite the code another is about to read.
thread_local int t_winsock_error = 0;

// Gives a string literal the caller must not free, or null for a code without a message here, such
// as 0, 10009, 10062 or 10063. Null is what sends socket_error_text on to its next source.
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
    // Both codes share one message, so the text alone does not tell which of them occurred.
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

// The errno values of socket calls and their Winsock codes, one table for both directions: an errno
// value takes the code of its first row, a code the errno value of its first row (so the usual cause of
// a code comes before the others of the same code).
struct ErrnoCode {
    int error_number;
    int code;
};
// Row order matters when adding entries. EBADF occurs twice: its early row makes the errno value
// give 10038, while the last row is reached only by a search for 10009. In the other direction
// 10038 finds ENOTSOCK, because that row stands before the first EBADF row.
constexpr ErrnoCode ERRNO_CODES[] = {
    { EINTR, WSAEINTR },
    { ENOTSOCK, WSAENOTSOCK },
    { EBADF, WSAENOTSOCK },
    { EACCES, WSAEACCES },
    { EPERM, WSAEACCES },
    { EFAULT, WSAEFAULT },
    { EINVAL, WSAEINVAL },
    { EMFILE, WSAEMFILE },
    { ENFILE, WSAEMFILE },
    { EAGAIN, WSAEWOULDBLOCK },
    { EINPROGRESS, WSAEINPROGRESS },
    { EALREADY, WSAEALREADY },
    { EDESTADDRREQ, WSAEDESTADDRREQ },
    { EMSGSIZE, WSAEMSGSIZE },
    { EPROTOTYPE, WSAEPROTOTYPE },
    { ENOPROTOOPT, WSAENOPROTOOPT },
    { EPROTONOSUPPORT, WSAEPROTONOSUPPORT },
    { ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT },
    { EOPNOTSUPP, WSAEOPNOTSUPP },
    { EPFNOSUPPORT, WSAEPFNOSUPPORT },
    { EAFNOSUPPORT, WSAEAFNOSUPPORT },
    { EADDRINUSE, WSAEADDRINUSE },
    { EADDRNOTAVAIL, WSAEADDRNOTAVAIL },
    { ENETDOWN, WSAENETDOWN },
    { ENETUNREACH, WSAENETUNREACH },
    { ENETRESET, WSAENETRESET },
    { ECONNABORTED, WSAECONNABORTED },
    { ECONNRESET, WSAECONNRESET },
    // A send on a connection the peer has closed: Winsock reports the reset.
    { EPIPE, WSAECONNRESET },
    { ENOBUFS, WSAENOBUFS },
    { ENOMEM, WSAENOBUFS },
    { EISCONN, WSAEISCONN },
    { ENOTCONN, WSAENOTCONN },
    { ESHUTDOWN, WSAESHUTDOWN },
    { ETOOMANYREFS, WSAETOOMANYREFS },
    { ETIMEDOUT, WSAETIMEDOUT },
    { ECONNREFUSED, WSAECONNREFUSED },
    { ELOOP, WSAELOOP },
    { ENAMETOOLONG, WSAENAMETOOLONG },
    { EHOSTDOWN, WSAEHOSTDOWN },
    { EHOSTUNREACH, WSAEHOSTUNREACH },
    // Only for the text of a code no call gives.
    { EBADF, WSAEBADF },
};

// The errno value behind a Winsock code; 0 when none stands behind it.
int errno_of_socket_error(int code)
{
    // The first match wins, so 10013 gives EACCES and not EPERM, and 10055 gives ENOBUFS and not
    // ENOMEM.
    for (const ErrnoCode& row : ERRNO_CODES)
        if (row.code == code)
            return row.error_number;
    // 0 can stand for "none" because no errno constant has that value.
    return 0;
}

} // namespace

// Tries the fixed message first, then the system's text for the matching errno value, and last the
// system's text for the code itself. 10061 stops at the first step with "connection actively
// refused"; 10062 has no fixed message and goes on to the text of ELOOP.
String socket_error_text(int code)
{
    if (const char* text = socket_error_own_text(code))
        return String(text);
    // Success gives an empty string here, before the number could reach last_error_text as if it
    // were an error.
    if (code == 0)
        return String();
    int error_number = errno_of_socket_error(code);
    // The base is added so that last_error_text takes the number as an errno value and not as a
    // plain code, which is what the last line passes.
    if (error_number != 0)
        return last_error_text(LAST_ERROR_ERRNO_BASE + uint32_t(error_number));
    return last_error_text(uint32_t(code));
}

// Reverses the preference of socket_error_text: the errno text comes before the fixed message. For
// 10048 this gives the system's words for EADDRINUSE instead of "address is already bound".
String socket_error_system_text(int code)
{
    const int error_number = errno_of_socket_error(code);
    if (error_number != 0)
        return last_error_text(LAST_ERROR_ERRNO_BASE + uint32_t(error_number));
    // Reached by codes without a table row. 11001 gets its fixed message "no such host is known",
    // and 0 gets the empty string.
    return socket_error_text(code);
}

// Reading leaves the word as it is, so an old code stays visible until the same thread sets or
// clears it.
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

// The caller should pass an errno value saved right after the failed call, since later calls may
// change errno.
int socket_error_from_errno(int error_number)
{
    if (error_number == 0)
        return 0;
    for (const ErrnoCode& row : ERRNO_CODES)
        if (row.error_number == error_number)
            return row.code;
    // An errno value outside the table still yields an error code, so a failure is not mistaken
    // for the 0 of success.
    return WSAEINVAL;
}

// The second argument counts only when the lookup result is EAI_SYSTEM; for the other results it
// is ignored.
int socket_error_from_lookup(int lookup_result, int error_number)
{
    switch (lookup_result) {
    case 0:
        return 0;
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
    // This name and EAI_ADDRFAMILY are extensions that not every system header defines, hence the
    // preprocessor guards.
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
    // EAI_SYSTEM means that the real reason is in errno, so the answer comes from the errno table.
    case EAI_SYSTEM:
        return socket_error_from_errno(error_number);
    // Unlisted results count as a severe DNS error, so a new or system-specific value is still
    // reported as a failure.
    default:
        return WSANO_RECOVERY;
    }
}
