#include "framework/net/external_ip.h"
#include "framework/net/net_clock.h"
#include "framework/os/window/clock.h"
#include "tests/net/smtp_fed_session.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes as the server's side of a greeting and a hello, cut into segments at the positions that the
// first byte chooses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = size_t(data[0] % 17) + 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The reader's pauses between segments move a virtual clock instead of sleeping.
    static os::VirtualClock clock;
    net_clock_install(&clock);
    external_ip_cache().fetch_failed = true; // never the echo page on the Internet
    FedSession session;
    session.socket.timeout = 40;
    for (size_t i = 0; i < text.size(); i += step)
        session.segments.push_back(text.substr(i, step));
    String reply;
    (void)session.reply_read(&reply);
    String log;
    (void)session.hello(&log, "peer.example");
    (void)session.extension_has("auth");
    (void)session.auth_method_advertised("PLAIN");
    return 0;
}
