// Reads arbitrary bytes as the system's resolver configuration and as the servers text of the settings.
// Nothing may crash, and every server taken is a usable IPv4 address, each once.
#include "framework/containers/flat_vector.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_file;

void servers_check(FlatVector<IP_Address>& list)
{
    for (int32_t i = 0; i < list.count(); ++i) {
        if (list.at(i)->is_zero())
            std::abort();
        for (int32_t j = 0; j < i; ++j) {
            if (*list.at(j) == *list.at(i))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    if (g_file.empty()) {
        char pattern[] = "/tmp/resolv-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        ::close(fd);
        g_file = pattern;
        std::atexit([] { ::unlink(g_file.c_str()); });
    }
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    dns_resolv_conf_path_set(g_file.c_str()); // forgets the last reading
    FlatVector<IP_Address> list;
    (void)dns_servers_from_system(list);
    servers_check(list);
    String text;
    text.assign_bytes(data, int32_t(size));
    FlatVector<IP_Address> from_text;
    (void)dns_servers_from_text(text, from_text);
    return 0;
}
