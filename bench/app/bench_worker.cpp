// The program's own library and audio work as a process of its own, so that a benchmark times it the way it
// times the command-line tools it is compared with: start, load, work, write, exit.
//
//   bench_worker find-duplicates DIR            Find Duplicate Songs over every file of DIR, the groups of
//                                               identical files on standard output
//   bench_worker convert-to-mp3 WORKERS FILE... Convert To MP3 of the FLAC files on WORKERS threads
//   bench_worker flac-encode WAV FLAC           FLAC at level 8, as flac -8
//   bench_worker flac-decode FLAC WAV           FLAC back to WAV, as flac -d
//   bench_worker mp3-encode WAV MP3             MP3 at VBR quality 2, as lame -V2
//   bench_worker make-duplicates DIR COUNT      the duplicate finders' folder (library_tools_bench's)
//   bench_worker make-music WAV SECONDS         the codecs' music (codec_bench's)
//
// The make- commands write the inputs bench/peers.py compares on, the same the benchmarks make.
// Exits with 0 when the work was done, 1 when it failed, 2 for a wrong command line.
#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/codecs/lame_encoder.h"
#include "app/audio/codecs/wave_file_reader.h"
#include "app/library/song_finder.h"
#include "app/library/song_table.h"
#include "app/library_tools/mp3_conversion.h"
#include "bench/app/duplicates_fixture.h"
#include "bench/audio/audio_bench_tools.h"
#include "bench/platform/bench_tools.h"
#include "framework/core/code_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The groups of identical files on standard output as the duplicate finders print them: each group's
// files one a line, a blank line after each group.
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
    // Each identical pair joins its two files' groups (the first path of a group stands for it).
    std::map<std::string, std::string> group_of;
    auto group = [&](const std::string& path) {
        std::string at = path;
        for (auto found = group_of.find(at); found != group_of.end() && found->second != at;
             found = group_of.find(at))
            at = found->second;
        return at;
    };
    auto narrow = [](const String& wide) {
        std::string text;
        const std::u16string_view units = wide_view(wide);
        utf8_append(text, units.data(), int32_t(units.size()));
        return text;
    };
    DuplicateSearch search;
    if (!search.groups_build(table, nullptr)
        || !search.compare(
            [&](const DuplicateEntry& first, const DuplicateEntry& second) {
                const std::string a = group(narrow(first.path)), b = group(narrow(second.path));
                group_of.emplace(a, a);
                group_of[b] = a;
                return DuplicateChoice::SKIP;
            },
            nullptr))
        return 1;
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& [path, parent] : group_of)
        groups[group(path)].push_back(path);
    std::string out;
    for (const auto& [first, members] : groups) {
        for (const std::string& member : members)
            out.append(member).push_back('\n');
        out.push_back('\n');
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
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
    if (command == "make-duplicates" && argc == 4 && std::atoi(argv[3]) > 0) {
        bench_support::duplicates_folder_fill(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (command == "make-music" && argc == 4 && std::atoi(argv[3]) > 0) {
        bench_music_wav(argv[2], std::atoi(argv[3]));
        return 0;
    }
    std::fprintf(stderr,
        "usage: bench_worker find-duplicates DIR | convert-to-mp3 WORKERS FILE... | "
        "flac-encode WAV FLAC | flac-decode FLAC WAV | mp3-encode WAV MP3 | make-duplicates DIR COUNT | "
        "make-music WAV SECONDS\n");
    return 2;
}
