#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>

struct CDROM_TOC;

// Statuses of the CD command layer, 1 = success (aspi_status_text gives their texts).
inline constexpr int32_t SS_PENDING = 0;
inline constexpr int32_t SS_COMP = 1;
inline constexpr int32_t SS_ABORTED = 2;
inline constexpr int32_t SS_ABORT_FAIL = 3;
inline constexpr int32_t SS_ERR = 4;
inline constexpr int32_t SS_INVALID_CMD = 128;
inline constexpr int32_t SS_INVALID_HA = 129;
inline constexpr int32_t SS_NO_DEVICE = 130;
inline constexpr int32_t SS_INVALID_SRB = 224;
inline constexpr int32_t SS_BUFFER_ALIGN = 225;
inline constexpr int32_t SS_ILLEGAL_MODE = 226;
inline constexpr int32_t SS_NO_ASPI = 227;
inline constexpr int32_t SS_FAILED_INIT = 228;
inline constexpr int32_t SS_ASPI_IS_BUSY = 229;
inline constexpr int32_t SS_BUFFER_TO_BIG = 230;
inline constexpr int32_t SS_MISMATCHED_COMPONENTS = 231;
inline constexpr int32_t SS_NO_ADAPTERS = 232;
inline constexpr int32_t SS_INSUFFICIENT_RESOURCES = 233;
inline constexpr int32_t SS_ASPI_IS_SHUTDOWN = 234;
inline constexpr int32_t SS_BAD_INSTALL = 235;

const char* aspi_status_text(int32_t status);

// Direction flags of a request block.
inline constexpr uint8_t SRB_DIR_IN = 0x08;
inline constexpr uint8_t SRB_DIR_OUT = 0x10;
inline constexpr uint8_t SRB_EVENT_NOTIFY = 0x40;

// One SCSI command as the command layer hands it to a transport: the address, the direction flags,
// the data buffer (borrowed), the command bytes, and the sense area the transport fills.
struct ScsiRequestBlock {
    uint8_t ha_id = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
    uint8_t flags = 0;
    uint32_t buffer_length = 0;
    uint8_t* buffer = nullptr;
    uint8_t sense_length = 0;
    uint8_t cdb_length = 0;
    uint8_t cdb[16] = {};
    uint8_t sense[32] = {};
    int32_t status = SS_PENDING;
};

// The adapter's own record (host adapter inquiry).
struct HostAdapterRecord {
    int32_t adapter_count = 0;
    int32_t scsi_id = 0;
    String manager_name;
    String adapter_name;
    int32_t alignment_mask = 0;
    bool residual_byte_counting = false;
    int32_t maximum_targets = 8;
    int32_t maximum_transfer = 65536;
};

// Where a drive sits on its adapter; 0xFF = unknown.
struct ScsiAddress {
    uint8_t host_adapter = 0xFF;
    uint8_t target = 0xFF;
    uint8_t lun = 0xFF;
};

// Medium states of drive_status_get.
enum class CdDriveState { NoInfo, NoDisc, TrayOpen, NotReady, DiscOk };

// The way to one CD drive: SCSI commands passed through, and the drive's own operations (table of
// contents, tray, address, adapter). The real one sends the commands with SG_IO to a /dev/sr* device;
// tests put a simulated drive behind the same interface. A transport is used by one thread at a time.
class CdTransport {
public:
    virtual ~CdTransport() = default;

    // Sends the command and waits for it; the status (SS_COMP on success), also left in srb.status,
    // with the sense data of a failed command in srb.sense. SS_NO_ASPI when this transport cannot
    // pass SCSI commands through at all.
    virtual int32_t command_send(ScsiRequestBlock& srb) = 0;
    // The adapter record; a status.
    virtual int32_t adapter_inquiry(HostAdapterRecord& record) = 0;
    // Sets the time-out of later commands, in seconds; a status.
    virtual int32_t timeout_set(int32_t seconds) = 0;

    // Device operations: false with the last error set on failure.
    virtual bool address_get(ScsiAddress& address) = 0;
    virtual bool toc_read(CDROM_TOC& toc) = 0;
    virtual bool eject() = 0;
    virtual bool load() = 0;
    virtual CdDriveState drive_status_get() = 0;
};

// Opens the transport of a device ("/dev/sr0"); null with the last error set when it cannot be opened
// (ERROR_ACCESS_DENIED for a user outside the drive's group). Tests install their own opener.
using CdTransportOpener = std::unique_ptr<CdTransport> (*)(const String& device, void* user);
std::unique_ptr<CdTransport> cd_transport_open(const String& device);
void cd_transport_opener_set(CdTransportOpener opener, void* user);

// The CD drives of the system, as device paths ("/dev/sr0", ...), sorted.
void cd_devices_list(Deque<String>& devices);
// Tests put their own drives in the list in place of the system's (null restores the system's).
using CdDevicesLister = void (*)(Deque<String>& devices, void* user);
void cd_devices_lister_set(CdDevicesLister lister, void* user);
