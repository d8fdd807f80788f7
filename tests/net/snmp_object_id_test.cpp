/*
 * Checks the text form, the component limit and the ordering of SNMP object identifiers. Parsing
 * is tested as a round trip through text, and ordering with the kind of names a GetNext walk
 * passes through.
 */
#include "framework/net/snmp_object_id.h"

#include <gtest/gtest.h>
#include <string>

namespace snmp_object_id_test {

TEST(SNMP_ObjectId, ParsesAndWritesDottedText)
{
    struct Row {
        const char* text;
        bool valid;
    };
    // 4294967295 is the largest component that fits 32 bits and 4294967296 the first that does
    // not. The twenty-digit number exceeds 64 bits too, so a parser that checks only after its sum
    // has wrapped would be caught.
    const Row rows[] = {
        { "1.3.6.1.2.1.2.1", true },
        { "0", true },
        { "1.4294967295", true },
        { "1.4294967296", false },
        { "1.99999999999999999999", false },
        { "", false },
        { ".1.3", false },
        { "1.3.", false },
        { "1..3", false },
        { "1.a", false },
        { " 1", false },
        { "1 .3", false },
        { "-1", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A non-empty start value tells an identifier left alone from one that was cleared.
        SNMP_ObjectId id = { 9, 9 };
        EXPECT_EQ(id.parse(row.text), row.valid);
        // A failed parse leaves the identifier as it was; a good one writes back the same text.
        EXPECT_EQ(std::string(id.text_get().data()), row.valid ? row.text : "9.9");
    }
    SNMP_ObjectId id;
    EXPECT_FALSE(id.parse(nullptr));
    EXPECT_EQ(id.text_get().length(), 0);
}

TEST(SNMP_ObjectId, AcceptsAtMostTheComponentLimit)
{
    std::string text = "1";
    // Counting from 1 allows for the leading "1", so the text has exactly MAX_COMPONENTS
    // components; one more must be refused and leave the length unchanged.
    for (int32_t i = 1; i < SNMP_ObjectId::MAX_COMPONENTS; ++i)
        text += ".1";
    SNMP_ObjectId id;
    ASSERT_TRUE(id.parse(text.c_str()));
    EXPECT_EQ(id.length(), SNMP_ObjectId::MAX_COMPONENTS);
    EXPECT_FALSE(id.parse((text + ".1").c_str()));
    EXPECT_EQ(id.length(), SNMP_ObjectId::MAX_COMPONENTS);
}

TEST(SNMP_ObjectId, OrdersAsGetNextHandsOutNames)
{
    const SNMP_ObjectId if_number = { 1, 3, 6, 1, 2, 1, 2, 1 };
    const SNMP_ObjectId if_number_0 = { 1, 3, 6, 1, 2, 1, 2, 1, 0 };
    const SNMP_ObjectId if_index_1 = { 1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 1 };
    const SNMP_ObjectId if_index_10 = { 1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 10 };
    const SNMP_ObjectId if_descr_2 = { 1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 2 };
    const SNMP_ObjectId address = { 1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 127, 0, 0, 1 };
    // Numbers compare as numbers (10 after 2 would be wrong as text), a prefix before what lies under it.
    EXPECT_LT(if_number, if_number_0);
    EXPECT_LT(if_number_0, if_index_1);
    EXPECT_LT(if_index_1, if_index_10);
    // The column (1 before 2) decides before the row index is reached, so row 10 of the first
    // column precedes row 2 of the second.
    EXPECT_LT(if_index_10, if_descr_2);
    EXPECT_LT(if_descr_2, address);
    EXPECT_TRUE(if_number_0.starts_with(if_number));
    // An identifier counts as its own prefix, but a longer one is never a prefix of a shorter one.
    EXPECT_TRUE(if_number.starts_with(if_number));
    EXPECT_FALSE(if_number.starts_with(if_number_0));
    // These two share only their first seven components; the eighth is 2 against 1.
    EXPECT_FALSE(if_index_1.starts_with(if_number));
    EXPECT_EQ(if_number.appended({ 0 }), if_number_0);
    EXPECT_EQ(std::string(address.text_get().data()), "1.3.6.1.2.1.4.20.1.1.127.0.0.1");
}

} // namespace snmp_object_id_test
