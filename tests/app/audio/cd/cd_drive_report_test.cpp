/*
 * Checks the text report about a CD drive, using a simulated drive in place of real hardware. The
 * fixture describes that drive through a capabilities page, a list of speeds and an adapter
 * record, then opens it. The tests build the report either straight from the open drive or through
 * CdRipper, which is given just a device name. The full report is compared as one string, so a
 * changed label, order or line ending fails it; the failure cases check the status or the error
 * text instead.
 */
#include "app/audio/cd/cd_drive.h"
#include "app/audio/cd/cd_drive_report.h"
#include "app/audio/cd/cd_ripper.h"
#include "app/audio/cd/cd_simulated_drive.h"

#include <gtest/gtest.h>
#include <string>

namespace cd_drive_report_test {

namespace {

    // GoogleTest makes a new fixture for each test, so a page or pass-through setting changed in
    // one test does not carry over to the next.
    class CdDriveReportTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Has to come before drive.open, which would otherwise look for a real /dev/sr0 on the
            // machine.
            sim.install();
            sim.disc_build({ { 100 } });
            // A 48X CD writer with a tray: bytes 0..27 of its capabilities page.
            sim.capabilities_page_set(
                { 0x2A, 0x1A, 0x3B, 0x13, 0x71, 0x23, 0x29, 0x03, 0x21, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00,
                    0x00, 0x00, 0x16, 0x1B, 0x90, 0x1B, 0x90, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01 });
            // In KB/s, with 1X as 176: 704 / 176 is 4X and 8448 / 176 is 48X, the two ends of the
            // "Read speeds" line.
            sim.speeds_set(8448, { 704, 1408, 2816, 4224, 5632, 7040, 8448 });
            HostAdapterRecord adapter;
            adapter.adapter_count = 2;
            adapter.scsi_id = 7;
            adapter.manager_name = "ahci";
            adapter.adapter_name = "host3";
            // A mask is one less than the alignment it stands for, so the report shows 512.
            adapter.alignment_mask = 511;
            adapter.residual_byte_counting = true;
            adapter.maximum_targets = 8;
            adapter.maximum_transfer = 131072;
            sim.adapter_set(adapter);
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
            // drive that did not open.
            ASSERT_TRUE(drive.open("/dev/sr0"));
        }

