/*
 * Rips a simulated disc through CdRipper and compares the outcome with the disc's own samples, the
 * files written, the log and the commands the drive received. The fixture builds the disc, reads
 * it and applies an album record, so a test starts with filled rows and adjusts options, faults or
 * texts before it calls the ripper. RecordingHost plays the user: it answers questions and keeps
 * what it was shown. A change of encoder is followed by table_fill before ripping, because the
 * rows hold finished destinations, extension included. The later tests mostly check file names,
 * settings and the spike filter without ripping.
 */
#include "app/audio/cd/cd_ripper.h"
#include "app/audio/cd/cd_simulated_drive.h"
#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/tags/song_tag_file.h"
#include "framework/os/utf.h"
#include "tests/app/audio/audio_fixtures.h"
#include "tests/app/audio/cddb_scripted_server.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace cd_ripper_test {

namespace {

    using audio_test::Bytes;

    // The length is passed along with the pointer, so the conversion does not depend on a
    // terminator.
    std::string utf8_of(const String& wide)
    {
        return os::utf16_to_utf8(std::u16string_view(wide.data_wide(), size_t(wide.length_wide())));
    }

    String wide_of(const std::string& utf8)
    {
        const std::u16string text = os::utf8_to_utf16(utf8);
        String out;
        // The size counts UTF-16 code units, not characters or UTF-8 bytes.
        out.assign_wide(text.data(), int32_t(text.size()));
        return out;
    }

