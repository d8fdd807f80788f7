#pragma once

#include <cstdint>

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/net/ip_address.h"

// The machine's network interfaces, read from getifaddrs: for each interface (in the order of their
// system index) its first IPv4 address, its description (the interface name) and its physical address
// (from the AF_PACKET entry). The three lists are parallel: entry i of each belongs to the i-th
// interface. One global object serves the process (interface_table()); it keeps nothing between calls,
// so each query reads the system's current table.
class SNMP_InterfaceTable {
public:
    SNMP_InterfaceTable() = default;

    // True when the system's table can be read.
    bool load();
    void unload() {}
    // One address per interface, 0.0.0.0 for an interface without IPv4; false when no interface has one.
    bool interfaces_get(Deque<IP_Address>& list);
    bool descriptions_get(Deque<String>& list);
    // Upper-case hexadecimal, two digits per byte, no separators; all bytes are kept (a 6-byte address is
    // always 12 digits, also when it ends in 00). The loopback interface has none (an empty text).
    bool physical_addresses_get(Deque<String>& list);
    int32_t interface_count_get();
};

SNMP_InterfaceTable& interface_table();
// A physical address as the table writes it: every byte, two upper-case hexadecimal digits each.
String physical_address_text(const uint8_t* bytes, int32_t length);
