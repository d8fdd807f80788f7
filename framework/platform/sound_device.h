#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

// The sound output devices the user can choose from: ALSA's playback devices by their descriptions. A
// device's id is the MD5 digest of its ALSA name, so it stays the same from run to run.

struct SoundDevice {
    uint8_t guid[16] {};
    String description; // ANSI
    String module; // the ALSA device name (ANSI)
};

inline constexpr int32_t SOUND_DEVICES_OK = 0;
inline constexpr int32_t E_NOINTERFACE = int32_t(0x80004002);

// Appends the playback devices in ALSA's order, less "default" (the primary device, which stands for
// no choice); E_NOINTERFACE when ALSA lists nothing.
int32_t sound_devices_enumerate(std::vector<SoundDevice>& list);
void sound_device_guid_make(const char* name, uint8_t out[16]);

// The entry a stored value selects in a list of device descriptions: 0 for an empty value (-1 without
// entries); the entry equal to the value; else the first of the entries nearest to it by edit distance
// (ignoring ASCII case), so a description that changed a little still finds its device. -1 when no
// entry comes that near: the device is absent now (unplugged, or no devices at all).
int32_t sound_device_entry_choose(const std::vector<String>& entries, const String& value);
