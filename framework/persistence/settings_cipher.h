#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Blowfish, the published 64-bit block cipher (16 rounds), with a framed whole-buffer mode without
// chaining, a chained mode, and the text form enciphered setting values take in settings.ini.
//
// The settings key is built into the program (a setting of globals.ini may replace it), so the cipher
// keeps stored passwords out of plain sight but protects nothing from anyone who can read the program.
//
// Blocks are two 32-bit halves read and written big-endian, as published. Key words are given as
// 32-bit values; the settings key's bytes become words little-endian (the first key byte is the low
// byte of the first word).
struct BlowfishState {
    uint32_t p[18];
    uint32_t s[4][256];
    uint32_t chain[2]; // the chaining value of the chained mode; zero after keying
};

// False without change when key_bits is below 64, above 448 or not a multiple of 32.
bool blowfish_key_setup(BlowfishState& state, const uint32_t* key_words, int32_t key_bits);
// One 8-byte block; out may be in.
void blowfish_block_encipher(const BlowfishState& state, uint8_t* out, const uint8_t* in);
void blowfish_block_decipher(const BlowfishState& state, uint8_t* out, const uint8_t* in);
// Block by block, each on its own.
void blowfish_ecb_encipher(const BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in);
void blowfish_ecb_decipher(const BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in);
// Chained through the state's chain value, which becomes the last cipher block; in place or not.
void blowfish_cbc_encipher(BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in);
void blowfish_cbc_decipher(BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in);
void blowfish_chain_reset(BlowfishState& state);

// Framed buffer: the data, zero bytes, and the data's length as a 32-bit little-endian trailer, n bytes
// in all with n = (L + 11) rounded down to a multiple of 8. out may be in. Always true.
bool blowfish_buffer_encipher(const BlowfishState& state, const String& in, String& out);
// False without change for a length below 8 or not a multiple of 8; false with out emptied for a
// trailer outside n - 12 .. n - 4.
bool blowfish_buffer_decipher(const BlowfishState& state, const String& in, String& out);
// Chained buffer: the data, zero bytes and one byte counting them (n = (L + 8) rounded down to a
// multiple of 8). The decipher refuses lengths that are not a positive multiple of 8 and, with out
// emptied, a count byte above 8.
bool blowfish_buffer_cbc_encipher(BlowfishState& state, const String& in, String& out);
bool blowfish_buffer_cbc_decipher(BlowfishState& state, const String& in, String& out);

// ---- The settings cipher ----
inline constexpr int32_t SETTINGS_KEY_LENGTH = 56;
// The built-in settings key, the default of the key setting.
const uint8_t* settings_key_default();
// Keys the settings cipher with 56 key bytes; false (the cipher unchanged) for any other length.
bool settings_cipher_setup(const String& key_bytes);
// The settings store's cipher, its chain value zeroed. Keyed with the built-in key until set up.
BlowfishState& settings_cipher_get();

// Text flags of the setting text form.
inline constexpr uint32_t SETTING_TEXT_RAW = 0x1; // the enciphered bytes, no hexadecimal
inline constexpr uint32_t SETTING_TEXT_NO_MARKER = 0x2; // no marker in front
// The marker in front of an enciphered setting text: the byte 0xFF and "0".
inline constexpr char SETTING_CIPHER_MARKER[] = "\xFF"
                                                "0";

// Enciphers the text in place into the setting text form: the marker, then two upper-case hexadecimal
// digits per byte of the framed buffer.
void setting_value_encipher(String& text, uint32_t text_flags);
// The reverse. Without the marker the text is unchanged and the result false. Blanks are ignored;
// a text that is not hexadecimal, or whose bytes are not whole blocks, stays as it stood behind the
// marker (false); a bad trailer empties it (false).
bool setting_value_decipher(String& text, uint32_t text_flags);
