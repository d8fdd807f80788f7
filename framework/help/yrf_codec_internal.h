#pragma once

#include "framework/core/string.h"

#include <cstdint>

class Var;

// Byte codecs that pictures in markup use, and colour values. Pictures in Base64 or the seven-bit
// packing go through the platform's transfer encodings (framework/platform/codecs/transfer_encoding.h).

// Output bound of every inflation: a compressed picture may not grow past this.
inline constexpr int32_t YRF_INFLATE_LIMIT = 64 * 1024 * 1024;

// Inflates a zlib stream in place; false (text unchanged) when it is not a complete zlib stream or would
// inflate to more than limit bytes.
bool yrf_inflate(String& text, int32_t limit = YRF_INFLATE_LIMIT);
// Width and height in pixels of device-independent bitmap bytes, with or without the 14-byte file
// header, with an information header of 40 (or more) or 12 bytes; false when the bytes hold none.
bool yrf_dib_size(const String& bytes, int32_t& width, int32_t& height);
// A colour value: an integer or real in 0..0xFFFFFF is the colour, any other number -1; a text is read
// as a colour text (empty or unreadable: -1); null or any other kind gives the default.
int32_t yrf_color_from_var(const Var* value, int32_t default_color);
// A colour text: "#RRGGBB", "R,G,B", a decimal or 0x number, or a basic colour name; -1 when it is none.
int32_t yrf_color_parse(const String& text);
