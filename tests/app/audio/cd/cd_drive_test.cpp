/*
 * Drives AspiCdDrive against a simulated CD drive and checks both what it returns and which
 * commands it sent. The simulator logs each command as a short text, so a test of error recovery
 * compares the whole log with an expected list, where order and number of tries matter. The
 * fixture opens the drive and clears the log first, leaving just the commands of the call under
 * test. Separate tests cover failed opens, status texts and the table of contents, and the last
 * ones use the system's own transport with no simulator.
 */
#include "app/audio/cd/cd_drive.h"
#include "app/audio/cd/cd_simulated_drive.h"
#include "framework/platform/last_error.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cd_drive_test {

namespace {

    using Texts = std::vector<std::string>;

    // Gives the simulator's log line for one read: read_text(10, 1, false) is "READ CD 10+1 fail".
    std::string read_text(int32_t lba, int32_t count, bool ok = true)
    {
        return "READ CD " + std::to_string(lba) + "+" + std::to_string(count) + (ok ? "" : " fail");
    }

    void append(Texts& texts, const std::string& text, int32_t times = 1)
    {
        for (int32_t i = 0; i < times; ++i)
            texts.push_back(text);
    }

    // One slow-down: current read and write speed, the new speed, the speed read back.
    void append_slow_down(Texts& texts, int32_t speed)
    {
        append(texts, "MODE SENSE 2A", 2);
        append(texts, "SET CD SPEED " + std::to_string(speed));
        append(texts, "MODE SENSE 2A");
    }

