/*
 * Feeds data through 64-byte block functions for MD5, MD4 and SHA-1, and builds HMAC values and
 * login answers on top of them. update cuts the input into blocks and keeps an unfinished rest in
 * m_buffer, block folds one block into m_state, and final adds the padding and writes the state
 * out as bytes. The digest_of and hex_digest_of helpers run update, final and reset in that order,
 * so the object can take new data afterwards. After a call of final alone, reset has to come
 * before the next message.
 */
#include "framework/platform/message_digest.h"

#include "framework/platform/codecs/transfer_encoding.h"

#include <cstring>

namespace {

constexpr char HEX_LOWER[] = "0123456789abcdef";

constexpr uint32_t MD5_SINE[64] = {
    0xd76aa478,
    0xe8c7b756,
    0x242070db,
    0xc1bdceee,
    0xf57c0faf,
    0x4787c62a,
    0xa8304613,
    0xfd469501,
    0x698098d8,
    0x8b44f7af,
    0xffff5bb1,
    0x895cd7be,
    0x6b901122,
    0xfd987193,
    0xa679438e,
    0x49b40821,
    0xf61e2562,
    0xc040b340,
    0x265e5a51,
    0xe9b6c7aa,
    0xd62f105d,
    0x02441453,
    0xd8a1e681,
    0xe7d3fbc8,
    0x21e1cde6,
    0xc33707d6,
    0xf4d50d87,
    0x455a14ed,
    0xa9e3e905,
    0xfcefa3f8,
    0x676f02d9,
    0x8d2a4c8a,
    0xfffa3942,
    0x8771f681,
    0x6d9d6122,
    0xfde5380c,
    0xa4beea44,
    0x4bdecfa9,
    0xf6bb4b60,
    0xbebfbc70,
    0x289b7ec6,
    0xeaa127fa,
    0xd4ef3085,
    0x04881d05,
    0xd9d4d039,
    0xe6db99e5,
    0x1fa27cf8,
    0xc4ac5665,
    0xf4292244,
    0x432aff97,
    0xab9423a7,
    0xfc93a039,
    0x655b59c3,
    0x8f0ccc92,
    0xffeff47d,
    0x85845dd1,
    0x6fa87e4f,
    0xfe2ce6e0,
    0xa3014314,
    0x4e0811a1,
    0xf7537e82,
    0xbd3af235,
    0x2ad7d2bb,
    0xeb86d391,
};
constexpr uint8_t MD5_SHIFT[64] = {
    7,
    12,
    17,
    22,
    7,
    12,
    17,
    22,
    7,
    12,
    17,
    22,
    7,
    12,
    17,
    22,
    5,
    9,
    14,
    20,
    5,
    9,
    14,
    20,
    5,
    9,
    14,
    20,
    5,
    9,
    14,
    20,
    4,
    11,
    16,
    23,
    4,
    11,
    16,
    23,
    4,
    11,
    16,
    23,
    4,
    11,
    16,
    23,
    6,
    10,
    15,
    21,
    6,
    10,
    15,
    21,
    6,
    10,
    15,
    21,
    6,
    10,
    15,
    21,
};

// The sixteen little-endian words of a block (MD5 and MD4).
void words_little_endian(const uint8_t* bytes, uint32_t* words)
{
    // Putting the words together from single bytes makes the result independent of the host's byte
    // order: 78 56 34 12 gives 0x12345678. The cast comes before the shift because a byte promoted
    // to int could overflow at << 24.
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16
            | uint32_t(bytes[4 * i + 3]) << 24;
}

uint32_t rotate_left(uint32_t value, int count)
{
    // count has to stay within 1 to 31, as 0 would shift a 32-bit value right by 32, which is
    // undefined. The steps in this file use 1 to 30.
    return value << count | value >> (32 - count);
}

String hex_of(const uint8_t* bytes, int32_t length)
{
    String out;
    char* p = out.set_length(length * 2);
    for (int32_t i = 0; i < length; ++i) {
        // The high half comes first: 0xAF becomes 'a' and then 'f'.
        p[2 * i] = HEX_LOWER[bytes[i] >> 4];
        p[2 * i + 1] = HEX_LOWER[bytes[i] & 0xF];
    }
    return out;
}

} // namespace

// ---- MessageDigest ----

