// Runs a fuzz target in the sanitizer test tree, where libFuzzer is not at hand (it needs clang): every
// file of the given folders, and every file given, goes through the target once, then for the given
// seconds inputs made from them by random changes (flipped bits, bytes set to values that often matter,
// bytes inserted and erased, runs repeated or taken from another input, the input cut short). The clang
// tree's libFuzzer build is the one for long, coverage-guided runs; this one shows in every test run that
// the target still holds on its seeds and a little beyond.
//
// usage: NAME [-seconds=N] [-seed=N] [-max_len=N] PATH...
// An input that ends the process (a sanitizer report, a crash, an abort, or one input running over ten
// seconds) is written to crash-<seed>-<number> in the working folder, and its name printed, so that
// `NAME crash-...` runs it again alone.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sanitizer/common_interface_defs.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Large single allocations end the run as libFuzzer's memory limit ends it.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=2048";
}

namespace {

using Bytes = std::vector<uint8_t>;

// The input under test, for the handlers that save it when the process ends.
const Bytes* g_current = nullptr;
char g_crash_name[64] = "";

void input_save()
{
    if (!g_current || !g_crash_name[0])
        return;
    const int fd = ::open(g_crash_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < g_current->size()) {
        const ssize_t n = ::write(fd, g_current->data() + done, g_current->size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    static const char lead[] = "fuzz: the input that ended the run is in ";
    (void)!::write(2, lead, sizeof lead - 1);
    (void)!::write(2, g_crash_name, std::strlen(g_crash_name));
    (void)!::write(2, "\n", 1);
}

void signal_end(int sig)
{
    if (sig == SIGALRM) {
        static const char text[] = "fuzz: one input ran for more than 10 seconds\n";
        (void)!::write(2, text, sizeof text - 1);
    }
    input_save();
    std::signal(sig, SIG_DFL);
    if (sig == SIGALRM)
        ::_exit(1);
    std::raise(sig);
}

bool file_read(const std::string& path, Bytes& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// The files of a folder (not its subfolders), or the path itself when it is a file.
void inputs_collect(const std::string& path, std::vector<Bytes>& inputs)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        Bytes bytes;
        if (file_read(path, bytes))
            inputs.push_back(std::move(bytes));
        return;
    }
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(path + "/" + entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        inputs_collect(name, inputs);
}

void run(const Bytes& input)
{
    g_current = &input;
    ::alarm(10);
    // A copy of the exact size, so that a read past its end is caught.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(input.empty() ? 1 : input.size()));
    if (!input.empty())
        std::memcpy(copy, input.data(), input.size());
    (void)LLVMFuzzerTestOneInput(copy, input.size());
    std::free(copy);
    ::alarm(0);
    g_current = nullptr;
}

class Mutator {
public:
    Mutator(uint64_t seed, size_t max_len)
        : m_random(seed)
        , m_max_len(max_len)
    {
    }

    Bytes make(const std::vector<Bytes>& inputs)
    {
        Bytes data = inputs.empty() ? Bytes() : inputs[below(inputs.size())];
        const size_t changes = 1 + below(5);
        for (size_t i = 0; i < changes; ++i)
            change(data, inputs);
        if (data.size() > m_max_len)
            data.resize(m_max_len);
        return data;
    }

private:
    size_t below(size_t n) { return n == 0 ? 0 : size_t(m_random() % n); }

    void change(Bytes& data, const std::vector<Bytes>& inputs)
    {
        static const uint8_t interesting[] = { 0, 1, 0x7F, 0x80, 0xFF, 0xFE, '"', ',', ';', '\t', '\n', '\r',
            '\\', '<', '>', '=', '[', ']', '{', '}', '%', ' ', '0', '9' };
        switch (data.empty() ? 2 : below(8)) {
        case 0: // flip a bit
            data[below(data.size())] ^= uint8_t(1u << below(8));
            break;
        case 1: // a byte that often matters, or any
            data[below(data.size())]
                = below(2) ? interesting[below(sizeof interesting)] : uint8_t(m_random());
            break;
        case 2: { // insert a few bytes
            const size_t at = below(data.size() + 1);
            const size_t count = 1 + below(8);
            for (size_t i = 0; i < count; ++i)
                data.insert(data.begin() + std::ptrdiff_t(at),
                    below(2) ? interesting[below(sizeof interesting)] : uint8_t(m_random()));
            break;
        }
        case 3: { // erase a run
            const size_t at = below(data.size());
            const size_t count = 1 + below(std::min<size_t>(16, data.size() - at));
            data.erase(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + count));
            break;
        }
        case 4: { // repeat a run
            const size_t at = below(data.size());
            const size_t count = 1 + below(std::min<size_t>(64, data.size() - at));
            const Bytes run(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + count));
            data.insert(data.begin() + std::ptrdiff_t(below(data.size() + 1)), run.begin(), run.end());
            break;
        }
        case 5: { // a run of another input
            const Bytes& other = inputs.empty() ? data : inputs[below(inputs.size())];
            if (other.empty())
                break;
            const size_t at = below(other.size());
            const size_t count = 1 + below(std::min<size_t>(64, other.size() - at));
            const Bytes run(other.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(at + count));
            data.insert(data.begin() + std::ptrdiff_t(below(data.size() + 1)), run.begin(), run.end());
            break;
        }
        case 6: // cut short
            data.resize(below(data.size()));
            break;
        default: { // a little-endian 16- or 32-bit number nudged, zeroed or set to its largest
            const size_t width = below(2) ? 2 : 4;
            if (data.size() < width)
                break;
            const size_t at = below(data.size() - width + 1);
            uint32_t value = 0;
            for (size_t i = 0; i < width; ++i)
                value |= uint32_t(data[at + i]) << (8 * i);
            switch (below(4)) {
            case 0:
                value += 1;
                break;
            case 1:
                value -= 1;
                break;
            case 2:
                value = 0;
                break;
            default:
                value = width == 2 ? 0xFFFF : 0xFFFFFFFF;
                break;
            }
            for (size_t i = 0; i < width; ++i)
                data[at + i] = uint8_t(value >> (8 * i));
            break;
        }
        }
    }

    std::mt19937_64 m_random;
    size_t m_max_len;
};

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    uint64_t seed = uint64_t(std::time(nullptr)) ^ uint64_t(::getpid());
    size_t max_len = 0;
    std::vector<Bytes> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-seconds=", 0) == 0)
            seconds = std::atof(arg.c_str() + 9);
        else if (arg.rfind("-seed=", 0) == 0)
            seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
        else if (arg.rfind("-max_len=", 0) == 0)
            max_len = size_t(std::strtoull(arg.c_str() + 9, nullptr, 10));
        else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr,
                "fuzz: unknown option %s\nusage: %s [-seconds=N] [-seed=N] [-max_len=N] PATH...\n",
                arg.c_str(), argv[0]);
            return 2;
        } else
            inputs_collect(arg, inputs);
    }
    if (max_len == 0) {
        max_len = 4096;
        for (const Bytes& input : inputs)
            max_len = std::max(max_len, input.size());
    }
    std::snprintf(
        g_crash_name, sizeof g_crash_name, "crash-%llu-seed", static_cast<unsigned long long>(seed));
    __sanitizer_set_death_callback(input_save);
    for (int sig : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGALRM })
        std::signal(sig, signal_end);

    for (const Bytes& input : inputs)
        run(input);
    const size_t seeds = inputs.size();
    run(Bytes()); // the empty input

    Mutator mutator(seed, max_len);
    uint64_t made = 0;
    timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9 >= seconds)
            break;
        const Bytes input = mutator.make(inputs);
        std::snprintf(g_crash_name, sizeof g_crash_name, "crash-%llu-%llu",
            static_cast<unsigned long long>(seed), static_cast<unsigned long long>(made));
        run(input);
        ++made;
    }
    std::printf("fuzz: %zu seed inputs and %llu made inputs ran (seed %llu)\n", seeds,
        static_cast<unsigned long long>(made), static_cast<unsigned long long>(seed));
    return 0;
}