    // The disc has two tracks of 60 and 40 sectors, so sectors 0 to 99 exist and reads of 27 from
    // sector 0 or 30 stay inside it.
    class CdDriveTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            sim.install();
            sim.disc_build({ { 60 }, { 40 } });
            sim.speeds_set(8448);
            ASSERT_TRUE(drive.open("/dev/sr0"));
            ASSERT_TRUE(drive.address_ensure());
            // Opening the drive and finding its address may send commands of their own; dropping
            // them lets the tests compare the log from its first entry.
            sim.commands_clear();
        }

        SimulatedCdDrive sim;
        AspiCdDrive drive;
        // Room for 27 sectors of 2352 bytes. The 0xEE filling differs from silence, so a sector
        // that was skipped instead of zeroed shows up in the comparison.
        std::vector<uint8_t> buffer = std::vector<uint8_t>(27 * 2352, 0xEE);
    };

    TEST_F(CdDriveTest, ScratchedSectorGivesTheWholeRecoverySequenceThenSilence)
    {
        // Here -1 makes sector 10 fail on every try, so no slow-down can rescue it and the
        // recovery runs to its end.
        sim.sector_fail_times(10, -1);

        EXPECT_EQ(drive.read_cd(0, 27, buffer.data()), SS_ERR);

        // Every block is tried up to 3 times by the command layer before it counts as failed.
        Texts expected;
        append(expected, read_text(0, 27, false), 3);
        // Each slow-down takes off 352 KB/s, or 2X: the first goes to 8096 and the seventh to
        // 5984. After those seven comes one last attempt on the whole block at 176, which is 1X.
        for (int32_t resend = 1; resend <= 7; ++resend) {
            append_slow_down(expected, 8448 - 352 * resend);
            append(expected, read_text(0, 27, false), 3);
        }
        append_slow_down(expected, 176);
        append(expected, read_text(0, 27, false), 3);
        // The block is then read sector by sector. The 26 good ones need one command each, while
        // sector 10 gets 9 rounds of 3 tries, 27 commands in all, before it is given up.
        for (int32_t sector = 0; sector < 27; ++sector)
            append(expected, read_text(sector, 1, sector != 10), sector == 10 ? 9 * 3 : 1);
        EXPECT_EQ(sim.command_texts(), expected);

        // The call returns SS_ERR, yet the buffer is still usable: only the lost sector is zeroed
        // and counted, and its neighbours on both sides hold the disc's data.
        EXPECT_EQ(drive.device().unreadable_sectors, 1);
        const std::vector<uint8_t> disc = sim.sectors_get(0, 27);
        const std::vector<uint8_t> silence(2352, 0);
        EXPECT_TRUE(std::equal(buffer.begin() + 10 * 2352, buffer.begin() + 11 * 2352, silence.begin()));
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 10 * 2352, disc.begin()));
        EXPECT_TRUE(std::equal(buffer.begin() + 11 * 2352, buffer.end(), disc.begin() + 11 * 2352));
    }

    TEST_F(CdDriveTest, ReadCdBlockCarriesTheAddressCountFlagsAndSenseLength)
    {
        ASSERT_EQ(drive.read_cd(0x20, 27, buffer.data()), SS_COMP);
        const auto commands = sim.commands();
        ASSERT_EQ(commands.size(), 1u);
        // The address is in bytes 2 to 5 and the count in bytes 6 to 8, high byte first, so 0x20
        // lands in byte 5 and 27 in byte 8.
        const std::vector<uint8_t> cdb { 0xBE, 0x02, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 27, 0x10, 0x00,
            0x00 };
        EXPECT_EQ(commands[0].cdb, cdb);
        EXPECT_EQ(commands[0].flags, SRB_DIR_IN | SRB_EVENT_NOTIFY);
        EXPECT_EQ(commands[0].buffer_length, 27u * 2352u);
        EXPECT_EQ(commands[0].sense_length, 14);
    }

    TEST_F(CdDriveTest, SectorReadableOnlyWhenSlowIsReadAfterSlowingDownAndSpeedsUpAfter2000Sectors)
    {
        // From 1408 the sector fails, at 1056 it fails again and at 704 it reads, so two
        // slow-downs are enough and single-sector reads are not reached.
        sim.speeds_set(1408);
        sim.sector_fail_above_speed(5, 704);
        ASSERT_EQ(drive.read_cd(0, 27, buffer.data()), SS_COMP);
        Texts expected;
        append(expected, read_text(0, 27, false), 3);
        append_slow_down(expected, 1056);
        append(expected, read_text(0, 27, false), 3);
        append_slow_down(expected, 704);
        append(expected, read_text(0, 27));
        EXPECT_EQ(sim.command_texts(), expected);
        EXPECT_EQ(drive.device().unreadable_sectors, 0);
        EXPECT_TRUE(drive.device().slowed_down);

        // 2,000 good sectors later the next read first raises the speed by 2X.
        drive.device().sectors_since_slow_down = 2000;
        // The counter was set by hand to spare the test 2,000 sector reads; the log must now show
        // the speed-up coming before the read.
        sim.commands_clear();
        ASSERT_EQ(drive.read_cd(30, 27, buffer.data()), SS_COMP);
        const Texts speed_up { "MODE SENSE 2A", "MODE SENSE 2A", "MODE SENSE 2A", "SET CD SPEED 1056",
            "MODE SENSE 2A", read_text(30, 27) };
        EXPECT_EQ(sim.command_texts(), speed_up);
        EXPECT_EQ(sim.read_speed_current(), 1056);
        // 1056 is still below the 1408 the drive started from, so the slowed-down state stays on
        // after one step up.
        EXPECT_TRUE(drive.device().slowed_down);
    }

    TEST_F(CdDriveTest, TransferTooLargeGoesStraightToSingleSectorsWithoutSlowingDown)
    {
        // A limit of 26 refuses the 27-sector read. Repeating or slowing down could not help with
        // that, so the block is tried once, not three times, and the speed stays at 8448.
        sim.transfer_limit_set(26);
        ASSERT_EQ(drive.read_cd(0, 27, buffer.data()), SS_COMP);
        Texts expected { read_text(0, 27, false) };
        for (int32_t sector = 0; sector < 27; ++sector)
            expected.push_back(read_text(sector, 1));
        EXPECT_EQ(sim.command_texts(), expected);
        EXPECT_EQ(sim.read_speed_current(), 8448);
        const std::vector<uint8_t> disc = sim.sectors_get(0, 27);
        EXPECT_EQ(buffer, disc);
    }

    TEST_F(CdDriveTest, ReadOfNoSectorsIsAnInvalidParameter)
    {
        // The count is checked before anything is sent, which is why the log stays empty.
        EXPECT_EQ(drive.read_cd(0, 0, buffer.data()), SS_INVALID_SRB);
        EXPECT_TRUE(sim.command_texts().empty());
    }

    TEST_F(CdDriveTest, WithoutPassThroughCommandsFailButTheTrayAndTableStillWork)
    {
        // Only SCSI commands are cut off. The table of contents and the tray go through other
        // calls of the transport and must keep working.
        sim.pass_through_set(false);
        CdCapabilities capabilities;
        EXPECT_EQ(drive.capabilities(capabilities), SS_NO_ASPI);
        EXPECT_STREQ(aspi_status_text(SS_NO_ASPI), "No ASPI managers");
        EXPECT_TRUE(drive.description().is_empty());
        HostAdapterRecord adapter;
        EXPECT_EQ(drive.host_adapter(adapter), SS_NO_ASPI);
        CDROM_TOC toc;
        EXPECT_TRUE(drive.toc_read(toc));
        EXPECT_EQ(toc.LastTrack, 2);
        EXPECT_TRUE(drive.eject());
        EXPECT_TRUE(sim.is_tray_open());
        EXPECT_TRUE(drive.load());
        EXPECT_FALSE(sim.is_tray_open());
    }

    TEST_F(CdDriveTest, DescriptionIsVendorProductAndRevision)
    {
        sim.inquiry_set("ACME", "CD-ROM 52X", "1.2a");
        // The fields have fixed widths: the vendor is padded to 8 characters and the product to
        // 16, with the revision straight after.
        EXPECT_STREQ(drive.description().data(), "ACME    CD-ROM 52X      1.2a");
        EXPECT_STREQ(AspiCdDrive::description_of_device("/dev/sr9").data(), "");
    }

    TEST_F(CdDriveTest, SpeedListHoldsTheSpeedsTheDriveTakesAndLeavesItAtMaximum)
    {
        sim.speeds_set(8448, { 704, 1408, 2816, 4224, 5632, 7040, 8448 });
        EXPECT_STREQ(drive.speeds_text().data(), "4X,8X,16X,24X,32X,40X,48X");
        EXPECT_EQ(sim.read_speed_current(), 8448);
        const Texts texts = sim.command_texts();
        EXPECT_EQ(texts.back(), "MODE SENSE 2A");
        // The last speed set is 65535, which the simulator takes as its maximum, and the final
        // MODE SENSE reads the result back. Without it the drive would stay at the last speed
        // tried.
        EXPECT_EQ(texts[texts.size() - 2], "SET CD SPEED 65535");
    }

    TEST_F(CdDriveTest, SetSpeedKeepsAtLeast1XAndTheLow16Bits)
    {
        ASSERT_EQ(drive.set_speed(100, CD_SPEED_MAXIMUM), SS_COMP);
        const auto commands = sim.commands();
        // The read speed of 100 is raised to 176, stored as 0x00 0xB0 in bytes 2 and 3; the write
        // speed keeps its low 16 bits, 0xFF 0xFF, in bytes 4 and 5.
        const std::vector<uint8_t> cdb { 0xBB, 0x00, 0x00, 0xB0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0 };
        EXPECT_EQ(commands.back().cdb, cdb);
        EXPECT_EQ(commands.back().flags, SRB_DIR_OUT | SRB_EVENT_NOTIFY);
    }

    TEST(CdDriveOpen, RefusedDeviceAndMissingDeviceReportTheirReasons)
    {
        // Uses its own simulator because the fixture's SetUp requires the open to succeed.
        SimulatedCdDrive sim;
        sim.install();
        sim.access_denied_set(true);
        AspiCdDrive drive;
        EXPECT_FALSE(drive.open("/dev/sr0"));
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(drive.is_open());
        CdCapabilities capabilities;
        // A drive that never opened answers SS_NO_DEVICE, unlike an open one without pass-through,
        // which answers SS_NO_ASPI.
        EXPECT_EQ(drive.capabilities(capabilities), SS_NO_DEVICE);
    }

    TEST(CdDriveOpen, RealDeviceThatDoesNotExistCannotBeOpened)
    {
        // No simulator is installed here, so the open goes to the system. The test relies on no
        // earlier simulator being left in place.
        AspiCdDrive drive;
        EXPECT_FALSE(drive.open("/dev/tembrola-no-such-drive"));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
    }

    TEST(CdStatusText, CodesHaveTheirTexts)
    {
        const struct {
            int32_t status;
            const char* text;
        } rows[] = {
            { 0, "Command pending" },
            { 1, "Success" },
            { 4, "Command failed" },
            { 130, "SCSI device not installed" },
            { 224, "Invalid command parameter" },
            { 230, "Buffer size too large" },
            { 235, "ASPI not installed correctly" },
            { 5, "Unknown" },
            { -1, "Unknown" },
        };
        // The last two rows show that a code outside the table, even a negative one, still gets a
        // text.
        for (const auto& row : rows) {
            SCOPED_TRACE(row.status);
            EXPECT_STREQ(aspi_status_text(row.status), row.text);
        }
    }

    TEST(CdTableOfContents, TracksBeforeADataTrackEndBeforeTheSessionGap)
    {
        SimulatedCdDrive sim;
        // The third track is data and begins a new session 11250 sectors after the audio ends: 300
        // + 200 + 11250 = 11750. Track 2 therefore ends at 11750 - 11251 = 499, its own last
        // sector, where a plain "next start minus one" would give 11749.
        sim.disc_build({ { 300 }, { 200 }, { 500, true } });
        const CDROM_TOC& toc = sim.toc();
        const struct {
            int32_t track;
            bool audio;
            bool before_data;
            int32_t start;
            int32_t end;
        } rows[] = {
            { 1, true, false, 0, 299 },
            { 2, true, true, 300, 300 + 200 + 11250 - 11251 },
            { 3, false, false, 11750, 12249 },
            { 4, true, false, 12250, -1 }, // the lead-out has an address but nothing after it
            { 5, false, false, -1, -1 },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.track);
            EXPECT_EQ(toc.is_audio(row.track), row.audio);
            EXPECT_EQ(toc.is_audio_before_data(row.track), row.before_data);
            EXPECT_EQ(toc.start(row.track), row.start);
            EXPECT_EQ(toc.end(row.track), row.end);
        }
        // There are 75 sectors to a second and the division rounds down, so this is 3. The disc's
        // length is 12400 / 75 = 165, less the 2 seconds that the 150 added sectors stand for,
        // which gives 163.
        EXPECT_EQ(toc.length_seconds(1), 299 / 75);
        EXPECT_EQ(toc.disc_seconds(), (12250 + 150) / 75 - 2);

        CDROM_TOC empty;
        empty.empty_set();
        EXPECT_EQ(empty.FirstTrack, 0xFF);
        EXPECT_EQ(empty.start(1), -1);
    }

} // namespace

