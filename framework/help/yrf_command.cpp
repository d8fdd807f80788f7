// The command table and its name index, and the parameter access that every handler uses.

#include "framework/help/yrf_command.h"

#include "framework/containers/hash_table.h"
#include "framework/help/yrf_handlers_internal.h"

namespace {

// Entry id-1 holds command id; the names are the markup's, all lower case.
const YRFCommandInfo s_commands[YRF_COMMAND_COUNT] = {
    { "b", 1, yrf_handle_style, "b" },
    { "it", 2, yrf_handle_style, "b" },
    { "ul", 3, yrf_handle_style, "b" },
    { "charset", 4, yrf_handle_style, "n" },
    { "colorb", 5, yrf_handle_color, "s" },
    { "colorf", 6, yrf_handle_color, "s" },
    { "face", 7, yrf_handle_face, "s" },
    { "fs", 8, yrf_handle_font_size, "n" },
    { "fsp", 9, yrf_handle_font_size, "n" },
    { "fsr", 10, yrf_handle_font_size, "n" },
    { "strike", 11, yrf_handle_style, "b" },
    { "hide", 12, yrf_handle_style, "b" },
    { "adjx", 13, yrf_handle_cursor, "rn" },
    { "adjxy", 14, yrf_handle_cursor, "rnrn" },
    { "adjy", 15, yrf_handle_cursor, "rn" },
    { "cr", 16, yrf_handle_line, "" },
    { "ff", 17, yrf_handle_line, "" },
    { "lb", 18, yrf_handle_line, "" },
    { "popxy", 19, yrf_handle_cursor, "" },
    { "pushxy", 20, yrf_handle_cursor, "nn" },
    { "setx", 21, yrf_handle_cursor, "rn" },
    { "setxy", 22, yrf_handle_cursor, "rnrn" },
    { "sety", 23, yrf_handle_cursor, "rn" },
    { "tab", 24, yrf_handle_line, "" },
    { "ih", 25, yrf_handle_indent, "n" },
    { "il", 26, yrf_handle_indent, "n" },
    { "ir", 27, yrf_handle_indent, "n" },
    { "j", 28, yrf_handle_indent, "n" },
    { "ls", 29, yrf_handle_indent, "n" },
    { "para", 30, yrf_handle_line, "" },
    { "index", 31, yrf_handle_keyword, "rs" },
    { "link", 32, yrf_handle_link, "s" },
    { "topic", 33, nullptr, "s" },
    { "section", 34, yrf_handle_section, "s" },
    { "toc", 35, yrf_handle_keyword, "rs" },
    { "table", 36, yrf_handle_table, "s*" },
    { "tc", 37, nullptr, "" },
    { "tr", 38, nullptr, "" },
    { "tend", 39, nullptr, "" },
    { "add", 40, yrf_handle_variable, "v?" },
    { "and", 41, yrf_handle_variable, "vb" },
    { "div", 42, yrf_handle_variable, "v?" },
    { "get", 43, yrf_handle_get, "?" },
    { "kill", 44, yrf_handle_kill, "v" },
    { "mul", 45, yrf_handle_variable, "v?" },
    { "neg", 46, yrf_handle_variable, "v" },
    { "or", 47, yrf_handle_variable, "vb" },
    { "set", 48, yrf_handle_variable, "v?" },
    { "str", 49, yrf_handle_variable, "v" },
    { "sub", 50, yrf_handle_variable, "v?" },
    { "xor", 51, yrf_handle_variable, "vb" },
    { "var", 52, yrf_handle_variable, "v?" },
    { "else", 53, yrf_handle_conditional, "" },
    { "elseif", 54, yrf_handle_conditional, "b" },
    { "endif", 55, yrf_handle_conditional, "" },
    { "if", 56, yrf_handle_conditional, "b" },
    { "ifeq", 57, yrf_handle_conditional, "??" },
    { "ifge", 58, yrf_handle_conditional, "??" },
    { "ifgt", 59, yrf_handle_conditional, "??" },
    { "ifle", 60, yrf_handle_conditional, "??" },
    { "iflt", 61, yrf_handle_conditional, "??" },
    { "ifne", 62, yrf_handle_conditional, "??" },
    { "flush", 63, yrf_handle_line, "" },
    { "parse", 64, yrf_handle_parse, "rs" },
    { "bitmap", 65, yrf_handle_bitmap, "rnrnrnrs" },
    { "brush", 66, yrf_handle_pen_brush, "ns" },
    { "block", 67, yrf_handle_shape, "rnrnnn" },
    { "circle", 68, yrf_handle_shape, "rnnn" },
    { "disk", 69, yrf_handle_shape, "rnnn" },
    { "ellipse", 70, yrf_handle_shape, "rnrnnn" },
    { "line", 71, yrf_handle_shape, "rnrnnn" },
    { "oval", 72, yrf_handle_shape, "rnrnnn" },
    { "pen", 73, yrf_handle_pen_brush, "n?n" },
    { "rect", 74, yrf_handle_shape, "rnrnnn" },
    { "list", 75, yrf_handle_list, "ns" },
    { "li", 76, yrf_handle_list, "" },
    { "th", 77, nullptr, "" },
    { "tf", 78, nullptr, "" },
    { "num", 79, yrf_handle_variable, "v" },
    { "const", 80, nullptr, "v?" },
    { "load", 81, nullptr, "s" },
    { "linkcolor", 82, yrf_handle_color, "s" },
    { "keep", 83, yrf_handle_keep, "b" },
    { "cellb", 84, yrf_handle_color, "s" },
    { "", 85, yrf_handle_nothing, "n" },
    { "fontsel", 86, yrf_handle_fontsel, "vs*" },
    { "aligny", 87, yrf_handle_indent, "n" },
};

// The 86 named entries (87 less the unnamed one) spread over 110 buckets, fewer than one per
// bucket on average.
constexpr int32_t COMMAND_INDEX_BUCKETS = 110;

// The function-local static is constructed at the first call, so a lookup works however early it
// comes. The index stores pointers into s_commands, which lives as long as the program, so no
// entry is owned or released here.
HashTable<const YRFCommandInfo*, String>& command_index()
{
    static HashTable<const YRFCommandInfo*, String> index;
    return index;
}

} // namespace

