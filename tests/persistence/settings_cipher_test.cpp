/*
 * Checks the Blowfish cipher against published vectors, then the layers on top of it: framed
 * buffers, chained buffers and the text form of a setting. Most tests encipher, check the size and
 * get the text back; others pass in broken input and look at what is left in the output. The
 * vector and chained tests build their own state through keyed, while the framed and setting tests
 * share one cipher, so a test that changes the shared key has to put the default back.
 */
#include "framework/persistence/settings_cipher.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace settings_cipher_test {

namespace {

    std::string hex_of(const uint8_t* bytes, size_t n)
    {
        static const char HEX[] = "0123456789ABCDEF";
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            out += HEX[bytes[i] >> 4];
            out += HEX[bytes[i] & 15];
        }
        return out;
    }

    // Reads pairs of digits up to the end of the string, so hex needs an even number of digits and
    // out needs room for half as many bytes.
    void bytes_of_hex(const char* hex, uint8_t* out)
    {
        for (size_t i = 0; hex[2 * i]; ++i)
            out[i] = uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    }

    // Key bytes as the published vectors give them, turned into the schedule's words: each group of four
    // bytes read big-endian (the reversal a standard implementation's byte order needs here).
    BlowfishState keyed(const char* key_hex)
    {
        // Room for 56 bytes, or 14 words, which is the longest key the setup takes: 448 bits.
        uint8_t key[56];
        const size_t n = std::strlen(key_hex) / 2;
        bytes_of_hex(key_hex, key);
        uint32_t words[14];
        // The digits 01234567 become the word 0x01234567; a little-endian load of the same four
        // bytes would give 0x67452301.
        for (size_t i = 0; i < n / 4; ++i)
            words[i] = uint32_t(key[4 * i]) << 24 | uint32_t(key[4 * i + 1]) << 16
                | uint32_t(key[4 * i + 2]) << 8 | key[4 * i + 3];
        BlowfishState state {};
        EXPECT_TRUE(blowfish_key_setup(state, words, int32_t(n * 8)));
        return state;
    }

    TEST(SettingsCipher, PublishedBlockVectors)
    {
        struct Row {
            const char *key, *plain, *cipher;
        } const rows[] = {
            { "0000000000000000", "0000000000000000", "4EF997456198DD78" },
            { "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A" },
            { "3000000000000000", "1000000000000001", "7D856F9A613063F2" },
            { "1111111111111111", "1111111111111111", "2466DD878B963C9D" },
            { "0123456789ABCDEF", "1111111111111111", "61F9C3802281B096" },
            { "FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D" },
            { "7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            const BlowfishState state = keyed(row.key);
            uint8_t block[8], back[8];
            bytes_of_hex(row.plain, block);
            // Source and target are the same buffer, so this also covers enciphering in place.
            blowfish_block_encipher(state, block, block);
            EXPECT_EQ(hex_of(block, 8), row.cipher);
            blowfish_block_decipher(state, back, block);
            EXPECT_EQ(hex_of(back, 8), row.plain);
        }
    }

    TEST(SettingsCipher, PublishedChainedVector)
    {
        BlowfishState state = keyed("0123456789ABCDEFF0E1D2C3B4A59687");
        uint8_t iv[8];
        bytes_of_hex("FEDCBA9876543210", iv);
        // The text has 28 characters and the rest of the array is zero, which fills up the fourth
        // block.
        uint8_t data[32] = "7654321 Now is the time for ";
        // The chain holds the initial vector as two big-endian words, here 0xFEDCBA98 and
        // 0x76543210.
        state.chain[0] = uint32_t(iv[0]) << 24 | uint32_t(iv[1]) << 16 | uint32_t(iv[2]) << 8 | iv[3];
        state.chain[1] = uint32_t(iv[4]) << 24 | uint32_t(iv[5]) << 16 | uint32_t(iv[6]) << 8 | iv[7];
        uint8_t out[32];
        blowfish_cbc_encipher(state, 4, out, data);
        EXPECT_EQ(hex_of(out, 32), "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
        // Enciphering has moved the chain on to the last cipher block, so the initial vector has
        // to go back in before deciphering.
        state.chain[0] = 0xFEDCBA98;
        state.chain[1] = 0x76543210;
        // Done in place, which works only if each cipher block is kept for the next one before its
        // plain text is written over it.
        blowfish_cbc_decipher(state, 4, out, out);
        EXPECT_EQ(std::memcmp(out, data, 32), 0);
    }

    TEST(SettingsCipher, KeyLengthsOutsideTheRangeAreRefused)
    {
        // Fifteen words match the longest length tried, 480 bits.
        const uint32_t words[15] = {};
        BlowfishState state {};
        // A mark that shows whether a refused setup has left the state untouched.
        state.p[0] = 7;
        for (int32_t bits : { 0, 32, 63, 65, 96 + 1, 480 })
            EXPECT_FALSE(blowfish_key_setup(state, words, bits)) << bits;
        EXPECT_EQ(state.p[0], 7u);
        EXPECT_TRUE(blowfish_key_setup(state, words, 64));
        EXPECT_TRUE(blowfish_key_setup(state, words, 448));
    }

    TEST(SettingsCipher, FramedBufferSizes)
    {
        const BlowfishState& state = settings_cipher_get();
        struct Row {
            const char* text;
            // Four bytes of trailer are added and the sum is rounded up to whole blocks of 8: 4 +
            // 4 fits in 8, 5 + 4 = 9 takes 16, and 13 + 4 = 17 takes 24.
            int32_t framed;
        } const rows[]
            = { { "", 8 }, { "abcd", 8 }, { "abcde", 16 }, { "0123456789ab", 16 }, { "0123456789abc", 24 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            const String in(row.text);
            String out;
            EXPECT_TRUE(blowfish_buffer_encipher(state, in, out));
            EXPECT_EQ(out.length(), row.framed);
            EXPECT_STREQ(in.data(), row.text); // in keeps its text
            String back;
            EXPECT_TRUE(blowfish_buffer_decipher(state, out, back));
            // Built from the length and not from the terminator, so that surplus bytes behind the
            // text would show.
            EXPECT_EQ(std::string(back.data(), size_t(back.length())), row.text);
        }
    }

    TEST(SettingsCipher, FramedBufferRefusesBadLengthsAndTrailers)
    {
        const BlowfishState& state = settings_cipher_get();
        // A length that is not a multiple of 8 leaves out as it was, whereas a bad trailer, which
        // can be seen only after deciphering, leaves it empty.
        String out("kept");
        EXPECT_FALSE(blowfish_buffer_decipher(state, String("1234567"), out));
        EXPECT_FALSE(blowfish_buffer_decipher(state, String("123456789"), out));
        EXPECT_STREQ(out.data(), "kept");
        // Eight bytes that decipher to a trailer far beyond the buffer: emptied.
        uint8_t block[8] = { 0, 0, 0, 0, 0xFF, 0xFF, 0, 0 };
        blowfish_block_encipher(state, block, block);
        String bad;
        bad.assign_bytes(block, 8);
        EXPECT_FALSE(blowfish_buffer_decipher(state, bad, out));
        EXPECT_TRUE(out.is_empty());
    }

    TEST(SettingsCipher, ChainedBufferRoundTrip)
    {
        BlowfishState state = keyed("0123456789ABCDEF");
        for (const char* text : { "", "x", "1234567", "12345678", "a longer text over several blocks" }) {
            SCOPED_TRACE(text);
            String out;
            blowfish_chain_reset(state);
            blowfish_buffer_cbc_encipher(state, String(text), out);
            // There are always 1 to 8 bytes of padding: 7 characters give 8 bytes, but 8
            // characters give 16.
            EXPECT_EQ(out.length(), int32_t((std::strlen(text) + 8) & ~size_t(7)));
            String back;
            // Deciphering has to start from the same chain value as enciphering did.
            blowfish_chain_reset(state);
            EXPECT_TRUE(blowfish_buffer_cbc_decipher(state, out, back));
            EXPECT_EQ(std::string(back.data(), size_t(back.length())), text);
        }
        String out("kept");
        // Even an empty text enciphers to one block, so an empty buffer cannot be a result of
        // enciphering and is refused.
        EXPECT_FALSE(blowfish_buffer_cbc_decipher(state, String(""), out));
        EXPECT_STREQ(out.data(), "kept");
    }

    TEST(SettingsCipher, SettingTextForm)
    {
        String empty;
        setting_value_encipher(empty, 0);
        ASSERT_EQ(empty.length(), 2 + 16); // the marker and one block
        EXPECT_EQ(uint8_t(empty.data()[0]), 0xFF);
        EXPECT_EQ(empty.data()[1], '0');
        for (int32_t i = 2; i < empty.length(); ++i)
            EXPECT_TRUE(std::strchr("0123456789ABCDEF", empty.data()[i])) << i;
        EXPECT_TRUE(setting_value_decipher(empty, 0));
        EXPECT_TRUE(empty.is_empty());

        String five("s3cr5");
        setting_value_encipher(five, 0);
        // The 5 characters and 4 bytes of trailer round up to two blocks, so 16 bytes or 32 digits
        // follow the marker.
        EXPECT_EQ(five.length(), 2 + 32);
        // Blanks and lower case are accepted on the way back.
        String spaced(SETTING_CIPHER_MARKER);
        for (int32_t i = 2; i < five.length(); ++i) {
            spaced.append_bytes(five.data() + i, 1);
            // The first blank falls behind index 4, between the two digits of the second byte, so
            // blanks have to be skipped within a pair as well.
            if (i % 4 == 0)
                spaced.append_bytes(" ", 1);
        }
        spaced.to_lower();
        EXPECT_TRUE(setting_value_decipher(spaced, 0));
        EXPECT_STREQ(spaced.data(), "s3cr5");
    }

    TEST(SettingsCipher, SettingTextBadInput)
    {
        String plain("hand-edited");
        // Text without the marker is reported as not enciphered and stays as it is.
        EXPECT_FALSE(setting_value_decipher(plain, 0));
        EXPECT_STREQ(plain.data(), "hand-edited");

        String truncated("s3cr5");
        setting_value_encipher(truncated, 0);
        truncated.set_length(truncated.length() - 2); // one byte short of whole blocks
        // When the marker is there but the rest cannot be deciphered, the marker is removed and
        // the digits stay, so the expected text is what follows the first two characters.
        const String behind = truncated.mid(2, truncated.length() - 2);
        EXPECT_FALSE(setting_value_decipher(truncated, 0));
        EXPECT_TRUE(truncated.equals(behind));

        String not_hex(SETTING_CIPHER_MARKER);
        not_hex.append_bytes("zz00", 4);
        EXPECT_FALSE(setting_value_decipher(not_hex, 0));
        EXPECT_STREQ(not_hex.data(), "zz00");
    }

    TEST(SettingsCipher, RawAndMarkerlessForms)
    {
        String raw("value");
        setting_value_encipher(raw, SETTING_TEXT_RAW | SETTING_TEXT_NO_MARKER);
        // The same 16 bytes that would take 32 digits in hex. Nothing in the text tells which form
        // it has, so deciphering needs the same flags.
        EXPECT_EQ(raw.length(), 16);
        EXPECT_TRUE(setting_value_decipher(raw, SETTING_TEXT_RAW | SETTING_TEXT_NO_MARKER));
        EXPECT_STREQ(raw.data(), "value");
    }

    TEST(SettingsCipher, KeySetupChangesTheCipherAndRefusesOtherLengths)
    {
        String text("pw");
        setting_value_encipher(text, 0);
        EXPECT_FALSE(settings_cipher_setup(String("short")));
        String other;
        other.assign_bytes(settings_key_default(), SETTINGS_KEY_LENGTH);
        // One changed byte keeps the key at the accepted length but must lead to a different
        // cipher text.
        other.set_byte_at(0, 'X');
        ASSERT_TRUE(settings_cipher_setup(other));
        String again("pw");
        setting_value_encipher(again, 0);
        EXPECT_FALSE(again.equals(text));
        // The key belongs to the shared cipher, so the default goes back in, both for the other
        // tests and for text, which was enciphered under it.
        String back_default;
        back_default.assign_bytes(settings_key_default(), SETTINGS_KEY_LENGTH);
        ASSERT_TRUE(settings_cipher_setup(back_default));
        EXPECT_TRUE(setting_value_decipher(text, 0));
        EXPECT_STREQ(text.data(), "pw");
    }

} // namespace

} // namespace settings_cipher_test
