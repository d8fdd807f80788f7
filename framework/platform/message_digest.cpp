#include "framework/platform/message_digest.h"

#include <cstring>

#include "framework/platform/codecs/transfer_encoding.h"

namespace {

constexpr char HEX_LOWER[] = "0123456789abcdef";

constexpr uint32_t MD5_SINE[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr uint8_t MD5_SHIFT[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

uint32_t rotate_left(uint32_t value, int count)
{
    return value << count | value >> (32 - count);
}

String hex_of(const uint8_t* bytes, int32_t length)
{
    String out;
    char* p = out.set_length(length * 2);
    for (int32_t i = 0; i < length; ++i) {
        p[2 * i] = HEX_LOWER[bytes[i] >> 4];
        p[2 * i + 1] = HEX_LOWER[bytes[i] & 0xF];
    }
    return out;
}

} // namespace

// ---- MessageDigest ----

void MessageDigest::digest_of(const void* bytes, int32_t length, uint8_t* out)
{
    update(bytes, length);
    final(out);
    reset();
}

String MessageDigest::digest_of(const String& data)
{
    uint8_t digest[64];
    digest_of(data.data(), data.length(), digest);
    String out;
    out.assign_bytes(digest, size());
    return out;
}

String MessageDigest::hex_digest_of(const void* bytes, int32_t length)
{
    uint8_t digest[64];
    digest_of(bytes, length, digest);
    return hex_of(digest, size());
}

String MessageDigest::hex_digest_of(const String& data)
{
    return hex_digest_of(data.data(), data.length());
}

// ---- MD5 ----

void MD5_Digest::reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_count = 0;
}

void MD5_Digest::block(const uint8_t* bytes)
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16
            | uint32_t(bytes[4 * i + 3]) << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = 7 * i % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotate_left(a + f + MD5_SINE[i] + words[g], MD5_SHIFT[i]);
        a = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5_Digest::update(const void* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    int32_t held = int32_t(m_count % 64);
    m_count += uint64_t(length);
    if (held > 0) {
        const int32_t take = length < 64 - held ? length : 64 - held;
        std::memcpy(m_buffer + held, p, size_t(take));
        p += take;
        length -= take;
        held += take;
        if (held < 64)
            return;
        block(m_buffer);
    }
    for (; length >= 64; p += 64, length -= 64)
        block(p);
    if (length > 0)
        std::memcpy(m_buffer, p, size_t(length));
}

void MD5_Digest::final(uint8_t* out)
{
    const uint64_t bits = m_count * 8;
    static const uint8_t padding[64] = {0x80};
    const int32_t held = int32_t(m_count % 64);
    update(padding, held < 56 ? 56 - held : 120 - held);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (8 * i));
    update(length, 8);
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = uint8_t(m_state[i] >> (8 * k));
    }
}

void md5_of(const void* bytes, int32_t length, uint8_t* out)
{
    MD5_Digest digest;
    digest.digest_of(bytes, length, out);
}

void md5_hex_digest(const void* bytes, int32_t length, char* out)
{
    MD5_Digest digest;
    const String hex = digest.hex_digest_of(bytes, length);
    std::memcpy(out, hex.data(), 32);
    out[32] = 0;
}

void md5_hex_string(String& out, const String& data)
{
    MD5_Digest digest;
    out = digest.hex_digest_of(data);
}

// ---- SHA-1 ----

void SHA1_Digest::reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_state[4] = 0xc3d2e1f0;
    m_count = 0;
}

void SHA1_Digest::block(const uint8_t* bytes)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 | uint32_t(bytes[4 * i + 2]) << 8
            | uint32_t(bytes[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = rotate_left(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    auto round = [&](uint32_t f, uint32_t k, uint32_t word) {
        const uint32_t next = rotate_left(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = rotate_left(b, 30);
        b = a;
        a = next;
    };
    for (int i = 0; i < 20; ++i)
        round((b & c) | (~b & d), 0x5a827999, w[i]);
    for (int i = 20; i < 40; ++i)
        round(b ^ c ^ d, 0x6ed9eba1, w[i]);
    for (int i = 40; i < 60; ++i)
        round((b & c) | (b & d) | (c & d), 0x8f1bbcdc, w[i]);
    for (int i = 60; i < 80; ++i)
        round(b ^ c ^ d, 0xca62c1d6, w[i]);
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void SHA1_Digest::update(const void* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    int32_t held = int32_t(m_count % 64);
    m_count += uint64_t(length);
    if (held > 0) {
        const int32_t take = length < 64 - held ? length : 64 - held;
        std::memcpy(m_buffer + held, p, size_t(take));
        p += take;
        length -= take;
        held += take;
        if (held < 64)
            return;
        block(m_buffer);
    }
    for (; length >= 64; p += 64, length -= 64)
        block(p);
    if (length > 0)
        std::memcpy(m_buffer, p, size_t(length));
}

void SHA1_Digest::final(uint8_t* out)
{
    const uint64_t bits = m_count * 8;
    static const uint8_t padding[64] = {0x80};
    const int32_t held = int32_t(m_count % 64);
    update(padding, held < 56 ? 56 - held : 120 - held);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (56 - 8 * i));
    update(length, 8);
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = uint8_t(m_state[i] >> (24 - 8 * k));
    }
}

// ---- HMAC and the challenge-response answer ----

String hmac_hex(MessageDigest& digest, const String& key, const String& message)
{
    constexpr int32_t BLOCK = 64;
    uint8_t padded[BLOCK] = {};
    digest.reset();
    if (key.length() > BLOCK)
        digest.digest_of(key.data(), key.length(), padded);
    else if (key.length() > 0)
        std::memcpy(padded, key.data(), size_t(key.length()));
    uint8_t pad[BLOCK];
    for (int32_t i = 0; i < BLOCK; ++i)
        pad[i] = uint8_t(padded[i] ^ 0x36);
    uint8_t inner[64];
    digest.update(pad, BLOCK);
    digest.update(message.data(), message.length());
    digest.final(inner);
    digest.reset();
    for (int32_t i = 0; i < BLOCK; ++i)
        pad[i] = uint8_t(padded[i] ^ 0x5c);
    digest.update(pad, BLOCK);
    digest.update(inner, digest.size());
    uint8_t outer[64];
    digest.final(outer);
    digest.reset();
    return hex_of(outer, digest.size());
}

bool cram_response(const String& challenge, const char* user, const String& password, String& out,
    MessageDigest& digest)
{
    String decoded = challenge;
    base64_decode_in_place(decoded);
    const String h = hmac_hex(digest, password, decoded);
    out = user ? user : "";
    out.append_bytes(" ", 1);
    out.append(h);
    base64_encode_in_place(out, Base64Lines::Unbroken);
    return true;
}

bool cram_md5_response(const String& challenge, const char* user, const String& password, String& out)
{
    MD5_Digest digest;
    return cram_response(challenge, user, password, out, digest);
}

bool cram_sha1_response(const String& challenge, const char* user, const String& password, String& out)
{
    SHA1_Digest digest;
    return cram_response(challenge, user, password, out, digest);
}
