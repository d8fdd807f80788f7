// Property texts of topics, lists and tables: each is a VarList of name=value pairs whose known names
// are applied through a static table of setters, indexed by exact name once per process. Also the width
// specifications of tables and columns.

#include "framework/help/yrf_properties.h"

#include "framework/core/memory_stream.h"
#include "framework/core/var_list.h"
#include "framework/help/yrf_codec_internal.h"
#include "framework/help/yrf_document.h"

// The topic properties: each sets one field from a value.
struct YRFTopicProperty {
    // Matched whole and exactly against the names in a property text; property_find uses it as the
    // index key.
    const char* name;
    // A plain function pointer, so an entry's lambda cannot capture anything: all it may work on
    // is the record and the value passed in.
    void (*set)(YRFTopic& topic, const Var& value);
};
CONTAINER_ELEMENT_NAME(YRFTopicProperty, "struct YRFTopicProperty");
CONTAINER_ELEMENT_NAME(YRFListProperty, "struct YRFListProperty");
CONTAINER_ELEMENT_NAME(YRFTableProperty, "struct YRFTableProperty");

namespace {

// Bucket counts handed to the indexes before they are filled; each is above the number of entries
// in its table: 5 topic, 2 list and 41 table properties.
constexpr int32_t TOPIC_PROPERTY_BUCKETS = 7;
constexpr int32_t LIST_PROPERTY_BUCKETS = 3;
constexpr int32_t TABLE_PROPERTY_BUCKETS = 52;

const YRFTopicProperty s_topic_properties[] = {
    { "bgcolor",
        [](YRFTopic& topic, const Var& value) { topic.background = yrf_color_from_var(&value, 0xFFFFFF); } },
    { "jy", [](YRFTopic& topic, const Var& value) { topic.jy = value.to_int(); } },
    { "noprint", [](YRFTopic& topic, const Var& value) { topic.noprint = value.to_bool(); } },
    { "ofptoc", [](YRFTopic& topic, const Var& value) { topic.ofptoc = value.to_bool(); } },
    { "suppress", [](YRFTopic& topic, const Var& value) { topic.suppress = value.to_bool(); } },
};

const YRFListProperty s_list_properties[] = {
    { "bulletwidth", [](YRFOpenList& list, const Var& value) { list.bullet_width = value.to_int(); } },
    { "spacing", [](YRFOpenList& list, const Var& value) { list.spacing = value.to_int(); } },
};

// Which sides a four-sided property sets.
constexpr uint32_t LEFT = 1u << YRF_SIDE_LEFT;
// One bit per side, at the position of the side's index in the four-element arrays. The setters
// test bits 0 to 3 only, so the side constants must stay within that range.
constexpr uint32_t TOP = 1u << YRF_SIDE_TOP;
constexpr uint32_t RIGHT = 1u << YRF_SIDE_RIGHT;
constexpr uint32_t BOTTOM = 1u << YRF_SIDE_BOTTOM;
constexpr uint32_t ALL = LEFT | TOP | RIGHT | BOTTOM;

using Sides = int32_t (YRFOpenTable::*)[4];

// The field and the sides are template arguments, so every combination is a function of its own
// with the plain signature the property table needs. Sides outside the mask keep their value:
// "borderx" with 3 writes 3 to the left and right border and leaves top and bottom alone.
template <Sides field, uint32_t sides> void sides_set(YRFOpenTable& table, const Var& value)
{
    const int32_t number = value.to_int();
    for (int32_t side = 0; side < 4; ++side) {
        if (sides & (1u << side))
            (table.*field)[side] = number;
    }
}

template <uint32_t sides> void border_color_set(YRFOpenTable& table, const Var& value)
{
    const int32_t color = yrf_color_from_var(&value, 0);
    for (int32_t side = 0; side < 4; ++side) {
        if (sides & (1u << side))
            table.border_color[side] = color;
    }
}

// The value is turned back into text because a width may be a bare number or a specification such
// as "50-200". Limits the text does not name keep what the table already had.
void width_set(YRFOpenTable& table, const Var& value)
{
    MemoryStream text;
    value.text_into(text.buffer());
    yrf_width_parse(table.width, text);
}

// One specification per column, separated by commas; columns that no part names are not touched.
void widths_set(YRFOpenTable& table, const Var& value)
{
    MemoryStream text;
    value.text_into(text.buffer());
    // Parts past the column limit are not read. The list grows only as parts turn up: "100,,20%"
    // leads to at least three columns, the first with minimum and maximum 100, the second
    // untouched because its part is empty, the third with both percentages 20.
    for (size_t column = 0; column < size_t(YRF_TABLE_COLUMNS_MAX); ++column) {
        if (table.columns.size() <= column)
            table.columns.resize(column + 1);
        yrf_width_parse(table.columns[column].width, text);
        // The rest of this column's part is not read.
        while (!text.at_end() && text.peek_byte() != ',')
            (void)text.skip(1);
        // yrf_width_parse never consumes a comma, so this is the one place that moves on to the
        // next column; at the end of the text there is none and the loop stops.
        if (!text.match_char(','))
            break;
    }
}

// In the four-sided names x stands for left and right, x1 for left, x2 for right, y for top and
// bottom, y1 for top and y2 for bottom; no suffix means all four. A new name needs only a row
// here, as the index is built from this array.
const YRFTableProperty s_table_properties[] = {
    { "bcolor", border_color_set<ALL> },
    { "bcolorx", border_color_set<LEFT | RIGHT> },
    { "bcolorx1", border_color_set<LEFT> },
    { "bcolorx2", border_color_set<RIGHT> },
    { "bcolory", border_color_set<TOP | BOTTOM> },
    { "bcolory1", border_color_set<TOP> },
    { "bcolory2", border_color_set<BOTTOM> },
    { "border", sides_set<&YRFOpenTable::border, ALL> },
    { "borderx", sides_set<&YRFOpenTable::border, LEFT | RIGHT> },
    { "borderx1", sides_set<&YRFOpenTable::border, LEFT> },
    { "borderx2", sides_set<&YRFOpenTable::border, RIGHT> },
    { "bordery", sides_set<&YRFOpenTable::border, TOP | BOTTOM> },
    { "bordery1", sides_set<&YRFOpenTable::border, TOP> },
    { "bordery2", sides_set<&YRFOpenTable::border, BOTTOM> },
    { "divider",
        [](YRFOpenTable& table, const Var& value) { table.divider_x = table.divider_y = value.to_int(); } },
    { "dividerx", [](YRFOpenTable& table, const Var& value) { table.divider_x = value.to_int(); } },
    { "dividery", [](YRFOpenTable& table, const Var& value) { table.divider_y = value.to_int(); } },
    { "margin", sides_set<&YRFOpenTable::margin, ALL> },
    { "marginx", sides_set<&YRFOpenTable::margin, LEFT | RIGHT> },
    { "marginx1", sides_set<&YRFOpenTable::margin, LEFT> },
    { "marginx2", sides_set<&YRFOpenTable::margin, RIGHT> },
    { "marginy", sides_set<&YRFOpenTable::margin, TOP | BOTTOM> },
    { "marginy1", sides_set<&YRFOpenTable::margin, TOP> },
    { "marginy2", sides_set<&YRFOpenTable::margin, BOTTOM> },
    { "nc", [](YRFOpenTable& table, const Var& value) { table.column_count = value.to_int(); } },
    { "padding", sides_set<&YRFOpenTable::padding, ALL> },
    { "paddingx", sides_set<&YRFOpenTable::padding, LEFT | RIGHT> },
    { "paddingx1", sides_set<&YRFOpenTable::padding, LEFT> },
    { "paddingx2", sides_set<&YRFOpenTable::padding, RIGHT> },
    { "paddingy", sides_set<&YRFOpenTable::padding, TOP | BOTTOM> },
    { "paddingy1", sides_set<&YRFOpenTable::padding, TOP> },
    { "paddingy2", sides_set<&YRFOpenTable::padding, BOTTOM> },
    { "spacing", sides_set<&YRFOpenTable::spacing, ALL> },
    { "spacingx", sides_set<&YRFOpenTable::spacing, LEFT | RIGHT> },
    { "spacingx1", sides_set<&YRFOpenTable::spacing, LEFT> },
    { "spacingx2", sides_set<&YRFOpenTable::spacing, RIGHT> },
    { "spacingy", sides_set<&YRFOpenTable::spacing, TOP | BOTTOM> },
    { "spacingy1", sides_set<&YRFOpenTable::spacing, TOP> },
    { "spacingy2", sides_set<&YRFOpenTable::spacing, BOTTOM> },
    { "width", width_set },
    { "widths", widths_set },
};

// The entry of a static property table under an exact name; the table is indexed on first use.
template <typename Property, size_t count>
const Property* property_find(const Property (&properties)[count], int32_t buckets, const String& name)
{
    // There is one index per combination of Property type and count, built from the arguments of
    // the first call; later calls ignore theirs. Two tables with the same type and length would
    // therefore share the first one's index. It stores pointers into the array, so the array must
    // live as long as the process.
    static HashTable<const Property*, String> index = [&] {
        HashTable<const Property*, String> table;
        table.set_bucket_count(buckets);
        for (const Property& property : properties)
            table.set(String(property.name), &property);
        return table;
    }();
    const Property* const* found = index.find(name);
    return found ? *found : nullptr;
}

// Reads a property text from its start as a VarList and applies each known name to the record; unknown
// names are ignored. A malformed text keeps what was applied before the error and gives false, with
// error_text (when given) set to the text with " <-- error --> " inserted at the error position.
template <typename Record, typename Find>
bool properties_apply(MemoryStream& text, Record& record, Find find, String* error_text)
{
    // An empty text is valid: the record and error_text stay as they are.
    if (text.size() == 0)
        return true;
    VarList list;
    text.seek(0);
    const int32_t result = list.parse(text);
    // Taken before the rewind below, which would lose the place where parsing stopped.
    const int32_t error_position = text.position();
    text.seek(0);
    IterationState state;
    // Runs before the result is checked, which is how the pairs read ahead of an error still reach
    // the record.
    for (auto* bucket = list.table().bucket_first(state); bucket; bucket = list.table().bucket_next(state)) {
        if (const auto* property = find(bucket->key))
            property->set(record, bucket->value);
    }
    if (result == VAR_LIST_OK)
        return true;
    if (error_text) {
        String marker;
        marker.assign_format(" <-- %s --> ", var_list_error_text(result));
        error_text->assign_bytes(text.data(), text.size());
        // The position still fits because error_text holds the same bytes as the stream until the
        // marker goes in.
        error_text->insert_string_part(error_position, marker, marker.length());
    }
    return false;
}

const YRFTopicProperty* topic_property_find(const String& name)
{
    return property_find(s_topic_properties, TOPIC_PROPERTY_BUCKETS, name);
}

// properties_apply over a text the caller keeps; a syntax error is recorded as a run-time error.
template <typename Record, typename Find>
bool specification_apply(
    YRFDocument& document, const String& text, Record& record, Find find, const char* message)
{
    // Parsing needs a stream it can move about in, so it works on a copy and the caller's text
    // stays unchanged.
    MemoryStream stream;
    stream.buffer().assign_bytes(text.data(), text.length());
    String error_text;
    if (properties_apply(stream, record, find, &error_text))
        return true;
    document.runtime_error(message, error_text.data());
    return false;
}

// A decimal number at the stream's position, saturating at 2^31 - 1; false when no digit is there.
bool number_read(MemoryStream& text, int32_t& number)
{
    if (text.at_end() || text.peek_byte() < '0' || text.peek_byte() > '9')
        return false;
    // Wider than the result so that one more digit cannot overflow before the cap: at most
    // 2147483647 * 10 + 9. Digits after the cap are still consumed, so "99999999999" gives
    // 2147483647 and leaves nothing behind to be taken for another number.
    int64_t value = 0;
    while (!text.at_end() && text.peek_byte() >= '0' && text.peek_byte() <= '9') {
        value = value * 10 + (text.peek_byte() - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
        (void)text.skip(1);
    }
    number = int32_t(value);
    return true;
}

// Needs no lower bound, since number_read never gives a negative number; "150%" is stored as 100.
int32_t percent_clamped(int32_t n)
{
    return n > 100 ? 100 : n;
}

} // namespace

// Looking up any name builds the index, so the results are dropped; afterwards no lookup has to
// pay for the building.
void yrf_property_indexes_build()
{
    const String none;
    (void)topic_property_find(none);
    (void)yrf_list_property_find(none);
    (void)yrf_table_property_find(none);
}

const YRFListProperty* yrf_list_property_find(const String& name)
{
    return property_find(s_list_properties, LIST_PROPERTY_BUCKETS, name);
}

const YRFTableProperty* yrf_table_property_find(const String& name)
{
    return property_find(s_table_properties, TABLE_PROPERTY_BUCKETS, name);
}

// Reads parts separated by spaces or semicolons until something is not a width, and leaves the
// stream there. "n" sets minimum and maximum, "n-" the minimum, "-n" the maximum, "n-m" both; a
// suffix of % or c picks the percentage or character limits instead. So "50-200;10%" gives minimum
// 50, maximum 200 and both percentages 10. Each round consumes a digit or returns, so the loop
// ends.
void yrf_width_parse(YRFWidthSpec& spec, MemoryStream& text)
{
    for (;;) {
        while (!text.at_end() && (text.peek_byte() == ' ' || text.peek_byte() == ';'))
            (void)text.skip(1);
        const int32_t start = text.position();
        // Numbers are never negative: "-n" is the open form with a maximum only.
        const bool maximum_only = text.match_char('-');
        int32_t first = 0;
        if (!number_read(text, first)) {
            // Gives back a '-' that no number followed.
            text.seek(start);
            return;
        }
        bool ranged = false;
        bool has_second = false;
        int32_t second = 0;
        if (!maximum_only && text.match_char('-')) {
            ranged = true;
            // Without digits second stays 0, but has_second keeps that 0 from being stored as a
            // maximum.
            has_second = number_read(text, second);
        }
        const uint8_t suffix = text.at_end() ? 0 : text.peek_byte();
        // The maximum-only form exists for plain widths alone: "-50%" stores nothing and ends the
        // parse before its '-', while earlier parts stay applied.
        if (maximum_only && (suffix == '%' || suffix == 'c')) {
            text.seek(start);
            return;
        }
        // Any other character is left for the next round, which skips it as a separator or stops
        // at it.
        if (suffix == '%' || suffix == 'c')
            (void)text.skip(1);
        const int32_t minimum = first;
        // The suffix covers both ends of a range: "10-20%" sets the percentages 10 and 20.
        const int32_t maximum = maximum_only ? first : (ranged ? second : first);
        const bool sets_minimum = !maximum_only;
        const bool sets_maximum = maximum_only || !ranged || has_second;
        if (suffix == '%') {
            if (sets_minimum)
                spec.minimum_percent = percent_clamped(minimum);
            if (sets_maximum)
                spec.maximum_percent = percent_clamped(maximum);
        } else if (suffix == 'c') {
            if (sets_minimum)
                spec.minimum_chars = minimum;
            if (sets_maximum)
                spec.maximum_chars = maximum;
        } else {
            if (sets_minimum)
                spec.minimum = minimum;
            if (sets_maximum)
                spec.maximum = maximum;
        }
    }
}

// The text is the topic's own member and is left rewound, so it can be parsed again. Unlike the
// list and table versions, an error is only handed back through error_text and not recorded with
// the document.
bool YRFTopic::properties_parse(String* error_text)
{
    return properties_apply(properties, *this, topic_property_find, error_text);
}

// Applied on top of what the list already holds: names missing from the text change nothing, and a
// false result may still have changed some fields.
bool YRFDocument::list_properties_parse(YRFOpenList& list, const String& text)
{
    return specification_apply(
        *this, text, list, yrf_list_property_find, "Illegal list specification \"%s\"");
}

bool YRFDocument::table_properties_parse(YRFOpenTable& table, const String& text)
{
    return specification_apply(
        *this, text, table, yrf_table_property_find, "Illegal table specification \"%s\"");
}
