// Arbitrary bytes as a remote-control connection brings them: cut into segments of varying sizes, fed
// to the frame reader, and the message run through everything that reads it. Nothing may crash, the
// message never holds the suffix, and the volume stays in its range.
#include "app/remote/remote_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    // The first byte chooses the segment size, so splits inside the prefix and suffix are tried.
    const size_t segment = size_t(data[0] % 64) + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    RemoteFrameReader reader;
    for (size_t at = 0; at < bytes.size() && !reader.is_complete(); at += segment)
        if (!reader.feed(bytes.substr(at, segment)))
            std::abort();
    const std::string message = reader.message_get();
    if (!reader.is_complete() && !message.empty())
        std::abort();
    if (message.find(REMOTE_SUFFIX) != std::string::npos)
        std::abort();
    remote_query_get(message);
    RemoteRequest request = remote_request_parse(message);
    int32_t volume = remote_volume_parse(request.argument);
    if (volume < 0 || volume > 65535)
        std::abort();
    RemoteKeystrokes keys = remote_keystroke_argument_parse(request.argument);
    if (keys.keys.find('\n') != std::string::npos || keys.window.find('\n') != std::string::npos)
        std::abort();
    remote_hello_reply_parse(bytes);
    remote_volume_reply_parse(bytes);
    return 0;
}
