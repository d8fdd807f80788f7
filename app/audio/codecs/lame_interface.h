#pragma once

#include <cstdint>

// The encoder interface that LameEncoder drives: the configuration record and the be* entry points of
// the classic LAME encoder library, implemented here over libmp3lame and linked in. The record keeps its
// published layout (331 bytes, packed, little-endian). Streams are opaque handles; after beCloseStream a
// stream's final Info/VBR frame stays available to beWriteInfoTag until it is written (a few streams
// at most are kept; older ones are dropped). All entry points are safe to call from several threads.

inline constexpr uint32_t BE_CONFIG_LAME = 256;
inline constexpr uint32_t BE_ERR_SUCCESSFUL = 0;
inline constexpr uint32_t BE_ERR_INVALID_FORMAT = 1;
inline constexpr uint32_t BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
inline constexpr uint32_t BE_ERR_NO_MORE_HANDLES = 3;
inline constexpr uint32_t BE_ERR_INVALID_HANDLE = 4;
inline constexpr uint32_t BE_ERR_BUFFER_TOO_SMALL = 5;

#pragma pack(push, 1)
struct BE_CONFIG {
    uint32_t dwConfig;
    uint32_t dwStructVersion;
    uint32_t dwStructSize;
    uint32_t dwSampleRate;
    uint32_t dwReSampleRate;
    int32_t nMode; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    uint32_t dwBitrate;
    uint32_t dwMaxBitrate;
    int32_t nPreset;
    uint32_t dwMpegVersion;
    uint32_t dwPsyModel;
    uint32_t dwEmphasis;
    uint32_t bPrivate;
    uint32_t bCRC;
    uint32_t bCopyright;
    uint32_t bOriginal;
    uint32_t bWriteVBRHeader;
    uint32_t bEnableVBR;
    int32_t nVBRQuality;
    uint32_t dwVbrAbr_bps;
    int32_t nVbrMethod;
    uint32_t bNoRes;
    uint32_t bStrictIso;
    uint16_t nQuality; // the quality in the low byte, its complement in the high byte
    uint8_t btReserved[237];
};

struct BE_VERSION {
    uint8_t byDLLMajorVersion;
    uint8_t byDLLMinorVersion;
    uint8_t byMajorVersion;
    uint8_t byMinorVersion;
    uint8_t byDay;
    uint8_t byMonth;
    uint16_t wYear;
    char zHomepage[129];
    uint8_t byAlphaLevel;
    uint8_t byBetaLevel;
    uint8_t byMMXEnabled;
    uint8_t btReserved[125];
};
#pragma pack(pop)
static_assert(sizeof(BE_CONFIG) == 331, "the configuration record is 331 bytes");

using HBE_STREAM = uintptr_t;
using BE_ERR = uint32_t;

// samples: PCM samples (all channels) per beEncodeChunk call; buffer_size: bytes of MP3 buffer needed.
BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samples, uint32_t* buffer_size, HBE_STREAM* stream);
// samples: interleaved 16-bit samples in pcm (of all channels); written: MP3 bytes put into out.
BE_ERR beEncodeChunk(
    HBE_STREAM stream, uint32_t samples, const int16_t* pcm, uint8_t* out, uint32_t* written);
BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* out, uint32_t* written);
BE_ERR beCloseStream(HBE_STREAM stream);
// Writes the closed stream's Info/VBR frame over the first frame of the file at path (the system's own
// bytes, UTF-8 here). beWriteVBRHeader writes the most recently closed stream's.
BE_ERR beWriteInfoTag(HBE_STREAM stream, const char* path);
BE_ERR beWriteVBRHeader(const char* path);
void beVersion(BE_VERSION* version);
