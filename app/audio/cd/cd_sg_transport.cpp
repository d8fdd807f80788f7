// The real drive: SCSI commands through the SG_IO ioctl of a /dev/sr* device, the table of contents and
// the tray through the CD-ROM ioctls, the drive's address and its adapter's record from sysfs.
#include "app/audio/cd/cd_transport.h"
#include "app/audio/cd/cdrom_toc.h"
#include "framework/platform/last_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/cdrom.h>
#include <scsi/scsi.h>
#include <scsi/sg.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

// In bytes. Used as the limit when sysfs doesn't state one, and as the smallest value
// adapter_inquiry reports.
constexpr int32_t MINIMUM_TRANSFER = 65536;

// Returns the first line without trailing blanks. A missing or unreadable file gives an empty
// string, which callers test for to choose their default.
std::string sysfs_text(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// "sr0" of "/dev/sr0".
std::string device_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns the open device descriptor from construction on and closes it when destroyed. Copies of the
// device name build the sysfs paths.
class SgTransport : public CdTransport {
public:
    SgTransport(int fd, std::string path)
        : m_fd(fd)
        , m_name(device_name(path))
    {
    }
    ~SgTransport() override { ::close(m_fd); }

    // Runs one command and waits for it. The header only points into the request block, so its
    // command, data and sense buffers must stay valid until the call returns.
    int32_t command_send(ScsiRequestBlock& srb) override
    {
        sg_io_hdr_t header {};
        header.interface_id = 'S';
        // An empty buffer means no data phase, whatever the flags say. Otherwise the input flag
        // decides, and a request without it is sent to the drive.
        header.dxfer_direction = srb.buffer_length == 0 ? SG_DXFER_NONE
            : (srb.flags & SRB_DIR_IN)                  ? SG_DXFER_FROM_DEV
                                                        : SG_DXFER_TO_DEV;
        header.cmd_len = srb.cdb_length;
        header.cmdp = srb.cdb;
        header.dxfer_len = srb.buffer_length;
        header.dxferp = srb.buffer;
        // A sense length of zero stands for the whole field. The cap keeps the kernel from writing
        // past the end of srb.sense.
        header.mx_sb_len = uint8_t(
            std::min<size_t>(srb.sense_length ? srb.sense_length : sizeof srb.sense, sizeof srb.sense));
        header.sbp = srb.sense;
        header.timeout = m_timeout_ms;
        // A negative result means that the kernel didn't carry out the request at all, so errno is
        // translated into a status the callers know.
        if (ioctl(m_fd, SG_IO, &header) < 0) {
            switch (errno) {
            case ENOTTY:
                return SS_NO_ASPI;
            case ENOMEM:
                return SS_BUFFER_TO_BIG;
            case EINVAL:
                // EINVAL has several causes, so the size is checked against the device's limit.
                // With a limit of 128 KB, a request of 200000 bytes is reported as too big and one
                // of 2048 bytes as a general error.
                return int64_t(srb.buffer_length) > transfer_maximum() ? SS_BUFFER_TO_BIG : SS_ERR;
            case ENODEV:
            case ENXIO:
                return SS_NO_DEVICE;
            default:
                return SS_ERR;
            }
        }
        // The ioctl also succeeds when the command itself failed. The info bits tell the two
        // apart, and any sense data is then in srb.sense.
        if ((header.info & SG_INFO_OK_MASK) != SG_INFO_OK)
            return SS_ERR;
        return SS_COMP;
    }

    int32_t adapter_inquiry(HostAdapterRecord& record) override
    {
        // Called for its side effect too: it sets m_host_number, from which the paths below are
        // built.
        ScsiAddress address;
        if (!address_get(address))
            return SS_INVALID_HA;
        const std::string host = "/sys/class/scsi_host/host" + std::to_string(m_host_number);
        int32_t count = 0;
        if (DIR* folder = opendir("/sys/class/scsi_host")) {
            // Adds one for each name that begins with "host", which also skips the "." and ".."
            // entries.
            while (dirent* entry = readdir(folder))
                count += std::strncmp(entry->d_name, "host", 4) == 0;
            closedir(folder);
        }
        record.adapter_count = count;
        const std::string unique = sysfs_text(host + "/unique_id");
        record.scsi_id = unique.empty() ? 0 : std::atoi(unique.c_str());
        // Cuts the name to 16 characters; a missing entry gives an empty name.
        record.manager_name = String(sysfs_text(host + "/proc_name").substr(0, 16).c_str());
        record.adapter_name = String(("host" + std::to_string(m_host_number)).c_str());
        const std::string alignment = sysfs_text("/sys/class/block/" + m_name + "/queue/dma_alignment");
        record.alignment_mask = alignment.empty() ? 0 : std::atoi(alignment.c_str());
        record.residual_byte_counting = true; // SG_IO reports the residual count of every transfer
        record.maximum_targets = 8;
        record.maximum_transfer = int32_t(std::max<int64_t>(transfer_maximum(), MINIMUM_TRANSFER));
        return SS_COMP;
    }

    int32_t timeout_set(int32_t seconds) override
    {
        // Converts to milliseconds with a minimum of one second, so zero or a negative value
        // becomes 1000. Applies to the commands sent afterwards.
        m_timeout_ms = uint32_t(std::max(1, seconds)) * 1000;
        return SS_COMP;
    }

    // The last part of the device's sysfs link is "host:channel:target:lun".
    bool address_get(ScsiAddress& address) override
    {
        // realpath needs room for the longest possible path, which is 4096 bytes on Linux.
        char resolved[4096];
        const std::string link = "/sys/class/block/" + m_name + "/device";
        int host = 0, channel = 0, target = 0, lun = 0;
        // A link ending in "2:0:1:0" gives host 2, target 1 and unit 0. Unless all four numbers
        // are found, the ioctl below supplies the values instead.
        if (!realpath(link.c_str(), resolved)
            || std::sscanf(device_name(resolved).c_str(), "%d:%d:%d:%d", &host, &channel, &target, &lun)
                != 4) {
            // Without sysfs the SCSI layer still says where the device is: id, lun, channel, host.
            int idlun[2] = {};
            if (ioctl(m_fd, SCSI_IOCTL_GET_IDLUN, idlun) < 0) {
                last_error_set_from_errno();
                return false;
            }
            // The fields are packed one per byte: 0x02000001 means host 2, unit 0, target 1.
            // Masking after the shift also removes the sign bits of a host number above 127.
            target = idlun[0] & 0xFF;
            lun = (idlun[0] >> 8) & 0xFF;
            host = (idlun[0] >> 24) & 0xFF;
        }
        // Kept in full for the sysfs paths, because the address has only 8 bits for it: host 300
        // would become 44 there.
        m_host_number = host;
        address.host_adapter = uint8_t(host);
        address.target = uint8_t(target);
        address.lun = uint8_t(lun);
        return true;
    }

    // Builds the table from one ioctl for the track range and one per entry. If the first fails,
    // toc is unchanged; if a later one fails, it is partly filled and must not be used.
    bool toc_read(CDROM_TOC& toc) override
    {
        cdrom_tochdr header {};
        if (ioctl(m_fd, CDROMREADTOCHDR, &header) < 0) {
            last_error_set_from_errno();
            return false;
        }
        toc = CDROM_TOC {};
        toc.FirstTrack = header.cdth_trk0;
        toc.LastTrack = header.cdth_trk1;
        int32_t entries = 0;
        // Goes one past the last track to include the lead-out, whose start marks the end of the
        // last track. The limit of 100 entries is 99 tracks plus the lead-out.
        for (int32_t t = header.cdth_trk0; t <= header.cdth_trk1 + 1 && entries < 100; ++t, ++entries) {
            cdrom_tocentry entry {};
            // The lead-out has a reserved number of its own and can't be requested as last track
            // plus one.
            entry.cdte_track = uint8_t(t == header.cdth_trk1 + 1 ? CDROM_LEADOUT : t);
            entry.cdte_format = CDROM_MSF;
            if (ioctl(m_fd, CDROMREADTOCENTRY, &entry) < 0) {
                last_error_set_from_errno();
                return false;
            }
            TRACK_DATA& data = toc.TrackData[entries];
            // Control goes into the low half of the byte and the address type into the high half:
            // type 1 with control 4 gives 0x14.
            data.Control_Adr = uint8_t((entry.cdte_ctrl & 0x0F) | (entry.cdte_adr & 0x0F) << 4);
            data.TrackNumber = entry.cdte_track;
            // Address[0] keeps the zero from the clearing above; minute, second and frame follow
            // it.
            data.Address[1] = entry.cdte_addr.msf.minute;
            data.Address[2] = entry.cdte_addr.msf.second;
            data.Address[3] = entry.cdte_addr.msf.frame;
        }
        // Counts the two track-number bytes and eight bytes per entry, but not the length field
        // itself. Twelve tracks and the lead-out give 2 + 8 * 13 = 106, stored high byte first.
        const int32_t length = 2 + 8 * entries;
        toc.Length[0] = uint8_t(length >> 8);
        toc.Length[1] = uint8_t(length);
        return true;
    }

    bool eject() override { return simple_ioctl(CDROMEJECT); }
    bool load() override { return simple_ioctl(CDROMCLOSETRAY); }

    CdDriveState drive_status_get() override
    {
        switch (ioctl(m_fd, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
        case CDS_NO_DISC:
            return CdDriveState::NoDisc;
        case CDS_TRAY_OPEN:
            return CdDriveState::TrayOpen;
        case CDS_DRIVE_NOT_READY:
            return CdDriveState::NotReady;
        case CDS_DISC_OK:
            return CdDriveState::DiscOk;
        // Also covers a failed ioctl, whose -1 matches none of the cases.
        default:
            return CdDriveState::NoInfo;
        }
    }

private:
    bool simple_ioctl(unsigned long request)
    {
        if (ioctl(m_fd, request, 0) < 0) {
            last_error_set_from_errno();
            return false;
        }
        return true;
    }

    // Largest transfer in bytes, read from sysfs on each call: an entry of 128 gives 131072.
    int64_t transfer_maximum() const
    {
        const std::string kb = sysfs_text("/sys/class/block/" + m_name + "/queue/max_sectors_kb");
        return kb.empty() ? MINIMUM_TRANSFER : int64_t(std::atoll(kb.c_str())) * 1024;
    }

    int m_fd = -1;
    std::string m_name;
    // Valid only after address_get has succeeded.
    int m_host_number = 0;
    uint32_t m_timeout_ms = 30000;
};

// Opened read-write: the kernel passes SET CD SPEED only to a writer. Without O_NONBLOCK an open of a
// drive with no disc would fail, and the window must still eject and load its tray.
std::unique_ptr<CdTransport> sg_open(const String& device, void*)
{
    const std::string path(device.data(), size_t(device.length()));
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        last_error_set_from_errno();
        return nullptr;
    }
    // From here on the transport owns the descriptor and closes it.
    return std::make_unique<SgTransport>(fd, path);
}

// The opener can be exchanged as a whole, so that code using cd_transport_open works on another
// kind of drive without knowing.
CdTransportOpener g_opener = sg_open;
void* g_opener_user = nullptr;

} // namespace

