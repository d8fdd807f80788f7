/*
 * Lists the machine's interfaces by reading getifaddrs into rows, filling an SNMP view from them
 * and walking that view with GETNEXT. The walks all rest on walk_bindings, which refreshes the
 * view first, so no earlier load() is needed and two walks in a row may see different states of
 * the system. walk converts the bindings to Var values, and the typed walks convert those once
 * more. The list getters pick the MIB column and shape its values.
 */
#include "framework/net/interface_table.h"

#include <algorithm>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>

namespace {

// More values than any interface table holds; a view that goes on longer is broken.
constexpr size_t WALK_VALUES_MAX = 65536;

// The system's interfaces, in the order of their system index.
bool rows_read(std::vector<SNMP_InterfaceRow>& out)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    // Keyed by system index, so the several entries getifaddrs gives for one interface (one per
    // address) gather in one row and the rows come out in ascending index order.
    std::map<unsigned, SNMP_InterfaceRow> rows;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name)
            continue;
        const unsigned index = ::if_nametoindex(entry->ifa_name);
        // Index 0 means the system knows no such interface, for instance one removed since the
        // list was taken.
        if (index == 0)
            continue;
        SNMP_InterfaceRow& row = rows[index];
        // A row just made by the map has index 0, which no stored row keeps, so this block runs
        // once per interface.
        if (row.index == 0) {
            row.index = index;
            row.description = entry->ifa_name;
        }
        // An entry without an address has already made its row, so the interface is still listed.
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            // sin_addr is in network byte order, so its bytes in memory are already the address
            // parts from first to last.
            const auto* b = reinterpret_cast<const uint8_t*>(
                &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr);
            row.addresses.push_back({ b[0], b[1], b[2], b[3] });
        } else if (entry->ifa_addr->sa_family == AF_PACKET) {
            // The link-layer entry carries the interface's own name (an address entry may carry an
            // alias such as "eth0:1").
            const auto* link = reinterpret_cast<sockaddr_ll*>(entry->ifa_addr);
            row.description = entry->ifa_name;
            row.physical.clear();
            // sll_addr has room for 8 bytes while sll_halen may name a longer address, hence the
            // cap. Loopback keeps the empty text set just above.
            if (link->sll_hatype != ARPHRD_LOOPBACK)
                row.physical.assign(
                    reinterpret_cast<const char*>(link->sll_addr), link->sll_halen < 8 ? link->sll_halen : 8);
        }
    }
    ::freeifaddrs(list);
    out.clear();
    for (auto& [index, row] : rows)
        out.push_back(std::move(row));
    return true;
}

// The system's interface and address tables, read again at each walk.
class SystemInterfaceView : public SNMP_TableView {
public:
    bool refresh() override
    {
        std::vector<SNMP_InterfaceRow> rows;
        if (!rows_read(rows)) {
            // The rows of an earlier read are dropped too, so a failed refresh does not leave old
            // interfaces to be walked.
            clear();
            return false;
        }
        snmp_interfaces_fill(*this, rows);
        return true;
    }
};

} // namespace

// m_view is initialized from m_own_view, which works because the header declares m_own_view first;
// swapping the two members would read the pointer before it is set.
SNMP_InterfaceTable::SNMP_InterfaceTable()
    : m_own_view(std::make_unique<SystemInterfaceView>())
    , m_view(m_own_view.get())
{
}

// m_own_view stays null here, so the destructor leaves the given view alone.
SNMP_InterfaceTable::SNMP_InterfaceTable(SNMP_MibView& view)
    : m_view(&view)
{
}

SNMP_InterfaceTable::~SNMP_InterfaceTable() = default;

bool SNMP_InterfaceTable::load()
{
    return m_view->refresh();
}

// Appends to list and keeps what it already held; the result tells whether this walk added
// something. Each answer's name becomes the next question, starting from root itself, until the
// answers leave root's subtree.
bool SNMP_InterfaceTable::walk_bindings(std::vector<SNMP_VarBind>& list, const SNMP_ObjectId& root)
{
    if (!m_view->refresh())
        return false;
    const size_t old_count = list.size();
    SNMP_ObjectId name = root;
    SNMP_VarBind binding;
    while (list.size() - old_count < WALK_VALUES_MAX && m_view->next_get(name, binding)) {
        // A name that does not move forward would ask the same question again forever.
        if (binding.type == SNMP_TYPE_NULL || !binding.name.starts_with(root) || binding.name <= name)
            break;
        // The name is copied before the binding is moved into the list; the other way round the
        // next question would start from a moved-from name.
        name = binding.name;
        list.push_back(std::move(binding));
    }
    return list.size() > old_count;
}

bool SNMP_InterfaceTable::walk(Deque<Var>& list, const SNMP_ObjectId& root)
{
    std::vector<SNMP_VarBind> bindings;
    // The result can be ignored: a failed walk leaves bindings empty, and the loop then reports
    // false.
    walk_bindings(bindings, root);
    bool any = false;
    Var value;
    for (const SNMP_VarBind& binding : bindings) {
        if (snmp_value_to_var(binding, value)) {
            list.add(value);
            any = true;
        }
    }
    return any;
}

