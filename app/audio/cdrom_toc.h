#pragma once

#include <cstdint>

// The table of contents of a CD in the drive interface's layout (804 bytes): first and last track
// number, then one 8-byte entry per track from the first to the last and one more for the lead-out.
// Addresses are minute, second and frame (75 frames a second) and include the 2-second lead-in.
#pragma pack(push, 1)
struct TRACK_DATA {
    uint8_t Reserved;
    uint8_t Control_Adr; // control nibble in the low four bits (bit 2 set: a data track)
    uint8_t TrackNumber; // 0xAA for the lead-out
    uint8_t Reserved1;
    uint8_t Address[4]; // 0, minute, second, frame
};

struct CDROM_TOC {
    uint8_t Length[2];
    uint8_t FirstTrack;
    uint8_t LastTrack;
    TRACK_DATA TrackData[100];

    // The entry of track t for first <= t <= last + 1 (last + 1 is the lead-out), else null.
    const TRACK_DATA* entry(int32_t t) const
    {
        if (t < FirstTrack || t > LastTrack + 1 || t - FirstTrack >= 100)
            return nullptr;
        return &TrackData[t - FirstTrack];
    }
    // Minutes x 60 + seconds of track t's address (the lead-out for last + 1); -1 without an entry.
    int32_t seconds(int32_t t) const
    {
        const TRACK_DATA* e = entry(t);
        return e ? e->Address[1] * 60 + e->Address[2] : -1;
    }
    // The address of track t in frames; -1 without an entry.
    int32_t frames(int32_t t) const
    {
        const TRACK_DATA* e = entry(t);
        return e ? (e->Address[1] * 60 + e->Address[2]) * 75 + e->Address[3] : -1;
    }
};
#pragma pack(pop)
static_assert(sizeof(CDROM_TOC) == 804, "the table of contents is 804 bytes");
