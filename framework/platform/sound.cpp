#include "framework/platform/sound.h"

#include "framework/core/code_page.h"
#include "framework/os/audio/mixer.h"
#include "framework/os/audio/pcm_output.h"
#include "framework/os/audio/sound_theme.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

using namespace path_detail;

namespace {

constexpr int32_t VOLUME_MAXIMUM = 65535;
constexpr size_t SOUND_FILE_LIMIT = 64u << 20;
constexpr uint32_t CHUNKS_PER_SECOND = 20; // how often a playing sound looks for a stop
constexpr const char* DEFAULT_THEME_SOUND = "bell";
constexpr uint16_t WAVE_FORMAT_PCM_TAG = 1;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE_TAG = 0xFFFE;

uint32_t u32_at(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t u16_at(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// A WAVE sound ready to play: its bytes, and where its frames lie in them.
struct Clip {
    std::vector<uint8_t> bytes;
    PcmFormat format;
    size_t frames_offset = 0;
    size_t frame_count = 0;
};

// Reads the format and data chunks of a RIFF WAVE image; every length is checked against what is left.
bool clip_parse(Clip& clip)
{
    const std::vector<uint8_t>& b = clip.bytes;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    const size_t end = std::min(b.size(), size_t(u32_at(b.data() + 4)) + 8);
    bool have_format = false;
    size_t position = 12;
    while (position + 8 <= end) {
        const uint8_t* chunk = b.data() + position;
        const size_t size = u32_at(chunk + 4);
        const size_t body = position + 8;
        const size_t available = end - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size <= available) {
            const uint16_t tag = u16_at(chunk + 8);
            if (tag != WAVE_FORMAT_PCM_TAG
                && !(tag == WAVE_FORMAT_EXTENSIBLE_TAG && size >= 40
                    && u16_at(chunk + 8 + 24) == WAVE_FORMAT_PCM_TAG))
                return false;
            clip.format.channels = u16_at(chunk + 10);
            clip.format.rate = u32_at(chunk + 12);
            clip.format.bits = u16_at(chunk + 22);
            have_format = clip.format.channels > 0 && clip.format.rate > 0 && clip.format.bits % 8 == 0
                && clip.format.bits >= 8 && clip.format.bits <= 32;
        } else if (std::memcmp(chunk, "data", 4) == 0 && have_format) {
            const size_t frame_bytes = size_t(clip.format.channels) * (clip.format.bits / 8);
            clip.frames_offset = body;
            clip.frame_count = std::min(size, available) / frame_bytes;
            return true;
        }
        if (size > available)
            return false;
        position = body + size + (size & 1);
    }
    return false;
}

bool file_read(const std::string& native, std::vector<uint8_t>& out)
{
    std::ifstream file(native, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size <= 0 || size_t(size) > SOUND_FILE_LIMIT)
        return false;
    out.resize(size_t(size));
    file.seekg(0);
    return bool(file.read(reinterpret_cast<char*>(out.data()), size));
}

class SoundPlayer {
public:
    ~SoundPlayer() { stop(); }

    bool is_playing() const { return m_playing.load(); }

    void device_set(const char* device)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_device = device && *device ? device : "default";
    }

    void stop()
    {
        std::thread worker;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop)
                m_stop->store(true);
            worker = std::move(m_worker);
        }
        if (worker.joinable())
            worker.join();
    }

    bool play(std::shared_ptr<Clip> clip, bool loop, bool wait)
    {
        stop();
        std::thread waited;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = std::make_shared<std::atomic<bool>>(false);
            m_playing.store(true);
            const uint64_t generation = ++m_generation;
            m_worker
                = std::thread(&SoundPlayer::run, this, std::move(clip), loop, m_stop, m_device, generation);
            if (wait)
                waited = std::move(m_worker);
        }
        if (waited.joinable())
            waited.join();
        return true;
    }

private:
    void run(std::shared_ptr<Clip> clip, bool loop, std::shared_ptr<std::atomic<bool>> stop,
        std::string device, uint64_t generation)
    {
        PcmOutput output;
        if (output.open(device.c_str(), clip->format)) {
            const size_t chunk = std::max<size_t>(1, clip->format.rate / CHUNKS_PER_SECOND);
            const uint8_t* frames = clip->bytes.data() + clip->frames_offset;
            do {
                for (size_t done = 0; done < clip->frame_count && !stop->load();) {
                    const size_t n = std::min(chunk, clip->frame_count - done);
                    if (!output.write(frames + done * output.frame_bytes(), n)) {
                        stop->store(true);
                        break;
                    }
                    done += n;
                }
            } while (loop && !stop->load() && clip->frame_count > 0);
            if (stop->load())
                output.drop();
            else
                output.drain();
        }
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation == m_generation)
            m_playing.store(false);
    }

    std::mutex m_lock;
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::atomic<bool> m_playing { false };
    std::string m_device = "default";
    uint64_t m_generation = 0;
};

