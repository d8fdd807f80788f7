/*
 * Builds the drive report as one text from a single capabilities page fetched at the start.
 * Single-bit features come from a table walked in order, while speeds, multi-bit codes and the
 * state lines are written one by one around it. Two further queries, for the read speeds and for
 * the host adapter, run after the page has been read and before any text is written. Only the page
 * is essential: without it no report is made, while a failed adapter query just leaves out the
 * last section.
 */
#include "app/audio/cd/cd_drive_report.h"

#include "app/audio/cd/cd_drive.h"
#include "framework/core/format.h"

namespace {

// An entry with text prints one bit of the page, and its text is used as the format string, so it
// must hold exactly one %d. A null text marks an entry that prints the 16-bit number starting at
// `byte` instead; its `bit` is not used.
struct BitLine {
    const char* text;
    int32_t byte;
    int32_t bit;
};

// The capability lines in the order the report lists them, with the page byte and bit of each.
constexpr BitLine CAPABILITY_LINES[] = {
    { "Reads CD-R = %d\r\n", 2, 0 },
    { "Reads CD-RW = %d\r\n", 2, 1 },
    { "Reads DVD-ROM = %d\r\n", 2, 3 },
    { "Reads DVD-R = %d\r\n", 2, 4 },
    { "Reads DVD-RAM = %d\r\n", 2, 5 },
    { "Writes CD-R = %d\r\n", 3, 0 },
    { "Writes CD-RW = %d\r\n", 3, 1 },
    { "Writes DVD-R = %d\r\n", 3, 4 },
    { "Writes DVD-RAM = %d\r\n", 3, 5 },
    { "Plays audio = %d\r\n", 4, 0 },
    { "Reads audio data = %d\r\n", 5, 0 },
    { "Audio seeking is accurate = %d\r\n", 5, 1 },
    { "Buffer underrun free recording on CD-R/RW = %d\r\n", 4, 7 },
    { "Reads fixed packet method2 media = %d\r\n", 2, 2 },
    { "Supports emulation write = %d\r\n", 3, 2 },
    { "Delivers composite A/V stream = %d\r\n", 4, 1 },
    { "Supports digital output on port 1 = %d\r\n", 4, 2 },
    { "Supports digital output on port 2 = %d\r\n", 4, 3 },
    { "Reads Mode-2 form 1 media = %d\r\n", 4, 4 },
    { "Reads Mode-2 form 2 media = %d\r\n", 4, 5 },
    { "Reads multi-session media = %d\r\n", 4, 6 },
    { "Reads ISRC information = %d\r\n", 5, 5 },
    { "Reads media catalog number (UPC) = %d\r\n", 5, 6 },
    { "Supports reading bar codes = %d\r\n", 5, 7 },
    { "Media can be locked = %d\r\n", 6, 0 },
    { "Separate volume for each channel = %d\r\n", 7, 0 },
    { "Separate mute for each channel = %d\r\n", 7, 1 },
    { "Changer supports disk present = %d\r\n", 7, 2 },
    { "Load empty slot in changer = %d\r\n", 7, 3 },
    { "Disc side change supported = %d\r\n", 7, 4 },
    { nullptr, 10, 0 }, // supported volume levels, a number
    { "Reads R-W sub channel information = %d\r\n", 5, 2 },
    { "R-W sub channel de-interleve & correct = %d\r\n", 5, 3 },
    { "Reads sub channel in lead-in = %d\r\n", 7, 5 },
};

// The code is the top three bits of page byte 6, so 0 to 7 can arrive; 3, 6 and 7 have no name
// here and give "unknown". The report prints the raw code beside the name, which keeps such values
// distinguishable.
const char* loading_mechanism_name(int32_t code)
{
    switch (code) {
    case 0:
        return "caddy";
    case 1:
        return "tray";
    case 2:
        return "popup";
    case 4:
        return "changer/individual";
    case 5:
        return "changer/magazine";
    default:
        return "unknown";
    }
}

// The caller masks the code to two bits, so the default case stands for 3 alone.
const char* word_length_name(int32_t code)
{
    switch (code) {
    case 0:
        return "32";
    case 1:
        return "16";
    case 2:
        return "24";
    default:
        return "24 I2S";
    }
}

// The multiple in brackets is a whole-number division and so is rounded down: a speed just under
// 2X is shown as 1X.
void speed_line(String& report, const char* label, int32_t kbs)
{
    report.append(string_format("%s = %d KB/s (%dX)\r\n", label, kbs, kbs / CD_SPEED_1X));
}

} // namespace

