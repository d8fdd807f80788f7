#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/core/var.h"
#include "framework/net/ip_address.h"
#include "framework/net/snmp_mib_view.h"

#include <cstdint>
#include <memory>

// The machine's network interfaces as the MIB-II interface and address tables show them, read by
// walking a MIB view with GETNEXT. The system's view is made from getifaddrs each time a walk starts
// (names, IPv4 addresses, physical addresses from the AF_PACKET entries, ordered by interface index);
// another view can be given, which the table borrows. The three *_get lists are parallel: entry i of each
// belongs to the i-th interface of the interface table. One global object serves the process
// (interface_table()), from the main thread.
class SNMP_InterfaceTable {
public:
    // Reads the system's interfaces.
    SNMP_InterfaceTable();
    // Reads view, which must outlive the table.
    explicit SNMP_InterfaceTable(SNMP_MibView& view);
    SNMP_InterfaceTable(const SNMP_InterfaceTable&) = delete;
    SNMP_InterfaceTable& operator=(const SNMP_InterfaceTable&) = delete;
    ~SNMP_InterfaceTable();

    // True when the view can be read.
    bool load();
    void unload() { }

    // One address per interface, 0.0.0.0 for an interface without IPv4 (the first of the address table
    // for one with several); false when the address table is empty.
    bool interfaces_get(Deque<IP_Address>& list);
    // The interface descriptions, each cut before its first two consecutive blanks.
    bool descriptions_get(Deque<String>& list);
    // Upper-case hexadecimal, two digits per byte, no separators; all bytes are kept (a 6-byte address is
    // always 12 digits, also when it ends in 00). The loopback interface has none (an empty text).
    bool physical_addresses_get(Deque<String>& list);
    // ifNumber, or 0 when it cannot be read.
    int32_t interface_count_get();

    // Every value under root, in identifier order, converted by its type (snmp_value_to_var); values of
    // other types are skipped. True when at least one value was added.
    bool walk(Deque<Var>& list, const SNMP_ObjectId& root);
    bool walk_ints(Deque<int32_t>& list, const SNMP_ObjectId& root);
    // The values as addresses, the most significant byte of each number being the first address byte.
    bool walk_addresses(Deque<IP_Address>& list, const SNMP_ObjectId& root);
    bool walk_texts(Deque<String>& list, const SNMP_ObjectId& root);
    // The first value under root as an int, or fallback when there is none.
    int32_t value_int_get(const SNMP_ObjectId& root, int32_t fallback);
    // The bindings under root as the view answers them, unconverted.
    bool walk_bindings(std::vector<SNMP_VarBind>& list, const SNMP_ObjectId& root);

private:
    std::unique_ptr<SNMP_MibView> m_own_view;
    SNMP_MibView* m_view = nullptr;
};

SNMP_InterfaceTable& interface_table();
// A physical address as the table writes it: every byte, two upper-case hexadecimal digits each.
String physical_address_text(const uint8_t* bytes, int32_t length);
