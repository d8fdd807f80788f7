/*
 * Plays the part of a CD drive: a disc is synthesised into a byte image and a table of contents,
 * and SCSI requests are answered from them. A request enters through a Transport, goes to execute,
 * which dispatches on the operation code, and for audio on to read_cd, which applies the injected
 * faults and copies sectors with sector_fill. One non-recursive mutex is held from dispatch until
 * the command is recorded; read_cd, command_record, is_track_start and sector_fill rely on the
 * caller holding it, while text_record takes it itself. A disc must be built before audio or the
 * table of contents can be read.
 */
#include "app/audio/cd/cd_simulated_drive.h"

#include "framework/platform/last_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t SECTOR = 2352;
constexpr int32_t SESSION_GAP = 11250;

// Reads a big-endian field as SCSI command blocks store it; at most 4 bytes fit the result. The
// three bytes 00 00 96 give 150.
uint32_t be(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | at[i];
    return value;
}

// Writes fixed-format sense data: key in byte 2, additional sense code in byte 12. It touches byte
// 13, so the buffer needs at least 14 bytes, and the bytes not named here keep what they held.
void sense_set(uint8_t* sense, uint8_t key, uint8_t asc)
{
    sense[0] = 0x70;
    sense[2] = key;
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = 0;
}

} // namespace

// Holds only a reference, so the drive must outlive every transport opened on it. Several
// transports see the same disc, tray and record. The table of contents, tray and status calls do
// not look at m_pass_through and keep working when SCSI commands are switched off.
class SimulatedCdDrive::Transport : public CdTransport {
public:
    explicit Transport(SimulatedCdDrive& drive)
        : m_drive(drive)
    {
    }

    int32_t command_send(ScsiRequestBlock& srb) override { return m_drive.execute(srb); }

    int32_t adapter_inquiry(HostAdapterRecord& record) override
    {
        std::lock_guard<std::mutex> lock(m_drive.m_mutex);
        if (!m_drive.m_pass_through)
            return SS_NO_ASPI;
        record = m_drive.m_adapter;
        return SS_COMP;
    }

    int32_t timeout_set(int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_drive.m_mutex);
        return m_drive.m_pass_through ? SS_COMP : SS_NO_ASPI;
    }

    bool address_get(ScsiAddress& address) override
    {
        address.host_adapter = 1;
        address.target = 0;
        address.lun = 0;
        return true;
    }

    bool toc_read(CDROM_TOC& toc) override
    {
        // Recorded before the lock is taken, because text_record locks the same mutex and a second
        // lock on this thread would deadlock. The attempt is therefore in the record even when no
        // disc is there.
        m_drive.text_record("READ TOC");
        std::lock_guard<std::mutex> lock(m_drive.m_mutex);
        if (!m_drive.m_has_disc || m_drive.m_tray_open) {
            last_error_set(ERROR_NOT_READY);
            return false;
        }
        toc = m_drive.m_toc;
        return true;
    }

    bool eject() override
    {
        m_drive.text_record("EJECT");
        std::lock_guard<std::mutex> lock(m_drive.m_mutex);
        // The disc stays in the tray: m_has_disc is untouched, so load makes the same disc
        // readable again.
        m_drive.m_tray_open = true;
        return true;
    }

    bool load() override
    {
        m_drive.text_record("LOAD");
        std::lock_guard<std::mutex> lock(m_drive.m_mutex);
        m_drive.m_tray_open = false;
        return true;
    }

    CdDriveState drive_status_get() override
    {
        std::lock_guard<std::mutex> lock(m_drive.m_mutex);
        // The open tray is tested first, so it is reported whether or not a disc is present.
        if (m_drive.m_tray_open)
            return CdDriveState::TrayOpen;
        return m_drive.m_has_disc ? CdDriveState::DiscOk : CdDriveState::NoDisc;
    }

private:
    SimulatedCdDrive& m_drive;
};

SimulatedCdDrive::SimulatedCdDrive(const char* device)
    : m_device(device)
{
    inquiry_set("TEMBROLA", "Simulated CD", "1.00");
    // The page is kept at exactly 28 bytes, since MODE SENSE copies that many without checking.
    m_page.assign(28, 0);
    // Page code 2Ah, then the count of bytes after this two-byte header: 0x1A is 26, and 26 + 2
    // gives the 28 above.
    m_page[0] = 0x2A;
    m_page[1] = 0x1A;
    m_page[2] = 0x03;
    m_page[5] = 0x03; // CD-DA commands supported, streaming accurate
    m_page[6] = 0x29; // tray, eject, lockable
    m_adapter.adapter_count = 1;
    m_adapter.scsi_id = 7;
    m_adapter.manager_name = "simulated";
    m_adapter.adapter_name = "host1";
    m_adapter.maximum_transfer = 65536;
}

