// The markup parser: one command with its parameters, read from the source stream just after its
// backslash and checked against the command's signature. The compiler's scan (yrf_compiler.cpp) handles
// text, line breaks, tabs, escapes and comments, and calls command_parse for every other backslash.

#include "framework/help/yrf_document.h"

#include <cstdint>

namespace {

// Reads one backslash command from the source stream into a YRFCommand, then holds its parameters
// against the signature in the command's table entry. command_parse keeps one character of
// look-ahead that is already taken from the stream; before calling number_parse it steps back a
// byte, so that the number is read from its first character. A name after '@' becomes a constant's
// value at once or stays as a symbol. Each failure in command_parse adds a warning and returns
// false without rewinding the stream.
bool is_letter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Reads a quoted literal after its opening quote: a doubled quote stands for one, the first single
// quote ends it. False at the end of the text.
bool quoted_read(MemoryStream& source, String& text)
{
    const uint8_t* data = source.data();
    const int32_t size = source.size();
    int32_t p = source.position();
    text.empty();
    // run marks the first byte not yet copied. For a""b" the loop copies a, adds one quote,
    // restarts the run at b and copies b at the closing quote. Without a closing quote the last
    // run is not copied, so text is then incomplete.
    int32_t run = p;
    while (p < size) {
        if (data[p] != '"') {
            ++p;
            continue;
        }
        text.append_bytes(data + run, p - run);
        if (p + 1 < size && data[p + 1] == '"') {
            text.append_bytes("\"", 1);
            p += 2;
            run = p;
            continue;
        }
        source.seek(p + 1);
        return true;
    }
    source.seek(size);
    return false;
}

} // namespace

void YRFDocument::number_parse(YRFParameter& parameter)
{
    parameter.value.set_int(0);
    parameter.symbol.clear();
    MemoryStream& source = *m_source;
    uint8_t c = 0;
    if (!source.read(&c, 1))
        return;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        if (!source.read(&c, 1))
            return;
    }
    // Digits accumulate into a 32-bit integer that wraps on overflow.
    uint32_t integer = 0;
    while (is_digit(c)) {
        integer = integer * 10u + uint32_t(c - '0');
        if (!source.read(&c, 1)) {
            const int32_t value = int32_t(integer);
            // Negating while still unsigned lets -2147483648 come out as the lowest 32-bit integer
            // without a signed overflow. Nothing is put back here, since the text ended inside the
            // number.
            parameter.value.set_int(negative ? int32_t(0u - integer) : value);
            return;
        }
    }
    if (c == '.') {
        double value = double(int32_t(integer));
        double factor = 0.1;
        while (source.read(&c, 1)) {
            if (!is_digit(c)) {
                source.skip(-1);
                break;
            }
            // 12.25 is summed as 12 + 2 * 0.1 + 5 * 0.01. The sign waits until the end, because
            // the integer part of -0.5 is 0 and could not carry it.
            value += (c - '0') * factor;
            factor *= 0.1;
        }
        parameter.value.set_double(negative ? -value : value);
        return;
    }
    source.skip(-1);
    parameter.value.set_int(negative ? int32_t(0u - integer) : int32_t(integer));
}