void MessageDigest::digest_of(const void* bytes, int32_t length, uint8_t* out)
{
    // There is no reset before this, so bytes added earlier with update become part of the digest.
    update(bytes, length);
    final(out);
    reset();
}

String MessageDigest::digest_of(const String& data)
{
    // The digests here write 16 or 20 bytes, so 64 leave room; size() tells how many of them to
    // take.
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
    // A count of 0 also drops a half-filled block, because update works out the fill of m_buffer
    // from m_count.
    m_count = 0;
}

void MD5_Digest::block(const uint8_t* bytes)
{
    uint32_t x[16];
    words_little_endian(bytes, x);
    // The steps work on copies, since the old state is still needed at the end, when the results
    // are added to it.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // The 64 steps unrolled: step i uses word g(i), constant MD5_SINE[i] and shift MD5_SHIFT[i].
#define MD5_STEP(f, w, x1, y, z, i, g) w = x1 + rotate_left(w + (f) + MD5_SINE[i] + x[g], MD5_SHIFT[i])
// A bitwise choice: q where the bit of p is 1, r where it is 0. MD5_G is the same choice with r
// selecting between p and q.
#define MD5_F(p, q, r) ((r) ^ ((p) & ((q) ^ (r))))
#define MD5_G(p, q, r) ((q) ^ ((r) & ((p) ^ (q))))
#define MD5_H(p, q, r) ((p) ^ (q) ^ (r))
#define MD5_I(p, q, r) ((q) ^ ((p) | ~(r)))
// The variable written moves from a to d, c and b, so after four steps each name has its first
// role again and the next group can pass the same names.
#define MD5_FOUR(F, i, g0, g1, g2, g3)                                                                       \
    MD5_STEP(F(b, c, d), a, b, c, d, (i), (g0));                                                             \
    MD5_STEP(F(a, b, c), d, a, b, c, (i) + 1, (g1));                                                         \
    MD5_STEP(F(d, a, b), c, d, a, b, (i) + 2, (g2));                                                         \
    MD5_STEP(F(c, d, a), b, c, d, a, (i) + 3, (g3));
    // The word index follows i, 5i + 1, 3i + 5 and 7i, modulo 16, in the four rounds: step 17
    // takes (5 * 17 + 1) % 16 = 6.
    MD5_FOUR(MD5_F, 0, 0, 1, 2, 3)
    MD5_FOUR(MD5_F, 4, 4, 5, 6, 7)
    MD5_FOUR(MD5_F, 8, 8, 9, 10, 11)
    MD5_FOUR(MD5_F, 12, 12, 13, 14, 15)
    MD5_FOUR(MD5_G, 16, 1, 6, 11, 0)
    MD5_FOUR(MD5_G, 20, 5, 10, 15, 4)
    MD5_FOUR(MD5_G, 24, 9, 14, 3, 8)
    MD5_FOUR(MD5_G, 28, 13, 2, 7, 12)
    MD5_FOUR(MD5_H, 32, 5, 8, 11, 14)
    MD5_FOUR(MD5_H, 36, 1, 4, 7, 10)
    MD5_FOUR(MD5_H, 40, 13, 0, 3, 6)
    MD5_FOUR(MD5_H, 44, 9, 12, 15, 2)
    MD5_FOUR(MD5_I, 48, 0, 7, 14, 5)
    MD5_FOUR(MD5_I, 52, 12, 3, 10, 1)
    MD5_FOUR(MD5_I, 56, 8, 15, 6, 13)
    MD5_FOUR(MD5_I, 60, 4, 11, 2, 9)
#undef MD5_FOUR
#undef MD5_I
#undef MD5_H
#undef MD5_G
#undef MD5_F
#undef MD5_STEP
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

// Completes a held block first, then hashes full blocks straight from the input and keeps the
// rest. With 60 bytes held and 100 given, 4 fill the buffer, 64 go to block directly and 32 are
// kept.
void BlockDigest::update(const void* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Has to be read before m_count grows, or it would describe the fill after this call.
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
    // Whatever was held has been hashed by now, so the rest can start at the front of m_buffer.
    if (length > 0)
        std::memcpy(m_buffer, p, size_t(length));
}

void BlockDigest::padding_add(bool big_endian)
{
    // Taken before the update calls below, which add the padding bytes to m_count as well.
    const uint64_t bits = m_count * 8;
    static const uint8_t padding[64] = { 0x80 };
    const int32_t held = int32_t(m_count % 64);
    // Pads to 56 modulo 64, so that the 8 length bytes end a block exactly and nothing stays
    // buffered. After 3 bytes, 53 are added; after 56, the length no longer fits, so 64 are added
    // and it goes into a further block. The amount is between 1 and 64, so the 0x80 byte is always
    // included and the array is long enough.
    update(padding, held < 56 ? 56 - held : 120 - held);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (big_endian ? 56 - 8 * i : 8 * i));
    update(length, 8);
}

