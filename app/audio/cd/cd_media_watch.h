#pragma once

#include "app/audio/cd/cd_transport.h"
#include "framework/core/string.h"

#include <cstdint>

// Notices a disc arriving in a drive. The system sends no message for that here, so the ripper window
// asks every CD_MEDIA_POLL_MS while it is open; the first answer only learns the drive's state.
inline constexpr uint32_t CD_MEDIA_POLL_MS = 2000;

class CdMediaWatch {
public:
    void device_set(const String& device);
    // True when the drive holds a readable disc now and did not at the last poll.
    bool poll();

private:
    String m_device;
    CdDriveState m_last = CdDriveState::NoInfo;
    bool m_known = false;
};