// On false the command may be half filled: its id is set as soon as the name is found, before the
// parameters are read.
bool YRFDocument::command_parse(YRFCommand& command)
{
    MemoryStream& source = *m_source;
    command.name.empty();
    command.id = 0;
    command.parameters.clear();

    // 1. The name: letters, or '@' standing for "parse @".
    uint8_t c = ' ';
    bool at_end = false;
    // With '@' as the look-ahead, the parameter loop goes straight on to the symbol name, so \@x
    // parses exactly like \parse@x.
    if (source.peek_byte() == '@' && source.position() < source.size()) {
        source.skip(1);
        command.name = "parse";
        c = '@';
    } else {
        const uint8_t* data = source.data();
        const int32_t size = source.size();
        int32_t p = source.position();
        const int32_t start = p;
        while (p < size && is_letter(data[p]))
            ++p;
        command.name.assign_bytes(data + start, p - start);
        if (p < size)
            c = data[p++];
        else
            at_end = true; // the end of the text counts as a blank
        source.seek(p);
    }

    // 2. The table entry.
    if (command.name.is_empty()) {
        warning_add(1, "Command expected after backslash.");
        return false;
    }
    const YRFCommandInfo* info = yrf_command_find(command.name);
    if (!info) {
        warning_add(2, "Unknown command: %s", command.name.data());
        return false;
    }
    command.id = uint8_t(info->id);

    // 3. The parameters.
    while (!at_end) {
        if (c == ' ' || c == '\t')
            break;
        // The backslash of the next command goes back, so that the caller's scan meets it. A
        // blank, tab or line break that ends the command is swallowed instead.
        if (c == '\\') {
            source.skip(-1);
            break;
        }
        if (c == '\r' || c == '\n') {
            source.match_char(c == '\r' ? '\n' : '\r');
            break;
        }
        // From the second parameter on, c must be the comma, and the character after it becomes
        // the look-ahead. A blank there is not skipped but reported as an illegal character; a
        // comma that ends the text is accepted.
        if (command.count() > 0) {
            if (c != ',') {
                warning_add(3, "Comma or whitespace expected after parameter.");
                return false;
            }
            if (!source.read(&c, 1))
                break;
        }
        if (command.count() >= YRF_PARAMETERS_MAX) {
            warning_add(7, "The command \"%s\" received %d parameters, but only %d are allowed.",
                command.name.data(), command.count() + 1, YRF_PARAMETERS_MAX);
            return false;
        }
        YRFParameter& parameter = *command.parameters.add_new();
        if (c == '@') {
            String name;
            if (!source.read_identifier(name)) {
                warning_add(4, "Symbol name expected after '@' symbol.");
                return false;
            }
            if (const Var* constant = constant_get(name))
                parameter.value = *constant;
            else
                parameter.symbol.take(name);
        } else if (c == '+' || c == '-') {
            // A sign starts a number only before a digit or a '.': +5 and -.5 are numbers, while a
            // lone + is true and a lone - is false.
            const uint8_t next = source.peek_byte();
            if (source.position() < source.size() && (is_digit(next) || next == '.')) {
                source.skip(-1);
                number_parse(parameter);
            } else {
                parameter.value.set_bool(c == '+');
            }
        } else if (is_digit(c)) {
            source.skip(-1);
            number_parse(parameter);
        } else if (c == '"') {
            // The opening quote, one byte back. It is kept for the warning, because a failing
            // quoted_read leaves the stream at the end of the text.
            const int32_t start = source.position() - 1;
            String text;
            if (!quoted_read(source, text)) {
                m_last_error_position = start;
                warning_add(5, "Unterminated string literal.");
                return false;
            }
            parameter.value.take_string(text);
        } else {
            warning_add(6,
                "Illegal character '%c' (ASCII code %d), expecting a whitepsace or command parameter.", c,
                int32_t(c));
            return false;
        }
        if (!source.read(&c, 1))
            break;
        if (c == ' ')
            break;
    }

    // 4. The signature.
    const char* letters = info->signature;
    int64_t allowed = 0;
    constexpr int64_t UNLIMITED = INT64_MAX;
    int32_t n = 1;
    // An 'r' makes the letter after it required; the others are optional. With the signature "rns"
    // a missing first parameter fails, one or two parameters of the right types pass, and a third
    // exceeds allowed, which is then 2.
    while (*letters) {
        char letter = *letters;
        bool required = false;
        if (letter == 'r') {
            letter = letters[1];
            if (!letter)
                break;
            ++letters;
            required = true;
        }
        const YRFParameter* parameter = command.parameter(n - 1);
        if (!parameter) {
            if (required) {
                warning_add(7, "The command \"%s\" requires %d parameter%s.", command.name.data(), n,
                    n == 1 ? "" : "s");
                return false;
            }
        } else if (!parameter->is_reference()) {
            const Var& value = parameter->value;
            switch (letter) {
            case 'b':
                if (value.kind() != VAR_BOOL) {
                    warning_add(
                        10, "Parameter #%d of command \"%s\" must be Boolean.", n, command.name.data());
                    return false;
                }
                break;
            case 'n':
                if (value.storage() != VAR_STORAGE_INTEGER && value.storage() != VAR_STORAGE_REAL) {
                    warning_add(
                        8, "Parameter #%d of command \"%s\" must be numeric.", n, command.name.data());
                    return false;
                }
                break;
            case 's':
                if (value.storage() != VAR_STORAGE_TEXT) {
                    warning_add(
                        9, "Parameter #%d of command \"%s\" must be a string.", n, command.name.data());
                    return false;
                }
                break;
            case 'd':
                if (value.storage() != VAR_STORAGE_MOMENT) {
                    warning_add(
                        11, "Parameter #%d of command \"%s\" must be a date/time.", n, command.name.data());
                    return false;
                }
                break;
            // Parameters that are references skip this switch, so whatever arrives here holds a
            // value and cannot be the variable that 'v' asks for.
            case 'v':
                warning_add(
                    12, "Parameter #%d of command \"%s\" must be a variable.", n, command.name.data());
                return false;
            case '?':
            case '*':
                break;
            default:
                warning_add(13, "Illegal parameter control code: %c (%d)", letter, int32_t(uint8_t(letter)));
                break;
            }
        }
        // With "r*" only the first parameter is required, because letters then rests on the '*'
        // itself. The passes end once n runs past the last parameter. The count stays at UNLIMITED
        // afterwards, as adding to INT64_MAX would overflow.
        if (letter == '*') {
            allowed = UNLIMITED;
            // The same '*' admits the next parameter too; checking moves on only at a missing parameter or
            // at a variable reference.
            if (!parameter || parameter->is_reference())
                ++letters;
        } else {
            if (allowed != UNLIMITED)
                ++allowed;
            ++letters;
        }
        ++n;
    }
    if (command.count() > allowed) {
        warning_add(7, "The command \"%s\" received %d parameters, but only %d are allowed.",
            command.name.data(), command.count(), int32_t(allowed));
        return false;
    }
    return true;
}
