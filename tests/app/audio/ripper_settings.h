#pragma once
// "ripper.ini" as a test wants the ripper window to find it: the simulated drive "/dev/sr0", an encoder,
// a destination folder (UTF-16) and a file-name format; `change` sets anything else before it is written.

#include "app/audio/cd/cd_ripper.h"

#include <functional>

namespace audio_test {

inline bool ripper_settings_write(const String& ini, const String& folder, int32_t encoder,
    const char16_t* format, const std::function<void(CdRipper&)>& change = {})
{
    CdRipperHost quiet;
    CdRipper settings(quiet);
    settings.device = "/dev/sr0";
    settings.encoder = encoder;
    settings.destination_folder = folder;
    settings.filename_format = format;
    if (change)
        change(settings);
    return settings.settings_exchange(false, ini);
}

} // namespace audio_test