SimulatedCdDrive::~SimulatedCdDrive()
{
    // Only an installed drive clears the hooks; one that was never installed must not remove those
    // of another. The hooks carry a raw pointer to this object, so they may not survive it.
    if (m_installed) {
        cd_transport_opener_set(nullptr, nullptr);
        cd_devices_lister_set(nullptr, nullptr);
    }
}

void SimulatedCdDrive::install()
{
    cd_transport_opener_set(&SimulatedCdDrive::open_transport, this);
    cd_devices_lister_set(
        [](Deque<String>& devices, void* user) {
            devices.add(String(static_cast<SimulatedCdDrive*>(user)->m_device.c_str()));
        },
        this);
    m_installed = true;
}

std::unique_ptr<CdTransport> SimulatedCdDrive::open_transport(const String& device, void* user)
{
    auto* drive = static_cast<SimulatedCdDrive*>(user);
    // The name is compared before access is checked, so a wrong name reports "not found" even
    // while access is denied.
    if (std::string(device.data(), size_t(device.length())) != drive->m_device) {
        last_error_set(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (drive->m_access_denied) {
        last_error_set(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return std::make_unique<Transport>(*drive);
}

// Lays the tracks out in the table of contents first, then renders the audio, so that the image
// size is known before any sample is written. The same tracks and seed give the same disc. Faults,
// tray state and the record are left as they were, so a fault set for a sector also applies to the
// new disc.
void SimulatedCdDrive::disc_build(const std::vector<Track>& tracks, uint32_t seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_toc = CDROM_TOC {};
    m_toc.FirstTrack = 1;
    m_toc.LastTrack = uint8_t(tracks.size());
    int32_t lba = 0;
    int32_t audio_end = 0;
    bool previous_audio = false;
    std::vector<std::pair<int32_t, const Track*>> starts;
    for (size_t i = 0; i < tracks.size(); ++i) {
        // Audio of 1,000 sectors followed by data of 500: the data starts at 1000 + 11250 = 12250
        // and the lead-out at 12750. Audio after data gets no gap.
        if (tracks[i].data && previous_audio)
            lba += SESSION_GAP;
        TRACK_DATA& entry = m_toc.TrackData[i];
        // The high nibble 1 is the ADR value for position data; bit 2 of the control nibble marks
        // a data track.
        entry.Control_Adr = uint8_t(0x10 | (tracks[i].data ? 0x04 : 0x00));
        entry.TrackNumber = uint8_t(i + 1);
        // Disc addresses count from two seconds (150 sectors at 75 per second) before sector 0, so
        // track 1 lies at 00:02:00.
        CDROM_TOC::address_set(entry, lba + 150);
        // Points into the caller's vector, which is valid only during this call.
        starts.emplace_back(lba, &tracks[i]);
        lba += tracks[i].sectors;
        if (!tracks[i].data)
            audio_end = lba;
        previous_audio = !tracks[i].data;
    }
    // The lead-out goes right behind the last track under its standard number 0xAA; read_cd looks
    // it up as track LastTrack + 1 to find the end of the disc.
    TRACK_DATA& lead_out = m_toc.TrackData[tracks.size()];
    lead_out.Control_Adr = 0x10;
    lead_out.TrackNumber = 0xAA;
    CDROM_TOC::address_set(lead_out, lba + 150);
    // The length leaves out its own two bytes: 2 for the first and last track numbers and 8 per
    // entry, lead-out included. Two tracks give 2 + 8 * 3 = 26, stored high byte first.
    const int32_t length = 2 + 8 * int32_t(tracks.size() + 1);
    m_toc.Length[0] = uint8_t(length >> 8);
    m_toc.Length[1] = uint8_t(length);

    // The image ends with the last audio sector. A data track after it takes no memory;
    // sector_fill makes up its bytes.
    m_image.assign(size_t(audio_end) * SECTOR, 0);
    uint32_t noise = seed * 2654435761u + 1;
    for (size_t i = 0; i < starts.size(); ++i) {
        const Track& track = *starts[i].second;
        if (track.data)
            continue;
        const int64_t first_frame = int64_t(starts[i].first) * 588;
        const int64_t frames = int64_t(track.sectors) * 588;
        // Steps of 5 modulo 12 visit all twelve values, so twelve tracks in a row differ in pitch.
        // With seed 1 the first track gets 110 * 13/12, about 119 Hz, and the second 110 * 18/12 =
        // 165 Hz.
        const double base = 110.0 * (1.0 + double((i * 5 + seed) % 12) / 12.0);
        for (int64_t f = 0; f < frames; ++f) {
            const double t = double(f) / 44100.0;
            for (int32_t channel = 0; channel < 2; ++channel) {
                noise = noise * 1664525u + 1013904223u;
                const double wave = 5000.0 * std::sin(2 * M_PI * base * (channel + 1) * t)
                    + 3000.0 * std::sin(2 * M_PI * base * 1.5 * t + channel);
                // The top six bits give noise from -32 to 31. The two waves add up to 8,000 at
                // most, so the sum stays well inside 16 bits and needs no clipping.
                const int32_t value = int32_t(std::lround(wave)) + int32_t(noise >> 26) - 32;
                // A frame is 4 bytes, left sample then right, low byte first; 588 frames fill one
                // sector of 2,352 bytes.
                uint8_t* at = &m_image[size_t((first_frame + f) * 4 + channel * 2)];
                at[0] = uint8_t(value);
                at[1] = uint8_t(uint32_t(value) >> 8);
            }
        }
    }
    m_has_disc = true;
}

void SimulatedCdDrive::disc_remove()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_has_disc = false;
    m_image.clear();
    m_toc = CDROM_TOC {};
}

// Copies one sector's worth of bytes starting shift_bytes away from the sector's true position; a
// positive shift reads later on the disc. The caller holds the mutex.
void SimulatedCdDrive::sector_fill(int32_t lba, int64_t shift_bytes, uint8_t* out) const
{
    const int64_t from = int64_t(lba) * SECTOR + shift_bytes;
    if (from >= 0 && from + SECTOR <= int64_t(m_image.size())) {
        std::memcpy(out, m_image.data() + from, SECTOR);
        return;
    }
    // The range leaves the image at one end, so each byte is decided alone. Sector 0 shifted by -8
    // starts with 8 zero bytes. Past the audio the value depends only on the absolute position, so
    // repeated and shifted reads agree with each other.
    for (int32_t i = 0; i < SECTOR; ++i) {
        const int64_t at = from + i;
        if (at >= 0 && at < int64_t(m_image.size()))
            out[i] = m_image[size_t(at)];
        else
            out[i] = uint8_t(at >= 0 ? (at * 7) & 0xFF : 0); // the data track, or nothing before sector 0
    }
}

// Bypasses the command path: no shifts or failures apply and nothing is recorded, which gives a
// reference to compare ripped audio with.
std::vector<uint8_t> SimulatedCdDrive::sectors_get(int32_t first, int32_t count) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint8_t> out(size_t(count) * SECTOR);
    for (int32_t i = 0; i < count; ++i)
        sector_fill(first + i, 0, out.data() + size_t(i) * SECTOR);
    return out;
}

void SimulatedCdDrive::sample_set(int64_t frame, int32_t channel, int16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Throws std::out_of_range outside the audio image. Frame 588 on the left channel is byte
    // 2352, the first of sector 1.
    uint8_t* at = &m_image.at(size_t(frame * 4 + channel * 2));
    at[0] = uint8_t(value);
    at[1] = uint8_t(uint16_t(value) >> 8);
}

int16_t SimulatedCdDrive::sample_get(int64_t frame, int32_t channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint8_t* at = &m_image.at(size_t(frame * 4 + channel * 2));
    // The two bytes form 0 to 65535; narrowing to int16_t brings back the sign, so FE FF reads as
    // -2.
    return int16_t(at[0] | at[1] << 8);
}

void SimulatedCdDrive::inquiry_set(const char* vendor, const char* product, const char* revision)
{
    // Fixed widths of 8, 16 and 4 characters plus the terminator make 29. Short names are padded
    // with spaces and long ones cut, which keeps each field at its place in the INQUIRY reply.
    char text[29];
    std::snprintf(text, sizeof text, "%-8.8s%-16.16s%-4.4s", vendor, product, revision);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inquiry = text;
}

void SimulatedCdDrive::speeds_set(int32_t maximum, std::vector<int32_t> supported)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maximum_speed = maximum;
    m_current_speed = maximum;
    m_supported = std::move(supported);
    // SET CD SPEED searches this list by bisection, which needs ascending order.
    std::sort(m_supported.begin(), m_supported.end());
}

void SimulatedCdDrive::capabilities_page_set(const std::vector<uint8_t>& page)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_page = page;
    // A short page is filled with zeros first, so reading bytes 8 and 9 and the later 28-byte copy
    // stay in bounds.
    m_page.resize(28, 0);
    m_maximum_speed = int32_t(be(&m_page[8], 2));
    m_current_speed = m_maximum_speed;
}