void yrf_command_index_build()
{
    HashTable<const YRFCommandInfo*, String>& index = command_index();
    // The bucket count doubles as the mark that the index is built. It is set before the first
    // entry goes in, so every later call returns here and nothing is indexed twice.
    if (index.bucket_count() > 0)
        return;
    index.set_bucket_count(COMMAND_INDEX_BUCKETS);
    for (const YRFCommandInfo& info : s_commands) {
        // The unnamed entry can only come from a stream; markup cannot name it.
        if (info.name[0])
            index.set(String(info.name), &info);
    }
}

// Building first means a name can be looked up before any document exists. The table hands back a
// pointer to its stored pointer, hence the two levels that are undone at the end. An empty name
// finds nothing, because the unnamed entry is left out of the index.
const YRFCommandInfo* yrf_command_find(const String& name)
{
    yrf_command_index_build();
    const YRFCommandInfo* const* found = command_index().find(name);
    return found ? *found : nullptr;
}

const YRFCommandInfo* yrf_command_by_id(int32_t id)
{
    // Id 0, which a fresh YRFCommand carries, is refused here, as is any id from 88 up that a
    // stream byte may hold.
    if (id < 1 || id > YRF_COMMAND_COUNT)
        return nullptr;
    // The id is used as a position: id 1 reads s_commands[0], "b", and id 87 reads s_commands[86],
    // "aligny". An entry placed out of order would be returned for the wrong id, although lookup
    // by name would still find it.
    return &s_commands[id - 1];
}

// ---- YRFCommand ----

const YRFParameter* YRFCommand::parameter(int32_t n) const
{
    // The cast selects the non-const overload. A plain parameter(n) in this const method would
    // call itself without end. Nothing is modified through the cast, and the result is const again
    // for the caller.
    return const_cast<YRFCommand*>(this)->parameter(n);
}

YRFParameter* YRFCommand::parameter(int32_t n)
{
    // The pointer leads into the parameters array, so use it before the array is changed or
    // refilled.
    return parameters.get_or_null(n);
}

// A non-null result does not mean that a value is known. For a command given @x and 5, where x is
// no constant, value(0) points at a null Var until the topic runs and value(1) at the 5. Ask
// is_reference() to tell the two apart.
const Var* YRFCommand::value(int32_t n) const
{
    const YRFParameter* found = parameter(n);
    return found ? &found->value : nullptr;
}

// An absent parameter and a written 0 look the same here; a caller that must tell them apart
// checks count() or parameter(n) first.
int32_t YRFCommand::int_get(int32_t n) const
{
    const Var* found = value(n);
    return found ? found->to_int() : 0;
}

double YRFCommand::double_get(int32_t n) const
{
    const Var* found = value(n);
    return found ? found->to_double() : 0.0;
}

// A command that means "on" when written without a parameter has to test count() itself, since
// absence reads as false.
bool YRFCommand::bool_get(int32_t n) const
{
    const Var* found = value(n);
    return found ? found->to_bool() : false;
}

// Any kind of value is converted, so a number parameter 12 gives the text "12". The result is a
// String of its own, which the caller may change without touching the command.
String YRFCommand::text_get(int32_t n) const
{
    const Var* found = value(n);
    return found ? found->to_string() : String();
}

// A literal and an absent parameter both give an empty name, so a non-empty result proves that
// parameter n exists and is a reference.
String YRFCommand::symbol_get(int32_t n) const
{
    const YRFParameter* found = parameter(n);
    return found ? found->symbol : String();
}
