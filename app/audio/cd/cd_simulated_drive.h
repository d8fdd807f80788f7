#pragma once

#include "app/audio/cd/cd_transport.h"
#include "app/audio/cd/cdrom_toc.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A CD drive in memory for tests and benchmarks, served through the same CdTransport as a real drive:
// a disc built by the caller (audio tracks of generated PCM, optionally a data track), the commands the
// ripper sends (INQUIRY, MODE SENSE 2Ah, SET CD SPEED, READ CD, the table of contents, the tray), a
// record of every command, and faults to inject. Transports opened on it share its state; the record
// and the faults are guarded, so a reader thread may read while the test thread looks on.
class SimulatedCdDrive {
public:
    struct Track {
        int32_t sectors = 0;
        bool data = false;
    };
    // One command as the drive received it.
    struct Command {
        std::vector<uint8_t> cdb;
        uint8_t flags = 0;
        uint32_t buffer_length = 0;
        uint8_t sense_length = 0;
        int32_t status = SS_COMP;
        std::string
            text; // "READ CD 150+27", "SET CD SPEED 8096", "MODE SENSE 2A", ... with " fail" on failure
    };

    explicit SimulatedCdDrive(const char* device = "/dev/sr0");
    ~SimulatedCdDrive();
    SimulatedCdDrive(const SimulatedCdDrive&) = delete;
    SimulatedCdDrive& operator=(const SimulatedCdDrive&) = delete;

    // Installs this drive as the opener of every transport and as the system's only drive (and removes
    // both again on destruction).
    void install();

    // ---- The disc ----
    // Tracks from 1 on; track 1 starts at sector 0. A data track after audio begins 11,250 sectors after
    // the end of the audio track before it (the second session's gap). Audio is a different chord per
    // track with a little noise, from the seed.
    void disc_build(const std::vector<Track>& tracks, uint32_t seed = 1);
    void disc_remove(); // no disc: the table of contents cannot be read
    const CDROM_TOC& toc() const { return m_toc; }
    // The 2,352-byte sectors [first, first + count) as the disc holds them.
    std::vector<uint8_t> sectors_get(int32_t first, int32_t count) const;
    // Changes one 16-bit sample of the disc (frame index from sector 0, channel 0 left, 1 right).
    void sample_set(int64_t frame, int32_t channel, int16_t value);
    int16_t sample_get(int64_t frame, int32_t channel) const;

    // ---- The drive ----
    void inquiry_set(const char* vendor, const char* product, const char* revision);
    // Speeds in KB/s. With a list, SET CD SPEED picks the smallest listed speed at or above the request
    // (the maximum above all); without, any speed from 176 to the maximum.
    void speeds_set(int32_t maximum, std::vector<int32_t> supported = {});
    // Bytes 0..27 of page 2Ah as the drive answers them; bytes 8-9 become the maximum read speed and
    // bytes 14-15 always report the current read speed.
    void capabilities_page_set(const std::vector<uint8_t>& page);
    void adapter_set(const HostAdapterRecord& record) { m_adapter = record; }
    int32_t read_speed_current() const;
    bool is_tray_open() const;

    // ---- Faults ----
    void sector_fail_times(int32_t lba, int32_t times); // the first `times` reads fail; -1: every read
    void sector_fail_above_speed(int32_t lba, int32_t speed_kbs); // fails while the drive runs faster
    void transfer_limit_set(int32_t sectors); // longer READ CDs get "Buffer size too large"
    // Multi-sector reads that do not start at a track's first sector deliver audio shifted by these
    // frame counts, in turn (positive: the drive landed later on the disc).
    void shifts_set(std::vector<int32_t> frames);
    // Multi-sector reads that do not start at a track's first sector bring noise in their first 4 sectors.
    void overlap_garbage_set(bool on);
    void pass_through_set(bool available); // off: every SCSI command answers "No ASPI managers"
    void access_denied_set(bool on); // opening fails as for a user outside the drive's group

    // ---- The record ----
    std::vector<Command> commands() const;
    std::vector<std::string> command_texts() const;
    void commands_clear();

private:
    class Transport;
    friend class Transport;
    static std::unique_ptr<CdTransport> open_transport(const String& device, void* user);

    int32_t execute(ScsiRequestBlock& srb);
    int32_t read_cd(const uint8_t* cdb, uint8_t* buffer, uint32_t length, uint8_t* sense);
    void command_record(const ScsiRequestBlock& srb, int32_t status, std::string text);
    void text_record(std::string text);
    bool is_track_start(int32_t lba) const;
    void sector_fill(int32_t lba, int64_t shift_bytes, uint8_t* out) const;

    mutable std::mutex m_mutex;
    std::string m_device;
    bool m_installed = false;
    CDROM_TOC m_toc {};
    bool m_has_disc = false;
    std::vector<uint8_t> m_image; // sectors 0 .. last audio sector
    std::string m_inquiry;
    std::vector<uint8_t> m_page;
    int32_t m_maximum_speed = 8448;
    int32_t m_current_speed = 8448;
    std::vector<int32_t> m_supported;
    HostAdapterRecord m_adapter;
    bool m_tray_open = false;
    std::map<int32_t, int32_t> m_fail_times;
    std::map<int32_t, int32_t> m_fail_above;
    std::map<int32_t, int32_t> m_reads; // reads of each failing sector so far
    int32_t m_transfer_limit = 0;
    std::vector<int32_t> m_shifts;
    size_t m_shift_index = 0;
    bool m_garbage = false;
    uint32_t m_garbage_seed = 99;
    bool m_pass_through = true;
    bool m_access_denied = false;
    std::vector<Command> m_commands;
};
