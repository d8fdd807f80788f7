/*
 * Turns a text setting into a list of masked IPv4 networks and tests peer addresses against that
 * list. load has to run before allows can let a peer through, since both work on m_networks and an
 * empty list matches nobody. Networks are kept in host byte order with the host bits cleared, so a
 * test is one AND and one comparison per network. When the setting names no network, the list is
 * made from the system's interfaces instead.
 */
#include "app/remote/remote_peer_filter.h"

#include <arpa/inet.h>
#include <cstdio>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {

// The two ends are handled apart because shifting a 32-bit value by 32 is undefined. For 24 bits,
// 1 << 8 is 256, less one is 255, and its complement is 0xFFFFFF00.
uint32_t mask_of(int bits)
{
    return bits <= 0 ? 0 : bits >= 32 ? 0xFFFFFFFFu : ~((uint32_t(1) << (32 - bits)) - 1);
}

bool network_parse(std::string_view text, RemotePeerFilter::Network& out)
{
    // Without a slash, substr takes the whole text and the prefix stays 32, a single machine.
    size_t slash = text.find('/');
    std::string address_text(text.substr(0, slash));
    IP_Address address;
    if (!address.parse(address_text.c_str(), true))
        return false;
    int bits = 32;
    if (slash != std::string_view::npos) {
        std::string_view digits = text.substr(slash + 1);
        // At most two digits are taken, so the sum below cannot overflow; "/" with nothing after
        // it is refused.
        if (digits.empty() || digits.size() > 2)
            return false;
        bits = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            bits = bits * 10 + (c - '0');
        }
        if (bits > 32)
            return false;
    }
    out.mask = mask_of(bits);
    out.address = address.u32_get() & out.mask;
    return true;
}

void network_add(std::vector<RemotePeerFilter::Network>& list, RemotePeerFilter::Network network)
{
    for (const RemotePeerFilter::Network& known : list)
        if (known.address == network.address && known.mask == network.mask)
            return;
    list.push_back(network);
}

} // namespace

bool RemotePeerFilter::load(std::string_view setting)
{
    // Cleared before the parsing, while the new entries gather in a local list: a bad entry
    // further on leaves the filter empty rather than half filled.
    m_networks.clear();
    std::vector<Network> networks;
    bool any = false;
    size_t i = 0;
    while (i < setting.size()) {
        char c = setting[i];
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        size_t end = setting.find_first_of(",; \t\r\n", i);
        std::string_view entry
            = setting.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        Network network;
        if (!network_parse(entry, network))
            return false;
        network_add(networks, network);
        any = true;
        i = end == std::string_view::npos ? setting.size() : end;
    }
    // A setting of separators alone counts as empty and gets the machine's own networks too.
    m_networks = any ? networks : own_networks_get();
    return true;
}

bool RemotePeerFilter::allows(const IP_Address& peer) const
{
    const uint32_t address = peer.u32_get();
    for (const Network& network : m_networks)
        if ((address & network.mask) == network.address)
            return true;
    return false;
}

std::string RemotePeerFilter::text_get() const
{
    std::string text;
    for (const Network& network : m_networks) {
        IP_Address address;
        address.u32_set(network.address);
        int bits = 0;
        for (uint32_t m = network.mask; m & 0x80000000u; m <<= 1)
            ++bits;
        char entry[32];
        std::snprintf(entry, sizeof entry, "%u.%u.%u.%u/%d", address.bytes[0], address.bytes[1],
            address.bytes[2], address.bytes[3], bits);
        if (!text.empty())
            text.append(", ");
        text.append(entry);
    }
    return text;
}

std::vector<RemotePeerFilter::Network> RemotePeerFilter::own_networks_of(
    const std::vector<Network>& interfaces)
{
    std::vector<Network> list;
    network_add(list, { 0x7F000000u, 0xFF000000u });
    for (const Network& network : interfaces) {
        // The leading ones of the mask; a mask with a gap counts as wide as its first run.
        int bits = 0;
        for (uint32_t m = network.mask; m & 0x80000000u; m <<= 1)
            ++bits;
        if (bits < OWN_NETWORK_BITS_LEAST)
            continue;
        const uint32_t mask = mask_of(bits);
        network_add(list, { network.address & mask, mask });
    }
    return list;
}

std::vector<RemotePeerFilter::Network> RemotePeerFilter::own_networks_get()
{
    std::vector<Network> interfaces;
    ifaddrs* entries = nullptr;
    // When the call fails, the list stays empty and own_networks_of returns the loopback network
    // alone.
    if (getifaddrs(&entries) == 0) {
        for (ifaddrs* entry = entries; entry; entry = entry->ifa_next) {
            // An interface may have no address at all, and its family has to be known before the
            // cast to sockaddr_in.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
                continue;
            interfaces.push_back(
                { ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr),
                    ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr) });
        }
        freeifaddrs(entries);
    }
    return own_networks_of(interfaces);
}
