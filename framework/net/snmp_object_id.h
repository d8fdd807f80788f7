#pragma once

#include "framework/core/string.h"

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <vector>

// An SNMP object identifier: its components as unsigned 32-bit numbers. Identifiers order
// lexicographically by component, a prefix before everything under it, which is the order in which
// GETNEXT hands out a view's names.
class SNMP_ObjectId {
public:
    // More components than any agent accepts in a name.
    static constexpr int32_t MAX_COMPONENTS = 128;

    SNMP_ObjectId() = default;
    SNMP_ObjectId(std::initializer_list<uint32_t> components)
        : m_components(components)
    {
    }

    int32_t length() const { return int32_t(m_components.size()); }
    bool is_empty() const { return m_components.empty(); }
    const std::vector<uint32_t>& components() const { return m_components; }
    // True when this identifier is root or lies under it.
    bool starts_with(const SNMP_ObjectId& root) const;
    // "%u" per component, '.' between ("1.3.6.1.2.1.2.1"); empty for an empty identifier.
    String text_get() const;

    void append(uint32_t component) { m_components.push_back(component); }
    // A copy with the components added at the end.
    SNMP_ObjectId appended(std::initializer_list<uint32_t> components) const;
    // Reads dotted decimal text: one or more numbers of 0..4294967295 with single dots between, nothing
    // else, at most MAX_COMPONENTS. On failure the identifier is left unchanged.
    [[nodiscard]] bool parse(const char* text);

    bool operator==(const SNMP_ObjectId& other) const = default;
    std::strong_ordering operator<=>(const SNMP_ObjectId& other) const
    {
        return m_components <=> other.m_components;
    }

private:
    std::vector<uint32_t> m_components;
};
