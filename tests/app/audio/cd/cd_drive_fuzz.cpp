// Any bytes as what a CD drive answers: the first 804 bytes (fewer are padded with zeros) are the table
// of contents the drive reports, and the rest feeds the replies to the SCSI commands sent to it, in turn:
// for each command one byte chooses its status (success, failure with sense data, a refused transfer or
// a vanished device), and the data the command reads comes from the bytes after it. The drive is a
// transport of the target's own, installed in place of the system's, so no device is touched.
//
// The drive's description, its information report (capabilities page, speeds, adapter), the disc's
// CDDB query and the tracks' extents must come from anything the drive says without a crash or an
// endless loop, and reading the start of each track must deliver no more than the track's size.
#include "app/audio/cd/cd_drive.h"
#include "app/audio/cd/cd_drive_report.h"
#include "app/audio/cd/cd_track_reader.h"
#include "app/audio/cd/cd_transport.h"
#include "app/audio/cd/cddb.h"
#include "app/audio/cd/cdrom_toc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_input;

class AnsweringTransport final : public CdTransport {
public:
    int32_t command_send(ScsiRequestBlock& srb) override
    {
        if (++m_commands > 4000)
            return SS_NO_DEVICE; // a drive that has said everything is gone
        static const int32_t STATUSES[] = { SS_COMP, SS_COMP, SS_COMP, SS_ERR, SS_BUFFER_TO_BIG, SS_NO_DEVICE,
            SS_ABORTED, SS_INVALID_CMD };
        const int32_t status = STATUSES[next() % (sizeof STATUSES / sizeof STATUSES[0])];
        if (status == SS_COMP && (srb.flags & SRB_DIR_IN) && srb.buffer)
            for (uint32_t i = 0; i < srb.buffer_length; ++i)
                srb.buffer[i] = next();
        if (status == SS_ERR)
            for (uint8_t& b : srb.sense)
                b = next();
        return status;
    }
    int32_t adapter_inquiry(HostAdapterRecord& record) override
    {
        record.adapter_count = next();
        record.maximum_transfer = int32_t(next()) << 10;
        record.alignment_mask = next();
        return SS_COMP;
    }
    int32_t timeout_set(int32_t) override { return SS_COMP; }
    bool address_get(ScsiAddress& address) override
    {
        address.host_adapter = 1;
        address.target = 0;
        address.lun = 0;
        return true;
    }
    bool toc_read(CDROM_TOC& toc) override
    {
        std::memset(&toc, 0, sizeof toc);
        if (!g_input.empty())
            std::memcpy(&toc, g_input.data(), std::min(g_input.size(), sizeof toc));
        return true;
    }
    bool eject() override { return true; }
    bool load() override { return true; }
    CdDriveState drive_status_get() override { return CdDriveState::DiscOk; }

private:
    uint8_t next()
    {
        if (g_input.size() <= sizeof(CDROM_TOC))
            return 0;
        const uint8_t b = g_input[sizeof(CDROM_TOC) + m_at % (g_input.size() - sizeof(CDROM_TOC))];
        ++m_at;
        return b;
    }
    size_t m_at = 0;
    int32_t m_commands = 0;
};

std::unique_ptr<CdTransport> transport_open(const String&, void*)
{
    return std::make_unique<AnsweringTransport>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    g_input.assign(data, data + size);
    cd_transport_opener_set(transport_open, nullptr);
    const String device("/dev/fuzz-cd");

    AspiCdDrive drive;
    if (!drive.open(device))
        std::abort();
    (void)drive.description();
    String report;
    int32_t status = 0;
    (void)cd_drive_report_build(drive, String("Fuzz drive"), report, status);

    CDROM_TOC toc;
    if (!drive.toc_read(toc))
        std::abort();
    String query;
    (void)cddb_disc_id_compute(toc, &query);
    (void)toc.disc_seconds();
    for (int32_t t = toc.FirstTrack; t <= toc.LastTrack + 1; ++t) {
        (void)toc.start(t);
        (void)toc.end(t);
        (void)toc.length_seconds(t);
        (void)toc.is_audio_before_data(t);
    }

    // The start of the first two tracks, read as the ripper reads them.
    for (int32_t t = toc.FirstTrack; t <= toc.FirstTrack + 1; ++t) {
        CdTrackReader reader;
        if (!reader.start(device, t))
            continue;
        int64_t delivered = 0;
        uint8_t block[4096];
        for (int32_t n; delivered < 64 * 1024 && (n = reader.read_some(block, sizeof block)) > 0;)
            delivered += n;
        reader.stop();
        if (reader.total_bytes() < 0 || delivered > reader.total_bytes())
            std::abort();
    }
    cd_transport_opener_set(nullptr, nullptr);
    return 0;
}