    // Every regular file below a folder, relative to it, sorted.
    std::vector<std::string> files_below(const std::string& folder)
    {
        std::vector<std::string> files;
        // Folders themselves are skipped, so an empty folder left behind does not show up, but a
        // leftover temporary file in any subfolder does.
        for (auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(std::filesystem::relative(entry.path(), folder).string());
        // Directory iteration has no defined order; sorting lets the tests compare against a fixed
        // list.
        std::sort(files.begin(), files.end());
        return files;
    }

    // The PCM of a WAV file's data chunk.
    Bytes wav_pcm(const std::string& path)
    {
        const Bytes file = audio_test::file_bytes(path);
        // The chunks start after the 12 bytes of RIFF id, size and WAVE id. Each has a 4-byte id
        // and a 4-byte little-endian size before its content, so other chunks, such as tags, can
        // precede the data.
        for (size_t at = 12; at + 8 <= file.size();) {
            const uint32_t size = audio_test::get_le(file, at + 4, 4);
            if (std::equal(file.begin() + long(at), file.begin() + long(at) + 4, "data"))
                return Bytes(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + size);
            // Chunks are padded to an even length and the size field leaves the padding out: a
            // size of 5 advances by 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }
        // A file without a data chunk yields no bytes, which then fails the comparison with real
        // audio.
        return {};
    }

    // Overrides the ripper's callbacks with fixed answers, so a rip runs without waiting for
    // anybody. Messages are stored as UTF-8 for comparison with plain literals; errors accumulate
    // across calls, while the report fields hold the latest report only.
    struct RecordingHost : CdRipperHost {
        std::vector<std::string> errors;
        int32_t abort_after = -1; // abort at this call of is_progress_aborted
        int32_t abort_checks = 0;
        bool overwrite = true;
        std::string report_summary;
        std::string report_log;
        bool report_warning = false;
        int32_t jitter_questions = 0;

        void error_show(const String& text) override { errors.push_back(utf8_of(text)); }
        void destination_error_show(const String& text) override { errors.push_back(utf8_of(text)); }
        bool overwrite_confirm(const String&) override { return overwrite; }
        // A negative abort_after never aborts and does not count the calls. Otherwise that many
        // calls pass first: with 0 the first call aborts, with 5 the sixth, and later calls keep
        // answering true until the counter is reset.
        bool is_progress_aborted() override { return abort_after >= 0 && ++abort_checks > abort_after; }
        RipReportAnswer report_show(const String& summary, const String& log, bool warning, bool) override
        {
            report_summary = utf8_of(summary);
            report_log = utf8_of(log);
            report_warning = warning;
            return RipReportAnswer::Close;
        }
        bool jitter_off_ask(int32_t) override
        {
            ++jitter_questions;
            // Answers that jitter correction may be switched off, which the test of the 40th rip
            // relies on.
            return true;
        }
    };

    // A disc of two audio tracks and a data track, with two spikes in track 1.
    class CdRipperTest : public ::testing::Test {
    protected:
        static constexpr int32_t TRACK1 = 150;
        static constexpr int32_t TRACK2 = 120; // followed by the data track: 110 sectors are read
        // Spike positions are in frames from the start of the disc, at 588 frames a sector: 3000
        // falls in sector 5 and 50000 in sector 85. Both lie inside the 150 sectors of track 1, so
        // track 2 has none.
        static constexpr int64_t SPIKE_UP = 3000;
        static constexpr int64_t SPIKE_DOWN = 50000;

        void SetUp() override
        {
            // The simulated drive has to be in place, with its disc built, before prepare opens
            // the device and reads the disc. The spikes are set on the built disc.
            sim.install();
            sim.disc_build({ { TRACK1 }, { TRACK2 }, { 300, true } });
            sim.sample_set(SPIKE_UP, 0, 30000);
            sim.sample_set(SPIKE_DOWN, 1, -30000);
            prepare(ripper);
        }

        // Brings any ripper, not just the fixture's own, to the same starting point; the abort
        // test uses it for a new object in each round. The disc has to be read before the album is
        // applied, since the texts go into the rows that reading creates.
        void prepare(CdRipper& r)
        {
            r.device = "/dev/sr0";
            r.destination_folder = audio_test::wide(folder.path());
            r.filename_format = u"[artist]/[album] ([year])/[track] - [title]";
            // The album texts come from the record below, so no lookup may run while the disc is
            // read.
            r.options.auto_cddb = false;
            ASSERT_TRUE(r.cd_read(false));
            CddbAlbum record;
            record.artist = "The Simulators";
            record.album = "Pit Stops";
            record.genre = "Rock";
            record.year = 1999;
            record.titles.add("Lead In");
            record.titles.add("Gap");
            // The record has a title for the data track as well, although that track gets no row;
            // titles are matched by track position.
            record.titles.add("Data");
            record.valid = true;
            r.album_apply(record);
        }

        // The disc's audio of a track as the ripper should deliver it: spikes replaced by the mean of
        // their neighbours.
        Bytes expected_pcm(int32_t track)
        {
            const int32_t first = track == 1 ? 0 : TRACK1;
            // Track 2 is 10 sectors shorter than on the disc, since a data track follows it.
            const int32_t sectors = track == 1 ? TRACK1 : TRACK2 - 10;
            Bytes pcm = sim.sectors_get(first, sectors);
            for (const auto& [frame, channel] :
                { std::pair<int64_t, int32_t> { SPIKE_UP, 0 }, { SPIKE_DOWN, 1 } }) {
                // Turns the disc position into one relative to the track. For track 2, frame 3000
                // becomes 3000 - 150 * 588 = -85200 and is skipped. The first and last frame are
                // left out too, because they lack a neighbour inside the track.
                const int64_t local = frame - int64_t(first) * 588;
                if (local <= 0 || local >= int64_t(sectors) * 588 - 1)
                    continue;
                const int32_t before = sim.sample_get(frame - 1, channel);
                const int32_t after = sim.sample_get(frame + 1, channel);
                // The shift rounds an odd sum down, also for negative values: a sum of -3 gives
                // -2. A division would give -1 and differ from the ripper's result by one.
                const int16_t mended = int16_t((before + after) >> 1);
                // A frame is 4 bytes, two little-endian 16-bit samples. Frame 3000 of channel 0 is
                // written at bytes 12000 and 12001, frame 50000 of channel 1 at 200002 and 200003.
                pcm[size_t(local * 4 + channel * 2)] = uint8_t(mended);
                pcm[size_t(local * 4 + channel * 2 + 1)] = uint8_t(uint16_t(mended) >> 8);
            }
            return pcm;
        }

        // Spells out the path that the format set in prepare gives for the record's texts. The
        // leading zero is fixed, so it suits single-digit track numbers only.
        std::string output(int32_t track, const char* extension)
        {
            return folder.path() + "/The Simulators/Pit Stops (1999)/0" + std::to_string(track) + " - "
                + (track == 1 ? "Lead In" : "Gap") + extension;
        }

        // The order matters: the ripper takes the host in its constructor, so the host must be
        // declared before it. Destruction runs in reverse, so the ripper goes first and the folder
        // last.
        TestFolder folder;
        SimulatedCdDrive sim;
        RecordingHost host;
        CdRipper ripper { host };
    };

    TEST_F(CdRipperTest, DataTrackGetsNoRowAndAudioRowsTheirNamesAndDurations)
    {
        // The disc has three tracks, yet only the two audio tracks become rows. The .mp3
        // destination below shows which encoder is in effect when none has been chosen.
        ASSERT_EQ(ripper.rows().size(), 2u);
        EXPECT_EQ(utf8_of(ripper.rows()[0].title), "Lead In");
        EXPECT_EQ(utf8_of(ripper.rows()[0].duration), "0:01"); // 149 sectors from the first to the last
        EXPECT_EQ(utf8_of(ripper.rows()[1].destination), output(2, ".mp3"));
    }

    // No simulated drive is installed here: disc_describe fills the rows from lengths and texts
    // alone, and the ripper still counts the CD as read.
    TEST(CdRipperDescribedDisc, TracksFollowOneAnotherWithTheGivenLengthsAndTheAlbumsTitles)
    {
        RecordingHost host;
        CdRipper described { host };
        described.filename_format = u"[track] - [title]";
        CddbAlbum album;
        album.artist = "The Lanterns";
        album.album = "Harbour Lights";
        album.titles.add("Low Tide");
        album.titles.add("Fog Bell");
        album.titles.add("Breakwater");
        album.valid = true;
        // The durations count from a track's first to its last sector.
        described.disc_describe({ 9001, 24001, 15076 }, album);
        ASSERT_TRUE(described.is_cd_read());
        ASSERT_EQ(described.rows().size(), 3u);
        const char* durations[] = { "2:00", "5:20", "3:21" };
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(described.rows()[i].track, int32_t(i + 1));
            EXPECT_EQ(utf8_of(described.rows()[i].duration), durations[i]);
        }
        EXPECT_EQ(utf8_of(described.rows()[2].title), "Breakwater");
        EXPECT_EQ(utf8_of(described.artist), "The Lanterns");
        EXPECT_EQ(described.toc().start(2), 9001) << "the second track starts where the first ends";
    }

    struct EncoderCase {
        int32_t encoder;
        const char* extension;
    };

    // Combines the prepared disc with an encoder parameter, so each test below runs once per
    // encoder on a fresh fixture.
    class CdRipperEncoderTest : public CdRipperTest, public ::testing::WithParamInterface<EncoderCase> { };

    TEST_P(CdRipperEncoderTest, RipsEveryAudioTrackVerifiedAndWithoutSpikes)
    {
        const EncoderCase& param = GetParam();
        ripper.encoder = param.encoder;
        // SetUp filled the rows with .mp3 destinations; filling them again gives them the
        // extension of the encoder chosen here.
        ripper.table_fill();
        // Gives the simulated drive shifts in both directions. The PCM comparisons below still
        // expect the exact samples, so the ripper has to realign what it reads.
        sim.shifts_set({ 2, -3, 0, 40 });
        ripper.rip_all();

        EXPECT_EQ(host.report_summary, "2 tracks were ripped successfully.\r\n");
        ASSERT_EQ(ripper.created_files().count(), 2);
        // An exact listing rather than a check for two names, so a temporary file left over from
        // the verification or the spike removal would fail the test.
        EXPECT_EQ(files_below(folder.path()),
            (std::vector<std::string> {
                std::string("The Simulators/Pit Stops (1999)/01 - Lead In") + param.extension,
                std::string("The Simulators/Pit Stops (1999)/02 - Gap") + param.extension }));
        for (int32_t track : { 1, 2 }) {
            SCOPED_TRACE(track);
            const std::string path = output(track, param.extension);
            if (param.encoder == RIP_ENCODER_WAV) {
                EXPECT_EQ(wav_pcm(path), expected_pcm(track));
            } else if (param.encoder == RIP_ENCODER_FLAC) {
                // FLAC is lossless, so after the external tool has accepted the file, the decoded
                // samples must equal the disc's. The decoded file is created after the folder
                // listing was checked and removed again for the next track.
                EXPECT_EQ(audio_test::run_tool({ "flac", "-t", "-s", path }), 0);
                String decoded = audio_test::wide(folder.path() + "/decoded.wav");
                FlacFileCodec codec;
                ASSERT_TRUE(codec.flac_decode(audio_test::wide(path), decoded));
                EXPECT_EQ(wav_pcm(folder.path() + "/decoded.wav"), expected_pcm(track));
                std::filesystem::remove(folder.path() + "/decoded.wav");
            } else {
                // MP3 is lossy and its samples cannot be compared with the disc, so this only asks
                // that the external player can decode the file.
                EXPECT_EQ(audio_test::run_tool({ "mpg123", "-q", "-t", path }), 0);
            }
            SongTagFile tags;
            ASSERT_TRUE(tags.open_wide(audio_test::wide(path)));
            EXPECT_STREQ(tags.title_get().data(), track == 1 ? "Lead In" : "Gap");
            EXPECT_STREQ(tags.artist_get().data(), "The Simulators");
            EXPECT_STREQ(tags.album_get().data(), "Pit Stops");
            EXPECT_STREQ(tags.genre_get().data(), "Rock");
            EXPECT_EQ(tags.year_get(), 1999u);
            EXPECT_EQ(tags.track_get(), uint32_t(track));
        }
    }

    TEST_P(CdRipperEncoderTest, AbortLeavesNothingButTheFilesItCompleted)
    {
        // Points in the first pass, the second pass, the verification and the encoding of either track.
        for (bool buffered : { false, true }) {
            // The numbers are how many progress checks pass before the abort. The buffered run
            // makes more of them, through its second pass and verification, so its points reach up
            // to 70 instead of 35.
            for (int32_t abort_after : buffered ? std::vector<int32_t> { 0, 5, 25, 50, 70 }
                                                : std::vector<int32_t> { 0, 5, 25, 35 }) {
                SCOPED_TRACE(std::to_string(buffered) + " " + std::to_string(abort_after));
                // Each round starts from an empty folder; otherwise files completed in the
                // previous round would appear in the listing but not among the files this ripper
                // created.
                std::filesystem::remove_all(folder.path());
                std::filesystem::create_directories(folder.path());
                CdRipper aborted { host };
                prepare(aborted);
                aborted.encoder = GetParam().encoder;
                aborted.options.verify = buffered;
                aborted.options.remove_spikes = buffered;
                aborted.table_fill();
                host.abort_after = abort_after;
                // The host is shared by the rounds, so without the reset the count of the previous
                // round would go on and abort too early.
                host.abort_checks = 0;
                aborted.rip_all();
                EXPECT_NE(host.report_summary.find("Rip aborted."), std::string::npos);
                std::vector<std::string> created;
                for (int32_t i = 0; i < aborted.created_files().count(); ++i)
                    created.push_back(std::filesystem::relative(
                        utf8_of(*const_cast<Deque<String>&>(aborted.created_files()).at(i)), folder.path())
                                          .string());
                // Whatever lies in the folder must be exactly what the ripper says it created.
                // Both lists compare directly because the names begin with the track number, so
                // creation order is also sorted order.
                EXPECT_EQ(files_below(folder.path()), created);
                // Guards the abort points themselves: if both tracks were completed, the abort
                // would have come too late to test anything.
                EXPECT_LT(created.size(), 2u);
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(Encoders, CdRipperEncoderTest,
        ::testing::Values(EncoderCase { RIP_ENCODER_WAV, ".wav" }, EncoderCase { RIP_ENCODER_FLAC, ".flac" },
            EncoderCase { RIP_ENCODER_MP3, ".mp3" }),
        [](const ::testing::TestParamInfo<EncoderCase>& info) {
            // Skips the dot, giving wav, flac and mp3, because a parameterized test name may hold
            // only letters, digits and underscores.
            return std::string(info.param.extension + 1);
        });

    TEST_F(CdRipperTest, LogReportsSpeedUnreadableSectorsJitterMismatchesAndSpikes)
    {
        ripper.encoder = RIP_ENCODER_WAV;
        ripper.options.speed_limit = 8;
        ripper.table_fill();
        // The sector fails alike in both passes, so it is reported as unreadable but adds no
        // mismatch to the verification of track 1.
        sim.sector_fail_times(40, -1); // unreadable in both passes
        sim.sector_fail_times(TRACK1 + 50, 30); // every read of pass 1 fails, pass 2 reads it: a mismatch
        sim.overlap_garbage_set(true);
        ripper.rip_all();

        // Time and throughput change from run to run. The patterns stop at the carriage return, so
        // line ends and the rest of the log are still compared exactly.
        const std::string masked = std::regex_replace(
            std::regex_replace(host.report_log, std::regex("Elapsed time: [^\r]*"), "Elapsed time: #"),
            std::regex("Throughput: [^\r]*"), "Throughput: #");
        // The one differing sector holds 588 * 2 = 1,176 samples, and track 2 has 110 * 1,176 =
        // 129,360, which gives 0.909%. The bytes processed are 260 sectors * 2352 = 611,520, or
        // 597.19 KB.
        EXPECT_EQ(masked,
            "Setting drive speed to 8X...OK (actual speed=8X)\r\n"
            "\r\n"
            "1 sectors could not be read on track 1.  The audio may be damaged.\r\n"
            "5 jitter errors occurred while reading track 1.  The audio may be damaged.\r\n"
            "5 jitter corrections were necessary on track 1.\r\n"
            "2 spikes fixed on track 1.\r\n"
            "1,176 of 129,360 samples (0.909%) were mismatched during the verification of track 2.\r\n"
            "The mismatch rate on track 2 is excessive, probably due to misalignment.  One pass will be used "
            "without modification.\r\n"
            "4 jitter errors occurred while reading track 2.  The audio may be damaged.\r\n"
            "4 jitter corrections were necessary on track 2.\r\n"
            "\r\n"
            "Elapsed time: #\r\n"
            "Audio bytes processed: 597.19 KB\r\n"
            "Throughput: #");
        EXPECT_TRUE(host.report_warning);
        Bytes track1 = expected_pcm(1);
        // The unreadable sector comes out as silence at its place, bytes 94,080 to 96,431, and the
        // audio after it is not moved. Neither spike lies in that sector, so the mended samples
        // stay as expected.
        std::fill(track1.begin() + 40 * 2352, track1.begin() + 41 * 2352, 0);
        EXPECT_EQ(wav_pcm(output(1, ".wav")), track1);
        // With too many mismatches one pass is kept whole. It equals the disc, so it is the second
        // pass, the one that could read sector 50 of the track.
        EXPECT_EQ(wav_pcm(output(2, ".wav")), expected_pcm(2));
        // A rip that met jitter settles the question of switching the correction off.
        EXPECT_TRUE(ripper.options.jitter_prompt_done);
    }

    TEST_F(CdRipperTest, FewMismatchesBetweenThePassesAreSmoothedNotReplaced)
    {
        ripper.encoder = RIP_ENCODER_WAV;
        // Spikes stay in, so the result can be compared with the raw sectors of the disc.
        ripper.options.remove_spikes = false;
        ripper.table_fill();
        ripper.rows()[1].rip = false;
        sim.sector_fail_times(60, 54); // every read of pass 1 fails, pass 2 reads it
        ripper.rip_all();
        // One sector in 150 is at most 1,176 of 176,400 samples, or 0.667%. The pattern leaves the
        // count open, since samples that happen to agree in both passes lower it. This rate is
        // still smoothed, while the 0.909% of the log test is called excessive.
        EXPECT_TRUE(std::regex_search(host.report_log,
            std::regex(
                "^[0-9,]+ of 176,400 samples \\(0\\.6[0-9]{2}%\\) were mismatched during the verification "
                "of track 1\\.\r\n")));
        EXPECT_EQ(host.report_log.find("excessive"), std::string::npos);
        const Bytes pcm = wav_pcm(output(1, ".wav"));
        const Bytes disc = sim.sectors_get(0, TRACK1);
        ASSERT_EQ(pcm.size(), disc.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + 60 * 2352, disc.begin()));
        // The comparison resumes one frame, 4 bytes, after the damaged sector, because smoothing
        // may also touch the first frame behind it.
        EXPECT_TRUE(std::equal(pcm.begin() + 61 * 2352 + 4, pcm.end(), disc.begin() + 61 * 2352 + 4));
        // The sector itself must differ from the disc: equality would mean that one pass was taken
        // over whole instead of being smoothed.
        EXPECT_FALSE(std::equal(pcm.begin() + 60 * 2352, pcm.begin() + 61 * 2352, disc.begin() + 60 * 2352));
    }

    TEST_F(CdRipperTest, DirectPathStreamsWithoutTemporaryFiles)
    {
        ripper.encoder = RIP_ENCODER_WAV;
        // With verification and spike removal both off, no pass has to be kept for later, and the
        // samples can go straight to the destination.
        ripper.options.verify = false;
        ripper.options.remove_spikes = false;
        ripper.table_fill();
        ripper.rip_all();
        EXPECT_EQ(wav_pcm(output(2, ".wav")), sim.sectors_get(TRACK1, TRACK2 - 10));
        EXPECT_EQ(files_below(folder.path()).size(), 2u);
    }

    TEST_F(CdRipperTest, DriveWithoutAccessCannotBeReadAndEmptiesTheTable)
    {
        sim.access_denied_set(true);
        // The argument decides whether a failure is shown: true fails silently, false reports it.
        // In both cases the call returns false, and the rows that SetUp had filled are gone
        // afterwards.
        EXPECT_FALSE(ripper.cd_read(true));
        EXPECT_TRUE(host.errors.empty());
        EXPECT_FALSE(ripper.cd_read(false));
        EXPECT_EQ(
            host.errors, std::vector<std::string> { "Unable to read the CD.\r\n\r\nAccess is denied." });
        EXPECT_TRUE(ripper.rows().empty());
        EXPECT_FALSE(ripper.is_cd_read());
    }

    TEST_F(CdRipperTest, PreconditionsAreReportedBeforeAnythingIsRead)
    {
        ripper.rows()[0].rip = false;
        ripper.rows()[1].rip = false;
        // Forgets the commands SetUp caused, so the check at the end covers only the two calls of
        // rip_all.
        sim.commands_clear();
        ripper.rip_all();
        // One track is selected again so that the second call gets past the first check and
        // reaches the one for the missing folder.
        ripper.rows()[1].rip = true;
        ripper.destination_folder.clear();
        ripper.rip_all();
        EXPECT_EQ(host.errors,
            (std::vector<std::string> { "No tracks are selected for ripping.",
                "Please specify the directory where the files should be written." }));
        // A search from the end that is limited to position 0 matches only a command that begins
        // with READ CD, so other commands to the drive are still allowed.
        for (const std::string& command : sim.command_texts())
            EXPECT_EQ(command.rfind("READ CD", 0), std::string::npos);
    }

    TEST_F(CdRipperTest, ExistingFilesAreLeftAloneWhenTheUserCancels)
    {
        ripper.encoder = RIP_ENCODER_WAV;
        ripper.table_fill();
        std::filesystem::create_directories(std::filesystem::path(output(1, ".wav")).parent_path());
        audio_test::file_put(output(1, ".wav"), Bytes { 1, 2, 3 });
        // Refusing to overwrite the file of track 1 cancels the whole rip: no audio is read for
        // track 2 either, as the command check below shows.
        host.overwrite = false;
        sim.commands_clear();
        ripper.rip_all();
        EXPECT_EQ(audio_test::file_bytes(output(1, ".wav")), (Bytes { 1, 2, 3 }));
        for (const std::string& command : sim.command_texts())
            EXPECT_EQ(command.rfind("READ CD", 0), std::string::npos);
    }

    TEST_F(CdRipperTest, AutoEjectOpensTheTrayAndEmptiesTheTable)
    {
        ripper.options.auto_eject = true;
        ripper.options.verify = false;
        ripper.rows()[1].rip = false;
        ripper.rip_all();
        // Once the tray is open the old table no longer describes a disc, so the rows and the
        // album texts are cleared with it.
        EXPECT_TRUE(sim.is_tray_open());
        EXPECT_TRUE(ripper.rows().empty());
        EXPECT_TRUE(ripper.artist.is_empty());
    }

    TEST_F(CdRipperTest, After40RipsWithoutJitterTheUserIsAskedOnce)
    {
        ripper.options.verify = false;
        ripper.options.remove_spikes = false;
        ripper.rows()[1].rip = false;
        // The next rip is the 40th. As it meets no jitter, the host is asked, and its yes turns
        // the option off; the second rip must not ask again.
        ripper.options.total_rips = 39;
        ripper.rip_all();
        EXPECT_EQ(host.jitter_questions, 1);
        EXPECT_FALSE(ripper.options.jitter);
        ripper.rip_all();
        EXPECT_EQ(host.jitter_questions, 1);
    }

    // Separators in the format make folders, while those inside a text become '-'. Leading dots of
    // a folder or file name turn into underscores, so '..' becomes '__' and cannot climb out.
    // Characters such as ; ? : and * are dropped, outer blanks are trimmed and empty folders
    // vanish. In the format a semicolon ends the name, so ';rest' is cut off.
    TEST_F(CdRipperTest, HostileAlbumTextsStayInsideTheDestination)
    {
        const std::string base = folder.path();
        const struct {
            const char* artist;
            const char* album;
            const char* title;
            const char* format;
            const char* expected; // below the destination
        } rows[] = {
            { "AC/DC", "Back\\In", "T.N.T.", "[artist]/[album]/[track] - [title]",
                "AC-DC/Back-In/01 - T.N.T..mp3" },
            { "..", ".", "..", "[artist]/[album]/[title]", "__/_/__.mp3" },
            { "../../etc", "x", "passwd", "[artist]/[title]", "__-..-etc/passwd.mp3" },
            { ".hidden", "", "/", "[artist]\\[album]\\[title]", "_hidden/-.mp3" },
            { "A;B", "C", "Who? Me: \"no\" <x>|*", "[artist]/[track] [title]", "AB/01 Who Me no x.mp3" },
            { "  Blank  ", "Al", " ", "[artist] / [album] / [track]", "Blank/Al/01.mp3" },
            { "Same", "", "", "fixed name", "fixed name.mp3" },
            { "Artist", "Album", "Ti;tle", "[artist]/[title];rest", "Artist/Title.mp3" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.expected);
            ripper.artist = wide_of(row.artist);
            ripper.album = wide_of(row.album);
            ripper.filename_format = wide_of(row.format);
            // The title is passed in, while artist and album come from the ripper's fields, so the
            // rows of the table play no part.
            EXPECT_EQ(utf8_of(ripper.file_name_build(1, wide_of(row.title))), base + "/" + row.expected);
        }
    }

    TEST_F(CdRipperTest, HostileTextsFromTheCddbServerBecomeHarmlessNames)
    {
        // The script answers the query with one exact match and then the read request with the
        // entry, in that order.
        audio_test::ScriptedServer server({ { 200, "200 rock 0a00f903 x / y\r\n" },
            { 200,
                "210 rock 0a00f903 CD database entry follows\r\n"
                "DISCID=0a00f903\r\n"
                "DTITLE=../.. / AC\\DC/..\r\n"
                "DYEAR=2001\r\n"
                "DGENRE=Rock\r\n"
                "TTITLE0=../../../../etc/passwd\r\n"
                "TTITLE1=..\r\n"
                "TTITLE2=data\r\n"
                ".\r\n" } });
        ripper.cddb.server = server.server().c_str();
        CddbSession session;
        ASSERT_TRUE(ripper.cddb_search(true, session));
        ASSERT_EQ(ripper.rows().size(), 2u);
        // The title is split at its first slash: the artist is '..' and the album '.. / AC\DC/..',
        // which become '__' and '__ - AC-DC-..'. Dots that follow '01 - ' do not lead the name and
        // stay; the second title '..' plus '.mp3' gives three dots.
        EXPECT_EQ(utf8_of(ripper.rows()[0].destination),
            folder.path() + "/__/__ - AC-DC-.. (2001)/01 - ..-..-..-..-etc-passwd.mp3");
        EXPECT_EQ(
            utf8_of(ripper.rows()[1].destination), folder.path() + "/__/__ - AC-DC-.. (2001)/02 - ...mp3");
    }

    TEST_F(CdRipperTest, LongNamesAreCutToTheFileSystemLimitKeepingTheExtension)
    {
        ripper.artist = wide_of(std::string(300, 'a'));
        ripper.filename_format = u"[artist]/[artist]";
        const std::string path = utf8_of(ripper.file_name_build(1, u"x"));
        // Each path component may have 255 bytes. The folder keeps 255 letters, the file 251,
        // leaving 4 for '.mp3'.
        EXPECT_EQ(path, folder.path() + "/" + std::string(255, 'a') + "/" + std::string(251, 'a') + ".mp3");
        // A character of several bytes is never split.
        ripper.artist = wide_of(std::string(300, 'a') + "\xc3\xa9");
        ripper.filename_format = u"[title][artist]";
        const std::string name
            = std::filesystem::path(utf8_of(ripper.file_name_build(1, wide_of("\xc3\xa9"))))
                  .filename()
                  .string();
        // The limit counts bytes, not characters: the accented letter takes 2, followed by 249
        // letters and the 4 of the extension, 255 together.
        EXPECT_EQ(name, "\xc3\xa9" + std::string(249, 'a') + ".mp3");
    }

    TEST_F(CdRipperTest, SettingsGoThroughRipperIniAndAMissingFileChangesNothing)
    {
        const String path = audio_test::wide(folder.path() + "/ripper.ini");
        CdRipper loaded { host };
        // The first argument gives the direction: true loads, false saves. A missing file makes
        // loading return false and leaves the defaults, such as a bitrate of 320, in place.
        EXPECT_FALSE(loaded.settings_exchange(true, path));
        EXPECT_EQ(loaded.options.mp3_bitrate, 320);

        ripper.encoder = RIP_ENCODER_FLAC;
        ripper.filename_format = u"[track] \u00e9";
        ripper.cddb.server = "127.0.0.1:8880";
        ripper.options.speed_limit = 8;
        ripper.options.verify = false;
        ripper.options.total_rips = 12;
        ripper.options.mp3_bitmode = 3;
        // The threshold is static and thus shared by both rippers, unlike the options around it.
        CdRipper::spike_threshold_set(2500);
        ASSERT_TRUE(ripper.settings_exchange(false, path));
        const Bytes text = audio_test::file_bytes(folder.path() + "/ripper.ini");
        const std::string file(text.begin(), text.end());
        // Each entry is searched on its own, so the order within the file is free. The accented
        // letter must be stored as UTF-8.
        for (const char* line : { "[Settings]", "Source=/dev/sr0", "Encoder=3", "Filename=[track] \xc3\xa9",
                 "CddbServer=127.0.0.1:8880", "[RipOptions]", "SpeedLimit=8", "VerifyData=0",
                 "SpikeSensitivity=2500", "[Other]", "TotalRips=12", "[MP3]", "Bitmode=3", "Bitrate=320" })
            EXPECT_NE(file.find(line), std::string::npos) << line;

        // Moves the shared threshold away from the saved value; otherwise the final check would
        // pass even if loading ignored it.
        CdRipper::spike_threshold_set(6000);
        ASSERT_TRUE(loaded.settings_exchange(true, path));
        EXPECT_STREQ(loaded.device.data(), "/dev/sr0");
        EXPECT_EQ(loaded.encoder, RIP_ENCODER_FLAC);
        EXPECT_EQ(utf8_of(loaded.filename_format), "[track] \xc3\xa9");
        EXPECT_EQ(utf8_of(loaded.destination_folder), folder.path());
        EXPECT_STREQ(loaded.cddb.server.data(), "127.0.0.1:8880");
        EXPECT_EQ(loaded.options.speed_limit, 8);
        EXPECT_FALSE(loaded.options.verify);
        EXPECT_EQ(loaded.options.total_rips, 12);
        EXPECT_EQ(loaded.options.mp3_bitmode, 3);
        EXPECT_EQ(CdRipper::spike_threshold(), 2500);
    }

    // Folders of the file-name format are separated by '/': the default puts no backslash into a name, and
    // a format stored with '\\' (as the program wrote it on Windows) reads with '/'.
    TEST_F(CdRipperTest, TheFileNameFormatSeparatesFoldersWithSlashes)
    {
        CdRipper fresh { host };
        EXPECT_EQ(utf8_of(fresh.filename_format), "[artist]/[album] ([year])/[track] - [title]");
        fresh.filename_format = u"changed";
        fresh.defaults_load();
        EXPECT_EQ(utf8_of(fresh.filename_format), "[artist]/[album] ([year])/[track] - [title]");

        const String path = audio_test::wide(folder.path() + "/ripper.ini");
        const struct {
            const char* stored;
            // Each backslash turns into one slash, so a doubled one gives two slashes; nothing is
            // merged while loading.
            const char* read;
        } cases[] = {
            { "[artist]\\[album] ([year])\\[track] - [title]",
                "[artist]/[album] ([year])/[track] - [title]" },
            { "[artist]/[title]", "[artist]/[title]" },
            { "\\[track]\\\\[title]", "/[track]//[title]" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.stored);
            // The temporary stream is closed at the end of this statement, so the text is on disk
            // before it is loaded. Opening it also discards the previous case's content.
            std::ofstream(folder.path() + "/ripper.ini") << "[Settings]\r\nFilename=" << c.stored << "\r\n";
            CdRipper loaded { host };
            ASSERT_TRUE(loaded.settings_exchange(true, path));
            EXPECT_EQ(utf8_of(loaded.filename_format), c.read);
        }
    }

    // The filter works in place from left to right, so a mended sample is the left neighbour of
    // the next one. In the last row -20000 becomes (0 + 20000) / 2 = 10000, then 20000 becomes
    // (10000 - 20000) / 2 = -5000, and the third becomes (-5000 + 0) / 2 = -2500. With the
    // threshold at 32000, jumps of 30000 are left alone.
    TEST_F(CdRipperTest, SpikeFilterFollowsTheThreshold)
    {
        const struct {
            int32_t threshold;
            std::vector<int16_t> samples; // one channel; the other stays silent
            std::vector<int16_t> expected;
            int32_t spikes;
        } rows[] = {
            { 6000, { 0, 7000 }, { 0, 7000 }, 0 }, // fewer than 3 frames: nothing to compare with
            { 6000, { 0, 0, 7000, 100, 0 }, { 0, 0, 50, 100, 0 }, 1 },
            { 6000, { 0, 0, -7000, -100, 0 }, { 0, 0, -50, -100, 0 }, 1 },
            { 6000, { 0, 0, 5999, 0, 0 }, { 0, 0, 5999, 0, 0 }, 0 },
            { 32000, { 0, -15000, 15000, -15000, 0 }, { 0, -15000, 15000, -15000, 0 }, 0 },
            { 1000, { 0, -20000, 20000, -20000, 0 }, { 0, 10000, -5000, -2500, 0 }, 3 },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.spikes);
            Bytes data;
            for (int16_t s : row.samples) {
                audio_test::put_le(data, uint16_t(s), 2);
                // The silent second channel makes each frame 4 bytes long, which is why the
                // results are read back at i * 4.
                audio_test::put_le(data, 0, 2);
            }
            EXPECT_EQ(CdRipper::spikes_remove(data.data(), int64_t(data.size()), row.threshold), row.spikes);
            for (size_t i = 0; i < row.expected.size(); ++i)
                EXPECT_EQ(int16_t(audio_test::get_le(data, i * 4, 2)), row.expected[i]) << i;
        }
    }

} // namespace

} // namespace cd_ripper_test
