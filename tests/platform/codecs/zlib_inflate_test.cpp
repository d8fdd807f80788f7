/*
 * Checks the zlib_inflate functions against data packed by zlib itself. compressed_of and sample
 * build repeatable input, which is then inflated in place, into a stream or into a writer. The
 * tests rely on one rule throughout: a call that fails or is cancelled returns false, and the
 * in-place form then leaves its text as it was. The progress interval outlives a single call, so
 * the fixture resets it after each test.
 */
#include "framework/core/memory_stream.h"
#include "framework/platform/codecs/zlib_inflate.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace zlib_inflate_test {

namespace {

    std::string compressed_of(const std::string& data)
    {
        // length goes in as the room available and comes out as the bytes used, so the buffer
        // starts at the worst-case size and is cut down afterwards.
        uLongf length = compressBound(uLong(data.size()));
        std::string out(length, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                      reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9),
            Z_OK);
        out.resize(length);
        return out;
    }

    // Text that compresses well but is not one repeated byte.
    std::string sample(size_t length)
    {
        std::string s;
        uint32_t seed = 1;
        while (s.size() < length) {
            seed = seed * 1103515245u + 12345u;
            s += "line " + std::to_string(seed % 1000) + " of the sample\n";
        }
        s.resize(length);
        return s;
    }

    class FailingWriter : public ByteWriter {
    public:
        bool write(const void*, int32_t) override { return false; }
    };

    struct ProgressLog {
        std::vector<int64_t> consumed;
        int64_t total = 0;
        int64_t last_bits = 0;
        bool stop = false;
    };

    bool log_progress(int64_t consumed, int64_t total, int64_t output_bits, void* user)
    {
        auto* log = static_cast<ProgressLog*>(user);
        log->consumed.push_back(consumed);
        log->total = total;
        log->last_bits = output_bits;
        // Returning true asks the inflater to stop.
        return log->stop;
    }

    class ZlibInflate : public ::testing::Test {
    protected:
        // Runs even when an ASSERT ends a test early, so an interval of 0 cannot leak into the
        // next test.
        void TearDown() override { zlib_progress_interval_set(200); }
    };

} // namespace

TEST_F(ZlibInflate, EmptyInputGivesEmptyOutput)
{
    String s;
    EXPECT_TRUE(zlib_inflate_in_place(s, nullptr, nullptr));
    EXPECT_EQ(s.length(), 0);
}

TEST_F(ZlibInflate, OutputBeyondTheFirstGuessInflatesCompletely)
{
    const std::string data = sample(3 << 20);
    const std::string packed = compressed_of(data);
    // Makes sure the sample packs well enough to be worth testing: for 3145728 bytes of data,
    // packed may be at most 1048234 bytes long.
    ASSERT_GT(data.size(), packed.size() * 3 + 1024);
    String s = make(packed);
    ASSERT_TRUE(zlib_inflate_in_place(s, nullptr, nullptr));
    EXPECT_EQ(text_of(s), data);
    MemoryStream stream;
    // The old content must be replaced, not added to, or the comparison below would find "stale"
    // in front.
    ASSERT_TRUE(stream.write("stale", 5));
    ASSERT_TRUE(zlib_inflate_to_stream(make(packed), stream, nullptr, nullptr));
    EXPECT_EQ(text_of(stream.buffer()), data);
}

TEST_F(ZlibInflate, DamagedDataFailsAndLeavesTheTextAlone)
{
    const std::string packed = compressed_of(sample(100000));
    std::string flipped = packed;
    flipped[packed.size() / 2] = char(flipped[packed.size() / 2] ^ 0x55);
    std::string bad_check = packed;
    // The last byte belongs to the Adler-32 checksum that closes a zlib stream, so the data itself
    // inflates fully and only the final comparison can fail.
    bad_check.back() = char(bad_check.back() ^ 1);
    const struct {
        const char* name;
        std::string input;
    } rows[] = {
        { "not zlib", "this is no zlib stream at all" },
        { "flipped byte", flipped },
        { "wrong checksum", bad_check },
        { "cut off", packed.substr(0, packed.size() / 2) },
        { "header only", packed.substr(0, 2) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        String s = make(row.input);
        EXPECT_FALSE(zlib_inflate_in_place(s, nullptr, nullptr));
        EXPECT_EQ(text_of(s), row.input);
    }
}

TEST_F(ZlibInflate, BytesAfterTheEndAreIgnored)
{
    String s = make(compressed_of("hello") + "trailing junk");
    ASSERT_TRUE(zlib_inflate_in_place(s, nullptr, nullptr));
    EXPECT_EQ(text_of(s), "hello");
}

TEST_F(ZlibInflate, AFailingWriterStopsTheWork)
{
    FailingWriter writer;
    EXPECT_FALSE(zlib_inflate_to_writer(make(compressed_of("hello")), writer, nullptr, nullptr));
}

TEST_F(ZlibInflate, ProgressReportsAndCanCancel)
{
    // With an interval of 0 reports are not held back by the time between them, and the size check
    // below ensures enough input for at least three.
    zlib_progress_interval_set(0);
    const std::string packed = compressed_of(sample(4 << 20));
    ASSERT_GT(packed.size(), 3 * 16384u);
    ProgressLog log;
    String s = make(packed);
    ASSERT_TRUE(zlib_inflate_in_place(s, log_progress, &log));
    ASSERT_GE(log.consumed.size(), 3u);
    for (size_t i = 1; i < log.consumed.size(); ++i)
        EXPECT_GT(log.consumed[i], log.consumed[i - 1]);
    EXPECT_EQ(log.total, int64_t(packed.size()));
    EXPECT_GT(log.last_bits, 0);
    // Output is counted in bits, so whole bytes always give a multiple of 8.
    EXPECT_EQ(log.last_bits % 8, 0);

    ProgressLog stop;
    stop.stop = true;
    String unchanged = make(packed);
    EXPECT_FALSE(zlib_inflate_in_place(unchanged, log_progress, &stop));
    // One report is enough to cancel: no second call follows the first true.
    EXPECT_EQ(stop.consumed.size(), 1u);
    EXPECT_EQ(text_of(unchanged), packed);
}

TEST_F(ZlibInflate, VersionIsTheLibrarysOwn)
{
    int32_t size = 0;
    EXPECT_STREQ(zlib_version_get(&size), zlibVersion());
    EXPECT_EQ(size, int32_t(sizeof(z_stream)));
    EXPECT_NE(zlib_version_get(nullptr), nullptr);
}

} // namespace zlib_inflate_test
