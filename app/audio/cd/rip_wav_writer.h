#pragma once

#include "framework/core/byte_stream.h"
#include "framework/core/string.h"

#include <cstdint>

// Writes `bytes` bytes of 16-bit stereo 44,100 Hz PCM from source as a WAV file at destination (UTF-16),
// under a temporary name that takes the destination's name only when the file is complete. Progress
// goes to progress(done, total, user), which returns true to abort; an abort or a failure leaves no
// file. Failures append their report (UTF-16 lines) to log.
bool rip_wav_write(ByteReader& source, int64_t bytes, const String& destination,
    bool (*progress)(int64_t done, int64_t total, void* user), void* user, String& log);
