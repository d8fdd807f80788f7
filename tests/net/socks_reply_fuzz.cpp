// Feeds arbitrary bytes as everything a SOCKS5 proxy answers during a negotiation, with and without a
// user name. Nothing may crash, and a failure must always leave a message.
#include "framework/net/socks_proxy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzChannel final : public SocksChannel {
public:
    FuzzChannel(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool send(const void*, int32_t length) override { return length > 0; }
    bool receive_exact(void* buffer, int32_t length) override
    {
        if (length < 0 || m_position + size_t(length) > m_size)
            return false;
        std::memcpy(buffer, m_data + m_position, size_t(length));
        m_position += size_t(length);
        return true;
    }
    int error_code() override { return 10054; }
    String error_description() override { return String("closed"); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    SOCKS_Proxy proxy;
    proxy.version = 5;
    proxy.destination_port = 443;
    // The first byte chooses the destination form and whether a user name is sent.
    proxy.destination_host = (data[0] & 1) ? "10.1.2.3" : "host.example";
    if (data[0] & 2) {
        proxy.user_name = "user";
        proxy.password = "secret";
    }
    FuzzChannel channel(data + 1, size - 1);
    String message;
    if (!socks5_negotiate(proxy, channel, message) && message.is_empty())
        abort();
    return 0;
}
