// The codecs against the tools and loops that do the same work:
//   Base64 of 100 MB: base64_encode_in_place / base64_decode_in_place against coreutils base64(1) on a file
//   of the same bytes (output to /dev/null);
//   inflating to 100 MB: zlib_inflate_in_place against a plain zlib loop appending to a growing buffer.
//   Neither side is told the output's size (a zlib stream does not carry it), and the compressed
//   input is made once, before either side is timed. Each side counts the page faults of a round
//   ("faults"): first touches of fresh memory are most of what separates them on a busy machine.
//   Figures (optimised build, 9 interleaved repetitions pinned to two cores of an 8-core VM under a load
//   of 5-8; median, min-max): ours 578 ms (527-670) with 25,600 faults a round, the plain loop 822 ms
//   (746-970) with 40,000: 0.70x. Ours faults once for each 4 KiB page of the 100 MB output, the least
//   any output in fresh memory takes: a block that large comes from the system and goes back to it when
//   freed, so every round starts on fresh pages (a loop told the size beforehand reused one block the
//   heap kept, which is what made the earlier comparison 4.4x); the growing loop also copies its buffer
//   at each doubling;
//   XML: reading and writing a generated 50 MB library file (file_read, file_write), with the peak
//   resident memory of the round over the file's size as the counter "memory_x".
#include "bench/bench_smoke.h"
#include "bench/platform/bench_tools.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/codecs/xml_document.h"
#include "framework/platform/codecs/zlib_inflate.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

const int32_t BASE64_SIZE = bench_size(100 << 20, 1 << 20);
const int32_t INFLATE_SIZE = bench_size(100 << 20, 1 << 20);
const int64_t XML_SIZE = bench_size(int64_t(50) << 20, int64_t(1) << 20);

std::string sample_bytes(size_t size)
{
    std::string s(size, '\0');
    uint32_t seed = 12345;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = char(seed >> 16);
    }
    return s;
}

// Text that compresses about as well as the help documents' text does.
std::string sample_text(size_t size)
{
    static const char* const words[] = { "the", "library", "track", "album", "artist", "plays", "window",
        "list", "of", "songs", "and", "folders", "shows", "settings", "for", "each" };
    std::string s;
    s.reserve(size + 64);
    uint32_t seed = 7;
    while (s.size() < size) {
        seed = seed * 1103515245u + 12345u;
        s += words[(seed >> 16) % 16];
        s += (seed >> 8) % 13 == 0 ? ".\n" : " ";
    }
    s.resize(size);
    return s;
}

const BenchFolder& folder()
{
    static const BenchFolder made("cv-codecs-bench");
    return made;
}

const std::string& base64_source()
{
    static const std::string data = sample_bytes(BASE64_SIZE);
    return data;
}

std::string write_file(const std::string& name, const std::string& data)
{
    const std::string path = folder().path() + "/" + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

void base64_encode_ours(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        String text;
        text.assign_bytes(base64_source().data(), BASE64_SIZE);
        state.ResumeTiming();
        base64_encode_in_place(text, Base64Lines::Every72);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * BASE64_SIZE);
}

void base64_encode_coreutils(benchmark::State& state)
{
    static const std::string path = write_file("base64.bin", base64_source());
    for (auto _ : state) {
        if (!bench_run({ "base64", path }))
            state.SkipWithError("base64 failed");
    }
    state.SetBytesProcessed(state.iterations() * BASE64_SIZE);
}

const std::string& base64_encoded()
{
    static const std::string text = [] {
        String s;
        s.assign_bytes(base64_source().data(), BASE64_SIZE);
        base64_encode_in_place(s, Base64Lines::Every72);
        return std::string(s.data(), size_t(s.length()));
    }();
    return text;
}

void base64_decode_ours(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        String text;
        text.assign_bytes(base64_encoded().data(), int32_t(base64_encoded().size()));
        state.ResumeTiming();
        base64_decode_in_place(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * BASE64_SIZE);
}

void base64_decode_coreutils(benchmark::State& state)
{
    static const std::string path = write_file("base64.txt", base64_encoded());
    for (auto _ : state) {
        if (!bench_run({ "base64", "-d", "-i", path }))
            state.SkipWithError("base64 -d failed");
    }
    state.SetBytesProcessed(state.iterations() * BASE64_SIZE);
}

const std::string& deflated()
{
    static const std::string packed = [] {
        const std::string text = sample_text(INFLATE_SIZE);
        uLongf length = compressBound(uLong(text.size()));
        std::string out(length, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
            uLong(text.size()), 6);
        out.resize(length);
        return out;
    }();
    return packed;
}

