/*
 * Runs libmp3lame behind the be* calls: a configuration record becomes an encoder, PCM chunks
 * become MP3 bytes, and the final Info frame is laid over the start of the finished file. A stream
 * goes through beInitStream, beEncodeChunk, beDeinitStream and beCloseStream in that order, and a
 * tag writer follows once the file holds the MP3 data. The handle is the address of a heap record.
 * Closed streams leave their Info frame in a queue shared under g_tags_lock, while encoding and
 * flushing take no lock, so calls on one stream must not overlap.
 */
#include "app/audio/codecs/lame_interface.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <lame/lame.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Counted per channel: beInitStream multiplies it by the channels, so a stereo caller sends up to
// 2,304 samples per chunk and a mono caller 1,152.
constexpr uint32_t FRAME_SAMPLES = 1152;
constexpr uint32_t MP3_BUFFER_BYTES
    = 16384; // above 1.25 x 1,152 x 2 + 7,200, LAME's worst case for one chunk
// Streams of several threads may close before their tags are written: room for each of them.
constexpr size_t KEPT_TAGS = 64;

struct Stream {
    lame_global_flags* flags = nullptr;
    int channels = 2;
    bool write_tag = false;
};

// A closed stream's Info frame. The closed stream's record is kept with it, so that its handle cannot be
// given to a new stream of another thread until the frame is taken.
struct PendingTag {
    HBE_STREAM stream = 0;
    std::vector<uint8_t> frame;
    std::unique_ptr<Stream> closed;
};

// The encoder's set-up fills tables shared by every stream on first use: one stream is set up at a time.
std::mutex g_setup_lock;
std::mutex g_tags_lock;
std::deque<PendingTag> g_tags; // the Info frames of closed streams, newest last

// Handle 0 becomes a null pointer, which the callers refuse with BE_ERR_INVALID_HANDLE before
// touching the stream.
Stream* stream_of(HBE_STREAM handle)
{
    return reinterpret_cast<Stream*>(handle);
}

// Called only when bEnableVBR is set. An unknown method does not fail but encodes as vbr_mtrh.
vbr_mode vbr_mode_of(int32_t method)
{
    switch (method) {
    case 1:
        return vbr_rh;
    case 4:
        return vbr_abr;
    default:
        return vbr_mtrh; // 0 default, 2 new, 3 MTRH
    }
}

BE_ERR tag_write(const std::vector<uint8_t>& frame, const char* path)
{
    if (!path)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // "r+b" needs an existing file and keeps its contents, so the frame replaces just the first
    // frame.size() bytes. Mode "wb" would empty the finished MP3.
    FILE* file = std::fopen(path, "r+b");
    if (!file)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const bool written = std::fwrite(frame.data(), 1, frame.size(), file) == frame.size();
    // The close result counts too, since buffered bytes may reach the disk only here.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_FORMAT_PARAMETERS;
}

} // namespace

BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samples, uint32_t* buffer_size, HBE_STREAM* handle)
{
    if (!config || !samples || !buffer_size || !handle)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *handle = 0;
    if (config->dwConfig != BE_CONFIG_LAME || config->dwStructSize < sizeof(BE_CONFIG))
        return BE_ERR_INVALID_FORMAT;
    std::lock_guard<std::mutex> setup(g_setup_lock);
    lame_global_flags* flags = lame_init();
    if (!flags)
        return BE_ERR_NO_MORE_HANDLES;
    const int channels = config->nMode == 3 ? 1 : 2;
    lame_set_num_channels(flags, channels);
    lame_set_in_samplerate(flags, int(config->dwSampleRate));
    if (config->dwReSampleRate)
        lame_set_out_samplerate(flags, int(config->dwReSampleRate));
    static const MPEG_mode MODES[4] = { STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO };
    lame_set_mode(flags, MODES[config->nMode >= 0 && config->nMode <= 3 ? config->nMode : 1]);
    // The preset goes first because it changes many settings at once; the explicit rate settings
    // below then override it. A negative preset means none.
    if (config->nPreset >= 0)
        lame_set_preset(flags, config->nPreset);
    if (config->bEnableVBR) {
        lame_set_VBR(flags, vbr_mode_of(config->nVbrMethod));
        lame_set_VBR_q(flags, config->nVBRQuality);
        if (config->nVbrMethod == 4)
            lame_set_VBR_mean_bitrate_kbps(flags, int(config->dwVbrAbr_bps / 1000));
        // dwBitrate has two roles: the lower limit with VBR on, the constant rate in the other
        // branch.
        lame_set_VBR_min_bitrate_kbps(flags, int(config->dwBitrate));
        lame_set_VBR_max_bitrate_kbps(flags, int(config->dwMaxBitrate));
    } else {
        lame_set_VBR(flags, vbr_off);
        lame_set_brate(flags, int(config->dwBitrate));
    }
    // The quality is used only if the high byte is its complement: 2 is sent as 0xFD02. A zeroed
    // field fails this check and leaves LAME's default, while best quality 0 must be sent as
    // 0xFF00.
    const int quality = config->nQuality & 0xFF;
    if ((config->nQuality >> 8) == (~quality & 0xFF))
        lame_set_quality(flags, quality);
    lame_set_emphasis(flags, int(config->dwEmphasis));
    lame_set_extension(flags, int(config->bPrivate));
    lame_set_error_protection(flags, int(config->bCRC));
    lame_set_copyright(flags, int(config->bCopyright));
    lame_set_original(flags, int(config->bOriginal));
    lame_set_bWriteVbrTag(flags, int(config->bWriteVBRHeader));
    lame_set_disable_reservoir(flags, int(config->bNoRes));
    lame_set_strict_ISO(flags, config->bStrictIso ? MDB_STRICT_ISO : MDB_DEFAULT);
    // An automatic ID3v2 tag would come before the Info frame, and tag_write, which writes at byte
    // 0, would then overwrite the tag instead.
    lame_set_write_id3tag_automatic(flags, 0);
    if (lame_init_params(flags) < 0) {
        lame_close(flags);
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    auto* stream = new Stream { flags, channels, config->bWriteVBRHeader != 0 };
    *samples = FRAME_SAMPLES * uint32_t(channels);
    *buffer_size = MP3_BUFFER_BYTES;
    *handle = reinterpret_cast<HBE_STREAM>(stream);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunk(HBE_STREAM handle, uint32_t samples, const int16_t* pcm, uint8_t* out, uint32_t* written)
{
    Stream* stream = stream_of(handle);
    if (!stream || !stream->flags || !written)
        return BE_ERR_INVALID_HANDLE;
    *written = 0;
    // A leftover sample that does not fill all channels is dropped by the division: 2,305 stereo
    // samples give 1,152 frames.
    const int frames = int(samples / uint32_t(stream->channels));
    if (frames > int(FRAME_SAMPLES))
        return BE_ERR_BUFFER_TOO_SMALL;
    const int result = stream->channels == 2
        ? lame_encode_buffer_interleaved(
            stream->flags, const_cast<short*>(pcm), frames, out, int(MP3_BUFFER_BYTES))
        : lame_encode_buffer(stream->flags, pcm, pcm, frames, out, int(MP3_BUFFER_BYTES));
    if (result < 0)
        return BE_ERR_BUFFER_TOO_SMALL;
    *written = uint32_t(result);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beDeinitStream(HBE_STREAM handle, uint8_t* out, uint32_t* written)
{
    Stream* stream = stream_of(handle);
    if (!stream || !stream->flags || !written)
        return BE_ERR_INVALID_HANDLE;
    // Flushing pushes out the samples LAME still holds and completes the counts for the Info
    // frame, so it has to come before beCloseStream. The stream stays open afterwards.
    const int result = lame_encode_flush(stream->flags, out, int(MP3_BUFFER_BYTES));
    if (result < 0) {
        *written = 0;
        return BE_ERR_BUFFER_TOO_SMALL;
    }
    *written = uint32_t(result);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM handle)
{
    Stream* stream = stream_of(handle);
    if (!stream || !stream->flags)
        return BE_ERR_INVALID_HANDLE;
    std::unique_ptr<Stream> closed(stream);
    std::vector<uint8_t> frame;
    if (stream->write_tag) {
        frame.resize(MP3_BUFFER_BYTES);
        // The second resize cuts the buffer to the frame's real length; a length of 0 leaves
        // nothing to queue. This must run before lame_close frees the flags.
        frame.resize(lame_get_lametag_frame(stream->flags, frame.data(), frame.size()));
        frame.shrink_to_fit();
    }
    lame_close(stream->flags);
    // The record may live on in the queue, and its null flags make later encode, flush or close
    // calls on the handle fail.
    stream->flags = nullptr;
    if (!frame.empty()) {
        std::lock_guard<std::mutex> hold(g_tags_lock);
        // When the queue is full the oldest frame is dropped, and its stream's beWriteInfoTag will
        // then return BE_ERR_INVALID_HANDLE.
        if (g_tags.size() >= KEPT_TAGS)
            g_tags.pop_front();
        g_tags.push_back(PendingTag { handle, std::move(frame), std::move(closed) });
    }
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beWriteInfoTag(HBE_STREAM handle, const char* path)
{
    std::vector<uint8_t> frame;
    {
        std::lock_guard<std::mutex> hold(g_tags_lock);
        for (auto it = g_tags.begin(); it != g_tags.end(); ++it) {
            if (it->stream == handle) {
                // The frame is taken out under the lock and written after it, so slow disk work
                // does not hold up other streams. It is gone even if the write fails; a second
                // call finds nothing.
                frame = std::move(it->frame);
                g_tags.erase(it);
                break;
            }
        }
    }
    if (frame.empty())
        return BE_ERR_INVALID_HANDLE;
    return tag_write(frame, path);
}

BE_ERR beWriteVBRHeader(const char* path)
{
    std::vector<uint8_t> frame;
    {
        std::lock_guard<std::mutex> hold(g_tags_lock);
        if (g_tags.empty())
            return BE_ERR_INVALID_HANDLE;
        frame = std::move(g_tags.back().frame);
        g_tags.pop_back();
    }
    return tag_write(frame, path);
}

void beVersion(BE_VERSION* version)
{
    if (!version)
        return;
    std::memset(version, 0, sizeof *version);
    lame_version_t lame {};
    get_lame_version_numerical(&lame);
    version->byDLLMajorVersion = uint8_t(lame.major);
    version->byDLLMinorVersion = uint8_t(lame.minor);
    version->byMajorVersion = uint8_t(lame.major);
    version->byMinorVersion = uint8_t(lame.minor);
    version->byAlphaLevel = uint8_t(lame.alpha);
    version->byBetaLevel = uint8_t(lame.beta);
    // One byte less than the field is copied, so the zero from memset stays as terminator.
    std::strncpy(version->zHomepage, get_lame_url(), sizeof version->zHomepage - 1);
}
