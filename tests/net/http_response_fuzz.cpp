// Feeds arbitrary bytes as everything a server answers to one request: status line, headers and a
// length, chunked or close-delimited body, read in pieces whose sizes the first byte chooses. Nothing may
// crash, the result is a status or a client code, and the body stays within what was fed.
#include "framework/net/http_request.h"
#include "framework/net/socket_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzRequest final : public HTTP_Request {
public:
    FuzzRequest(const uint8_t* data, size_t size, int32_t piece)
        : m_data(data)
        , m_size(size)
        , m_piece(piece)
    {
        idle_timeout = 1000;
    }

    int32_t receive_chunk(String& buffer, int32_t most) override
    {
        if (m_position >= m_size) {
            m_receive_error = WSAECONNRESET;
            return 0;
        }
        int32_t n = most < m_piece ? most : m_piece;
        if (size_t(n) > m_size - m_position)
            n = int32_t(m_size - m_position);
        buffer.append_bytes(m_data + m_position, n);
        m_position += size_t(n);
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    int32_t m_piece;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const int32_t piece = 1 + (data[0] & 0x3f) * 97;
    const int flags = (data[0] & 0x80) ? HTTP_HEAD : 0;
    FuzzRequest request(data + 1, size - 1, piece);
    String output;
    const int result = request.response_read(&output, flags);
    if (result < 0 || result > 99999 || size_t(output.length()) > size)
        abort();
    return 0;
}
