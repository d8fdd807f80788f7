#include "framework/net/reachable_address.h"

#include <gtest/gtest.h>

namespace reachable_address_test {

namespace {

    IP_Address address_of(const char* text)
    {
        IP_Address address;
        EXPECT_TRUE(address.parse(text, true)) << text;
        return address;
    }

    InterfaceAddress entry(const char* interface, const char* address, bool up = true, bool loopback = false)
    {
        return { interface, address_of(address), up, loopback };
    }

    // A machine with a loopback interface, a wireless one that is down, a wired one and a container bridge.
    LocalNetwork machine(const char* default_route)
    {
        LocalNetwork network;
        network.addresses = {
            entry("lo", "127.0.0.1", true, true),
            entry("wlan0", "192.168.7.30", false),
            entry("docker0", "172.17.0.1"),
            entry("eth0", "10.1.2.3"),
        };
        network.default_route_interface = default_route;
        return network;
    }

} // namespace

TEST(ReachableAddress, ChoosesAnAddressOtherMachinesReach)
{
    LocalNetwork lone;
    lone.addresses = { entry("lo", "127.0.0.1", true, true), entry("lo", "10.9.9.9", true, true) };
    LocalNetwork down;
    down.addresses = { entry("lo", "127.0.0.1", true, true), entry("eth0", "10.1.2.3", false) };
    down.default_route_interface = "eth0";
    const struct {
        const char* host;
        LocalNetwork network;
        const char* expected;
    } cases[] = {
        // The host name's own address, when other machines reach it.
        { "192.168.1.20", machine("eth0"), "192.168.1.20" },
        // Debian's 127.0.1.1: the interface of the default route, though another comes first.
        { "127.0.1.1", machine("eth0"), "10.1.2.3" },
        // The host name unknown: likewise.
        { "0.0.0.0", machine("eth0"), "10.1.2.3" },
        // No default route: the first interface that is up and no loopback one.
        { "127.0.1.1", machine(""), "172.17.0.1" },
        // A default route through an interface without an address of its own (a tunnel).
        { "127.0.1.1", machine("tun0"), "172.17.0.1" },
        // Only the loopback interface, whatever its addresses, or only interfaces that are down.
        { "127.0.1.1", lone, "127.0.1.1" },
        { "127.0.1.1", down, "127.0.1.1" },
        { "0.0.0.0", lone, "0.0.0.0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " -> " + c.expected);
        IP_Address host;
        host.parse(c.host, true);
        IP_Address expected;
        expected.parse(c.expected, true);
        EXPECT_EQ(reachable_address_choose(host, c.network), expected);
    }
}

} // namespace reachable_address_test
