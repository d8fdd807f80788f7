// MD5 and SHA-1 of 1 GiB: the framework's digests over one 1 MiB block fed 1,024 times, against md5sum
// and sha1sum reading a 1 GiB file (sparse, so it is read from the page cache). Each should stay within
// 1.2 times the tool's time.
#include "bench/bench_smoke.h"
#include "framework/platform/message_digest.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t BLOCK = 1 << 20;
const int BLOCKS = bench_size(1024, 4);

template <typename Digest> void digest_1gib(benchmark::State& state)
{
    std::vector<uint8_t> block(BLOCK);
    for (int32_t i = 0; i < BLOCK; ++i)
        block[size_t(i)] = uint8_t(i * 31);
    uint8_t out[20];
    for (auto _ : state) {
        Digest digest;
        for (int i = 0; i < BLOCKS; ++i)
            digest.update(block.data(), BLOCK);
        digest.final(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BLOCK * BLOCKS);
}

void BM_MD5_1GiB(benchmark::State& state)
{
    digest_1gib<MD5_Digest>(state);
}
BENCHMARK(BM_MD5_1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));

void BM_SHA1_1GiB(benchmark::State& state)
{
    digest_1gib<SHA1_Digest>(state);
}
BENCHMARK(BM_SHA1_1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));

// The 1 GiB sparse file the tools read, removed when the program ends. (A handler registered while the
// name was being made would run after the name is gone.) Always under /tmp: the name goes into a shell
// command, so no part of it comes from the environment.
class SparseFile {
public:
    SparseFile()
        : m_path("/tmp/cv_digest_bench_XXXXXX")
    {
        const int handle = ::mkstemp(m_path.data());
        if (handle < 0) {
            m_path.clear();
            return;
        }
        if (::ftruncate(handle, int64_t(BLOCK) * BLOCKS) != 0) {
            ::unlink(m_path.c_str());
            m_path.clear();
        }
        ::close(handle);
    }
    ~SparseFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& sparse_file()
{
    static const SparseFile file;
    return file.path();
}

void tool_run(benchmark::State& state, const char* tool)
{
    if (sparse_file().empty()) {
        state.SkipWithError("the 1 GiB file could not be made");
        return;
    }
    const std::string command = std::string(tool) + " " + sparse_file() + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("tool failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BLOCK * BLOCKS);
}

void BM_md5sum_1GiB(benchmark::State& state)
{
    tool_run(state, "md5sum");
}
BENCHMARK(BM_md5sum_1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));

void BM_sha1sum_1GiB(benchmark::State& state)
{
    tool_run(state, "sha1sum");
}
BENCHMARK(BM_sha1sum_1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));

} // namespace