// Minor page faults of this process so far.
int64_t minor_faults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void inflate_ours(benchmark::State& state)
{
    deflated();
    const int64_t faults = minor_faults();
    for (auto _ : state) {
        state.PauseTiming();
        String text;
        text.assign_bytes(deflated().data(), int32_t(deflated().size()));
        state.ResumeTiming();
        if (!zlib_inflate_in_place(text, nullptr, nullptr) || text.length() != INFLATE_SIZE)
            state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(state.iterations() * INFLATE_SIZE);
    state.counters["faults"]
        = benchmark::Counter(double(minor_faults() - faults) / double(state.iterations()));
}

// The plain loop: 16 KB pieces in, 16 KB blocks out, appended to a buffer that grows as it goes.
void inflate_plain_zlib(benchmark::State& state)
{
    deflated();
    const int64_t faults = minor_faults();
    for (auto _ : state) {
        std::vector<unsigned char> out;
        z_stream stream {};
        inflateInit(&stream);
        unsigned char block[16384];
        const auto* input = reinterpret_cast<const Bytef*>(deflated().data());
        size_t consumed = 0;
        int result = Z_OK;
        while (consumed < deflated().size() && result != Z_STREAM_END) {
            const uInt piece = uInt(std::min<size_t>(16384, deflated().size() - consumed));
            stream.next_in = const_cast<Bytef*>(input + consumed);
            stream.avail_in = piece;
            do {
                stream.next_out = block;
                stream.avail_out = sizeof block;
                result = inflate(&stream, Z_NO_FLUSH);
                out.insert(out.end(), block, block + (sizeof block - stream.avail_out));
            } while (stream.avail_out == 0 && result != Z_STREAM_END);
            consumed += piece - stream.avail_in;
        }
        inflateEnd(&stream);
        if (out.size() != size_t(INFLATE_SIZE))
            state.SkipWithError("plain inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * INFLATE_SIZE);
    state.counters["faults"]
        = benchmark::Counter(double(minor_faults() - faults) / double(state.iterations()));
}

// A library file as another player writes it: a plist of track dictionaries.
const std::string& xml_path()
{
    static const std::string path = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n<dict>\n\t<key>Tracks</key>\n\t<dict>\n";
        text.reserve(size_t(XML_SIZE) + 4096);
        for (int id = 1; int64_t(text.size()) < XML_SIZE; ++id) {
            const std::string n = std::to_string(id);
            text += "\t\t<key>" + n
                + "</key>\n\t\t<dict>\n"
                  "\t\t\t<key>Track ID</key><integer>"
                + n
                + "</integer>\n"
                  "\t\t\t<key>Name</key><string>Song number "
                + n
                + " &amp; friends</string>\n"
                  "\t\t\t<key>Artist</key><string>Artist "
                + std::to_string(id % 997)
                + "</string>\n"
                  "\t\t\t<key>Album</key><string>Album "
                + std::to_string(id % 331)
                + "</string>\n"
                  "\t\t\t<key>Total Time</key><integer>"
                + std::to_string(120000 + id % 200000)
                + "</integer>\n"
                  "\t\t\t<key>Location</key><string>file:///home/user/Music/Artist%20"
                + std::to_string(id % 997) + "/Song%20" + n
                + ".mp3</string>\n"
                  "\t\t\t<key>Compilation</key><true/>\n"
                  "\t\t</dict>\n";
        }
        text += "\t</dict>\n</dict>\n</plist>\n";
        return write_file("library.xml", text);
    }();
    return path;
}

int64_t status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    }
    return 0;
}

void xml_read_write(benchmark::State& state)
{
    const String source(xml_path().c_str());
    const String target((folder().path() + "/library-out.xml").c_str());
    const int64_t size = std::filesystem::file_size(xml_path());
    double peak_ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const int64_t base_kb = status_kb("VmRSS:");
        state.ResumeTiming();
        {
            XML_Reader document;
            if (document.file_read(source) != 0 || document.file_write(target) != 0)
                state.SkipWithError("XML round failed");
        }
        state.PauseTiming();
        const double ratio = double(status_kb("VmHWM:") - base_kb) * 1024.0 / double(size);
        peak_ratio = std::max(peak_ratio, ratio);
        state.ResumeTiming();
    }
    state.counters["memory_x"] = peak_ratio;
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(base64_encode_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(base64_encode_coreutils)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(base64_decode_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(base64_decode_coreutils)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(inflate_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(inflate_plain_zlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(xml_read_write)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));
