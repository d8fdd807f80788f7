/*
 * Checks that reading an audio track from a simulated drive gives back exactly the bytes the disc
 * holds, even when reads arrive shifted or with garbage in the overlap. A typical test sets up the
 * disc and its faults, starts the reader, drains it, stops it, and then looks at the counters and
 * the drive's command log. The log shows how requests are laid out: with jitter detection on, a
 * later request begins four sectors before the end of the previous one, so that the pieces can be
 * joined at the right place.
 */
#include "app/audio/cd/cd_simulated_drive.h"
#include "app/audio/cd/cd_track_reader.h"
#include "framework/platform/last_error.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace cd_track_reader_test {

namespace {

    using Bytes = std::vector<uint8_t>;

    // Drains the reader until it returns 0 or less. The 10000-byte block is no multiple of the
    // 2352-byte sector, so calls end inside sectors and the reader has to carry its position
    // across them.
    Bytes read_all(CdTrackReader& reader)
    {
        Bytes out;
        uint8_t block[10000];
        for (int32_t got; (got = reader.read_some(block, sizeof block)) > 0;)
            out.insert(out.end(), block, block + got);
        return out;
    }

    std::vector<std::string> reads_of(const SimulatedCdDrive& sim)
    {
        std::vector<std::string> reads;
        for (const std::string& text : sim.command_texts())
            if (text.rfind("READ CD", 0) == 0)
                reads.push_back(text);
        return reads;
    }

    class CdTrackReaderTest : public ::testing::Test {
    protected:
        // Tracks of 30, 200 and 10 sectors start at sectors 0, 30 and 230; the request texts
        // expected below rest on these starts.
        void SetUp() override
        {
            sim.install();
            sim.disc_build({ { 30 }, { 200 }, { 10 } });
        }

        // The end sector is inclusive, hence the + 1: track 2 runs from 30 to 229, which is 200
        // sectors.
        Bytes track_audio(int32_t track)
        {
            return sim.sectors_get(sim.toc().start(track), sim.toc().end(track) - sim.toc().start(track) + 1);
        }

        SimulatedCdDrive sim;
        // Declared after the drive and so destroyed before it; a test that ends without stop()
        // still has its drive while the reader goes away.
        CdTrackReader reader;
    };

