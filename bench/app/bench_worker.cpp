// The program's own library and audio work as a process of its own, so that a benchmark times it the way it
// times the command-line tools it is compared with: start, load, work, write, exit.
//
//   bench_worker find-duplicates DIR            Find Duplicate Songs over every file of DIR
//   bench_worker convert-to-mp3 WORKERS FILE... Convert To MP3 of the FLAC files on WORKERS threads
//   bench_worker flac-encode WAV FLAC           FLAC at level 8, as flac -8
//   bench_worker flac-decode FLAC WAV           FLAC back to WAV, as flac -d
//   bench_worker mp3-encode WAV MP3             MP3 at VBR quality 2, as lame -V2
//
// Exits with 0 when the work was done, 1 when it failed, 2 for a wrong command line.
#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/codecs/lame_encoder.h"
#include "app/audio/codecs/wave_file_reader.h"
#include "app/library/song_finder.h"
#include "app/library/song_table.h"
#include "app/library_tools/mp3_conversion.h"
#include "bench/platform/bench_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int find_duplicates(const char* folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    SongTable table;
    for (const std::string& path : paths)
        table.add(bench_wide(path));
    DuplicateSearch search;
    int32_t identical = 0;
    if (!search.groups_build(table, nullptr)
        || !search.compare(
            [&](const DuplicateEntry&, const DuplicateEntry&) {
                ++identical;
                return DuplicateChoice::SKIP;
            },
            nullptr))
        return 1;
    std::printf("%d identical pairs\n", int(identical));
    return 0;
}

int convert_to_mp3(int workers, char** files, int count)
{
    Mp3ConversionRequest request;
    request.workers = workers;
    for (int i = 0; i < count; ++i)
        request.sources.push_back(bench_wide(files[i]));
    String log;
    return mp3_conversion_run(request, nullptr, nullptr, nullptr, log).converted == count ? 0 : 1;
}

int flac_encode(const char* wav, const char* flac)
{
    WaveFileReader reader;
    if (reader.open_wide(bench_wide(wav)) != 0)
        return 1;
    FlacFileCodec codec;
    return codec.flac_encode(
               reader, bench_wide(flac), reader.format(), reader.data_size() / reader.format().block_align())
        ? 0
        : 1;
}

int flac_decode(const char* flac, const char* wav)
{
    FlacFileCodec codec;
    String output = bench_wide(wav);
    return codec.flac_decode(bench_wide(flac), output) ? 0 : 1;
}

int mp3_encode(const char* wav, const char* mp3)
{
    // The settings of lame -V2: new VBR at quality 2, any frame size, LAME's default algorithm quality.
    LameEncoder encoder;
    encoder.vbr_method_set(2);
    encoder.vbr_quality_set(2);
    encoder.min_bitrate_set(32);
    encoder.quality_set(3);
    String output = bench_wide(mp3);
    return encoder.file_encode(bench_wide(wav), output) == LAME_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "find-duplicates" && argc == 3)
        return find_duplicates(argv[2]);
    if (command == "convert-to-mp3" && argc >= 4)
        return convert_to_mp3(std::atoi(argv[2]), argv + 3, argc - 3);
    if (command == "flac-encode" && argc == 4)
        return flac_encode(argv[2], argv[3]);
    if (command == "flac-decode" && argc == 4)
        return flac_decode(argv[2], argv[3]);
    if (command == "mp3-encode" && argc == 4)
        return mp3_encode(argv[2], argv[3]);
    std::fprintf(stderr,
        "usage: bench_worker find-duplicates DIR | convert-to-mp3 WORKERS FILE... | "
        "flac-encode WAV FLAC | flac-decode FLAC WAV | mp3-encode WAV MP3\n");
    return 2;
}
