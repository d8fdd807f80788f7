/*
 * Gives each table command a fixed number, so that whatever sends a command and the code that runs
 * it agree on the same int32_t. The constants are listed in ascending order with no value used
 * twice, and gaps lie between many of them. Two pairs, ending in FIRST and LAST, mark the ends of
 * a run instead of naming single commands.
 */
#pragma once
// The command ids a table carries out: its context menu, its feature buttons and the owner's own menus
// send the same ids, and TableControl::command_handle runs them.

#include <cstdint>

namespace table_command {
inline constexpr int32_t TAB_THROUGH = 11000;
inline constexpr int32_t DESELECT_OR_SELECT_ALL = 11006;
inline constexpr int32_t WIDTHS_DEFAULT = 11064;
inline constexpr int32_t BOOKMARK_RETURN = 11066;
inline constexpr int32_t BOOKMARK_SET = 11067;
inline constexpr int32_t SORT_ASCENDING = 11142;
inline constexpr int32_t SORT_DESCENDING = 11143;
// The singular and plural names are separate ids, here 11144 and 11145. The maximize pair is not
// adjacent (11450 and 11456), so one can't be derived from the other by adding 1.
inline constexpr int32_t WIDTH_MINIMIZE = 11144;
inline constexpr int32_t WIDTHS_MINIMIZE = 11145;
inline constexpr int32_t UNSORT = 11146;
inline constexpr int32_t UNSORT_COLUMN = 11147;
inline constexpr int32_t ROW_ADD = 11148;
inline constexpr int32_t ROW_DELETE = 11149;
inline constexpr int32_t ROWS_DELETE_ALL = 11150;
inline constexpr int32_t STATISTICS = 11151;
inline constexpr int32_t DESELECT_ALL = 11152;
inline constexpr int32_t COLUMN_HIDE_TOGGLE = 11159;
inline constexpr int32_t CELL_COPY = 11164;
inline constexpr int32_t CHECK_ALL = 11174;
inline constexpr int32_t UNCHECK_ALL = 11175;
inline constexpr int32_t SELECT_OR_DESELECT_ALL = 11184;
inline constexpr int32_t SELECT_ALL = 11212;
inline constexpr int32_t COLUMN_FILL = 11217;
inline constexpr int32_t CSV_IMPORT = 11297;
inline constexpr int32_t ROW_MOVE_UP = 11299;
inline constexpr int32_t ROW_MOVE_DOWN = 11300;
inline constexpr int32_t ROW_JUMP = 11303;
inline constexpr int32_t HTML_EXPORT = 11324;
inline constexpr int32_t CSV_EXPORT = 11347;
// A different value from SELECT_OR_DESELECT_ALL (11351 against 11184), so a comparison with one
// does not match the other.
inline constexpr int32_t SELECT_OR_DESELECT_ALL_2 = 11351;
inline constexpr int32_t ROW_DUPLICATE = 11361;
inline constexpr int32_t COLUMN_COPY = 11362;
inline constexpr int32_t TOGGLE_ALL = 11370;
inline constexpr int32_t COLUMN_SEARCH = 11391;
inline constexpr int32_t COLUMN_SEARCH_CONTINUE = 11392;
inline constexpr int32_t ALTERNATING_ROWS = 11423;
inline constexpr int32_t ROW_DIVIDERS = 11424;
inline constexpr int32_t TABLE_SEARCH = 11425;
inline constexpr int32_t TABLE_SEARCH_CONTINUE = 11426;
// With both ends counted, the run to SORT_KIND_LAST holds six ids: 11437 gives offset 0 and 11442
// offset 5. A new id must stay outside it.
inline constexpr int32_t SORT_KIND_FIRST = 11437;
inline constexpr int32_t SORT_KIND_LAST = 11442;
inline constexpr int32_t WIDTH_MAXIMIZE = 11450;
inline constexpr int32_t COLUMN_TRIM = 11453;
inline constexpr int32_t WIDTHS_MAXIMIZE = 11456;
inline constexpr int32_t DUAL_SORTING = 11462;
inline constexpr int32_t ROWS_PASTE = 11471;
inline constexpr int32_t ALIGN_LEFT = 11498;
inline constexpr int32_t ALIGN_RIGHT = 11499;
inline constexpr int32_t ALIGN_CENTER = 11500;
// Counting both ends, four ids, 11503 to 11506; the middle two have no name of their own here but
// are taken.
inline constexpr int32_t FIT_FIRST = 11503;
inline constexpr int32_t FIT_LAST = 11506;
inline constexpr int32_t COLUMN_RESET = 11525;
inline constexpr int32_t FOCUS_CLEAR = 11539;
} // namespace table_command
