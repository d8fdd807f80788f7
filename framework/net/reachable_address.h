#pragma once

#include "framework/net/ip_address.h"

#include <string>
#include <vector>

// The address other machines reach this one by, for a server that tells its clients where it is. The
// host name's address will not do on its own: many systems map the host name to a loopback address
// (Debian's hosts file gives 127.0.1.1), which only this machine can reach.

// One IPv4 address of a network interface.
struct InterfaceAddress {
    std::string interface; // the interface's name, as the routing table names it ("eth0", not "eth0:1")
    IP_Address address;
    bool up = false;
    bool loopback = false; // a loopback interface (lo), whatever its addresses
};

// What the choice is made from.
struct LocalNetwork {
    std::vector<InterfaceAddress> addresses; // in the system's order
    std::string default_route_interface; // empty when there is no default route
};

// True for 127.0.0.0/8.
bool ip_address_is_loopback(const IP_Address& address);

// The host name's address when it is neither loopback nor 0.0.0.0; else the first address outside
// 127.0.0.0/8 of the interface of the default route when it is up; else the first such address of an
// interface that is up and no loopback one; else the host name's address as it is.
IP_Address reachable_address_choose(const IP_Address& host_address, const LocalNetwork& network);

// The system's interfaces (getifaddrs) and the interface of its default IPv4 route (the one of the
// lowest metric in /proc/net/route).
LocalNetwork local_network_read();

// Looks the host name up again (local_ip_address_refresh) and chooses from the system's interfaces.
IP_Address reachable_ip_address_get();