namespace {

    TEST(CdSgTransport, DeviceThatIsNoDriveTakesNoCommands)
    {
        // Opening succeeds because /dev/null exists; the refusal comes from the calls that follow.
        std::unique_ptr<CdTransport> transport = cd_transport_open("/dev/null");
        ASSERT_TRUE(transport);
        uint8_t reply[36] = {};
        ScsiRequestBlock srb;
        srb.flags = SRB_DIR_IN;
        srb.buffer = reply;
        srb.buffer_length = sizeof reply;
        srb.cdb_length = 6;
        // 0x12 is the SCSI INQUIRY command, and byte 4 carries the reply length, matching the
        // 36-byte buffer.
        srb.cdb[0] = 0x12;
        srb.cdb[4] = 36;
        EXPECT_EQ(transport->command_send(srb), SS_NO_ASPI);
        CDROM_TOC toc;
        EXPECT_FALSE(transport->toc_read(toc));
        ScsiAddress address;
        EXPECT_FALSE(transport->address_get(address));
        EXPECT_EQ(transport->drive_status_get(), CdDriveState::NoInfo);
    }

    TEST(CdSgTransport, DrivesAreTheSrDevices)
    {
        Deque<String> devices;
        cd_devices_list(devices);
        // On a machine without a CD drive the list is empty and the test passes without checking a
        // name.
        for (int32_t i = 0; i < devices.count(); ++i)
            EXPECT_EQ(std::string(devices.at(i)->data()).rfind("/dev/sr", 0), 0u);
    }

} // namespace

} // namespace cd_drive_test
