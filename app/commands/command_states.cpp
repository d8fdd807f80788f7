#include "app/commands/command_states.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool listed(int32_t id, std::initializer_list<int32_t> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

constexpr std::initializer_list<int32_t> NEED_OPEN
    = { 11375, 11158, 11376, 11323, 1027, 1063, 1055, 1097, 1079, 1095, 1039, 1127, 1128, 1112, 1035, 1023 };
constexpr std::initializer_list<int32_t> NEED_SONGS = { 1007, 1075, 1131, 1168, 1172, 1017, 1015, 1016, 1019,
    1057, 1021, 1089, 1022, 1115, 1081, 1117, 1093, 1065, 1045, 1114, 1083, 1087 };
constexpr std::initializer_list<int32_t> NEED_PLAYLIST = { 1005, 1069, 1071 };
constexpr std::initializer_list<int32_t> NEED_STORED = { 1073, 1077, 1152, 1126 };

} // namespace

bool toolbar_command_enabled(int32_t id, const CommandConditions& c)
{
    if (listed(id, NEED_OPEN))
        return c.open;
    if (listed(id, NEED_SONGS))
        return c.songs;
    if (listed(id, NEED_PLAYLIST))
        return c.playlist;
    if (listed(id, NEED_STORED))
        return c.stored;
    return true;
}

const std::vector<int32_t>& toolbar_conditional_ids()
{
    static const std::vector<int32_t> ids = [] {
        std::vector<int32_t> all;
        for (auto list : { NEED_OPEN, NEED_SONGS, NEED_PLAYLIST, NEED_STORED })
            all.insert(all.end(), list.begin(), list.end());
        return all;
    }();
    return ids;
}

bool menu_command_enabled(const std::string& title, int32_t id, const CommandConditions& c)
{
    if (title == "I&mport")
        return listed(id, { 1112, 1035, 1150, 1024, 1023 }) ? c.open : true;
    if (title == "&Playlist") {
        if (listed(id, { 1007, 1075, 1131, 1168, 1172 }))
            return c.songs;
        if (listed(id, { 1005, 1069, 1106, 1148, 1071 }))
            return c.playlist;
        if (listed(id, NEED_STORED))
            return c.stored;
        return true;
    }
    if (title == "S&earch") {
        if (listed(id, { 1017, 1015, 1016, 1019 }))
            return c.songs;
        if (id == 1057)
            return c.songs && c.quick_search;
        return true;
    }
    if (title == "&Tools")
        return listed(id,
                   { 1149, 1021, 1025, 1083, 1022, 1115, 1081, 1124, 1117, 1137, 1093, 1065, 1045, 1114, 1087,
                       1125, 1170 })
            ? c.songs
            : true;
    if (title == "&Remote")
        return listed(id, { 1027, 1097, 1055, 1079, 1063, 1095, 1039, 1128, 1127 }) ? c.open : true;
    if (title == "&Song")
        return listed(id, { 1043, 1089, 1118, 1053, 1147, 1135, 1111, 1011, 1110 }) ? c.songs : true;
    return true;
}