std::unique_ptr<CdTransport> cd_transport_open(const String& device)
{
    return g_opener(device, g_opener_user);
}

// A null opener restores the real drive and drops the user pointer with it. Transports opened
// earlier are not affected.
void cd_transport_opener_set(CdTransportOpener opener, void* user)
{
    g_opener = opener ? opener : sg_open;
    g_opener_user = opener ? user : nullptr;
}

namespace {

// While this is null, cd_devices_list looks through /dev itself.
CdDevicesLister g_lister = nullptr;
void* g_lister_user = nullptr;

} // namespace

void cd_devices_lister_set(CdDevicesLister lister, void* user)
{
    g_lister = lister;
    g_lister_user = lister ? user : nullptr;
}

void cd_devices_list(Deque<String>& devices)
{
    devices.clear();
    // An installed lister replaces the search completely; its results are neither merged with /dev
    // nor sorted here.
    if (g_lister) {
        g_lister(devices, g_lister_user);
        return;
    }
    std::vector<std::string> names;
    if (DIR* folder = opendir("/dev")) {
        while (dirent* entry = readdir(folder)) {
            const char* name = entry->d_name;
            // Requires a digit right after "sr", so that sr0 is taken and other names starting
            // with the same letters are not.
            if (std::strncmp(name, "sr", 2) == 0 && name[2] >= '0' && name[2] <= '9')
                names.push_back(std::string("/dev/") + name);
        }
        closedir(folder);
    }
    // The directory comes in no fixed order. Comparing lengths first sorts by number, so /dev/sr2
    // precedes /dev/sr10, which plain text order would reverse.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& name : names)
        devices.add(String(name.c_str()));
}
