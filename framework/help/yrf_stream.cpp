// The command-stream encoding of compiled topic bodies: per command its id byte, its parameter count as
// one byte, then each parameter: a variable reference as 0xFF, an 8-bit name length and the name; any
// other value in the Var binary form.

#include "framework/help/yrf_stream.h"

#include "framework/core/memory_stream.h"

namespace {

constexpr uint8_t REFERENCE_MARK = 0xFF;

} // namespace

bool yrf_command_write(const YRFCommand& command, ByteWriter& writer)
{
    if (command.count() > YRF_PARAMETERS_MAX)
        return false;
    const uint8_t head[2] = { command.id, uint8_t(command.count()) };
    if (!writer.write(head, 2))
        return false;
    for (int32_t i = 0; i < command.count(); ++i) {
        const YRFParameter& parameter = *command.parameter(i);
        if (parameter.is_reference()) {
            if (!writer.write(&REFERENCE_MARK, 1)
                || !writer.write_string8(parameter.symbol.data(), parameter.symbol.length()))
                return false;
        } else if (!parameter.value.write_binary(writer)) {
            return false;
        }
    }
    return true;
}

bool yrf_command_read(MemoryStream& stream, YRFCommand& command)
{
    command.name.empty();
    command.parameters.clear();
    uint8_t head[2];
    if (!stream.read(head, 2))
        return false;
    command.id = head[0];
    // Each parameter takes at least one byte: a count beyond what is left is a broken stream.
    if (int32_t(head[1]) > stream.size() - stream.position())
        return false;
    command.parameters.set_size(head[1]);
    for (int32_t i = 0; i < head[1]; ++i) {
        YRFParameter& parameter = *command.parameter(i);
        if (stream.peek_byte() == REFERENCE_MARK && stream.position() < stream.size()) {
            stream.skip(1);
            if (!stream.read_string8(parameter.symbol))
                return false;
        } else if (!parameter.value.read_binary(stream)) {
            return false;
        }
    }
    return true;
}

bool yrf_text_token_at(const uint8_t* bytes, int32_t size, int32_t position, int32_t& start, int32_t& length)
{
    if (size - position < 4 || bytes[position] != YRF_CMD_GET || bytes[position + 1] != 1)
        return false;
    const uint8_t tag = bytes[position + 2];
    const int32_t width = tag == 1 ? 1 : tag == 2 ? 2 : tag == 3 ? 4 : 0;
    if (width == 0 || size - position - 3 < width)
        return false;
    const uint8_t* prefix = bytes + position + 3;
    uint32_t value = 0;
    for (int32_t i = width - 1; i >= 0; --i)
        value = value << 8 | prefix[i];
    start = position + 3 + width;
    if (value > uint32_t(size - start))
        return false;
    length = int32_t(value);
    return true;
}
