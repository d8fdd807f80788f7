/*
 * Implements Blowfish with its key schedule, two framed buffer forms on top of it, and the text
 * form in which setting values are stored. setting_value_encipher frames the text, enciphers it
 * block by block, turns it into hexadecimal and puts the marker in front; setting_value_decipher
 * undoes those steps in reverse and stops at the first that fails. Both work on one process-wide
 * keyed state. settings_cipher_setup rekeys that state in place, so it has to run before texts
 * written under another key are read.
 */
#include "framework/persistence/settings_cipher.h"

#include "framework/persistence/blowfish_tables.h"

#include <cstring>
#include <utility>

namespace {

inline uint32_t load_be(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void store_be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline uint32_t round_f(const BlowfishState& state, uint32_t x)
{
    return ((state.s[0][x >> 24] + state.s[1][(x >> 16) & 0xFF]) ^ state.s[2][(x >> 8) & 0xFF])
        + state.s[3][x & 0xFF];
}

// The loop swaps after each round, the last one included, so the extra swap behind it takes that
// one back before p[16] and p[17] go in. Dropped here alone, decipher_halves would no longer undo
// the result.
void encipher_halves(const BlowfishState& state, uint32_t& left, uint32_t& right)
{
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= state.p[i];
        r ^= round_f(state, l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= state.p[16];
    l ^= state.p[17];
    left = l;
    right = r;
}

// The same network with the subkeys taken backwards, p[17] down to p[0], which is all a Feistel
// cipher needs to be inverted; round_f runs forwards here too.
void decipher_halves(const BlowfishState& state, uint32_t& left, uint32_t& right)
{
    uint32_t l = left, r = right;
    for (int i = 17; i > 1; --i) {
        l ^= state.p[i];
        r ^= round_f(state, l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= state.p[1];
    l ^= state.p[0];
    left = l;
    right = r;
}

const uint8_t* bytes_of(const String& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The built-in key: any fixed 56 bytes serve, as long as every reader and writer of the settings uses
// the same ones.
constexpr char DEFAULT_KEY[] = "Corvane keeps settings out of sight; this locks nothing.";
static_assert(sizeof(DEFAULT_KEY) - 1 == SETTINGS_KEY_LENGTH);

struct SettingsCipher {
    uint8_t key[SETTINGS_KEY_LENGTH];
    BlowfishState state;
    SettingsCipher()
    {
        std::memcpy(key, DEFAULT_KEY, SETTINGS_KEY_LENGTH);
        key_apply();
    }
    void key_apply()
    {
        // Built by shifts, so the words come out alike whatever the machine's byte order. The
        // length passed on is a constant 448 bits, the largest accepted, so the result needs no
        // check.
        uint32_t words[SETTINGS_KEY_LENGTH / 4];
        for (int i = 0; i < SETTINGS_KEY_LENGTH / 4; ++i)
            words[i] = uint32_t(key[4 * i]) | uint32_t(key[4 * i + 1]) << 8 | uint32_t(key[4 * i + 2]) << 16
                | uint32_t(key[4 * i + 3]) << 24;
        blowfish_key_setup(state, words, SETTINGS_KEY_LENGTH * 8);
    }
};

SettingsCipher& settings_cipher()
{
    static SettingsCipher cipher;
    return cipher;
}

} // namespace

bool blowfish_key_setup(BlowfishState& state, const uint32_t* key_words, int32_t key_bits)
{
    if (key_bits < 64 || key_bits > 448 || key_bits % 32 != 0)
        return false;
    const int32_t words = key_bits / 32;
    std::memcpy(state.p, BLOWFISH_P_INIT, sizeof state.p);
    std::memcpy(state.s, BLOWFISH_S_INIT, sizeof state.s);
    // Keys shorter than 18 words wrap around: with the 14 words of the settings key, p[14] to
    // p[17] are mixed with words 0 to 3 again.
    for (int i = 0; i < 18; ++i)
        state.p[i] ^= key_words[i % words];
    // l and r carry over from call to call through p and then the four boxes, and each call
    // already uses the entries replaced before it. These 9 + 4 * 128 = 521 encipherments depend on
    // their order; filling a copy instead would give another schedule.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        encipher_halves(state, l, r);
        state.p[i] = l;
        state.p[i + 1] = r;
    }
    for (auto& box : state.s)
        for (int i = 0; i < 256; i += 2) {
            encipher_halves(state, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    blowfish_chain_reset(state);
    return true;
}

void blowfish_block_encipher(const BlowfishState& state, uint8_t* out, const uint8_t* in)
{
    uint32_t l = load_be(in), r = load_be(in + 4);
    encipher_halves(state, l, r);
    store_be(out, l);
    store_be(out + 4, r);
}

void blowfish_block_decipher(const BlowfishState& state, uint8_t* out, const uint8_t* in)
{
    uint32_t l = load_be(in), r = load_be(in + 4);
    decipher_halves(state, l, r);
    store_be(out, l);
    store_be(out + 4, r);
}

void blowfish_ecb_encipher(const BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in)
{
    for (int32_t i = 0; i < blocks; ++i)
        blowfish_block_encipher(state, out + 8 * i, in + 8 * i);
}

void blowfish_ecb_decipher(const BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in)
{
    for (int32_t i = 0; i < blocks; ++i)
        blowfish_block_decipher(state, out + 8 * i, in + 8 * i);
}

void blowfish_cbc_encipher(BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in)
{
    for (int32_t i = 0; i < blocks; ++i) {
        uint32_t l = load_be(in + 8 * i) ^ state.chain[0];
        uint32_t r = load_be(in + 8 * i + 4) ^ state.chain[1];
        encipher_halves(state, l, r);
        store_be(out + 8 * i, l);
        store_be(out + 8 * i + 4, r);
        state.chain[0] = l;
        state.chain[1] = r;
    }
}

void blowfish_cbc_decipher(BlowfishState& state, int32_t blocks, uint8_t* out, const uint8_t* in)
{
    for (int32_t i = 0; i < blocks; ++i) {
        // The cipher halves are set aside before anything is stored: they become the next chaining
        // value, and out may overwrite in.
        const uint32_t cl = load_be(in + 8 * i), cr = load_be(in + 8 * i + 4);
        uint32_t l = cl, r = cr;
        decipher_halves(state, l, r);
        store_be(out + 8 * i, l ^ state.chain[0]);
        store_be(out + 8 * i + 4, r ^ state.chain[1]);
        state.chain[0] = cl;
        state.chain[1] = cr;
    }
}

void blowfish_chain_reset(BlowfishState& state)
{
    state.chain[0] = state.chain[1] = 0;
}

bool blowfish_buffer_encipher(const BlowfishState& state, const String& in, String& out)
{
    const int32_t length = in.length();
    // Makes room for the 4-byte length: 4 bytes of data give n = 8, 5 give 16, and empty data
    // still fills one block. Framing in a separate string leaves in intact until out.take.
    const int32_t n = (length + 11) & ~7;
    String framed;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(framed.set_length(n));
    std::memcpy(bytes, in.data(), size_t(length));
    std::memset(bytes + length, 0, size_t(n - length));
    for (int k = 0; k < 4; ++k)
        bytes[n - 4 + k] = uint8_t(uint32_t(length) >> (8 * k));
    blowfish_ecb_encipher(state, n / 8, bytes, bytes);
    out.take(framed);
    return true;
}

bool blowfish_buffer_decipher(const BlowfishState& state, const String& in, String& out)
{
    const int32_t n = in.length();
    if (n < 8 || n % 8 != 0)
        return false;
    String plain;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(plain.set_length(n));
    blowfish_ecb_decipher(state, n / 8, bytes, bytes_of(in));
    const uint32_t trailer = uint32_t(bytes[n - 4]) | uint32_t(bytes[n - 3]) << 8
        | uint32_t(bytes[n - 2]) << 16 | uint32_t(bytes[n - 1]) << 24;
    // Widened to 64 bits so that n - 12 may fall below zero for n = 8 and a trailer of 2^31 or
    // more stays a large number instead of turning negative. With n = 16, lengths 4 to 12 pass.
    const int64_t t = int64_t(trailer);
    if (t < int64_t(n) - 12 || t > int64_t(n) - 4) {
        out.empty();
        return false;
    }
    plain.set_length(int32_t(t));
    out.take(plain);
    return true;
}

bool blowfish_buffer_cbc_encipher(BlowfishState& state, const String& in, String& out)
{
    const int32_t length = in.length();
    // One byte is reserved for the count, so 7 bytes of data fit one block and 8 need two. Five
    // bytes give two zeros and a final 2.
    const int32_t n = (length + 8) & ~7;
    String framed;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(framed.set_length(n));
    std::memcpy(bytes, in.data(), size_t(length));
    std::memset(bytes + length, 0, size_t(n - length));
    bytes[n - 1] = uint8_t(n - length - 1);
    blowfish_cbc_encipher(state, n / 8, bytes, bytes);
    out.take(framed);
    return true;
}

bool blowfish_buffer_cbc_decipher(BlowfishState& state, const String& in, String& out)
{
    const int32_t n = in.length();
    if (n < 8 || n % 8 != 0)
        return false;
    String plain;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(plain.set_length(n));
    blowfish_cbc_decipher(state, n / 8, bytes, bytes_of(in));
    const int32_t padding = bytes[n - 1];
    // The second test refuses a count of 8 in a single block, which would ask for a length of -1.
    if (padding > 8 || padding + 1 > n) {
        out.empty();
        return false;
    }
    plain.set_length(n - 1 - padding);
    out.take(plain);
    return true;
}

const uint8_t* settings_key_default()
{
    return reinterpret_cast<const uint8_t*>(DEFAULT_KEY);
}

bool settings_cipher_setup(const String& key_bytes)
{
    if (key_bytes.length() != SETTINGS_KEY_LENGTH)
        return false;
    SettingsCipher& cipher = settings_cipher();
    std::memcpy(cipher.key, key_bytes.data(), SETTINGS_KEY_LENGTH);
    cipher.key_apply();
    return true;
}

BlowfishState& settings_cipher_get()
{
    BlowfishState& state = settings_cipher().state;
    blowfish_chain_reset(state);
    return state;
}

void setting_value_encipher(String& text, uint32_t text_flags)
{
    // Without chaining, equal text gives equal output under one key; setting_write depends on that
    // when it compares with the stored text. A 5-byte value becomes 16 bytes, 32 digits and, with
    // the marker, 34 characters.
    blowfish_buffer_encipher(settings_cipher_get(), text, text);
    if (!(text_flags & SETTING_TEXT_RAW))
        text.to_hex(nullptr);
    if (!(text_flags & SETTING_TEXT_NO_MARKER)) {
        String marked(SETTING_CIPHER_MARKER);
        marked.append(text);
        text.take(marked);
    }
}

bool setting_value_decipher(String& text, uint32_t text_flags)
{
    if (!(text_flags & SETTING_TEXT_NO_MARKER)) {
        if (text.length() < 2 || std::memcmp(text.data(), SETTING_CIPHER_MARKER, 2) != 0)
            return false;
        text = text.mid(2, text.length() - 2);
    }
    // Taken after the marker is cut off: this is what is put back when the digits yield something
    // other than whole blocks.
    const String received(text);
    if (!(text_flags & SETTING_TEXT_RAW)) {
        String bytes(text);
        if (bytes.from_hex(" \t\r\n") < 0)
            return false;
        text.take(bytes);
    }
    if (text.length() < 8 || text.length() % 8 != 0) {
        text = received;
        return false;
    }
    // Unsuitable lengths were turned away above, so the failure left here is a bad trailer.
    return blowfish_buffer_decipher(settings_cipher_get(), text, text);
}
