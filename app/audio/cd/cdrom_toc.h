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

    // ---- Tracks as the ripper sees them (sector addresses exclude the 150-frame lead-in) ----
    static bool is_data_entry(const TRACK_DATA& e) { return (e.Control_Adr & 0x04) != 0; }
    bool is_lead_out(int32_t t) const { return t == LastTrack + 1; }
    bool is_audio(int32_t t) const
    {
        const TRACK_DATA* e = entry(t);
        return e && !is_data_entry(*e);
    }
    // An audio track directly followed by a data track (not the lead-out): the session gap lies between.
    bool is_audio_before_data(int32_t t) const
    {
        const TRACK_DATA* next = entry(t + 1);
        return is_audio(t) && next && is_data_entry(*next) && !is_lead_out(t + 1);
    }
    // The first sector of track t; -1 without an entry.
    int32_t start(int32_t t) const
    {
        const int32_t f = frames(t);
        return f < 0 ? -1 : f - 150;
    }
    // The last sector of track t; -1 when nothing follows it. An audio track before a data track ends
    // 11,250 sectors before the data track's start, where the second session's lead-in and gap lie.
    int32_t end(int32_t t) const
    {
        const int32_t next = start(t + 1);
        if (!entry(t + 1) || !entry(t))
            return -1;
        return is_audio_before_data(t) ? next - 11251 : next - 1;
    }
    int32_t length_seconds(int32_t t) const { return (end(t) - start(t)) / 75; }
    static int32_t entry_seconds(const TRACK_DATA& e) { return e.Address[1] * 60 + e.Address[2]; }
    static int32_t entry_frames(const TRACK_DATA& e) { return entry_seconds(e) * 75 + e.Address[3]; }
    // Seconds from track 1 to the lead-out; 0 when track 1 has no entry.
    int32_t disc_seconds() const
    {
        if (!entry(1))
            return 0;
        return seconds(LastTrack + 1) - seconds(1);
    }
    static void address_set(TRACK_DATA& e, int32_t f)
    {
        e.Address[0] = 0;
        e.Address[1] = uint8_t(f / 4500 % 60);
        e.Address[2] = uint8_t(f / 75 % 60);
        e.Address[3] = uint8_t(f % 75);
    }
    // No tracks: first and last track 0xFF.
    void empty_set()
    {
        *this = CDROM_TOC {};
        FirstTrack = LastTrack = 0xFF;
    }
};
#pragma pack(pop)
static_assert(sizeof(CDROM_TOC) == 804, "the table of contents is 804 bytes");
