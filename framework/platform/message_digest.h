#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Message digests computed by the framework itself (MD5 as in RFC 1321, MD4 as in RFC 1320, SHA-1 as in
// FIPS 180-1), with one interface for the challenge-response logins of the mail client (MD4 only for the
// NTLM password hash) and for hexadecimal fingerprints of texts. Hexadecimal
// digests are two lower-case digits per byte, in byte order.
class MessageDigest {
public:
    virtual ~MessageDigest() = default;

    // ---- The virtual operations, in table order ----
    virtual void final(uint8_t* out) = 0; // finishes (padding and length) and writes size() bytes
    virtual int32_t size() const = 0;
    virtual void update(const void* bytes, int32_t length) = 0; // a length of 0 or less adds nothing
    virtual void reset() = 0;

    // The digest of the data; the object is reset afterwards.
    void digest_of(const void* bytes, int32_t length, uint8_t* out);
    String digest_of(const String& data);
    String hex_digest_of(const void* bytes, int32_t length);
    String hex_digest_of(const String& data);
};

// The common part of the 64-byte-block digests: buffering of an incomplete block and the padding.
class BlockDigest : public MessageDigest {
public:
    void update(const void* bytes, int32_t length) override;

protected:
    virtual void block(const uint8_t* bytes) = 0;
    // The 0x80 byte, zeros, and the bit count in 8 bytes (big-endian or little-endian).
    void padding_add(bool big_endian);

    uint64_t m_count = 0; // bytes added
    uint8_t m_buffer[64] = {};
};

class MD5_Digest : public BlockDigest {
public:
    MD5_Digest() { reset(); }

    void final(uint8_t* out) override;
    int32_t size() const override { return 16; }
    void reset() override;

protected:
    void block(const uint8_t* bytes) override;

    uint32_t m_state[4] = {};
};

// MD4 starts, pads and ends as MD5 does; only its block rounds differ.
class MD4_Digest : public MD5_Digest {
protected:
    void block(const uint8_t* bytes) override;
};

void md5_of(const void* bytes, int32_t length, uint8_t* out);
// 32 lower-case hexadecimal characters and a terminating zero into out (33 bytes).
void md5_hex_digest(const void* bytes, int32_t length, char* out);
void md5_hex_string(String& out, const String& data);

class SHA1_Digest : public BlockDigest {
public:
    SHA1_Digest() { reset(); }

    void final(uint8_t* out) override;
    int32_t size() const override { return 20; }
    void reset() override;

private:
    void block(const uint8_t* bytes) override;

    uint32_t m_state[5] = {};
};

// HMAC (RFC 2104, block length 64) of the message with the key: the digest's bytes, or as lower-case
// hexadecimal digits; the digest object is reset afterwards.
String hmac_of(MessageDigest& digest, const String& key, const String& message);
String hmac_hex(MessageDigest& digest, const String& key, const String& message);
// The challenge-response login answer: the Base64 challenge is decoded, the hexadecimal HMAC of it with
// the password as key is put after the user name and a blank, and that text is Base64-encoded into out
// (no line breaks). Always true.
bool cram_response(
    const String& challenge, const char* user, const String& password, String& out, MessageDigest& digest);
bool cram_md5_response(const String& challenge, const char* user, const String& password, String& out);
bool cram_sha1_response(const String& challenge, const char* user, const String& password, String& out);
