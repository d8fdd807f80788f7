#pragma once

#include "framework/containers/array.h"
#include "framework/core/string.h"
#include "framework/core/var.h"

#include <cstdint>

class YRFDocument;

// Ids of the markup commands. They are the first byte of every record of a compiled command stream, so
// the numbers are a file format.
enum YRFCommandId : uint8_t {
    YRF_CMD_B = 1,
    YRF_CMD_IT = 2,
    YRF_CMD_UL = 3,
    YRF_CMD_CHARSET = 4,
    YRF_CMD_COLORB = 5,
    YRF_CMD_COLORF = 6,
    YRF_CMD_FACE = 7,
    YRF_CMD_FS = 8,
    YRF_CMD_FSP = 9,
    YRF_CMD_FSR = 10,
    YRF_CMD_STRIKE = 11,
    YRF_CMD_HIDE = 12,
    YRF_CMD_ADJX = 13,
    YRF_CMD_ADJXY = 14,
    YRF_CMD_ADJY = 15,
    YRF_CMD_CR = 16,
    YRF_CMD_FF = 17,
    YRF_CMD_LB = 18,
    YRF_CMD_POPXY = 19,
    YRF_CMD_PUSHXY = 20,
    YRF_CMD_SETX = 21,
    YRF_CMD_SETXY = 22,
    YRF_CMD_SETY = 23,
    YRF_CMD_TAB = 24,
    YRF_CMD_IH = 25,
    YRF_CMD_IL = 26,
    YRF_CMD_IR = 27,
    YRF_CMD_J = 28,
    YRF_CMD_LS = 29,
    YRF_CMD_PARA = 30,
    YRF_CMD_INDEX = 31,
    YRF_CMD_LINK = 32,
    YRF_CMD_TOPIC = 33,
    YRF_CMD_SECTION = 34,
    YRF_CMD_TOC = 35,
    YRF_CMD_TABLE = 36,
    YRF_CMD_TC = 37,
    YRF_CMD_TR = 38,
    YRF_CMD_TEND = 39,
    YRF_CMD_ADD = 40,
    YRF_CMD_AND = 41,
    YRF_CMD_DIV = 42,
    YRF_CMD_GET = 43,
    YRF_CMD_KILL = 44,
    YRF_CMD_MUL = 45,
    YRF_CMD_NEG = 46,
    YRF_CMD_OR = 47,
    YRF_CMD_SET = 48,
    YRF_CMD_STR = 49,
    YRF_CMD_SUB = 50,
    YRF_CMD_XOR = 51,
    YRF_CMD_VAR = 52,
    YRF_CMD_ELSE = 53,
    YRF_CMD_ELSEIF = 54,
    YRF_CMD_ENDIF = 55,
    YRF_CMD_IF = 56,
    YRF_CMD_IFEQ = 57,
    YRF_CMD_IFGE = 58,
    YRF_CMD_IFGT = 59,
    YRF_CMD_IFLE = 60,
    YRF_CMD_IFLT = 61,
    YRF_CMD_IFNE = 62,
    YRF_CMD_FLUSH = 63,
    YRF_CMD_PARSE = 64,
    YRF_CMD_BITMAP = 65,
    YRF_CMD_BRUSH = 66,
    YRF_CMD_BLOCK = 67,
    YRF_CMD_CIRCLE = 68,
    YRF_CMD_DISK = 69,
    YRF_CMD_ELLIPSE = 70,
    YRF_CMD_LINE = 71,
    YRF_CMD_OVAL = 72,
    YRF_CMD_PEN = 73,
    YRF_CMD_RECT = 74,
    YRF_CMD_LIST = 75,
    YRF_CMD_LI = 76,
    YRF_CMD_TH = 77,
    YRF_CMD_TF = 78,
    YRF_CMD_NUM = 79,
    YRF_CMD_CONST = 80,
    YRF_CMD_LOAD = 81,
    YRF_CMD_LINKCOLOR = 82,
    YRF_CMD_KEEP = 83,
    YRF_CMD_CELLB = 84,
    YRF_CMD_SOURCE_OFFSET = 85,
    YRF_CMD_FONTSEL = 86,
    YRF_CMD_ALIGNY = 87,
};
inline constexpr int32_t YRF_COMMAND_COUNT = 87;

// A command record holds at most this many parameters: the count is one byte of the stream.
inline constexpr int32_t YRF_PARAMETERS_MAX = 255;

// One parameter of a parsed or read command. A parameter written as @name, where name is no constant,
// is a variable reference: symbol holds the name and value stays null until the topic runs.
struct YRFParameter {
    Var value;
    String symbol;

    bool is_reference() const { return !symbol.is_empty(); }
};
CONTAINER_ELEMENT_NAME(YRFParameter, "struct YRFParameter");
CONTAINER_TRIVIALLY_RELOCATABLE(YRFParameter);

// One command as parsed from source or read from a command stream; built per command and discarded
// after use.
struct YRFCommand {
    String name; // as typed; empty for a command read from a stream
    uint8_t id = 0;
    Array<YRFParameter> parameters;

    int32_t count() const { return parameters.count(); }
    // Parameter n (0-based), or null when the command has fewer.
    const YRFParameter* parameter(int32_t n) const;
    YRFParameter* parameter(int32_t n);
    const Var* value(int32_t n) const; // the parameter's value, or null when absent
    int32_t int_get(int32_t n) const; // 0 when absent
    double double_get(int32_t n) const; // 0.0 when absent
    bool bool_get(int32_t n) const; // false when absent
    String text_get(int32_t n) const; // the value's text form; empty when absent
    String symbol_get(int32_t n) const; // the name of a variable reference; empty when none
};

// A command's handler: false stops the execution of the rest of the topic.
using YRFHandler = bool (*)(YRFDocument& document, YRFCommand& command);

// One entry of the static command table. The signature has one letter per parameter position:
// b Boolean, n number, s text, d date, v variable reference, ? anything, * anything for this and every
// further position; r before a letter makes that parameter required.
struct YRFCommandInfo {
    const char* name;
    int32_t id;
    YRFHandler handler; // null for commands that the compiler or the table layout carries out
    const char* signature;
};
CONTAINER_ELEMENT_NAME(YRFCommandInfo, "struct YRFCommandInfo");

// Exact, case-sensitive lookup of a command name; null when there is none.
const YRFCommandInfo* yrf_command_find(const String& name);
// The entry of an id 1..87; null for any other id.
const YRFCommandInfo* yrf_command_by_id(int32_t id);
// Builds the process-wide name index (done by the first document; safe to call again).
void yrf_command_index_build();
