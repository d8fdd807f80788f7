/*
 * Performs one blocking HTTP GET over a plain TCP socket. The URL is split into host, port and
 * request target, the host's addresses are tried in turn until one connects, and the reply is
 * collected until the server closes the connection, then divided into status and body. Each
 * failing step returns its own client code, all above the three-digit range of HTTP statuses, so
 * one integer carries both kinds of result. Redirects are not followed: a 301 is returned like
 * other statuses, with its body.
 */
#include "app/audio/cd/http_fetch.h"

#include "framework/core/format.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Owns the descriptor and closes it on each way out of http_fetch; -1 means there is nothing to
// close.
struct Socket {
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct UrlParts {
    std::string host;
    std::string port = "80";
    std::string target = "/";
};

bool url_split(const std::string& url, UrlParts& parts)
{
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t authority_end = url.find_first_of("/?", scheme.size());
    std::string authority = url.substr(scheme.size(),
        authority_end == std::string::npos ? std::string::npos : authority_end - scheme.size());
    if (authority_end != std::string::npos)
        parts.target
            = url[authority_end] == '/' ? url.substr(authority_end) : "/" + url.substr(authority_end);
    const size_t colon = authority.rfind(':');
    // An authority with a ']' is not split, so the colons of an address such as "[::1]" are not
    // taken for a port separator. The brackets come off below because getaddrinfo expects the bare
    // address.
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        parts.port = authority.substr(colon + 1);
        authority.resize(colon);
    }
    if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']')
        authority = authority.substr(1, authority.size() - 2);
    parts.host = authority;
    if (parts.host.empty() || parts.port.empty()
        || parts.port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The casts matter where char is signed: bytes from 128 up would be negative there and be
    // refused along with the controls.
    for (char c : url)
        if (uint8_t(c) <= 32 || uint8_t(c) == 127)
            return false; // no blanks or controls may reach the request line
    return true;
}

// Returns 0 with the connected descriptor left in socket, or a client code with socket.fd at -1.
int32_t connect_to(const UrlParts& parts, Socket& socket)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(parts.host.c_str(), parts.port.c_str(), &hints, &found) != 0 || !found)
        return HTTP_CLIENT_RESOLVE_FAILED;
    int32_t result = HTTP_CLIENT_CONNECT_FAILED;
    for (addrinfo* a = found; a; a = a->ai_next) {
        socket.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (socket.fd < 0)
            continue;
        // Set before connect because on Linux the send time-out also limits the connection
        // attempt. The 30 seconds apply to each address and each blocking call, not to the whole
        // fetch.
        timeval timeout { HTTP_FETCH_TIMEOUT_MS / 1000, 0 };
        setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(socket.fd, a->ai_addr, a->ai_addrlen) == 0) {
            result = 0;
            break;
        }
        ::close(socket.fd);
        // Reset after closing, or the destructor of Socket would close the same number again,
        // which may belong to another file by then.
        socket.fd = -1;
    }
    freeaddrinfo(found);
    return result;
}

} // namespace

int32_t http_fetch(const String& url, String& body, const char* agent)
{
    body.clear();
    UrlParts parts;
    if (!url_split(std::string(url.data(), size_t(url.length())), parts))
        return HTTP_CLIENT_BAD_URL;
    Socket socket;
    if (const int32_t failed = connect_to(parts, socket))
        return failed;

    // The Host header names the port only when it differs from 80, the default for http.
    const std::string host = parts.port == "80" ? parts.host : parts.host + ":" + parts.port;
    // HTTP/1.0 with "Connection: close" lets the end of the connection mark the end of the body,
    // so no length or chunked encoding has to be interpreted.
    const std::string request = "GET " + parts.target + " HTTP/1.0\r\nHost: " + host
        + "\r\nUser-Agent: " + (agent ? agent : "") + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    for (size_t sent = 0; sent < request.size();) {
        // send may accept just part of the request, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the server into an error return instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(socket.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return HTTP_CLIENT_SEND_FAILED;
        sent += size_t(n);
    }

    std::string reply;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return HTTP_CLIENT_RECEIVE_FAILED;
        }
        // Checked before appending, so the reply never grows past the limit. The limit counts
        // headers as well as body and keeps the int32_t length below in range.
        if (reply.size() + size_t(n) > size_t(HTTP_FETCH_MAXIMUM_BYTES))
            return HTTP_CLIENT_TOO_LARGE;
        reply.append(buffer, size_t(n));
    }

    // "HTTP/1.x NNN reason", headers, an empty line, the body.
    const size_t header_end = reply.find("\r\n\r\n");
    if (reply.compare(0, 5, "HTTP/") != 0 || header_end == std::string::npos)
        return HTTP_CLIENT_BAD_RESPONSE;
    const size_t blank = reply.find(' ');
    if (blank == std::string::npos || blank + 4 > reply.size())
        return HTTP_CLIENT_BAD_RESPONSE;
    // Reads exactly three digits after the first blank: in "HTTP/1.0 200 OK" the blank is at 8 and
    // the digits at 9 to 11. The size check above keeps these reads inside the reply.
    int32_t status = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (reply[i] < '0' || reply[i] > '9')
            return HTTP_CLIENT_BAD_RESPONSE;
        status = status * 10 + (reply[i] - '0');
    }
    // The body is handed over for error statuses too, so callers must test the status and not just
    // whether body is empty.
    body.assign_bytes(reply.data() + header_end + 4, int32_t(reply.size() - header_end - 4));
    return status;
}

String http_fetch_status_text(int32_t code)
{
    switch (code) {
    case HTTP_CLIENT_BAD_URL:
        return "The address is not a valid http address.";
    case HTTP_CLIENT_RESOLVE_FAILED:
        return "The server name could not be resolved.";
    case HTTP_CLIENT_CONNECT_FAILED:
        return "Could not connect to the server.";
    case HTTP_CLIENT_SEND_FAILED:
        return "Could not send the request.";
    case HTTP_CLIENT_RECEIVE_FAILED:
        return "The server's answer could not be received.";
    case HTTP_CLIENT_ABORTED:
        return "Aborted by the user";
    case HTTP_CLIENT_BAD_RESPONSE:
        return "The server's answer is not HTTP.";
    case HTTP_CLIENT_TOO_LARGE:
        return "The server's answer is too large.";
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return string_format("HTTP status %d", int(code));
    }
}
