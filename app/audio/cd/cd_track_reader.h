#pragma once

#include "app/audio/cd/cd_drive.h"
#include "app/audio/cd/cdrom_toc.h"
#include "framework/core/byte_stream.h"
#include "framework/core/chunk_queue.h"
#include "framework/platform/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The audio of one CD track as a byte stream of raw CD-DA sectors (2,352 bytes: 588 frames of two
// signed 16-bit little-endian samples at 44,100 Hz). A thread of its own reads the track in requests of
// 27 sectors into a queue of at most 4 MiB; the consumer takes it through read_some (blocking) and read
// (exactly n bytes). With jitter detection every request after the first starts 4 sectors early and the
// overlap is matched against the last sector delivered, so a drive that cannot seek exactly neither
// repeats nor skips audio; an overlap that matches nowhere is counted as an error.
//
// Threads: one producer (the reader thread) and one consumer. stop() may come from either side or a
// third thread; it wakes both and waits for the reader thread to end (the drive gives up its retries
// as soon as it is asked to stop; threads are never killed). Counters are final after stop().
class CdTrackReader : public ByteReader {
public:
    static constexpr int32_t REQUEST_SECTORS = 27;
    static constexpr int32_t OVERLAP_SECTORS = 4;
    static constexpr int32_t QUEUE_LIMIT = 4 * 1024 * 1024;

    CdTrackReader() = default;
    ~CdTrackReader() override;
    CdTrackReader(const CdTrackReader&) = delete;
    CdTrackReader& operator=(const CdTrackReader&) = delete;

    // Opens the drive, reads its table of contents and starts reading the track; false with the last
    // error set (and no thread) when the drive cannot be opened or read or holds no such track.
    bool start(const String& device, int32_t track);
    void stop();

    // Blocks until n bytes are there; fewer only at the end of the track; 0 at the end or after stop.
    // A request for more than half of QUEUE_LIMIT may wait until stop: consumers read in small blocks.
    int32_t read_some(void* destination, int32_t n) override;
    bool read(void* destination, int32_t n) override { return read_some(destination, n) == n; }

    void jitter_set(bool on) { m_jitter = on; }
    bool is_jitter_on() const { return m_jitter; }
    int32_t jitter_errors() const { return m_jitter_errors.load(); }
    int32_t jitter_corrections() const { return m_jitter_corrections.load(); }
    int32_t unreadable_sectors() const { return m_unreadable.load(); }
    int64_t total_bytes() const { return m_total_bytes; }
    const CDROM_TOC& toc() const { return m_toc; }
    int32_t queued_bytes();

    // Where the new data of a request begins: P (the last sector delivered) is looked for around byte
    // 7,056 of the L-byte buffer, alternately left and right in steps of one frame; the data follows the
    // match. No match: no_match is set and 7,056 returned.
    static int32_t overlap_search(
        const uint8_t* previous, const uint8_t* buffer, int32_t length, bool& no_match);

private:
    static uint32_t thread_main(void* self);
    void produce();

    AspiCdDrive m_drive;
    CDROM_TOC m_toc {};
    ChunkQueue m_queue;
    std::mutex m_mutex;
    std::condition_variable m_data_ready;
    std::condition_variable m_space_free;
    ThreadHandle m_thread = nullptr;
    std::atomic<bool> m_stop { false };
    bool m_jitter = true;
    bool m_producing = false; // under m_mutex: the thread may still append
    // Under m_mutex: a side is blocked, so the other side's change must wake it (waking nobody costs
    // a system call per read).
    bool m_producer_waiting = false;
    bool m_consumer_waiting = false;
    int32_t m_first_sector = 0;
    int32_t m_next_sector = 0;
    int32_t m_end_sector = 0;
    int32_t m_remaining = 0; // under m_mutex
    int64_t m_total_bytes = 0;
    std::atomic<int32_t> m_jitter_errors { 0 };
    std::atomic<int32_t> m_jitter_corrections { 0 };
    std::atomic<int32_t> m_unreadable { 0 };
};
