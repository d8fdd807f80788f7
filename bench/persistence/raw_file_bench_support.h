#pragma once
// The plain-system references of the persistence benchmarks.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <source_location>
#include <string>
#include <unistd.h>

namespace bench_support {

// A step the benchmark cannot go on without failed: says where, and ends the program through exit, which
// removes the scratch folders (static objects) as a normal end does.
[[noreturn]] inline void fail(std::source_location where = std::source_location::current())
{
    std::fprintf(stderr, "%s:%u: a benchmark step failed\n", where.file_name(), unsigned(where.line()));
    std::exit(EXIT_FAILURE);
}

// A new folder under /tmp named from the prefix, removed with everything in it when the program ends.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix)
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            fail();
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline std::string file_bytes(const std::string& path)
{
    std::string bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        fail();
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0)
        bytes.append(block, n);
    std::fclose(in);
    return bytes;
}

// The bytes written into a new file with plain write calls of 1 MiB; synced, on the disk before it returns
// (the reference for writers that sync their files).
inline void raw_write(const std::string& path, const std::string& bytes, bool synced = false)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; at < bytes.size(); at += 1 << 20) {
        const size_t n = bytes.size() - at < (1u << 20) ? bytes.size() - at : 1u << 20;
        if (::write(fd, bytes.data() + at, n) != ssize_t(n))
            fail();
    }
    if (synced && ::fsync(fd) != 0)
        fail();
    ::close(fd);
}

// The file's bytes read into bytes (sized for them) with plain read calls of 1 MiB.
inline void raw_read(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        fail();
    size_t at = 0;
    ssize_t n;
    while (at < bytes.size()
        && (n = ::read(fd, bytes.data() + at, bytes.size() - at < (1u << 20) ? bytes.size() - at : 1u << 20))
            > 0)
        at += size_t(n);
    ::close(fd);
}

} // namespace bench_support
