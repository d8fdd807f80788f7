// Runs whole requests (perform, redirects included) against a scripted peer: the input is split at
// "\n--\n" into the answers of successive connections, each read in pieces whose sizes the first byte
// chooses. The connections are real loopback connections to a listener that never answers; what is sent
// is dropped and what is received comes from the script. Nothing may crash, the result is a status or a
// client code, a redirect chain never runs past ten requests, and a body is never longer than the script.
#include "framework/net/http_request.h"
#include "framework/net/ip_address.h"
#include "framework/net/socket_error.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int g_listener = -1;
int g_port = 0;

void listener_open()
{
    g_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (g_listener < 0 || ::bind(g_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(g_listener, 64) != 0)
        std::abort();
    socklen_t length = sizeof address;
    ::getsockname(g_listener, reinterpret_cast<sockaddr*>(&address), &length);
    g_port = ntohs(address.sin_port);
}

// Takes the connections waiting on the listener and closes them, so its queue never fills.
void connections_drop()
{
    for (;;) {
        const int connection = ::accept(g_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        ::close(connection);
    }
}

class ScriptedRequest final : public HTTP_Request {
public:
    ScriptedRequest(std::vector<std::string> answers, int32_t piece)
        : m_answers(std::move(answers))
        , m_piece(piece)
    {
        idle_timeout = 200;
        total_timeout = 2000;
        memory_body_most = 1 << 20;
    }

    int32_t receive_chunk(String& buffer, int32_t most) override
    {
        const std::string& answer = m_current < m_answers.size() ? m_answers[m_current] : m_empty;
        if (m_position >= answer.size()) {
            m_receive_error = WSAECONNRESET;
            return 0;
        }
        int32_t n = most < m_piece ? most : m_piece;
        if (size_t(n) > answer.size() - m_position)
            n = int32_t(answer.size() - m_position);
        buffer.append_bytes(answer.data() + m_position, n);
        m_position += size_t(n);
        return n;
    }
    bool send_text(const String&) override { return true; }
    // Called once per connection: the next answer of the script serves it.
    int secure_start(int) override
    {
        ++m_connections;
        m_current = m_connections - 1;
        m_position = 0;
        return 200;
    }

    size_t connections() const { return m_connections; }

private:
    std::vector<std::string> m_answers;
    std::string m_empty;
    size_t m_current = 0;
    size_t m_connections = 0;
    size_t m_position = 0;
    int32_t m_piece;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536)
        return 0;
    if (g_listener < 0)
        listener_open();
    const int32_t piece = 1 + (data[0] & 0x3f) * 97;
    int flags = 0;
    if (data[1] & 1)
        flags |= HTTP_POST;
    if (data[1] & 2)
        flags |= HTTP_NO_TEMPORARY_REDIRECT;
    if (data[1] & 4)
        flags |= HTTP_HEAD;
    if (data[1] & 8)
        flags |= HTTP_FINAL_ADDRESS;
    const bool secure = (data[1] & 16) != 0;
    const std::string script(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<std::string> answers;
    for (size_t start = 0;;) {
        const size_t at = script.find("\n--\n", start);
        answers.push_back(script.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 4;
    }
    IP_Address loopback;
    if (!loopback.parse("127.0.0.1", true))
        std::abort();
    ScriptedRequest request(std::move(answers), piece);
    String output;
    const std::string address
        = std::string(secure ? "https" : "http") + "://fuzz.test:" + std::to_string(g_port) + "/dir/page?q=1";
    const String header = (flags & HTTP_POST) ? String("Content-Length: 1\r\n\r\nx") : String();
    const int result = request.perform(String(address.c_str()), &output, flags, header, &loopback);
    connections_drop();
    if (result < 0 || result > 99999 || request.connections() > 20)
        std::abort();
    if (!(flags & HTTP_FINAL_ADDRESS) && size_t(output.length()) > size)
        std::abort();
    return 0;
}
