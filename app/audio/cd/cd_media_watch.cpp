/*
 * Turns repeated drive readings into a single arrival signal by comparing each reading with the
 * one kept from the previous poll.
 */
#include "app/audio/cd/cd_media_watch.h"

#include "app/audio/cd/cd_drive.h"

void CdMediaWatch::device_set(const String& device)
{
    m_device = device;
    m_known = false;
    m_last = CdDriveState::NoInfo;
}

bool CdMediaWatch::poll()
{
    AspiCdDrive drive;
    // A drive that cannot be opened counts as NoInfo, so a disc found readable once it opens again
    // is reported as an arrival.
    const CdDriveState now = drive.open(m_device) ? drive.drive_status_get() : CdDriveState::NoInfo;
    const bool arrived = m_known && now == CdDriveState::DiscOk && m_last != CdDriveState::DiscOk;
    m_last = now;
    m_known = true;
    return arrived;
}
