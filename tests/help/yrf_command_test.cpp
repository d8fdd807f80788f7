// The command table: every id has its entry, names are found exactly.
#include "framework/help/yrf_command.h"

#include <gtest/gtest.h>

namespace yrf_command_test {

namespace {

    TEST(YRFCommandTable, LookupByNameAndId)
    {
        for (int32_t id = 1; id <= YRF_COMMAND_COUNT; ++id) {
            const YRFCommandInfo* info = yrf_command_by_id(id);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->id, id);
            // An entry with an empty name has no round trip by name, so just its id is checked.
            if (info->name[0]) {
                EXPECT_EQ(yrf_command_find(String(info->name)), info) << info->name;
            }
        }
        EXPECT_EQ(yrf_command_by_id(0), nullptr);
        // Ids are one-based and 87 is the highest, so 0 and 88 are the nearest misses on either
        // side.
        EXPECT_EQ(yrf_command_by_id(88), nullptr);
        EXPECT_EQ(yrf_command_find(String("Fs")), nullptr);
        EXPECT_EQ(yrf_command_find(String("")), nullptr);
        EXPECT_EQ(yrf_command_find(String("aligny"))->id, 87);
        EXPECT_EQ(yrf_command_find(String("fontsel"))->id, 86);
        // An entry can exist without a handler, so test the handler before calling through it.
        EXPECT_EQ(yrf_command_find(String("topic"))->handler, nullptr);
    }

} // namespace

} // namespace yrf_command_test
