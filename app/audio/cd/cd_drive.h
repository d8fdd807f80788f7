#pragma once

#include "app/audio/cd/cd_transport.h"
#include "app/audio/cd/cdrom_toc.h"
#include "framework/core/string.h"

#include <atomic>
#include <cstdint>
#include <memory>

inline constexpr int32_t CD_SECTOR_BYTES = 2352;
inline constexpr int32_t CD_SPEED_1X = 176; // KB/s
inline constexpr int32_t CD_SPEED_MAXIMUM = 0x7FFFFFFF; // SET CD SPEED's "as fast as the drive goes"

// The first 36 bytes of MODE SENSE(10) page 2Ah: the 8-byte mode parameter header, then bytes 0..27
// of the CD capabilities and mechanical status page.
struct CdCapabilities {
    uint8_t bytes[36] = {};
    const uint8_t* page() const { return bytes + 8; }
    int32_t page_u16(int32_t at) const { return page()[at] << 8 | page()[at + 1]; }
};

// One drive on its adapter: the SCSI commands the ripper sends, with READ CD's error recovery (retries,
// slowing the drive down, sector-by-sector reading, silence for what cannot be read). Borrows its
// transport. Used by one thread at a time; abort_flag_set lets another thread cut a long recovery short.
class AspiDevice {
public:
    AspiDevice() = default;
    AspiDevice(const AspiDevice&) = delete;
    AspiDevice& operator=(const AspiDevice&) = delete;

    void transport_set(CdTransport* transport) { m_transport = transport; }
    void address_set(const ScsiAddress& address) { m_address = address; }
    bool is_address_known() const { return m_address.host_adapter != 0xFF; }
    // While *flag is true, READ CD stops retrying and reports SS_ABORTED.
    void abort_flag_set(const std::atomic<bool>* flag) { m_abort = flag; }

    // ---- Commands: each returns a status, SS_COMP on success ----
    int32_t exec(ScsiRequestBlock& srb);
    int32_t inquiry(uint8_t reply[36]);
    int32_t capabilities(CdCapabilities& record);
    int32_t set_speed(int32_t read_kbs, int32_t write_kbs);
    int32_t read_cd(int32_t lba, int32_t count, uint8_t* buffer);
    int32_t host_adapter(HostAdapterRecord& record);
    int32_t timeout_set(int32_t seconds);

    // ---- Speeds (KB/s; 0 when the capabilities page cannot be read) ----
    int32_t read_speed_current();
    int32_t read_speed_maximum();
    int32_t write_speed_current();
    // Lowers the read speed by 2X (or straight to 1X); true when the drive really went slower.
    bool slow_down(bool to_1x);
    // After 2,000 good sectors on a slowed drive, raises the speed again in 2X steps.
    void speed_up_when_due();
    // The read speeds the drive really takes, as "4X,8X,...,48X"; the drive is left at its maximum.
    String speeds_text();

    // Bytes one sector brings with the present READ CD flags (2,352 plus C2 data when asked for).
    int32_t sector_bytes() const;

    int32_t unreadable_sectors = 0;
    int32_t sectors_since_slow_down = 0;
    uint8_t read_cd_flags = 0x10;
    uint8_t subchannel_selection = 0;
    bool digital_audio_play = true;
    int32_t sense_key = 0;
    int32_t asc = 0;
    int32_t ascq = 0;
    bool slowed_down = false;

private:
    int32_t read_cd_send(int32_t lba, int32_t count, uint8_t* buffer);
    void sense_record(const ScsiRequestBlock& srb);
    int32_t write_speed_for_set();
    bool is_aborted() const { return m_abort && m_abort->load(std::memory_order_relaxed); }

    CdTransport* m_transport = nullptr;
    ScsiAddress m_address;
    const std::atomic<bool>* m_abort = nullptr;
};

// A CD drive by its device path: owns the transport and the device, reads the table of contents and
// moves the tray. Closing releases the transport.
class AspiCdDrive {
public:
    AspiCdDrive() = default;
    ~AspiCdDrive() { close(); }
    AspiCdDrive(const AspiCdDrive&) = delete;
    AspiCdDrive& operator=(const AspiCdDrive&) = delete;

    // Closes, then opens the device; false with the last error set.
    bool open(const String& device);
    void close();
    bool is_open() const { return m_transport != nullptr; }
    const String& device_path() const { return m_device; }

    // Asks the drive for its SCSI address once; false when it cannot say.
    bool address_ensure();
    bool toc_read(CDROM_TOC& toc);
    bool eject();
    bool load();
    CdDriveState drive_status_get();

    // Vendor, product and revision from INQUIRY; empty when the command fails.
    String description();
    static String description_of_device(const String& device);

    // The commands of AspiDevice, after making sure of the address (SS_NO_DEVICE when unknown).
    int32_t capabilities(CdCapabilities& record);
    String speeds_text();
    int32_t read_speed_current();
    int32_t set_speed(int32_t read_kbs, int32_t write_kbs);
    int32_t host_adapter(HostAdapterRecord& record);
    int32_t read_cd(int32_t lba, int32_t count, uint8_t* buffer);
    int32_t timeout_set(int32_t seconds);

    AspiDevice& device() { return m_aspi; }

private:
    std::unique_ptr<CdTransport> m_transport;
    String m_device;
    bool m_address_known = false;
    AspiDevice m_aspi;
};
