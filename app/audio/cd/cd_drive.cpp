/*
 * Talks SCSI to a CD drive and reads audio sectors from it, recovering from read errors by
 * resending, slowing the drive and reading single sectors. AspiCdDrive owns the transport, lends
 * it to its AspiDevice and asks for the drive's address when a command first needs it. AspiDevice
 * turns each SCSI command into a request block, and exec puts the address in, sends it and keeps
 * the sense values. The good-sector count and the slowed-down mark last from one read to the next
 * and decide when the speed goes up again. Tray, status and table-of-contents calls go straight to
 * the transport and need no address.
 */
#include "app/audio/cd/cd_drive.h"

#include "framework/core/format.h"
#include "framework/platform/last_error.h"

#include <algorithm>
#include <cstring>

namespace {

// Multiplies with the read limits below: a single sector can cost 9 x 3 = 27 sends before it is
// given up.
constexpr int32_t EXEC_ATTEMPTS = 3;
// Counts only the resends; with the first send that makes 9 tries.
constexpr int32_t WHOLE_REQUEST_RESENDS = 8;
constexpr int32_t SECTOR_ATTEMPTS = 9;
constexpr int32_t SPEED_STEP = 352; // 2X
// About 27 seconds of audio, at 75 sectors a second.
constexpr int32_t SECTORS_BEFORE_SPEED_UP = 2000;
// The shortest length that still reaches byte 13, the last one sense_record reads.
constexpr uint8_t SENSE_LENGTH = 14;

// Statuses after which sending the same block again cannot help.
bool is_final_status(int32_t status)
{
    // Statuses not listed, such as SS_ERR or SS_ASPI_IS_BUSY, may pass, so exec sends those blocks
    // again.
    switch (status) {
    case SS_INVALID_CMD:
    case SS_INVALID_HA:
    case SS_NO_DEVICE:
    case SS_INVALID_SRB:
    case SS_BUFFER_ALIGN:
    case SS_NO_ASPI:
    case SS_FAILED_INIT:
    case SS_BUFFER_TO_BIG:
    case SS_NO_ADAPTERS:
    case SS_ASPI_IS_SHUTDOWN:
    case SS_BAD_INSTALL:
        return true;
    default:
        return false;
    }
}

// Writes the lowest bytes of value with the most significant first, as SCSI command blocks want
// them: 256 in 2 bytes becomes 01 00. Higher bytes are dropped.
void put_be(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

} // namespace

// Returns string literals, so the caller frees nothing; a status outside the list gives "Unknown",
// never null.
const char* aspi_status_text(int32_t status)
{
    switch (status) {
    case SS_PENDING:
        return "Command pending";
    case SS_COMP:
        return "Success";
    case SS_ABORTED:
        return "Command aborted";
    case SS_ABORT_FAIL:
        return "Unable to abort command";
    case SS_ERR:
        return "Command failed";
    case SS_INVALID_CMD:
        return "Invalid ASPI command";
    case SS_INVALID_HA:
        return "Invalid host adapter number";
    case SS_NO_DEVICE:
        return "SCSI device not installed";
    case SS_INVALID_SRB:
        return "Invalid command parameter";
    case SS_BUFFER_ALIGN:
        return "Buffer not aligned";
    case SS_ILLEGAL_MODE:
        return "Unsupported Windows mode";
    case SS_NO_ASPI:
        return "No ASPI managers";
    case SS_FAILED_INIT:
        return "ASPI for windows failed initialization";
    case SS_ASPI_IS_BUSY:
        return "No resources available to execute command";
    case SS_BUFFER_TO_BIG:
        return "Buffer size too large";
    case SS_MISMATCHED_COMPONENTS:
        return "ASPI components have differing versions";
    case SS_NO_ADAPTERS:
        return "No host adapters";
    case SS_INSUFFICIENT_RESOURCES:
        return "Couldn't allocate resources";
    case SS_ASPI_IS_SHUTDOWN:
        return "Call came to ASPI after PROCESS_DETACH";
    case SS_BAD_INSTALL:
        return "ASPI not installed correctly";
    default:
        return "Unknown";
    }
}

// ---- AspiDevice ------------------------------------------------------------------------------------

void AspiDevice::sense_record(const ScsiRequestBlock& srb)
{
    // The sense key is the low half of byte 2; the upper bits are separate flags and must be
    // masked off.
    sense_key = srb.sense[2] & 0x0F;
    asc = srb.sense[12];
    ascq = srb.sense[13];
}

// Common path of the SCSI commands. The caller fills in the command block, buffer and direction;
// the address comes from the device. The early returns leave the sense values of the previous
// command in place.
int32_t AspiDevice::exec(ScsiRequestBlock& srb)
{
    if (!m_transport)
        return SS_NO_ASPI;
    if (!is_address_known())
        return SS_INVALID_HA;
    srb.ha_id = m_address.host_adapter;
    srb.target = m_address.target;
    srb.lun = m_address.lun;
    srb.flags |= SRB_EVENT_NOTIFY;
    int32_t status = SS_PENDING;
    for (int32_t attempt = 0; attempt < EXEC_ATTEMPTS; ++attempt) {
        // Cleared before each try, so that sense data of a failed try is not taken for that of the
        // next.
        std::memset(srb.sense, 0, sizeof srb.sense);
        srb.status = SS_PENDING;
        status = m_transport->command_send(srb);
        srb.status = status;
        if (status == SS_COMP || is_final_status(status))
            break;
    }
    // Recorded after success too, so the three values describe the last try and not an older
    // failure.
    sense_record(srb);
    return status;
}

int32_t AspiDevice::inquiry(uint8_t reply[36])
{
    std::memset(reply, 0, 36);
    ScsiRequestBlock srb;
    srb.flags = SRB_DIR_IN;
    srb.buffer = reply;
    srb.buffer_length = 36;
    srb.sense_length = SENSE_LENGTH;
    srb.cdb_length = 6;
    // INQUIRY; byte 4 is the allocation length and matches the 36 bytes the caller's buffer must
    // hold.
    srb.cdb[0] = 0x12;
    srb.cdb[4] = 36;
    return exec(srb);
}

// Asks for up to 256 bytes but keeps the first 36, the part CdCapabilities describes. On failure
// the record stays as it was.
int32_t AspiDevice::capabilities(CdCapabilities& record)
{
    uint8_t reply[256] = {};
    ScsiRequestBlock srb;
    srb.flags = SRB_DIR_IN;
    srb.buffer = reply;
    srb.buffer_length = sizeof reply;
    srb.sense_length = 0;
    srb.cdb_length = 12;
    srb.cdb[0] = 0x5A;
    // The LUN goes into the top three bits of byte 1: LUN 1 gives 0x20.
    srb.cdb[1] = uint8_t(m_address.lun << 5);
    srb.cdb[2] = 0x2A;
    put_be(srb.cdb + 7, sizeof reply, 2);
    const int32_t status = exec(srb);
    if (status == SS_COMP)
        std::memcpy(record.bytes, reply, sizeof record.bytes);
    return status;
}

// Sets both speeds in one command, so a caller changing only the read speed must pass a write
// speed as well. Success does not tell which speed the drive chose; callers here read it back.
int32_t AspiDevice::set_speed(int32_t read_kbs, int32_t write_kbs)
{
    read_kbs = std::max(read_kbs, CD_SPEED_1X);
    write_kbs = std::max(write_kbs, CD_SPEED_1X);
    ScsiRequestBlock srb;
    srb.flags = SRB_DIR_OUT;
    srb.sense_length = SENSE_LENGTH;
    srb.cdb_length = 12;
    srb.cdb[0] = 0xBB;
    srb.cdb[1] = uint8_t(m_address.lun << 5);
    // The fields are 16 bits wide: CD_SPEED_MAXIMUM becomes 0xFFFF, which asks for the fastest
    // speed.
    put_be(srb.cdb + 2, uint32_t(read_kbs) & 0xFFFF, 2);
    put_be(srb.cdb + 4, uint32_t(write_kbs) & 0xFFFF, 2);
    return exec(srb);
}

int32_t AspiDevice::sector_bytes() const
{
    // Bits 1 and 2 choose the C2 error data. 294 bytes hold one bit for each of the 2,352 data
    // bytes, and 296 add two more. Flags 0x10 give 2,352 bytes a sector, 0x12 give 2,646.
    switch ((read_cd_flags >> 1) & 3) {
    case 1:
        return CD_SECTOR_BYTES + 294;
    case 2:
        return CD_SECTOR_BYTES + 296;
    default:
        return CD_SECTOR_BYTES;
    }
}

// One READ CD without the recovery of read_cd, though exec still repeats it. The buffer must hold
// count times sector_bytes().
int32_t AspiDevice::read_cd_send(int32_t lba, int32_t count, uint8_t* buffer)
{
    ScsiRequestBlock srb;
    srb.flags = SRB_DIR_IN;
    srb.buffer = buffer;
    srb.buffer_length = uint32_t(count) * uint32_t(sector_bytes());
    srb.sense_length = SENSE_LENGTH;
    srb.cdb_length = 12;
    srb.cdb[0] = 0xBE;
    srb.cdb[1] = uint8_t(m_address.lun << 5 | (digital_audio_play ? 0x02 : 0));
    put_be(srb.cdb + 2, uint32_t(lba), 4);
    put_be(srb.cdb + 6, uint32_t(count), 3);
    srb.cdb[9] = read_cd_flags;
    srb.cdb[10] = subchannel_selection;
    return exec(srb);
}

// Map of READ CD's recovery: the whole request is sent up to 9 times, the drive slowed down by 2X
// before each resend (to 1X before the last); what still fails is read one sector at a time, each up
// to 9 times, and a sector that never comes is silence and counted. A drive that refuses the transfer
// size goes straight to single sectors.
int32_t AspiDevice::read_cd(int32_t lba, int32_t count, uint8_t* buffer)
{
    if (count <= 0) {
        // No command is sent, so the sense values are cleared lest an earlier error seem to belong
        // to this call.
        sense_key = asc = ascq = 0;
        return SS_INVALID_SRB;
    }
    speed_up_when_due();
    int32_t status = read_cd_send(lba, count, buffer);
    for (int32_t resends = 0; status != SS_COMP; ++resends) {
        // Leaves before the count is reset: a refused transfer size is no read error and does not
        // slow the drive.
        if (status == SS_BUFFER_TO_BIG)
            break;
        sectors_since_slow_down = 0;
        if (resends == WHOLE_REQUEST_RESENDS || is_aborted())
            break;
        // Ends the resends early when the drive cannot go slower: one already at 1X goes to single
        // sectors after its first failure.
        if (!slow_down(resends == WHOLE_REQUEST_RESENDS - 1))
            break;
        status = read_cd_send(lba, count, buffer);
    }
    if (status == SS_COMP) {
        // Only requests that arrive whole count towards speeding up; sectors rescued one by one do
        // not.
        sectors_since_slow_down += count;
        return SS_COMP;
    }

    const int32_t size = sector_bytes();
    int32_t result = SS_COMP;
    for (int32_t i = 0; i < count; ++i) {
        // Also catches an abort that ended the loop above. The sectors from here on are not filled
        // in.
        if (is_aborted())
            return SS_ABORTED;
        uint8_t* sector = buffer + size_t(i) * size_t(size);
        int32_t sector_status = SS_ERR;
        for (int32_t attempt = 0; attempt < SECTOR_ATTEMPTS && sector_status != SS_COMP; ++attempt)
            sector_status = read_cd_send(lba + i, 1, sector);
        if (sector_status != SS_COMP) {
            // Clears the whole slot, C2 bytes included, so the sectors after it keep their places
            // in the buffer.
            std::memset(sector, 0, size_t(size));
            ++unreadable_sectors;
            // Keeps the status of the last lost sector. An error here therefore still comes with a
            // filled buffer, in which the lost sectors are silent.
            result = sector_status;
        }
    }
    return result;
}

// Bypasses exec, so it makes the same two checks itself and leaves the sense values alone.
int32_t AspiDevice::host_adapter(HostAdapterRecord& record)
{
    if (!m_transport)
        return SS_NO_ASPI;
    if (!is_address_known())
        return SS_INVALID_HA;
    return m_transport->adapter_inquiry(record);
}

int32_t AspiDevice::timeout_set(int32_t seconds)
{
    if (!m_transport)
        return SS_NO_ASPI;
    if (!is_address_known())
        return SS_INVALID_HA;
    return m_transport->timeout_set(seconds);
}

int32_t AspiDevice::read_speed_current()
{
    CdCapabilities record;
    // Each speed query sends a MODE SENSE of its own. Bytes 1B 90 at offset 14 read as 7,056 KB/s,
    // about 40X.
    return capabilities(record) == SS_COMP ? record.page_u16(14) : 0;
}

int32_t AspiDevice::read_speed_maximum()
{
    CdCapabilities record;
    return capabilities(record) == SS_COMP ? record.page_u16(8) : 0;
}

int32_t AspiDevice::write_speed_current()
{
    CdCapabilities record;
    return capabilities(record) == SS_COMP ? record.page_u16(20) : 0;
}

int32_t AspiDevice::write_speed_for_set()
{
    const int32_t write = write_speed_current();
    // A drive that reports no usable write speed, such as a read-only one, gets the maximum
    // instead of a value below 1X.
    return write >= CD_SPEED_1X ? write : CD_SPEED_MAXIMUM;
}

// Drives round or ignore requests, so it keeps asking for less until the reported speed falls
// below the starting one. From 8X (1,408) it asks for 1,056; if the drive stays at 1,408, it asks
// for 704. An unreadable speed counts as 0, which nothing can undercut, so the result is false.
bool AspiDevice::slow_down(bool to_1x)
{
    sectors_since_slow_down = 0;
    const int32_t before = read_speed_current();
    const int32_t write = write_speed_current();
    int32_t wanted = before;
    do {
        wanted = to_1x ? CD_SPEED_1X : std::max(CD_SPEED_1X, wanted - SPEED_STEP);
        if (set_speed(wanted, write >= CD_SPEED_1X ? write : CD_SPEED_MAXIMUM) != SS_COMP)
            return false;
        if (read_speed_current() < before) {
            slowed_down = true;
            return true;
        }
    } while (wanted > CD_SPEED_1X);
    return false;
}

void AspiDevice::speed_up_when_due()
{
    if (!slowed_down || sectors_since_slow_down < SECTORS_BEFORE_SPEED_UP)
        return;
    const int32_t now = read_speed_current();
    const int32_t maximum = read_speed_maximum();
    // Holds as well when neither speed can be read, since both are then 0; the drive then no
    // longer counts as slowed.
    if (now >= maximum) {
        slowed_down = false;
        return;
    }
    const int32_t write = write_speed_for_set();
    int32_t current = now;
    for (int32_t wanted = now; wanted < maximum;) {
        wanted += SPEED_STEP;
        if (set_speed(wanted, write) != SS_COMP)
            break;
        current = read_speed_current();
        // One real increase is enough for this call.
        if (current > now)
            break;
    }
    // Below the maximum the mark stays, and the sector count is not reset, so the next read_cd
    // tries a further step.
    slowed_down = current < maximum;
}

// Finds the speeds by setting them one after another, so it changes the drive's speed while it
// runs.
String AspiDevice::speeds_text()
{
    const int32_t maximum = read_speed_maximum();
    if (maximum <= 0)
        return String();
    const int32_t write = write_speed_for_set();
    String text;
    int32_t last_listed = -1;
    // A drive answers a request with the speed it can really do; list each speed once.
    auto append = [&](int32_t speed) {
        // Compares whole multiples of 1X, so 7,056 and 7,040 KB/s both count as 40X.
        if (speed / CD_SPEED_1X == last_listed)
            return;
        last_listed = speed / CD_SPEED_1X;
        text.append_int(last_listed);
        text.append("X,");
    };
    for (int32_t wanted = CD_SPEED_1X; wanted <= maximum; wanted += CD_SPEED_1X) {
        if (set_speed(wanted, write) != SS_COMP)
            continue;
        const int32_t current = read_speed_current();
        append(current);
        // Skips requests the drive has already answered with a faster speed: if 1X gives 4X, the
        // next request is 5X. Taking the larger value keeps a slower answer from turning the loop
        // back.
        wanted = std::max(wanted, current);
    }
    if (set_speed(CD_SPEED_MAXIMUM, write) == SS_COMP)
        append(read_speed_current());
    if (text.length() > 0 && text.byte_at(text.length() - 1) == ',')
        text.set_length(text.length() - 1);
    return text;
}

// ---- AspiCdDrive -----------------------------------------------------------------------------------

bool AspiCdDrive::open(const String& device)
{
    // Comes first, so a failed open leaves the drive closed rather than on its former device.
    close();
    m_transport = cd_transport_open(device);
    if (!m_transport)
        return false;
    m_device = device;
    m_aspi.transport_set(m_transport.get());
    return true;
}

void AspiCdDrive::close()
{
    // The device only borrows the transport, so its pointer is dropped before the transport is
    // destroyed.
    m_aspi.transport_set(nullptr);
    m_aspi.address_set(ScsiAddress());
    m_transport.reset();
    m_device.clear();
    m_address_known = false;
}

// Only success is remembered; after a failure the next command asks the transport again.
bool AspiCdDrive::address_ensure()
{
    if (m_address_known)
        return true;
    if (!m_transport) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    ScsiAddress address;
    if (!m_transport->address_get(address))
        return false;
    m_aspi.address_set(address);
    m_address_known = true;
    return true;
}

bool AspiCdDrive::toc_read(CDROM_TOC& toc)
{
    if (!m_transport) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    return m_transport->toc_read(toc);
}

bool AspiCdDrive::eject()
{
    if (!m_transport) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    return m_transport->eject();
}

bool AspiCdDrive::load()
{
    if (!m_transport) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    return m_transport->load();
}

CdDriveState AspiCdDrive::drive_status_get()
{
    return m_transport ? m_transport->drive_status_get() : CdDriveState::NoInfo;
}

String AspiCdDrive::description()
{
    if (!address_ensure())
        return String();
    // One byte more than INQUIRY fills, so the text always ends in a zero.
    uint8_t reply[37] = {};
    if (m_aspi.inquiry(reply) != SS_COMP)
        return String();
    String text;
    // Vendor (8), product (16) and revision (4) follow one another from byte 8, 28 bytes in all;
    // the text stops at the first zero byte.
    text.assign_bytes(reply + 8, int32_t(strnlen(reinterpret_cast<const char*>(reply + 8), 28)));
    return text;
}

String AspiCdDrive::description_of_device(const String& device)
{
    // A temporary drive of its own, closed by its destructor on every return.
    AspiCdDrive drive;
    if (!drive.open(device))
        return String();
    return drive.description();
}

int32_t AspiCdDrive::capabilities(CdCapabilities& record)
{
    return address_ensure() ? m_aspi.capabilities(record) : SS_NO_DEVICE;
}

String AspiCdDrive::speeds_text()
{
    return address_ensure() ? m_aspi.speeds_text() : String();
}

int32_t AspiCdDrive::read_speed_current()
{
    // 0 stands for an unknown address as well as for an unreadable page; the caller cannot tell
    // them apart.
    return address_ensure() ? m_aspi.read_speed_current() : 0;
}

int32_t AspiCdDrive::set_speed(int32_t read_kbs, int32_t write_kbs)
{
    return address_ensure() ? m_aspi.set_speed(read_kbs, write_kbs) : SS_NO_DEVICE;
}

int32_t AspiCdDrive::host_adapter(HostAdapterRecord& record)
{
    return address_ensure() ? m_aspi.host_adapter(record) : SS_NO_DEVICE;
}

int32_t AspiCdDrive::read_cd(int32_t lba, int32_t count, uint8_t* buffer)
{
    // Without an address nothing is read and the buffer stays untouched, unlike a failed read,
    // which leaves silence.
    return address_ensure() ? m_aspi.read_cd(lba, count, buffer) : SS_NO_DEVICE;
}

int32_t AspiCdDrive::timeout_set(int32_t seconds)
{
    return address_ensure() ? m_aspi.timeout_set(seconds) : SS_NO_DEVICE;
}
