#include "framework/platform/message_digest.h"

#include <string>

#include <gtest/gtest.h>

TEST(MD5, ReproducesTheRfc1321Vectors)
{
    const struct {
        std::string input, hex;
    } rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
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
    for (int i = 0; i < 1000; ++i)
        data.push_back(char(i * 7));
    MD5_Digest one;
    const String whole = one.hex_digest_of(data.data(), int32_t(data.size()));
    MD5_Digest pieces;
    for (char c : data)
        pieces.update(&c, 1);
    pieces.update(data.data(), 0);
    uint8_t raw[16];
    pieces.final(raw);
    uint8_t expected[16];
    md5_of(data.data(), int32_t(data.size()), expected);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 16), std::string(reinterpret_cast<char*>(expected), 16));
    EXPECT_EQ(std::string(one.hex_digest_of("abc", 3).data()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(one.size(), 16);
    EXPECT_EQ(whole.length(), 32);
}