SoundPlayer& player()
{
    static SoundPlayer instance;
    return instance;
}

struct AliasName {
    const char* alias;
    const char* theme_name;
};

constexpr AliasName ALIASES[] = {
    { ".Default", "bell" },
    { "SystemDefault", "bell" },
    { "SystemAsterisk", "dialog-information" },
    { "SystemExclamation", "dialog-warning" },
    { "SystemHand", "dialog-error" },
    { "SystemQuestion", "window-question" },
    { "SystemStart", "service-login" },
    { "SystemExit", "service-logout" },
    { "MailBeep", "message" },
    { "SystemNotification", "message" },
    { "DeviceConnect", "device-added" },
    { "DeviceDisconnect", "device-removed" },
};

bool theme_play(const char* name, uint32_t flags)
{
    const bool wait = (flags & SOUND_WAIT) && !(flags & SOUND_LOOP);
    if (sound_theme_play(name, wait))
        return true;
    return (flags & SOUND_DEFAULT) && sound_theme_play(DEFAULT_THEME_SOUND, wait);
}

bool clip_play(std::shared_ptr<Clip> clip, uint32_t flags)
{
    if (!clip_parse(*clip)) {
        last_error_set(ERROR_FILE_NOT_FOUND);
        return (flags & SOUND_DEFAULT) && theme_play(DEFAULT_THEME_SOUND, flags);
    }
    const bool loop = flags & SOUND_LOOP;
    return player().play(std::move(clip), loop, (flags & SOUND_WAIT) && !loop);
}

std::string mixer_card(uint32_t device)
{
    return device == WAVE_MAPPER ? std::string("default") : "hw:" + std::to_string(device);
}

} // namespace

void wave_image_build(uint32_t rate, uint16_t channels, uint16_t bits, const void* frames,
    uint32_t frame_bytes, std::vector<uint8_t>& out)
{
    constexpr size_t HEADER_BYTES = 44;
    uint8_t header[HEADER_BYTES] {};
    const auto put32 = [&](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i)
            header[at + i] = uint8_t(v >> (8 * i));
    };
    const auto put16 = [&](size_t at, uint16_t v) {
        header[at] = uint8_t(v);
        header[at + 1] = uint8_t(v >> 8);
    };
    const uint16_t block = uint16_t(channels * (bits / 8));
    std::memcpy(header, "RIFF", 4);
    put32(4, 36 + frame_bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, WAVE_FORMAT_PCM_TAG);
    put16(22, channels);
    put32(24, rate);
    put32(28, rate * block);
    put16(32, block);
    put16(34, bits);
    std::memcpy(header + 36, "data", 4);
    put32(40, frame_bytes);
    out.assign(header, header + HEADER_BYTES);
    const uint8_t* bytes = static_cast<const uint8_t*>(frames);
    if (bytes)
        out.insert(out.end(), bytes, bytes + frame_bytes);
    else
        out.resize(HEADER_BYTES + frame_bytes, 0);
}

const char* sound_alias_theme_name(const char* alias)
{
    for (const AliasName& entry : ALIASES)
        if (strcasecmp(entry.alias, alias) == 0)
            return entry.theme_name;
    return alias;
}

bool sound_play(const void* sound, int kind, uint32_t flags)
{
    if (!sound) {
        sound_stop();
        return true;
    }
    if ((flags & SOUND_NO_STOP) && player().is_playing())
        return false;
    auto clip = std::make_shared<Clip>();
    switch (kind) {
    case SOUND_FILE:
    case SOUND_FILE_WIDE: {
        String wide;
        if (kind == SOUND_FILE) {
            if (!path_to_wide(String(static_cast<const char*>(sound)), wide))
                return false;
        } else {
            wide = String(static_cast<const char16_t*>(sound));
        }
        std::string native;
        if (!native_of(wide, native) || !file_read(native, clip->bytes)) {
            last_error_set(ERROR_FILE_NOT_FOUND);
            return (flags & SOUND_DEFAULT) && theme_play(DEFAULT_THEME_SOUND, flags);
        }
        return clip_play(std::move(clip), flags);
    }
    case SOUND_MEMORY: {
        const uint8_t* image = static_cast<const uint8_t*>(sound);
        if (std::memcmp(image, "RIFF", 4) != 0)
            return (flags & SOUND_DEFAULT) && theme_play(DEFAULT_THEME_SOUND, flags);
        const size_t size = size_t(u32_at(image + 4)) + 8;
        if (size > SOUND_FILE_LIMIT)
            return false;
        clip->bytes.assign(image, image + size);
        return clip_play(std::move(clip), flags);
    }
    case SOUND_ALIAS: {
        String wide;
        string_multibyte_to_wide(String(static_cast<const char*>(sound)), wide, CP_ACP);
        std::string name;
        if (!native_of(wide, name) || name.empty())
            return false;
        player().stop();
        return theme_play(sound_alias_theme_name(name.c_str()), flags);
    }
    case SOUND_RESOURCE:
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    default:
        return false;
    }
}

