#include "framework/platform/codecs/zlib_inflate.h"

#include "framework/core/byte_stream.h"
#include "framework/core/memory_stream.h"

#include <atomic>
#include <chrono>
#include <zlib.h>

namespace {

constexpr uInt PIECE_SIZE = 16384;
constexpr uInt BLOCK_SIZE = 16384;
std::atomic<int32_t> g_progress_interval_ms { 200 };

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Forwards to a MemoryStream, growing its text by doubling so that large outputs are not copied over
// and over.
class DoublingStreamWriter : public ByteWriter {
public:
    explicit DoublingStreamWriter(MemoryStream& stream)
        : m_stream(stream)
    {
    }
    bool write(const void* buffer, int32_t n) override
    {
        String& text = m_stream.buffer();
        const int64_t needed = int64_t(text.length()) + n + 2;
        if (needed > text.capacity()) {
            int64_t capacity = int64_t(text.capacity()) * 2;
            if (capacity < needed)
                capacity = needed;
            if (capacity > 0x7FFFFF00)
                capacity = 0x7FFFFF00;
            if (capacity < needed)
                return false;
            text.reserve_at_least(int32_t(capacity));
        }
        return m_stream.write(buffer, n);
    }

private:
    MemoryStream& m_stream;
};

} // namespace

void zlib_progress_interval_set(int32_t milliseconds)
{
    g_progress_interval_ms = milliseconds;
}

const char* zlib_version_get(int32_t* stream_record_size)
{
    if (stream_record_size)
        *stream_record_size = int32_t(sizeof(z_stream));
    return zlibVersion();
}

bool zlib_inflate_to_writer(
    const String& compressed, ByteWriter& writer, InflateProgress progress, void* user)
{
    const int64_t total = compressed.length();
    if (total == 0)
        return true;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    const auto* input = reinterpret_cast<const Bytef*>(compressed.data());
    Bytef block[BLOCK_SIZE];
    int64_t consumed = 0;
    int64_t produced = 0;
    int64_t last_call = now_ms();
    int result = Z_OK;
    bool ok = true;
    while (ok && consumed < total && result != Z_STREAM_END) {
        const uInt piece = total - consumed < PIECE_SIZE ? uInt(total - consumed) : PIECE_SIZE;
        stream.next_in = const_cast<Bytef*>(input + consumed);
        stream.avail_in = piece;
        do {
            stream.next_out = block;
            stream.avail_out = BLOCK_SIZE;
            result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR || result == Z_DATA_ERROR || result == Z_NEED_DICT
                || result == Z_MEM_ERROR) {
                ok = false;
                break;
            }
            const uInt have = BLOCK_SIZE - stream.avail_out;
            if (have > 0 && !writer.write(block, int32_t(have))) {
                ok = false;
                break;
            }
            produced += have;
        } while (stream.avail_out == 0 && result != Z_STREAM_END);
        consumed += piece - stream.avail_in;
        if (result == Z_STREAM_END)
            break;
        if (ok && progress && now_ms() - last_call >= g_progress_interval_ms.load()) {
            last_call = now_ms();
            if (progress(consumed, total, produced * 8, user))
                ok = false;
        }
    }
    inflateEnd(&stream);
    // All input fed without reaching the end of the stream: the data was cut off.
    return ok && result == Z_STREAM_END;
}

bool zlib_inflate_to_stream(
    const String& compressed, MemoryStream& stream, InflateProgress progress, void* user)
{
    stream.reset();
    const int64_t guess = int64_t(compressed.length()) * 3 + 1024;
    stream.buffer().reserve_at_least(int32_t(guess < 0x40000000 ? guess : 0x40000000));
    DoublingStreamWriter writer(stream);
    return zlib_inflate_to_writer(compressed, writer, progress, user);
}

bool zlib_inflate_in_place(String& text, InflateProgress progress, void* user)
{
    MemoryStream stream;
    if (!zlib_inflate_to_stream(text, stream, progress, user))
        return false;
    text.take(stream.buffer());
    return true;
}
