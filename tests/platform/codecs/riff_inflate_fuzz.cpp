// Two binary readers on arbitrary bytes: the bytes as a RIFF WAVE file (written to a temporary file and
// opened, its format read and its data read to the end), and the bytes as a zlib stream inflated into a
// counting writer. Neither may crash, hang or read past what the file holds.

#include "framework/platform/codecs/riff_file.h"
#include "framework/platform/codecs/zlib_inflate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class CountingWriter : public ByteWriter {
public:
    bool write(const void*, int32_t n) override
    {
        total += n;
        return total < (int64_t(64) << 20); // a bomb stops here
    }
    int64_t total = 0;
};

const std::string& temp_path()
{
    static const std::string path = [] {
        char name[] = "/tmp/tembrola-riff-fuzz.XXXXXX";
        const int fd = mkstemp(name);
        check(fd >= 0);
        close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    String bytes;
    bytes.assign_bytes(data, int32_t(size));

    CountingWriter writer;
    zlib_inflate_to_writer(bytes, writer, nullptr, nullptr);

    FILE* file = std::fopen(temp_path().c_str(), "wb");
    check(file != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    RIFF_File riff;
    check(riff.open(String(temp_path().c_str())) == 0);
    String format;
    if (riff.data_open(&format) == 0) {
        char buffer[4096];
        int64_t total = 0;
        for (int32_t got; (got = riff.read_some(buffer, sizeof buffer)) > 0;)
            total += got;
        check(total <= int64_t(size));
        check(format.length() <= 18 + 255);
    }
    return 0;
}
