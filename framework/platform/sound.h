#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

// Short sounds and the playback volume. WAVE sounds (files or images in memory) play on the ALSA
// "default" device; system sounds by alias come from the user's sound theme (libcanberra). Only one
// sound plays at a time: a new one stops the one before, unless SOUND_NO_STOP asks otherwise.
//
// The device for sounds and volume can be changed (sound_device_set): tests use ALSA's "null".

inline constexpr int SOUND_FILE = 0; // sound: const char*, narrow path form
inline constexpr int SOUND_FILE_WIDE = 1; // sound: const char16_t*
inline constexpr int SOUND_RESOURCE = 2; // the program has no WAVE resources here: always false
inline constexpr int SOUND_MEMORY = 3; // sound: a RIFF WAVE image, its length read from its header
inline constexpr int SOUND_ALIAS = 4; // sound: const char*, ANSI

inline constexpr uint32_t SOUND_WAIT = 0x1;
inline constexpr uint32_t SOUND_LOOP = 0x2; // always asynchronous
inline constexpr uint32_t SOUND_NO_STOP = 0x4; // false when a sound is already playing
inline constexpr uint32_t SOUND_DEFAULT = 0x8; // the default sound when this one cannot be found

// A null sound stops what plays. Any other kind: false.
bool sound_play(const void* sound, int kind, uint32_t flags);
bool sound_file_play(const String& path, uint32_t flags);
bool sound_resource_play(uint32_t resource_id, uint32_t flags);
bool sound_alias_play(const char* alias, uint32_t flags);
// Stops the sound that plays and waits until it has stopped.
void sound_stop();
bool sound_is_playing();

// A RIFF WAVE image of PCM frames (little-endian, interleaved) in out.
void wave_image_build(uint32_t rate, uint16_t channels, uint16_t bits, const void* frames,
    uint32_t frame_bytes, std::vector<uint8_t>& out);

// The ALSA device sounds play on ("default" until changed).
void sound_device_set(const char* device);

// The theme sound that stands for a system alias (".Default", "SystemAsterisk", ...); any other alias
// is taken as a theme name itself.
const char* sound_alias_theme_name(const char* alias);

// ---- Volume: 0..65535 per channel ----

inline constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFF; // the default device; n is the ALSA card n
inline constexpr int32_t VOLUME_SAME_AS_LEFT = int32_t(0x80000000);

// What a device offers: its name (ANSI); ALSA converts every sample format and rate, so all the
// classic formats are listed. The ids and the driver version have no counterpart and stay 0.
inline constexpr uint32_t WAVECAPS_VOLUME = 0x4;
inline constexpr uint32_t WAVECAPS_LRVOLUME = 0x8;
inline constexpr uint32_t WAVE_FORMATS_CLASSIC = 0xFFF;
struct WaveOutCaps {
    uint16_t manufacturer_id = 0;
    uint16_t product_id = 0;
    uint32_t driver_version = 0;
    uint8_t driver_major = 0;
    String name;
    uint32_t formats = 0;
    uint16_t channels = 0;
    uint32_t support = 0;
};
// False, with the record cleared, for a device that does not exist.
bool wave_out_caps_get(uint32_t device, WaveOutCaps& out);
uint32_t wave_out_support_get(uint32_t device); // 0 for an unknown device
bool wave_out_has_lr_volume(uint32_t device);

bool volume_get_lr(uint32_t device, int32_t& left, int32_t& right);
// The average of left and right, or -1 when the volume cannot be read.
int32_t volume_get(uint32_t device);
bool volume_set(uint32_t device, int32_t left, int32_t right);

// The arithmetic: a mixer value in [minimum, maximum] as 0..65535 and back, rounded and clamped.
int32_t volume_from_mixer(long value, long minimum, long maximum);
long volume_to_mixer(int32_t volume, long minimum, long maximum);
// Clamps both channels to 0..65535; a right of VOLUME_SAME_AS_LEFT takes the left value.
void volume_channels_resolve(int32_t& left, int32_t& right);
int32_t volume_average(int32_t left, int32_t right);
