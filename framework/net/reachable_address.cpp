/*
 * Picks the IPv4 address a server should give its clients. local_network_read takes a snapshot of
 * the interfaces and of the default route, and reachable_address_choose, which asks the system
 * nothing itself, picks from that snapshot and the host name's address. The default route's
 * interface is preferred to the others, since it is the one that leads out of the local network.
 */
#include "framework/net/reachable_address.h"

#include "framework/net/network_startup.h"

#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <limits>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// An address of that interface that other machines may reach; 0.0.0.0 when it has none.
IP_Address interface_address_first(const LocalNetwork& network, const std::string& interface)
{
    for (const InterfaceAddress& entry : network.addresses)
        if (entry.up && entry.interface == interface && !entry.address.is_zero()
            && !ip_address_is_loopback(entry.address))
            return entry.address;
    return IP_Address();
}

// Picks the interface of the default route with the lowest metric, or an empty name when the table
// can't be opened or has no such route.
std::string default_route_interface_read()
{
    std::string found;
    FILE* table = std::fopen("/proc/net/route", "re");
    if (!table)
        return found;
    char line[512];
    unsigned long lowest = std::numeric_limits<unsigned long>::max();
    // The first line names the columns.
    bool header = true;
    while (std::fgets(line, sizeof line, table)) {
        if (header) {
            header = false;
            continue;
        }
        // One byte more than IFNAMSIZ (16 on Linux), because %16s stores up to 16 characters and
        // then a zero.
        char name[IFNAMSIZ + 1] = {};
        unsigned long destination = 0, gateway = 0, flags = 0, references = 0, use = 0, metric = 0, mask = 0;
        if (std::sscanf(line, "%16s %lx %lx %lx %lu %lu %lu %lx", name, &destination, &gateway, &flags,
                &references, &use, &metric, &mask)
            != 8)
            continue;
        // A default route has destination and mask both zero. With metrics 600 and 100 the second
        // wins in either order; between equal metrics the earlier line stays.
        if (destination != 0 || mask != 0 || !(flags & RTF_UP) || metric >= lowest)
            continue;
        lowest = metric;
        found = name;
    }
    std::fclose(table);
    return found;
}

} // namespace

bool ip_address_is_loopback(const IP_Address& address)
{
    return address.bytes[0] == 127;
}

IP_Address reachable_address_choose(const IP_Address& host_address, const LocalNetwork& network)
{
    if (!host_address.is_zero() && !ip_address_is_loopback(host_address))
        return host_address;
    if (!network.default_route_interface.empty()) {
        const IP_Address routed = interface_address_first(network, network.default_route_interface);
        if (!routed.is_zero())
            return routed;
    }
    for (const InterfaceAddress& entry : network.addresses)
        if (entry.up && !entry.loopback && !entry.address.is_zero() && !ip_address_is_loopback(entry.address))
            return entry.address;
    return host_address;
}

LocalNetwork local_network_read()
{
    LocalNetwork network;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            // ifa_addr may be null for an interface without an address, so it is tested before its
            // family is read.
            if (!entry->ifa_name || !entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            InterfaceAddress item;
            // An address with a label of its own ("eth0:1") belongs to the interface before the colon.
            item.interface = entry->ifa_name;
            item.interface = item.interface.substr(0, item.interface.find(':'));
            // sin_addr is in network byte order, so bytes[0] is the first number of the address,
            // the one ip_address_is_loopback tests.
            std::memcpy(
                item.address.bytes, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, 4);
            item.up = (entry->ifa_flags & IFF_UP) != 0;
            item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            network.addresses.push_back(std::move(item));
        }
        ::freeifaddrs(list);
    }
    network.default_route_interface = default_route_interface_read();
    return network;
}

IP_Address reachable_ip_address_get()
{
    (void)local_ip_address_refresh();
    IP_Address host_address;
    local_ip_address_get(host_address);
    return reachable_address_choose(host_address, local_network_read());
}