int32_t SimulatedCdDrive::read_speed_current() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current_speed;
}

bool SimulatedCdDrive::is_tray_open() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tray_open;
}

void SimulatedCdDrive::sector_fail_times(int32_t lba, int32_t times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fail_times[lba] = times;
    // Setting a sector again restarts its count, so the full number of failures is due once more.
    m_reads[lba] = 0;
}

void SimulatedCdDrive::sector_fail_above_speed(int32_t lba, int32_t speed_kbs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fail_above[lba] = speed_kbs;
}

void SimulatedCdDrive::transfer_limit_set(int32_t sectors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transfer_limit = sectors;
}

void SimulatedCdDrive::shifts_set(std::vector<int32_t> frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shifts = std::move(frames);
    m_shift_index = 0;
}

void SimulatedCdDrive::overlap_garbage_set(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_garbage = on;
}

void SimulatedCdDrive::pass_through_set(bool available)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pass_through = available;
}

void SimulatedCdDrive::access_denied_set(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_access_denied = on;
}

std::vector<SimulatedCdDrive::Command> SimulatedCdDrive::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::string> SimulatedCdDrive::command_texts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> texts;
    for (const Command& command : m_commands)
        texts.push_back(command.text);
    return texts;
}

void SimulatedCdDrive::commands_clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