        // Declared before the drive and so destroyed after it.
        SimulatedCdDrive sim;
        AspiCdDrive drive;
    };

    TEST_F(CdDriveReportTest, ReportOfACannedCapabilitiesPage)
    {
        String report;
        int32_t status = 0;
        ASSERT_TRUE(cd_drive_report_build(drive, "/dev/sr0: TEMBROLA Simulated CD    1.00", report, status));
        // Two-byte numbers in the page are big-endian: bytes 8 and 9 (0x21, 0x00) give 8448 KB/s,
        // and bytes 18 and 19 (0x1B, 0x90) give 7056, which is 40X after rounding down. Byte 6 is
        // 0x29, whose top three bits hold 1, the tray. Bytes 14 and 15 are zero, so the current
        // read speed of 8448 comes from the simulator's speed setting and not from this page.
        EXPECT_EQ(std::string(report.data()),
            "Drive info for /dev/sr0: TEMBROLA Simulated CD    1.00\r\n"
            "\r\nPERFORMANCE\r\n"
            "Max read speed = 8448 KB/s (48X)\r\n"
            "Max write speed = 7056 KB/s (40X)\r\n"
            "Buffer size = 2048 KB\r\n"
            "Read speeds: 4X,8X,16X,24X,32X,40X,48X\r\n"
            "\r\nCURRENT STATE\r\n"
            "Current read speed = 8448 KB/s (48X)\r\n"
            "Current write speed = 7056 KB/s (40X)\r\n"
            "Current media locked = 0\r\n"
            "Prevent locking jumper = present\r\n"
            "\r\nCAPABILITIES\r\n"
            "Reads CD-R = 1\r\n"
            "Reads CD-RW = 1\r\n"
            "Reads DVD-ROM = 1\r\n"
            "Reads DVD-R = 1\r\n"
            "Reads DVD-RAM = 1\r\n"
            "Writes CD-R = 1\r\n"
            "Writes CD-RW = 1\r\n"
            "Writes DVD-R = 1\r\n"
            "Writes DVD-RAM = 0\r\n"
            "Plays audio = 1\r\n"
            "Reads audio data = 1\r\n"
            "Audio seeking is accurate = 1\r\n"
            "Buffer underrun free recording on CD-R/RW = 0\r\n"
            "Reads fixed packet method2 media = 0\r\n"
            "Supports emulation write = 0\r\n"
            "Delivers composite A/V stream = 0\r\n"
            "Supports digital output on port 1 = 0\r\n"
            "Supports digital output on port 2 = 0\r\n"
            "Reads Mode-2 form 1 media = 1\r\n"
            "Reads Mode-2 form 2 media = 1\r\n"
            "Reads multi-session media = 1\r\n"
            "Reads ISRC information = 1\r\n"
            "Reads media catalog number (UPC) = 0\r\n"
            "Supports reading bar codes = 0\r\n"
            "Media can be locked = 1\r\n"
            "Separate volume for each channel = 1\r\n"
            "Separate mute for each channel = 1\r\n"
            "Changer supports disk present = 0\r\n"
            "Load empty slot in changer = 0\r\n"
            "Disc side change supported = 0\r\n"
            "Supported volume levels = 256\r\n"
            "Reads R-W sub channel information = 0\r\n"
            "R-W sub channel de-interleve & correct = 0\r\n"
            "Reads sub channel in lead-in = 0\r\n"
            "\r\nTECHNICAL\r\n"
            "Supports C2 error pointers = 0\r\n"
            "Ejects disc with STOP LoEj = 1\r\n"
            "Loading mechanism type = tray (code 1)\r\n"
            "Data valid on falling edge of BCK = 1\r\n"
            "HIGH on LRCK indicates left channel = 1\r\n"
            "LSB first = 0\r\n"
            "Word length = 16 (code 1)\r\n"
            "Copy management revision = 1\r\n"
            "Rotational control = 1\r\n"
            "\r\nADAPTER\r\n"
            "Adapter name = host3\r\n"
            "Manager name = ahci\r\n"
            "SCSI ID = 7\r\n"
            "Alignment = 512\r\n"
            "Residual byte counting = 1\r\n"
            "Maximum targets = 8\r\n"
            "Maximum transfer size = 131072 bytes\r\n"
            "Adapter count = 2\r\n");
        // Listing the read speeds changes the drive's speed, so it must be back at the maximum
        // once the report is built.
        EXPECT_EQ(sim.read_speed_current(), 8448);
    }

    TEST_F(CdDriveReportTest, LoadingMechanismCodesWithoutANameReadUnknown)
    {
        for (uint8_t code : { 3, 6, 7 }) {
            SCOPED_TRACE(code);
            std::vector<uint8_t> page(28, 0);
            // The mechanism code sits in the top three bits: 3 becomes 0x60, 6 becomes 0xC0 and 7
            // becomes 0xE0.
            page[6] = uint8_t(code << 5);
            // Bytes 8 and 9 together are 0x02C0, a maximum read speed of 704 KB/s or 4X.
            page[8] = 0x02;
            page[9] = 0xC0;
            sim.capabilities_page_set(page);
            String report;
            int32_t status = 0;
            ASSERT_TRUE(cd_drive_report_build(drive, "x", report, status));
            EXPECT_NE(std::string(report.data())
                          .find("Loading mechanism type = unknown (code " + std::to_string(code) + ")"),
                std::string::npos);
        }
    }

    TEST_F(CdDriveReportTest, UnreadablePageGivesItsStatusAndNoReport)
    {
        // The drive is already open; from here on its SCSI commands fail, and the builder must
        // pass that status on.
        sim.pass_through_set(false);
        String report;
        int32_t status = 0;
        EXPECT_FALSE(cd_drive_report_build(drive, "x", report, status));
        EXPECT_EQ(status, SS_NO_ASPI);
        EXPECT_TRUE(report.is_empty());
    }

    TEST_F(CdDriveReportTest, RipperReportsTheSelectedDriveOrWhyNot)
    {
        CdRipperHost host;
        CdRipper ripper(host);
        ripper.device = "/dev/sr0";
        String report;
        String error;
        ASSERT_TRUE(ripper.drive_info(report, error));
        // With position 0, rfind tests the prefix only. The vendor field is 8 characters wide and
        // TEMBROLA fills it, so no space precedes the product name.
        EXPECT_EQ(
            std::string(report.data()).rfind("Drive info for /dev/sr0: TEMBROLASimulated CD    1.00\r\n", 0),
            0u);
        sim.pass_through_set(false);
        EXPECT_FALSE(ripper.drive_info(report, error));
        EXPECT_STREQ(
            error.data(), "Failed to obtain information about the drive, code 227: No ASPI managers");
        // The error string still holds the previous message, so the call itself must empty it for
        // this device.
        ripper.device = "/dev/sr4";
        EXPECT_FALSE(ripper.drive_info(report, error));
        EXPECT_TRUE(error.is_empty());
    }

} // namespace

} // namespace cd_drive_report_test
