#pragma once

#include "framework/core/byte_stream.h"
#include "framework/help/yrf_command.h"

class MemoryStream;

// One command record of a compiled command stream; false when the command has more than 255
// parameters or the writer fails.
[[nodiscard]] bool yrf_command_write(const YRFCommand& command, ByteWriter& writer);
// Reads the command record at the stream's position; false on a short or malformed record (the stream's
// position is then undefined).
[[nodiscard]] bool yrf_command_read(MemoryStream& stream, YRFCommand& command);
// The get command with one literal text that starts at the position of a command stream of `size`
// bytes (the compiled form of text): where the text's bytes start and how many there are. False for
// any other record, or one that the stream cannot hold.
[[nodiscard]] bool yrf_text_token_at(
    const uint8_t* bytes, int32_t size, int32_t position, int32_t& start, int32_t& length);
