// Any bytes as a FLAC file decoded to WAV (flac_file_codec), in a home folder of the target's own. A
// decode that succeeds leaves a WAV file whose header tells its true size: 16-bit PCM, the channels and
// rate the decoder reports, a data chunk of exactly the bytes after the header. A decode that fails
// leaves nothing behind, neither the WAV file nor its temporary file. The target stops a decode after
// half a million frames: a tiny hostile file may stand for hours of audio.
#include "app/audio/codecs/flac_file_codec.h"
#include "tests/support/fuzz_home.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>

namespace {

class BoundedCodec final : public FlacFileCodec {
protected:
    bool abort_test(int64_t done, int64_t, const String&) override { return done > 500000; }
};

uint32_t le(const std::string& bytes, size_t at, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

String wide(const std::string& text)
{
    String out;
    out.assign_widened_cstr(text.c_str());
    return out;
}

// The names in the folder other than the input.
int other_files(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.' && std::string(entry->d_name) != "in.flac";
        ::closedir(dir);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string folder = fuzz_home_at("flac");
    fuzz_home_write("flac/in.flac", data, size);
    const std::string output = folder + "/out.wav";
    BoundedCodec codec;
    String output_wide = wide(output);
    const bool decoded = codec.flac_decode(wide(folder + "/in.flac"), output_wide);
    if (!decoded) {
        if (other_files(folder) != 0)
            std::abort();
        return 0;
    }
    std::ifstream in(output, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 8, "WAVEfmt ") != 0
        || wav.compare(36, 4, "data") != 0)
        std::abort();
    const uint32_t channels = le(wav, 22, 2), rate = le(wav, 24, 4), bits = le(wav, 34, 2);
    if (bits != 16 || channels != codec.output_channels() || channels == 0 || rate != codec.sample_rate()
        || le(wav, 4, 4) != wav.size() - 8 || le(wav, 40, 4) != wav.size() - 44
        || (wav.size() - 44) % (2 * channels) != 0)
        std::abort();
    std::remove(output.c_str());
    if (other_files(folder) != 0)
        std::abort();
    return 0;
}