namespace {

// The values of a walk, each added to list as convert makes it.
template <typename T, typename Convert>
bool walk_converted(SNMP_InterfaceTable& table, Deque<T>& list, const SNMP_ObjectId& root, Convert convert)
{
    Deque<Var> values;
    // list is touched only after the walk has given at least one value.
    if (!table.walk(values, root))
        return false;
    for (int32_t i = 0; i < values.count(); ++i)
        list.add(convert(*values.at(i)));
    return true;
}

} // namespace

bool SNMP_InterfaceTable::walk_ints(Deque<int32_t>& list, const SNMP_ObjectId& root)
{
    return walk_converted(*this, list, root, [](const Var& value) { return value.to_int(); });
}

bool SNMP_InterfaceTable::walk_addresses(Deque<IP_Address>& list, const SNMP_ObjectId& root)
{
    return walk_converted(*this, list, root, [](const Var& value) {
        IP_Address address;
        // The number's top byte becomes the first part: 0xC0A80001 gives 192.168.0.1.
        address.u32_set(value.to_uint());
        return address;
    });
}

bool SNMP_InterfaceTable::walk_texts(Deque<String>& list, const SNMP_ObjectId& root)
{
    return walk_converted(*this, list, root, [](const Var& value) { return value.to_string(); });
}

int32_t SNMP_InterfaceTable::value_int_get(const SNMP_ObjectId& root, int32_t fallback)
{
    Deque<Var> values;
    if (!walk(values, root))
        return fallback;
    // walk returns true only after adding a value, so entry 0 exists here.
    return values.at(0)->to_int();
}

// Joins two columns of the address table (address and owning interface index, matched by position)
// to the interface index column. With owners 1, 2, 2 and interfaces 1, 2, 3, the list gains the
// first address, the second address and an empty one.
bool SNMP_InterfaceTable::interfaces_get(Deque<IP_Address>& list)
{
    Deque<IP_Address> addresses;
    if (!walk_addresses(addresses, snmp_mib2::IP_AD_ENT_ADDR))
        return false;
    Deque<int32_t> address_interfaces, indexes;
    walk_ints(address_interfaces, snmp_mib2::IP_AD_ENT_IF_INDEX);
    walk_ints(indexes, snmp_mib2::IF_INDEX);
    // Bounded by both the indexes read and ifNumber, since each comes from its own walk; an
    // ifNumber that cannot be read counts as 0 and adds no entry.
    const int32_t count = std::min(indexes.count(), interface_count_get());
    for (int32_t i = 0; i < count; ++i) {
        // The entry is added before the search, so an interface without a match still holds its
        // place in the parallel lists.
        IP_Address* added = list.add(IP_Address());
        for (int32_t j = 0; j < address_interfaces.count(); ++j) {
            if (*address_interfaces.at(j) == *indexes.at(i)) {
                // The addresses came from an earlier walk and may be fewer than the owners read
                // after them.
                if (j < addresses.count())
                    *added = *addresses.at(j);
                break;
            }
        }
    }
    return true;
}

bool SNMP_InterfaceTable::descriptions_get(Deque<String>& list)
{
    Deque<String> texts;
    if (!walk_texts(texts, snmp_mib2::IF_DESCR))
        return false;
    for (int32_t i = 0; i < texts.count(); ++i) {
        const std::string_view text(texts.at(i)->data(), size_t(texts.at(i)->length()));
        // Without a double blank, find gives npos and substr keeps the whole text; single blanks
        // stay, so "Intel PRO  rev 2" becomes "Intel PRO".
        const std::string_view kept = text.substr(0, text.find("  "));
        String description;
        description.assign_bytes(kept.data(), int32_t(kept.size()));
        list.add(description);
    }
    return true;
}

bool SNMP_InterfaceTable::physical_addresses_get(Deque<String>& list)
{
    // The addresses are read unconverted: the text rule that drops a trailing zero byte would cut the
    // last byte off an address ending in 00.
    std::vector<SNMP_VarBind> bindings;
    if (!walk_bindings(bindings, snmp_mib2::IF_PHYS_ADDRESS))
        return false;
    for (const SNMP_VarBind& binding : bindings) {
        if (binding.type == SNMP_TYPE_OCTET_STRING)
            list.add(physical_address_text(
                reinterpret_cast<const uint8_t*>(binding.bytes.data()), int32_t(binding.bytes.size())));
    }
    return true;
}

int32_t SNMP_InterfaceTable::interface_count_get()
{
    return value_int_get(snmp_mib2::IF_NUMBER, 0);
}

String physical_address_text(const uint8_t* bytes, int32_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    String out;
    for (int32_t i = 0; i < length; ++i) {
        // High half first: the byte 0x1B gives "1B", and 0x00 gives "00".
        const char pair[2] = { digits[bytes[i] >> 4], digits[bytes[i] & 15] };
        out.append_bytes(pair, 2);
    }
    return out;
}

SNMP_InterfaceTable& interface_table()
{
    // Made on the first call and kept until the process ends; it reads the system's view.
    static SNMP_InterfaceTable table;
    return table;
}
