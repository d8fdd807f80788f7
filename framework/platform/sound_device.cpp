#include "framework/platform/sound_device.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/os/audio/pcm_devices.h"
#include "framework/platform/message_digest.h"
#include "framework/platform/path_internal.h"

#include <algorithm>
#include <cstring>

using namespace path_detail;

namespace {

constexpr const char* PRIMARY_DEVICE = "default";
// ALSA's device that discards what it is given: no sound comes out of it and it has no volume.
constexpr const char* DISCARDING_DEVICE = "null";
// A near description differs from the stored one in at most this share (1/n) of its characters.
constexpr int NEAR_DESCRIPTION_SHARE = 4;

String ansi_of_native(const std::string& text)
{
    const String wide = wide_of_native(text.data(), text.size());
    String out;
    string_wide_to_multibyte(wide, out, CP_ACP, "?", 0);
    return out;
}

} // namespace

void sound_device_guid_make(const char* name, uint8_t out[16])
{
    md5_of(name, int32_t(std::strlen(name)), out);
}

int32_t sound_devices_enumerate(std::vector<SoundDevice>& list)
{
    std::vector<PcmDeviceHint> hints;
    if (!pcm_playback_devices_list(hints) || hints.empty())
        return E_NOINTERFACE;
    for (const PcmDeviceHint& hint : hints) {
        if (hint.name == PRIMARY_DEVICE || hint.name == DISCARDING_DEVICE)
            continue;
        SoundDevice& device = list.emplace_back();
        sound_device_guid_make(hint.name.c_str(), device.guid);
        device.description = ansi_of_native(hint.description);
        device.module = ansi_of_native(hint.name);
    }
    return SOUND_DEVICES_OK;
}

int32_t sound_device_entry_choose(const std::vector<String>& entries, const String& value)
{
    if (entries.empty())
        return -1;
    if (value.is_empty())
        return 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == value)
            return int32_t(i);
    int32_t best = -1;
    int best_distance = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int distance
            = text_edit_distance_nocase(entries[i].data(), entries[i].length(), value.data(), value.length());
        // A description that changed a little (another driver version, another port of the same card)
        // differs in at most a quarter of its characters; beyond that it names another device.
        const int near = std::max(entries[i].length(), value.length()) / NEAR_DESCRIPTION_SHARE;
        if (distance <= near && (best < 0 || distance < best_distance)) {
            best_distance = distance;
            best = int32_t(i);
        }
    }
    return best;
}
