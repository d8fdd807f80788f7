/*
 * Copies raw CD audio from a reader into a WAV file. The RIFF structure and samples go into a
 * temporary file, which is committed to the destination after the last chunk is closed, so a
 * failed or cancelled run discards its partial output. Failures add a text to the log, while a
 * cancellation by the progress callback returns false without one.
 */
#include "app/audio/cd/rip_wav_writer.h"

#include "app/audio/codecs/temporary_output.h"
#include "framework/core/format.h"
#include "framework/platform/codecs/riff_file.h"

#include <algorithm>
#include <vector>

namespace {

// Equals 4096 stereo frames of 4 bytes, about 0.09 seconds of audio between two progress calls.
constexpr int32_t COPY_BLOCK = 16384;

} // namespace

bool rip_wav_write(ByteReader& source, int64_t bytes, const String& destination,
    bool (*progress)(int64_t done, int64_t total, void* user), void* user, String& log)
{
    const String temporary = temporary_output_create(destination);
    RIFF_File riff;
    // Shared exit for errors once the file is open: it closes the file before discarding it and
    // returns false, so callers can return its result directly.
    auto fail = [&](const char16_t* text, int result) {
        log.append(string_format_wide(text, wave_error_text(result).data()));
        riff.close();
        temporary_output_discard(temporary);
        return false;
    };
    if (temporary.is_empty() || riff.open_wide(temporary, MMIO_CREATE | MMIO_WRITE) != 0) {
        log.append(string_format_wide(u"Failed to create destination file %s\r\n%hs\r\n\r\n",
            destination.data_wide(), wave_error_text(MMIOERR_CANNOTOPEN).data()));
        temporary_output_discard(temporary);
        return false;
    }
    MMCKINFO form = mmckinfo_for_type("WAVE");
    // Chunks nest: "fmt " and "data" lie inside the RIFF chunk, so each is ascended out of before
    // the next begins, and the RIFF chunk is closed last.
    int result = riff.chunk_create(form, MMIO_CREATERIFF);
    if (result != 0)
        return fail(u"Failed to create the RIFF chunk\r\n%hs\r\n\r\n", result);
    MMCKINFO format = mmckinfo_for_id("fmt ");
    format.cksize = sizeof(WAVEFORMATEX);
    if ((result = riff.chunk_create(format, 0)) != 0)
        return fail(u"Failed to create the fmt chunk\r\n%hs\r\n\r\n", result);
    WAVEFORMATEX wave {};
    // CD audio: 44,100 frames a second, 16 bits, two channels, which makes 176,400 bytes a second.
    wave_format_pcm_set(wave, 44100, 16, 2);
    wave.cbSize = 0;
    if (riff.write_raw(&wave, sizeof wave) != int(sizeof wave))
        return fail(u"Failed to write WAVEFORMATEX\r\n%hs\r\n\r\n", 0);
    if ((result = riff.chunk_ascend(format)) != 0)
        return fail(u"Failed to ascend out of the fmt chunk\r\n%hs\r\n\r\n", result);
    MMCKINFO data = mmckinfo_for_id("data");
    data.cksize = uint32_t(bytes);
    if ((result = riff.chunk_create(data, 0)) != 0)
        return fail(u"Failed to create the data chunk\r\n%hs\r\n\r\n", result);
    std::vector<uint8_t> block(COPY_BLOCK);
    int64_t done = 0;
    // The request is capped at what remains, so bytes beyond the given count are not read: 40,000
    // bytes take blocks of 16,384, 16,384 and 7,232 when each read is full. A shorter read is
    // written as it came.
    while (done < bytes) {
        const int32_t got
            = source.read_some(block.data(), int32_t(std::min<int64_t>(COPY_BLOCK, bytes - done)));
        if (got <= 0)
            break;
        if (riff.write_raw(block.data(), got) != got)
            return fail(u"Failed to write the data chunk\r\n%hs\r\n\r\n", 0);
        done += got;
        // A true result from the callback means cancel, not continue.
        if (progress && progress(done, bytes, user)) {
            riff.close();
            temporary_output_discard(temporary);
            return false;
        }
    }
    if ((result = riff.chunk_ascend(data)) != 0)
        return fail(u"Failed to ascend out of the data chunk\r\n%hs\r\n\r\n", result);
    if ((result = riff.chunk_ascend(form)) != 0)
        return fail(u"Failed to ascend out of the RIFF chunk\r\n%hs\r\n\r\n", result);
    // Closed before the commit, so that the temporary file is no longer open for writing when it
    // is handed over.
    riff.close();
    String messages;
    if (!temporary_output_commit(temporary, destination, messages)) {
        log.append(string_format_wide(u"Failed to create destination file %s\r\n%hs\r\n\r\n",
            destination.data_wide(), messages.data()));
        return false;
    }
    return true;
}
