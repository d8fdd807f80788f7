#pragma once

#include <cstdint>
#include <vector>

class MemoryStream;
class String;
class Var;

// Property records of lists and tables, with the defaults they start from, and the width specifications
// of tables and their columns. The property texts ("bulletwidth=40;spacing=0", "border=20;widths='100,20%'")
// are applied through static tables of names (yrf_properties.cpp): YRFDocument::list_properties_parse and
// YRFDocument::table_properties_parse.

inline constexpr int32_t YRF_BULLET_WIDTH_UNSET = INT32_MIN;
// At most this many columns get a width specification from the widths property.
inline constexpr int32_t YRF_TABLE_COLUMNS_MAX = 1024;

// Width of a table or a column: limits in layout units, in percent of the available width and in
// character widths (0 = no limit in characters), and the preferred percentage.
struct YRFWidthSpec {
    int32_t minimum = 0;
    int32_t maximum = 0x7FFFFFFF;
    int32_t minimum_percent = 0;
    int32_t maximum_percent = 100;
    int32_t percent = 100;
    int32_t minimum_chars = 0;
    int32_t maximum_chars = 0;

    bool operator==(const YRFWidthSpec&) const = default;
};

// Applies the items of a width specification at the stream's position: blank- or ';'-separated items
// "n" (minimum and maximum n), "-n" (maximum n), "n%" and "nc" (both limits in percent or characters),
// "n-m", "n-m%", "n-mc" and the open forms "n-", "n-%", "n-c" (minimum only). Percentages are kept within
// 0..100 and numbers saturate at 2^31 - 1. Reading stops at the end or at the first byte that does not
// begin an item (an unreadable item such as "-50%" changes nothing); the stream is left there.
void yrf_width_parse(YRFWidthSpec& spec, MemoryStream& text);

// The width a specification gives out of the available width, with c the width of one character; the
// smallest and largest width it allows into the out-values that are given. Percentages of the available
// width truncate; limits in characters override those in layout units.
int32_t yrf_width_apply(const YRFWidthSpec& spec, int32_t available, float character_width,
    int32_t* minimum = nullptr, int32_t* maximum = nullptr);

// One column of a table, as far as the table's properties set it.
struct YRFColumn {
    YRFWidthSpec width;
};

// The properties of an open list.
struct YRFOpenList {
    int32_t bullet_width = YRF_BULLET_WIDTH_UNSET;
    int32_t spacing = 30;
};

// Sides of the four-sided table properties.
enum YRFSide : int32_t {
    YRF_SIDE_LEFT,
    YRF_SIDE_TOP,
    YRF_SIDE_RIGHT,
    YRF_SIDE_BOTTOM,
};

// The properties of an open table.
struct YRFOpenTable {
    YRFWidthSpec width;
    int32_t margin[4] = {}; // by YRFSide
    int32_t spacing[4] = {};
    int32_t padding[4] = {};
    int32_t divider_x = 0; // line width between columns
    int32_t divider_y = 0; // line width between rows
    int32_t border[4] = {};
    int32_t column_count = -1; // -1: as many as the widest row
    int32_t border_color[4] = {};
    std::vector<YRFColumn> columns; // those the widths property named, in order
};

// A setter of one named property: the record to change and the value.
struct YRFListProperty {
    const char* name;
    void (*set)(YRFOpenList& list, const Var& value);
};

struct YRFTableProperty {
    const char* name;
    void (*set)(YRFOpenTable& table, const Var& value);
};

// Builds the indexes of the topic, list and table property tables, once per process (the lookups below
// also build them on first use).
void yrf_property_indexes_build();
// Exact-name lookups in the property tables; null for an unknown name.
const YRFListProperty* yrf_list_property_find(const String& name);
const YRFTableProperty* yrf_table_property_find(const String& name);
