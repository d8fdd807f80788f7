#include "app/audio/cd/cd_track_reader.h"

#include "framework/platform/last_error.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t EXPECTED_PREVIOUS
    = 3 * CD_SECTOR_BYTES; // the last sector delivered, in a request begun 4 early
constexpr int32_t EXPECTED_NEW = 4 * CD_SECTOR_BYTES;
constexpr int32_t SECTORS_BEFORE_DATA_TRACK = 10;
constexpr int32_t STUCK_RETRIES = 3;

} // namespace

CdTrackReader::~CdTrackReader()
{
    stop();
}

int32_t CdTrackReader::overlap_search(
    const uint8_t* previous, const uint8_t* buffer, int32_t length, bool& no_match)
{
    no_match = false;
    if (length < CD_SECTOR_BYTES)
        return 0;
    for (int32_t d = 0; d < EXPECTED_PREVIOUS; d += 4) {
        const int32_t before = EXPECTED_PREVIOUS - d;
        const int32_t after = EXPECTED_PREVIOUS + d;
        if (before + CD_SECTOR_BYTES > length)
            continue;
        if (std::memcmp(buffer + before, previous, CD_SECTOR_BYTES) == 0)
            return EXPECTED_NEW - d;
        if (after + CD_SECTOR_BYTES <= length && std::memcmp(buffer + after, previous, CD_SECTOR_BYTES) == 0)
            return EXPECTED_NEW + d;
    }
    no_match = true;
    return EXPECTED_PREVIOUS;
}

bool CdTrackReader::start(const String& device, int32_t track)
{
    stop();
    if (!m_drive.open(device) || !m_drive.address_ensure() || !m_drive.toc_read(m_toc))
        return false;
    const int32_t first = m_toc.start(track);
    const int32_t end = m_toc.end(track);
    if (first < 0 || end < first) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    int32_t remaining = end - first + 1;
    if (m_toc.is_audio_before_data(track))
        remaining -= SECTORS_BEFORE_DATA_TRACK;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_first_sector = m_next_sector = first;
        m_end_sector = end;
        m_remaining = remaining;
        m_total_bytes = int64_t(std::max(remaining, 0)) * CD_SECTOR_BYTES;
        m_jitter_errors = 0;
        m_jitter_corrections = 0;
        m_unreadable = 0;
        m_queue.clear();
        m_producing = true;
    }
    m_drive.device().unreadable_sectors = 0;
    m_drive.device().abort_flag_set(&m_stop);
    m_thread = thread_create(&CdTrackReader::thread_main, this, PRIORITY_NORMAL, 0);
    if (!m_thread) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_producing = false;
        m_remaining = 0;
        return false;
    }
    return true;
}

void CdTrackReader::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_space_free.notify_all();
    m_data_ready.notify_all();
    if (m_thread) {
        // The thread checks the stop flag between requests and the drive between its retries, so the
        // wait ends after one command at most.
        handle_wait(m_thread, WAIT_INFINITE);
        thread_handle_close(m_thread);
        m_thread = nullptr;
    }
}

uint32_t CdTrackReader::thread_main(void* self)
{
    static_cast<CdTrackReader*>(self)->produce();
    return 0;
}

// Map of one request: wait while the queue is full; read up to 27 sectors, the first 4 of them (with
// jitter detection, after the first request) already delivered; find where the new data begins; append
// whole new sectors only, so the next request starts at the first sector not yet delivered.
void CdTrackReader::produce()
{
    const int32_t overlap = m_jitter ? OVERLAP_SECTORS : 0;
    std::vector<uint8_t> buffer(size_t(REQUEST_SECTORS + overlap) * size_t(m_drive.device().sector_bytes()));
    std::vector<uint8_t> last_sector(CD_SECTOR_BYTES);
    int32_t remaining = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        remaining = m_remaining;
    }
    int32_t stuck_retries = 0;
    while (remaining > 0) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_producer_waiting = true;
            if (m_queue.available() >= QUEUE_LIMIT)
                m_space_free.wait(lock, [this] { return m_stop || m_queue.available() < QUEUE_LIMIT / 2; });
            m_producer_waiting = false;
            if (m_stop)
                break;
        }
        const int32_t wanted = REQUEST_SECTORS - overlap;
        const int32_t start = std::max(m_first_sector, m_next_sector - overlap);
        const int32_t count = std::min(remaining, wanted) + (m_next_sector - start);
        // Sectors that cannot be read arrive as silence; the drive counts them.
        (void)m_drive.read_cd(start, count, buffer.data());
        m_unreadable = m_drive.device().unreadable_sectors;
        if (m_stop)
            break;

        const int32_t bytes = count * CD_SECTOR_BYTES;
        int32_t offset = 0;
        if (m_jitter && m_next_sector > m_first_sector) {
            bool no_match = false;
            offset = overlap_search(last_sector.data(), buffer.data(), bytes, no_match);
            // A drive that landed early on the last request brings less than one whole new sector: ask
            // again, it may land elsewhere; after that, treat it as an overlap that matched nowhere.
            const bool stuck = !no_match && (bytes - offset) / CD_SECTOR_BYTES <= 0;
            if (stuck && stuck_retries < STUCK_RETRIES) {
                ++stuck_retries;
                continue;
            }
            if (no_match || stuck) {
                // Nothing to align to: the drive is taken to have landed where it was sent, so no audio is
                // repeated; the request counts as an error (and a correction).
                offset = overlap * CD_SECTOR_BYTES;
                ++m_jitter_errors;
                ++m_jitter_corrections;
            } else if (offset != overlap * CD_SECTOR_BYTES) {
                ++m_jitter_corrections;
            }
        }
        stuck_retries = 0;
        const int32_t sectors = std::min((bytes - offset) / CD_SECTOR_BYTES, remaining);
        if (m_jitter)
            std::memcpy(last_sector.data(), buffer.data() + offset + size_t(sectors - 1) * CD_SECTOR_BYTES,
                CD_SECTOR_BYTES);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.add_chunk(buffer.data() + offset, sectors * CD_SECTOR_BYTES);
            m_next_sector += sectors;
            m_remaining -= sectors;
            remaining = m_remaining;
            wake = m_consumer_waiting;
        }
        if (wake)
            m_data_ready.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_producing = false;
    }
    m_data_ready.notify_all();
}

int32_t CdTrackReader::read_some(void* destination, int32_t n)
{
    if (n <= 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stop)
            return 0;
        if (m_remaining <= 0 || !m_producing) {
            n = std::min(n, m_queue.available());
            if (n == 0)
                return 0;
        }
        if (m_queue.has_at_least(n)) {
            m_queue.read(destination, n);
            // The reader refills in one go once half the queue has been taken, not after every read.
            const bool wake = m_producer_waiting && m_queue.available() < QUEUE_LIMIT / 2;
            lock.unlock();
            if (wake)
                m_space_free.notify_all();
            return n;
        }
        m_consumer_waiting = true;
        m_data_ready.wait(lock);
        m_consumer_waiting = false;
    }
}

int32_t CdTrackReader::queued_bytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.available();
}
