/*
 * Compares, prints, extends and parses object identifiers, working on one vector of 32-bit
 * components.
 */
#include "framework/net/snmp_object_id.h"

#include <algorithm>
#include <cstdio>

bool SNMP_ObjectId::starts_with(const SNMP_ObjectId& root) const
{
    // The size test must come first: std::equal reads as many components here as root has.
    return root.m_components.size() <= m_components.size()
        && std::equal(root.m_components.begin(), root.m_components.end(), m_components.begin());
}

String SNMP_ObjectId::text_get() const
{
    String out;
    // The longest piece, ".4294967295", takes 11 characters and a terminating zero.
    char number[16];
    for (size_t i = 0; i < m_components.size(); ++i) {
        const int written = std::snprintf(number, sizeof number, i ? ".%u" : "%u", unsigned(m_components[i]));
        out.append_bytes(number, written);
    }
    return out;
}

SNMP_ObjectId SNMP_ObjectId::appended(std::initializer_list<uint32_t> components) const
{
    SNMP_ObjectId copy = *this;
    copy.m_components.insert(copy.m_components.end(), components);
    return copy;
}

bool SNMP_ObjectId::parse(const char* text)
{
    if (!text)
        return false;
    std::vector<uint32_t> components;
    const char* cursor = text;
    for (;;) {
        // Demanding a digit at the start of each number rejects an empty text, "1..3" and a
        // trailing dot.
        if (*cursor < '0' || *cursor > '9' || int32_t(components.size()) == MAX_COMPONENTS)
            return false;
        uint64_t value = 0;
        while (*cursor >= '0' && *cursor <= '9') {
            value = value * 10 + uint64_t(*cursor++ - '0');
            // Tested after each digit, so value never grows far enough to overflow its 64 bits.
            if (value > UINT32_MAX)
                return false;
        }
        components.push_back(uint32_t(value));
        if (*cursor == 0)
            break;
        if (*cursor++ != '.')
            return false;
    }
    m_components = std::move(components);
    return true;
}
