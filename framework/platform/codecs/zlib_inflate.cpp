/*
 * Inflates a zlib stream held in a String, with one loop serving two destinations. The public
 * functions hand pieces_inflate two callbacks: one lends output room before an inflate call, the
 * other accepts the bytes produced, and either stops the run by returning false. The in-place form
 * inflates into a temporary MemoryStream and replaces the caller's text last. The progress
 * interval is the only state that outlives a call.
 */
#include "framework/platform/codecs/zlib_inflate.h"

#include "framework/core/byte_stream.h"
#include "framework/core/memory_stream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <zlib.h>

namespace {

constexpr uInt PIECE_SIZE = 16384;
constexpr uInt BLOCK_SIZE = 16384;
std::atomic<int32_t> g_progress_interval_ms { 200 };

// A steady clock, so setting the system time cannot stretch or shorten the progress interval.
int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The inflation loop: the input fed in pieces of PIECE_SIZE, the output into the room `room` gives
// (it sets next_out and avail_out; false when there is none) and handed on to `took` with its size.
template <typename Room, typename Took>
bool pieces_inflate(const String& compressed, InflateProgress progress, void* user, Room&& room, Took&& took)
{
    const int64_t total = compressed.length();
    // Without this an empty input would skip the loop and fail the end-of-stream test below; it
    // counts as success with no output.
    if (total == 0)
        return true;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    const auto* input = reinterpret_cast<const Bytef*>(compressed.data());
    int64_t consumed = 0;
    int64_t produced = 0;
    int64_t last_call = now_ms();
    int result = Z_OK;
    bool ok = true;
    while (ok && consumed < total && result != Z_STREAM_END) {
        // 40000 input bytes are fed as 16384, 16384 and 7232.
        const uInt piece = total - consumed < PIECE_SIZE ? uInt(total - consumed) : PIECE_SIZE;
        stream.next_in = const_cast<Bytef*>(input + consumed);
        stream.avail_in = piece;
        // A full output area may mean zlib still holds output for this piece, so inflate is called
        // again until it leaves room over or the stream ends.
        do {
            if (!room(stream)) {
                ok = false;
                break;
            }
            const uInt offered = stream.avail_out;
            result = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR is not a failure here: it comes back when the previous call filled the
            // room exactly and nothing is left to do. That call yields 0 bytes and ends the inner
            // loop.
            if (result == Z_STREAM_ERROR || result == Z_DATA_ERROR || result == Z_NEED_DICT
                || result == Z_MEM_ERROR) {
                ok = false;
                break;
            }
            const uInt have = offered - stream.avail_out;
            if (have > 0 && !took(have)) {
                ok = false;
                break;
            }
            produced += have;
        } while (stream.avail_out == 0 && result != Z_STREAM_END);
        // At the end of the stream avail_in counts the unread bytes behind it, so they are not
        // added to consumed.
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
    Bytef block[BLOCK_SIZE];
    return pieces_inflate(
        compressed, progress, user,
        [&](z_stream& stream) {
            // The whole block is lent out again each time, so its bytes must reach the writer
            // before the next inflate call.
            stream.next_out = block;
            stream.avail_out = BLOCK_SIZE;
            return true;
        },
        [&](uInt have) { return writer.write(block, int32_t(have)); });
}

bool zlib_inflate_to_stream(
    const String& compressed, MemoryStream& stream, InflateProgress progress, void* user)
{
    // The output goes straight into the stream's text, which doubles when less than a block is left.
    stream.reset();
    String& text = stream.buffer();
    // A first guess of three times the input plus 1 KB, capped at 1 GB: 1000 compressed bytes
    // reserve 4024.
    const int64_t guess = int64_t(compressed.length()) * 3 + 1024;
    text.reserve_at_least(int32_t(guess < 0x40000000 ? guess : 0x40000000));
    constexpr int64_t MOST = 0x7FFFFF00;
    return pieces_inflate(
        compressed, progress, user,
        [&](z_stream& out) {
            const int64_t length = text.length();
            // Two bytes of capacity are always held back. With capacity 20000 and length 5000,
            // 14998 bytes are free, less than a block, so the capacity becomes 40000.
            if (int64_t(text.capacity()) - length - 2 < int64_t(BLOCK_SIZE)) {
                const int64_t capacity
                    = std::min(MOST, std::max(int64_t(text.capacity()) * 2, length + BLOCK_SIZE + 2));
                // Once the cap of MOST leaves less than a block free, the output is too large and
                // inflation fails.
                if (capacity - length - 2 < int64_t(BLOCK_SIZE))
                    return false;
                text.reserve_at_least(int32_t(capacity));
            }
            out.next_out = reinterpret_cast<Bytef*>(text.buffer()) + length;
            out.avail_out = uInt(int64_t(text.capacity()) - length - 2);
            return true;
        },
        [&](uInt have) {
            // Moving the length past the new bytes makes the next room start right behind them.
            text.set_length_grow(int32_t(text.length() + int64_t(have)), 0);
            return true;
        });
}

bool zlib_inflate_in_place(String& text, InflateProgress progress, void* user)
{
    // The compressed text is the input until inflation ends, so the output needs a buffer of its
    // own.
    MemoryStream stream;
    if (!zlib_inflate_to_stream(text, stream, progress, user))
        return false;
    text.take(stream.buffer());
    return true;
}
