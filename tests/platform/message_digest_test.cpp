/*
 * Checks the MD5, MD4 and SHA-1 digests, the keyed HMAC built on them and the CRAM login answers
 * against published test vectors. A digest object takes data in pieces through update and gives
 * its raw bytes through final, or does both in one call and returns text. The HMAC calls borrow
 * such an object from the caller, so several tests use one object again and again to show that
 * nothing of an earlier message remains in it.
 */
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/message_digest.h"

#include <gtest/gtest.h>
#include <string>

namespace message_digest_test {

// Each vector goes through both forms, the one filling a char buffer and the one filling a String,
// which have to agree.
TEST(MD5, ReproducesTheRfc1321Vectors)
{
    const struct {
        std::string input, hex;
    } rows[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        // 32 digits and the closing zero.
        char hex[33];
        md5_hex_digest(row.input.data(), int32_t(row.input.size()), hex);
        EXPECT_EQ(std::string(hex), row.hex);
        String out;
        String data;
        data.assign_bytes(row.input.data(), int32_t(row.input.size()));
        md5_hex_string(out, data);
        EXPECT_EQ(std::string(out.data(), size_t(out.length())), row.hex);
    }
}

TEST(MD5, ByteByByteEqualsOneCallAndTheObjectIsReusable)
{
    std::string data;
    // The cast keeps the low eight bits, so the data holds zero bytes and bytes above 7F. Its 1000
    // bytes fill 15 blocks of 64 and leave 40 over, which exercises the padding as well.
    for (int i = 0; i < 1000; ++i)
        data.push_back(char(i * 7));
    MD5_Digest one;
    const String whole = one.hex_digest_of(data.data(), int32_t(data.size()));
    MD5_Digest pieces;
    for (char c : data)
        pieces.update(&c, 1);
    // An empty piece must not change the state.
    pieces.update(data.data(), 0);
    uint8_t raw[16];
    pieces.final(raw);
    uint8_t expected[16];
    md5_of(data.data(), int32_t(data.size()), expected);
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(raw), 16), std::string(reinterpret_cast<char*>(expected), 16));
    // The object has already digested the 1000 bytes; the known value for "abc" comes out only if
    // it starts afresh.
    EXPECT_EQ(std::string(one.hex_digest_of("abc", 3).data()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(one.size(), 16);
    EXPECT_EQ(whole.length(), 32);
}

namespace {

    // Builds the String by length, so zero bytes in keys and messages are kept.
    String bytes_of(const std::string& text)
    {
        String out;
        out.assign_bytes(text.data(), int32_t(text.size()));
        return out;
    }

    std::string std_of(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

} // namespace

// One object serves all rows, so each call has to begin a new message by itself.
TEST(MD4, ReproducesTheRfc1320Vectors)
{
    const struct {
        std::string input, hex;
    } rows[] = {
        { "", "31d6cfe0d16ae931b73c59d7e0c089c0" },
        { "a", "bde52cb31de33e46245e05fbdbd6fb24" },
        { "abc", "a448017aaf21d8525fc10ae87aa6729d" },
        { "message digest", "d9130a8164549fe818874806e1c7014b" },
        { "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "043f8582f241db351ce627e153e7f0e4" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "e33b4ddc9c38f2199c3e7b164fcc0536" },
    };
    MD4_Digest md4;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(std_of(md4.hex_digest_of(row.input.data(), int32_t(row.input.size()))), row.hex);
    }
    EXPECT_EQ(md4.size(), 16);
}

TEST(SHA1, ReproducesTheFips180Vectors)
{
    const struct {
        std::string input, hex;
    } rows[] = {
        { "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
        { "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        SHA1_Digest digest;
        EXPECT_EQ(std_of(digest.hex_digest_of(bytes_of(row.input))), row.hex);
    }
    // A million times "a", fed in uneven pieces.
    SHA1_Digest digest;
    // 997 is no multiple of the 64-byte block, so the pieces begin at changing places within a
    // block. 1003 of them make 999991 bytes, and the last piece has the remaining 9.
    const std::string piece(997, 'a');
    int32_t left = 1000000;
    while (left > 0) {
        const int32_t n = left < 997 ? left : 997;
        digest.update(piece.data(), n);
        left -= n;
    }
    uint8_t raw[20];
    digest.final(raw);
    String hex;
    static const char digits[] = "0123456789abcdef";
    // final gives raw bytes, so the digits are made here, high half first: the byte 34 becomes "3"
    // and "4".
    for (uint8_t b : raw) {
        hex.append_bytes(&digits[b >> 4], 1);
        hex.append_bytes(&digits[b & 15], 1);
    }
    EXPECT_EQ(std_of(hex), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(digest.size(), 20);
}

// The same two digest objects run through all the cases, including the calls that digest a long
// key first.
TEST(HMAC, ReproducesTheRfc2202VectorsAndDigestsLongKeys)
{
    MD5_Digest md5;
    SHA1_Digest sha1;
    EXPECT_EQ(std_of(hmac_hex(md5, bytes_of(std::string(16, '\x0b')), "Hi There")),
        "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(
        std_of(hmac_hex(md5, "Jefe", "what do ya want for nothing?")), "750c783e6ab0b503eaa86e310a5db738");
    EXPECT_EQ(std_of(hmac_hex(sha1, bytes_of(std::string(20, '\x0b')), "Hi There")),
        "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(std_of(hmac_hex(sha1, "Jefe", "what do ya want for nothing?")),
        "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // An 80-byte key is digested first (RFC 2202 cases 6).
    const String long_key = bytes_of(std::string(80, '\xaa'));
    EXPECT_EQ(std_of(hmac_hex(md5, long_key, "Test Using Larger Than Block-Size Key - Hash Key First")),
        "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
    EXPECT_EQ(std_of(hmac_hex(sha1, long_key, "Test Using Larger Than Block-Size Key - Hash Key First")),
        "aa4ae5e15272d00e95705637ce8a3b55ed402112");
    // 64 bytes are used as they are, 65 are digested: the two differ from the key's digest used as key.
    const String key64 = bytes_of(std::string(64, 'k'));
    const String key65 = bytes_of(std::string(65, 'k'));
    const String digest65 = md5.digest_of(key65);
    // A key of 65 bytes is longer than the 64-byte block and is replaced by its digest, so passing
    // that digest as the key gives the same result.
    EXPECT_EQ(hmac_hex(md5, key65, "m").compare(hmac_hex(md5, digest65, "m")), 0);
    // A key of exactly 64 bytes still fits and is not digested, so here its digest is a different
    // key and the results differ.
    EXPECT_NE(hmac_hex(md5, key64, "m").compare(hmac_hex(md5, md5.digest_of(key64), "m")), 0);
    // The bytes behind the hexadecimal text.
    const String raw = hmac_of(md5, "Jefe", "what do ya want for nothing?");
    // Stops before the indexing below if the length is wrong. The two bytes are the first and last
    // of the text 750c…b738 above.
    ASSERT_EQ(raw.length(), 16);
    EXPECT_EQ(uint8_t(raw.data()[0]), 0x75);
    EXPECT_EQ(uint8_t(raw.data()[15]), 0x38);
}

// The challenge arrives in base64. The answer is the user, a blank and the hexadecimal HMAC of the
// decoded challenge with the password as key, put into base64 again.
TEST(CRAM, ReproducesTheRfc2195Example)
{
    String out;
    EXPECT_TRUE(cram_md5_response(
        "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+", "tim", "tanstaaftanstaaf", out));
    EXPECT_EQ(std_of(out), "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
    // The SHA-1 form: the user, a blank and 40 hexadecimal digits.
    EXPECT_TRUE(cram_sha1_response(
        "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+", "tim", "tanstaaftanstaaf", out));
    // Decoding overwrites its argument, so it works on a copy.
    String decoded = out;
    base64_decode_in_place(decoded);
    // Four bytes for the user and the blank, then two digits for each of SHA-1's 20 bytes.
    EXPECT_EQ(decoded.length(), 4 + 40);
    EXPECT_EQ(std_of(decoded).substr(0, 4), "tim ");
}

} // namespace message_digest_test
