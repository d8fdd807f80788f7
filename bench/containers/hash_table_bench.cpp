// A table of 1,000,000 String keys: filling it and looking every key up, against std::unordered_map.
#include "bench/bench_smoke.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times the same two steps on three tables: store i under key i for N keys, then look the keys up
// in the same order and add up the values found. The first two benchmarks share the String keys
// and differ in the table; the third uses std::string copies of the same texts with the standard
// hash and comparison. The key lists are built before the timed loop, while room for N entries is
// reserved inside it.
const int N = bench_size(1000000, 10000);

const std::vector<String>& keys()
{
    static const std::vector<String> made = [] {
        std::vector<String> out;
        out.reserve(N);
        char text[64];
        for (int i = 0; i < N; ++i) {
            // The running number makes each path unique, while the 977 artists repeat: i = 978
            // gives artist 1, track 0000978. The longest path has 41 characters, which fits the
            // buffer.
            std::snprintf(text, sizeof text, "/music/artist %d/album/track %07d.mp3", i % 977, i);
            out.emplace_back(text);
        }
        return out;
    }();
    return made;
}

const std::vector<std::string>& std_keys()
{
    static const std::vector<std::string> made = [] {
        std::vector<std::string> out;
        for (const String& key : keys())
            out.emplace_back(key.data(), size_t(key.length()));
        return out;
    }();
    return made;
}

// Gives std::unordered_map the framework's own String hash, as the standard library has none for
// this type.
struct StringHash {
    size_t operator()(const String& key) const { return HashKey<String>::hash(key); }
};
struct StringEqual {
    bool operator()(const String& a, const String& b) const { return string_bytes_equal(a, b); }
};

void hash_table_fill_and_find(benchmark::State& state)
{
    const std::vector<String>& all = keys();
    for (auto _ : state) {
        HashTable<int, String> table;
        table.bucket_count_reserve(N);
        for (int i = 0; i < N; ++i)
            table.set(all[size_t(i)], i);
        // The sum needs 64 bits: 0 + 1 + ... + 999,999 is 499,999,500,000, beyond a 32-bit int.
        // The results of find are dereferenced unchecked, since the loop above stored every key.
        int64_t sum = 0;
        for (int i = 0; i < N; ++i)
            sum += *table.find(all[size_t(i)]);
        benchmark::DoNotOptimize(sum);
    }
}

void std_unordered_map_fill_and_find(benchmark::State& state)
{
    const std::vector<String>& all = keys();
    for (auto _ : state) {
        std::unordered_map<String, int, StringHash, StringEqual> table;
        table.reserve(N);
        for (int i = 0; i < N; ++i)
            table[all[size_t(i)]] = i;
        int64_t sum = 0;
        for (int i = 0; i < N; ++i)
            sum += table.find(all[size_t(i)])->second;
        benchmark::DoNotOptimize(sum);
    }
}

void std_unordered_map_std_string(benchmark::State& state)
{
    const std::vector<std::string>& all = std_keys();
    for (auto _ : state) {
        std::unordered_map<std::string, int> table;
        table.reserve(N);
        for (int i = 0; i < N; ++i)
            table[all[size_t(i)]] = i;
        int64_t sum = 0;
        for (int i = 0; i < N; ++i)
            sum += table.find(all[size_t(i)])->second;
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(hash_table_fill_and_find)->Unit(benchmark::kMillisecond);
BENCHMARK(std_unordered_map_fill_and_find)->Unit(benchmark::kMillisecond);
BENCHMARK(std_unordered_map_std_string)->Unit(benchmark::kMillisecond);
