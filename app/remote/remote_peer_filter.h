#pragma once

#include "framework/net/ip_address.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which machines may talk to the remote-control server. The protocol has no login of its own, so the
// server takes connections only from the networks listed here and closes any other before it reads a
// byte. The setting is a list of IPv4 networks ("192.168.1.0/24", or a bare address for one machine)
// separated by commas, semicolons or blanks; an empty setting means this machine's own networks: the
// loopback network and the subnet of every IPv4 address of its network interfaces (none wider than a /8).
class RemotePeerFilter {
public:
    struct Network {
        uint32_t address = 0; // host byte order, already masked
        uint32_t mask = 0;
    };

    // Reads the setting; false, with the filter then allowing nobody, when an entry is not a network.
    [[nodiscard]] bool load(std::string_view setting);
    bool allows(const IP_Address& peer) const;
    const std::vector<Network>& networks_get() const { return m_networks; }
    // "a.b.c.d/n" of each network, separated by ", ".
    std::string text_get() const;

    // The loopback network and the subnets of this machine's interfaces (getifaddrs).
    static std::vector<Network> own_networks_get();
    // The same from the interfaces' addresses and masks: the loopback network, then each interface's
    // subnet unless its prefix is shorter than OWN_NETWORK_BITS_LEAST.
    static std::vector<Network> own_networks_of(const std::vector<Network>& interfaces);

    // The shortest prefix of an interface whose subnet joins the default list. A /8 is the widest
    // network one organisation is given (10.0.0.0/8 is the largest private one); a prefix shorter than
    // that spans several such networks and is no local network at all: an interface set up with /0 or /1
    // would open the server to every address of the Internet.
    static constexpr int OWN_NETWORK_BITS_LEAST = 8;

private:
    std::vector<Network> m_networks;
};
