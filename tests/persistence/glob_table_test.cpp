#include "framework/persistence/glob_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/var.h"

namespace {

TEST(GlobBucketTest, CopiesAreDeepDownToNestedTables)
{
    GlobBucket group;
    ASSERT_TRUE(group.allocate(GLOB_TABLES, 2));
    GlobBucket* inner = group.tables()->at(1)->entry_add(String("name"));
    ASSERT_TRUE(inner->allocate(GLOB_TEXT, 1));
    ASSERT_TRUE(inner->text_set(0, String("first")));

    GlobBucket copy(group);
    ASSERT_TRUE(inner->text_set(0, String("changed")));
    GlobBucket* copied = copy.tables()->at(1)->find(String("name"));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->texts()[0].data(), "first");

    copy.release();
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.elements(), nullptr);
}

TEST(GlobBucketTest, FirstElementBecomesTheVar)
{
    struct Row {
        int32_t type;
        std::string bytes;
        VarKind kind;
        double number;
    };
    const Row rows[] = {
        {GLOB_INT8, "\xFE", VAR_CHAR, -2},
        {GLOB_UINT8, "\xFE", VAR_BYTE, 254},
        {GLOB_INT16, std::string("\x00\x80", 2), VAR_SHORT, -32768},
        {GLOB_UINT16, std::string("\x00\x80", 2), VAR_USHORT, 32768},
        {GLOB_INT32, std::string("\xFF\xFF\xFF\xFF", 4), VAR_INT, -1},
        {GLOB_FLOAT, std::string("\x00\x00\xC0\x3F", 4), VAR_FLOAT, 1.5},
        {GLOB_DOUBLE, std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8), VAR_DOUBLE, 2.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        GlobBucket bucket;
        ASSERT_TRUE(bucket.allocate(row.type, 1));
        std::memcpy(bucket.elements(), row.bytes.data(), row.bytes.size());
        Var value;
        EXPECT_TRUE(bucket.element_to_var(value));
        EXPECT_EQ(value.kind(), row.kind);
        EXPECT_EQ(value.to_double(), row.number);
    }
    GlobBucket group;
    ASSERT_TRUE(group.allocate(GLOB_TABLES, 1));
    Var untouched;
    untouched.set_int(4);
    EXPECT_TRUE(group.element_to_var(untouched));
    EXPECT_EQ(untouched.kind(), VAR_INT);
    EXPECT_FALSE(group.allocate(8, 1));
}

TEST(GlobTableTest, ALaterEntryOfTheSameNameReplacesTheEarlierOne)
{
    const std::string bytes = std::string("\x02\x00\x00\x00", 4) + "\x01" "a" "\x87" "\x01" + "\x01" "a" "\x87" "\x02";
    GlobTable table;
    EXPECT_EQ(glob_table_parse(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), table),
              int32_t(bytes.size()));
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(*static_cast<int8_t*>(table.find(String("a"))->elements()), 2);
}

TEST(GlobTableTest, AFailedParseKeepsWhatWasReadBefore)
{
    const std::string bytes = std::string("\x02\x00\x00\x00", 4) + "\x01" "a" "\x87" "\x01" + "\x00";
    GlobTable table;
    EXPECT_EQ(glob_table_parse(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), table), -1);
    EXPECT_EQ(table.count(), 1);
}

TEST(GlobBucketDeathTest, AnUnknownTypeIsAnInternalFatalError)
{
    EXPECT_EXIT(
        {
            GlobBucket bucket;
            ASSERT_TRUE(bucket.allocate(GLOB_INT8, 1));
            // Damage the type as a stray write would, then copy the bucket.
            *reinterpret_cast<uint8_t*>(&bucket) = 99;
            GlobBucket copy(bucket);
        },
        ::testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: cv_globfile\r\nLine: 116");
    EXPECT_EXIT(
        {
            GlobBucket bucket;
            ASSERT_TRUE(bucket.allocate(GLOB_TEXT, 2));
            *reinterpret_cast<uint8_t*>(&bucket) = 99;
            bucket.release();
        },
        ::testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: cv_globfile\r\nLine: 64");
}

} // namespace