// The caller holds the mutex. The command block is copied, so the entry stays valid after the
// request is gone.
void SimulatedCdDrive::command_record(const ScsiRequestBlock& srb, int32_t status, std::string text)
{
    Command command;
    command.cdb.assign(srb.cdb, srb.cdb + srb.cdb_length);
    command.flags = srb.flags;
    command.buffer_length = srb.buffer_length;
    command.sense_length = srb.sense_length;
    command.status = status;
    command.text = std::move(text);
    if (status != SS_COMP)
        command.text += " fail";
    m_commands.push_back(std::move(command));
}

// For operations without a SCSI command block: the entry has an empty cdb and keeps the default
// status. It takes the mutex, so callers must not hold it.
void SimulatedCdDrive::text_record(std::string text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Command command;
    command.text = std::move(text);
    m_commands.push_back(std::move(command));
}

bool SimulatedCdDrive::is_track_start(int32_t lba) const
{
    for (int32_t t = m_toc.FirstTrack; t <= m_toc.LastTrack; ++t)
        if (m_toc.start(t) == lba)
            return true;
    return false;
}

int32_t SimulatedCdDrive::execute(ScsiRequestBlock& srb)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pass_through) {
        command_record(srb, SS_NO_ASPI, "no pass-through");
        return SS_NO_ASPI;
    }
    switch (srb.cdb[0]) {
    case 0x12: {
        // The reply is 36 bytes, 8 of header and 28 of names; a smaller buffer gets only the
        // beginning. Byte 4 counts what follows it: 36 - 5 = 31.
        const uint32_t n = std::min<uint32_t>(srb.buffer_length, 36);
        uint8_t reply[36] = {};
        reply[0] = 0x05; // CD-ROM device
        reply[4] = 31;
        std::memcpy(reply + 8, m_inquiry.data(), std::min<size_t>(m_inquiry.size(), 28));
        std::memcpy(srb.buffer, reply, n);
        command_record(srb, SS_COMP, "INQUIRY");
        return SS_COMP;
    }
    case 0x5A: {
        // The reply needs 36 bytes, an 8-byte header and the 28-byte page. The whole byte is
        // compared, so a request for changeable or default values, which sets its upper bits, is
        // refused too.
        if (srb.cdb[2] != 0x2A || srb.buffer_length < 36) {
            sense_set(srb.sense, 5, 0x24);
            command_record(srb, SS_ERR, "MODE SENSE");
            return SS_ERR;
        }
        std::memset(srb.buffer, 0, srb.buffer_length);
        // The length excludes its own two bytes: 34.
        srb.buffer[1] = 8 + 28 - 2;
        std::vector<uint8_t> page = m_page;
        page[8] = uint8_t(m_maximum_speed >> 8);
        page[9] = uint8_t(m_maximum_speed);
        page[14] = uint8_t(m_current_speed >> 8);
        page[15] = uint8_t(m_current_speed);
        std::memcpy(srb.buffer + 8, page.data(), 28);
        command_record(srb, SS_COMP, "MODE SENSE 2A");
        return SS_COMP;
    }
    case 0xBB: {
        const int32_t wanted = int32_t(be(srb.cdb + 2, 2));
        // 0xFFFF asks for the maximum. Without a list the request is clamped, so 100 becomes 176;
        // std::clamp requires a maximum of at least 176.
        int32_t speed = wanted >= 0xFFFF ? m_maximum_speed : std::clamp(wanted, 176, m_maximum_speed);
        if (!m_supported.empty() && wanted < 0xFFFF) {
            // With speeds 1411, 2822 and 8448, a request for 1500 selects 2822; a request above
            // the last entry falls back to the maximum.
            auto at = std::lower_bound(m_supported.begin(), m_supported.end(), wanted);
            speed = at == m_supported.end() ? m_maximum_speed : *at;
        }
        m_current_speed = speed;
        command_record(srb, SS_COMP, "SET CD SPEED " + std::to_string(wanted));
        return SS_COMP;
    }
    case 0xBE: {
        const int32_t lba = int32_t(be(srb.cdb + 2, 4));
        const int32_t count = int32_t(be(srb.cdb + 6, 3));
        const int32_t status = read_cd(srb.cdb, srb.buffer, srb.buffer_length, srb.sense);
        command_record(srb, status, "READ CD " + std::to_string(lba) + "+" + std::to_string(count));
        return status;
    }
    default:
        sense_set(srb.sense, 5, 0x20);
        command_record(srb, SS_ERR, "unknown command");
        return SS_ERR;
    }
}

