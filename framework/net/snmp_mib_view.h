#pragma once

#include "framework/net/snmp_object_id.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Var;

// ASN.1 and SNMP value types of a variable binding.
enum SNMP_Type : uint8_t {
    SNMP_TYPE_INTEGER = 2,
    SNMP_TYPE_BIT_STRING = 3,
    SNMP_TYPE_OCTET_STRING = 4,
    SNMP_TYPE_NULL = 5,
    SNMP_TYPE_OBJECT_ID = 6,
    SNMP_TYPE_SEQUENCE = 48,
    SNMP_TYPE_IP_ADDRESS = 64,
    SNMP_TYPE_COUNTER32 = 65,
    SNMP_TYPE_GAUGE32 = 66,
    SNMP_TYPE_TIME_TICKS = 67,
    SNMP_TYPE_OPAQUE = 68,
    SNMP_TYPE_COUNTER64 = 70,
    SNMP_TYPE_UNSIGNED32 = 71,
};

// One name and its value as an agent answers it. Which member holds the value depends on type: number for
// the integer types and Counter64 (its 64 bits), bytes for the string types and IpAddress (four bytes, in
// address order), object_id for OBJECT IDENTIFIER.
struct SNMP_VarBind {
    SNMP_ObjectId name;
    uint8_t type = SNMP_TYPE_NULL;
    int64_t number = 0;
    std::string bytes;
    SNMP_ObjectId object_id;
};

// Converts a value to a Var by its type: the 32-bit integer types to an int (INTEGER) or an unsigned
// int, Counter64 to an unsigned 64-bit number, the string types to bytes (an OCTET STRING without one
// trailing zero byte, which agents append to texts), an OBJECT IDENTIFIER to its dotted text and an
// IpAddress to an address kind (the first address byte most significant). False for NULL, an unknown
// type or an IpAddress that is not four bytes long; out is then unchanged.
[[nodiscard]] bool snmp_value_to_var(const SNMP_VarBind& binding, Var& out);

// A MIB view that answers GETNEXT: the first name after a given one, in identifier order.
class SNMP_MibView {
public:
    virtual ~SNMP_MibView() = default;

    // Brings the view up to date before a walk; false when the view cannot be read.
    [[nodiscard]] virtual bool refresh() { return true; }
    // The binding whose name follows name; false at the end of the view.
    [[nodiscard]] virtual bool next_get(const SNMP_ObjectId& name, SNMP_VarBind& out) const = 0;
};

// A view held in memory: a sorted table of bindings.
class SNMP_TableView : public SNMP_MibView {
public:
    bool next_get(const SNMP_ObjectId& name, SNMP_VarBind& out) const override;

    void clear() { m_bindings.clear(); }
    // Adds the binding, or replaces the one of the same name.
    void binding_set(const SNMP_VarBind& binding) { m_bindings[binding.name] = binding; }
    void binding_remove(const SNMP_ObjectId& name) { m_bindings.erase(name); }

private:
    std::map<SNMP_ObjectId, SNMP_VarBind> m_bindings;
};

// One network interface as the interface and address tables show it.
struct SNMP_InterfaceRow {
    uint32_t index = 0; // the system's interface index, never 0
    std::string description; // the interface's name
    std::string physical; // the link-layer address bytes; empty for none
    std::vector<std::array<uint8_t, 4>> addresses; // its IPv4 addresses, first byte first
};

// The MIB-II objects this view serves.
namespace snmp_mib2 {
inline const SNMP_ObjectId IF_NUMBER = { 1, 3, 6, 1, 2, 1, 2, 1 };
inline const SNMP_ObjectId IF_INDEX = { 1, 3, 6, 1, 2, 1, 2, 2, 1, 1 };
inline const SNMP_ObjectId IF_DESCR = { 1, 3, 6, 1, 2, 1, 2, 2, 1, 2 };
inline const SNMP_ObjectId IF_PHYS_ADDRESS = { 1, 3, 6, 1, 2, 1, 2, 2, 1, 6 };
inline const SNMP_ObjectId IP_AD_ENT_ADDR = { 1, 3, 6, 1, 2, 1, 4, 20, 1, 1 };
inline const SNMP_ObjectId IP_AD_ENT_IF_INDEX = { 1, 3, 6, 1, 2, 1, 4, 20, 1, 2 };
} // namespace snmp_mib2

// Fills view with the interface table (ifNumber; ifIndex, ifDescr and ifPhysAddress under each row's
// index) and the address table (ipAdEntAddr and ipAdEntIfIndex under each address) of the rows. An
// address shown by two rows belongs to the first of them.
void snmp_interfaces_fill(SNMP_TableView& view, const std::vector<SNMP_InterfaceRow>& rows);