void MD5_Digest::final(uint8_t* out)
{
    // Hashes the last block, so it must run before m_state is read. The words go out lowest byte
    // first: 0x67452301 is written as 01 23 45 67.
    padding_add(false);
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
    // The digest is complete in a string of its own before out is assigned, so out and data may be
    // the same object.
    out = digest.hex_digest_of(data);
}

// ---- MD4 ----

void MD4_Digest::block(const uint8_t* bytes)
{
    uint32_t x[16];
    words_little_endian(bytes, x);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // Three rounds of sixteen steps; each round takes the words in its own order with its own shifts.
    static constexpr uint8_t ORDER[3][16] = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
        { 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15 },
        { 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15 },
    };
    // The row is the round and the column is step % 4: step 6 of round 1 takes word 9 and rotates
    // by 9.
    static constexpr uint8_t SHIFT[3][4] = { { 3, 7, 11, 19 }, { 3, 5, 9, 13 }, { 3, 9, 11, 15 } };
    static constexpr uint32_t ADDED[3] = { 0, 0x5a827999, 0x6ed9eba1 };
    for (int round = 0; round < 3; ++round) {
        for (int step = 0; step < 16; ++step) {
            uint32_t f;
            // Round 0 chooses between c and d by the bits of b, round 1 takes the majority of the
            // three, and round 2 their parity.
            if (round == 0)
                f = d ^ (b & (c ^ d));
            else if (round == 1)
                f = (b & c) | (b & d) | (c & d);
            else
                f = b ^ c ^ d;
            // Held apart because it needs the old a, which the moves below overwrite. The values
            // themselves move here, where the MD5 steps rename the variables.
            const uint32_t next
                = rotate_left(a + f + x[ORDER[round][step]] + ADDED[round], SHIFT[round][step % 4]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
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
    // Fully unrolled over a 16-word ring of the message schedule; the rounds rotate the roles of the
    // five variables instead of moving them.
    uint32_t w[16];
    // The words are big-endian here, so words_little_endian does not fit.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16
            | uint32_t(bytes[4 * i + 2]) << 8 | uint32_t(bytes[4 * i + 3]);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
// Slot i & 15 still holds word i - 16, and the other three are words i - 3, i - 8 and i - 14. For
// i = 16 this joins w[13], w[8], w[2] and w[0] and stores into w[0]. The macro writes to w, so it
// must run once per step and in step order.
#define SHA1_W(i)                                                                                            \
    (w[(i)&15] = rotate_left(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
// u takes the new value and plays the part of v in the next step. x is rotated only after f has
// used its old value, so the two statements cannot change places.
#define SHA1_STEP(v, x, y, z, u, f, k, word)                                                                 \
    u += rotate_left(v, 5) + (f) + (k) + (word);                                                             \
    x = rotate_left(x, 30);
#define SHA1_F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA1_F2(x, y, z) ((x) ^ (y) ^ (z))
// The majority of the three bits, written with one operation fewer than the usual form.
#define SHA1_F3(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define SHA1_R0(v, x, y, z, u, i) SHA1_STEP(v, x, y, z, u, SHA1_F1(x, y, z), 0x5a827999u, w[i])
#define SHA1_R1(v, x, y, z, u, i) SHA1_STEP(v, x, y, z, u, SHA1_F1(x, y, z), 0x5a827999u, SHA1_W(i))
#define SHA1_R2(v, x, y, z, u, i) SHA1_STEP(v, x, y, z, u, SHA1_F2(x, y, z), 0x6ed9eba1u, SHA1_W(i))
#define SHA1_R3(v, x, y, z, u, i) SHA1_STEP(v, x, y, z, u, SHA1_F3(x, y, z), 0x8f1bbcdcu, SHA1_W(i))
#define SHA1_R4(v, x, y, z, u, i) SHA1_STEP(v, x, y, z, u, SHA1_F2(x, y, z), 0xca62c1d6u, SHA1_W(i))
// Five steps bring the five variables back to their first roles, so each group can start from a
// again.
#define SHA1_FIVE(R, i)                                                                                      \
    R(a, b, c, d, e, (i));                                                                                   \
    R(e, a, b, c, d, (i) + 1);                                                                               \
    R(d, e, a, b, c, (i) + 2);                                                                               \
    R(c, d, e, a, b, (i) + 3);                                                                               \
    R(b, c, d, e, a, (i) + 4);
    SHA1_FIVE(SHA1_R0, 0)
    SHA1_FIVE(SHA1_R0, 5)
    SHA1_FIVE(SHA1_R0, 10)
    SHA1_R0(a, b, c, d, e, 15);
    // Step 15 was the last to read a word of the block itself. Steps 16 to 19 keep the same
    // function but take words from the schedule, which is why this group of five is written out
    // with the names already shifted.
    SHA1_R1(e, a, b, c, d, 16);
    SHA1_R1(d, e, a, b, c, 17);
    SHA1_R1(c, d, e, a, b, 18);
    SHA1_R1(b, c, d, e, a, 19);
    SHA1_FIVE(SHA1_R2, 20)
    SHA1_FIVE(SHA1_R2, 25)
    SHA1_FIVE(SHA1_R2, 30)
    SHA1_FIVE(SHA1_R2, 35)
    SHA1_FIVE(SHA1_R3, 40)
    SHA1_FIVE(SHA1_R3, 45)
    SHA1_FIVE(SHA1_R3, 50)
    SHA1_FIVE(SHA1_R3, 55)
    SHA1_FIVE(SHA1_R4, 60)
    SHA1_FIVE(SHA1_R4, 65)
    SHA1_FIVE(SHA1_R4, 70)
    SHA1_FIVE(SHA1_R4, 75)
#undef SHA1_FIVE
#undef SHA1_R4
#undef SHA1_R3
#undef SHA1_R2
#undef SHA1_R1
#undef SHA1_R0
#undef SHA1_F3
#undef SHA1_F2
#undef SHA1_F1
#undef SHA1_STEP
#undef SHA1_W
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void SHA1_Digest::final(uint8_t* out)
{
    // Both the bit count and the words are big-endian, unlike MD5: 0x67452301 is written as 67 45
    // 23 01.
    padding_add(true);
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = uint8_t(m_state[i] >> (24 - 8 * k));
    }
}

// ---- HMAC and the challenge-response answer ----

String hmac_of(MessageDigest& digest, const String& key, const String& message)
{
    // This must equal the block size of the digest passed in, which is 64 for those derived from
    // BlockDigest. Shorter keys are filled up with zeros.
    constexpr int32_t BLOCK = 64;
    uint8_t padded[BLOCK] = {};
    // Drops bytes a caller may have added before, which would otherwise enter the first digest.
    digest.reset();
    // A key of 65 bytes is replaced by its digest, while one of 64 is used as it is. digest_of
    // leaves the object reset for the inner pass.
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
    // final does not reset, and the outer pass is a message of its own: the second pad followed by
    // the size() bytes of the inner digest.
    digest.reset();
    for (int32_t i = 0; i < BLOCK; ++i)
        pad[i] = uint8_t(padded[i] ^ 0x5c);
    digest.update(pad, BLOCK);
    digest.update(inner, digest.size());
    uint8_t outer[64];
    digest.final(outer);
    digest.reset();
    String out;
    out.assign_bytes(outer, digest.size());
    return out;
}

String hmac_hex(MessageDigest& digest, const String& key, const String& message)
{
    const String bytes = hmac_of(digest, key, message);
    return hex_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.length());
}

bool cram_response(
    const String& challenge, const char* user, const String& password, String& out, MessageDigest& digest)
{
    // A copy, because the decoding works in place and the caller's challenge must stay as it is.
    String decoded = challenge;
    base64_decode_in_place(decoded);
    const String h = hmac_hex(digest, password, decoded);
    // A null user counts as an empty name, so the text then starts with the blank.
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
