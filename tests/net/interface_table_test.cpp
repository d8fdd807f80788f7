#include "framework/net/interface_table.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>

#include <string>

#include <gtest/gtest.h>

TEST(InterfaceTable, ListsThisMachinesInterfacesInParallel)
{
    SNMP_InterfaceTable& table = interface_table();
    ASSERT_TRUE(table.load());
    Deque<IP_Address> addresses;
    Deque<String> descriptions, physical;
    ASSERT_TRUE(table.interfaces_get(addresses));
    ASSERT_TRUE(table.descriptions_get(descriptions));
    ASSERT_TRUE(table.physical_addresses_get(physical));
    const int32_t count = table.interface_count_get();
    ASSERT_GT(count, 0);
    EXPECT_EQ(addresses.count(), count);
    EXPECT_EQ(descriptions.count(), count);
    EXPECT_EQ(physical.count(), count);
    bool loopback_seen = false;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = descriptions.at(i)->data();
        const std::string mac = physical.at(i)->data();
        SCOPED_TRACE(name);
        if (name == "lo") {
            loopback_seen = true;
            EXPECT_TRUE(addresses.at(i)->equals(127, 0, 0, 1));
            EXPECT_EQ(mac, "");
        } else if (!mac.empty()) {
            EXPECT_EQ(mac.find_first_not_of("0123456789ABCDEF"), std::string::npos);
            EXPECT_EQ(mac.size() % 2, 0u);
        }
    }
    EXPECT_TRUE(loopback_seen);
}

TEST(InterfaceTable, EveryByteOfAPhysicalAddressIsKept)
{
    // Each interface's physical address has 2 digits per byte the system reports, also a last byte 00.
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    Deque<String> descriptions, physical;
    interface_table().descriptions_get(descriptions);
    interface_table().physical_addresses_get(physical);
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_hatype == ARPHRD_LOOPBACK)
            continue;
        for (int32_t i = 0; i < descriptions.count(); ++i) {
            if (std::string(descriptions.at(i)->data()) == entry->ifa_name) {
                EXPECT_EQ(physical.at(i)->length(), 2 * link->sll_halen) << entry->ifa_name;
            }
        }
    }
    ::freeifaddrs(list);
}

TEST(InterfaceTable, AnAddressEndingInZeroKeepsAllSixBytes)
{
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x00};
    EXPECT_EQ(std::string(physical_address_text(mac, 6).data()), "001A2B3C4D00");
    EXPECT_EQ(physical_address_text(mac, 0).length(), 0);
}
