// Which commands the main window enables for what the data holds.

#include "app/commands/command_states.h"

#include <gtest/gtest.h>
#include <set>

namespace command_states_test {

namespace {

    // Every id the toolbar knows (the commands of its items and the framework's project commands).
    const std::vector<int32_t> ALL_TOOLBAR_IDS = { 11373, 11374, 11375, 11158, 11376, 1024, 1023, 1007, 1005,
        1075, 1131, 1168, 1172, 1069, 1106, 1073, 1071, 1077, 1152, 1126, 1043, 1089, 1118, 1147, 1053, 1135,
        1111, 1011, 1110, 1017, 1019, 1016, 1015, 1057, 1149, 1112, 1021, 1025, 1022, 1035, 1115, 1081, 1124,
        1065, 1117, 1137, 1125, 1093, 1045, 1061, 1139, 1114, 1083, 1087, 1027, 1063, 1097, 1055, 1079, 1127,
        1095, 1039, 1128, 1132, 1140, 11377 };

    std::set<int32_t> disabled(const CommandConditions& c)
    {
        std::set<int32_t> out;
        for (int32_t id : ALL_TOOLBAR_IDS)
            if (!toolbar_command_enabled(id, c))
                out.insert(id);
        return out;
    }

    TEST(CommandStates, NoProjectDisablesExactlyTheListedIds)
    {
        const std::set<int32_t> expected
            = { 11375, 11158, 11376, 1027, 1063, 1055, 1097, 1079, 1095, 1039, 1127, 1128, 1112, 1035, 1023,
                  1007, 1075, 1131, 1168, 1172, 1017, 1015, 1016, 1019, 1057, 1021, 1089, 1022, 1115, 1081,
                  1117, 1093, 1065, 1045, 1114, 1083, 1087, 1005, 1069, 1071, 1073, 1077, 1152, 1126 };
        EXPECT_EQ(disabled(CommandConditions {}), expected);
        // What stays enabled without a project.
        for (int32_t id :
            { 11373, 11374, 1024, 1106, 1043, 1149, 1025, 1124, 1137, 1125, 1061, 1139, 1132, 1140, 11377 })
            EXPECT_TRUE(toolbar_command_enabled(id, CommandConditions {})) << id;
    }

    TEST(CommandStates, EmptyTableDisablesTheSongsGroup)
    {
        CommandConditions open;
        open.open = true;
        const std::set<int32_t> expected
            = { 1007, 1075, 1131, 1168, 1172, 1017, 1015, 1016, 1019, 1057, 1021, 1089, 1022, 1115, 1081,
                  1117, 1093, 1065, 1045, 1114, 1083, 1087, 1005, 1069, 1071, 1073, 1077, 1152, 1126 };
        EXPECT_EQ(disabled(open), expected);
        CommandConditions full { true, true, true, true, false };
        EXPECT_TRUE(disabled(full).empty());
    }

    TEST(CommandStates, Menus)
    {
        CommandConditions songs { true, true, false, false, false };
        EXPECT_TRUE(menu_command_enabled("&Playlist", 1007, songs));
        EXPECT_FALSE(menu_command_enabled("&Playlist", 1106, songs)); // Clear needs text in the playlist
        EXPECT_FALSE(menu_command_enabled("S&earch", 1057, songs)); // an empty quick-search field
        songs.quick_search = true;
        EXPECT_TRUE(menu_command_enabled("S&earch", 1057, songs));
        EXPECT_FALSE(menu_command_enabled("I&mport", 1024, CommandConditions {}));
        EXPECT_TRUE(menu_command_enabled("&Tools", 1173, CommandConditions {}));
        EXPECT_FALSE(menu_command_enabled("&Tools", 1170, CommandConditions {}));
        EXPECT_FALSE(menu_command_enabled("&Song", 1147, CommandConditions {}));
        EXPECT_TRUE(menu_command_enabled("&Help", 11378, CommandConditions {}));
    }

} // namespace

} // namespace command_states_test
