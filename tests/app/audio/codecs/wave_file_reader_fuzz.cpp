// Reads arbitrary bytes as the WAVE file the MP3 encoder takes: the chunk walk of open, then every data
// byte in reads of changing sizes; small inputs are encoded as well. Nothing may crash, the data chunk
// is never longer than the file, and reads stop at its end.
#include "app/audio/codecs/lame_encoder.h"
#include "app/audio/codecs/wave_file_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

const std::string& folder()
{
    if (g_folder.empty()) {
        char pattern[] = "/tmp/wave-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        g_folder = pattern;
        std::atexit([] {
            ::unlink((g_folder + "/in.wav").c_str());
            ::unlink((g_folder + "/out.mp3").c_str());
            ::rmdir(g_folder.c_str());
        });
    }
    return g_folder;
}

String wide_of(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::string input = folder() + "/in.wav";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    WaveFileReader reader;
    if (reader.open_wide(wide_of(input)) != WAVE_ERROR_NONE)
        return 0;
    if (reader.data_size() > size)
        std::abort();
    uint8_t buffer[4099];
    int64_t total = 0;
    for (int32_t step = 1;; step = step * 3 % 4099 + 1) {
        const int32_t got = reader.read_some(buffer, step);
        if (got < 0 || got > step)
            std::abort();
        if (got == 0)
            break;
        total += got;
    }
    if (total > int64_t(reader.data_size()))
        std::abort();
    reader.close();
    if (size <= 8192) {
        LameEncoder encoder;
        String output = wide_of(folder() + "/out.mp3");
        (void)encoder.file_encode(wide_of(input), output);
        ::unlink((folder() + "/out.mp3").c_str());
    }
    return 0;
}
