/*
 * Turns SNMP values into Var values and keeps a sorted table of bindings that answers GETNEXT.
 * snmp_interfaces_fill rebuilds such a table from interface rows; next_get then walks it, the
 * caller passing back the name of each binding it got to reach the one after. A binding fetched
 * this way can go through snmp_value_to_var, where the type field decides which member is read.
 */
#include "framework/net/snmp_mib_view.h"

#include "framework/core/var.h"

bool snmp_value_to_var(const SNMP_VarBind& binding, Var& out)
{
    switch (binding.type) {
    case SNMP_TYPE_INTEGER:
        out.set_int(int32_t(binding.number));
        return true;
    case SNMP_TYPE_COUNTER32:
    case SNMP_TYPE_GAUGE32:
    case SNMP_TYPE_TIME_TICKS:
    case SNMP_TYPE_UNSIGNED32:
        out.set_uint(uint32_t(binding.number));
        return true;
    case SNMP_TYPE_COUNTER64:
        out.set_uint64(uint64_t(binding.number));
        return true;
    case SNMP_TYPE_OCTET_STRING: {
        size_t length = binding.bytes.size();
        // At most one zero goes: "eth0" followed by a zero byte gives 4 bytes, and a lone zero
        // byte gives an empty value.
        if (length > 0 && binding.bytes[length - 1] == 0)
            --length;
        out.set_bytes(binding.bytes.data(), int32_t(length));
        return true;
    }
    case SNMP_TYPE_BIT_STRING:
    case SNMP_TYPE_SEQUENCE:
    case SNMP_TYPE_OPAQUE:
        out.set_bytes(binding.bytes.data(), int32_t(binding.bytes.size()));
        return true;
    case SNMP_TYPE_OBJECT_ID:
        out.set_string(binding.object_id.text_get());
        return true;
    case SNMP_TYPE_IP_ADDRESS: {
        if (binding.bytes.size() != 4)
            return false;
        const auto* b = reinterpret_cast<const uint8_t*>(binding.bytes.data());
        out.set_ip_address(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
        return true;
    }
    default:
        return false;
    }
}

bool SNMP_TableView::next_get(const SNMP_ObjectId& name, SNMP_VarBind& out) const
{
    // upper_bound finds the first key strictly greater than name, so a returned name leads on to
    // the next one. The name itself need not be in the table.
    const auto next = m_bindings.upper_bound(name);
    if (next == m_bindings.end())
        return false;
    out = next->second;
    return true;
}

namespace {

SNMP_VarBind integer_binding(SNMP_ObjectId name, int64_t value)
{
    SNMP_VarBind binding;
    binding.name = std::move(name);
    binding.type = SNMP_TYPE_INTEGER;
    binding.number = value;
    return binding;
}

SNMP_VarBind bytes_binding(SNMP_ObjectId name, uint8_t type, std::string bytes)
{
    SNMP_VarBind binding;
    binding.name = std::move(name);
    binding.type = type;
    binding.bytes = std::move(bytes);
    return binding;
}

} // namespace

void snmp_interfaces_fill(SNMP_TableView& view, const std::vector<SNMP_InterfaceRow>& rows)
{
    using namespace snmp_mib2;
    view.clear();
    view.binding_set(integer_binding(IF_NUMBER.appended({ 0 }), int64_t(rows.size())));
    // emplace leaves an existing entry alone, which is how the first row to show an address keeps
    // it.
    std::map<SNMP_ObjectId, uint32_t> address_owner;
    for (const SNMP_InterfaceRow& row : rows) {
        view.binding_set(integer_binding(IF_INDEX.appended({ row.index }), row.index));
        view.binding_set(
            bytes_binding(IF_DESCR.appended({ row.index }), SNMP_TYPE_OCTET_STRING, row.description));
        view.binding_set(
            bytes_binding(IF_PHYS_ADDRESS.appended({ row.index }), SNMP_TYPE_OCTET_STRING, row.physical));
        for (const auto& a : row.addresses)
            address_owner.emplace(SNMP_ObjectId { a[0], a[1], a[2], a[3] }, row.index);
    }
    for (const auto& [address, index] : address_owner) {
        SNMP_ObjectId entry = IP_AD_ENT_ADDR;
        SNMP_ObjectId owner = IP_AD_ENT_IF_INDEX;
        std::string bytes;
        // The components came from uint8_t values, so the cast to char loses nothing, and the four
        // of them make the four bytes an IpAddress needs.
        for (uint32_t component : address.components()) {
            entry.append(component);
            owner.append(component);
            bytes.push_back(char(component));
        }
        view.binding_set(bytes_binding(std::move(entry), SNMP_TYPE_IP_ADDRESS, std::move(bytes)));
        view.binding_set(integer_binding(std::move(owner), index));
    }
}
