// The registry store: value writes into a key that holds 10,000 values (each one a locked, atomic
// replacement of the root's whole file, written and synced, as another process must see it) and value
// reads from the open key. Beside the writes, the same replacement done raw: the file's bytes written
// to a new file, synced and renamed over the old one. The reference for reads: under 2 us once the key
// is open.
//
// Every benchmark starts from the same key (its 10,000 values are made once, before the first one
// runs), so repetitions measure the same work in any order. The library picks the iteration counts,
// by the clock for the writes, whose time is mostly spent waiting for the disk.
#include "bench/platform/bench_tools.h"
#include "framework/core/var.h"
#include "framework/platform/registry_key.h"
#include "framework/platform/registry_store_internal.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int VALUES = 10000;
constexpr const char* KEY_PATH = "Software\\Ostrevane\\73105\\Bench";

const BenchFolder& config_folder()
{
    static const BenchFolder folder = [] {
        BenchFolder made("cv-registry-bench");
        setenv("XDG_CONFIG_HOME", made.path().c_str(), 1);
        return made;
    }();
    return folder;
}

// The root's file the store writes.
std::string store_file()
{
    return config_folder().path() + "/Corvane/registry/HKEY_CURRENT_USER";
}

std::string value_name(int index)
{
    return "Value" + std::to_string(index);
}

std::vector<std::string> value_names()
{
    std::vector<std::string> names;
    for (int i = 0; i < VALUES; ++i)
        names.push_back(value_name(i));
    return names;
}

std::string file_read(const std::string& path)
{
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, in)) > 0)
            bytes.append(block, n);
        std::fclose(in);
    }
    return bytes;
}

// Writes the bytes whole to a new file and syncs it, then renames it over the target.
bool file_replace(const std::string& target, const std::string& bytes)
{
    const std::string temporary = target + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok && std::rename(temporary.c_str(), target.c_str()) == 0;
}

// The key with its 10,000 values, made once for all benchmarks. Writing them one by one through the
// key would replace the growing file 10,000 times; the first value goes through the key (which makes
// the store's folder, lock and file), the others join the file's tree in one replacement.
bool values_present()
{
    static const bool present = [] {
        config_folder();
        {
            RegistryKey key;
            Var value;
            value.set_int(0);
            if (!key.open(HKEY_CURRENT_USER, KEY_PATH, 0, REGISTRY_READ_WRITE)
                || !key.value_set(value_name(0).c_str(), value, 0))
                return false;
        }
        registry_store::Node root;
        if (!registry_store::store_parse(file_read(store_file()), root))
            return false;
        registry_store::Node* node = &root;
        for (const char16_t* component : { u"Software", u"Ostrevane", u"73105", u"Bench" }) {
            auto child = node->children.find(registry_store::folded(component));
            if (child == node->children.end())
                return false;
            node = child->second.get();
        }
        auto first = node->values.find(registry_store::folded(u"Value0"));
        if (first == node->values.end())
            return false;
        const registry_store::Value model = first->second; // every value starts as the number 0
        for (int i = 1; i < VALUES; ++i) {
            std::string name = value_name(i);
            registry_store::Value value = model;
            value.name.assign(name.begin(), name.end());
            node->values[registry_store::folded(value.name)] = value;
        }
        return file_replace(store_file(), registry_store::store_serialise(root));
    }();
    return present;
}

// Each write gives one of the values a new number, so the key keeps its 10,000 values.
void BM_RegistryValueWrite(benchmark::State& state)
{
    if (!values_present()) {
        state.SkipWithError("the values could not be made");
        return;
    }
    RegistryKey key;
    if (!key.open(HKEY_CURRENT_USER, KEY_PATH, REGISTRY_OPEN_EXISTING, REGISTRY_READ_WRITE)) {
        state.SkipWithError("the key cannot be opened");
        return;
    }
    const std::vector<std::string> names = value_names();
    static int next_number = 1;
    int index = 0;
    for (auto _ : state) {
        Var value;
        value.set_int(next_number++);
        if (!key.value_set(names[size_t(index)].c_str(), value, 0)) {
            state.SkipWithError("a write failed");
            return;
        }
        index = (index + 1) % VALUES;
    }
}
BENCHMARK(BM_RegistryValueWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The reference for a write: the store file's bytes as they stand, replacing a copy of the file (the
// store's own file is left alone) the way the store replaces its file.
void BM_RawFileReplace(benchmark::State& state)
{
    if (!values_present()) {
        state.SkipWithError("the values could not be made");
        return;
    }
    const std::string bytes = file_read(store_file());
    if (bytes.empty()) {
        state.SkipWithError("the store file cannot be read");
        return;
    }
    const std::string target = config_folder().path() + "/raw-copy";
    for (auto _ : state) {
        if (!file_replace(target, bytes)) {
            state.SkipWithError("a raw replacement failed");
            return;
        }
    }
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_RawFileReplace)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RegistryValueRead(benchmark::State& state)
{
    if (!values_present()) {
        state.SkipWithError("the values could not be made");
        return;
    }
    RegistryKey key;
    if (!key.open(HKEY_CURRENT_USER, KEY_PATH, REGISTRY_OPEN_EXISTING, REGISTRY_READ)) {
        state.SkipWithError("the key was not written");
        return;
    }
    const std::vector<std::string> names = value_names();
    int index = 0;
    for (auto _ : state) {
        Var value;
        if (!key.value_query(names[size_t(index)].c_str(), value, 0)) {
            state.SkipWithError("a read failed");
            return;
        }
        benchmark::DoNotOptimize(value);
        index = (index + 1) % VALUES;
    }
}
BENCHMARK(BM_RegistryValueRead)->Unit(benchmark::kNanosecond);

} // namespace