    TEST(CdOverlapSearch, FindsThePreviousSectorAlternatelyLeftAndRight)
    {
        // Unshifted, the previous sector is the fourth in the buffer, at 3 * 2352 = 7056, and the
        // result is the offset just past it, 9408. Found 8 bytes earlier it gives 9400. Without a
        // match the result is 7056 and the flag is set; a length below one sector gives 0 with the
        // flag clear.
        Bytes buffer(27 * 2352);
        // The first term alone repeats every 1792 bytes (1792 * 31 / 7 = 31 * 256), which is less
        // than a sector. Adding the sector number breaks that repeat, so a copied sector does not
        // match at a second place.
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = uint8_t(i * 31 / 7 + i / 2352);
        const struct {
            int32_t at; // where the previous sector lies in the buffer
            int32_t length;
            int32_t offset;
            bool no_match;
        } rows[] = {
            { 7056, 27 * 2352, 9408, false },
            { 7056 - 8, 27 * 2352, 9400, false },
            { 7056 + 12, 27 * 2352, 9420, false },
            { 7056 + 7052, 27 * 2352, 9408 + 7052, false },
            { -1, 27 * 2352, 7056, true },
            { 7056, 2351, 0, false },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.at);
            Bytes previous(2352, 0xA5);
            if (row.at >= 0)
                std::copy(buffer.begin() + row.at, buffer.begin() + row.at + 2352, previous.begin());
            bool no_match = false;
            EXPECT_EQ(CdTrackReader::overlap_search(previous.data(), buffer.data(), row.length, no_match),
                row.offset);
            EXPECT_EQ(no_match, row.no_match);
        }
    }

    TEST_F(CdTrackReaderTest, DeliversTheTrackWithOverlappingRequestsAfterTheFirst)
    {
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        EXPECT_EQ(reader.total_bytes(), 200 * 2352);
        EXPECT_EQ(read_all(reader), track_audio(2));
        reader.stop();
        const std::vector<std::string> reads = reads_of(sim);
        ASSERT_GE(reads.size(), 3u);
        // The first request covers sectors 30 to 52. The next goes back to 49 and asks for 27, of
        // which 23 are new, and the following ones advance by 23 up to 210.
        EXPECT_EQ(reads[0], "READ CD 30+23");
        EXPECT_EQ(reads[1], "READ CD 49+27");
        EXPECT_EQ(reads.back(), "READ CD 210+20"); // the last 16 sectors after the 4 of the overlap
        EXPECT_EQ(reader.jitter_errors(), 0);
        EXPECT_EQ(reader.jitter_corrections(), 0);
    }

    TEST_F(CdTrackReaderTest, WithoutJitterDetectionRequestsDoNotOverlap)
    {
        reader.jitter_set(false);
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        EXPECT_EQ(read_all(reader), track_audio(2));
        reader.stop();
        const std::vector<std::string> reads = reads_of(sim);
        EXPECT_EQ(reads[0], "READ CD 30+27");
        EXPECT_EQ(reads[1], "READ CD 57+27");
    }

    TEST_F(CdTrackReaderTest, TrackShorterThanOneRequestIsOneRead)
    {
        ASSERT_TRUE(reader.start("/dev/sr0", 3));
        EXPECT_EQ(read_all(reader), track_audio(3));
        reader.stop();
        EXPECT_EQ(reads_of(sim), std::vector<std::string> { "READ CD 230+10" });
    }

    TEST_F(CdTrackReaderTest, ShiftedReadsAreRealignedToIdenticalAudio)
    {
        sim.shifts_set({ 1, -1, 37, -200, 0, 587, -587, 3 });
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        EXPECT_EQ(read_all(reader), track_audio(2));
        reader.stop();
        EXPECT_EQ(reader.jitter_errors(), 0);
        EXPECT_GE(reader.jitter_corrections(), 7);
    }

    TEST_F(CdTrackReaderTest, OverlapMatchingNowhereIsCountedAndNeitherRepeatsNorSkips)
    {
        sim.overlap_garbage_set(true);
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        EXPECT_EQ(read_all(reader), track_audio(2));
        reader.stop();
        // The first request has nothing to overlap with and is left out. A mismatch counts both as
        // an error and as a correction.
        const int32_t later_requests = int32_t(reads_of(sim).size()) - 1;
        EXPECT_EQ(reader.jitter_errors(), later_requests);
        EXPECT_EQ(reader.jitter_corrections(), later_requests);
    }

    TEST_F(CdTrackReaderTest, UnreadableSectorArrivesAsSilenceAndIsCounted)
    {
        sim.sector_fail_times(40, -1);
        reader.jitter_set(false);
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        Bytes expected = track_audio(2);
        // Sector 40 is the eleventh of a track that starts at 30, so bytes 10 * 2352 up to 11 *
        // 2352 become zero.
        std::fill(expected.begin() + 10 * 2352, expected.begin() + 11 * 2352, 0);
        EXPECT_EQ(read_all(reader), expected);
        reader.stop();
        EXPECT_EQ(reader.unreadable_sectors(), 1);
    }

    TEST_F(CdTrackReaderTest, TrackBeforeADataTrackLeavesOutItsLast10Sectors)
    {
        sim.disc_build({ { 30 }, { 40 }, { 100, true } });
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        const Bytes audio = read_all(reader);
        reader.stop();
        EXPECT_EQ(audio, sim.sectors_get(30, 30));
    }

    TEST_F(CdTrackReaderTest, AskingForMoreThanRemainsGivesTheRestThenNothing)
    {
        ASSERT_TRUE(reader.start("/dev/sr0", 3));
        Bytes buffer(20 * 2352);
        EXPECT_EQ(reader.read_some(buffer.data(), int32_t(buffer.size())), 10 * 2352);
        EXPECT_EQ(reader.read_some(buffer.data(), int32_t(buffer.size())), 0);
        EXPECT_FALSE(reader.read(buffer.data(), 4));
    }

    TEST_F(CdTrackReaderTest, StartFailsWithoutADiscOrTrack)
    {
        EXPECT_FALSE(reader.start("/dev/sr0", 9));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        sim.disc_remove();
        EXPECT_FALSE(reader.start("/dev/sr0", 1));
        EXPECT_FALSE(reader.start("/dev/sr7", 1));
        // A reader without a running track must return 0 at once instead of waiting for data.
        uint8_t byte = 0;
        EXPECT_EQ(reader.read_some(&byte, 1), 0);
    }

    TEST_F(CdTrackReaderTest, StopWakesAProducerWaitingForSpaceAndAConsumerWaitingForData)
    {
        sim.disc_build({ { 2000 } });
        ASSERT_TRUE(reader.start("/dev/sr0", 1));
        int32_t consumed = -1;
        // More than the queue ever holds: the consumer waits for data while the producer waits for space.
        std::thread consumer([&] {
            Bytes big(8 * 1024 * 1024);
            consumed = reader.read_some(big.data(), int32_t(big.size()));
        });
        // Waits for the queue to reach its limit, so that stop() meets a producer that is out of
        // space.
        while (reader.queued_bytes() < CdTrackReader::QUEUE_LIMIT)
            std::this_thread::yield();
        reader.stop();
        // The other thread writes consumed, so it may be read only after the join.
        consumer.join();
        EXPECT_EQ(consumed, 0);
        // A request brings 23 new sectors, so reading all 2000 would take 87 of them. A smaller
        // count shows that stop() ended the producer early.
        EXPECT_LT(int64_t(reads_of(sim).size()) * 23 * 2352, int64_t(2000) * 2352);
    }

    TEST_F(CdTrackReaderTest, SecondPassRestartsTheCounters)
    {
        sim.overlap_garbage_set(true);
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        read_all(reader);
        reader.stop();
        // The counters outlive stop(); it is the next start() that clears them.
        EXPECT_GT(reader.jitter_errors(), 0);
        sim.overlap_garbage_set(false);
        ASSERT_TRUE(reader.start("/dev/sr0", 2));
        EXPECT_EQ(read_all(reader), track_audio(2));
        reader.stop();
        EXPECT_EQ(reader.jitter_errors(), 0);
    }

} // namespace

} // namespace cd_track_reader_test