bool sound_file_play(const String& path, uint32_t flags)
{
    return sound_play(path.data(), SOUND_FILE, flags);
}

bool sound_resource_play(uint32_t resource_id, uint32_t flags)
{
    return sound_play(reinterpret_cast<const void*>(uintptr_t(resource_id)), SOUND_RESOURCE, flags);
}

bool sound_alias_play(const char* alias, uint32_t flags)
{
    return sound_play(alias, SOUND_ALIAS, flags);
}

void sound_stop()
{
    player().stop();
    sound_theme_stop();
}

bool sound_is_playing()
{
    return player().is_playing();
}

void sound_device_set(const char* device)
{
    player().device_set(device);
}

// ---- Volume ----

int32_t volume_from_mixer(long value, long minimum, long maximum)
{
    if (maximum <= minimum)
        return 0;
    const double scaled = double(value - minimum) * VOLUME_MAXIMUM / double(maximum - minimum);
    return int32_t(std::clamp(std::lround(scaled), 0L, long(VOLUME_MAXIMUM)));
}

long volume_to_mixer(int32_t volume, long minimum, long maximum)
{
    if (maximum <= minimum)
        return minimum;
    const int32_t clamped = std::clamp(volume, 0, VOLUME_MAXIMUM);
    return minimum + std::lround(double(clamped) * double(maximum - minimum) / VOLUME_MAXIMUM);
}

void volume_channels_resolve(int32_t& left, int32_t& right)
{
    if (right == VOLUME_SAME_AS_LEFT)
        right = left;
    left = std::clamp(left, 0, VOLUME_MAXIMUM);
    right = std::clamp(right, 0, VOLUME_MAXIMUM);
}

int32_t volume_average(int32_t left, int32_t right)
{
    return std::clamp(int32_t((int64_t(left) + int64_t(right)) / 2), 0, VOLUME_MAXIMUM);
}

bool wave_out_caps_get(uint32_t device, WaveOutCaps& out)
{
    out = WaveOutCaps();
    std::string name = "default";
    if (device != WAVE_MAPPER && (device > uint32_t(INT32_MAX) || !sound_card_name_get(int(device), name)))
        return false;
    string_wide_to_multibyte(wide_of_native(name.data(), name.size()), out.name, CP_ACP, "?", 0);
    out.formats = WAVE_FORMATS_CLASSIC;
    out.channels = 2;
    const std::string card = mixer_card(device);
    MixerVolume volume;
    if (mixer_volume_get(card, volume))
        out.support = WAVECAPS_VOLUME | (mixer_is_stereo(card) ? WAVECAPS_LRVOLUME : 0);
    return true;
}

uint32_t wave_out_support_get(uint32_t device)
{
    WaveOutCaps caps;
    return wave_out_caps_get(device, caps) ? caps.support : 0;
}

bool wave_out_has_lr_volume(uint32_t device)
{
    return (wave_out_support_get(device) & WAVECAPS_LRVOLUME) != 0;
}

bool volume_get_lr(uint32_t device, int32_t& left, int32_t& right)
{
    MixerVolume volume;
    if (!mixer_volume_get(mixer_card(device), volume))
        return false;
    left = volume_from_mixer(volume.left, volume.minimum, volume.maximum);
    right = volume_from_mixer(volume.right, volume.minimum, volume.maximum);
    return true;
}

int32_t volume_get(uint32_t device)
{
    int32_t left = 0;
    int32_t right = 0;
    if (!volume_get_lr(device, left, right))
        return -1;
    return volume_average(left, right);
}

bool volume_set(uint32_t device, int32_t left, int32_t right)
{
    volume_channels_resolve(left, right);
    MixerVolume volume;
    const std::string card = mixer_card(device);
    if (!mixer_volume_get(card, volume))
        return false;
    return mixer_volume_set(card, volume_to_mixer(left, volume.minimum, volume.maximum),
        volume_to_mixer(right, volume.minimum, volume.maximum));
}
