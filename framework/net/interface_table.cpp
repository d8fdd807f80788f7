#include "framework/net/interface_table.h"

#include <cstring>
#include <map>
#include <string>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

struct InterfaceRow {
    std::string name;
    bool has_address = false;
    uint32_t address = 0; // network byte order
    std::string physical;
};

// The interfaces keyed by their system index.
bool rows_read(std::map<unsigned, InterfaceRow>& rows)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name)
            continue;
        const unsigned index = ::if_nametoindex(entry->ifa_name);
        InterfaceRow& row = rows[index];
        row.name = entry->ifa_name;
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET && !row.has_address) {
            row.has_address = true;
            row.address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<sockaddr_ll*>(entry->ifa_addr);
            row.physical.clear();
            if (link->sll_hatype == ARPHRD_LOOPBACK)
                continue;
            const String text = physical_address_text(link->sll_addr, link->sll_halen < 8 ? link->sll_halen : 8);
            row.physical.assign(text.data(), size_t(text.length()));
        }
    }
    ::freeifaddrs(list);
    return true;
}

} // namespace

bool SNMP_InterfaceTable::load()
{
    std::map<unsigned, InterfaceRow> rows;
    return rows_read(rows);
}

bool SNMP_InterfaceTable::interfaces_get(Deque<IP_Address>& list)
{
    std::map<unsigned, InterfaceRow> rows;
    if (!rows_read(rows))
        return false;
    bool any = false;
    for (const auto& [index, row] : rows) {
        IP_Address address;
        if (row.has_address) {
            const auto* b = reinterpret_cast<const uint8_t*>(&row.address);
            address.bytes_set(b[0], b[1], b[2], b[3]);
            any = true;
        }
        list.add(address);
    }
    return any;
}

bool SNMP_InterfaceTable::descriptions_get(Deque<String>& list)
{
    std::map<unsigned, InterfaceRow> rows;
    if (!rows_read(rows))
        return false;
    for (const auto& [index, row] : rows)
        list.add(String(row.name.c_str()));
    return !rows.empty();
}

bool SNMP_InterfaceTable::physical_addresses_get(Deque<String>& list)
{
    std::map<unsigned, InterfaceRow> rows;
    if (!rows_read(rows))
        return false;
    for (const auto& [index, row] : rows)
        list.add(String(row.physical.c_str()));
    return !rows.empty();
}

int32_t SNMP_InterfaceTable::interface_count_get()
{
    std::map<unsigned, InterfaceRow> rows;
    return rows_read(rows) ? int32_t(rows.size()) : 0;
}

String physical_address_text(const uint8_t* bytes, int32_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    String out;
    for (int32_t i = 0; i < length; ++i) {
        const char pair[2] = {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
        out.append_bytes(pair, 2);
    }
    return out;
}

SNMP_InterfaceTable& interface_table()
{
    static SNMP_InterfaceTable table;
    return table;
}
