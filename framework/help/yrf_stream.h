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
