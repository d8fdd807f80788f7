/*
 * Plays interleaved PCM frames through one ALSA handle. Opening checks the format, opens the
 * device and sets its parameters, and only then stores the handle, so a failed open leaves the
 * object closed. Writing feeds frames until all are accepted, and recovers from underruns on the
 * way.
 */
#include "framework/os/audio/pcm_output.h"

#include "framework/os/audio/alsa_quiet.h"

#include <alsa/asoundlib.h>

namespace {

// A tenth of a second of buffering, in microseconds.
constexpr unsigned int LATENCY_US = 100000;

snd_pcm_t* pcm_of(void* handle)
{
    return static_cast<snd_pcm_t*>(handle);
}

bool format_of(uint16_t bits, snd_pcm_format_t& out)
{
    switch (bits) {
    case 8:
        out = SND_PCM_FORMAT_U8;
        return true;
    case 16:
        out = SND_PCM_FORMAT_S16_LE;
        return true;
    case 24:
        out = SND_PCM_FORMAT_S24_3LE;
        return true;
    case 32:
        out = SND_PCM_FORMAT_S32_LE;
        return true;
    default:
        return false;
    }
}

} // namespace

PcmOutput::~PcmOutput()
{
    close();
}

bool PcmOutput::open(const char* device, const PcmFormat& format)
{
    // Reopening releases the earlier device first, even if the new format is then refused.
    close();
    snd_pcm_format_t sample_format {};
    if (!format_of(format.bits, sample_format) || format.channels == 0 || format.rate == 0) {
        m_error = "unsupported sample format";
        return false;
    }
    snd_pcm_t* pcm = nullptr;
    alsa_messages_silence();
    int result = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
    if (result < 0) {
        m_error = snd_strerror(result);
        return false;
    }
    // The 1 lets ALSA resample when the hardware does not run at the wanted rate.
    result = snd_pcm_set_params(
        pcm, sample_format, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.rate, 1, LATENCY_US);
    if (result < 0) {
        m_error = snd_strerror(result);
        snd_pcm_close(pcm);
        return false;
    }
    m_handle = pcm;
    // Bytes per frame over all channels: stereo at 24 bits gives 2 * 3 = 6.
    m_frame_bytes = size_t(format.channels) * size_t(format.bits / 8);
    return true;
}

bool PcmOutput::write(const void* frames, size_t frame_count)
{
    if (!m_handle)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(frames);
    while (frame_count > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm_of(m_handle), bytes, frame_count);
        // A successful recovery gives 0, so nothing is advanced below and the loop sends the same
        // frames again. The last argument keeps the recovery from printing messages.
        if (written < 0)
            written = snd_pcm_recover(pcm_of(m_handle), int(written), 1);
        if (written < 0) {
            m_error = snd_strerror(int(written));
            return false;
        }
        // The device may take fewer frames than offered; the rest go out in the next round.
        bytes += size_t(written) * m_frame_bytes;
        frame_count -= size_t(written);
    }
    return true;
}

void PcmOutput::drain()
{
    if (m_handle)
        snd_pcm_drain(pcm_of(m_handle));
}

void PcmOutput::drop()
{
    if (m_handle)
        snd_pcm_drop(pcm_of(m_handle));
}

void PcmOutput::close()
{
    if (m_handle)
        snd_pcm_close(pcm_of(m_handle));
    m_handle = nullptr;
}
