#pragma once

#include <string>
#include <vector>

// The PCM playback devices ALSA knows (its name hints): name ("default", "sysdefault:CARD=PCH") and the
// description, its lines joined by a blank.
struct PcmDeviceHint {
    std::string name;
    std::string description;
};

// False when ALSA gives no hints at all.
bool pcm_playback_devices_list(std::vector<PcmDeviceHint>& out);
