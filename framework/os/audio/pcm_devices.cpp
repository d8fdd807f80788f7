/*
 * Asks ALSA for its PCM name hints and turns those usable for playback into name and description
 * pairs. Each hint text is an allocated string that is copied and freed at once; the hint array
 * itself is freed after the loop.
 */
#include "framework/os/audio/pcm_devices.h"

#include "framework/os/audio/alsa_quiet.h"

#include <alsa/asoundlib.h>
#include <cstdlib>

namespace {

std::string hint_text(const void* hint, const char* id)
{
    char* value = snd_device_name_get_hint(hint, id);
    if (!value)
        return std::string();
    std::string text = value;
    std::free(value);
    return text;
}

} // namespace

bool pcm_playback_devices_list(std::vector<PcmDeviceHint>& out)
{
    out.clear();
    void** hints = nullptr;
    alsa_messages_silence();
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return false;
    // The array ends with a null entry.
    for (void** hint = hints; *hint; ++hint) {
        PcmDeviceHint device;
        device.name = hint_text(*hint, "NAME");
        const std::string direction = hint_text(*hint, "IOID");
        // A hint without IOID works in both directions, so only an explicit "Input" is left out.
        if (device.name.empty() || direction == "Input")
            continue;
        device.description = hint_text(*hint, "DESC");
        for (char& c : device.description)
            if (c == '\n')
                c = ' ';
        if (device.description.empty())
            device.description = device.name;
        out.push_back(device);
    }
    snd_device_name_free_hint(hints);
    return true;
}