// Checks run from the outside in: transfer size, disc, parameters, address range, then injected
// failures. The buffer is written only once all have passed, so a failed read leaves it untouched.
int32_t SimulatedCdDrive::read_cd(const uint8_t* cdb, uint8_t* buffer, uint32_t length, uint8_t* sense)
{
    const int32_t lba = int32_t(be(cdb + 2, 4));
    const int32_t count = int32_t(be(cdb + 6, 3));
    // Bits 1 and 2 of byte 9 ask for C2 error data behind each sector: 294 bytes, or 296 with the
    // block error bytes. Sectors then lie 2646 or 2648 bytes apart.
    const int32_t c2 = (cdb[9] >> 1) & 3;
    const int32_t size = SECTOR + (c2 == 1 ? 294 : c2 == 2 ? 296 : 0);
    // A limit of 0 means none. This refusal sets no sense data, as the request counts as never
    // having reached the drive.
    if (m_transfer_limit > 0 && count > m_transfer_limit)
        return SS_BUFFER_TO_BIG;
    if (!m_has_disc || m_tray_open) {
        sense_set(sense, 2, 0x3A);
        return SS_ERR;
    }
    if (count <= 0 || length < uint32_t(count) * uint32_t(size)) {
        sense_set(sense, 5, 0x24);
        return SS_ERR;
    }
    const int32_t lead_out = m_toc.start(m_toc.LastTrack + 1);
    if (lba < 0 || lba + count > lead_out) {
        sense_set(sense, 5, 0x21);
        return SS_ERR;
    }
    // The loop goes on after a failure, so every armed sector in the range has its read counted.
    // With times = 2, reads 1 and 2 fail and the third succeeds; a negative value fails for good.
    bool failed = false;
    for (int32_t s = lba; s < lba + count; ++s) {
        auto times = m_fail_times.find(s);
        if (times != m_fail_times.end()) {
            const int32_t reads = ++m_reads[s];
            if (times->second < 0 || reads <= times->second)
                failed = true;
        }
        auto above = m_fail_above.find(s);
        // A drive running exactly at the threshold still reads the sector; slowing down to it
        // cures the failure.
        if (above != m_fail_above.end() && m_current_speed > above->second)
            failed = true;
    }
    if (failed) {
        sense_set(sense, 3, 0x11);
        return SS_ERR;
    }
    // Single-sector reads and reads from a track's first sector are exact, and they do not use up
    // an entry of the shift list.
    const bool jittery = count > 1 && !is_track_start(lba);
    int64_t shift = 0;
    if (jittery && !m_shifts.empty())
        shift = int64_t(m_shifts[m_shift_index++ % m_shifts.size()]) * 4;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* out = buffer + size_t(i) * size_t(size);
        sector_fill(lba + i, shift, out);
        if (size > SECTOR)
            std::memset(out + SECTOR, 0, size_t(size - SECTOR));
    }
    if (jittery && m_garbage)
        for (int32_t i = 0; i < std::min(count, 4) * SECTOR; ++i) {
            m_garbage_seed = m_garbage_seed * 1103515245u + 12345u;
            buffer[(i / SECTOR) * size + i % SECTOR] = uint8_t(m_garbage_seed >> 16);
        }
    return SS_COMP;
}
