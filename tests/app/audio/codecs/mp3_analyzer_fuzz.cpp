// Scans arbitrary bytes as an MP3 file and writes the report. Nothing may crash, hang or read outside
// the input, whatever sizes and offsets its tags claim.
#include "app/audio/codecs/mp3_analyzer.h"
#include "framework/core/memory_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp3Analyzer analyzer;
    if (!analyzer.buffer_scan(data, int64_t(size)))
        return 0;
    MemoryStream report;
    (void)analyzer.report_write(report);
    return 0;
}