// `report` is assigned only once the page has been read, so on failure it keeps what it held
// before; `status` is set in either case.
bool cd_drive_report_build(AspiCdDrive& drive, const String& source_text, String& report, int32_t& status)
{
    CdCapabilities capabilities;
    status = drive.capabilities(capabilities);
    if (status != SS_COMP)
        return false;
    // Asked for after the page is read, because this step can change the drive's speed: the
    // current speeds printed below are those from before it.
    const String speeds = drive.speeds_text();
    HostAdapterRecord adapter;
    // A failed query is remembered rather than returned, and `status` stays that of the
    // capabilities command.
    const bool has_adapter = drive.host_adapter(adapter) == SS_COMP;
    const uint8_t* p = capabilities.page();
    // Gives 0 or 1 for one bit, counted from 0 at the low end: with a page byte of 0x05, numbers 0
    // and 2 give 1 and number 1 gives 0. It reads through `p`, so `capabilities` must outlive its
    // use.
    auto bit = [p](int32_t byte, int32_t number) { return (p[byte] >> number) & 1; };

    report = string_format("Drive info for %s\r\n", source_text.data());
    report.append("\r\nPERFORMANCE\r\n");
    speed_line(report, "Max read speed", capabilities.page_u16(8));
    speed_line(report, "Max write speed", capabilities.page_u16(18));
    report.append(string_format("Buffer size = %d KB\r\n", capabilities.page_u16(12)));
    report.append(string_format("Read speeds: %s\r\n", speeds.data()));
    report.append("\r\nCURRENT STATE\r\n");
    speed_line(report, "Current read speed", capabilities.page_u16(14));
    speed_line(report, "Current write speed", capabilities.page_u16(20));
    report.append(string_format("Current media locked = %d\r\n", bit(6, 1)));
    report.append(string_format("Prevent locking jumper = %s\r\n", bit(6, 2) ? "open" : "present"));
    report.append("\r\nCAPABILITIES\r\n");
    for (const BitLine& line : CAPABILITY_LINES) {
        if (line.text)
            report.append(string_format(line.text, bit(line.byte, line.bit)));
        else
            report.append(
                string_format("Supported volume levels = %d\r\n", capabilities.page_u16(line.byte)));
    }
    report.append("\r\nTECHNICAL\r\n");
    report.append(string_format("Supports C2 error pointers = %d\r\n", bit(5, 4)));
    report.append(string_format("Ejects disc with STOP LoEj = %d\r\n", bit(6, 3)));
    // The shift leaves the top three bits: a byte of 0x29 gives 1, printed as "tray (code 1)".
    report.append(string_format(
        "Loading mechanism type = %s (code %d)\r\n", loading_mechanism_name(p[6] >> 5), p[6] >> 5));
    report.append(string_format("Data valid on falling edge of BCK = %d\r\n", bit(17, 1)));
    report.append(string_format("HIGH on LRCK indicates left channel = %d\r\n", bit(17, 2)));
    report.append(string_format("LSB first = %d\r\n", bit(17, 3)));
    // Bits 4 and 5 hold the word length, next to the flags in bits 1 to 3 printed above: a byte of
    // 0x26 gives code 2, "24".
    const int32_t word = (p[17] >> 4) & 3;
    report.append(string_format("Word length = %s (code %d)\r\n", word_length_name(word), word));
    report.append(string_format("Copy management revision = %d\r\n", capabilities.page_u16(22)));
    report.append(string_format("Rotational control = %d\r\n", p[27] & 3));
    if (has_adapter) {
        report.append("\r\nADAPTER\r\n");
        report.append(string_format("Adapter name = %s\r\n", adapter.adapter_name.data()));
        report.append(string_format("Manager name = %s\r\n", adapter.manager_name.data()));
        report.append(string_format("SCSI ID = %d\r\n", adapter.scsi_id));
        // The mask has the low address bits set that must be zero, so adding one gives the
        // alignment in bytes: a mask of 3 prints 4, a mask of 0 prints 1.
        report.append(string_format("Alignment = %d\r\n", adapter.alignment_mask + 1));
        report.append(
            string_format("Residual byte counting = %d\r\n", adapter.residual_byte_counting ? 1 : 0));
        report.append(string_format("Maximum targets = %d\r\n", adapter.maximum_targets));
        report.append(string_format("Maximum transfer size = %d bytes\r\n", adapter.maximum_transfer));
        report.append(string_format("Adapter count = %d\r\n", adapter.adapter_count));
    }
    return true;
}
