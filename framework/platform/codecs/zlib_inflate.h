#pragma once

#include "framework/core/string.h"

#include <cstdint>

class ByteWriter;
class MemoryStream;

// Inflation of zlib streams (the compressed parts of help documents) through the system's zlib.
//
// The input is fed in pieces of 16 KB; the output goes to a writer in blocks of 16 KB, or straight into
// the text of a stream or String. Damaged data (a data error, a missing dictionary, a stream cut off
// before its end) fails: the result is false and what was written so far is incomplete. Bytes after the
// end of the stream are ignored.

// Called after a piece when more than 200 ms have passed since the start or the last call: input bytes
// consumed, input total, output bytes so far times 8. True asks to stop (the result is then false).
using InflateProgress = bool (*)(int64_t consumed, int64_t total, int64_t output_bits, void* user);

bool zlib_inflate_to_writer(
    const String& compressed, ByteWriter& writer, InflateProgress progress, void* user);
// Resets the stream and inflates into it from position 0; on success the stream's text is the output.
bool zlib_inflate_to_stream(
    const String& compressed, MemoryStream& stream, InflateProgress progress, void* user);
// On failure the text is left unchanged.
bool zlib_inflate_in_place(String& text, InflateProgress progress, void* user);

// The version text of the zlib in use and, when asked, the size of its stream record.
const char* zlib_version_get(int32_t* stream_record_size);

// Tests only: the least time between two progress calls (200 ms unless set; 0 calls after every piece).
void zlib_progress_interval_set(int32_t milliseconds);
