/*
 * Checks how SNMP values become Var values and how a table view answers GetNext. Two tests pass
 * hand-built bindings to snmp_value_to_var(), one with types it converts and one with bindings it
 * must refuse. The third fills a view from two interface rows, walks it by feeding each returned
 * name back into next_get(), then asks for single entries to check their types and values.
 */
#include "framework/core/var.h"
#include "framework/net/snmp_mib_view.h"

#include <gtest/gtest.h>
#include <string>

namespace snmp_mib_view_test {

namespace {

    // Sets both value fields; a caller fills the one its type uses and leaves the other at zero or
    // empty. An object identifier has to be added afterwards.
    SNMP_VarBind binding_of(uint8_t type, int64_t number, std::string bytes = {})
    {
        SNMP_VarBind binding;
        binding.type = type;
        binding.number = number;
        binding.bytes = std::move(bytes);
        return binding;
    }

    // Copies by length and not up to the first zero byte, so that zero bytes inside or at the end
    // of the text count in the comparison.
    std::string var_bytes(const Var& value)
    {
        const String text = value.to_string();
        return std::string(text.data(), size_t(text.length()));
    }

} // namespace

TEST(SNMP_MibView, ConvertsValuesByTheirType)
{
    struct Row {
        const char* what;
        SNMP_VarBind binding;
        VarKind kind;
        int64_t number; // for the number kinds
        std::string bytes; // for the string kind
    };
    SNMP_VarBind object_id = binding_of(SNMP_TYPE_OBJECT_ID, 0);
    // The last component is the largest 32-bit number; written as a signed value it would come out
    // as -1.
    object_id.object_id = { 1, 3, 6, 1, 4, 1, 4294967295u };
    const Row rows[] = {
        { "INTEGER", binding_of(SNMP_TYPE_INTEGER, -7), VAR_INT, -7, {} },
        { "Counter32", binding_of(SNMP_TYPE_COUNTER32, 0xFFFFFFFF), VAR_UINT, 0xFFFFFFFF, {} },
        { "Gauge32", binding_of(SNMP_TYPE_GAUGE32, 1000000000), VAR_UINT, 1000000000, {} },
        { "TimeTicks", binding_of(SNMP_TYPE_TIME_TICKS, 360000), VAR_UINT, 360000, {} },
        { "Unsigned32", binding_of(SNMP_TYPE_UNSIGNED32, 71), VAR_UINT, 71, {} },
        { "Counter64", binding_of(SNMP_TYPE_COUNTER64, 0x123456789A), VAR_UINT64, 0x123456789A, {} },
        { "IpAddress", binding_of(SNMP_TYPE_IP_ADDRESS, 0, std::string("\xC0\xA8\x01\x14", 4)),
            VAR_IP_ADDRESS, 0xC0A80114, {} },
        // Agents end texts with a zero byte: one is dropped, a second one stays.
        { "OCTET STRING", binding_of(SNMP_TYPE_OCTET_STRING, 0, std::string("eth0\0\0", 6)), VAR_STRING, 0,
            std::string("eth0\0", 5) },
        { "empty OCTET STRING", binding_of(SNMP_TYPE_OCTET_STRING, 0), VAR_STRING, 0, "" },
        { "BIT STRING", binding_of(SNMP_TYPE_BIT_STRING, 0, std::string("\x80\0", 2)), VAR_STRING, 0,
            std::string("\x80\0", 2) },
        { "SEQUENCE", binding_of(SNMP_TYPE_SEQUENCE, 0, std::string("\x02\x01\0", 3)), VAR_STRING, 0,
            std::string("\x02\x01\0", 3) },
        { "Opaque", binding_of(SNMP_TYPE_OPAQUE, 0, std::string("x\0", 2)), VAR_STRING, 0,
            std::string("x\0", 2) },
        { "OBJECT IDENTIFIER", object_id, VAR_STRING, 0, "1.3.6.1.4.1.4294967295" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Var value;
        // A failed conversion ends the test here, since the checks below would only look at an
        // unset value.
        ASSERT_TRUE(snmp_value_to_var(row.binding, value));
        EXPECT_EQ(value.kind(), row.kind);
        if (row.kind == VAR_STRING)
            EXPECT_EQ(var_bytes(value), row.bytes);
        else
            EXPECT_EQ(value.to_int64(), row.number);
    }
}

TEST(SNMP_MibView, RefusesValuesItCannotConvert)
{
    // A type without a value, an unknown type, and addresses shorter and longer than four bytes.
    const SNMP_VarBind bindings[] = {
        binding_of(SNMP_TYPE_NULL, 0),
        binding_of(99, 5),
        binding_of(SNMP_TYPE_IP_ADDRESS, 0, "\x7F\0\0"),
        binding_of(SNMP_TYPE_IP_ADDRESS, 0, std::string("\x7F\0\0\x01\x01", 5)),
    };
    for (const SNMP_VarBind& binding : bindings) {
        SCOPED_TRACE(int(binding.type));
        // The preset 42 shows that a refusal leaves the target alone, both its kind and its
        // number.
        Var value(int32_t(42));
        EXPECT_FALSE(snmp_value_to_var(binding, value));
        EXPECT_EQ(value.kind(), VAR_INT);
        EXPECT_EQ(value.to_int(), 42);
    }
}

TEST(SNMP_MibView, AnswersGetNextInIdentifierOrder)
{
    SNMP_TableView view;
    std::vector<SNMP_InterfaceRow> rows(2);
    rows[0].index = 1;
    rows[0].description = "lo";
    rows[0].addresses = { { 127, 0, 0, 1 } };
    rows[1].index = 10;
    rows[1].description = "eth0";
    // The explicit length keeps the zero bytes at both ends of this six-byte address.
    rows[1].physical = std::string("\x00\x1A\x2B\x3C\x4D\x00", 6);
    rows[1].addresses = { { 192, 168, 1, 20 }, { 10, 0, 0, 7 }, { 127, 0, 0, 1 } };
    snmp_interfaces_fill(view, rows);

    // Walking from the top of MIB-II visits every name once, in order.
    std::vector<std::string> names;
    // The start name is no entry itself; next_get() gives the first name after the one asked for.
    // The loop relies on each answer lying beyond its question, as a repeated name would keep it
    // going forever.
    SNMP_ObjectId name = { 1, 3, 6, 1, 2, 1 };
    SNMP_VarBind binding;
    while (view.next_get(name, binding)) {
        names.push_back(binding.name.text_get().data());
        name = binding.name;
    }
    const std::vector<std::string> expected = {
        "1.3.6.1.2.1.2.1.0",
        "1.3.6.1.2.1.2.2.1.1.1",
        "1.3.6.1.2.1.2.2.1.1.10",
        "1.3.6.1.2.1.2.2.1.2.1",
        "1.3.6.1.2.1.2.2.1.2.10",
        "1.3.6.1.2.1.2.2.1.6.1",
        "1.3.6.1.2.1.2.2.1.6.10",
        "1.3.6.1.2.1.4.20.1.1.10.0.0.7",
        "1.3.6.1.2.1.4.20.1.1.127.0.0.1",
        "1.3.6.1.2.1.4.20.1.1.192.168.1.20",
        "1.3.6.1.2.1.4.20.1.2.10.0.0.7",
        "1.3.6.1.2.1.4.20.1.2.127.0.0.1",
        "1.3.6.1.2.1.4.20.1.2.192.168.1.20",
    };
    EXPECT_EQ(names, expected);

    // An address two interfaces show belongs to the first; values keep their types.
    ASSERT_TRUE(view.next_get(snmp_mib2::IP_AD_ENT_IF_INDEX.appended({ 127, 0, 0, 0 }), binding));
    EXPECT_EQ(binding.type, SNMP_TYPE_INTEGER);
    EXPECT_EQ(binding.number, 1);
    // A partial index works as well: 127 alone sorts before 127.0.0.1.
    ASSERT_TRUE(view.next_get(snmp_mib2::IP_AD_ENT_ADDR.appended({ 127 }), binding));
    EXPECT_EQ(binding.type, SNMP_TYPE_IP_ADDRESS);
    EXPECT_EQ(binding.bytes, std::string("\x7F\0\0\x01", 4));
    // Asking for the bare name gives its .0 instance, which holds the number of rows.
    ASSERT_TRUE(view.next_get(snmp_mib2::IF_NUMBER, binding));
    EXPECT_EQ(binding.number, 2);
}

} // namespace snmp_mib_view_test
